// Every export called as a host calls it, through a trampoline that loads raw
// arguments, calls the address from the export table and records what the
// callee did to the stack and the registers.
//
// 32-bit x86: the trampoline pushes argument words; stdcall exports must
// remove their argument bytes, cdecl ones (every name that begins with 'c')
// none; integers and texts come back in EAX, reals in ST(0) with the x87 stack
// otherwise as it was, and EBX, ESI and EDI are kept.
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


// Filled in by probe_call; the offsets are fixed by the assembly below.
struct Probe {
  const void *fn;            // 0
  const uint32_t *args;      // 4: argument words, first argument first
  uint32_t word_count;       // 8
  uint32_t misalign;         // 12: ESP mod 16 at the call
  uint32_t pop_real;         // 16: store and pop ST(0) after the call
  uint32_t esp_before;       // 20
  uint32_t esp_after;        // 24
  uint32_t eax;              // 28
  uint32_t ebx, esi, edi;    // 32, 36, 40: after the call
  uint8_t env_before[28];    // 44: fnstenv images
  uint8_t env_after[28];     // 72
  uint8_t env_popped[28];    // 100
  double st0;                // 128
};
static_assert(offsetof(Probe, esp_before) == 20 && offsetof(Probe, ebx) == 32 &&
                  offsetof(Probe, env_before) == 44 && offsetof(Probe, env_after) == 72 &&
                  offsetof(Probe, env_popped) == 100 && offsetof(Probe, st0) == 128,
              "layout shared with the trampoline");

constexpr uint32_t kEbx = 0x0EB0EB0E, kEsi = 0x05105105, kEdi = 0x0ED10ED1;

extern "C" void probe_call(Probe *probe) __asm__("fictdev_probe_call");

// Plain cdecl itself; whatever the callee does to ESP, EBP brings it back.
// The x87 environment of before the call is restored at the end, so a callee
// that leaves registers on the stack cannot upset the tests that follow.
__asm__(
    ".text\n"
    ".p2align 4\n"
    "fictdev_probe_call:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 8(%ebp), %ecx\n"
    "  fnstenv 44(%ecx)\n"
    "  fldenv 44(%ecx)\n"
    "  movl 8(%ecx), %edx\n"          // word count
    "  leal 0(,%edx,4), %eax\n"
    "  movl %esp, %ebx\n"
    "  subl %eax, %ebx\n"
    "  subl $32, %ebx\n"
    "  andl $-16, %ebx\n"
    "  addl 12(%ecx), %ebx\n"         // the chosen misalignment
    "  movl %ebx, %esp\n"
    "  movl 4(%ecx), %esi\n"
    "  xorl %eax, %eax\n"
    "1:\n"
    "  cmpl %edx, %eax\n"
    "  jae 2f\n"
    "  movl (%esi,%eax,4), %edi\n"
    "  movl %edi, (%esp,%eax,4)\n"
    "  incl %eax\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, 20(%ecx)\n"
    "  movl 0(%ecx), %eax\n"
    "  movl $0x0EB0EB0E, %ebx\n"
    "  movl $0x05105105, %esi\n"
    "  movl $0x0ED10ED1, %edi\n"
    "  call *%eax\n"
    "  movl 8(%ebp), %ecx\n"
    "  movl %esp, 24(%ecx)\n"
    "  movl %eax, 28(%ecx)\n"
    "  movl %ebx, 32(%ecx)\n"
    "  movl %esi, 36(%ecx)\n"
    "  movl %edi, 40(%ecx)\n"
    "  fnstenv 72(%ecx)\n"
    "  fldenv 72(%ecx)\n"
    "  cmpl $0, 16(%ecx)\n"
    "  je 3f\n"
    "  fstpl 128(%ecx)\n"
    "3:\n"
    "  fnstenv 100(%ecx)\n"
    "  fldenv 44(%ecx)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

// From an fnstenv image (32-bit protected-mode layout).
uint16_t env_word(const uint8_t *env, size_t offset) {
  uint16_t v;
  std::memcpy(&v, env + offset, sizeof v);
  return v;
}
uint16_t control_word(const uint8_t *env) { return env_word(env, 0); }
int x87_depth(const uint8_t *env) {
  const uint16_t tags = env_word(env, 8);
  int depth = 0;
  for (int i = 0; i < 8; ++i) depth += ((tags >> (2 * i)) & 3) != 3;
  return depth;
}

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
    Probe p{};
    p.fn = fn;
    p.args = words.data();
    p.word_count = static_cast<uint32_t>(words.size());
    p.misalign = misalign;
    p.pop_real = real;
    probe_call(&p);

    EXPECT_EQ(p.esp_before % 16, misalign) << at;
    EXPECT_EQ(p.esp_after - p.esp_before, removed)
        << at << ": "
        << (cdecl_export ? "a cdecl export must leave its arguments to the caller"
                         : "a stdcall export must remove its arguments");
    EXPECT_EQ(p.ebx, kEbx) << at;
    EXPECT_EQ(p.esi, kEsi) << at;
    EXPECT_EQ(p.edi, kEdi) << at;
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

// Filled in by probe_call; the offsets are fixed by the assembly below.
struct Probe {
  const void *fn;          // 0
  uint64_t args[2];        // 8: each in its integer and its XMM register
  uint64_t rax;            // 24
  uint64_t xmm0;           // 32
  uint64_t gpr[8];         // 40: RBX, RBP, RSI, RDI, R12-R15 after the call
  uint64_t xmm[10][2];     // 104: XMM6-XMM15 after the call
  uint64_t rsp_before;     // 264
  uint64_t rsp_after;      // 272
  uint16_t x87_before;     // 280
  uint16_t x87_after;      // 282
};
static_assert(offsetof(Probe, gpr) == 40 && offsetof(Probe, xmm) == 104 && offsetof(Probe, rsp_before) == 264 &&
                  offsetof(Probe, x87_after) == 282,
              "layout shared with the trampoline");

// What the nonvolatile registers hold across the call: RBX ... R15, then
// XMM6 ... XMM15, two quadwords each.
extern "C" const uint64_t kPatterns[8 + 20] __asm__("fictdev_probe_patterns");
[[gnu::used]] const uint64_t kPatterns[8 + 20] = {
    0x0B0B0B0B0B0B0B01, 0x0B0B0B0B0B0B0B02, 0x0B0B0B0B0B0B0B03, 0x0B0B0B0B0B0B0B04,
    0x0B0B0B0B0B0B0B05, 0x0B0B0B0B0B0B0B06, 0x0B0B0B0B0B0B0B07, 0x0B0B0B0B0B0B0B08,
    0x3FF0000000000006, 0x5A5A5A5A5A5A5A06, 0x3FF0000000000007, 0x5A5A5A5A5A5A5A07,
    0x3FF0000000000008, 0x5A5A5A5A5A5A5A08, 0x3FF0000000000009, 0x5A5A5A5A5A5A5A09,
    0x3FF000000000000A, 0x5A5A5A5A5A5A5A0A, 0x3FF000000000000B, 0x5A5A5A5A5A5A5A0B,
    0x3FF000000000000C, 0x5A5A5A5A5A5A5A0C, 0x3FF000000000000D, 0x5A5A5A5A5A5A5A0D,
    0x3FF000000000000E, 0x5A5A5A5A5A5A5A0E, 0x3FF000000000000F, 0x5A5A5A5A5A5A5A0F,
};

extern "C" void probe_call(Probe *probe) __asm__("fictdev_probe_call");

// Itself a Win64 function: it saves the nonvolatile registers it loads with
// the patterns and gives them back. Frame: 32 bytes of shadow space, the
// caller's XMM6-XMM15 at 32, the probe at 192; RSP is 16-byte aligned at the
// call.
__asm__(
    ".text\n"
    ".p2align 4\n"
    "fictdev_probe_call:\n"
    "  pushq %rbp\n  pushq %rbx\n  pushq %rsi\n  pushq %rdi\n"
    "  pushq %r12\n  pushq %r13\n  pushq %r14\n  pushq %r15\n"
    "  subq $200, %rsp\n"
    "  movq %rcx, 192(%rsp)\n"
    "  movdqu %xmm6, 32(%rsp)\n  movdqu %xmm7, 48(%rsp)\n  movdqu %xmm8, 64(%rsp)\n"
    "  movdqu %xmm9, 80(%rsp)\n  movdqu %xmm10, 96(%rsp)\n  movdqu %xmm11, 112(%rsp)\n"
    "  movdqu %xmm12, 128(%rsp)\n  movdqu %xmm13, 144(%rsp)\n  movdqu %xmm14, 160(%rsp)\n"
    "  movdqu %xmm15, 176(%rsp)\n"
    "  leaq fictdev_probe_patterns(%rip), %rax\n"
    "  movq 0(%rax), %rbx\n  movq 8(%rax), %rbp\n  movq 16(%rax), %rsi\n  movq 24(%rax), %rdi\n"
    "  movq 32(%rax), %r12\n  movq 40(%rax), %r13\n  movq 48(%rax), %r14\n  movq 56(%rax), %r15\n"
    "  movdqu 64(%rax), %xmm6\n  movdqu 80(%rax), %xmm7\n  movdqu 96(%rax), %xmm8\n"
    "  movdqu 112(%rax), %xmm9\n  movdqu 128(%rax), %xmm10\n  movdqu 144(%rax), %xmm11\n"
    "  movdqu 160(%rax), %xmm12\n  movdqu 176(%rax), %xmm13\n  movdqu 192(%rax), %xmm14\n"
    "  movdqu 208(%rax), %xmm15\n"
    "  movq 192(%rsp), %rax\n"
    "  movq %rsp, 264(%rax)\n"
    "  fnstcw 280(%rax)\n"
    "  movq 8(%rax), %rcx\n  movq %rcx, %xmm0\n"
    "  movq 16(%rax), %rdx\n  movq %rdx, %xmm1\n"
    "  call *0(%rax)\n"
    "  movq 192(%rsp), %rcx\n"
    "  movq %rsp, 272(%rcx)\n"
    "  fnstcw 282(%rcx)\n"
    "  movq %rax, 24(%rcx)\n  movq %xmm0, 32(%rcx)\n"
    "  movq %rbx, 40(%rcx)\n  movq %rbp, 48(%rcx)\n  movq %rsi, 56(%rcx)\n  movq %rdi, 64(%rcx)\n"
    "  movq %r12, 72(%rcx)\n  movq %r13, 80(%rcx)\n  movq %r14, 88(%rcx)\n  movq %r15, 96(%rcx)\n"
    "  movdqu %xmm6, 104(%rcx)\n  movdqu %xmm7, 120(%rcx)\n  movdqu %xmm8, 136(%rcx)\n"
    "  movdqu %xmm9, 152(%rcx)\n  movdqu %xmm10, 168(%rcx)\n  movdqu %xmm11, 184(%rcx)\n"
    "  movdqu %xmm12, 200(%rcx)\n  movdqu %xmm13, 216(%rcx)\n  movdqu %xmm14, 232(%rcx)\n"
    "  movdqu %xmm15, 248(%rcx)\n"
    "  movdqu 32(%rsp), %xmm6\n  movdqu 48(%rsp), %xmm7\n  movdqu 64(%rsp), %xmm8\n"
    "  movdqu 80(%rsp), %xmm9\n  movdqu 96(%rsp), %xmm10\n  movdqu 112(%rsp), %xmm11\n"
    "  movdqu 128(%rsp), %xmm12\n  movdqu 144(%rsp), %xmm13\n  movdqu 160(%rsp), %xmm14\n"
    "  movdqu 176(%rsp), %xmm15\n"
    "  addq $200, %rsp\n"
    "  popq %r15\n  popq %r14\n  popq %r13\n  popq %r12\n"
    "  popq %rdi\n  popq %rsi\n  popq %rbx\n  popq %rbp\n"
    "  ret\n");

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

const char *const kGprNames[8] = {"RBX", "RBP", "RSI", "RDI", "R12", "R13", "R14", "R15"};

TEST_P(ConventionTest, NonvolatileRegistersAndResult) {
  const Case &c = GetParam();
  ASSERT_TRUE(lib_->loaded()) << FICTDEV_PATH;
  const void *fn = lib_->get<const void *>(c.name);
  ASSERT_NE(fn, nullptr) << c.name;
  ASSERT_LE(c.args.size(), 2u);

  Probe p{};
  p.fn = fn;
  for (size_t i = 0; i < c.args.size(); ++i) p.args[i] = word_of(c.args[i]);
  probe_call(&p);

  EXPECT_EQ(p.rsp_after, p.rsp_before) << "the caller removes nothing from the stack";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.gpr[i], kPatterns[i]) << kGprNames[i] << " changed";
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p.xmm[i][0], kPatterns[8 + 2 * i]) << "XMM" << 6 + i << " changed";
    EXPECT_EQ(p.xmm[i][1], kPatterns[9 + 2 * i]) << "XMM" << 6 + i << " changed";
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
