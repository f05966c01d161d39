// The command table's lookup and the facts of the binding list.
#include "commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>

namespace {

TEST(CommandFind, MatchesExactBytesOnly) {
  ASSERT_NE(commands::find("ea"), nullptr);
  EXPECT_STREQ(commands::find("ea")->name, "ea");
  EXPECT_STREQ(commands::find("cnsbstr")->name, "cnsbstr");
  for (const char *text : {"EA", "Ea", "e", "eax", "ea ", " ea", "", "stdsadstr\t", "\xE9"})
    EXPECT_EQ(commands::find(text), nullptr) << "'" << text << "'";
}

TEST(CommandFind, EveryCommandFindsItself) {
  for (const commands::Command &c : commands::kCommands) EXPECT_EQ(commands::find(c.name), &c) << c.name;
}

TEST(BindingList, NamesAreDistinct) {
  std::set<std::string> names(std::begin(commands::kBindingNames), std::end(commands::kBindingNames));
  EXPECT_EQ(names.size(), commands::kBindingCount);
}

TEST(BindingList, FourBoundNamesHaveNoCommand) {
  for (const char *name : {"stdeadouble", "ceadouble", "stdrsb", "crsb"}) {
    bool bound = false;
    for (const char *b : commands::kBindingNames) bound = bound || std::strcmp(b, name) == 0;
    EXPECT_TRUE(bound) << name;
    EXPECT_EQ(commands::find(name), nullptr) << name;
  }
}

TEST(CommandTable, RecordsPointAtTheirOwnBinding) {
  for (const commands::Command &c : commands::kCommands) {
    ASSERT_LT(c.binding, commands::kBindingCount) << c.name;
    EXPECT_STREQ(commands::kBindingNames[c.binding], c.name);
  }
}

// --- Dispatch: a record's caller passes what its parameters say -------------

using commands::Param;

// What the last probe export received, in order, and what it returned.
std::string received;

void note(int32_t v) { received += " I:" + std::to_string(v); }
void note(double v) {
  char b[40];
  std::snprintf(b, sizeof b, " R:%.17g", v);
  received += b;
}
void note(float v) {
  char b[40];
  std::snprintf(b, sizeof b, " S:%.9g", static_cast<double>(v));
  received += b;
}
void note(const char *t) { received += std::string(" T:") + t; }

template <typename R>
R probe_result();
template <>
int32_t probe_result() {
  received += " -> -777";
  return -777;
}
template <>
double probe_result() {
  received += " -> 2.5";
  return 2.5;
}
template <>
const char *probe_result() {
  received += " -> text";
  return "text";
}

template <typename R, typename... A>
R FICTCALL_STDCALL std_probe(A... a) {
  received.clear();
  (note(a), ...);
  return probe_result<R>();
}

template <typename R, typename... A>
R FICTCALL_CDECL c_probe(A... a) {
  received.clear();
  (note(a), ...);
  return probe_result<R>();
}

// The value the run computes for p at position i.
commands::Arg argument(Param p, size_t i) {
  commands::Arg a;
  switch (p) {
    case Param::I3:
    case Param::I4: a.integer = i == 0 ? 3 : -4; break;
    case Param::R4: a.real = i == 0 ? 0.1 : 1e300; break;
    case Param::S4: a.single = i == 0 ? 0.75f : -2.5f; break;
    case Param::T3:
    case Param::T4: a.text = i == 0 ? "t3" : "t4"; break;
    case Param::None: a.integer = 0; break;
  }
  return a;
}

template <typename R>
commands::Kind kind_of() {
  if (std::is_same<R, int32_t>::value) return commands::Kind::Integer;
  if (std::is_same<R, double>::value) return commands::Kind::Real;
  return commands::Kind::Text;
}

// A record made for Ps and result R, called through a probe of each
// convention: what the probe received and returned, the same both ways.
template <typename R, Param... Ps>
std::string through_record() {
  const Param params[] = {Ps..., Param::None};
  commands::Arg args[commands::kMaxParams] = {};
  for (size_t i = 0; i < sizeof...(Ps); ++i) args[i] = argument(params[i], i);
  const commands::Export std_fn =
      reinterpret_cast<commands::Export>(&std_probe<R, decltype(commands::ArgType<Ps>::get(args[0]))...>);
  const commands::Export c_fn =
      reinterpret_cast<commands::Export>(&c_probe<R, decltype(commands::ArgType<Ps>::get(args[0]))...>);
  std::string seen[2];
  for (const auto convention : {commands::Convention::Stdcall, commands::Convention::Cdecl}) {
    const bool is_cdecl = convention == commands::Convention::Cdecl;
    const commands::Command record = commands::make_command<Ps...>("probe", 0, convention, kind_of<R>());
    const commands::Value v = commands::call(record, is_cdecl ? c_fn : std_fn, args);
    if (kind_of<R>() == commands::Kind::Integer) EXPECT_EQ(v.integer, -777);
    if (kind_of<R>() == commands::Kind::Real) EXPECT_EQ(v.real, 2.5);
    if (kind_of<R>() == commands::Kind::Text) EXPECT_STREQ(v.text, "text");
    seen[is_cdecl] = received;
  }
  EXPECT_EQ(seen[0], seen[1]) << "stdcall and cdecl";
  return seen[0];
}

TEST(Dispatch, EveryShapeReachesTheExportWithItsArguments) {
  const std::string r1 = " R:0.10000000000000001", r2 = " R:1.0000000000000001e+300";
  // the table's shapes
  EXPECT_EQ((through_record<const char *>()), " -> text");
  EXPECT_EQ((through_record<int32_t, Param::I3>()), " I:3 -> -777");
  EXPECT_EQ((through_record<int32_t, Param::I3, Param::I4>()), " I:3 I:-4 -> -777");
  EXPECT_EQ((through_record<double, Param::R4, Param::I3>()), r1 + " I:-4 -> 2.5");
  EXPECT_EQ((through_record<double, Param::I3, Param::R4>()), " I:3" + r2 + " -> 2.5");
  EXPECT_EQ((through_record<double, Param::I3, Param::S4>()), " I:3 S:-2.5 -> 2.5");
  EXPECT_EQ((through_record<const char *, Param::T3>()), " T:t3 -> text");
  EXPECT_EQ((through_record<const char *, Param::T3, Param::T4>()), " T:t3 T:t4 -> text");
  // shapes that no command has today
  EXPECT_EQ((through_record<double, Param::R4, Param::R4>()), r1 + r2 + " -> 2.5");
  EXPECT_EQ((through_record<double, Param::S4>()), " S:0.75 -> 2.5");
  EXPECT_EQ((through_record<int32_t, Param::S4, Param::R4>()), " S:0.75" + r2 + " -> -777");
  EXPECT_EQ((through_record<const char *, Param::T3, Param::I4>()), " T:t3 I:-4 -> text");
  EXPECT_EQ((through_record<int32_t, Param::R4>()), r1 + " -> -777");
}

}  // namespace
