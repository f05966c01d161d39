// The end of a benchmark run: each goal's ratio and verdict, and the exit code.
#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace fictbench {
namespace {

// The console table, remembering the best time per item of each benchmark
// (the minimum over repetitions: the least disturbed run) and every error.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) {
        // Repetitions repeat the same error: report it once.
        if (failed_.insert(run.benchmark_name()).second)
          errors_.push_back(run.benchmark_name() + ": " + run.error_message);
        continue;
      }
      // Of the aggregates only "min" passes; a mean or a deviation must not compete for the best
      // time. Plain iteration runs pass as well.
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "min") continue;
      const auto counter = run.counters.find(kPerItem);
      if (counter == run.counters.end()) continue;
      const double t = counter->second.value;
      // run_name has no aggregate suffix, so repetitions and their "min" share one entry. emplace
      // leaves an existing entry alone, and the next line lowers it: 5 ns followed by 4 ns keeps 4
      // ns.
      auto [it, inserted] = best_.emplace(run.run_name.str(), t);
      if (!inserted && t < it->second) it->second = t;
    }
  }

  const std::map<std::string, double> &best() const { return best_; }
  const std::vector<std::string> &errors() const { return errors_; }
  bool failed(const std::string &name) const { return failed_.count(name) != 0; }

 private:
  std::map<std::string, double> best_;
  std::vector<std::string> errors_;
  std::set<std::string> failed_;
};

// min_element on an empty vector returns end(), which must not be dereferenced, hence the 0.0.
double least(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

}  // namespace

// The name "min" must stay the same as the one ReportRuns lets through.
benchmark::internal::Benchmark *with_min(benchmark::internal::Benchmark *b) {
  return b->ComputeStatistics("min", least);
}

int run_benchmarks(int argc, char **argv, const std::vector<Goal> &goals) {
  // Initialize removes the flags it knows from argv, so what remains is unrecognised and ends the
  // run with 2.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto &best = reporter.best();
  const auto label = [](const Goal &g) {
    return g.subject + (g.kind == Goal::kAtMostTimesSlower ? " vs " : " over ") + g.reference;
  };
  int width = 4;
  for (const Goal &g : goals) width = std::max(width, static_cast<int>(label(g).size()));
  std::printf("\n%-*s %10s %10s %8s %7s  %s\n", width, "goal", "subject", "reference", "ratio", "goal",
              "verdict");
  for (const Goal &g : goals) {
    const auto s = best.find(g.subject), r = best.find(g.reference);
    const bool slower = g.kind == Goal::kAtMostTimesSlower;
    const bool compare_only = g.kind == Goal::kCompareOnly;
    char target[16];
    std::snprintf(target, sizeof target, "%s%.1fx", slower ? "<=" : ">=", g.factor);
    if (compare_only) std::snprintf(target, sizeof target, "-");
    // Either side may have no time because a filter left it out or because it failed; failed()
    // tells the two apart.
    if (s == best.end() || r == best.end()) {
      const bool failed = reporter.failed(g.subject) || reporter.failed(g.reference);
      std::printf("%-*s %10s %10s %8s %7s  %s\n", width, label(g).c_str(), "-", "-", "-", target,
                  failed ? "ERROR (see below)" : "not run");
      continue;
    }
    // The ratio is turned so that it reads as the goal does. At 2 ns against 6 ns, a "times
    // faster" goal shows 3.00x and needs at least factor; a "times slower" goal shows 0.33x and
    // needs at most factor.
    const double ratio = slower ? s->second / r->second : r->second / s->second;
    const bool met = slower ? ratio <= g.factor : ratio >= g.factor;
    std::printf("%-*s %8.2fns %8.2fns %7.2fx %7s  %s\n", width, label(g).c_str(), s->second * 1e9,
                r->second * 1e9, ratio, target, compare_only ? "no goal" : met ? "within, by wall time" : "beyond, by wall time");
  }
  std::printf("Wall times move from run to run: every goal is judged by instructions, in fictbench_instructions.\n");
  for (const std::string &e : reporter.errors()) std::printf("ERROR %s\n", e.c_str());
  std::fflush(stdout);
  // Only benchmark errors make the exit code 1. A ratio beyond its goal does not, since wall time
  // is not what decides.
  return reporter.errors().empty() ? 0 : 1;
}

}  // namespace fictbench
