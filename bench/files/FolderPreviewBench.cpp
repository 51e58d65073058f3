// One folder composite of four photos at 128 and 256 pixels with the thumbnails already cached,
// against the same drawing without the frames' shadows. With ORVEL_BENCH_PNG_DIR set, the 128
// and 256 composites of a folder of photos and subfolders are saved there as PNGs.
#include "core/Graphics.h"
#include "files/OrvelFile.h"

#include <QApplication>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Icons are rendered by Qt, which needs an application object; it lives until the process ends.
void EnsureApplication() {
  // QApplication keeps a reference to argc and the argv pointer, so all three are static and
  // outlive this call.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Qt picks its platform plugin while the application is constructed, so the variable has to be
    // set first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

QString Name(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

// The seed shifts red by 60 and green by 30 per photo so the pictures differ, and the mask wraps
// each channel at 256: with seed 1, x = 1400 gives red 200 + 60 = 260, stored as 4.
void WritePhoto(const fs::path& file, int seed) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = qRgb((x / 7 + seed * 60) & 255, (y / 5 + seed * 30) & 255, (x + y) & 255);
  }
  QImageWriter writer(Name(file), "jpeg");
  writer.setQuality(90);
  writer.write(image);
}

struct Fixture {
  QTemporaryDir cache;
  QTemporaryDir root;
  fs::path photos;  // four photos
  fs::path mixed;   // three photos and two subfolders

  Fixture() {
    // This has to run before the first preview, so that thumbnails land in the temporary folder
    // and not in the user's own cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const fs::path base = QFile::encodeName(root.path()).toStdString();
    photos = base / "photos";
    mixed = base / "mixed";
    fs::create_directories(photos);
    fs::create_directories(mixed / "sub1");
    fs::create_directories(mixed / "sub2");
    for (int i = 0; i < 4; ++i) WritePhoto(photos / ("p" + std::to_string(i) + ".jpg"), i);
    for (int i = 0; i < 3; ++i) fs::copy_file(photos / ("p" + std::to_string(i) + ".jpg"), mixed / ("p" + std::to_string(i) + ".jpg"));
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Needs the application object first. The flag is set before drawing, so the library's repeated
// calls of the benchmark function save nothing more; with the variable unset or empty it returns
// without building the fixture.
void SavePngsOnce() {
  static bool saved = false;
  const QByteArray dir = qgetenv("ORVEL_BENCH_PNG_DIR");
  if (saved || dir.isEmpty()) return;
  saved = true;
  auto folder = MakeFile<OrvelFile>(Shared().mixed);
  for (int size : {128, 256})
    folder->PreviewFolder(size, size).save(QString::fromLocal8Bit(dir) + QStringLiteral("/folder-preview-%1.png").arg(size));
}

void BM_PreviewFolder(benchmark::State& state) {
  EnsureApplication();
  SavePngsOnce();
  const int size = static_cast<int>(state.range(0));
  auto folder = MakeFile<OrvelFile>(Shared().photos);
  benchmark::DoNotOptimize(folder->PreviewFolder(size, size));  // fills the thumbnail cache
  for (auto _ : state) benchmark::DoNotOptimize(folder->PreviewFolder(size, size));
}
BENCHMARK(BM_PreviewFolder)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// The same listing, thumbnails, frames, turns and icon, without any shadow.
void BM_SameDrawingWithoutShadow(benchmark::State& state) {
  EnsureApplication();
  const int size = static_cast<int>(state.range(0));
  auto folder = MakeFile<OrvelFile>(Shared().photos);
  // Repeated here because a command-line filter may run this benchmark without the other one.
  benchmark::DoNotOptimize(folder->PreviewFolder(size, size));
  for (auto _ : state) {
    std::vector<fs::path> stack;
    for (const auto& entry : fs::directory_iterator(Shared().photos)) stack.push_back(entry.path());
    // Directory order is unspecified; sorting gives each photo the same turn and depth on every
    // pass.
    std::sort(stack.begin(), stack.end());
    QImage result(size, size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
      // The block ends this painter before Graphics draws on the same image, since a QImage takes
      // one active painter at a time.
      QPainter p(&result);
      p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      const double border = size * 0.02;
      // Counts down without the unsigned index wrapping: for four photos n is 3, 2, 1, 0, turned
      // 60, 40, 20 and 0 degrees, so the first name is drawn last, upright and on top.
      for (size_t n = stack.size(); n-- > 0;) {
        const QImage thumbnail = MakeFile<OrvelFile>(stack[n])->Preview(int(size * 0.7), int(size * 0.7), false);
        QImage onWhite(thumbnail.size(), QImage::Format_ARGB32_Premultiplied);
        onWhite.fill(Qt::white);
        // The temporary painter is gone at the end of the statement, before onWhite is itself
        // drawn; transparent parts of the thumbnail come out white.
        QPainter(&onWhite).drawImage(0, 0, thumbnail);
        p.save();
        p.translate(size * 0.5, size * 0.5);
        p.rotate(n * 20.0);
        const double w = onWhite.width(), h = onWhite.height();
        // The origin is now the picture's centre, so frame and photo turn about it. The border is
        // the total for two sides: at 128 pixels 2.56, or 1.28 on each.
        p.fillRect(QRectF(-(w + border) / 2, -(h + border) / 2, w + border, h + border), Qt::white);
        p.drawImage(QRectF(-w / 2, -h / 2, w, h), onWhite);
        p.restore();
      }
    }
    {
      Graphics g(&result);
      folder->PlotIcon(g, int(size * 0.1), int(size * 0.5), int(size * 0.4), 0);
    }
    benchmark::DoNotOptimize(result);
  }
}
// The same sizes as BM_PreviewFolder, so the results compare pair by pair.
BENCHMARK(BM_SameDrawingWithoutShadow)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
