// Per-call cost of the library's exports as a host pays it: through pointers
// resolved by name, beside an empty exported function called the same way.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fictdev.h"
#include "summary.h"

namespace {

// Calls per timed iteration: enough to make the loop's own cost small beside
// them, few enough to keep the argument pattern trivially predictable.
constexpr int kCallsPerIteration = 16;

// Both handles stay null until main fills them, and register_calls reads them to resolve every
// export, so loading has to come first. They are not closed afterwards: the registered benchmarks
// hold raw function pointers into both libraries until the run ends.
void *fictdev_library;
void *empty_library;

using IntOfInt = int32_t(FICTDEV_STDCALL *)(int32_t);
using IntOfIntC = int32_t(FICTDEV_CDECL *)(int32_t);
using IntOfIntInt = int32_t(FICTDEV_STDCALL *)(int32_t, int32_t);
using IntOfIntIntC = int32_t(FICTDEV_CDECL *)(int32_t, int32_t);
using RealOfInt = double(FICTDEV_STDCALL *)(int32_t);
using RealOfIntC = double(FICTDEV_CDECL *)(int32_t);
using RealOfRealInt = double(FICTDEV_STDCALL *)(double, int32_t);
using RealOfIntRealC = double(FICTDEV_CDECL *)(int32_t, double);
using RealOfReal = double(FICTDEV_STDCALL *)(double);
using RealOfRealC = double(FICTDEV_CDECL *)(double);
using RealOfRealReal = double(FICTDEV_STDCALL *)(double, double);
using RealOfRealRealC = double(FICTDEV_CDECL *)(double, double);
using TextOfInt = const char *(FICTDEV_STDCALL *)(int32_t);
using TextOfRealC = const char *(FICTDEV_CDECL *)(double);
using TextOfText = const char *(FICTDEV_STDCALL *)(const char *);
using TextOfTextC = const char *(FICTDEV_CDECL *)(const char *);
using TextOfTextText = const char *(FICTDEV_STDCALL *)(const char *, const char *);
using TextOfTextTextC = const char *(FICTDEV_CDECL *)(const char *, const char *);

// Fn has to state the export's exact signature and calling convention, since the cast checks
// neither. A name the library lacks comes back as a null pointer, which add_call tests before use.
template <typename Fn>
Fn resolve(void *library, const char *name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// A null result from an export counts as a mismatch instead of reaching strcmp. The expected text
// b must not be null.
bool same_text(const char *a, const char *b) { return a && std::strcmp(a, b) == 0; }

// Arguments of the real-number calls, ready as doubles so that no conversion
// is timed with the call.
const double kRealChannel[2] = {0.0, 1.0};
// Indexed by k, so it needs one entry per call, 0 to 15. If kCallsPerIteration grew alone, the
// missing entries would silently be zero; if it shrank, the initialiser would no longer compile.
const double kRealValue[kCallsPerIteration] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Registers "call/<name>": the export is resolved once, checked against a
// known result, then called through a volatile pointer so that every call is
// a real indirect call the compiler can neither hoist nor fold. 'call' gets
// the pointer and the call's index (channels alternate between 0 and 1).
template <typename Fn, typename Call, typename Check>
void add_call(void *library, const char *name, Call call, Check check) {
  // The lookup happens at registration, outside any timing. A missing export does not stop the
  // others from being registered; it is reported when its own benchmark runs.
  const Fn fn = resolve<Fn>(library, name);
  const auto run = [fn, call, check](benchmark::State &state) {
    // Has to precede the check below, which calls through the pointer.
    if (!fn) {
      state.SkipWithError("export not found");
      return;
    }
    // Runs before the timed loop, so the calls made by the check are not measured. A wrong answer
    // yields an error instead of a time.
    if (!check(fn)) {
      state.SkipWithError("export gives a wrong result");
      return;
    }
    // The volatile pointer is read again for each k, as it is passed to 'call'. The nop baseline
    // pays the same reload, so it weighs on both sides of a comparison.
    Fn volatile target = fn;
    for (auto _ : state) {
      for (int k = 0; k < kCallsPerIteration; ++k) benchmark::DoNotOptimize(call(target, k));
    }
    // Turns the time of an iteration into seconds per call: the rate is 16 times the iterations
    // over the elapsed time, then inverted. With 1000 iterations in 32 microseconds, that is 16000
    // calls, or 2 ns each.
    state.counters[fictbench::kPerItem] = benchmark::Counter(
        kCallsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  };
  fictbench::with_min(benchmark::RegisterBenchmark((std::string("call/") + name).c_str(), run));
}

void register_calls() {
  void *const lib = fictdev_library;
  // Accepts the export without calling it, so for rsa and stdrsad only their presence is verified.
  const auto any = [](auto) { return true; };

  add_call<IntOfInt>(empty_library, "nop", [](IntOfInt f, int k) { return f(k & 1); },
                     [](IntOfInt f) { return f(7) == 7; });

  // Plain family.
  add_call<IntOfInt>(lib, "ea", [](IntOfInt f, int k) { return f(k & 1); },
                     [](IntOfInt f) { return f(1) == 11 && f(2) == -777; });
  add_call<RealOfInt>(lib, "ead", [](RealOfInt f, int k) { return f(k & 1); },
                      [](RealOfInt f) { return f(1) == 11.11; });
  // In the plain and std families the value comes first and the channel second, so k runs over
  // values 0 to 15 on channel 0.
  add_call<IntOfIntInt>(lib, "sa", [](IntOfIntInt f, int k) { return f(k, 0); },
                        [](IntOfIntInt f) { return f(100, 0) == 500; });
  // The expected value is the exact double that 11.0 * 1.1 gives, compared without tolerance; a
  // result rounded to 12.1 would fail.
  add_call<RealOfRealInt>(lib, "sad", [](RealOfRealInt f, int k) { return f(kRealValue[k], 0); },
                          [](RealOfRealInt f) { return f(11.0, 0) == 12.100000000000001; });
  add_call<IntOfInt>(lib, "rsa", [](IntOfInt f, int) { return f(0); }, any);
  add_call<TextOfInt>(lib, "nea", [](TextOfInt f, int k) { return f(k & 1); },
                      [](TextOfInt f) { return same_text(f(2), ""); });

  // std family.
  add_call<IntOfInt>(lib, "stdea", [](IntOfInt f, int k) { return f(k & 1); },
                     [](IntOfInt f) { return f(1) == 11; });
  add_call<IntOfIntInt>(lib, "stdsa", [](IntOfIntInt f, int k) { return f(k, 0); },
                        [](IntOfIntInt f) { return f(100, 0) == 500; });
  add_call<RealOfRealInt>(lib, "stdsad", [](RealOfRealInt f, int k) { return f(kRealValue[k], 0); },
                          [](RealOfRealInt f) { return f(3.0, 0) == 3.3000000000000003; });
  add_call<RealOfInt>(lib, "stdrsad", [](RealOfInt f, int) { return f(0); }, any);

  // c family.
  add_call<IntOfIntC>(lib, "cea", [](IntOfIntC f, int k) { return f(k & 1); },
                      [](IntOfIntC f) { return f(1) == 11; });
  // The c family takes the channel first. The check tells the orders apart: f(0, 3) gives 15,
  // while f(3, 0) names channel 3 and gives -777.
  add_call<IntOfIntIntC>(lib, "csa", [](IntOfIntIntC f, int k) { return f(0, k); },
                         [](IntOfIntIntC f) { return f(0, 3) == 15 && f(3, 0) == -777; });
  add_call<RealOfIntRealC>(lib, "csad", [](RealOfIntRealC f, int k) { return f(0, kRealValue[k]); },
                           [](RealOfIntRealC f) { return f(0, 3.0) == 3.3000000000000003; });
  add_call<RealOfIntC>(lib, "cead", [](RealOfIntC f, int k) { return f(k & 1); },
                       [](RealOfIntC f) { return f(1) == 11.11; });

  // Real-number variants: every argument a double, channels rounded.
  add_call<RealOfReal>(lib, "stdeadouble", [](RealOfReal f, int k) { return f(kRealChannel[k & 1]); },
                       [](RealOfReal f) { return f(1.0) == 11.11 && f(1.5) == -777.0; });
  add_call<RealOfRealReal>(lib, "stdsadouble", [](RealOfRealReal f, int k) { return f(kRealValue[k], 0.0); },
                           [](RealOfRealReal f) { return f(10.0, 0.0) == 11.0; });
  add_call<RealOfRealRealC>(lib, "csbdouble", [](RealOfRealRealC f, int k) { return f(kRealChannel[k & 1], kRealValue[k]); },
                            [](RealOfRealRealC f) { return f(1.0, 3.5) == 4.0; });
  // -0.4 must round to channel 0 and be accepted, not refused as negative.
  add_call<RealOfRealC>(lib, "cebdouble", [](RealOfRealC f, int k) { return f(kRealChannel[k & 1]); },
                        [](RealOfRealC f) { return f(-0.4) == 0.0; });
  add_call<TextOfRealC>(lib, "cneadouble", [](TextOfRealC f, int k) { return f(kRealChannel[k & 1]); },
                        [](TextOfRealC f) { return same_text(f(2.0), ""); });

  // Text variants: conversions on both sides of the operation.
  static const char *const kChannels[] = {"0", "1"};
  // The lambda captures nothing and can still use kChannels because that array is static.
  add_call<TextOfText>(lib, "stdeadstr", [](TextOfText f, int k) { return f(kChannels[k & 1]); },
                       [](TextOfText f) { return same_text(f("1"), "11.11"); });
  add_call<TextOfTextText>(lib, "stdsadstr", [](TextOfTextText f, int) { return f("3", "0"); },
                           [](TextOfTextText f) { return same_text(f("3", "0"), "3.3"); });
  add_call<TextOfTextTextC>(lib, "csbstr", [](TextOfTextTextC f, int k) { return f(kChannels[k & 1], "1"); },
                            [](TextOfTextTextC f) { return same_text(f("1", "1"), "1"); });
  add_call<TextOfTextC>(lib, "cebstr", [](TextOfTextC f, int k) { return f(kChannels[k & 1]); },
                        [](TextOfTextC f) { return same_text(f("1"), "1"); });
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // the next letter, e, is one. The expected text holds the accented letter as that single byte,
  // not as UTF-8.
  add_call<TextOfTextC>(lib, "cnebstr", [](TextOfTextC f, int k) { return f(kChannels[k & 1]); },
                        [](TextOfTextC f) { return same_text(f("1"), "entr\xE9" "e binaire 1"); });
}

// Ties each listed export to the nop baseline with a factor of 2: if nop took 1.5 ns, the bound
// would be 3 ns. Names must match those built in add_call. The text variants, such as stdeadstr
// and csbstr, are timed but have no goal here.
std::vector<fictbench::Goal> goals() {
  std::vector<fictbench::Goal> out;
  for (const char *name : {"ea", "ead", "sa", "sad", "rsa", "nea", "stdea", "stdsa", "stdsad", "stdrsad",
                           "cea", "csa", "csad", "cead", "stdeadouble", "stdsadouble", "csbdouble",
                           "cebdouble", "cneadouble"})
    out.push_back({std::string("call/") + name, "call/nop", fictbench::Goal::kAtMostTimesSlower, 2.0});
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  // RTLD_NOW binds the library's undefined functions at load, so no lazy binding falls into a
  // timed call and an unresolved one fails here. RTLD_LOCAL keeps its exports out of the global
  // symbol scope.
  fictdev_library = dlopen(FICTDEV_PATH, RTLD_NOW | RTLD_LOCAL);
  empty_library = dlopen(FICTBENCH_EMPTY_PATH, RTLD_NOW | RTLD_LOCAL);
  // Without either library there is nothing to compare, so the program ends with status 1 before
  // registering a benchmark.
  if (!fictdev_library || !empty_library) {
    std::fprintf(stderr, "cannot load the libraries: %s\n", dlerror());
    return 1;
  }
  // Needs both handles set, and has to come before the run, which works on what is registered by
  // then.
  register_calls();
  return fictbench::run_benchmarks(argc, argv, goals());
}
