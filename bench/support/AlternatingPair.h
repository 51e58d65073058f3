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
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace AlternatingPair {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Which side runs first in a round. Where the first run of a round pays more than the second
// whichever side it is (short frames on a loaded machine), Alternate makes each side go first in
// every other round so that the cost falls on both alike. MeasuredFirst suits sides that depend
// on that order.
enum class Order { MeasuredFirst, Alternate };

// measured and yardstick return false when their work failed; the benchmark then stops with an
// error. A side whose set-up and tear-down are no part of what is measured times itself: it
// returns std::optional<double>, its seconds, or nothing when it failed. The counters are named <measuredName>_ms, <yardstickName>_ms and ratio; peak_rss_MB is
// the process's peak so far.
template <class Measured, class Yardstick>
void Run(benchmark::State& state, const std::string& measuredName, Measured measured,
         const std::string& yardstickName, Yardstick yardstick, Order order = Order::MeasuredFirst) {
  using Clock = std::chrono::steady_clock;
  const auto timed = [](auto& work, double& seconds) {
    if constexpr (std::is_same_v<decltype(work()), std::optional<double>>) {
      const std::optional<double> own = work();
      seconds = own.value_or(0.0);
      return own.has_value();
    } else {
      const Clock::time_point start = Clock::now();
      const bool ok = work();
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      return ok;
    }
  };
  std::vector<double> measuredTimes, yardstickTimes, ratios;
  bool measuredFirst = true;
  for (auto _ : state) {
    double m = 0, y = 0;
    bool measuredOk = true, yardstickOk = true;
    if (measuredFirst) {
      measuredOk = timed(measured, m);
      yardstickOk = timed(yardstick, y);
    } else {
      yardstickOk = timed(yardstick, y);
      measuredOk = timed(measured, m);
    }
    if (order == Order::Alternate) measuredFirst = !measuredFirst;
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
