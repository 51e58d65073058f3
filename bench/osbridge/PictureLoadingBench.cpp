// The main road from a file to pixels: a 24-megapixel JPEG opened upright (orientation 1 and
// 6) against a bare QImageReader decode and against libjpeg-turbo's own djpeg in the same run.
// Wall-clock times (djpeg runs as a child process); peak resident memory is printed as a
// counter after each benchmark.
#include "osbridge/OSLib.h"

#include <exiv2/exiv2.hpp>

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
    auto metadata = Exiv2::ImageFactory::open(file.string());
    metadata->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    metadata->setExifData(exif);
    metadata->writeMetadata();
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

void BM_Djpeg(benchmark::State& state) {
  const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
  if (djpeg.isEmpty()) {
    state.SkipWithError("djpeg not installed (libjpeg-turbo-progs)");
    return;
  }
  const QStringList arguments = {QStringLiteral("-outfile"), QStringLiteral("/dev/null"),
                                 QFile::decodeName(Photo(1).c_str())};
  for (auto _ : state) {
    QProcess process;
    process.start(djpeg, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) state.SkipWithError("djpeg failed");
  }
}
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
