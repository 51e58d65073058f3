// A pickup of 1000 entries losing 500 of them one by one, each removal saving the whole file,
// against writing the same 500 file contents with QSaveFile. Both report the time of one save.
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

void BM_PickupSaveAfterRemoval(benchmark::State& state) {
  for (auto _ : state) {
    auto pickup = FullPickup();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRemovals; ++i) pickup->RemoveFromPickupByNum(Position(i, pickup->Count()));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / kRemovals);
  }
}
BENCHMARK(BM_PickupSaveAfterRemoval)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

void BM_QSaveFileSameBytes(benchmark::State& state) {
  std::vector<QByteArray> contents;  // the pickup file after each removal
  {
    auto pickup = FullPickup();
    for (int i = 0; i < kRemovals; ++i) {
      pickup->RemoveFromPickupByNum(Position(i, pickup->Count()));
      contents.push_back(TextFileIO::ReadAll(Shared().Pickup()).value_or(QByteArray()));
    }
  }
  const QString name = QFile::decodeName(QByteArray::fromStdString(Shared().Pickup().native())) + QStringLiteral(".copy");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray& bytes : contents) {
      QSaveFile out(name);
      out.open(QIODevice::WriteOnly);
      out.write(bytes);
      out.commit();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / kRemovals);
  }
}
BENCHMARK(BM_QSaveFileSameBytes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
