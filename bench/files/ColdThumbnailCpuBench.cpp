// CPU time per cold thumbnail of a progressive 20-megapixel JPEG, this build against another
// (an older commit, built by cold-thumbnail-then.sh), in turn in one run. Each side is its tree's
// cold_thumbnail_driver: a process that sets its allocator as its program starts, binds its
// thumbnail plug-in and makes the previews of the same files from an empty thumbnail cache, as a
// folder viewer's workers ask for them. The figure is the driver's own CPU time (user + system,
// every thread) over its thumbnails; start-up is not counted. Without ORVEL_BENCH_THEN_DRIVER the
// benchmark stops with an error that names the script. ORVEL_BENCH_NOW_DRIVER puts another
// tree's driver in this build's place (two older commits against each other).
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"

#include <QByteArray>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 16;
constexpr int kWidth = 5472;
constexpr int kHeight = 3648;

QString Name(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

// kFiles copies of one progressive 5472 x 3648 photo (4:2:0, as cameras and Qt write them), each
// its own cache entry; read once, so that they come from the page cache.
const std::vector<fs::path>& ProgressivePhotos() {
  static QTemporaryDir dir;
  static std::vector<fs::path> files = [] {
    const fs::path first = fs::path(QFile::encodeName(dir.path()).toStdString()) / "progressive_0.jpg";
    QImageWriter writer(Name(first), "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(BenchPhotos::Photo(kWidth, kHeight))) return std::vector<fs::path>{};
    std::vector<fs::path> copies = BenchPhotos::Copies(first.parent_path(), "progressive", kFiles, first);
    for (const fs::path& file : copies) {
      QFile in(Name(file));
      if (in.open(QIODevice::ReadOnly)) benchmark::DoNotOptimize(in.readAll());
    }
    return copies;
  }();
  return files;
}

struct DriverRun {
  double cpuPerThumbnail = 0;  // seconds
  double peakMiB = 0;
};

// One run of a driver over the files at size, from an empty thumbnail cache; nothing when the
// driver failed or made fewer thumbnails than files.
std::optional<DriverRun> RunDriver(const QString& driver, int size, const std::vector<fs::path>& files) {
  QTemporaryDir cache;
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
  process.setProcessEnvironment(environment);
  QStringList arguments{QString::number(size)};
  for (const fs::path& file : files) arguments << Name(file);
  process.start(driver, arguments);
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(driver), process.readAllStandardError().constData());
    return std::nullopt;
  }
  std::istringstream out(process.readAllStandardOutput().toStdString());
  std::string cpuKey, countKey, peakKey;
  double cpu = 0;
  int count = 0;
  long peakKiB = 0;
  out >> cpuKey >> cpu >> countKey >> count >> peakKey >> peakKiB;
  if (cpuKey != "cpu_s" || count != static_cast<int>(files.size())) return std::nullopt;
  return DriverRun{cpu / count, double(peakKiB) / 1024.0};
}

// Counters: now_ms and then_ms, the median CPU milliseconds per thumbnail of each side; ratio,
// the median of the rounds' now / then; now_peak_MB and then_peak_MB, the drivers' median peak
// resident memory.
void BM_ColdProgressiveThumbnailCpu(benchmark::State& state) {
  const QString then = qEnvironmentVariable("ORVEL_BENCH_THEN_DRIVER");
  if (then.isEmpty()) {
    state.SkipWithError("run bench/files/cold-thumbnail-then.sh (ORVEL_BENCH_THEN_DRIVER names the older driver)");
    return;
  }
  const QString now = qEnvironmentVariable("ORVEL_BENCH_NOW_DRIVER", QStringLiteral(ORVEL_COLD_THUMBNAIL_DRIVER));
  const std::vector<fs::path>& files = ProgressivePhotos();
  if (files.empty()) {
    state.SkipWithError("the progressive photo was not written");
    return;
  }
  const int size = static_cast<int>(state.range(0));
  std::vector<double> nowPeaks, thenPeaks;
  const auto side = [&](const QString& driver, std::vector<double>& peaks) -> std::optional<double> {
    const std::optional<DriverRun> run = RunDriver(driver, size, files);
    if (!run) return std::nullopt;
    peaks.push_back(run->peakMiB);
    return run->cpuPerThumbnail;
  };
  AlternatingPair::Run(
      state, "now", [&] { return side(now, nowPeaks); }, "then",
      [&] { return side(then, thenPeaks); }, AlternatingPair::Order::Alternate);
  state.counters["now_peak_MB"] = AlternatingPair::Median(nowPeaks);
  state.counters["then_peak_MB"] = AlternatingPair::Median(thenPeaks);
  state.counters.erase("peak_rss_MB");  // the benchmark's own, not the drivers'
}
BENCHMARK(BM_ColdProgressiveThumbnailCpu)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
