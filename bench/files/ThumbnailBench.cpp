// Square previews of many large JPEGs on 4 threads: cold (empty thumbnail cache) against a bare
// QImageReader::setScaledSize loop, and warm (every thumbnail a cache hit). With
// ORVEL_BENCH_PHOTOS naming a folder of photos (photo-yardstick.sh fills one), also the maker's
// 256-pixel thumbnails per second on all cores against vipsthumbnail over the same files.
#include "files/OrvelFile.h"
#include "files/ThumbnailMaker.h"
#include "../support/BenchPhotos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;
constexpr int kThreads = 4;

QString Name(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

// 200 copies of one 4000 x 3000 photo-like JPEG.
const std::vector<fs::path>& Photos() {
  static QTemporaryDir dir;
  static std::vector<fs::path> files = BenchPhotos::Write(QFile::encodeName(dir.path()).toStdString(), kFiles);
  return files;
}

// Runs work(file) over files on threads workers, each taking the next file.
template <class Work>
void OnThreads(const std::vector<fs::path>& files, int threads, Work work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      for (size_t i = next++; i < files.size(); i = next++) work(files[i]);
    });
  for (std::thread& w : workers) w.join();
}

// An empty thumbnail cache for the scope.
class FreshCache {
 public:
  FreshCache() { qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path())); }

 private:
  QTemporaryDir dir_;
};

void PreviewAll(const std::vector<fs::path>& files, int threads, int size) {
  OnThreads(files, threads, [size](const fs::path& file) {
    benchmark::DoNotOptimize(MakeFile(file)->Preview(size, false, false));
  });
}

void BM_PreviewCold(benchmark::State& state) {
  const auto& files = Photos();
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<FreshCache>();
    state.ResumeTiming();
    PreviewAll(files, kThreads, 128);
  }
  state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PreviewCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PreviewWarm(benchmark::State& state) {
  const auto& files = Photos();
  FreshCache cache;
  PreviewAll(files, kThreads, 128);
  for (auto _ : state) PreviewAll(files, kThreads, 128);
  state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PreviewWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareScaledReader(benchmark::State& state) {
  const auto& files = Photos();
  for (auto _ : state) {
    OnThreads(files, kThreads, [](const fs::path& file) {
      QImageReader reader(Name(file));
      reader.setAutoTransform(true);
      reader.setScaledSize(reader.size().scaled(128, 128, Qt::KeepAspectRatio));
      benchmark::DoNotOptimize(reader.read());
    });
  }
  state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareScaledReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The yardstick: a folder of real photos at 256 pixels on all cores, the maker against
// vipsthumbnail, measured one after the other in the same run.
void BM_PhotoFolderAgainstVips(benchmark::State& state) {
  const QByteArray folder = qgetenv("ORVEL_BENCH_PHOTOS");
  const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
  if (folder.isEmpty() || vips.isEmpty()) {
    state.SkipWithError("run bench/files/photo-yardstick.sh (needs ORVEL_BENCH_PHOTOS and vipsthumbnail)");
    return;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder.toStdString()))
    if (entry.path().extension() == ".jpg") files.push_back(entry.path());
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  double makerSeconds = 0, vipsSeconds = 0;
  for (auto _ : state) {
    {
      FreshCache cache;
      const auto start = std::chrono::steady_clock::now();
      OnThreads(files, cores, [](const fs::path& file) { benchmark::DoNotOptimize(ThumbnailMaker::Make(file, 256, 256)); });
      makerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    {
      QTemporaryDir out;
      const auto start = std::chrono::steady_clock::now();
      std::vector<std::unique_ptr<QProcess>> processes;
      for (int c = 0; c < cores; ++c) {
        QStringList args{QStringLiteral("-s"), QStringLiteral("256"), QStringLiteral("-o"),
                         out.path() + QStringLiteral("/%s.jpg")};
        for (size_t i = c; i < files.size(); i += cores) args << Name(files[i]);
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(vips, args);
      }
      for (auto& p : processes) p->waitForFinished(600000);
      vipsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  const double n = static_cast<double>(files.size() * state.iterations());
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["maker/s"] = n / makerSeconds;
  state.counters["vips/s"] = n / vipsSeconds;
  state.counters["ratio"] = vipsSeconds / makerSeconds;
}
BENCHMARK(BM_PhotoFolderAgainstVips)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
