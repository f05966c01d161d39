// One table of cases per operation, each row run through every export of that
// operation: plain, std, c, real-number and text. The library is opened by path
// and every export resolved by name, as a host does, so a family that drifts
// (wrong order, type, convention or result) fails its rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fictdev.h"
#include "interface/interface.h"
#include "loader.h"

namespace {

// Opened on first use and kept for the whole run, so every test talks to the same loaded library.
// Its output registers therefore carry over from one test to the next, and a test that depends on
// their contents must write them first.
const Library &lib() {
  static const Library library(FICTDEV_PATH);
  return library;
}

// Pointer types with the conventions of the families (they differ on 32-bit x86 only).
using StdIntOfInt = int32_t(FICTDEV_STDCALL *)(int32_t);
using CIntOfInt = int32_t(FICTDEV_CDECL *)(int32_t);
using StdIntOfInt2 = int32_t(FICTDEV_STDCALL *)(int32_t, int32_t);
using CIntOfInt2 = int32_t(FICTDEV_CDECL *)(int32_t, int32_t);
using StdRealOfInt = double(FICTDEV_STDCALL *)(int32_t);
using CRealOfInt = double(FICTDEV_CDECL *)(int32_t);
using StdRealOfRealInt = double(FICTDEV_STDCALL *)(double, int32_t);
using CRealOfIntReal = double(FICTDEV_CDECL *)(int32_t, double);
using StdRealOfReal = double(FICTDEV_STDCALL *)(double);
using CRealOfReal = double(FICTDEV_CDECL *)(double);
using StdRealOfReal2 = double(FICTDEV_STDCALL *)(double, double);
using CRealOfReal2 = double(FICTDEV_CDECL *)(double, double);
using StdTextOfInt = const char *(FICTDEV_STDCALL *)(int32_t);
using CTextOfInt = const char *(FICTDEV_CDECL *)(int32_t);
using StdTextOfReal = const char *(FICTDEV_STDCALL *)(double);
using CTextOfReal = const char *(FICTDEV_CDECL *)(double);
using StdTextOfText = const char *(FICTDEV_STDCALL *)(const char *);
using CTextOfText = const char *(FICTDEV_CDECL *)(const char *);
using StdTextOfText2 = const char *(FICTDEV_STDCALL *)(const char *, const char *);
using CTextOfText2 = const char *(FICTDEV_CDECL *)(const char *, const char *);
using StdTextOfNone = const char *(FICTDEV_STDCALL *)();
using CTextOfNone = const char *(FICTDEV_CDECL *)();

// Looks an export up by name and views it as Fn. Nothing can check that Fn matches the export's
// real signature, so the caller must pick the type with the right convention, argument order and
// result. ADD_FAILURE is used because the ASSERT macros cannot be used in a function that returns
// a value.
template <typename Fn>
Fn resolve(const char *name) {
  Fn fn = lib().template get<Fn>(name);
  if (!fn) ADD_FAILURE() << "export " << name << " not found";
  return fn;
}

// The exports of one operation, family by family; null where the family has none.
struct Exports {
  const char *op;
  // The tests treat the two real members as present or absent together, and likewise the two text
  // members: they look at std_real or std_text and then call the matching c member as well.
  const char *plain, *std, *c, *std_real, *c_real, *std_text, *c_text;
};

// From the interface table: fictdev's exports of the operation.
Exports exports_of(const std::string &op) {
  // Value initialisation sets every pointer to null, which later means "no such export" for a
  // family and "operation not found" for op.
  Exports e{};
  for (const iface::Entry &x : iface::kEntries) {
    // An operation is identified by the name of its plain export, so "sa" gathers the exports of
    // every family that belong to sa. Entries that fictdev does not export are passed over.
    if (!x.in_fictdev || op != iface::plain(x.op).name) continue;
    e.op = iface::plain(x.op).name;
    // Points at the member that this entry's name goes into. It stays null for Single, which has
    // no column here, and the store after the switch is then skipped.
    const char **slot = nullptr;
    switch (x.family) {
      case iface::Family::Plain: slot = &e.plain; break;
      case iface::Family::Std: slot = &e.std; break;
      case iface::Family::C: slot = &e.c; break;
      case iface::Family::StdReal: slot = &e.std_real; break;
      case iface::Family::CReal: slot = &e.c_real; break;
      case iface::Family::StdText: slot = &e.std_text; break;
      case iface::Family::CText: slot = &e.c_text; break;
      case iface::Family::Single: break;
    }
    if (slot) *slot = x.name;
  }
  // A misspelt operation in a table ends its test with an exception carrying the name, instead of
  // returning a set of null exports.
  if (!e.op) throw std::invalid_argument(op);
  return e;
}

// Rows print as the edge they pin.
template <typename Row, typename = decltype(Row::edge)>
std::ostream &operator<<(std::ostream &os, const Row &row) {
  // The unnamed template parameter limits this operator to types with an edge member. Without that
  // limit the template would be a candidate for every type printed from this namespace.
  return os << row.edge;
}

// Stricter than ==: it tells -0.0 from 0.0, which the row NegativeZeroKeepsSign relies on, and it
// allows no tolerance, so a result one unit off in the last place fails.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Gives the text form in which the text exports take integer arguments and return integer results.
std::string decimal(int32_t n) { return std::to_string(n); }

// --- Readings: ea, ead, eb and the read-backs' error results -----------------

struct Reading {
  const char *edge;
  // The plain export's name, which exports_of uses to find the other families.
  const char *op;
  int32_t channel;
  double expected;   // the integer result converted exactly, for ea and eb
  const char *text;  // the text exports' result
};

// ea and ead answer -777 for a channel they do not have. eb has no error result: the rows expect 0
// for channel 0 and 1 for the other channels tried, among them -3 and INT32_MAX.
const Reading kReadings[] = {
    {"AnalogChannel0", "ea", 0, 0, "0"},
    {"AnalogChannel1", "ea", 1, 11, "11"},
    {"AnalogChannel2Invalid", "ea", 2, -777, "-777"},
    {"AnalogNegativeInvalid", "ea", -1, -777, "-777"},
    {"AnalogMinInt", "ea", INT32_MIN, -777, "-777"},
    {"RealChannel0", "ead", 0, 0.0, "0"},
    {"RealChannel1", "ead", 1, 11.11, "11.11"},
    {"RealChannel2Invalid", "ead", 2, -777.0, "-777"},
    {"RealNegativeInvalid", "ead", -3, -777.0, "-777"},
    {"BinaryChannel0", "eb", 0, 0, "0"},
    {"BinaryChannel1", "eb", 1, 1, "1"},
    {"BinaryChannel7HasNoError", "eb", 7, 1, "1"},
    {"BinaryNegativeHasNoError", "eb", -3, 1, "1"},
    {"BinaryMaxInt", "eb", INT32_MAX, 1, "1"},
};

class Readings : public testing::TestWithParam<Reading> {};

TEST_P(Readings, EveryFamilyAgrees) {
  const Reading &r = GetParam();
  // The reference is bound to a returned temporary, whose lifetime is thereby extended to the end
  // of the test.
  const Exports &e = exports_of(r.op);
  // ead returns a double where ea and eb return an integer. The two kinds of result come back in
  // different registers, so each needs its own function type; calling through the wrong one would
  // read an unrelated value.
  if (std::string(r.op) == "ead") {
    EXPECT_TRUE(same_bits(resolve<StdRealOfInt>(e.plain)(r.channel), r.expected)) << e.plain;
    EXPECT_TRUE(same_bits(resolve<StdRealOfInt>(e.std)(r.channel), r.expected)) << e.std;
    EXPECT_TRUE(same_bits(resolve<CRealOfInt>(e.c)(r.channel), r.expected)) << e.c;
  } else {
    EXPECT_EQ(resolve<StdIntOfInt>(e.plain)(r.channel), r.expected) << e.plain;
    EXPECT_EQ(resolve<StdIntOfInt>(e.std)(r.channel), r.expected) << e.std;
    EXPECT_EQ(resolve<CIntOfInt>(e.c)(r.channel), r.expected) << e.c;
  }
  // An int32_t converts to double exactly, so the rounding done by the real-number exports has no
  // effect on these rows. Fractional channels are covered by RealChannels.
  const double channel = r.channel;
  if (e.std_real) {
    EXPECT_TRUE(same_bits(resolve<StdRealOfReal>(e.std_real)(channel), r.expected)) << e.std_real;
    EXPECT_TRUE(same_bits(resolve<CRealOfReal>(e.c_real)(channel), r.expected)) << e.c_real;
  }
  if (e.std_text) {
    // The text family takes the channel as text and also returns the number as text, hence the
    // separate column with the expected string.
    const std::string arg = decimal(r.channel);
    EXPECT_STREQ(resolve<StdTextOfText>(e.std_text)(arg.c_str()), r.text) << e.std_text;
    EXPECT_STREQ(resolve<CTextOfText>(e.c_text)(arg.c_str()), r.text) << e.c_text;
  }
}

// The empty prefix makes the test names start with the suite's own name. A second instantiation of
// the same suite would need a prefix of its own.
INSTANTIATE_TEST_SUITE_P(, Readings, testing::ValuesIn(kReadings),
                         [](const auto &info) { return std::string(info.param.edge); });

// --- Names -----------------------------------------------------------------

struct Naming {
  const char *edge;
  const char *op;
  int32_t channel;
  const char *expected;
};

// The literals are split after \xE9 because a hexadecimal escape takes in every hex digit that
// follows, and the next letter, e, is one. Byte E9 is the accented e of Latin-1; writing it as an
// escape keeps the expected bytes independent of the source file's encoding.
const Naming kNames[] = {
    {"AnalogIn0", "nea", 0, "entr\xE9" "e analogique 0"},
    {"AnalogIn1LeadingBlank", "nea", 1, " entr\xE9" "e analogique 1"},
    {"AnalogIn2Empty", "nea", 2, ""},
    {"AnalogInNegativeEmpty", "nea", -1, ""},
    {"ShortAnalogIn0", "nead", 0, "entr\xE9" "e an. 0"},
    {"ShortAnalogIn1", "nead", 1, "entr\xE9" "e an. 1"},
    {"ShortAnalogIn2Empty", "nead", 2, ""},
    {"AnalogOut0", "nsa", 0, "sortie analogique 0"},
    {"AnalogOut1Empty", "nsa", 1, ""},
    {"RealAnalogOut0", "nsad", 0, "sortie analogique 0"},
    {"RealAnalogOut1Empty", "nsad", 1, ""},
    {"BinaryIn0", "neb", 0, "entr\xE9" "e binaire 0"},
    {"BinaryIn1", "neb", 1, "entr\xE9" "e binaire 1"},
    {"BinaryIn2Empty", "neb", 2, ""},
    {"BinaryOut0", "nsb", 0, "sortie binaire 0"},
    {"BinaryOut1", "nsb", 1, "sortie binaire 1"},
    {"BinaryOut2Empty", "nsb", 2, ""},
    {"BinaryOutNegativeEmpty", "nsb", -1, ""},
    {"BinaryOutMinIntEmpty", "nsb", INT32_MIN, ""},
};

class Names : public testing::TestWithParam<Naming> {};

// Compares the plain export's text with the table once, then compares pointers for the other
// families. This is stricter than comparing contents: a family that returned its own copy of the
// same text would fail.
TEST_P(Names, EveryFamilyReturnsTheSameStaticText) {
  const Naming &r = GetParam();
  const Exports &e = exports_of(r.op);
  const char *text = resolve<StdTextOfInt>(e.plain)(r.channel);
  // A channel without a name gives an empty text, not null. A null here ends the case before the
  // pointer is used as a string.
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, r.expected);
  // The same operation and channel give the same pointer, whatever the family.
  EXPECT_EQ(resolve<StdTextOfInt>(e.std)(r.channel), text) << e.std;
  EXPECT_EQ(resolve<CTextOfInt>(e.c)(r.channel), text) << e.c;
  if (e.std_real) {
    // The integer channel is converted to double by the call itself.
    EXPECT_EQ(resolve<StdTextOfReal>(e.std_real)(r.channel), text) << e.std_real;
    EXPECT_EQ(resolve<CTextOfReal>(e.c_real)(r.channel), text) << e.c_real;
  }
  if (e.std_text) {
    // The text variants of the naming operations must also return the shared pointer, although
    // they reach it by way of a parsed channel.
    const std::string arg = decimal(r.channel);
    EXPECT_EQ(resolve<StdTextOfText>(e.std_text)(arg.c_str()), text) << e.std_text;
    EXPECT_EQ(resolve<CTextOfText>(e.c_text)(arg.c_str()), text) << e.c_text;
  }
}

INSTANTIATE_TEST_SUITE_P(, Names, testing::ValuesIn(kNames),
                         [](const auto &info) { return std::string(info.param.edge); });

TEST(Texts, TitleAndDetail) {
  // The loop shows only that the three families return one pointer. The text itself is checked
  // once per operation afterwards, through the plain export.
  for (const char *op : {"titre", "detail"}) {
    const Exports &e = exports_of(op);
    const char *text = resolve<StdTextOfNone>(e.plain)();
    EXPECT_EQ(resolve<StdTextOfNone>(e.std)(), text) << e.std;
    EXPECT_EQ(resolve<CTextOfNone>(e.c)(), text) << e.c;
  }
  EXPECT_STREQ(resolve<StdTextOfNone>("titre")(), "titre (fictif)");
  // No split is needed after \xE9 here, since t is not a hex digit. The blank at the end is part
  // of the expected text.
  EXPECT_STREQ(resolve<StdTextOfNone>("detail")(), "d\xE9tail de l'appareillage fictif ");
}

// --- Writes and read-backs -------------------------------------------------

// Every write row starts from these register contents, written through the
// plain family, so that a write which must store nothing can be seen not to.
constexpr int32_t kPrimeRaw = 7;           // sa(7, 0) leaves 35
constexpr double kPrimeReal = 0.5;         // sad(0.5, 0) leaves 0.55000000000000004
// Indexed by channel. The values differ from each other and from zero, so swapped channels or a
// cleared register would be noticed.
constexpr int32_t kPrimeBinary[] = {-9, 9};

// Results are not checked here; the expect_registers call that follows each tested write finds any
// primed register that does not hold its value.
void prime() {
  resolve<StdIntOfInt2>("sa")(kPrimeRaw, 0);
  resolve<StdRealOfRealInt>("sad")(kPrimeReal, 0);
  resolve<StdIntOfInt2>("sb")(kPrimeBinary[0], 0);
  resolve<StdIntOfInt2>("sb")(kPrimeBinary[1], 1);
}

// Every read-back export of the three registers, with the channels to read.
void expect_registers(int32_t raw, double real, int32_t bin0, int32_t bin1, const char *after) {
  // All the registers are read after each write, not just the one written, so a write that lands
  // in the wrong place is seen. Each is read through both of its read-back exports, and the
  // message names the export that did the writing.
  for (const char *name : {"rsa", "stdrsa"}) EXPECT_EQ(resolve<StdIntOfInt>(name)(0), raw) << name << " after " << after;
  for (const char *name : {"rsad", "stdrsad"})
    EXPECT_TRUE(same_bits(resolve<StdRealOfInt>(name)(0), real)) << name << " after " << after;
  for (const char *name : {"rsb", "stdrsb"}) {
    EXPECT_EQ(resolve<StdIntOfInt>(name)(0), bin0) << name << "(0) after " << after;
    EXPECT_EQ(resolve<StdIntOfInt>(name)(1), bin1) << name << "(1) after " << after;
  }
}

// One integer write. The result is what the call returns and can differ from what the register
// holds afterwards, because sa returns the full 32-bit product while its register keeps 16 bits.
struct IntWrite {
  const char *edge;
  const char *op;  // sa or sb
  int32_t value, channel;
  int32_t result;
  int32_t readback;  // rsa(0) or rsb(channel) after; unchanged when nothing is stored
};

// sa multiplies by five, wrapping at 32 bits, and reads back the low 16 bits as a signed number.
// 10000 gives 50000, read back as 50000 - 65536 = -15536. 1000000000 gives 5000000000 - 4294967296
// = 705032704, whose low 16 bits read as -3584. sb stores its value unchanged; channel 2 gives
// -777, but channel -1 gives 0.
const IntWrite kIntWrites[] = {
    {"ScaledByFive", "sa", 3, 0, 15, 15},
    {"Channel1StoresNothing", "sa", 3, 1, -777, 35},
    {"NegativeChannelStoresNothing", "sa", 3, -1, -777, 35},
    {"LowSixteenBitsKept", "sa", 10000, 0, 50000, -15536},
    {"JustAboveInt16", "sa", 6554, 0, 32770, -32766},
    {"NegativeValue", "sa", -7000, 0, -35000, 30536},
    {"ProductWraps", "sa", 1000000000, 0, 705032704, -3584},
    {"MinIntWraps", "sa", INT32_MIN, 0, INT32_MIN, 0},
    {"BinaryOut1KeepsAnyInteger", "sb", 5, 1, 5, 5},
    {"BinaryOut0Negative", "sb", -123456, 0, -123456, -123456},
    {"BinaryChannel2Invalid", "sb", 5, 2, -777, 0},
    {"BinaryNegativeChannelReturnsZero", "sb", 5, -1, 0, 0},
};

class IntWrites : public testing::TestWithParam<IntWrite> {};

TEST_P(IntWrites, EveryFamilyWritesAndReadsBack) {
  const IntWrite &r = GetParam();
  const Exports &e = exports_of(r.op);
  const bool analog = std::string(r.op) == "sa";
  // This is the rule for sb, which has two channels. sa stores on channel 0 only and is tested for
  // that separately below. In the sb rows where this is false, the readback column is not used.
  const bool stores = r.channel == 0 || r.channel == 1;
  // Register contents after the write, by the register's own rule.
  int32_t raw = kPrimeRaw * 5, bin0 = kPrimeBinary[0], bin1 = kPrimeBinary[1];
  if (analog && r.channel == 0) raw = r.readback;
  // The conditional yields a reference, so the assignment changes the expectation for just the
  // channel that was written; the other keeps its primed value.
  if (!analog && stores) (r.channel == 0 ? bin0 : bin1) = r.readback;
  // What prime leaves in the real register. An integer or binary write must not disturb it.
  const double real = 0.55000000000000004;

  // The integer results are collected and compared at the end, each with the name of its export,
  // so one wrong family does not hide the others.
  struct Call {
    const char *name;
    int32_t result;
  };
  std::vector<Call> calls;
  // The registers are primed again before each call. Otherwise a family that stored nothing would
  // pass on the value left behind by the family before it.
  prime();
  calls.push_back({e.plain, resolve<StdIntOfInt2>(e.plain)(r.value, r.channel)});
  expect_registers(raw, real, bin0, bin1, e.plain);
  prime();
  calls.push_back({e.std, resolve<StdIntOfInt2>(e.std)(r.value, r.channel)});
  expect_registers(raw, real, bin0, bin1, e.std);
  prime();
  calls.push_back({e.c, resolve<CIntOfInt2>(e.c)(r.channel, r.value)});  // channel first
  expect_registers(raw, real, bin0, bin1, e.c);
  if (e.std_real) {
    prime();
    // Both integers are converted to double by the call. The returned double must match the
    // integer result bit for bit, so a result of zero has to be positive zero.
    const double got = resolve<StdRealOfReal2>(e.std_real)(r.value, r.channel);
    EXPECT_TRUE(same_bits(got, r.result)) << e.std_real << " gave " << got;
    expect_registers(raw, real, bin0, bin1, e.std_real);
    prime();
    const double got_c = resolve<CRealOfReal2>(e.c_real)(r.channel, r.value);
    EXPECT_TRUE(same_bits(got_c, r.result)) << e.c_real << " gave " << got_c;
    expect_registers(raw, real, bin0, bin1, e.c_real);
  }
  if (e.std_text) {
    const std::string value = decimal(r.value), channel = decimal(r.channel), result = decimal(r.result);
    prime();
    // With a std::string on one side, EXPECT_EQ compares the characters and not the pointers.
    EXPECT_EQ(resolve<StdTextOfText2>(e.std_text)(value.c_str(), channel.c_str()), result) << e.std_text;
    expect_registers(raw, real, bin0, bin1, e.std_text);
    prime();
    // The c text export takes the channel first, like the other c writes, while the std one takes
    // the value first. With the order swapped, a row such as value 3 on channel 0 would become a
    // write to channel 3.
    EXPECT_EQ(resolve<CTextOfText2>(e.c_text)(channel.c_str(), value.c_str()), result) << e.c_text;
    expect_registers(raw, real, bin0, bin1, e.c_text);
  }
  for (const Call &call : calls) EXPECT_EQ(call.result, r.result) << call.name;
}

INSTANTIATE_TEST_SUITE_P(, IntWrites, testing::ValuesIn(kIntWrites),
                         [](const auto &info) { return std::string(info.param.edge); });

struct RealWrite {
  const char *edge;
  double value;
  int32_t channel;
  double result;       // also rsad(0) after, when the channel is 0
  const char *text;    // the text exports' result
  // The value as handed to the text exports. It must parse to the same double as value, because
  // both routes are held to the same register contents bit for bit.
  const char *value_text;
};

// sad multiplies by 1.1 and returns the product: 11.0 gives 12.100000000000001. The text exports
// show up to 16 significant digits, so that product reads "12.1", and their exponents have at
// least three digits, as in e-009. 1.7e308 times 1.1 exceeds the largest double and becomes
// infinity, written "1.#INF".
const RealWrite kRealWrites[] = {
    {"ElevenTimesGain", 11.0, 0, 12.100000000000001, "12.1", "11"},
    {"TenTimesGainIsExact", 10.0, 0, 11.0, "11", "10"},
    {"ThreeTimesGain", 3.0, 0, 3.3000000000000003, "3.3", "3"},
    {"TwoTimesGain", 2.0, 0, 2.2000000000000002, "2.2", "2"},
    {"NegativeZeroKeepsSign", -0.0, 0, -0.0, "-0", "-0"},
    {"Channel1StoresNothing", 3.0, 1, -777.0, "-777", "3"},
    {"NegativeChannelStoresNothing", 3.0, -1, -777.0, "-777", "3"},
    {"OverflowsToInfinity", 1.7e308, 0, HUGE_VAL, "1.#INF", "1.7e308"},
    {"SmallValueExponentText", 7e-9, 0, 7.7000000000000006e-09, "7.700000000000001e-009", "7e-9"},
    // The product rounded to 64 bits lands on a halfway point between two
    // doubles and goes to the even one, the other side of where one rounding
    // of the exact product goes (shown after each row); 16 digits show it too.
    {"TwiceRoundedAboveOnceRounded", 2047.9, 0, 2252.6900000000005, "2252.690000000001", "2047.9"},  // 2252.69
    {"TwiceRoundedBelowOnceRounded", 40970.0, 0, 45067.0, "45067", "40970"},  // 45067.00000000001
    {"NegativeTwiceRoundedNearerZero", -4096.2, 0, -4505.8199999999997, "-4505.82", "-4096.2"},  // -4505.820000000001
    {"SubnormalTwiceRoundedAbove", 5.561e-309, 0, 6.1171000000000011e-309, "6.117100000000001e-309",
     "5.561e-309"},  // 6.117099999999996e-309
};

class RealWrites : public testing::TestWithParam<RealWrite> {};

TEST_P(RealWrites, EveryFamilyWritesAndReadsBack) {
  const RealWrite &r = GetParam();
  const Exports &e = exports_of("sad");
  // Only channel 0 exists, so a write to another channel must leave the primed value in the
  // register.
  const double readback = r.channel == 0 ? r.result : 0.55000000000000004;
  const char *after = nullptr;
  // Checks the result and also records the export's name, which the expect_registers call after it
  // uses in its messages. The check must therefore come before that call.
  auto check = [&](double got, const char *name) {
    after = name;
    EXPECT_TRUE(same_bits(got, r.result)) << name << " gave " << got;
  };
  prime();
  check(resolve<StdRealOfRealInt>(e.plain)(r.value, r.channel), e.plain);
  // 35, -9 and 9 are the primed contents of the integer and binary registers, which a real write
  // must leave alone.
  expect_registers(35, readback, -9, 9, after);
  prime();
  check(resolve<StdRealOfRealInt>(e.std)(r.value, r.channel), e.std);
  expect_registers(35, readback, -9, 9, after);
  prime();
  // In this family the integer channel comes before the double, the reverse of the plain and std
  // exports, hence a function type of its own.
  check(resolve<CRealOfIntReal>(e.c)(r.channel, r.value), e.c);
  expect_registers(35, readback, -9, 9, after);
  prime();
  check(resolve<StdRealOfReal2>(e.std_real)(r.value, r.channel), e.std_real);
  expect_registers(35, readback, -9, 9, after);
  prime();
  check(resolve<CRealOfReal2>(e.c_real)(r.channel, r.value), e.c_real);
  expect_registers(35, readback, -9, 9, after);
  const std::string channel = decimal(r.channel);
  prime();
  // The text exports parse value_text themselves, so the register check that follows also covers
  // their parsing of the number.
  EXPECT_STREQ(resolve<StdTextOfText2>(e.std_text)(r.value_text, channel.c_str()), r.text) << e.std_text;
  expect_registers(35, readback, -9, 9, e.std_text);
  prime();
  EXPECT_STREQ(resolve<CTextOfText2>(e.c_text)(channel.c_str(), r.value_text), r.text) << e.c_text;
  expect_registers(35, readback, -9, 9, e.c_text);
}

INSTANTIATE_TEST_SUITE_P(, RealWrites, testing::ValuesIn(kRealWrites),
                         [](const auto &info) { return std::string(info.param.edge); });

// Interleaves the two kinds of write to show that each has its own register. sa(3) leaves 15 and
// survives the real write; csa, called with channel 0 and value 4, then makes it 20 while the real
// register still holds 10 * 1.1 = 11.
TEST(Registers, IntegerAndRealAnalogOutputsAreIndependent) {
  resolve<StdIntOfInt2>("sa")(3, 0);
  resolve<StdRealOfRealInt>("sad")(10.0, 0);
  EXPECT_EQ(resolve<StdIntOfInt>("rsa")(0), 15);
  resolve<CIntOfInt2>("csa")(0, 4);
  EXPECT_EQ(resolve<StdRealOfInt>("stdrsad")(0), 11.0);
  EXPECT_EQ(resolve<StdIntOfInt>("stdrsa")(0), 20);
}

// Reading a binary output follows the same uneven rule as writing one: channel 2 answers -777, but
// channel -1 answers 0. The analog read-backs give -777 on both sides.
TEST(Registers, ReadBackErrorResults) {
  EXPECT_EQ(resolve<StdIntOfInt>("rsa")(1), -777);
  EXPECT_EQ(resolve<StdIntOfInt>("stdrsa")(-1), -777);
  EXPECT_EQ(resolve<StdRealOfInt>("rsad")(1), -777.0);
  EXPECT_EQ(resolve<StdRealOfInt>("stdrsad")(-1), -777.0);
  EXPECT_EQ(resolve<StdIntOfInt>("rsb")(2), -777);
  EXPECT_EQ(resolve<StdIntOfInt>("stdrsb")(-1), 0);
}

// --- What only the real-number and text variants do --------------------------

struct RealChannel {
  const char *edge;
  double channel;
  int32_t selects;  // the channel the rounding rule selects
};

// Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. The value just below
// one half must give 0; adding 0.5 and cutting would wrongly make it 1. 2147483647.5 rounds to
// 2147483648, which does not fit, so it gives INT32_MIN like NaN and the infinities, while
// 2147483647.4 still gives INT32_MAX.
const RealChannel kRealChannels[] = {
    {"HalfRoundsToEvenZero", 0.5, 0},
    {"OneAndHalfRoundsToTwo", 1.5, 2},
    {"TwoAndHalfRoundsToTwo", 2.5, 2},
    {"MinusHalfRoundsToZero", -0.5, 0},
    {"MinusPointFourIsZero", -0.4, 0},
    {"JustBelowHalf", 0.49999999999999994, 0},
    {"NegativeZero", -0.0, 0},
    {"NaNIsIndefinite", NAN, INT32_MIN},
    {"InfinityIsIndefinite", HUGE_VAL, INT32_MIN},
    {"MinusInfinityIsIndefinite", -HUGE_VAL, INT32_MIN},
    {"BeyondInt32IsIndefinite", 2147483647.5, INT32_MIN},
    {"MinInt32Fits", -2147483648.4, INT32_MIN},
    {"MaxInt32Fits", 2147483647.4, INT32_MAX},
};

class RealChannels : public testing::TestWithParam<RealChannel> {};

// Uses the plain integer exports as the reference: a real-number export called with a fractional
// channel must answer as the plain one does for the rounded channel.
TEST_P(RealChannels, RoundToNearestEvenBeforeTheCall) {
  const RealChannel &r = GetParam();
  const int32_t ch = r.selects;
  EXPECT_TRUE(same_bits(resolve<StdRealOfReal>("stdeadouble")(r.channel), resolve<StdRealOfInt>("ead")(ch)));
  EXPECT_TRUE(same_bits(resolve<CRealOfReal>("ceadouble")(r.channel), resolve<StdRealOfInt>("ead")(ch)));
  EXPECT_EQ(resolve<StdRealOfReal>("stdebdouble")(r.channel), resolve<StdIntOfInt>("eb")(ch));
  EXPECT_EQ(resolve<CRealOfReal>("cebdouble")(r.channel), resolve<StdIntOfInt>("eb")(ch));
  EXPECT_EQ(resolve<StdTextOfReal>("stdnebdouble")(r.channel), resolve<StdTextOfInt>("neb")(ch));
  EXPECT_EQ(resolve<CTextOfReal>("cnsbdouble")(r.channel), resolve<StdTextOfInt>("nsb")(ch));
  // As a binary value the rounded number is stored as it is.
  EXPECT_EQ(resolve<StdRealOfReal2>("stdsbdouble")(r.channel, 1.0), ch);
  // Many channels give the same answer in the lookups above, so they cannot tell INT32_MIN from
  // another invalid channel. A binary output keeps any 32-bit value, so reading it back shows the
  // exact number the rounding produced.
  EXPECT_EQ(resolve<StdIntOfInt>("rsb")(1), ch);
  // Here the channel comes first, so this call writes output 0, where the std call wrote output 1.
  EXPECT_EQ(resolve<CRealOfReal2>("csbdouble")(0.0, r.channel), ch);
  EXPECT_EQ(resolve<StdIntOfInt>("rsb")(0), ch);
}

INSTANTIATE_TEST_SUITE_P(, RealChannels, testing::ValuesIn(kRealChannels),
                         [](const auto &info) { return std::string(info.param.edge); });

// An analog write rounds just its channel: in csadouble(0.4, 3.0) the channel becomes 0 and the
// value stays real. A binary write rounds its value too, with ties to even, so 2.5 is stored as 2
// and 3.5 as 4.
TEST(RealVariants, ValueOfTheAnalogWriteIsNotRounded) {
  EXPECT_EQ(resolve<StdRealOfReal2>("stdsadouble")(10.0, 0.0), 11.0);
  EXPECT_EQ(resolve<StdRealOfInt>("stdrsad")(0), 11.0);
  EXPECT_EQ(resolve<CRealOfReal2>("csadouble")(0.4, 3.0), 3.3000000000000003);
  EXPECT_EQ(resolve<StdRealOfReal2>("stdsbdouble")(2.5, 0.0), 2.0);
  EXPECT_EQ(resolve<CRealOfReal2>("csbdouble")(1.0, 3.5), 4.0);
  EXPECT_EQ(resolve<StdIntOfInt>("rsb")(1), 4);
  EXPECT_STREQ(resolve<CTextOfReal>("cnsbdouble")(1.0), "sortie binaire 1");
  // Channel 1 exists among the binary outputs but not among the analog ones, so the same number
  // gives an empty name here.
  EXPECT_STREQ(resolve<StdTextOfReal>("stdnsadouble")(1.0), "");
}

struct TextArgument {
  const char *edge;
  // May be null, which the text exports must read as zero.
  const char *channel;
  int32_t selects;
};

// Text is cut to an integer, unlike the real-number variants, which round: "1.9" selects 1. An
// ampersand followed directly by digits means octal, so "&17" is 8 + 7 = 15. A leading tab is
// skipped before a decimal number but not before a radix mark. "-4294967296" is limited to
// 4294967295 and then negated, which wraps to 1 in 32 bits.
const TextArgument kTextChannels[] = {
    {"Decimal", "1", 1},
    {"FractionIsCutNotRounded", "1.9", 1},
    {"LeadingBlankSkipped", " 1", 1},
    {"NotANumberIsZero", "abc", 0},
    {"EmptyIsZero", "", 0},
    {"NullIsZero", nullptr, 0},
    {"BinaryRadix", "&B1", 1},
    {"HexRadixWithoutDigits", "&H", 0},
    {"OctalWithoutLetter", "&17", 15},
    {"TabBeforeRadixIsZero", "\t&H1", 0},
    {"TabBeforeDecimalSkipped", "\t1", 1},
    {"ClampedThenNegated", "-4294967296", 1},
};

class TextChannels : public testing::TestWithParam<TextArgument> {};

TEST_P(TextChannels, ReadAsIntegerByEveryTextExport) {
  const TextArgument &r = GetParam();
  const int32_t ch = r.selects;
  // Both sides are plain pointers, so this compares addresses: the text export must return the
  // same static name as the plain one.
  EXPECT_EQ(resolve<StdTextOfText>("stdneadstr")(r.channel), resolve<StdTextOfInt>("nead")(ch));
  EXPECT_EQ(resolve<CTextOfText>("cneadstr")(r.channel), resolve<StdTextOfInt>("nead")(ch));
  EXPECT_EQ(resolve<StdTextOfText>("stdnsbstr")(r.channel), resolve<StdTextOfInt>("nsb")(ch));
  EXPECT_EQ(resolve<CTextOfText>("cnebstr")(r.channel), resolve<StdTextOfInt>("neb")(ch));
  EXPECT_EQ(resolve<StdTextOfText>("stdebstr")(r.channel), decimal(resolve<StdIntOfInt>("eb")(ch)));
  EXPECT_EQ(resolve<CTextOfText>("cebstr")(r.channel), decimal(resolve<StdIntOfInt>("eb")(ch)));
  // As the value of a binary write the same text gives the same integer.
  EXPECT_EQ(resolve<StdTextOfText2>("stdsbstr")(r.channel, "0"), decimal(ch));
  // The channel comes first here, so the parsed value goes to output 1, which the next line reads
  // back as an integer.
  EXPECT_EQ(resolve<CTextOfText2>("csbstr")("1", r.channel), decimal(ch));
  EXPECT_EQ(resolve<StdIntOfInt>("rsb")(1), ch);
}

INSTANTIATE_TEST_SUITE_P(, TextChannels, testing::ValuesIn(kTextChannels),
                         [](const auto &info) { return std::string(info.param.edge); });

// For an analog write the value is parsed as a real number: "1.5d1" is 15 and gives 16.5, and
// "&H10" is 16 and gives 17.6. Text beyond the double range becomes an infinity of the same sign,
// not an error. A binary value is parsed as an integer instead, so "2.7" is stored as 2.
TEST(TextVariants, AnalogValueTextIsReadAsReal) {
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsadstr")("1.5d1", "0"), "16.5");
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsadstr")("&H10", "0"), "17.6");
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsadstr")("1e20", "0"), "1.1e+020");
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsadstr")("1e999", "0"), "1.#INF");
  EXPECT_STREQ(resolve<CTextOfText2>("csadstr")("0", "-1e999"), "-1.#INF");
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsbstr")("2.7", "0"), "2");
  EXPECT_EQ(resolve<StdIntOfInt>("rsb")(0), 2);
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsbstr")("7", "-1"), "0");
}

TEST(TextVariants, NumberResultsAreNeverCut) {
  // Longer than every result buffer a host may have been told about.
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsadstr")("7e-9", "0"), "7.700000000000001e-009");
  // Sign, 16 digits, point and three-digit exponent together take 23 characters plus the
  // terminator.
  EXPECT_STREQ(resolve<CTextOfText2>("csadstr")("0", "-7e-9"), "-7.700000000000001e-009");
  EXPECT_STREQ(resolve<CTextOfText>("cebstr")("-1"), "1");
  // The longest text an int32_t can give, at 11 characters plus the terminator.
  EXPECT_STREQ(resolve<CTextOfText2>("csbstr")("0", "-2147483648"), "-2147483648");
  EXPECT_STREQ(resolve<StdTextOfText2>("stdsbstr")("-2147483648", "1"), "-2147483648");
}

// Keeps the raw pointers while other exports run. If the exports shared one buffer, the later
// calls would overwrite "11.11" before it is checked. A host that needs a result beyond the next
// call of the same export must copy it.
TEST(TextVariants, ResultStaysValidUntilTheSameExportIsCalledAgain) {
  const char *first = resolve<StdTextOfText>("stdeadstr")("1");
  const char *other = resolve<CTextOfText>("ceadstr")("2");
  resolve<StdTextOfText2>("stdsadstr")("3", "0");
  EXPECT_STREQ(first, "11.11");
  EXPECT_STREQ(other, "-777");
}

}  // namespace
