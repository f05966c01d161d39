// A library of the interface for another apparatus than fictdev's, as a third
// party would write it: other channels, readings, gains and names, all 86
// names, each export with a body of its own. Built once as it should be and
// once for each defect below, which breaks one export alone:
//
//   SWAPPED       csa takes its arguments in the plain order
//   AWAY          stdeadouble rounds halfway cases away from zero
//   EXPONENT      stdsadstr writes two exponent digits
//   MISSING       there is no cnsb
//   NAMED         cneb names the channels the device lacks
//   NULL_TEXT     stdtitre returns a null pointer
//   FAULT         stdrsb reads an address that is not mapped
//   HANG          cead never returns for channel 7
//   UNTERMINATED  cdetail's text has no NUL
//   MISTYPED      csad takes its value as a single
//   CONVENTION    stdnsa is cdecl (32-bit x86)
//   X87           rsad leaves a value on the x87 stack (32-bit x86)
//   DECORATED     stdnea is exported as stdnea@4 (Windows)
//   REGISTERS     csad also sets the integer register that rsa reads
//   ARGUMENT      cnebstr upper-cases its argument text
//   MOVED         cnsb gives a new copy of the name on every call
//   SHARED        neb writes every name into one buffer
//   ROUNDING      stdsad leaves the rounding mode set toward zero
//   PRECISION     cnsad leaves the x87 precision at 24 bits (32-bit x86)
//   NEGATIVE_ZERO csadstr writes -0 as 0
//   WRAPPED       csbstr wraps the numbers beyond 32 bits instead of clamping them
//   NOWHERE       stdnsb calls code at an address in no module
//   MISALIGNED    cnsb takes the stack to be 16-byte aligned (32-bit x86)
//   OVERRUN       csb keeps a copy of each output in a table after cea's
//                 readings, and writes channel -1 (and below) over them
//   LOOKUP_FAULT  looking up crsb faults: its resolver reads an address that
//                 is not mapped (Linux, where a name may have one)
//
// and once more as it should be for each choice of its own:
//
//   ONE_BUFFER    every number text written into one buffer, each export
//                 keeping its own capacity
//   NO_OUTPUTS    no analog and no binary outputs: every write and read-back
//                 gives -777, every output's name is the empty text
//   MANY_CHANNELS 16 analog inputs, 8 analog outputs, 32 binary inputs and
//                 32 binary outputs
//   UTF8_NAMES    the names, the title and the detail written in UTF-8
//
// and for each way a library can misbehave in its process:
//
//   EXIT            stdeb calls exit(0)
//   ABORT           stdneb calls abort()
//   THROW           stdnsb lets a C++ exception escape
//   THREAD_EXIT     stdsb ends its thread (pthread_exit, ExitThread)
//   STACK           crsb overflows its stack
//   ALARM_HANDLER   cead installs a SIGALRM handler of its own, then never
//                   returns for channel 7 (POSIX)
//   ALARM_BLOCKED   cead blocks SIGALRM, then never returns for channel 7
//                   (POSIX)
//   TIMER_CANCELLED cead cancels the interval timer, then never returns for
//                   channel 7 (POSIX)
//   CRASH_LOGGER    a crash handler installed at load, which logs to
//                   standard error and hands the fault back; stdrsb faults
//   SEGV_BLOCKED    SIGSEGV blocked at load; stdrsb faults (POSIX)
//   THREAD_FAULT    sb starts a thread that faults during the next call of
//                   eb, which waits for it
//   FORK            ceb forks a child that returns from it too (POSIX)
//   BANNER          prints a banner to standard output at load
//   STARTUP_HANG    its start-up code never returns
//   STARTUP_FAULT   its start-up code faults
//   STARTUP_EXIT    its start-up code calls exit(0)
//   LOCK            csb returns holding the lock every export takes, so
//                   that the next call never returns
//
// The apparatus: analog inputs 0-3 reading 100 + 7 c and 2.5 c - 0.125,
// analog outputs 0 and 1 with gains 3 (the whole 32-bit product kept) and
// 0.75, binary inputs 0-2 reading 1, 0, 1, binary outputs 0-3; any other
// channel gives -777 (-777.0, the empty name).
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <pthread.h>
#  include <signal.h>
#  include <sys/time.h>
#  include <unistd.h>
#endif

#include "numeric/numeric.h"
#include "textconv.h"

#if defined(__i386__)
#  define S __attribute__((stdcall))
#  define C __attribute__((cdecl))
#else
#  define S
#  define C
#endif

// Windows: every export named in the image's directives under the name it is
// exported as, its symbol undecorated by an assembler name, so that the
// linker adds no @bytes.
#if defined(_WIN32)
#  if defined(__i386__)
#    define SYMBOL(name) "_" #name
#  else
#    define SYMBOL(name) #name
#  endif
#  define EXPORT_AS(exported, name)                                                      \
    __asm__(".section .drectve\n.ascii \" -export:" exported "=" #name "\"\n.text"); \
    extern "C"
#  define LABEL(name) __asm__(SYMBOL(name))
#else
#  define EXPORT_AS(exported, name) extern "C" __attribute__((visibility("default")))
#  define LABEL(name)
#endif

#define EXPORT(ret, conv, name, params) \
  EXPORT_AS(#name, name) ret conv name params LABEL(name); \
  extern "C" ret conv name params

namespace {

#if defined(DEVICE_DEFECT_LOCK)
// Taken by each export for the length of its call.
volatile bool locked = false;
void take_lock() {
  while (__atomic_exchange_n(&locked, true, __ATOMIC_ACQUIRE)) {
  }
}
struct Locked {
  Locked() { take_lock(); }
  ~Locked() { __atomic_store_n(&locked, false, __ATOMIC_RELEASE); }
};
#  define GUARD Locked held
#else
#  define GUARD \
    do {       \
    } while (false)
#endif

constexpr int32_t kInvalid = -777;
constexpr double kInvalidReal = -777.0;

// The last channel of each kind; -1 where the device has none.
#if defined(DEVICE_DEFECT_MANY_CHANNELS)
constexpr int32_t kLastEa = 15, kLastSa = 7, kLastEb = 31, kLastSb = 31;
#elif defined(DEVICE_DEFECT_NO_OUTPUTS)
constexpr int32_t kLastEa = 3, kLastSa = -1, kLastEb = 2, kLastSb = -1;
#else
constexpr int32_t kLastEa = 3, kLastSa = 1, kLastEb = 2, kLastSb = 3;
#endif
constexpr int32_t kMostChannels = 32;

bool in(int32_t c, int32_t last) { return c >= 0 && c <= last; }

int32_t analog_out[kLastSa < 0 ? 1 : kLastSa + 1];
double analog_out_real[kLastSa < 0 ? 1 : kLastSa + 1];
int32_t binary_out[kLastSb < 0 ? 1 : kLastSb + 1];

int32_t ea_(int32_t c) {
  GUARD;
  return in(c, kLastEa) ? 100 + 7 * c : kInvalid;
}
double ead_(int32_t c) {
  GUARD;
  return in(c, kLastEa) ? 2.5 * c - 0.125 : kInvalidReal;
}
int32_t sa_(int32_t v, int32_t c) {
  GUARD;
  if (!in(c, kLastSa)) return kInvalid;
  analog_out[c] = static_cast<int32_t>(static_cast<uint32_t>(v) * 3u);
  return analog_out[c];
}
int32_t rsa_(int32_t c) {
  GUARD;
  return in(c, kLastSa) ? analog_out[c] : kInvalid;
}
double sad_(double v, int32_t c) {
  GUARD;
  if (!in(c, kLastSa)) return kInvalidReal;
  analog_out_real[c] = v * 0.75;
  return analog_out_real[c];
}
double rsad_(int32_t c) {
  GUARD;
  return in(c, kLastSa) ? analog_out_real[c] : kInvalidReal;
}
int32_t eb_(int32_t c) {
  GUARD;
  return in(c, kLastEb) ? (c == 1 ? 0 : 1) : kInvalid;
}
int32_t sb_(int32_t v, int32_t c) {
  GUARD;
  if (!in(c, kLastSb)) return kInvalid;
  binary_out[c] = v;
  return v;
}
int32_t rsb_(int32_t c) {
  GUARD;
  return in(c, kLastSb) ? binary_out[c] : kInvalid;
}

#if defined(DEVICE_DEFECT_UTF8_NAMES)
#  define A_UML "\xC3\x84"
#  define TITLE "Pr\xC3\xBC" "fger\xC3\xA4t (Dritthersteller)"
#  define DETAIL "ein Ger\xC3\xA4t eines anderen Herstellers"
#else
#  define A_UML "A"
#  define TITLE "Pr\xFC" "fger\xE4t (Dritthersteller)"
#  define DETAIL "ein Ger\xE4t eines anderen Herstellers"
#endif

// A kind of channel's names, each made once, on its first call, where it
// stays.
struct Names {
  const char *prefix;
  const char *suffix;
  int32_t last;
  char text[kMostChannels][32];
  bool made;
};
Names nea_names{"Eingang " A_UML, "", kLastEa, {}, false};
Names nead_names{"E. " A_UML, "", kLastEa, {}, false};
Names nsa_names{"Ausgang " A_UML, "", kLastSa, {}, false};
Names nsad_names{"Ausgang " A_UML, " (reell)", kLastSa, {}, false};
Names neb_names{"Eingang B", "", kLastEb, {}, false};
Names nsb_names{"Ausgang B", "", kLastSb, {}, false};

// Not inlined, so that every name export keeps the small frame that the
// stack-alignment defect relies on.
__attribute__((noinline)) const char *name(Names &n, int32_t c) {
  GUARD;
  if (!in(c, n.last)) return "";
  if (!n.made) {
    for (int32_t i = 0; i <= n.last; ++i) std::snprintf(n.text[i], sizeof n.text[i], "%s%d%s", n.prefix, i, n.suffix);
    n.made = true;
  }
  return n.text[c];
}
const char *nea_(int32_t c) { return name(nea_names, c); }
const char *nead_(int32_t c) { return name(nead_names, c); }
const char *nsa_(int32_t c) { return name(nsa_names, c); }
const char *nsad_(int32_t c) { return name(nsad_names, c); }
const char *neb_(int32_t c) { return name(neb_names, c); }
const char *nsb_(int32_t c) { return name(nsb_names, c); }
const char *titre_() {
  GUARD;
  return TITLE;
}
const char *detail_() {
  GUARD;
  return DETAIL;
}

int32_t round_(double x) { return numeric::round_to_int32_or_indefinite(x); }
int32_t to_int(const char *t) { return textconv::text_to_int(t); }
double to_double(const char *t) { return textconv::text_to_double(t); }

#if defined(DEVICE_DEFECT_ONE_BUFFER)
char one_buffer[32];
template <size_t N>
char *buffer_of(char (&)[N]) { return one_buffer; }
#else
template <size_t N>
char *buffer_of(char (&buffer)[N]) { return buffer; }
#endif

// A number result in the export's own buffer, cut to its capacity.
const char *cut(char *out, const char *text, size_t capacity) {
  size_t n = std::strlen(text);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return out;
}
template <size_t N>
const char *int_result(char (&buffer)[N], int32_t n) {
  char text[textconv::kIntTextSize];
  textconv::int_to_text(n, text);
  return cut(buffer_of(buffer), text, N);
}
template <size_t N>
const char *real_result(char (&buffer)[N], double x) {
  char text[textconv::kDoubleTextSize];
  textconv::double_to_text(x, text);
  return cut(buffer_of(buffer), text, N);
}

char stdeadstr_text[20], stdsadstr_text[20], stdebstr_text[20], stdsbstr_text[20];
char ceadstr_text[30], csadstr_text[30], cebstr_text[10], csbstr_text[20];

[[maybe_unused]] volatile uintptr_t nowhere = 16;
[[maybe_unused]] volatile bool for_ever = true;

[[maybe_unused]] void pause_ms(unsigned ms) {
#if defined(_WIN32)
  Sleep(ms);
#else
  usleep(ms * 1000u);
#endif
}

#if defined(DEVICE_DEFECT_CRASH_LOGGER)
constexpr char kCrashLogged[] = "Dritthersteller: Absturz protokolliert\n";
#  if defined(_WIN32)
LONG WINAPI log_crash(EXCEPTION_POINTERS *) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kCrashLogged, sizeof kCrashLogged - 1, &written, nullptr);
  return EXCEPTION_CONTINUE_SEARCH;
}
#  else
// Hands the fault back: executed again, it ends the process.
void log_crash(int number) {
  const ssize_t written = write(2, kCrashLogged, sizeof kCrashLogged - 1);
  (void)written;
  signal(number, SIG_DFL);
}
#  endif
#endif

#if defined(DEVICE_DEFECT_BANNER) || defined(DEVICE_DEFECT_STARTUP_HANG) || defined(DEVICE_DEFECT_STARTUP_FAULT) || \
    defined(DEVICE_DEFECT_STARTUP_EXIT) || defined(DEVICE_DEFECT_CRASH_LOGGER) || defined(DEVICE_DEFECT_SEGV_BLOCKED)
__attribute__((constructor)) void at_load() {
#  if defined(DEVICE_DEFECT_BANNER)
  std::fputs("Dritthersteller-Treiber 1.0\n", stdout);
  std::fflush(stdout);
#  elif defined(DEVICE_DEFECT_STARTUP_HANG)
  while (for_ever) {
  }
#  elif defined(DEVICE_DEFECT_STARTUP_FAULT)
  *reinterpret_cast<volatile int32_t *>(nowhere) = 1;
#  elif defined(DEVICE_DEFECT_STARTUP_EXIT)
  std::exit(0);
#  elif defined(DEVICE_DEFECT_CRASH_LOGGER) && defined(_WIN32)
  SetUnhandledExceptionFilter(log_crash);
#  elif defined(DEVICE_DEFECT_CRASH_LOGGER)
  for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) signal(number, log_crash);
#  elif defined(DEVICE_DEFECT_SEGV_BLOCKED)
  sigset_t segv;
  sigemptyset(&segv);
  sigaddset(&segv, SIGSEGV);
  sigprocmask(SIG_BLOCK, &segv, nullptr);
#  endif
}
#endif

#if defined(DEVICE_DEFECT_THREAD_FAULT)
volatile bool released = false;
bool started = false;
void fault_when_released() {
  while (!released) pause_ms(1);
  *reinterpret_cast<volatile int32_t *>(nowhere) = 1;
}
#  if defined(_WIN32)
DWORD WINAPI faulting_thread(void *) {
  fault_when_released();
  return 0;
}
void start_faulting_thread() {
  if (HANDLE thread = CreateThread(nullptr, 0, faulting_thread, nullptr, 0, nullptr)) CloseHandle(thread);
}
#  else
void *faulting_thread(void *) {
  fault_when_released();
  return nullptr;
}
void start_faulting_thread() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, faulting_thread, nullptr) == 0) pthread_detach(thread);
}
#  endif
#endif

#if defined(DEVICE_DEFECT_ALARM_HANDLER)
void ignore_alarm(int) {}
#endif

#if defined(DEVICE_DEFECT_STACK)
// The frame is read after the call returns, so that the call cannot become
// a loop.
int32_t deeper(int32_t n) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(n);
  if (n < 0) return 0;
  const int32_t below = deeper(n + 1);
  return below + frame[0];
}
#endif

}  // namespace

EXPORT(int32_t, S, ea, (int32_t c)) { return ea_(c); }
EXPORT(const char *, S, nea, (int32_t c)) { return nea_(c); }
EXPORT(double, S, ead, (int32_t c)) { return ead_(c); }
EXPORT(const char *, S, nead, (int32_t c)) { return nead_(c); }
EXPORT(int32_t, S, sa, (int32_t v, int32_t c)) { return sa_(v, c); }
EXPORT(const char *, S, nsa, (int32_t c)) { return nsa_(c); }
EXPORT(int32_t, S, rsa, (int32_t c)) { return rsa_(c); }
EXPORT(double, S, sad, (double v, int32_t c)) { return sad_(v, c); }
EXPORT(const char *, S, nsad, (int32_t c)) { return nsad_(c); }
#if defined(DEVICE_DEFECT_X87) && defined(__i386__)
// The result in ST(0), and 1.0 left under it.
extern "C" double C device_rsad(int32_t c) LABEL(device_rsad);
extern "C" double C device_rsad(int32_t c) { return rsad_(c); }
EXPORT_AS("rsad", rsad) double S rsad(int32_t c) LABEL(rsad);
__asm__(".text\n.globl _rsad\n_rsad:\n  pushl 4(%esp)\n  call _device_rsad\n  addl $4, %esp\n  fld1\n  fxch\n  ret $4\n");
#else
EXPORT(double, S, rsad, (int32_t c)) { return rsad_(c); }
#endif
#if defined(DEVICE_DEFECT_THREAD_FAULT)
EXPORT(int32_t, S, eb, (int32_t c)) {
  if (started) {
    released = true;
    pause_ms(2000);
  }
  return eb_(c);
}
#else
EXPORT(int32_t, S, eb, (int32_t c)) { return eb_(c); }
#endif
#if defined(DEVICE_DEFECT_SHARED)
char neb_text[32];
EXPORT(const char *, S, neb, (int32_t c)) { return std::strcpy(neb_text, neb_(c)); }
#else
EXPORT(const char *, S, neb, (int32_t c)) { return neb_(c); }
#endif
#if defined(DEVICE_DEFECT_THREAD_FAULT)
EXPORT(int32_t, S, sb, (int32_t v, int32_t c)) {
  if (!started) {
    started = true;
    start_faulting_thread();
  }
  return sb_(v, c);
}
#else
EXPORT(int32_t, S, sb, (int32_t v, int32_t c)) { return sb_(v, c); }
#endif
EXPORT(const char *, S, nsb, (int32_t c)) { return nsb_(c); }
EXPORT(int32_t, S, rsb, (int32_t c)) { return rsb_(c); }
EXPORT(const char *, S, titre, ()) { return titre_(); }
EXPORT(const char *, S, detail, ()) { return detail_(); }

EXPORT(int32_t, S, stdea, (int32_t c)) { return ea_(c); }
#if defined(DEVICE_DEFECT_DECORATED) && defined(_WIN32)
EXPORT_AS("stdnea@4", stdnea) const char *S stdnea(int32_t c) LABEL(stdnea);
extern "C" const char *S stdnea(int32_t c) { return nea_(c); }
#else
EXPORT(const char *, S, stdnea, (int32_t c)) { return nea_(c); }
#endif
EXPORT(double, S, stdead, (int32_t c)) { return ead_(c); }
EXPORT(const char *, S, stdnead, (int32_t c)) { return nead_(c); }
EXPORT(int32_t, S, stdsa, (int32_t v, int32_t c)) { return sa_(v, c); }
#if defined(DEVICE_DEFECT_CONVENTION)
EXPORT(const char *, C, stdnsa, (int32_t c)) { return nsa_(c); }
#else
EXPORT(const char *, S, stdnsa, (int32_t c)) { return nsa_(c); }
#endif
EXPORT(int32_t, S, stdrsa, (int32_t c)) { return rsa_(c); }
#if defined(DEVICE_DEFECT_ROUNDING)
EXPORT(double, S, stdsad, (double v, int32_t c)) {
  const double r = sad_(v, c);
  std::fesetround(FE_TOWARDZERO);
  return r;
}
#else
EXPORT(double, S, stdsad, (double v, int32_t c)) { return sad_(v, c); }
#endif
EXPORT(const char *, S, stdnsad, (int32_t c)) { return nsad_(c); }
EXPORT(double, S, stdrsad, (int32_t c)) { return rsad_(c); }
#if defined(DEVICE_DEFECT_EXIT)
EXPORT(int32_t, S, stdeb, (int32_t)) { std::exit(0); }
#else
EXPORT(int32_t, S, stdeb, (int32_t c)) { return eb_(c); }
#endif
#if defined(DEVICE_DEFECT_ABORT)
EXPORT(const char *, S, stdneb, (int32_t)) { std::abort(); }
#else
EXPORT(const char *, S, stdneb, (int32_t c)) { return neb_(c); }
#endif
#if defined(DEVICE_DEFECT_THREAD_EXIT) && defined(_WIN32)
EXPORT(int32_t, S, stdsb, (int32_t, int32_t)) { ExitThread(0); }
#elif defined(DEVICE_DEFECT_THREAD_EXIT)
EXPORT(int32_t, S, stdsb, (int32_t, int32_t)) { pthread_exit(nullptr); }
#else
EXPORT(int32_t, S, stdsb, (int32_t v, int32_t c)) { return sb_(v, c); }
#endif
#if defined(DEVICE_DEFECT_THROW)
EXPORT(const char *, S, stdnsb, (int32_t c)) { throw std::string("Kanal ") + static_cast<char>('0' + (c & 7)); }
#elif defined(DEVICE_DEFECT_NOWHERE)
EXPORT(const char *, S, stdnsb, (int32_t c)) { return reinterpret_cast<const char *(*)(int32_t)>(nowhere)(c); }
#else
EXPORT(const char *, S, stdnsb, (int32_t c)) { return nsb_(c); }
#endif
#if defined(DEVICE_DEFECT_CRASH_LOGGER) || defined(DEVICE_DEFECT_SEGV_BLOCKED)
EXPORT(int32_t, S, stdrsb, (int32_t)) { return *reinterpret_cast<volatile int32_t *>(nowhere); }
#elif defined(DEVICE_DEFECT_FAULT)
volatile uintptr_t unmapped = 16;
EXPORT(int32_t, S, stdrsb, (int32_t)) { return *reinterpret_cast<volatile int32_t *>(unmapped); }
#else
EXPORT(int32_t, S, stdrsb, (int32_t c)) { return rsb_(c); }
#endif
#if defined(DEVICE_DEFECT_NULL_TEXT)
EXPORT(const char *, S, stdtitre, ()) { return nullptr; }
#else
EXPORT(const char *, S, stdtitre, ()) { return titre_(); }
#endif
EXPORT(const char *, S, stddetail, ()) { return detail_(); }

#if defined(DEVICE_DEFECT_OVERRUN)
// cea's readings of channels 0-3, then a copy of the binary outputs.
int32_t c_table[8] = {100, 107, 114, 121};
EXPORT(int32_t, C, cea, (int32_t c)) { return in(c, 3) ? c_table[c] : kInvalid; }
#else
EXPORT(int32_t, C, cea, (int32_t c)) { return ea_(c); }
#endif
EXPORT(const char *, C, cnea, (int32_t c)) { return nea_(c); }
#if defined(DEVICE_DEFECT_HANG)
volatile bool spinning = true;
EXPORT(double, C, cead, (int32_t c)) {
  while (c == 7 && spinning) {
  }
  return ead_(c);
}
#elif defined(DEVICE_DEFECT_ALARM_HANDLER) || defined(DEVICE_DEFECT_ALARM_BLOCKED) || \
    defined(DEVICE_DEFECT_TIMER_CANCELLED)
EXPORT(double, C, cead, (int32_t c)) {
  if (c == 7) {
#  if defined(DEVICE_DEFECT_ALARM_HANDLER)
    struct sigaction own {};
    own.sa_handler = ignore_alarm;
    sigaction(SIGALRM, &own, nullptr);
#  elif defined(DEVICE_DEFECT_ALARM_BLOCKED)
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
#  else
    struct itimerval off {};
    setitimer(ITIMER_REAL, &off, nullptr);
#  endif
    while (for_ever) {
    }
  }
  return ead_(c);
}
#else
EXPORT(double, C, cead, (int32_t c)) { return ead_(c); }
#endif
EXPORT(const char *, C, cnead, (int32_t c)) { return nead_(c); }
#if defined(DEVICE_DEFECT_SWAPPED)
EXPORT(int32_t, C, csa, (int32_t v, int32_t c)) { return sa_(v, c); }
#else
EXPORT(int32_t, C, csa, (int32_t c, int32_t v)) { return sa_(v, c); }
#endif
EXPORT(const char *, C, cnsa, (int32_t c)) { return nsa_(c); }
EXPORT(int32_t, C, crsa, (int32_t c)) { return rsa_(c); }
#if defined(DEVICE_DEFECT_MISTYPED)
EXPORT(double, C, csad, (int32_t c, float v)) { return sad_(static_cast<double>(v), c); }
#elif defined(DEVICE_DEFECT_REGISTERS)
EXPORT(double, C, csad, (int32_t c, double v)) {
  if (in(c, 1)) analog_out[c] = round_(v);
  return sad_(v, c);
}
#else
EXPORT(double, C, csad, (int32_t c, double v)) { return sad_(v, c); }
#endif
#if defined(DEVICE_DEFECT_PRECISION) && defined(__i386__)
EXPORT(const char *, C, cnsad, (int32_t c)) {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<uint16_t>(cw & ~0x0300u);
  __asm__ volatile("fldcw %0" : : "m"(cw));
  return nsad_(c);
}
#else
EXPORT(const char *, C, cnsad, (int32_t c)) { return nsad_(c); }
#endif
EXPORT(double, C, crsad, (int32_t c)) { return rsad_(c); }
#if defined(DEVICE_DEFECT_FORK)
EXPORT(int32_t, C, ceb, (int32_t c)) {
  fork();
  return eb_(c);
}
#else
EXPORT(int32_t, C, ceb, (int32_t c)) { return eb_(c); }
#endif
#if defined(DEVICE_DEFECT_NAMED)
EXPORT(const char *, C, cneb, (int32_t c)) { return in(c, 2) ? neb_(c) : "Eingang B?"; }
#else
EXPORT(const char *, C, cneb, (int32_t c)) { return neb_(c); }
#endif
#if defined(DEVICE_DEFECT_LOCK)
// Forgets to give the lock back.
EXPORT(int32_t, C, csb, (int32_t c, int32_t v)) {
  const int32_t result = sb_(v, c);
  take_lock();
  return result;
}
#elif defined(DEVICE_DEFECT_OVERRUN)
// The channel checked against the table's end alone.
EXPORT(int32_t, C, csb, (int32_t c, int32_t v)) {
  if (c < 4 && c >= -4) c_table[4 + c] = v;
  return sb_(v, c);
}
#else
EXPORT(int32_t, C, csb, (int32_t c, int32_t v)) { return sb_(v, c); }
#endif
#if defined(DEVICE_DEFECT_MOVED)
char nsb_copies[1024][16];
unsigned nsb_calls;
EXPORT(const char *, C, cnsb, (int32_t c)) { return std::strcpy(nsb_copies[nsb_calls++ % 1024], nsb_(c)); }
#elif defined(DEVICE_DEFECT_MISALIGNED) && defined(__i386__)
EXPORT(const char *, C, cnsb, (int32_t c)) {
  __asm__ volatile("movaps (%%esp), %%xmm0" : : : "xmm0");
  return nsb_(c);
}
#elif !defined(DEVICE_DEFECT_MISSING)
EXPORT(const char *, C, cnsb, (int32_t c)) { return nsb_(c); }
#endif
#if defined(DEVICE_DEFECT_STACK)
EXPORT(int32_t, C, crsb, (int32_t c)) { return deeper(c); }
#elif defined(DEVICE_DEFECT_LOOKUP_FAULT) && defined(__linux__)
volatile uintptr_t unmapped_resolver = 16;
extern "C" int32_t crsb_(int32_t c) { return rsb_(c); }
extern "C" int32_t (*resolve_crsb())(int32_t) {
  return *reinterpret_cast<int32_t (*volatile *)(int32_t)>(unmapped_resolver);
}
extern "C" __attribute__((visibility("default"), ifunc("resolve_crsb"))) int32_t crsb(int32_t c);
#else
EXPORT(int32_t, C, crsb, (int32_t c)) { return rsb_(c); }
#endif
EXPORT(const char *, C, ctitre, ()) { return titre_(); }
#if defined(DEVICE_DEFECT_UNTERMINATED)
char endless[5000];
EXPORT(const char *, C, cdetail, ()) {
  std::memset(endless, 'x', sizeof endless);
  return endless;
}
#else
EXPORT(const char *, C, cdetail, ()) { return detail_(); }
#endif

#if defined(DEVICE_DEFECT_AWAY)
EXPORT(double, S, stdeadouble, (double c)) {
  return ead_(std::isfinite(c) && std::fabs(c) < 2147483647.5 ? static_cast<int32_t>(std::round(c)) : INT32_MIN);
}
#else
EXPORT(double, S, stdeadouble, (double c)) { return ead_(round_(c)); }
#endif
EXPORT(const char *, S, stdneadouble, (double c)) { return nead_(round_(c)); }
EXPORT(double, S, stdsadouble, (double v, double c)) { return sad_(v, round_(c)); }
EXPORT(const char *, S, stdnsadouble, (double c)) { return nsad_(round_(c)); }
EXPORT(double, S, stdebdouble, (double c)) { return eb_(round_(c)); }
EXPORT(const char *, S, stdnebdouble, (double c)) { return neb_(round_(c)); }
EXPORT(double, S, stdsbdouble, (double v, double c)) { return sb_(round_(v), round_(c)); }
EXPORT(const char *, S, stdnsbdouble, (double c)) { return nsb_(round_(c)); }
EXPORT(double, C, ceadouble, (double c)) { return ead_(round_(c)); }
EXPORT(const char *, C, cneadouble, (double c)) { return nead_(round_(c)); }
EXPORT(double, C, csadouble, (double c, double v)) { return sad_(v, round_(c)); }
EXPORT(const char *, C, cnsadouble, (double c)) { return nsad_(round_(c)); }
EXPORT(double, C, cebdouble, (double c)) { return eb_(round_(c)); }
EXPORT(const char *, C, cnebdouble, (double c)) { return neb_(round_(c)); }
EXPORT(double, C, csbdouble, (double c, double v)) { return sb_(round_(v), round_(c)); }
EXPORT(const char *, C, cnsbdouble, (double c)) { return nsb_(round_(c)); }

EXPORT(const char *, S, stdeadstr, (const char *c)) { return real_result(stdeadstr_text, ead_(to_int(c))); }
EXPORT(const char *, S, stdneadstr, (const char *c)) { return nead_(to_int(c)); }
#if defined(DEVICE_DEFECT_EXPONENT)
EXPORT(const char *, S, stdsadstr, (const char *v, const char *c)) {
  const int32_t channel = to_int(c);
  real_result(stdsadstr_text, sad_(to_double(v), channel));
  // 1.1e+020 written as 1.1e+20
  if (char *e = std::strchr(stdsadstr_text, 'e'))
    if (e[2] == '0') std::memmove(e + 2, e + 3, std::strlen(e + 3) + 1);
  return stdsadstr_text;
}
#else
EXPORT(const char *, S, stdsadstr, (const char *v, const char *c)) {
  const int32_t channel = to_int(c);
  return real_result(stdsadstr_text, sad_(to_double(v), channel));
}
#endif
EXPORT(const char *, S, stdnsadstr, (const char *c)) { return nsad_(to_int(c)); }
EXPORT(const char *, S, stdebstr, (const char *c)) { return int_result(stdebstr_text, eb_(to_int(c))); }
EXPORT(const char *, S, stdnebstr, (const char *c)) { return neb_(to_int(c)); }
EXPORT(const char *, S, stdsbstr, (const char *v, const char *c)) {
  const int32_t channel = to_int(c);
  return int_result(stdsbstr_text, sb_(to_int(v), channel));
}
EXPORT(const char *, S, stdnsbstr, (const char *c)) { return nsb_(to_int(c)); }
EXPORT(const char *, C, ceadstr, (const char *c)) { return real_result(ceadstr_text, ead_(to_int(c))); }
EXPORT(const char *, C, cneadstr, (const char *c)) { return nead_(to_int(c)); }
EXPORT(const char *, C, csadstr, (const char *c, const char *v)) {
  const int32_t channel = to_int(c);
#if defined(DEVICE_DEFECT_NEGATIVE_ZERO)
  const double r = sad_(to_double(v), channel);
  return real_result(csadstr_text, r == 0 ? 0.0 : r);
#else
  return real_result(csadstr_text, sad_(to_double(v), channel));
#endif
}
EXPORT(const char *, C, cnsadstr, (const char *c)) { return nsad_(to_int(c)); }
EXPORT(const char *, C, cebstr, (const char *c)) { return int_result(cebstr_text, eb_(to_int(c))); }
#if defined(DEVICE_DEFECT_ARGUMENT)
EXPORT(const char *, C, cnebstr, (const char *c)) {
  for (char *p = const_cast<char *>(c); p && *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return neb_(to_int(c));
}
#else
EXPORT(const char *, C, cnebstr, (const char *c)) { return neb_(to_int(c)); }
#endif
#if defined(DEVICE_DEFECT_WRAPPED)
// A decimal number beyond 32 bits taken modulo 2^32.
int32_t to_int_wrapped(const char *t) {
  const long long n = std::strtoll(t ? t : "", nullptr, 10);
  return n > INT32_MAX || n < INT32_MIN ? static_cast<int32_t>(static_cast<uint32_t>(n)) : to_int(t);
}
EXPORT(const char *, C, csbstr, (const char *c, const char *v)) {
  const int32_t channel = to_int_wrapped(c);
  return int_result(csbstr_text, sb_(to_int_wrapped(v), channel));
}
#else
EXPORT(const char *, C, csbstr, (const char *c, const char *v)) {
  const int32_t channel = to_int(c);
  return int_result(csbstr_text, sb_(to_int(v), channel));
}
#endif
EXPORT(const char *, C, cnsbstr, (const char *c)) { return nsb_(to_int(c)); }

// The single-precision forms: the reading rounded to single, the write of a
// single, the read-back as it is.
EXPORT(double, S, stdeas, (int32_t c)) { return static_cast<double>(static_cast<float>(ead_(c))); }
EXPORT(double, S, stdsas, (int32_t c, float v)) { return sad_(static_cast<double>(v), c); }
EXPORT(double, S, stdrsas, (int32_t c)) { return rsad_(c); }
