// Rendering patterns, cached style lookups and framed cell pictures, each beside the plain Qt
// operation it should stay close to.
#include "core/MPicMng.h"
#include "themes/ImagePatt.h"
#include "themes/ImageTemplate.h"
#include "themes/OrvelStyle.h"
#include "themes/OrvelStyleMng.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The folder is made on the first call and removed with its contents when the static is destroyed
// at exit, so the benchmarks can leave their files in it.
QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

fs::path DirPath() { return fs::path(Dir().path().toStdString()); }

void WriteText(const fs::path& path, const QByteArray& text) {
  fs::create_directories(path.parent_path());
  QFile file(QString::fromStdString(path.string()));
  if (file.open(QIODevice::WriteOnly)) file.write(text);
}

// The single white corner pixel keeps the tile from being one flat colour, so a fill really has to
// repeat it.
QImage Tile() {
  QImage tile(4, 4, QImage::Format_ARGB32_Premultiplied);
  tile.fill(Qt::darkGray);
  tile.setPixelColor(0, 0, Qt::white);
  return tile;
}

// A picture with some detail, so that scaling does real work.
QImage Photo() {
  // The remainders keep each channel within 0-255: the pixel at x = 300, y = 10 gets 44, 10 and
  // 3000 % 256 = 184. qRgb gives full alpha, so the values are valid in a premultiplied format as
  // they are.
  QImage photo(640, 480, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  return photo;
}

// A pattern of a 4 x 4 centre alone.
ImagePatt CentrePattern() {
  // Both files are on disk before ImagePatt gets the path, so it does not matter when it reads
  // them. Two benchmarks call this, and the second call writes the same contents over the first.
  const fs::path folder = DirPath() / "patt";
  WriteText(folder / "patt.ppref", "!Format=[PlanePrefs]\n!DocumentName=[Class:ImagePatt]\n!DocumentVersion=[100]\n"
                                   "ImgExtension=[png]\n");
  Tile().save(QString::fromStdString((folder / "5.png").string()));
  return ImagePatt(folder / "patt.ppref");
}

QImage TextureFill(const QImage& tile) {
  QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  // A brush made from an image repeats it, here 480 times across and 270 times down. The temporary
  // painter ends with this statement, so painting is finished before the picture is returned. The
  // picture is allocated in here too, which makes that part of the measured time.
  QPainter(&picture).fillRect(picture.rect(), QBrush(tile));
  return picture;
}

void BM_PattCreateImg(benchmark::State& state) {
  // Built outside the loop, so that writing and loading the pattern's files is not timed.
  const ImagePatt patt = CentrePattern();
  for (auto _ : state) benchmark::DoNotOptimize(patt.CreateImg(1920, 1080));
}
BENCHMARK(BM_PattCreateImg)->Unit(benchmark::kMillisecond);

void BM_TextureFillBaseline(benchmark::State& state) {
  const QImage tile = Tile();
  for (auto _ : state) benchmark::DoNotOptimize(TextureFill(tile));
}
BENCHMARK(BM_TextureFillBaseline)->Unit(benchmark::kMillisecond);

// The two above taken in turns, so that changing load falls on both; "ratio" is the pattern's
// time over the texture fill's (target: at most 2). Qt spreads large fills over its own threads,
// so wall time is what counts here, not the calling thread's CPU time.
void BM_PattAgainstTextureFill(benchmark::State& state) {
  const ImagePatt patt = CentrePattern();
  const QImage tile = Tile();
  using Clock = std::chrono::steady_clock;
  Clock::duration pattern{}, texture{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(patt.CreateImg(1920, 1080));
    // One clock reading ends the pattern's share and starts the texture's, so no time falls
    // between the two.
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(TextureFill(tile));
    // The clock is read here before either sum is updated, which keeps the bookkeeping out of both
    // times.
    texture += Clock::now() - middle;
    pattern += middle - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["pattern_ms"] = std::chrono::duration<double, std::milli>(pattern).count() / n;
  state.counters["texture_ms"] = std::chrono::duration<double, std::milli>(texture).count() / n;
  // This divides the totals and does not average the ratios of single rounds: 30 ms against 20 ms
  // over 10 iterations gives 3, 2 and a ratio of 1.5. The conversion to double matters, as
  // dividing durations with whole-number counts would cut 1.5 down to 1.
  state.counters["ratio"] = std::chrono::duration<double>(pattern) / std::chrono::duration<double>(texture);
}
BENCHMARK(BM_PattAgainstTextureFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedPropColor(benchmark::State& state) {
  // The style lies in a folder of its own below the theme root that main sets.
  const fs::path style = DirPath() / "Bench" / "style.ppref";
  WriteText(style, "!Format=[PlanePrefs]\n!DocumentName=[Class:OrvelStyle]\n!DocumentVersion=[100]\n"
                   "app.*fillColor=[&c123456]\n");
  OrvelStyleMng::LoadStyle(style);
  const auto panel = OrvelStyle::StyleForPackage(QStringLiteral("app.folderView.panel"));
  const QString name = QStringLiteral("fillColor");
  // Takes the cost of a first lookup before the loop, which then times repeated lookups of the
  // same name alone.
  panel->PropColor(name);
  for (auto _ : state) benchmark::DoNotOptimize(panel->PropColor(name));
}
BENCHMARK(BM_CachedPropColor);

void BM_QHashColorBaseline(benchmark::State& state) {
  QHash<QString, QColor> colours;
  // Holds the same colour digits as the style above, as the only entry, so a lookup costs little
  // more than hashing the name, one comparison and a copy of the colour.
  colours.insert(QStringLiteral("fillColor"), QColor(0x12, 0x34, 0x56));
  const QString name = QStringLiteral("fillColor");
  for (auto _ : state) benchmark::DoNotOptimize(colours.value(name));
}
BENCHMARK(BM_QHashColorBaseline);

void BM_PlotImgInto200(benchmark::State& state) {
  const fs::path folder = DirPath() / "tmpl";
  WriteText(folder / "template.ppref", "!Format=[PlanePrefs]\n!DocumentName=[Class:ImageTemplate]\n"
                                       "!DocumentVersion=[100]\nImgFrameMask=[m.png]\nImgFrameRGB=[c.png]\n"
                                       "ImgPictureMask=[p.png]\n");
  QImage mask(128, 128, QImage::Format_RGB32);
  mask.fill(Qt::black);
  // Leaves a black border of 8 pixels on each side (8 + 112 + 8 = 128) around a grey square. The
  // same picture then serves as all three files that the template names.
  QPainter(&mask).fillRect(8, 8, 112, 112, Qt::darkGray);
  mask.save(QString::fromStdString((folder / "m.png").string()));
  mask.save(QString::fromStdString((folder / "p.png").string()));
  mask.save(QString::fromStdString((folder / "c.png").string()));
  const ImageTemplate frame(folder / "template.ppref");
  const QImage photo = Photo();
  QImage canvas(256, 256, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The painter is made and ended once per 200 pictures, inside the timed part, just as in the
    // baseline below.
    QPainter g(&canvas);
    for (int i = 0; i < 200; ++i) frame.PlotImgInto(photo, g, 0, 0, 256);
  }
}
// The time reported is for 200 pictures: 10 ms would mean 0.05 ms for each.
BENCHMARK(BM_PlotImgInto200)->Unit(benchmark::kMillisecond);

void BM_ScaledDrawImage200Baseline(benchmark::State& state) {
  const QImage photo = Photo();
  QImage canvas(256, 256, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter g(&canvas);
    // The hint is off by default; without it the baseline would scale by picking nearest pixels,
    // which is far less work than smooth scaling.
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 640 x 480 photo at a width of 256 is 256 * 480 / 640 = 192 high, and (256 - 192) / 2 =
    // 32 centres it in the square canvas.
    for (int i = 0; i < 200; ++i) g.drawImage(QRectF(0, 32, 256, 192), photo);
  }
}
BENCHMARK(BM_ScaledDrawImage200Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform while it is constructed; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Set before any benchmark runs, because BM_CachedPropColor loads its style from below this
  // folder.
  OrvelStyleMng::SetThemeRoot(DirPath());
  // QApplication has by now taken its own options out of argc and argv, so the benchmark library
  // parses what is left.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
