// The end of a benchmark run: each goal's ratio beside the usual table, and an
// exit code that fails the run when a benchmark's result check failed.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace fictbench {

// A goal compares the time per item of two benchmarks of the same run; a
// comparison only shows the ratio.
struct Goal {
  enum Kind {
    kAtMostTimesSlower,   // subject / reference <= factor
    kAtLeastTimesFaster,  // reference / subject >= factor
    kCompareOnly          // reference / subject, shown without a goal
  };
  std::string subject;
  std::string reference;
  Kind kind;
  double factor;
};

// Benchmarks report their time per item in this counter (seconds), so that
// batches of different sizes compare.
constexpr const char *kPerItem = "per_item";

// Adds the "min" statistic over repetitions to a registered benchmark: the
// goals use the least disturbed repetition, also when only aggregates are
// reported.
benchmark::internal::Benchmark *with_min(benchmark::internal::Benchmark *b);

// Runs the registered benchmarks with the usual command-line flags, prints
// the goals and returns the exit code: 1 if any benchmark stopped with an
// error (a failed check, a missing export), else 0. Each goal's wall-time
// ratio is shown as within or beyond it; the goals are judged by
// instructions (fictbench_instructions), not here.
int run_benchmarks(int argc, char **argv, const std::vector<Goal> &goals);

}  // namespace fictbench
