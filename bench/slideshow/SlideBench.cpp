// The picture of the next slide, made on the show window's worker (the thumbnail maker at the
// view's size) from a 24-megapixel JPEG for a 1920 x 1080 and a 3840 x 2160 view, against a bare
// QImageReader decode with setScaledSize and setAutoTransform to the same fitted size, in turn
// (target: within 1.2 x). Then, reported only: the main thread's part of a change with the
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
#include <memory>

namespace fs = std::filesystem;

namespace {

const fs::path& Photo() {
  static const fs::path file = [] {
    const fs::path folder = fs::path(QDir::tempPath().toStdString()) / "orvel_slide_bench";
    fs::create_directories(folder);
    const fs::path path = folder / "photo24mp.jpg";
    BenchPhotos::WriteJpeg(path, BenchPhotos::Photo(6000, 4000));
    return path;
  }();
  return file;
}

// The size a 6000 x 4000 picture is fitted to in a view, never enlarged.
QSize Fitted(QSize view) { return QSize(6000, 4000).scaled(view, Qt::KeepAspectRatio); }

void BM_PrepareNext(benchmark::State& state) {
  const QSize view(int(state.range(0)), int(state.range(1)));
  const fs::path& photo = Photo();
  AlternatingPair::Run(
      state, "prepare",
      [&] { return ThumbnailMaker::Make(photo, view.width(), view.height()).size() == Fitted(view); },
      "bare_reader",
      [&] {
        QImageReader reader(QFile::decodeName(QByteArray::fromStdString(photo.native())));
        reader.setAutoTransform(true);
        reader.setScaledSize(Fitted(view));
        return reader.read().size() == Fitted(view);
      });
}
BENCHMARK(BM_PrepareNext)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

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
