// What counting the live objects costs on the folder-listing hot path: 8 threads each making
// and dropping 100,000 file items for existing paths in a pool of their own, as a listing makes
// them, counted against the same work with counting switched off, alternating in one run.
#include "files/FileItemPool.h"
#include "files/OrvelFile.h"

#include "../support/AlternatingPair.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kThreads = 8;
constexpr int kItems = 100000;
constexpr int kFiles = 1000;

const std::vector<fs::path>& Paths() {
  static QTemporaryDir dir;
  static const std::vector<fs::path> paths = [] {
    std::vector<fs::path> made;
    for (int i = 0; i < kFiles; ++i) {
      made.push_back(fs::path(dir.path().toStdString()) / ("IMG_" + std::to_string(i) + ".jpg"));
      std::ofstream(made.back()) << 'x';
    }
    return made;
  }();
  return paths;
}

// Each thread lists its items a folder's worth at a time and drops them.
bool MakeAndDrop(bool counted) {
  const int64_t before = LiveObjects::Total();
  LiveObjects::SetEnabled(counted);
  const std::vector<fs::path>& paths = Paths();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&paths] {
      auto pool = std::make_shared<FileItemPool>();
      std::vector<std::shared_ptr<OrvelFile>> listed;
      listed.reserve(kFiles);
      for (int i = 0; i < kItems; ++i) {
        listed.push_back(MakePooledFile(pool, paths[i % kFiles], OrvelFile::LookLater{}));
        if (listed.size() == kFiles) listed.clear();
      }
    });
  for (std::thread& thread : threads) thread.join();
  LiveObjects::SetEnabled(true);
  return LiveObjects::Total() == before;
}

void BM_CountedAgainstUncounted(benchmark::State& state) {
  AlternatingPair::Run(
      state, "counted", [] { return MakeAndDrop(true); }, "uncounted", [] { return MakeAndDrop(false); });
}
BENCHMARK(BM_CountedAgainstUncounted)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
