// Expanding a folder of 5,000 subfolders in the directory tree (listing the nodes and adding
// their rows), against a plain readdir + lstat loop over the same folder in the same run.
#include "widgets/MivoDirTree.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The application object lives until the process ends (see the icon benchmark).
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

const fs::path& Folder() {
  static QTemporaryDir dir;
  static const fs::path folder = [] {
    const fs::path root = fs::path(QFile::encodeName(dir.path()).toStdString()) / "big";
    for (int i = 0; i < 5000; ++i) fs::create_directories(root / ("folder " + std::to_string(i)));
    return root;
  }();
  return folder;
}

void BM_ReaddirLstat(benchmark::State& state) {
  const fs::path& folder = Folder();
  for (auto _ : state) {
    int64_t folders = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* e = ::readdir(dir)) {
      struct stat st {};
      const std::string path = folder.string() + "/" + e->d_name;
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ++folders;
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(folders);
  }
}
BENCHMARK(BM_ReaddirLstat)->Unit(benchmark::kMillisecond);

void BM_ExpandFolder(benchmark::State& state) {
  EnsureApplication();
  const fs::path folder = Folder();
  MivoDirTree::SetVolumeSource([folder] { return std::vector<fs::path>{folder}; });
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<MivoDirTree>();
    tree->Init(false);
    state.ResumeTiming();
    tree->SetExpanded(0, true);
    state.PauseTiming();
    if (tree->RowCount() != 5001) state.SkipWithError("not every folder was listed");
    tree.reset();
    state.ResumeTiming();
  }
  MivoDirTree::SetVolumeSource(nullptr);
}
BENCHMARK(BM_ExpandFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
