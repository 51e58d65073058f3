// 256-pixel thumbnails of 200 JPEGs of 4000 x 3000, requested by N worker threads: through the
// bridge and the plug-in library against the same threads calling the maker directly. Each
// iteration times four passes one after the other: cold (a fresh thumbnail cache folder) and
// warm (every request a hit in the cache the cold pass filled), for either path. Counters:
//   direct_cold_ms, plugin_cold_ms, direct_warm_ms, plugin_warm_ms  the passes' mean times;
//   plugin/direct  plug-in cold time over direct cold time (target: at most 1.25);
//   plugin_warm/direct_warm  the same for cache hits;
//   cold/warm_direct, cold/warm_plugin  how much faster hits are (target: at least 10).
// Each repetition is one iteration; run with --benchmark_repetitions=5 under load and read the
// medians.
#include "files/OrvelGCDMng.h"
#include "files/OrvelPluginHost.h"
#include "files/ThumbnailMaker.h"
#include "../support/BenchPhotos.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;
constexpr int kSize = 256;

// 200 copies of one 4000 x 3000 photo-like JPEG, written once per run.
const std::vector<fs::path>& Photos() {
  static QTemporaryDir dir;
  static const std::vector<fs::path> files =
      BenchPhotos::Write(QFile::encodeName(dir.path()).toStdString(), kFiles);
  return files;
}

using Thumbnail = std::function<QImage(const fs::path&)>;

// Runs make over every file on threads workers, each taking the next file; the seconds taken
// and how many thumbnails were not within kSize x kSize (should be none).
double OnThreads(const std::vector<fs::path>& files, int threads, const Thumbnail& make, int& failures) {
  std::atomic<size_t> next{0};
  std::atomic<int> bad{0};
  std::vector<std::thread> workers;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (size_t i = next++; i < files.size(); i = next++) {
        const QImage image = make(files[i]);
        if (image.isNull() || image.width() > kSize || image.height() > kSize) ++bad;
      }
    });
  for (std::thread& w : workers) w.join();
  failures += bad.load();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void UseCache(const QTemporaryDir& dir) { qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path())); }

bool PluginBound() {
  static const bool bound = [] {
    OrvelGCDMng::InitOrvelGCDMng();
    return OrvelPluginHost::LoadOrvelGCDPlugin(fs::path(ORVEL_GCD_PLUGIN_PATH));
  }();
  return bound;
}

void BM_PluginAgainstDirect(benchmark::State& state) {
  if (!PluginBound()) {
    state.SkipWithError("the plug-in did not load from " ORVEL_GCD_PLUGIN_PATH);
    return;
  }
  const auto& files = Photos();
  const int threads = static_cast<int>(state.range(0));
  const Thumbnail direct = [](const fs::path& file) { return ThumbnailMaker::Make(file, kSize, kSize); };
  const Thumbnail plugin = [](const fs::path& file) { return OrvelGCDMng::OrvelGCDFire(file, kSize, kSize); };
  double directCold = 0, pluginCold = 0, directWarm = 0, pluginWarm = 0;
  int failures = 0;
  // Kept across repetitions, which each run one iteration.
  static bool pluginFirst = false;
  for (auto _ : state) {
    // The cache folders are made and removed outside the timed passes; the order of the two
    // paths alternates so that drifting load falls on both.
    QTemporaryDir directCache, pluginCache;
    auto pass = [&](const Thumbnail& make, const QTemporaryDir& cache, double& cold, double& warm) {
      UseCache(cache);
      cold += OnThreads(files, threads, make, failures);
      warm += OnThreads(files, threads, make, failures);
    };
    if (pluginFirst) pass(plugin, pluginCache, pluginCold, pluginWarm);
    pass(direct, directCache, directCold, directWarm);
    if (!pluginFirst) pass(plugin, pluginCache, pluginCold, pluginWarm);
    pluginFirst = !pluginFirst;
  }
  if (failures > 0) {
    state.SkipWithError("some thumbnails were missing or too large");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["direct_cold_ms"] = directCold * 1000 / n;
  state.counters["plugin_cold_ms"] = pluginCold * 1000 / n;
  state.counters["direct_warm_ms"] = directWarm * 1000 / n;
  state.counters["plugin_warm_ms"] = pluginWarm * 1000 / n;
  state.counters["plugin/direct"] = pluginCold / directCold;
  state.counters["plugin_warm/direct_warm"] = pluginWarm / directWarm;
  state.counters["cold/warm_direct"] = directCold / directWarm;
  state.counters["cold/warm_plugin"] = pluginCold / pluginWarm;
}
BENCHMARK(BM_PluginAgainstDirect)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Joins the plug-in's threads before the program's statics go.
  OrvelGCDMng::TerminateOrvelGCDMng();
  return 0;
}
