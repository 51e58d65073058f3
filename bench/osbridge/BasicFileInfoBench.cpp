// Listing-path costs: sorted children of a large folder, the bounded count with the limit the
// duplicate command uses, and the picture test by name.
#include "osbridge/BasicFileInfo.h"
#include "osbridge/FileFacts.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder of `count` files with mixed-case names, made once per size.
fs::path Folder(int count) {
  // The library calls a benchmark function several times while it settles the iteration count, so
  // the static map keeps each folder for the whole process; benchmarks asking for the same count
  // share it and must not change its files.
  static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
  auto& dir = folders[count];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    const fs::path root = QFile::encodeName(dir->path()).toStdString();
    for (int i = 0; i < count; ++i) {
      // 7919 is prime, so for a count it doesn't divide, the numbers are a permutation of 0 to
      // count - 1, created out of order. With 1000 files, i = 1, 2, 3 give IMG_919.jpg,
      // img_838.jpg, IMG_757.PNG. The product overflows int once i passes 271,181.
      const std::string name = (i % 2 ? "IMG_" : "img_") + std::to_string((i * 7919) % count) +
                               (i % 3 ? ".jpg" : ".PNG");
      std::ofstream(root / name) << 'x';
    }
  }
  return QFile::encodeName(dir->path()).toStdString();
}

void BM_GetChildren(benchmark::State& state) {
  const fs::path folder = Folder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BasicFileInfo::FInfo_GetChildren(folder));
  // Counts files rather than listings, so the rates of both sizes compare per file.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetChildren)->Arg(1000)->Arg(10000);

void BM_CountFileWithLimit(benchmark::State& state) {
  const fs::path folder = Folder(10000);
  for (auto _ : state)
    benchmark::DoNotOptimize(BasicFileInfo::FInfo_CountFile(folder, state.range(0)));
}
BENCHMARK(BM_CountFileWithLimit)->Arg(100)->Arg(10000);

void BM_IsImageFile(benchmark::State& state) {
  const fs::path item = "/home/user/Pictures/2024/IMG_1234.JPG";
  for (auto _ : state) benchmark::DoNotOptimize(BasicFileInfo::FInfo_IsImageFile(item));
}
BENCHMARK(BM_IsImageFile);

void BM_FactsOfOneFile(benchmark::State& state) {
  // Listed before the loop, so neither making the folder nor sorting it is timed.
  const fs::path item = BasicFileInfo::FInfo_GetChildren(Folder(1000)).front();
  // One iteration asks all three facts, so the reported time is their sum.
  for (auto _ : state) {
    benchmark::DoNotOptimize(FileFacts::IsVisible(item));
    benchmark::DoNotOptimize(FileFacts::ModificationDate(item));
    benchmark::DoNotOptimize(FileFacts::Length(item));
  }
}
BENCHMARK(BM_FactsOfOneFile);

}  // namespace

BENCHMARK_MAIN();
