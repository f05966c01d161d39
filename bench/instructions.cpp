// Instructions (callgrind) and wall time per call of the conversions, their peers and the exports; the goals.
//
// Run without arguments, the program times every case natively, runs itself
// again under callgrind (one pass per case between a zeroing and a dump of
// the counters), reads the dumps and prints both figures and the goals.
// Every case's results are checked against its peer's before anything is
// measured.
#include <dirent.h>
#include <dlfcn.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fictdev.h"
#include "numeric/wide.h"
#include "textconv.h"

namespace {

constexpr size_t kMixSize = 1000;
constexpr int kTimedPasses = 15;
constexpr uint64_t kMixStart = 0x6669637464657632u;  // every run measures the same inputs

// One generator feeds the random inputs, so each mix depends on the draws made before it. The
// native process and its callgrind child build their cases in the same order from the same seed,
// which is what lets an instruction count from one stand beside a time from the other. Adding,
// removing or reordering draws changes the inputs of later mixes.
std::mt19937_64 generator{kMixStart};
uint64_t uniform(uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(generator); }

// The empty asm claims to read v and to touch memory, so the compiler must compute the value and
// cannot drop or merge the calls in a pass. It emits no instruction itself.
template <typename T>
inline void keep(const T &v) {
  asm volatile("" : : "r,m"(v) : "memory");
}

// "%.17g" needs at most 24 characters, as in "-1.2345678901234567e-308", so 64 bytes leave room to
// spare.
std::string printed(const char *format, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

// The exponent field is drawn from 1 to 2046. Leaving out 0 excludes zeros and subnormals, and
// leaving out 2047 excludes infinities and NaNs.
double random_double() {
  return numeric::from_bits(uniform(1, 2046) << 52 | (uniform(0, numeric::kFracMask)) | (uniform(0, 1) << 63));
}

// ---- The input mixes: what hosts send, and the halfway-heavy mix on its own ----

using Texts = std::vector<std::string>;

Texts short_decimals() {  // "3.3", "11.11", "-0.25": one to four digits each side
  Texts v = {"3.3", "11.11", "0.5", "-2.5", "12.75", "0.1"};
  while (v.size() < kMixSize) {
    std::string t = uniform(0, 3) == 0 ? "-" : "";
    // The modulus is 16, 256 or 4096, which weights the integer part towards short numbers: 1234
    // becomes 2, 210 or stays 1234.
    t += std::to_string(uniform(0, 9999) % (uint64_t{1} << (4 * uniform(1, 3))));
    t += '.';
    const int frac = static_cast<int>(uniform(1, 4));
    for (int i = 0; i < frac; ++i) t += static_cast<char>('0' + uniform(0, 9));
    v.push_back(t);
  }
  return v;
}

Texts integers() {  // "0", "500", "-777", "65535", up to ten digits
  Texts v = {"0", "3", "100", "-777", "65535", "4294967295"};
  while (v.size() < kMixSize) {
    const uint64_t digits = uniform(1, 10);
    // The first digit is never 0, so the text has exactly the drawn number of digits. Ten digits
    // can exceed 32 bits, which add_conversions deals with before it reads these texts as
    // integers.
    uint64_t n = uniform(1, 9);
    for (uint64_t d = 1; d < digits; ++d) n = n * 10 + uniform(0, 9);
    v.push_back((uniform(0, 3) == 0 ? "-" : "") + std::to_string(n));
  }
  return v;
}

Texts seventeen_digits() {  // "%.17g" of doubles with random bits
  Texts v;
  while (v.size() < kMixSize) v.push_back(printed("%.17g", random_double()));
  return v;
}

Texts exponent_forms() {  // "1e20", "7e-9", "2.5E-4", "-1.25e+300"
  Texts v = {"1e20", "7e-9", "1.5e3", "2.5E-4"};
  while (v.size() < kMixSize) {
    const int digits = static_cast<int>(uniform(1, 6));
    std::string t = uniform(0, 3) == 0 ? "-" : "";
    t += static_cast<char>('1' + uniform(0, 8));
    // A point is written only when digits follow it, so a one-digit significand gives "7e-9" and
    // not "7.e-9".
    if (digits > 1) t += '.';
    for (int i = 1; i < digits; ++i) t += static_cast<char>('0' + uniform(0, 9));
    t += uniform(0, 1) ? 'e' : 'E';
    // Exponents from -300 to 300 with one digit before the point stay clear of overflow and of
    // subnormals.
    const int64_t e = static_cast<int64_t>(uniform(0, 600)) - 300;
    // to_string supplies the minus of a negative exponent. A non-negative one gets an explicit
    // plus about half the time, so both spellings are read.
    t += (e >= 0 && uniform(0, 1) ? "+" : "") + std::to_string(e);
    v.push_back(t);
  }
  return v;
}

// Exact decimal midpoints between neighbouring doubles, and texts a hair
// either side of them: long texts next to a tie. A long double holds the
// midpoint exactly where it is normal for it.
Texts halfway_heavy() {
  Texts v;
  while (v.size() < kMixSize) {
    // The fraction has at most 52 bits, so the division and the sum are exact, and x lies between
    // 2^-70 and 2^71. The midpoint to the next double needs one bit more than a double has.
    const double x = std::ldexp(1.0 + static_cast<double>(uniform(0, numeric::kFracMask)) / 0x1p52,
                                static_cast<int>(uniform(0, 140)) - 70);
    const long double mid = (static_cast<long double>(x) + static_cast<long double>(std::nextafter(x, HUGE_VAL))) / 2;
    char buf[900];
    // In this range the exact expansion is far shorter than 800 decimals, so nothing is rounded
    // and the rest is zeros. The text takes at most 807 bytes with its terminator.
    std::snprintf(buf, sizeof buf, "%.800Le", mid);
    std::string t = buf;
    const size_t e = t.find('e');
    // end moves back over the padding zeros to just after the last digit that counts. The exponent
    // is then joined on again, so t.substr(end) below is the exponent part.
    size_t end = e;
    while (t[end - 1] == '0') --end;
    t = t.substr(0, end) + t.substr(e);
    // The remainder cycles through three kinds. For x = 1 the exact tie is
    // 1.00000000000000011102230246251565404236316680908203125, which is kept whole when the
    // remainder is 0 and rounds to the even neighbour, 1.
    switch (v.size() % 3) {
      // 22 characters are one digit, the point and 20 decimals: the tie above becomes
      // 1.00000000000000011102, which must round down. A shorter text stays as it is.
      case 1: t = t.substr(0, std::min<size_t>(end, 22)) + t.substr(end); break;  // just below
      // Digits appended after the last one put the value above the tie by less than a reader sees
      // unless it looks at the whole text, and it must round up.
      case 2: t = t.substr(0, end) + "0000001" + t.substr(end); break;            // just above
      default: break;
    }
    v.push_back(t);
  }
  return v;
}

std::vector<double> doubles_printed() {  // the writers' inputs: the apparatus's results and random doubles
  std::vector<double> v;
  while (v.size() < kMixSize) {
    switch (v.size() % 3) {
      // Products such as 3 * 1.1 = 3.3000000000000003 carry an error in the 17th digit, which 16
      // significant digits round away to "3.3".
      case 0: v.push_back(static_cast<double>(uniform(0, 1000)) * 1.1); break;
      case 1: v.push_back(static_cast<double>(uniform(0, 100000)) / 100.0); break;
      default: v.push_back(random_double()); break;
    }
  }
  return v;
}

// Odd positions hold small values from -1000 to 1000, even ones the low 32 bits of a raw draw, so
// short and long outputs alternate.
std::vector<int32_t> ints_printed() {
  std::vector<int32_t> v;
  while (v.size() < kMixSize)
    v.push_back(v.size() % 2 ? static_cast<int32_t>(uniform(0, 2000)) - 1000 : static_cast<int32_t>(generator()));
  return v;
}

// ---- Cases ----

struct Case {
  std::string name;
  size_t calls;                 // per pass
  std::function<void()> pass;   // one pass over its inputs
};

std::vector<Case> cases;
// Failed checks are collected here instead of ending the program at once. main prints them
// together and stops before measuring if there are any.
std::vector<std::string> errors;

// On a failed parse v keeps its 0, and the error code is not looked at; the comparison with the
// other two readers is what exposes a failure.
double std_from_chars(const std::string &t) {
  double v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

// A mix read by ours, from_chars and strtod, after checking that all three agree bit for bit.
void add_reader_mix(const std::string &mix, const Texts &texts) {
  for (const std::string &t : texts) {
    const uint64_t a = numeric::bits_of(textconv::text_to_double(t.c_str()));
    const uint64_t b = numeric::bits_of(std_from_chars(t)), c = numeric::bits_of(std::strtod(t.c_str(), nullptr));
    if (a != b || a != c) {
      errors.push_back("text_to_double " + mix + ": '" + t.substr(0, 40) + "' differs from its peers");
      return;
    }
  }
  auto shared = std::make_shared<Texts>(texts);
  cases.push_back({"text_to_double/" + mix, texts.size(), [shared] {
                     for (const std::string &t : *shared) keep(textconv::text_to_double(t.c_str()));
                   }});
  cases.push_back({"from_chars/" + mix, texts.size(), [shared] {
                     for (const std::string &t : *shared) keep(std_from_chars(t));
                   }});
  cases.push_back({"strtod/" + mix, texts.size(), [shared] {
                     for (const std::string &t : *shared) keep(std::strtod(t.c_str(), nullptr));
                   }});
}

size_t c_double_to_text(double x, char *out) {  // "%.16g" with the exponent widened to three digits
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%.16g", x);
  const char *e = static_cast<const char *>(std::memchr(buf, 'e', static_cast<size_t>(n)));
  // n - (e - buf) is the length of the exponent part: 4 for "e-07", which needs widening, and 5
  // for "e-300", which is copied unchanged, as is a text without an exponent.
  if (!e || n - (e - buf) >= 5) return static_cast<size_t>(std::snprintf(out, 32, "%s", buf));
  // head covers everything up to and including the exponent's sign. For "1.5e-07" it is 5, a zero
  // goes in after "1.5e-", and the last copy brings "07" with its terminator: "1.5e-007", length
  // 8.
  const size_t head = static_cast<size_t>(e - buf) + 2;
  std::memcpy(out, buf, head);
  out[head] = '0';
  std::memcpy(out + head + 1, buf + head, static_cast<size_t>(n) - head + 1);
  return static_cast<size_t>(n) + 1;
}

size_t std_double_to_text(double x, char *out) {
  char buf[32];
  // General format with precision 16 gives the same text as "%.16g". to_chars writes no
  // terminator, so one is stored at end before strchr and "%s" read the buffer.
  char *end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 16).ptr;
  *end = '\0';
  const char *e = std::strchr(buf, 'e');
  if (!e || end - e >= 5) return static_cast<size_t>(std::snprintf(out, 32, "%s", buf));
  const size_t head = static_cast<size_t>(e - buf) + 2;
  std::memcpy(out, buf, head);
  out[head] = '0';
  std::memcpy(out + head + 1, buf + head, static_cast<size_t>(end - buf) - head + 1);
  return static_cast<size_t>(end - buf) + 1;
}

void add_conversions() {
  add_reader_mix("short_decimals", short_decimals());
  add_reader_mix("integers", integers());
  add_reader_mix("17_digits", seventeen_digits());
  add_reader_mix("exponent_forms", exponent_forms());
  add_reader_mix("halfway_heavy", halfway_heavy());

  auto int_texts = std::make_shared<Texts>(integers());
  int_texts->resize(kMixSize);
  // Texts of more than ten characters or with a magnitude above 32 bits are cut to nine
  // characters: "9876543210" becomes "987654321". After that each magnitude fits the uint32_t that
  // from_chars fills below.
  for (std::string &t : *int_texts)
    if (t.size() > 10 || std::strtoull(t.c_str() + (t[0] == '-'), nullptr, 10) > 0xFFFFFFFFu) t = t.substr(0, 9);
  for (const std::string &t : *int_texts) {
    int32_t u = 0;
    const bool negative = t[0] == '-';
    uint32_t m = 0;
    // from_chars refuses a minus for an unsigned type, so the sign is skipped and applied
    // afterwards modulo 2^32. "-777" gives 0 - 777 = 4294966519, which is -777 as int32_t, and
    // "4294967295" gives -1.
    std::from_chars(t.data() + negative, t.data() + t.size(), m);
    u = static_cast<int32_t>(negative ? 0u - m : m);
    if (textconv::text_to_int(t.c_str()) != u ||
        u != static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(t.c_str(), nullptr, 10))))
      errors.push_back("text_to_int: '" + t + "' differs from its peers");
  }
  cases.push_back({"text_to_int/integers", kMixSize, [int_texts] {
                     for (const std::string &t : *int_texts) keep(textconv::text_to_int(t.c_str()));
                   }});
  // The pass repeats the sign handling of the check above, so this peer is charged for the same
  // job as text_to_int and not only for the digits.
  cases.push_back({"from_chars_int/integers", kMixSize, [int_texts] {
                     for (const std::string &t : *int_texts) {
                       const bool negative = t[0] == '-';
                       uint32_t m = 0;
                       std::from_chars(t.data() + negative, t.data() + t.size(), m);
                       keep(negative ? 0u - m : m);
                     }
                   }});
  cases.push_back({"strtoul/integers", kMixSize, [int_texts] {
                     for (const std::string &t : *int_texts) keep(std::strtoul(t.c_str(), nullptr, 10));
                   }});

  auto reals = std::make_shared<std::vector<double>>(doubles_printed());
  // The whole strings are compared, so the exponent's width counts as well as the digits. That is
  // why both peers widen their exponents, and the cost of doing so is part of their measured
  // passes.
  for (double x : *reals) {
    char a[40], b[40], c[40];
    textconv::double_to_text(x, a);
    std_double_to_text(x, b);
    c_double_to_text(x, c);
    if (std::strcmp(a, b) != 0 || std::strcmp(a, c) != 0)
      errors.push_back(std::string("double_to_text: ") + a + " differs from its peers");
  }
  cases.push_back({"double_to_text/printed", kMixSize, [reals] {
                     char b[textconv::kDoubleTextSize];
                     for (double x : *reals) keep(textconv::double_to_text(x, b));
                   }});
  cases.push_back({"to_chars/printed", kMixSize, [reals] {
                     char b[40];
                     for (double x : *reals) keep(std_double_to_text(x, b));
                   }});
  cases.push_back({"snprintf/printed", kMixSize, [reals] {
                     char b[40];
                     for (double x : *reals) keep(c_double_to_text(x, b));
                   }});

  auto ints = std::make_shared<std::vector<int32_t>>(ints_printed());
  for (int32_t n : *ints) {
    char a[16], b[16];
    textconv::int_to_text(n, a);
    std::snprintf(b, sizeof b, "%d", n);
    if (std::strcmp(a, b) != 0) errors.push_back(std::string("int_to_text: ") + a + " differs from snprintf");
  }
  cases.push_back({"int_to_text/printed", kMixSize, [ints] {
                     char b[textconv::kIntTextSize];
                     for (int32_t n : *ints) keep(textconv::int_to_text(n, b));
                   }});
  cases.push_back({"to_chars_int/printed", kMixSize, [ints] {
                     char b[16];
                     for (int32_t n : *ints) keep(std::to_chars(b, b + sizeof b, n).ptr);
                   }});
  cases.push_back({"snprintf_int/printed", kMixSize, [ints] {
                     char b[16];
                     for (int32_t n : *ints) keep(std::snprintf(b, sizeof b, "%d", n));
                   }});
}

// ---- Exports, called as a host calls them: through pointers from dlsym ----

const double kValues[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Fn is given by the caller and must match the export's real signature and calling convention,
// since the cast from dlsym's pointer checks neither. A name that is not found becomes an error
// and adds no case.
template <typename Fn, typename Call>
void add_export(void *library, const char *name, Call call) {
  const Fn fn = reinterpret_cast<Fn>(dlsym(library, name));
  if (!fn) {
    errors.push_back(std::string("export not found: ") + name);
    return;
  }
  cases.push_back({std::string("export/") + name, kMixSize, [fn, call] {
                     // The volatile pointer is read again for each call, so the compiler cannot
                     // assume its target and the call stays indirect. k & 15 walks through the
                     // sixteen argument values in turn.
                     Fn volatile target = fn;
                     for (size_t k = 0; k < kMixSize; ++k) keep(call(target, static_cast<int>(k & 15)));
                   }});
}

using IntOfInt = int32_t(FICTDEV_STDCALL *)(int32_t);
using IntOfIntInt = int32_t(FICTDEV_STDCALL *)(int32_t, int32_t);
using IntOfIntIntC = int32_t(FICTDEV_CDECL *)(int32_t, int32_t);
using RealOfInt = double(FICTDEV_STDCALL *)(int32_t);
using RealOfRealInt = double(FICTDEV_STDCALL *)(double, int32_t);
using RealOfIntRealC = double(FICTDEV_CDECL *)(int32_t, double);
using RealOfRealReal = double(FICTDEV_STDCALL *)(double, double);
using RealOfRealRealC = double(FICTDEV_CDECL *)(double, double);
using TextOfInt = const char *(FICTDEV_STDCALL *)(int32_t);
using TextOfTextText = const char *(FICTDEV_STDCALL *)(const char *, const char *);
using TextOfTextTextC = const char *(FICTDEV_CDECL *)(const char *, const char *);

const char *const kValueTexts[16] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "3.3"};

// Neither library is closed again, because the registered cases hold pointers into them until the
// process ends. Only a failed load returns false; a missing export goes to errors.
bool add_exports() {
  void *lib = dlopen(FICTDEV_PATH, RTLD_NOW | RTLD_LOCAL), *empty = dlopen(FICTBENCH_EMPTY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib || !empty) {
    std::fprintf(stderr, "cannot load the libraries: %s\n", dlerror());
    return false;
  }
  // The export of the other library goes through the same loop and pointer, so its count is the
  // cost of a call as such and serves as the reference for the export goals.
  add_export<IntOfInt>(empty, "nop", [](IntOfInt f, int k) { return f(k & 1); });
  add_export<IntOfInt>(lib, "ea", [](IntOfInt f, int k) { return f(k & 1); });
  add_export<IntOfIntInt>(lib, "sa", [](IntOfIntInt f, int k) { return f(k, 0); });
  add_export<IntOfIntInt>(lib, "stdsa", [](IntOfIntInt f, int k) { return f(k, 0); });
  // The cdecl exports csa, csad, csadouble and csadstr get the channel first and the value second,
  // the reverse of their stdcall counterparts. Swapping them would pass the value as a channel.
  add_export<IntOfIntIntC>(lib, "csa", [](IntOfIntIntC f, int k) { return f(0, k); });
  add_export<IntOfInt>(lib, "rsa", [](IntOfInt f, int) { return f(0); });
  add_export<TextOfInt>(lib, "nea", [](TextOfInt f, int k) { return f(k & 1); });
  add_export<RealOfInt>(lib, "ead", [](RealOfInt f, int k) { return f(k & 1); });
  add_export<RealOfRealInt>(lib, "sad", [](RealOfRealInt f, int k) { return f(kValues[k], 0); });
  add_export<RealOfRealInt>(lib, "stdsad", [](RealOfRealInt f, int k) { return f(kValues[k], 0); });
  add_export<RealOfIntRealC>(lib, "csad", [](RealOfIntRealC f, int k) { return f(0, kValues[k]); });
  add_export<RealOfRealReal>(lib, "stdsadouble", [](RealOfRealReal f, int k) { return f(kValues[k], 0.0); });
  add_export<RealOfRealRealC>(lib, "csadouble", [](RealOfRealRealC f, int k) { return f(0.0, kValues[k]); });
  add_export<RealOfInt>(lib, "stdrsad", [](RealOfInt f, int) { return f(0); });
  add_export<RealOfRealRealC>(lib, "csbdouble", [](RealOfRealRealC f, int k) { return f(k & 1, kValues[k]); });
  add_export<TextOfTextText>(lib, "stdsadstr", [](TextOfTextText f, int k) { return f(kValueTexts[k], "0"); });
  add_export<TextOfTextTextC>(lib, "csadstr", [](TextOfTextTextC f, int k) { return f("0", kValueTexts[k]); });
  // Their results first: 3 x 1.1 as the x87 rounds it, and the channel rule.
  const auto sad = reinterpret_cast<RealOfRealInt>(dlsym(lib, "sad"));
  const auto csad = reinterpret_cast<RealOfIntRealC>(dlsym(lib, "csad"));
  // The null tests come first so that a missing export is reported and not called. 11 * 1.1 must
  // give 12.100000000000001, and a write to channel 3 must give -777.
  if (!sad || sad(3.0, 0) != 3.3000000000000003 || sad(11.0, 0) != 12.100000000000001 || !csad ||
      csad(0, 3.0) != 3.3000000000000003 || csad(3, 0.0) != -777.0)
    errors.push_back("the real-number write gives a wrong result");
  return true;
}

// ---- Measuring ----

double seconds_per_call(const Case &c) {
  double best = 1e9;
  c.pass();
  for (int i = 0; i < kTimedPasses; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    c.pass();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best / static_cast<double>(c.calls);
}

// Under callgrind: each case once to warm up, then once between a zeroing and a dump named after it.
void count_instructions() {
  for (const Case &c : cases) {
    c.pass();
    CALLGRIND_ZERO_STATS;
    c.pass();
    CALLGRIND_DUMP_STATS_AT(c.name.c_str());
  }
}

// The instructions of each dump in dir, by the case named in it.
std::map<std::string, double> read_dumps(const std::string &dir) {
  std::map<std::string, double> out;
  DIR *d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    // Each directory entry is tried, including "." and the log. Those without both a trigger line
    // and a total are ignored, as is the dump callgrind writes at exit, which no client request
    // named.
    std::ifstream in(dir + "/" + e->d_name);
    std::string line, name;
    double total = -1;
    while (std::getline(in, line)) {
      const std::string trigger = "desc: Trigger: Client Request: ";
      if (line.rfind(trigger, 0) == 0) name = line.substr(trigger.size());
      // The eight characters of "totals: " are skipped and the first number is taken: "totals:
      // 250000" over 1000 calls is later shown as 250 per call.
      if (line.rfind("totals: ", 0) == 0) total = std::strtod(line.c_str() + 8, nullptr);
    }
    if (!name.empty() && total >= 0) out[name] = total;
  }
  closedir(d);
  return out;
}

// A goal is met when the subject's instructions divided by the reference's are at most factor.
// Both strings must match registered case names character for character.
struct Goal {
  std::string subject, reference;  // reference empty: 'factor' is an absolute count
  double factor;
};

std::vector<Goal> goals() {
  std::vector<Goal> g;
  for (const char *mix : {"short_decimals", "integers", "17_digits", "exponent_forms", "halfway_heavy"})
    g.push_back({std::string("text_to_double/") + mix, std::string("from_chars/") + mix, 1.0});
  // These five carry two goals each: at most 40 instructions per call here, and at most twice the
  // empty call below. The two string exports are measured but have no goal.
  for (const char *e : {"sad", "stdsad", "csad", "stdsadouble", "csadouble"}) g.push_back({std::string("export/") + e, "", 40});
  for (const char *e : {"ea", "sa", "stdsa", "csa", "rsa", "nea", "ead", "sad", "stdsad", "csad", "stdsadouble",
                        "csadouble", "stdrsad", "csbdouble"})
    g.push_back({std::string("export/") + e, "export/nop", 2.0});
  g.push_back({"text_to_int/integers", "strtoul/integers", 0.5});
  g.push_back({"double_to_text/printed", "snprintf/printed", 0.5});
  g.push_back({"int_to_text/printed", "snprintf_int/printed", 0.5});
  for (const char *mix : {"short_decimals", "integers", "17_digits", "exponent_forms", "halfway_heavy"})
    g.push_back({std::string("text_to_double/") + mix, std::string("strtod/") + mix, 0.5});
  return g;
}

}  // namespace

int main(int argc, char **argv) {
  if (!add_exports()) return 1;
  add_conversions();
  for (const std::string &e : errors) std::fprintf(stderr, "ERROR %s\n", e.c_str());
  if (!errors.empty()) return 1;
  // The child started below arrives here too. It has built and checked the same cases, counts them
  // and leaves, so it does not start a further child.
  if (RUNNING_ON_VALGRIND) {
    count_instructions();
    return 0;
  }
  const std::string self = argc > 0 ? argv[0] : "fictbench_instructions";
  char dir_template[] = "/tmp/fictbench.XXXXXX";
  const char *dir = mkdtemp(dir_template);
  if (!dir) return 1;
  const std::string command = "valgrind --tool=callgrind --collect-atstart=yes --callgrind-out-file=" +
                              std::string(dir) + "/cg.out '" + self + "' >/dev/null 2>" + dir + "/log";
  // A failed run returns before the cleanup, so the directory and the log named in the message
  // remain to be read.
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "callgrind run failed: %s (log in %s)\n", command.c_str(), dir);
    return 1;
  }
  const std::map<std::string, double> instructions = read_dumps(dir);
  std::map<std::string, double> per_call, ns;
  std::printf("%-32s %14s %12s\n", "case", "instr/call", "ns/call");
  for (const Case &c : cases) {
    const auto it = instructions.find(c.name);
    // -1 marks a case without a dump. The verdicts below ask for s >= 0 and r > 0, so such a case
    // shows as MISSED and cannot pass through a negative ratio.
    per_call[c.name] = it == instructions.end() ? -1 : it->second / static_cast<double>(c.calls);
    ns[c.name] = seconds_per_call(c) * 1e9;
    std::printf("%-32s %14.1f %12.2f\n", c.name.c_str(), per_call[c.name], ns[c.name]);
  }
  std::printf("\n%-56s %9s %9s %7s %6s  %s   %s\n", "goal (judged by instructions per call)", "subject", "reference",
              "ratio", "goal", "verdict", "wall ratio");
  for (const Goal &g : goals()) {
    const double s = per_call[g.subject];
    if (g.reference.empty()) {
      std::printf("%-56s %9.1f %9s %7s %6s  %-7s   %s\n", (g.subject + " instructions").c_str(), s, "-", "-",
                  ("<=" + std::to_string(static_cast<int>(g.factor))).c_str(), s >= 0 && s <= g.factor ? "MET" : "MISSED",
                  "-");
      continue;
    }
    // With 30 instructions against 60 the ratio is 0.5, which just meets a goal of 0.5. The wall
    // ratio is printed for comparison and does not affect the verdict.
    const double r = per_call[g.reference], ratio = s / r;
    char target[16];
    std::snprintf(target, sizeof target, "<=%.2g", g.factor);
    std::printf("%-56s %9.1f %9.1f %7.3f %6s  %-7s   %.3f\n", (g.subject + " vs " + g.reference).c_str(), s, r, ratio,
                target, s >= 0 && r > 0 && ratio <= g.factor ? "MET" : "MISSED", ns[g.subject] / ns[g.reference]);
  }
  // The dumps are already in memory, so the directory can go. The exit code reports errors and
  // failed steps; a missed goal still ends in 0.
  std::string cleanup = std::string("rm -rf '") + dir + "'";
  if (std::system(cleanup.c_str()) != 0) return 1;
  return 0;
}
