// A pickup of 1000 entries losing 500 of them one by one, each removal saving the whole file,
// against writing the same bytes with QSaveFile right after each save. Both report the time of
// one save.
//
// The two writes alternate rather than run as two phases: on some file systems the cost of
// making a file grows with the files deleted in the last seconds (ext4 without a journal skips
// recently freed inodes), so a phase run second would meet a different file system than the
// first.
#include "core/TextFileIO.h"
#include "files/OrvelFolder.h"
#include "files/OrvelPickUpFolder.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 1000;
constexpr int kRemovals = 500;

struct Fixture {
  QTemporaryDir config;
  QTemporaryDir root;
  std::vector<fs::path> files;

  Fixture() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    OrvelFile::RegisterClass();
    OrvelFolder::RegisterClass();
    OrvelPickUpFolder::RegisterClass();
    const fs::path base = QFile::encodeName(root.path()).toStdString();
    fs::create_directories(base / "files");
    for (int i = 0; i < kEntries; ++i) {
      files.push_back(base / "files" / ("photo_" + std::to_string(i) + ".jpg"));
      std::ofstream(files.back()) << i;
    }
    // A real pickup's folders were not changed in the last moment; one that was is read again
    // at every save.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }
  fs::path Pickup() const { return fs::path(QFile::encodeName(root.path()).toStdString()) / "bench.pickup"; }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

std::shared_ptr<OrvelPickUpFolder> FullPickup() {
  fs::remove(Shared().Pickup());
  auto pickup = MakeFile<OrvelPickUpFolder>(Shared().Pickup());
  pickup->MoveFInto(Shared().files);
  return pickup;
}

// The removals both benchmarks make: positions spread over the pickup.
int64_t Position(int i, int64_t count) { return 1 + (int64_t(i) * 7) % count; }

// Reported time: one pickup save. Counters: one QSaveFile write of the same bytes, and the ratio.
void BM_PickupSaveAgainstQSaveFile(benchmark::State& state) {
  const QString copy = QFile::decodeName(QByteArray::fromStdString(Shared().Pickup().native())) + QStringLiteral(".copy");
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    Clock::duration pickupTime{}, saveFileTime{};
    auto pickup = FullPickup();
    for (int i = 0; i < kRemovals; ++i) {
      const auto start = Clock::now();
      pickup->RemoveFromPickupByNum(Position(i, pickup->Count()));
      pickupTime += Clock::now() - start;

      const QByteArray bytes = TextFileIO::ReadAll(Shared().Pickup()).value_or(QByteArray());
      const auto copyStart = Clock::now();
      QSaveFile out(copy);
      out.open(QIODevice::WriteOnly);
      out.write(bytes);
      out.commit();
      saveFileTime += Clock::now() - copyStart;
    }
    const double pickupSeconds = std::chrono::duration<double>(pickupTime).count() / kRemovals;
    const double saveFileSeconds = std::chrono::duration<double>(saveFileTime).count() / kRemovals;
    state.SetIterationTime(pickupSeconds);
    state.counters["qsavefile_us"] = saveFileSeconds * 1e6;
    state.counters["ratio"] = pickupSeconds / saveFileSeconds;
  }
}
BENCHMARK(BM_PickupSaveAgainstQSaveFile)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
