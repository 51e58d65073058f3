// Costs of resolving alias strings: the path still there, a rename found in a large folder, and a
// file that is gone, which walks the whole entry budget before giving up.
#include "core/ErrMng.h"
#include "osbridge/AliasMng.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

struct Fixture {
  QTemporaryDir dir;
  fs::path root = QFile::encodeName(dir.path()).toStdString();
};

// root/p/d holds `count` files; root/p/other holds more than the walk's budget, so a missing
// file costs the full walk.
Fixture& Tree(int count) {
  static std::map<int, std::unique_ptr<Fixture>> trees;
  auto& tree = trees[count];
  if (!tree) {
    tree = std::make_unique<Fixture>();
    fs::create_directories(tree->root / "p" / "d");
    fs::create_directories(tree->root / "p" / "other");
    for (int i = 0; i < count; ++i) std::ofstream(tree->root / "p" / "d" / ("img_" + std::to_string(i) + ".jpg"));
    for (int i = 0; i < 11000; ++i) std::ofstream(tree->root / "p" / "other" / ("x" + std::to_string(i)));
  }
  return *tree;
}

void BM_ResolveByPath(benchmark::State& state) {
  const fs::path file = Tree(static_cast<int>(state.range(0))).root / "p" / "d" / "img_0.jpg";
  const QByteArray alias = AliasMng::CreateAlias(file);
  for (auto _ : state) benchmark::DoNotOptimize(AliasMng::ResolveAlias(alias, false));
}
BENCHMARK(BM_ResolveByPath)->Arg(1000);

void BM_ResolveRenamed(benchmark::State& state) {
  const fs::path folder = Tree(static_cast<int>(state.range(0))).root / "p" / "d";
  const fs::path file = folder / "img_0.jpg";
  const QByteArray alias = AliasMng::CreateAlias(file);
  fs::rename(file, folder / "zz_renamed.jpg");
  for (auto _ : state) benchmark::DoNotOptimize(AliasMng::ResolveAlias(alias, false));
  fs::rename(folder / "zz_renamed.jpg", file);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveRenamed)->Arg(1000)->Arg(10000);

void BM_ResolveGone(benchmark::State& state) {
  const fs::path file = Tree(static_cast<int>(state.range(0))).root / "p" / "d" / "gone.jpg";
  std::ofstream{file};
  const QByteArray alias = AliasMng::CreateAlias(file);
  fs::remove(file);
  ErrMng::SetSyslogSink([](int, const QString&) {});  // one line per miss is not the cost here
  for (auto _ : state) benchmark::DoNotOptimize(AliasMng::ResolveAlias(alias, false));
  ErrMng::SetSyslogSink(nullptr);
}
BENCHMARK(BM_ResolveGone)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
