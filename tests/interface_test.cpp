// The interface table against what is written apart from it: the library's
// checked-in export lists, and the callers made from it, which must hand
// every export its own arguments in its own convention.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fictdev_names.h"
#include "interface/call.h"
#include "interface/interface.h"

namespace {

// A file that cannot be opened adds a failure naming the path, but the function still returns,
// with an empty vector, so callers go on to compare against an empty list.
std::vector<std::string> lines_of(const char *path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "name @n", or "name = name@bytes @n" where the objects hold a stdcall name.
TEST(ExportLists, DefNamesFictdevsEntriesAlphabeticallyWithTheirStackBytes) {
  const std::vector<std::string> lines = lines_of(FICTDEV_DEF_SOURCE);
  const auto exports = std::find(lines.begin(), lines.end(), "EXPORTS");
  // The loop below starts at exports + 1, which would step past the end if the EXPORTS line were
  // absent, so this has to stop the test.
  ASSERT_NE(exports, lines.end());
  std::vector<std::string> names;
  for (auto it = exports + 1; it != lines.end(); ++it) {
    std::istringstream words(*it);
    std::string name, equals, alias, ordinal;
    words >> name >> equals;
    // On a line such as "name @3" the second word is already the ordinal, so alias stays empty,
    // which is what the alias check expects of an entry that is not stdcall.
    if (equals == "=") {
      words >> alias >> ordinal;
    } else {
      ordinal = equals;
    }
    names.push_back(name);
    // The name has just been pushed, so the size is its one-based place: the first export must
    // read "@1", and ordinals must run on without gaps or repeats.
    EXPECT_EQ(ordinal, "@" + std::to_string(names.size())) << *it;
    const size_t i = iface::index_of(name.c_str());
    if (i == iface::kEntryCount) continue;  // the names' comparison below says it
    const iface::Entry &e = iface::kEntries[i];
    const std::string decorated = name + "@" + std::to_string(iface::stack_bytes(e));
    EXPECT_EQ(alias, e.convention == iface::Convention::Stdcall ? decorated : "") << *it;
  }
  // The names are compared in file order without sorting, so a misplaced line fails here as well
  // as a missing or extra one.
  EXPECT_EQ(names, fictdev_names());
}

TEST(ExportLists, VersionScriptNamesFictdevsEntries) {
  std::vector<std::string> names;
  bool global = false;
  for (const std::string &line : lines_of(FICTDEV_MAP_SOURCE)) {
    if (line.find("global:") != std::string::npos) global = true;
    // Leaving the global section before the semicolon is looked for keeps a name on a "local:"
    // line, such as a wildcard, out of the list.
    if (line.find("local:") != std::string::npos) global = false;
    const size_t semicolon = line.find(';');
    if (!global || semicolon == std::string::npos) continue;
    const size_t start = line.find_first_not_of(' ');
    names.push_back(line.substr(start, semicolon - start));
  }
  // Order carries no meaning in a version script, unlike the .def file, so only the set of names
  // is compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, fictdev_names());
}

// --- The callers -------------------------------------------------------------

// What the last probe export received, in order.
std::string received;

// The overload follows the parameter type the probe was compiled with, so the tag records the type
// as well as the value. Seventeen and nine significant digits are enough to tell any two doubles
// or floats apart.
void note(int32_t v) { received += " I:" + std::to_string(v); }
void note(double v) {
  char b[40];
  std::snprintf(b, sizeof b, " D:%.17g", v);
  received += b;
}
void note(float v) {
  char b[40];
  std::snprintf(b, sizeof b, " F:%.9g", static_cast<double>(v));
  received += b;
}
void note(const char *t) { received += std::string(" T:") + t; }

// The general template has no body; a result type without a specialization here fails at link
// time.
template <typename R> R probe_result();
template <> int32_t probe_result() { return -777; }
template <> double probe_result() { return 2.5; }
template <> const char *probe_result() { return "text"; }

template <typename R, typename... A>
R IFACE_STDCALL std_probe(A... a) {
  // Clearing replaces the caller's "(not called)" mark, and the comma fold then notes the
  // arguments from left to right.
  received.clear();
  (note(a), ...);
  return probe_result<R>();
}

template <typename R, typename... A>
R IFACE_CDECL c_probe(A... a) {
  received.clear();
  (note(a), ...);
  return probe_result<R>();
}

// An export of the entry's shape and convention.
template <size_t I, size_t... P>
iface::Export probe_for(std::index_sequence<P...>) {
  // The reference is constexpr so that the entry's convention and types can select the probe's
  // signature at compile time.
  constexpr const iface::Entry &e = iface::kEntries[I];
  using R = typename iface::CType<e.result>::type;
  if constexpr (e.convention == iface::Convention::Cdecl)
    return reinterpret_cast<iface::Export>(&c_probe<R, typename iface::CType<e.params[P].type>::type...>);
  else
    return reinterpret_cast<iface::Export>(&std_probe<R, typename iface::CType<e.params[P].type>::type...>);
}

template <size_t... I>
std::vector<iface::Export> probes(std::index_sequence<I...>) {
  // Expands to one probe per table index, in table order, so exports[i] below belongs to
  // kEntries[i].
  return {probe_for<I>(std::make_index_sequence<iface::param_count(iface::kEntries[I])>{})...};
}

// Arguments of every type, told apart by their position.
iface::Arg argument(iface::Type type, size_t position, std::string *noted) {
  iface::Arg a;
  // A position of type None keeps this zero and adds nothing to the expected text.
  a.real = 0;
  const bool first = position == 0;
  switch (type) {
    case iface::Type::Int32: a.integer = first ? 3 : -4; *noted += first ? " I:3" : " I:-4"; break;
    case iface::Type::Double:
      a.real = first ? 0.1 : 1e300;
      *noted += first ? " D:0.10000000000000001" : " D:1.0000000000000001e+300";
      break;
    case iface::Type::Float: a.single = first ? 0.75f : -2.5f; *noted += first ? " F:0.75" : " F:-2.5"; break;
    case iface::Type::Text: a.text = first ? "t3" : "t4"; *noted += first ? " T:t3" : " T:t4"; break;
    case iface::Type::None: break;
  }
  return a;
}

// Through the table of callers and through the call by index alike.
TEST(Callers, EveryEntryReachesItsExportWithItsArguments) {
  const std::vector<iface::Export> exports = probes(std::make_index_sequence<iface::kEntryCount>{});
  for (const bool by_index : {false, true}) {
    for (size_t i = 0; i < iface::kEntryCount; ++i) {
      const iface::Entry &e = iface::kEntries[i];
      std::string expected;
      // Elements of a braced list are evaluated in order, so expected receives position 0 before
      // position 1, matching the order in which a probe notes them.
      iface::Arg args[iface::kMaxParams] = {argument(e.params[0].type, 0, &expected),
                                            argument(e.params[1].type, 1, &expected)};
      // An entry without parameters expects an empty string, so a stale or empty value here could
      // hide a call that never arrived.
      received = "(not called)";
      const iface::Value v = by_index ? iface::call(i, exports[i], args) : iface::kCallers[i](exports[i], args);
      const char *way = by_index ? " by index" : " by table";
      EXPECT_EQ(received, expected) << e.name << way;
      switch (e.result) {
        case iface::Type::Int32: EXPECT_EQ(v.integer, -777) << e.name << way; break;
        case iface::Type::Double: EXPECT_EQ(v.real, 2.5) << e.name << way; break;
        default: EXPECT_STREQ(v.text, "text") << e.name << way; break;
      }
    }
  }
}

}  // namespace
