// Copying and deleting a tree of 10,000 small files in three levels (10 folders of 10 folders
// of 100 files), each next to the standard library doing the same work on the same tree in the
// same run: std::filesystem::copy (recursive, links copied as links) and remove_all. Our copy
// does more per file (a temporary name renamed into place without replacing, the user.*
// attributes, the times), so compare the pairs rather than absolute times.
#include "fileops/FileAction.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 100;

// The work folder, holding the source tree "src", made once.
const fs::path& Work() {
  static std::unique_ptr<QTemporaryDir> dir;
  static fs::path root;
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    root = QFile::encodeName(dir->path()).toStdString();
    const std::string content(200, 'x');
    for (int a = 0; a < kFolders; ++a) {
      for (int b = 0; b < kFolders; ++b) {
        const fs::path folder = root / "src" / ("a" + std::to_string(a)) / ("b" + std::to_string(b));
        fs::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f) std::ofstream(folder / ("IMG_" + std::to_string(f) + ".jpg")) << content;
      }
    }
  }
  return root;
}

// A fresh copy of the source tree to delete, made outside the timing.
fs::path FreshCopy(benchmark::State& state) {
  state.PauseTiming();
  const fs::path copy = Work() / "victim";
  fs::remove_all(copy);
  fs::copy(Work() / "src", copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  state.ResumeTiming();
  return copy;
}

void Clear(benchmark::State& state, const fs::path& target) {
  state.PauseTiming();
  fs::remove_all(target);
  state.ResumeTiming();
}

void BM_CopyFolderTo(benchmark::State& state) {
  const fs::path target = Work() / "copy";
  for (auto _ : state) {
    Clear(state, target);
    if (FileAction::CopyFolderTo(Work() / "src", target) != 0) state.SkipWithError("copy failed");
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_CopyFolderTo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StdFilesystemCopy(benchmark::State& state) {
  const fs::path target = Work() / "copy";
  for (auto _ : state) {
    Clear(state, target);
    fs::copy(Work() / "src", target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_StdFilesystemCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeleteFolder(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path victim = FreshCopy(state);
    if (FileAction::DeleteFolder(victim, false) != 0) state.SkipWithError("delete failed");
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_DeleteFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StdFilesystemRemoveAll(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path victim = FreshCopy(state);
    fs::remove_all(victim);
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFolders * kFilesPerFolder);
}
BENCHMARK(BM_StdFilesystemRemoveAll)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
