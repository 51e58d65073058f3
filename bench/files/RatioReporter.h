#pragma once
// A console reporter for benchmarks that are compared with a yardstick measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints each run as usual, then the ratio of each measured figure to its yardstick in this
// run: the medians when repeated, else the single runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
      : ConsoleReporter(OO_None), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      seconds_[run.run_name.str()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  void Finalize() override {
    for (const auto& [measured, yardstick] : pairs_) {
      const auto m = seconds_.find(measured);
      const auto y = seconds_.find(yardstick);
      if (m == seconds_.end() || y == seconds_.end()) continue;
      std::printf("ratio %s / %s = %.2f\n", measured.c_str(), yardstick.c_str(), m->second / y->second);
    }
    ConsoleReporter::Finalize();
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> seconds_;
};

// Runs the benchmarks the command line selects and prints the given (measured, yardstick)
// ratios after them.
inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
