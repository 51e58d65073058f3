// One transition frame at 1920 x 1080 drawn into a QImage-backed graphics on every core, each
// case in turn with its yardstick:
//   the plain dissolve against a plain loop over the same threads doing its required work:
//   decode both pictures through the 256-entry table, mix by t in linear light, encode to the
//   nearest 8-bit value, draw the result with QPainter::drawImage (target: within 1.3 x);
//   each sub-filter dissolve at its peak against the plain dissolve frame plus that sub-filter
//   alone on a 1920 x 1080 picture, in the same round (target: within 1.2 x);
//   flash, mod and page curl at t = 0.5 beside the plain dissolve (no target: lookalikes).
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "core/Graphics.h"
#include "coreimage/RbCITransitionApplier.h"
#include "coreimage/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

const QImage& Source() {
  static const QImage photo =
      BenchPhotos::Photo(kWidth, kHeight).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return photo;
}

const QImage& Target() {
  static const QImage photo = Source().mirrored(true, true);
  return photo;
}

QImage& Canvas() {
  static QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  return canvas;
}

std::shared_ptr<RbCoreImage::RbCITransition> Transition(const QString& name) {
  auto transition = std::make_shared<RbCoreImage::RbCITransition>();
  transition->InitWithFilterName(name, name);
  return transition;
}

// One frame of the applier at t into the canvas; false when nothing was drawn.
bool DrawFrame(RbCoreImage::RbCITransitionApplier& applier, double t) {
  QImage& canvas = Canvas();
  canvas.fill(Qt::transparent);
  {
    Graphics graphics(&canvas);
    applier.ExecuteFilter(&graphics, t);
  }
  benchmark::DoNotOptimize(canvas.constBits());
  return canvas.pixel(kWidth / 2, kHeight / 2) != 0;
}

// The dissolve's required work in a plain loop, rows spread over the engine's threads.
bool DissolveByHand(double t) {
  const QImage& a = Source();
  const QImage& b = Target();
  QImage mixed(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const float k = float(t), s = 1 - k;
  fx::ThreadPool::Shared().Run(kHeight, fx::ThreadPool::DefaultWidth(), [&](int y) {
    std::vector<fx::Pixel> pa(kWidth), pb(kWidth);
    fx::FromArgb32(reinterpret_cast<const QRgb*>(a.constScanLine(y)), pa.data(), kWidth);
    fx::FromArgb32(reinterpret_cast<const QRgb*>(b.constScanLine(y)), pb.data(), kWidth);
    for (int x = 0; x < kWidth; ++x) {
      fx::Pixel& p = pa[size_t(x)];
      const fx::Pixel& q = pb[size_t(x)];
      p = {p.r * s + q.r * k, p.g * s + q.g * k, p.b * s + q.b * k, p.a * s + q.a * k};
    }
    fx::ToArgb32(pa.data(), reinterpret_cast<QRgb*>(mixed.scanLine(y)), kWidth);
  });
  QImage& canvas = Canvas();
  canvas.fill(Qt::transparent);
  Graphics graphics(&canvas);
  graphics.Painter().drawImage(QPoint(0, 0), mixed);
  benchmark::DoNotOptimize(canvas.constBits());
  return true;
}

void BM_PlainDissolve(benchmark::State& state) {
  RbCoreImage::RbCITransitionApplier applier(Source(), Target(), Transition(QStringLiteral("CIDissolveTransition")),
                                             false);
  AlternatingPair::Run(state, "dissolve", [&] { return DrawFrame(applier, 0.5); }, "by_hand",
                       [] { return DissolveByHand(0.5); });
  state.counters["target_ratio"] = 1.3;
  state.counters["threads"] = fx::ThreadPool::DefaultWidth();
}
BENCHMARK(BM_PlainDissolve)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// The sub-filters at the peaks the slideshow gives them.
std::shared_ptr<RbCoreImage::RbCITransitionSubFilter> SubFilter(int index) {
  switch (index) {
    case 0: return std::make_shared<RbCoreImage::RbCICrystallizeSubFilter>(25);
    case 1: return std::make_shared<RbCoreImage::RbCIExposureAdjustSubFilter>(5.0);
    case 2: return std::make_shared<RbCoreImage::RbCIGaussianBlurSubFilter>(3.0);
    case 3: return std::make_shared<RbCoreImage::RbCIBloomSubFilter>(20.0);
    case 4: return std::make_shared<RbCoreImage::RbCIPixellateSubFilter>(30.0);
    default: return std::make_shared<RbCoreImage::RbCIZoomBlurSubFilter>(25.0);
  }
}

void BM_SubFilterDissolve(benchmark::State& state) {
  const auto sub = SubFilter(int(state.range(0)));
  state.SetLabel(sub->Filter()->GetFilterName().toStdString());
  auto withSub = Transition(QStringLiteral("CIDissolveTransition"));
  withSub->SetSubFilter(sub);
  RbCoreImage::RbCITransitionApplier measured(Source(), Target(), withSub, false);
  RbCoreImage::RbCITransitionApplier plain(Source(), Target(), Transition(QStringLiteral("CIDissolveTransition")),
                                           false);
  // The same filter at the same peak, alone on a picture of the frame's size.
  const auto alone = SubFilter(int(state.range(0)));
  alone->inputTime(0.5);
  alone->Filter()->SetInputPicture(Source());
  const fx::Context context;
  const auto filterAlone = [&] {
    QImage& canvas = Canvas();
    canvas.fill(Qt::transparent);
    const fx::Image image = alone->Filter()->GetOutputCIImage();
    const QImage pixels = context.Render(image, image.extent() & QRectF(0, 0, kWidth, kHeight));
    Graphics graphics(&canvas);
    graphics.Painter().drawImage(QPoint(0, 0), pixels);
    benchmark::DoNotOptimize(canvas.constBits());
    return !pixels.isNull();
  };
  AlternatingPair::Run(state, "with_sub_filter", [&] { return DrawFrame(measured, 0.5); }, "dissolve_plus_filter",
                       [&] { return DrawFrame(plain, 0.5) && filterAlone(); });
  state.counters["target_ratio"] = 1.2;
}
BENCHMARK(BM_SubFilterDissolve)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_Lookalike(benchmark::State& state) {
  static const char* const kNames[] = {"CIFlashTransition", "CIModTransition", "CIPageCurlTransition"};
  const QString name = QLatin1String(kNames[state.range(0)]);
  state.SetLabel(name.toStdString() + " (no target)");
  RbCoreImage::RbCITransitionApplier measured(Source(), Target(), Transition(name), false);
  RbCoreImage::RbCITransitionApplier dissolve(Source(), Target(), Transition(QStringLiteral("CIDissolveTransition")),
                                              false);
  AlternatingPair::Run(state, "lookalike", [&] { return DrawFrame(measured, 0.5); }, "dissolve",
                       [&] { return DrawFrame(dissolve, 0.5); });
}
BENCHMARK(BM_Lookalike)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
