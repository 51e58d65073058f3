// Folder sorting against its yardstick in the same run: std::stable_sort over the same keys read
// beforehand, plus one lstat per item (the existence check every sort makes). The label key,
// one extended-attribute read per item, is reported on its own.
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "osbridge/BasicFileInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A folder of `count` files of varied names, extensions and lengths, made once per size, and
// its file items.
struct Listing {
  std::unique_ptr<QTemporaryDir> dir;
  fs::path root;
  OrvelFolder::FileList items;
};

Listing& Files(int count) {
  static std::map<int, Listing> listings;
  Listing& listing = listings[count];
  if (!listing.dir) {
    listing.dir = std::make_unique<QTemporaryDir>();
    listing.root = QFile::encodeName(listing.dir->path()).toStdString();
    static const char* const kExtensions[] = {".jpg", ".PNG", ".txt", ".gif", ""};
    listing.items.push_back(nullptr);
    for (int i = 0; i < count; ++i) {
      const int scrambled = int((uint64_t(i) * 2654435761u) % uint64_t(count));
      const fs::path file = listing.root / ((i % 2 ? "IMG_" : "doc_") + std::to_string(scrambled) + kExtensions[i % 5]);
      std::ofstream(file) << std::string(size_t(scrambled % 64), 'x');
      listing.items.push_back(MakeFile<OrvelFile>(file));
    }
  }
  return listing;
}

void BM_FolderSort(benchmark::State& state) {
  Listing& listing = Files(int(state.range(1)));
  auto folder = MakeFile<OrvelFolder>();  // a placeholder holds the contents as given
  for (auto _ : state) {
    state.PauseTiming();
    folder->SetContents(std::make_shared<OrvelFolder::FileList>(listing.items), false);
    state.ResumeTiming();
    folder->Sort(state.range(0), OrvelFolder::kOrderAsc);
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// The yardstick: the keys read once, then one lstat per item and a stable sort of (key, index).
void BM_StableSortYardstick(benchmark::State& state) {
  Listing& listing = Files(int(state.range(1)));
  const int64_t key = state.range(0);
  std::vector<std::pair<double, size_t>> numeric;
  std::vector<std::pair<QString, size_t>> text;
  std::vector<fs::path> paths;  // the one lstat per item is taken on a path known in advance
  for (size_t i = 1; i < listing.items.size(); ++i) {
    const fs::path file = listing.items[i]->FolderItem();
    paths.push_back(file);
    struct stat st {};
    ::lstat(file.c_str(), &st);
    if (key == OrvelFolder::kSortName) text.emplace_back(listing.items[i]->DisplayName(), i);
    else if (key == OrvelFolder::kSortSize) numeric.emplace_back(double(st.st_size), i);
    else numeric.emplace_back(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9, i);
  }
  for (auto _ : state) {
    for (const fs::path& file : paths) {
      struct stat st {};
      benchmark::DoNotOptimize(::lstat(file.c_str(), &st));
    }
    auto n = numeric;
    auto t = text;
    std::stable_sort(n.begin(), n.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) {
      return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    benchmark::DoNotOptimize(n.data());
    benchmark::DoNotOptimize(t.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> keys) {
  for (int64_t key : keys)
    for (int64_t count : {10000, 100000}) b->Args({key, count});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FolderSort)->Apply([](auto* b) { Sizes(b, {1, 4, 5, 7, 8, 9, 1000}); });
BENCHMARK(BM_StableSortYardstick)->Apply([](auto* b) { Sizes(b, {1, 5, 8}); });
BENCHMARK(BM_FolderSort)->Name("BM_FolderSortLabel")->Apply([](auto* b) { Sizes(b, {10}); });

BENCHMARK_MAIN();
