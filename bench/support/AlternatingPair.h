#pragma once
// A measured path and its yardstick run in turn, once each per round, so that both meet the same
// load on a shared machine. The benchmark's counters give the median time of each side and the
// median of the per-round ratios (measured / yardstick); the benchmark's own time is the sum.
// Register it with UseManualTime and a fixed number of iterations (the rounds).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace AlternatingPair {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// measured and yardstick return false when their work failed; the benchmark then stops with an
// error. The counters are named <measuredName>_ms, <yardstickName>_ms and ratio; peak_rss_MB is
// the process's peak so far.
template <class Measured, class Yardstick>
void Run(benchmark::State& state, const std::string& measuredName, Measured measured,
         const std::string& yardstickName, Yardstick yardstick) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  std::vector<double> measuredTimes, yardstickTimes, ratios;
  for (auto _ : state) {
    auto start = Clock::now();
    const bool measuredOk = measured();
    const double m = seconds(start);
    start = Clock::now();
    const bool yardstickOk = yardstick();
    const double y = seconds(start);
    if (!measuredOk || !yardstickOk) {
      state.SkipWithError(measuredOk ? "the yardstick failed" : "the measured path failed");
      return;
    }
    measuredTimes.push_back(m);
    yardstickTimes.push_back(y);
    ratios.push_back(m / y);
    state.SetIterationTime(m + y);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters[measuredName + "_ms"] = Median(measuredTimes) * 1e3;
  state.counters[yardstickName + "_ms"] = Median(yardstickTimes) * 1e3;
  state.counters["ratio"] = Median(ratios);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// The same with an untimed prepare before the measured path and an untimed clean-up between it
// and the yardstick, each round; no peak memory counter.
inline void RunPrepared(benchmark::State& state, const std::string& measuredName, const std::function<void()>& prepare,
                        const std::function<void()>& measured, const std::string& yardstickName,
                        const std::function<void()>& yardstick, const std::function<void()>& cleanUp) {
  const auto seconds = [](const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> measuredTimes, yardstickTimes, ratios;
  for (auto _ : state) {
    prepare();
    const double m = seconds(measured);
    cleanUp();
    const double y = seconds(yardstick);
    measuredTimes.push_back(m);
    yardstickTimes.push_back(y);
    ratios.push_back(m / y);
    state.SetIterationTime(m + y);
  }
  state.counters[measuredName + "_ms"] = Median(measuredTimes) * 1e3;
  state.counters[yardstickName + "_ms"] = Median(yardstickTimes) * 1e3;
  state.counters["ratio"] = Median(ratios);
}

}  // namespace AlternatingPair
