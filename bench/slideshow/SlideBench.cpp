// The picture of the next slide, made on the show window's worker (the thumbnail maker at the
// view's size) from a 24-megapixel JPEG for a 1920 x 1080 and a 3840 x 2160 view (at 4K also
// stored turned, EXIF orientation 6), against a bare QImageReader decode with setScaledSize and
// setAutoTransform to the same fitted size, in turn (target: within 1.2 x, the "target" counter). Then, reported only: the main thread's part of a change with the
// picture prepared (the view's OpenImage and the transition applier's construction) at
// 1920 x 1080, beside one dissolve frame at that size.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "core/Graphics.h"
#include "coreimage/RbCITransitionApplier.h"
#include "files/OrvelFile.h"
#include "files/ThumbnailMaker.h"
#include "slideshow/MivoSlideView.h"
#include "slideshow/SlideshowTransitions.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The 6000 x 4000 photo tagged with an EXIF orientation (1: stored upright, 6: a camera held
// upright, turned a quarter when shown), written once per orientation.
const fs::path& Photo(int orientation = 1) {
  static std::map<int, fs::path> files;
  fs::path& file = files[orientation];
  if (file.empty()) {
    const fs::path folder = fs::path(QDir::tempPath().toStdString()) / "orvel_slide_bench";
    fs::create_directories(folder);
    file = folder / ("photo24mp_" + std::to_string(orientation) + ".jpg");
    BenchPhotos::WriteJpeg(file, BenchPhotos::Photo(6000, 4000));
    BenchPhotos::SetOrientation(file, orientation);
  }
  return file;
}

// The size the photo is shown at in a view, upright and never enlarged.
QSize Fitted(QSize view, int orientation) {
  return (orientation >= 5 ? QSize(4000, 6000) : QSize(6000, 4000)).scaled(view, Qt::KeepAspectRatio);
}

constexpr double kTarget = 1.2;

void BM_PrepareNext(benchmark::State& state) {
  const QSize view(int(state.range(0)), int(state.range(1)));
  const int orientation = int(state.range(2));
  const fs::path& photo = Photo(orientation);
  const QSize fitted = Fitted(view, orientation);
  AlternatingPair::Run(
      state, "prepare", [&] { return ThumbnailMaker::Make(photo, view.width(), view.height()).size() == fitted; },
      "bare_reader",
      [&] {
        QImageReader reader(QFile::decodeName(QByteArray::fromStdString(photo.native())));
        reader.setAutoTransform(true);
        // The reader scales before it turns the picture upright.
        reader.setScaledSize(orientation >= 5 ? fitted.transposed() : fitted);
        return reader.read().size() == fitted;
      });
  state.counters["target"] = kTarget;
}
BENCHMARK(BM_PrepareNext)
    ->ArgNames({"w", "h", "orientation"})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 6})
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// The view with its protected step in reach.
class BenchSlideView : public MivoSlideView {
 public:
  using MivoSlideView::OpenImage;
};

void BM_MainThreadPartOfAChange(benchmark::State& state) {
  BenchSlideView view;
  view.resize(1920, 1080);
  const auto file = MakeFile(Photo());
  view.SetPrepared(file, view.size(), ThumbnailMaker::Make(Photo(), 1920, 1080));
  const QImage from = view.OpenImage(nullptr);
  auto transition = std::make_shared<RbCIDissolveTransition>();
  for (auto _ : state) {
    const QImage to = view.OpenImage(file);
    RbCoreImage::RbCITransitionApplier applier(from, to, transition, false);
    benchmark::DoNotOptimize(&applier);
  }
}
BENCHMARK(BM_MainThreadPartOfAChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneDissolveFrame(benchmark::State& state) {
  BenchSlideView view;
  view.resize(1920, 1080);
  const QImage from = view.OpenImage(nullptr);
  const QImage to = BenchPhotos::Photo(1920, 1080).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  RbCoreImage::RbCITransitionApplier applier(from, to, std::make_shared<RbCIDissolveTransition>(), false);
  QImage canvas(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    Graphics graphics(&canvas);
    applier.ExecuteFilter(&graphics, 0.5);
  }
}
BENCHMARK(BM_OneDissolveFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  BenchApplication::StartInTempHome(fs::path(QDir::tempPath().toStdString()) / "orvel_slide_bench_home");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(fs::path(QDir::tempPath().toStdString()) / "orvel_slide_bench", ignored);
  return 0;
}
