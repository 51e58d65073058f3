// Atomic whole-file writes into a crowded folder against the same into an empty one: a batch of
// 200 writes of 4 KB each into a folder of 0 or 100,000 files. The first write into a folder in
// a run lists it once for what killed writers left; the figure of each batch holds that listing
// (the first batch) spread over the batches measured.
#include "core/TextFileIO.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 200;

// A fresh folder under the system's temporary folder holding that many empty files.
fs::path CrowdedFolder(int64_t files) {
  std::string pattern = (fs::temp_directory_path() / "orvel-bench-XXXXXX").native();
  if (!::mkdtemp(pattern.data())) std::abort();
  const fs::path folder(pattern);
  for (int64_t i = 0; i < files; ++i) {
    const std::string name = (folder / ("photo_" + std::to_string(i) + ".jpg")).native();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
  }
  return folder;
}

void BM_WriteAtomicBatch(benchmark::State& state) {
  const fs::path folder = CrowdedFolder(state.range(0));
  const QByteArray bytes(4096, 'p');
  for (auto _ : state) {
    for (int i = 0; i < kWrites; ++i)
      if (!TextFileIO::WriteAtomic(folder / ("picture_" + std::to_string(i) + ".jpg"), bytes)) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
  std::error_code unused;
  fs::remove_all(folder, unused);
}
BENCHMARK(BM_WriteAtomicBatch)->Arg(0)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
