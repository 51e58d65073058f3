// Opening a large folder the way a folder window does (make the folder, Count, Sort) against a
// bare C loop of readdir + lstat over the same folder, the two alternating round by round. The
// counters give both medians and the median ratio.
#include "../support/AlternatingPair.h"
#include "files/OrvelFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder of `count` empty files with camera-like names, made once per size.
fs::path EmptyFiles(int count) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
  auto& dir = folders[count];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    const fs::path root = QFile::encodeName(dir->path()).toStdString();
    static const char* const kExtensions[] = {".JPG", ".jpg", ".png", ".MOV", ".txt"};
    for (int i = 0; i < count; ++i) {
      const int scrambled = int((uint64_t(i) * 2654435761u) % uint64_t(count));
      std::ofstream(root / ((i % 3 ? "IMG_" : "dsc") + std::to_string(scrambled) + kExtensions[i % 5]));
    }
  }
  return QFile::encodeName(dir->path()).toStdString();
}

// The yardstick: every entry read and lstat'ed by its full path; the count of entries seen.
size_t ReaddirLstat(const fs::path& folder) {
  size_t count = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::string path = folder.native() + '/';
  const size_t base = path.size();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    path.resize(base);
    path += name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) ++count;
  }
  ::closedir(dir);
  return count;
}

// The measured path: what a folder window does before its first screen; the folder is dropped
// inside the round, as closing the window would.
int64_t OpenFolder(const fs::path& folder, int64_t key) {
  auto opened = MakeFile<OrvelFolder>(folder);
  const int64_t count = opened->Count();
  opened->Sort(key, OrvelFolder::kOrderAsc);
  return count == opened->Count() ? count : -1;
}

void BM_FolderOpenVsReaddirLstat(benchmark::State& state) {
  const int64_t key = state.range(0);
  const int count = int(state.range(1));
  const fs::path folder = EmptyFiles(count);
  OpenFolder(folder, key);  // the file system's caches warm for both sides
  AlternatingPair::Run(
      state, "open", [&] { return OpenFolder(folder, key) == count; },
      "readdir_lstat", [&] { return ReaddirLstat(folder) == size_t(count); });
}

}  // namespace

// Keys: name (1), size (5), modification date (8).
BENCHMARK(BM_FolderOpenVsReaddirLstat)
    ->ArgsProduct({{OrvelFolder::kSortName, OrvelFolder::kSortSize, OrvelFolder::kSortModified}, {100000}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
