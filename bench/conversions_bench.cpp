// The number/text conversions beside the C library's way of doing the same
// job, on the same fixed mix of inputs, and beside std::from_chars and
// std::to_chars on the inputs of the mix that their grammar reads the same
// way. Before a conversion is timed its results are compared with the other
// side's on every input; a difference stops that benchmark with an error and
// fails the run.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/wide.h"
#include "realtext.h"
#include "summary.h"
#include "textconv.h"

namespace {

constexpr size_t kMixSize = 4096;
// The generator always starts here, so every run benches the same inputs.
constexpr uint64_t kMixStart = 0x6669637464657631u;

using numeric::bits_of;
using numeric::from_bits;
using numeric::kFracMask;

// ---- The C library's way (the baselines, and the oracles of the checks) ----

int32_t c_text_to_int(const char *text) {
  return static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(text, nullptr, 10)));
}

double c_text_to_double(const char *text) { return std::strtod(text, nullptr); }

size_t c_int_to_text(int32_t n, char *out) {
  return static_cast<size_t>(std::snprintf(out, textconv::kIntTextSize, "%d", n));
}

// A "%.16g" text of n characters with its exponent widened to at least three
// digits (1e+20 -> 1e+020).
size_t widened_exponent(const char *buf, size_t n, char *out) {
  const char *e = static_cast<const char *>(std::memchr(buf, 'e', n));
  if (!e || n - static_cast<size_t>(e - buf) >= 5) {
    std::memcpy(out, buf, n);
    out[n] = '\0';
    return n;
  }
  const size_t head = static_cast<size_t>(e - buf) + 2;  // through the exponent's sign
  std::memcpy(out, buf, head);
  out[head] = '0';
  std::memcpy(out + head + 1, buf + head, n - head);
  out[n + 1] = '\0';
  return n + 1;
}

size_t c_double_to_text(double x, char *out) {
  char buf[32];
  return widened_exponent(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.16g", x)), out);
}

// strtod under the "C" locale reads '.' only, which is the separator benched.
bool c_parse_real(const char *text, char separator, double *value) {
  static_cast<void>(separator);
  char *end = nullptr;
  *value = std::strtod(text, &end);
  return end != text;
}

// The "%.17e" text of |x|, d.ddddddddddddddddde+XX, reshaped into the
// 18-digit general form of the exerciser.
size_t general18(double x, const char *buf, char separator, char *out) {
  char *p = out;
  if (std::isinf(x) || std::isnan(x) || x == 0) {
    std::strcpy(out, std::isinf(x) ? "INF" : std::isnan(x) ? "NAN" : "0");
    return std::strlen(out);
  }
  char digits[18];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 17);
  int n = 18;
  while (n > 1 && digits[n - 1] == '0') --n;
  const int e = std::atoi(buf + 20) + 1;  // |x| = 0.d1d2... x 10^e
  if (std::signbit(x)) *p++ = '-';
  if (e > 18 || e < -3) {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = separator;
      std::memcpy(p, digits + 1, static_cast<size_t>(n - 1));
      p += n - 1;
    }
    p += std::sprintf(p, "E%d", e - 1);
    return static_cast<size_t>(p - out);
  }
  if (e <= 0) {
    *p++ = '0';
    *p++ = separator;
    for (int i = 0; i < -e; ++i) *p++ = '0';
    std::memcpy(p, digits, static_cast<size_t>(n));
    p += n;
  } else {
    for (int i = 0; i < e; ++i) *p++ = i < n ? digits[i] : '0';
    if (n > e) {
      *p++ = separator;
      std::memcpy(p, digits + e, static_cast<size_t>(n - e));
      p += n - e;
    }
  }
  *p = '\0';
  return static_cast<size_t>(p - out);
}

size_t c_format_real(double x, char separator, char *out) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(x));
  return general18(x, buf, separator, out);
}

// ---- std::from_chars and std::to_chars, where their grammar is the rule's ----

// The digits after an optional '-', read as the rule's unsigned 32-bit
// magnitude and negated modulo 2^32.
int32_t std_text_to_int(std::string_view t) {
  const bool negative = !t.empty() && t[0] == '-';
  uint32_t u = 0;
  std::from_chars(t.data() + negative, t.data() + t.size(), u);
  return static_cast<int32_t>(negative ? 0u - u : u);
}

double std_text_to_double(std::string_view t) {
  double v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

size_t std_int_to_text(int32_t n, char *out) {
  char *end = std::to_chars(out, out + textconv::kIntTextSize - 1, n).ptr;
  *end = '\0';
  return static_cast<size_t>(end - out);
}

size_t std_double_to_text(double x, char *out) {
  char buf[32];
  const char *end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 16).ptr;
  return widened_exponent(buf, static_cast<size_t>(end - buf), out);
}

size_t std_format_real(double x, char separator, char *out) {
  char buf[40];
  *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific, 17).ptr = '\0';
  return general18(x, buf, separator, out);
}

// What from_chars does not read as the rules do: blanks and '+' before the
// number, hexadecimal without its prefix, 'd' exponents, and values beyond
// the range, which it reports instead of rounding.
bool starts_like_from_chars(std::string_view t) {
  return !t.empty() && (t[0] == '-' || t[0] == '.' || (t[0] >= '0' && t[0] <= '9') || t[0] == 'i' || t[0] == 'I' ||
                        t[0] == 'n' || t[0] == 'N');
}

bool from_chars_reads_double(std::string_view t, bool whole) {
  if (!starts_like_from_chars(t) || t.find_first_of("xXdD") != std::string_view::npos) return false;
  double v;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  return res.ec == std::errc() && (!whole || res.ptr == t.data() + t.size());
}

// The reshaping above is the benchmark's own code: pin it to known texts
// before trusting it as an oracle.
bool baselines_hold() {
  struct RealCase {
    double x;
    const char *g16, *general18;
  };
  static const RealCase kCases[] = {
      {0.0, "0", "0"},
      {-0.0, "-0", "0"},
      {-777.0, "-777", "-777"},
      {11.11, "11.11", "11.1099999999999994"},
      {12.100000000000001, "12.1", "12.1000000000000014"},
      {24.200000000000003, "24.2", "24.2000000000000028"},
      {1.1, "1.1", "1.10000000000000009"},
      {0.0001, "0.0001", "0.000100000000000000005"},
      {0.00001, "1e-005", "1.00000000000000008E-5"},
      {1e17, "1e+017", "100000000000000000"},
      {1e18, "1e+018", "1E18"},
      {1.1e20, "1.1e+020", "1.1E20"},
      {2.5e-300, "2.5e-300", "2.49999999999999998E-300"},
  };
  bool ok = true;
  for (const RealCase &c : kCases) {
    char a[40], b[40];
    c_double_to_text(c.x, a);
    c_format_real(c.x, '.', b);
    if (std::strcmp(a, c.g16) != 0 || std::strcmp(b, c.general18) != 0) {
      std::fprintf(stderr, "baseline wrong for %.17g: '%s' '%s'\n", c.x, a, b);
      ok = false;
    }
  }
  return ok;
}

// ---- The fixed input mix ----

std::mt19937_64 generator{kMixStart};

uint64_t uniform(uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(generator); }

// Magnitudes over the whole range, subnormals, ties at the 16th and at the
// 18th significant digit (where the two writers round), the apparatus's own
// results, and neighbours of the powers of ten where fixed form turns into
// scientific form.
std::vector<double> make_reals() {
  std::vector<double> v = {0.0, -0.0, 1.0, -777.0, 11.11, 12.100000000000001, 3.3000000000000003,
                           1e15, 1e16, 9999999999999998.0, 1e-4, 1e-5, 1e17, 1e18, 1.1e20, 2.5e-300,
                           DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(), 0.1, 0.5};
  for (size_t i = 0; v.size() < kMixSize; ++i) {
    double x = 0;
    switch (i % 8) {
      case 0:
      case 1:
        x = from_bits(uniform(1, 2046) << 52 | (generator() & kFracMask));
        break;
      case 2:
        x = from_bits(uniform(1, kFracMask));
        break;
      case 3:  // 16 integer digits and .5, or 15 and .25 or .75: exact, halfway at digit 16
        if (generator() & 1)
          x = static_cast<double>(uniform(1000000000000000u, (uint64_t{1} << 52) - 1)) + 0.5;
        else
          x = static_cast<double>(uniform(100000000000000u, (uint64_t{1} << 47) - 1)) +
              ((generator() & 1) ? 0.25 : 0.75);
        break;
      case 4:  // 16 integer digits and an odd number of eighths: halfway at digit 18
        x = static_cast<double>(uniform(1000000000000000u, (uint64_t{1} << 50) - 1)) + 0.125 +
            0.25 * static_cast<double>(uniform(0, 3));
        break;
      case 5:
        x = (generator() & 1) ? static_cast<double>(uniform(0, 100000)) * 1.1
                              : static_cast<double>(uniform(0, 100000)) / 100.0;
        break;
      case 6:
        x = (1.0 + static_cast<double>(uniform(0, kFracMask)) / static_cast<double>(kFracMask) * 9.0) *
            std::pow(10.0, static_cast<double>(uniform(0, 40)) - 20.0);
        break;
      default: {
        const double p = std::pow(10.0, static_cast<double>(uniform(0, 27)) - 7.0);
        const uint64_t pick = uniform(0, 2);
        x = pick == 0 ? p : std::nextafter(p, pick == 1 ? 0.0 : HUGE_VAL);
        break;
      }
    }
    if (generator() & 1) x = -x;
    v.push_back(x);
  }
  return v;
}

std::vector<int32_t> make_ints() {
  std::vector<int32_t> v = {0, -1, 1, 500, -777, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()};
  while (v.size() < kMixSize) {
    const uint64_t r = generator();
    switch (r % 3) {
      case 0: v.push_back(static_cast<int32_t>(static_cast<uint32_t>(r >> 32))); break;
      case 1: v.push_back(static_cast<int32_t>(uniform(0, 1998)) - 999); break;
      default: v.push_back(static_cast<int32_t>(uniform(0, 200000)) - 100000); break;
    }
  }
  return v;
}

// Decimal texts on which the strtoul way and the library's rule agree: no '&'
// forms and magnitudes up to 4294967295, where the library clamps and a
// 64-bit strtoul does not.
std::vector<std::string> make_int_texts() {
  std::vector<std::string> v = {"0", "-0", "4294967295", "-4294967295", "2147483648", "  12", "\t12",
                                "12abc", "1.9", "+7", "", "abc", "007"};
  while (v.size() < kMixSize) {
    const int digits = static_cast<int>(uniform(1, 10));
    uint64_t magnitude = uniform(0, 9);
    for (int d = 1; d < digits; ++d) magnitude = magnitude * 10 + uniform(0, 9);
    if (magnitude > 0xFFFFFFFFu) continue;
    std::string t(static_cast<size_t>(uniform(0, 2)), ' ');
    const uint64_t sign = uniform(0, 3);
    if (sign == 1) t += '-';
    if (sign == 2) t += '+';
    t += std::to_string(magnitude);
    if (uniform(0, 7) == 0) t += "abc";
    v.push_back(t);
  }
  return v;
}

std::string printed(const char *format, double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

// The exact decimal text of the midpoint between x and its upper neighbour:
// a tie that must round to the even one. A long double holds it exactly.
std::string midpoint_text(double x) {
  const long double mid =
      (static_cast<long double>(x) + static_cast<long double>(std::nextafter(x, HUGE_VAL))) / 2;
  static char buf[900];
  std::snprintf(buf, sizeof buf, "%.800Le", mid);
  std::string t = buf;
  const size_t e = t.find('e');
  size_t end = e;
  while (t[end - 1] == '0') --end;
  if (t[end - 1] == '.') --end;
  return t.substr(0, end) + t.substr(e);
}

// Texts of real numbers: shortest round-trip and shorter, exact ties and
// texts a hair either side of a tie, subnormals, beyond the range. With
// c_forms, also the forms only the C rules read: blanks of every kind, hex,
// infinities, trailing text.
std::vector<std::string> make_real_texts(const std::vector<double> &reals, bool c_forms) {
  std::vector<std::string> v = {"0", "-0", "1e-400", "-1e-400", "2.5", ".5", "5.", "+3", "1E5",
                                "4.9406564584124654e-324", "2.2250738585072011e-308", "11.11"};
  if (c_forms) {
    for (const char *t : {"1e400", "-1e400", "inf", "-Infinity", "0x1.8p3", "0X1P-1074", "  \t12.25",
                          "1.5e", "12abc", "1,5", "", "abc", "+.e1"})
      v.emplace_back(t);
  }
  for (size_t i = 0; v.size() < kMixSize; ++i) {
    const double x = reals[uniform(0, reals.size() - 1)];
    if (!std::isfinite(x) || std::fabs(x) == DBL_MAX) continue;
    switch (i % 6) {
      case 0: v.push_back(printed("%.17g", x)); break;
      case 1: v.push_back(printed("%.16g", x)); break;
      case 2: v.push_back(printed("%.6g", x)); break;
      case 3:
      case 4: {
        // Moderate magnitudes mostly: a tie's text grows with the distance from 1.
        const double y = i % 24 == 3 ? from_bits(uniform(1, kFracMask))
                                     : std::ldexp(1.0 + std::fabs(x) / (1.0 + std::fabs(x)),
                                                  static_cast<int>(uniform(0, 140)) - 70);
        std::string t = midpoint_text(y);
        if (i % 6 == 4) {
          const size_t e = t.find('e');
          t = (generator() & 1) ? t.substr(0, std::min<size_t>(e, 22)) + t.substr(e)  // just below
                                : t.substr(0, e) + "0000001" + t.substr(e);          // just above
        }
        v.push_back(t);
        break;
      }
      default: {
        const std::string t = (x < 0 ? "-" : "+") + printed(c_forms ? "%.12E" : "%.12e", std::fabs(x));
        v.push_back(c_forms ? "  " + t : " " + t + "  ");
        break;
      }
    }
  }
  return v;
}

// The mixes, made once in main.
std::vector<double> reals;
std::vector<int32_t> ints;
std::vector<std::string> int_texts, real_texts, decimal_texts;

std::vector<const char *> pointers(const std::vector<std::string> &texts) {
  std::vector<const char *> out;
  for (const std::string &t : texts) out.push_back(t.c_str());
  return out;
}

std::string shown(const std::string &t) { return "'" + (t.size() > 48 ? t.substr(0, 45) + "..." : t) + "'"; }

// A check's verdict: empty when every input agrees, else the count and the first difference.
std::string verdict(size_t differing, const std::string &first) {
  if (differing == 0) return {};
  return std::to_string(differing) + " of the inputs differ from the other side, first " + first;
}

std::string check_text_to_int() {
  size_t bad = 0;
  std::string first;
  for (const std::string &t : int_texts) {
    const int32_t a = textconv::text_to_int(t.c_str()), b = c_text_to_int(t.c_str());
    if (a != b && bad++ == 0) first = shown(t) + ": " + std::to_string(a) + " vs " + std::to_string(b);
  }
  return verdict(bad, first);
}

std::string hex_bits(double x) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(bits_of(x)));
  return buf;
}

template <typename Read>
std::string check_reads(const std::vector<std::string> &texts, Read read) {
  size_t bad = 0;
  std::string first;
  for (const std::string &t : texts) {
    double ours = 0;
    const bool accepted = read(t.c_str(), &ours);
    const double theirs = c_text_to_double(t.c_str());
    if ((!accepted || bits_of(ours) != bits_of(theirs)) && bad++ == 0)
      first = shown(t) + ": " + (accepted ? hex_bits(ours) : "rejected") + " vs " + hex_bits(theirs);
  }
  return verdict(bad, first);
}

template <typename In, typename Ours, typename Theirs>
std::string check_writes(const std::vector<In> &inputs, Ours ours, Theirs theirs) {
  size_t bad = 0;
  std::string first;
  for (const In &in : inputs) {
    char a[40], b[40];
    ours(in, a);
    theirs(in, b);
    if (std::strcmp(a, b) != 0 && bad++ == 0) {
      char x[40];
      std::snprintf(x, sizeof x, "%.17g", static_cast<double>(in));
      first = std::string(x) + ": '" + a + "' vs '" + b + "'";
    }
  }
  return verdict(bad, first);
}

// Ours against a std peer on the inputs that the peer's grammar covers.
template <typename In, typename Ours, typename Theirs, typename Show>
std::string check_same(const std::vector<In> &inputs, Ours ours, Theirs theirs, Show show) {
  size_t bad = 0;
  std::string first;
  for (const In &in : inputs) {
    const std::string a = ours(in), b = theirs(in);
    if (a != b && bad++ == 0) first = show(in) + ": " + a + " vs " + b;
  }
  return verdict(bad, first);
}

// Registers name/<ours_label> and name/<baseline>, each timing one pass over
// the inputs per iteration; ours runs only after its check has passed.
template <typename In, typename Ours, typename Theirs>
void add_pair(const std::string &name, const std::string &ours_label, const std::string &baseline,
              const std::vector<In> *inputs, std::string (*check)(), Ours ours, Theirs theirs) {
  const auto per_item = [inputs](benchmark::State &state) {
    state.counters[fictbench::kPerItem] =
        benchmark::Counter(static_cast<double>(inputs->size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  };
  // The check runs once, at the first run of ours, outside any timing.
  const auto verdict_of_check = std::make_shared<std::optional<std::string>>();
  const auto run_ours = [=](benchmark::State &state) {
    if (!*verdict_of_check) *verdict_of_check = check();
    if (!(*verdict_of_check)->empty()) {
      state.SkipWithError((*verdict_of_check)->c_str());
      return;
    }
    for (auto _ : state)
      for (const In &in : *inputs) ours(in);
    per_item(state);
  };
  const auto run_theirs = [=](benchmark::State &state) {
    for (auto _ : state)
      for (const In &in : *inputs) theirs(in);
    per_item(state);
  };
  fictbench::with_min(benchmark::RegisterBenchmark(("conv/" + name + "/" + ours_label).c_str(), run_ours));
  fictbench::with_min(benchmark::RegisterBenchmark(("conv/" + name + "/" + baseline).c_str(), run_theirs));
}

std::vector<const char *> int_text_ptrs, real_text_ptrs, decimal_text_ptrs;

// The parts of the mixes that from_chars reads as the rules do.
std::vector<std::string_view> int_texts_std, real_texts_std, decimal_texts_std;

template <typename Keep>
std::vector<std::string_view> covered(const std::vector<std::string> &texts, Keep keep) {
  std::vector<std::string_view> out;
  for (const std::string &t : texts)
    if (keep(std::string_view(t))) out.emplace_back(t);
  return out;
}

std::string text_of_int(int32_t n) { return std::to_string(n); }
std::string text_of_double(double x) { return hex_bits(x); }
std::string quoted(std::string_view t) { return shown(std::string(t)); }
std::string decimal_of(double x) { return printed("%.17g", x); }

template <size_t N, typename Write, typename In>
std::string written(Write write, In in) {
  char b[N];
  write(in, b);
  return b;
}

// Each std peer on its covered inputs, beside ours on the same inputs.
void register_std_pairs() {
  add_pair<std::string_view>(
      "text_to_int", "ours_on_from_chars_inputs", "from_chars", &int_texts_std,
      [] { return check_same(int_texts_std, [](std::string_view t) { return text_of_int(textconv::text_to_int(t.data())); },
                             [](std::string_view t) { return text_of_int(std_text_to_int(t)); }, quoted); },
      [](std::string_view t) { benchmark::DoNotOptimize(textconv::text_to_int(t.data())); },
      [](std::string_view t) { benchmark::DoNotOptimize(std_text_to_int(t)); });
  add_pair<std::string_view>(
      "text_to_double", "ours_on_from_chars_inputs", "from_chars", &real_texts_std,
      [] { return check_same(real_texts_std, [](std::string_view t) { return text_of_double(textconv::text_to_double(t.data())); },
                             [](std::string_view t) { return text_of_double(std_text_to_double(t)); }, quoted); },
      [](std::string_view t) { benchmark::DoNotOptimize(textconv::text_to_double(t.data())); },
      [](std::string_view t) { benchmark::DoNotOptimize(std_text_to_double(t)); });
  add_pair<int32_t>(
      "int_to_text", "ours", "to_chars", &ints,
      [] { return check_same(ints, [](int32_t n) { return written<textconv::kIntTextSize>(textconv::int_to_text, n); },
                             [](int32_t n) { return written<textconv::kIntTextSize>(std_int_to_text, n); }, text_of_int); },
      [](int32_t n) { char b[textconv::kIntTextSize]; benchmark::DoNotOptimize(textconv::int_to_text(n, b)); benchmark::ClobberMemory(); },
      [](int32_t n) { char b[textconv::kIntTextSize]; benchmark::DoNotOptimize(std_int_to_text(n, b)); benchmark::ClobberMemory(); });
  add_pair<double>(
      "double_to_text", "ours", "to_chars_general16", &reals,
      [] { return check_same(reals, [](double x) { return written<textconv::kDoubleTextSize>(textconv::double_to_text, x); },
                             [](double x) { return written<32>(std_double_to_text, x); }, decimal_of); },
      [](double x) { char b[textconv::kDoubleTextSize]; benchmark::DoNotOptimize(textconv::double_to_text(x, b)); benchmark::ClobberMemory(); },
      [](double x) { char b[32]; benchmark::DoNotOptimize(std_double_to_text(x, b)); benchmark::ClobberMemory(); });
  add_pair<std::string_view>(
      "parse_real", "ours_on_from_chars_inputs", "from_chars", &decimal_texts_std,
      [] { return check_same(decimal_texts_std, [](std::string_view t) { double v = 0; realtext::parse_real(t.data(), '.', &v); return text_of_double(v); },
                             [](std::string_view t) { return text_of_double(std_text_to_double(t)); }, quoted); },
      [](std::string_view t) { double v; benchmark::DoNotOptimize(realtext::parse_real(t.data(), '.', &v)); benchmark::DoNotOptimize(v); },
      [](std::string_view t) { benchmark::DoNotOptimize(std_text_to_double(t)); });
  add_pair<double>(
      "format_real", "ours", "to_chars_scientific17", &reals,
      [] { return check_same(reals, [](double x) { return written<realtext::kRealTextSize>([](double y, char *o) { return realtext::format_real(y, '.', o); }, x); },
                             [](double x) { return written<40>([](double y, char *o) { return std_format_real(y, '.', o); }, x); }, decimal_of); },
      [](double x) { char b[realtext::kRealTextSize]; benchmark::DoNotOptimize(realtext::format_real(x, '.', b)); benchmark::ClobberMemory(); },
      [](double x) { char b[40]; benchmark::DoNotOptimize(std_format_real(x, '.', b)); benchmark::ClobberMemory(); });
}

void register_pairs() {
  add_pair<const char *>(
      "text_to_int", "ours", "strtoul", &int_text_ptrs, check_text_to_int,
      [](const char *t) { benchmark::DoNotOptimize(textconv::text_to_int(t)); },
      [](const char *t) { benchmark::DoNotOptimize(c_text_to_int(t)); });
  add_pair<const char *>(
      "text_to_double", "ours", "strtod", &real_text_ptrs,
      [] { return check_reads(real_texts, [](const char *t, double *v) { *v = textconv::text_to_double(t); return true; }); },
      [](const char *t) { benchmark::DoNotOptimize(textconv::text_to_double(t)); },
      [](const char *t) { benchmark::DoNotOptimize(c_text_to_double(t)); });
  add_pair<int32_t>(
      "int_to_text", "ours", "snprintf_d", &ints,
      [] { return check_writes(ints, textconv::int_to_text, c_int_to_text); },
      [](int32_t n) { char b[textconv::kIntTextSize]; benchmark::DoNotOptimize(textconv::int_to_text(n, b)); benchmark::ClobberMemory(); },
      [](int32_t n) { char b[textconv::kIntTextSize]; benchmark::DoNotOptimize(c_int_to_text(n, b)); benchmark::ClobberMemory(); });
  add_pair<double>(
      "double_to_text", "ours", "snprintf_16g", &reals,
      [] { return check_writes(reals, textconv::double_to_text, c_double_to_text); },
      [](double x) { char b[textconv::kDoubleTextSize]; benchmark::DoNotOptimize(textconv::double_to_text(x, b)); benchmark::ClobberMemory(); },
      [](double x) { char b[32]; benchmark::DoNotOptimize(c_double_to_text(x, b)); benchmark::ClobberMemory(); });

  add_pair<const char *>(
      "parse_real", "ours", "strtod", &decimal_text_ptrs,
      [] { return check_reads(decimal_texts, [](const char *t, double *v) { return realtext::parse_real(t, '.', v) == realtext::Parse::Ok; }); },
      [](const char *t) { double v; benchmark::DoNotOptimize(realtext::parse_real(t, '.', &v)); benchmark::DoNotOptimize(v); },
      [](const char *t) { double v; benchmark::DoNotOptimize(c_parse_real(t, '.', &v)); benchmark::DoNotOptimize(v); });
  add_pair<double>(
      "format_real", "ours", "snprintf_17e", &reals,
      [] { return check_writes(reals, [](double x, char *o) { return realtext::format_real(x, '.', o); },
                               [](double x, char *o) { return c_format_real(x, '.', o); }); },
      [](double x) { char b[realtext::kRealTextSize]; benchmark::DoNotOptimize(realtext::format_real(x, '.', b)); benchmark::ClobberMemory(); },
      [](double x) { char b[40]; benchmark::DoNotOptimize(c_format_real(x, '.', b)); benchmark::ClobberMemory(); });
}

std::vector<fictbench::Goal> goals() {
  using G = fictbench::Goal;
  return {
      {"conv/text_to_int/ours", "conv/text_to_int/strtoul", G::kAtLeastTimesFaster, 2.0},
      {"conv/text_to_double/ours", "conv/text_to_double/strtod", G::kAtLeastTimesFaster, 2.0},
      {"conv/int_to_text/ours", "conv/int_to_text/snprintf_d", G::kAtLeastTimesFaster, 2.0},
      {"conv/double_to_text/ours", "conv/double_to_text/snprintf_16g", G::kAtLeastTimesFaster, 2.0},
      {"conv/parse_real/ours", "conv/parse_real/strtod", G::kAtLeastTimesFaster, 2.0},
      {"conv/format_real/ours", "conv/format_real/snprintf_17e", G::kAtLeastTimesFaster, 2.0},
      {"conv/text_to_int/ours_on_from_chars_inputs", "conv/text_to_int/from_chars", G::kCompareOnly, 0},
      {"conv/text_to_double/ours_on_from_chars_inputs", "conv/text_to_double/from_chars", G::kCompareOnly, 0},
      {"conv/int_to_text/ours", "conv/int_to_text/to_chars", G::kCompareOnly, 0},
      {"conv/double_to_text/ours", "conv/double_to_text/to_chars_general16", G::kCompareOnly, 0},
      {"conv/parse_real/ours_on_from_chars_inputs", "conv/parse_real/from_chars", G::kCompareOnly, 0},
      {"conv/format_real/ours", "conv/format_real/to_chars_scientific17", G::kCompareOnly, 0},
  };
}

}  // namespace

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "C");
  if (!baselines_hold()) return 1;
  reals = make_reals();
  ints = make_ints();
  int_texts = make_int_texts();
  real_texts = make_real_texts(reals, true);
  decimal_texts = make_real_texts(reals, false);
  int_text_ptrs = pointers(int_texts);
  real_text_ptrs = pointers(real_texts);
  decimal_text_ptrs = pointers(decimal_texts);
  int_texts_std = covered(int_texts, [](std::string_view t) {
    const size_t d = !t.empty() && t[0] == '-' ? 1 : 0;
    return t.size() > d && t[d] >= '0' && t[d] <= '9';
  });
  real_texts_std = covered(real_texts, [](std::string_view t) { return from_chars_reads_double(t, false); });
  decimal_texts_std = covered(decimal_texts, [](std::string_view t) { return from_chars_reads_double(t, true); });
  std::printf("texts that std::from_chars reads as the rules do, of %zu: text_to_int %zu, text_to_double %zu, "
              "parse_real %zu\n",
              kMixSize, int_texts_std.size(), real_texts_std.size(), decimal_texts_std.size());
  register_pairs();
  register_std_pairs();
  return fictbench::run_benchmarks(argc, argv, goals());
}
