// The main road from a file to pixels: a 24-megapixel JPEG opened upright (orientation 1 and
// 6) against a bare QImageReader decode and against libjpeg-turbo's own djpeg in the same run.
// Wall-clock times (djpeg runs as a child process); peak resident memory is printed as a
// counter after each benchmark. The *Vs* benchmarks alternate the measured path and its
// yardstick round by round and give the median ratio.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "osbridge/OSLib.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like 6000 x 4000 JPEG (smooth gradients with fine detail) tagged with orientation,
// made once per orientation.
fs::path Photo(int orientation) {
  static QTemporaryDir dir;
  static std::map<int, fs::path> files;
  auto& file = files[orientation];
  if (file.empty()) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < kWidth; ++x)
        line[x] = qRgb((x * 255) / kWidth, (y * 255) / kHeight, ((x ^ y) * 37 + x * y / 97) & 0xff);
    }
    file = QFile::encodeName(dir.path() + QStringLiteral("/photo%1.jpg").arg(orientation)).toStdString();
    QImageWriter writer(QFile::decodeName(file.c_str()), "jpeg");
    writer.setQuality(90);
    writer.write(image);
    BenchPhotos::SetOrientation(file, orientation);
  }
  return file;
}

void ReportPeak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OpenAsPictureUpright(benchmark::State& state) {
  const fs::path file = Photo(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
    if (picture.isNull()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture.constBits());
  }
  ReportPeak(state);
}
BENCHMARK(BM_OpenAsPictureUpright)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareQImageReader(benchmark::State& state) {
  const QString path = QFile::decodeName(Photo(1).c_str());
  for (auto _ : state) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.constBits());
  }
  ReportPeak(state);
}
BENCHMARK(BM_BareQImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// libjpeg-turbo's own decoder on the orientation-1 photo, as a child process; false when it is
// missing or failed.
bool RunDjpeg() {
  static const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
  if (djpeg.isEmpty()) return false;
  QProcess process;
  process.start(djpeg, {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), QFile::decodeName(Photo(1).c_str())});
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void BM_Djpeg(benchmark::State& state) {
  if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()) {
    state.SkipWithError("djpeg not installed (libjpeg-turbo-progs)");
    return;
  }
  for (auto _ : state)
    if (!RunDjpeg()) state.SkipWithError("djpeg failed");
}
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

bool OpenUpright(const fs::path& file) {
  const QImage picture = OSLib::OpenAsPictureByCoreGraphics(file);
  benchmark::DoNotOptimize(picture.constBits());
  return !picture.isNull();
}

// A phone photo held upright (orientation 6) against the same photo stored upright.
void BM_Orientation6VsOrientation1(benchmark::State& state) {
  const fs::path turned = Photo(6);
  const fs::path upright = Photo(1);
  AlternatingPair::Run(
      state, "orientation6", [&] { return OpenUpright(turned); }, "orientation1", [&] { return OpenUpright(upright); });
}
BENCHMARK(BM_Orientation6VsOrientation1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The orientation-1 photo against djpeg decoding it.
void BM_Orientation1VsDjpeg(benchmark::State& state) {
  if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()) {
    state.SkipWithError("djpeg not installed (libjpeg-turbo-progs)");
    return;
  }
  const fs::path upright = Photo(1);
  AlternatingPair::Run(state, "orientation1", [&] { return OpenUpright(upright); }, "djpeg", RunDjpeg);
}
BENCHMARK(BM_Orientation1VsDjpeg)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
