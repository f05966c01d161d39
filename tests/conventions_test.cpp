// Every export called as a host calls it, through the shared layer's
// trampoline (rawcall.h), which loads raw arguments, calls the address from
// the export table and records what the callee did to the stack and the
// registers.
//
// 32-bit x86: the trampoline pushes argument words; stdcall exports must
// remove their argument bytes, cdecl ones (every name that begins with 'c')
// none; integers and texts come back in EAX, reals in ST(0) with the x87 stack
// otherwise as it was, and EBX, ESI, EDI and EBP are kept.
//
// 64-bit Windows: one convention for all; the first two arguments go in RCX
// and RDX or XMM0 and XMM1, the caller leaves 32 bytes of shadow space, results
// come back in RAX or XMM0, and RBX, RBP, RSI, RDI, R12 to R15 and XMM6 to
// XMM15 (where Linux's convention keeps no XMM register) come back unchanged.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "exporttable.h"
#include "loader.h"
#include "rawcall.h"

namespace {

#if defined(__i386__) || defined(_WIN64)

// An argument of a row: an integer, a double or a text.
struct Arg {
  enum Kind { kInt, kReal, kText } kind;
  int32_t i;
  double d;
  const char *text;
};
Arg I(int32_t v) { return {Arg::kInt, v, 0.0, nullptr}; }
Arg D(double v) { return {Arg::kReal, 0, v, nullptr}; }
Arg T(const char *v) { return {Arg::kText, 0, 0.0, v}; }

struct Result {
  enum Kind { kInt, kReal, kText } kind;
  int32_t i;
  double d;
  const char *text;
};
Result RI(int32_t v) { return {Result::kInt, v, 0.0, nullptr}; }
Result RD(double v) { return {Result::kReal, 0, v, nullptr}; }
Result RT(const char *v) { return {Result::kText, 0, 0.0, v}; }

struct Case {
  const char *name;
  std::vector<Arg> args;  // in declaration order
  Result result;
};

// Arguments that tell the parameters apart (a swapped pair gives -777 or an
// empty name), results that tell EAX from ST(0). Read-backs use invalid
// channels, so the rows do not depend on one another.
const Case kCases[] = {
    {"ea", {I(1)}, RI(11)},
    {"nea", {I(1)}, RT(" entr\xE9" "e analogique 1")},
    {"ead", {I(1)}, RD(11.11)},
    {"nead", {I(1)}, RT("entr\xE9" "e an. 1")},
    {"sa", {I(3), I(0)}, RI(15)},
    {"nsa", {I(0)}, RT("sortie analogique 0")},
    {"rsa", {I(5)}, RI(-777)},
    {"sad", {D(3.0), I(0)}, RD(3.3000000000000003)},
    {"nsad", {I(0)}, RT("sortie analogique 0")},
    {"rsad", {I(2)}, RD(-777.0)},
    {"eb", {I(7)}, RI(1)},
    {"neb", {I(1)}, RT("entr\xE9" "e binaire 1")},
    {"sb", {I(5), I(1)}, RI(5)},
    {"nsb", {I(1)}, RT("sortie binaire 1")},
    {"rsb", {I(2)}, RI(-777)},
    {"titre", {}, RT("titre (fictif)")},
    {"detail", {}, RT("d\xE9" "tail de l'appareillage fictif ")},

    {"stdea", {I(1)}, RI(11)},
    {"stdnea", {I(1)}, RT(" entr\xE9" "e analogique 1")},
    {"stdead", {I(1)}, RD(11.11)},
    {"stdnead", {I(1)}, RT("entr\xE9" "e an. 1")},
    {"stdsa", {I(3), I(0)}, RI(15)},
    {"stdnsa", {I(0)}, RT("sortie analogique 0")},
    {"stdrsa", {I(5)}, RI(-777)},
    {"stdsad", {D(3.0), I(0)}, RD(3.3000000000000003)},
    {"stdnsad", {I(0)}, RT("sortie analogique 0")},
    {"stdrsad", {I(2)}, RD(-777.0)},
    {"stdeb", {I(7)}, RI(1)},
    {"stdneb", {I(1)}, RT("entr\xE9" "e binaire 1")},
    {"stdsb", {I(5), I(1)}, RI(5)},
    {"stdnsb", {I(1)}, RT("sortie binaire 1")},
    {"stdrsb", {I(2)}, RI(-777)},
    {"stdtitre", {}, RT("titre (fictif)")},
    {"stddetail", {}, RT("d\xE9" "tail de l'appareillage fictif ")},

    {"cea", {I(1)}, RI(11)},
    {"cnea", {I(1)}, RT(" entr\xE9" "e analogique 1")},
    {"cead", {I(1)}, RD(11.11)},
    {"cnead", {I(1)}, RT("entr\xE9" "e an. 1")},
    {"csa", {I(0), I(3)}, RI(15)},
    {"cnsa", {I(0)}, RT("sortie analogique 0")},
    {"csad", {I(0), D(3.0)}, RD(3.3000000000000003)},
    {"cnsad", {I(0)}, RT("sortie analogique 0")},
    {"ceb", {I(7)}, RI(1)},
    {"cneb", {I(1)}, RT("entr\xE9" "e binaire 1")},
    {"csb", {I(1), I(5)}, RI(5)},
    {"cnsb", {I(1)}, RT("sortie binaire 1")},
    {"ctitre", {}, RT("titre (fictif)")},
    {"cdetail", {}, RT("d\xE9" "tail de l'appareillage fictif ")},

    {"stdeadouble", {D(1.0)}, RD(11.11)},
    {"stdneadouble", {D(1.0)}, RT("entr\xE9" "e an. 1")},
    {"stdsadouble", {D(3.0), D(0.0)}, RD(3.3000000000000003)},
    {"stdnsadouble", {D(0.0)}, RT("sortie analogique 0")},
    {"stdebdouble", {D(1.0)}, RD(1.0)},
    {"stdnebdouble", {D(1.0)}, RT("entr\xE9" "e binaire 1")},
    {"stdsbdouble", {D(5.0), D(1.0)}, RD(5.0)},
    {"stdnsbdouble", {D(1.0)}, RT("sortie binaire 1")},
    {"ceadouble", {D(1.0)}, RD(11.11)},
    {"cneadouble", {D(1.0)}, RT("entr\xE9" "e an. 1")},
    {"csadouble", {D(0.0), D(3.0)}, RD(3.3000000000000003)},
    {"cnsadouble", {D(0.0)}, RT("sortie analogique 0")},
    {"cebdouble", {D(1.0)}, RD(1.0)},
    {"cnebdouble", {D(1.0)}, RT("entr\xE9" "e binaire 1")},
    {"csbdouble", {D(1.0), D(5.0)}, RD(5.0)},
    {"cnsbdouble", {D(1.0)}, RT("sortie binaire 1")},

    {"stdeadstr", {T("1")}, RT("11.11")},
    {"stdneadstr", {T("1")}, RT("entr\xE9" "e an. 1")},
    {"stdsadstr", {T("3"), T("0")}, RT("3.3")},
    {"stdnsadstr", {T("0")}, RT("sortie analogique 0")},
    {"stdebstr", {T("1")}, RT("1")},
    {"stdnebstr", {T("1")}, RT("entr\xE9" "e binaire 1")},
    {"stdsbstr", {T("5"), T("1")}, RT("5")},
    {"stdnsbstr", {T("1")}, RT("sortie binaire 1")},
    {"ceadstr", {T("1")}, RT("11.11")},
    {"cneadstr", {T("1")}, RT("entr\xE9" "e an. 1")},
    {"csadstr", {T("0"), T("3")}, RT("3.3")},
    {"cnsadstr", {T("0")}, RT("sortie analogique 0")},
    {"cebstr", {T("1")}, RT("1")},
    {"cnebstr", {T("1")}, RT("entr\xE9" "e binaire 1")},
    {"csbstr", {T("1"), T("5")}, RT("5")},
    {"cnsbstr", {T("1")}, RT("sortie binaire 1")},
};

class ConventionTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { lib_ = new Library(FICTDEV_PATH); }
  static void TearDownTestSuite() {
    delete lib_;
    lib_ = nullptr;
  }
  static Library *lib_;
};

Library *ConventionTest::lib_ = nullptr;

#if defined(__i386__)


using platform::control_word;
using platform::kRawEbx;
using platform::kRawEdi;
using platform::kRawEsi;
using platform::x87_depth;

std::vector<uint32_t> words_of(const std::vector<Arg> &args) {
  std::vector<uint32_t> words;
  for (const Arg &a : args) {
    switch (a.kind) {
      case Arg::kInt:
        words.push_back(static_cast<uint32_t>(a.i));
        break;
      case Arg::kReal: {
        uint32_t halves[2];
        std::memcpy(halves, &a.d, sizeof halves);
        words.push_back(halves[0]);
        words.push_back(halves[1]);
        break;
      }
      case Arg::kText:
        words.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.text)));
        break;
    }
  }
  return words;
}

TEST_P(ConventionTest, StackRegistersAndResult) {
  const Case &c = GetParam();
  ASSERT_TRUE(lib_->loaded()) << FICTDEV_PATH;
  const void *fn = lib_->get<const void *>(c.name);
  ASSERT_NE(fn, nullptr) << c.name;

  const std::vector<uint32_t> words = words_of(c.args);
  const bool cdecl_export = c.name[0] == 'c';
  const uint32_t removed = cdecl_export ? 0 : static_cast<uint32_t>(4 * words.size());
  const bool real = c.result.kind == Result::kReal;

  // Windows promises a caller's stack only 4-byte alignment.
  // The alignment goes into each message, not into a SCOPED_TRACE: on Windows
  // GoogleTest starts a thread for the first SCOPED_TRACE of a thread, this
  // test ends a millisecond later, and Wine (i386) kills with SIGSEGV a process
  // that ends while one of its threads is still starting.
  for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
    const std::string at = "ESP mod 16 = " + std::to_string(misalign);
    platform::RawCall p{};
    p.fn = fn;
    p.args = words.data();
    p.word_count = static_cast<uint32_t>(words.size());
    p.misalign = misalign;
    p.pop_real = real;
    platform::raw_call(&p);

    EXPECT_EQ(p.esp_before % 16, misalign) << at;
    EXPECT_EQ(p.esp_after - p.esp_before, removed)
        << at << ": "
        << (cdecl_export ? "a cdecl export must leave its arguments to the caller"
                         : "a stdcall export must remove its arguments");
    EXPECT_EQ(p.ebx, kRawEbx) << at;
    EXPECT_EQ(p.esi, kRawEsi) << at;
    EXPECT_EQ(p.edi, kRawEdi) << at;
    EXPECT_EQ(p.ebp_after, p.ebp_before) << at;
    EXPECT_EQ(x87_depth(p.env_before), 0) << at;
    EXPECT_EQ(control_word(p.env_after), control_word(p.env_before))
        << at << ": an export changed the x87 mode";
    if (real) {
      EXPECT_EQ(x87_depth(p.env_after), 1) << at << ": a real result comes back in ST(0), alone";
      EXPECT_EQ(x87_depth(p.env_popped), 0) << at;
      EXPECT_EQ(p.st0, c.result.d) << at;
    } else {
      EXPECT_EQ(x87_depth(p.env_after), 0)
          << at << ": an integer or text result leaves the x87 stack empty";
      if (c.result.kind == Result::kInt) {
        EXPECT_EQ(static_cast<int32_t>(p.eax), c.result.i) << at;
      } else {
        const char *text = reinterpret_cast<const char *>(static_cast<uintptr_t>(p.eax));
        ASSERT_NE(text, nullptr) << at;
        EXPECT_STREQ(text, c.result.text) << at;
      }
    }
    if (HasFailure()) break;  // the other alignments would only repeat it
  }
}

#else  // _WIN64

// An argument as its register holds it.
uint64_t word_of(const Arg &a) {
  switch (a.kind) {
    case Arg::kInt: return static_cast<uint64_t>(static_cast<int64_t>(a.i));
    case Arg::kReal: {
      uint64_t bits;
      std::memcpy(&bits, &a.d, sizeof bits);
      return bits;
    }
    case Arg::kText: return reinterpret_cast<uintptr_t>(a.text);
  }
  return 0;
}

TEST_P(ConventionTest, NonvolatileRegistersAndResult) {
  const Case &c = GetParam();
  ASSERT_TRUE(lib_->loaded()) << FICTDEV_PATH;
  const void *fn = lib_->get<const void *>(c.name);
  ASSERT_NE(fn, nullptr) << c.name;
  ASSERT_LE(c.args.size(), 2u);

  platform::RawCall p{};
  p.fn = fn;
  for (size_t i = 0; i < c.args.size(); ++i) p.args[i] = word_of(c.args[i]);
  platform::raw_call(&p);

  EXPECT_EQ(p.rsp_after, p.rsp_before) << "the caller removes nothing from the stack";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.gpr[i], platform::kRawPatterns[i]) << platform::kRawGprNames[i] << " changed";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p.xmm[i][0], platform::kRawPatterns[8 + 2 * i]) << "XMM" << 6 + i << " changed";
    EXPECT_EQ(p.xmm[i][1], platform::kRawPatterns[9 + 2 * i]) << "XMM" << 6 + i << " changed";
  }
  EXPECT_EQ(p.x87_after, p.x87_before) << "an export changed the x87 mode";
  switch (c.result.kind) {
    case Result::kInt: EXPECT_EQ(static_cast<int32_t>(p.rax), c.result.i); break;
    case Result::kReal: {
      double d;
      std::memcpy(&d, &p.xmm0, sizeof d);
      EXPECT_EQ(d, c.result.d);
      break;
    }
    case Result::kText: {
      const char *text = reinterpret_cast<const char *>(static_cast<uintptr_t>(p.rax));
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.result.text);
      break;
    }
  }
}

#endif

// Names the row in test names and messages.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(AllExports, ConventionTest, ::testing::ValuesIn(kCases));

// A new export gets a row here, or this fails.
TEST(ConventionTableTest, EveryExportHasARow) {
  const exporttable::Table table = exporttable::read(FICTDEV_PATH);
  ASSERT_EQ(table.error, "");
  ASSERT_FALSE(table.exports.empty());
  std::set<std::string> rows;
  for (const Case &c : kCases) EXPECT_TRUE(rows.insert(c.name).second) << "two rows for " << c.name;
  for (const auto &e : table.exports) EXPECT_EQ(rows.count(e.name), 1u) << e.name;
}

#else

TEST(ConventionTest, OnlyOn32BitX86AndWindowsX64) { GTEST_SKIP() << "no convention of its own to check on this target"; }

#endif

}  // namespace
