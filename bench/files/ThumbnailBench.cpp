// Square previews of many large JPEGs on 4 threads: cold (empty thumbnail cache; the same photos
// with a Display P3 profile too, each thumbnail converted to sRGB) against a bare
// QImageReader::setScaledSize loop, and warm (every thumbnail a cache hit). A camera folder's
// cell thumbnails on every core, cold, against the plain decoding path and against djpeg at 1/8
// scale (libjpeg-turbo's floor), in turn; the cache entries' PNG at the fast zlib level against
// Qt's default level, and the maker's cache entry against the cold thumbnail it stores. With ORVEL_BENCH_PHOTOS naming a folder of photos (photo-yardstick.sh fills
// one), also the maker's 256-pixel thumbnails per second on all cores against vipsthumbnail.
#include "files/OrvelFile.h"
#include "files/ThumbnailMaker.h"
#include "osbridge/PngEncoder.h"
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"

#include <QBuffer>
#include <QColorSpace>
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
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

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

// The same 200 copies with the photo's colours in Display P3 and the profile embedded: each
// thumbnail is converted to sRGB.
const std::vector<fs::path>& P3Photos() {
  static QTemporaryDir dir;
  static std::vector<fs::path> files = [] {
    const fs::path first = fs::path(QFile::encodeName(dir.path()).toStdString()) / "p3_0.jpg";
    QImage photo = BenchPhotos::Photo(4000, 3000);
    photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    BenchPhotos::WriteJpeg(first, photo);
    return BenchPhotos::Copies(first.parent_path(), "p3", kFiles, first);
  }();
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

void PreviewCold(benchmark::State& state, const std::vector<fs::path>& files) {
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<FreshCache>();
    state.ResumeTiming();
    PreviewAll(files, kThreads, 128);
  }
  state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PreviewCold(benchmark::State& state) { PreviewCold(state, Photos()); }
BENCHMARK(BM_PreviewCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PreviewColdP3(benchmark::State& state) { PreviewCold(state, P3Photos()); }
BENCHMARK(BM_PreviewColdP3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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

int Cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// 200 photos of a camera: half with EXIF thumbnails, some of those padded.
const std::vector<fs::path>& CameraFolder() {
  static QTemporaryDir dir;
  static std::vector<fs::path> files =
      BenchPhotos::WriteCameraFolder(QFile::encodeName(dir.path()).toStdString(), kFiles);
  return files;
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cost {
  double wall = 0;
  double cpu = 0;
  bool ok = true;
};

// Runs work on every core, measuring the wall time and the CPU time of who (this process, or the
// children it waited for).
template <class Work>
Cost Measure(int who, Work work) {
  const double cpu = CpuSeconds(who);
  const auto start = std::chrono::steady_clock::now();
  Cost cost;
  cost.ok = work();
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.cpu = CpuSeconds(who) - cpu;
  return cost;
}

// The cell thumbnails of every file from an empty cache, as a thumbnail grid asks for them.
bool CellThumbnails(const std::vector<fs::path>& files, int size, ThumbnailMaker::JpegPath path) {
  FreshCache cache;
  ThumbnailMaker::SetJpegPath(path);
  std::atomic<bool> ok{true};
  OnThreads(files, Cores(), [&](const fs::path& file) {
    if (MakeFile(file)->Preview(size, false, false).isNull()) ok = false;
  });
  ThumbnailMaker::SetJpegPath(ThumbnailMaker::JpegPath::Reduced);
  return ok;
}

// libjpeg-turbo's own command at its smallest scale, one process per file.
bool Djpeg(const std::vector<fs::path>& files) {
  static const QByteArray djpeg = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("djpeg")));
  if (djpeg.isEmpty()) return false;
  std::atomic<bool> ok{true};
  OnThreads(files, Cores(), [&](const fs::path& file) {
    std::string program = djpeg.toStdString(), scale = "-scale", eighth = "1/8", out = "-outfile", null = "/dev/null",
                input = file.native();
    char* argv[] = {program.data(), scale.data(), eighth.data(), out.data(), null.data(), input.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ok = false;
  });
  return ok;
}

// Reduced path, plain path and djpeg in turn each round (the order turning round by round), so
// that all three meet the same load. Counters: median wall and CPU time of each, the median
// per-round ratios, and the share of files decoded (the rest came from embedded thumbnails).
void BM_CameraFolderCellThumbnails(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto& files = CameraFolder();
  for (const fs::path& file : files) {  // into the page cache, as a browsed folder would be
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(bytes);
  }
  std::vector<double> reducedWall, plainWall, djpegWall, reducedCpu, plainCpu, djpegCpu, cpuRatio, speedup;
  uint64_t decoded = 0;
  int round = 0;
  for (auto _ : state) {
    Cost reduced, plain, floor;
    const auto runReduced = [&] {
      const uint64_t before = ThumbnailMaker::PictureDecodes();
      reduced = Measure(RUSAGE_SELF, [&] { return CellThumbnails(files, size, ThumbnailMaker::JpegPath::Reduced); });
      decoded = ThumbnailMaker::PictureDecodes() - before;
    };
    const auto runPlain = [&] {
      plain = Measure(RUSAGE_SELF, [&] { return CellThumbnails(files, size, ThumbnailMaker::JpegPath::Plain); });
    };
    const auto runDjpeg = [&] { floor = Measure(RUSAGE_CHILDREN, [&] { return Djpeg(files); }); };
    switch (round++ % 3) {
      case 0: runReduced(), runPlain(), runDjpeg(); break;
      case 1: runPlain(), runDjpeg(), runReduced(); break;
      default: runDjpeg(), runReduced(), runPlain(); break;
    }
    if (!reduced.ok || !plain.ok || !floor.ok) {
      state.SkipWithError(floor.ok ? "a thumbnail failed" : "djpeg failed or is missing (libjpeg-turbo-progs)");
      return;
    }
    reducedWall.push_back(reduced.wall), plainWall.push_back(plain.wall), djpegWall.push_back(floor.wall);
    reducedCpu.push_back(reduced.cpu), plainCpu.push_back(plain.cpu), djpegCpu.push_back(floor.cpu);
    cpuRatio.push_back(reduced.cpu / floor.cpu);
    speedup.push_back(plain.wall / reduced.wall);
    state.SetIterationTime(reduced.wall + plain.wall + floor.wall);
  }
  using AlternatingPair::Median;
  state.counters["reduced_ms"] = Median(reducedWall) * 1e3;
  state.counters["plain_ms"] = Median(plainWall) * 1e3;
  state.counters["djpeg_ms"] = Median(djpegWall) * 1e3;
  state.counters["reduced_cpu_s"] = Median(reducedCpu);
  state.counters["plain_cpu_s"] = Median(plainCpu);
  state.counters["djpeg_cpu_s"] = Median(djpegCpu);
  state.counters["cpu_reduced/djpeg"] = Median(cpuRatio);
  state.counters["wall_plain/reduced"] = Median(speedup);
  state.counters["decoded_share"] = double(decoded) / double(files.size());
  state.counters["threads"] = Cores();
}
BENCHMARK(BM_CameraFolderCellThumbnails)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The cache entries' PNG: zlib's fast level (what the maker writes) against Qt's default level,
// in turn, over the thumbnails of the camera folder's kinds of photo. Counters: the median time
// per entry of each and the mean sizes.
void BM_CacheEntryPngLevel(benchmark::State& state) {
  const auto& files = CameraFolder();
  std::vector<QImage> thumbnails;
  FreshCache cache;
  for (size_t i = 0; i < files.size(); i += files.size() / 10) thumbnails.push_back(ThumbnailMaker::Make(files[i], 128, 128));
  const auto encode = [&](int quality, qint64& bytes) {
    bytes = 0;
    for (const QImage& thumbnail : thumbnails) {
      QByteArray data;
      QBuffer buffer(&data);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "png");
      if (quality >= 0) writer.setQuality(quality);
      if (!writer.write(thumbnail)) return false;
      bytes += data.size();
    }
    return true;
  };
  qint64 fastBytes = 0, defaultBytes = 0;
  AlternatingPair::Run(
      state, "fast_level", [&] { return encode(85, fastBytes); }, "default_level", [&] { return encode(-1, defaultBytes); });
  const double n = double(thumbnails.size());
  state.counters["fast_level_ms"] = state.counters["fast_level_ms"] / n;
  state.counters["default_level_ms"] = state.counters["default_level_ms"] / n;
  state.counters["fast_bytes"] = double(fastBytes) / n;
  state.counters["default_bytes"] = double(defaultBytes) / n;
}
BENCHMARK(BM_CacheEntryPngLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// A cache entry's PNG as the maker encodes it against the cold thumbnail it stores (the picture
// step alone, ThumbnailMaker::Decode), in turn, over the camera folder's kinds of photo at the
// bucket's size. ratio is the entry's time over the thumbnail's: what the cache adds to a cold
// thumbnail, beside the write itself; target is the most it may be.
void BM_CacheEntryAgainstColdThumbnail(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto& files = CameraFolder();
  std::vector<fs::path> sample;
  for (size_t i = 0; i < files.size(); i += files.size() / 10) sample.push_back(files[i]);
  std::vector<QImage> thumbnails;
  for (const fs::path& file : sample) thumbnails.push_back(ThumbnailMaker::Decode(file, size, size));
  qint64 bytes = 0;
  AlternatingPair::Run(
      state, "entry",
      [&] {
        bytes = 0;
        for (const QImage& thumbnail : thumbnails) {
          QByteArray data;
          QBuffer buffer(&data);
          buffer.open(QIODevice::WriteOnly);
          if (!PngEncoder::Encode(thumbnail, buffer, nullptr, nullptr, {}, PngEncoder::Use::CacheEntry)) return false;
          bytes += data.size();
        }
        return true;
      },
      "cold_thumbnail",
      [&] {
        for (const fs::path& file : sample)
          if (ThumbnailMaker::Decode(file, size, size).isNull()) return false;
        return true;
      });
  state.counters["entry_bytes"] = double(bytes) / double(thumbnails.size());
  state.counters["target"] = 0.10;
}
BENCHMARK(BM_CacheEntryAgainstColdThumbnail)->Arg(128)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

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
