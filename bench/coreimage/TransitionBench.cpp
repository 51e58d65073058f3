// One transition frame at 1920 x 1080 drawn into a QImage-backed graphics on every core, each
// case in turn with its yardstick:
//   the plain dissolve against a plain loop over the same threads doing its required work:
//   decode both pictures through the 256-entry table, mix by t in linear light, encode to the
//   nearest 8-bit value, draw the result with QPainter::drawImage (target: within 1.3 x);
//   each sub-filter dissolve at its peak against the plain dissolve frame plus that sub-filter
//   alone on a 1920 x 1080 picture, in the same round (target: within 1.2 x);
//   flash, mod and page curl at t = 0.5 beside the plain dissolve (no target: lookalikes);
//   each of the slideshow's ten transition names made by name, at t = 0.25 and 0.5, against the
//   same transition filter and sub-filter set up directly, both through the same offscreen
//   applier, with frames per second (target: within 1.1 x; 3840 x 2160 is reported only).
// The plain dissolve and the names take turns at going first in a round, over an even number of
// rounds: on a loaded machine a round's first frame is the slower one whichever side draws it.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "core/Graphics.h"
#include "coreimage/RbCITransitionApplier.h"
#include "coreimage/ThreadPool.h"
#include "slideshow/MivoSlideshowMng.h"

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
  AlternatingPair::Run(
      state, "dissolve", [&] { return DrawFrame(applier, 0.5); }, "by_hand", [] { return DissolveByHand(0.5); },
      AlternatingPair::Order::Alternate);
  state.counters["target_ratio"] = 1.3;
  state.counters["threads"] = fx::ThreadPool::DefaultWidth();
}
BENCHMARK(BM_PlainDissolve)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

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

// The slideshow's names, and what each stands for when set up by hand: the transition filter and
// the index of its sub-filter in SubFilter (-1 for none).
struct NamedTransition {
  const char* name;
  const char* filter;
  int sub;
};
constexpr NamedTransition kNamed[] = {
    {"CIDissolveTransition", "CIDissolveTransition", -1}, {"CIModTransition", "CIModTransition", -1},
    {"CIFlashTransition", "CIFlashTransition", -1},       {"CIGaussianBlur", "CIDissolveTransition", 2},
    {"CIZoomBlur", "CIDissolveTransition", 5},            {"CIExposureAdjust", "CIDissolveTransition", 1},
    {"CIBloom", "CIDissolveTransition", 3},               {"CICrystallize", "CIDissolveTransition", 0},
    {"CIPixellate", "CIDissolveTransition", 4},           {"CIPageCurlTransition", "CIPageCurlTransition", -1},
};

// Arguments: the name's index, t in hundredths, the width (1920 or 3840; the height follows).
void BM_SlideshowName(benchmark::State& state) {
  const NamedTransition& named = kNamed[state.range(0)];
  const double t = double(state.range(1)) / 100;
  const int width = int(state.range(2)), height = width * 9 / 16;
  state.SetLabel(std::string(named.name) + " t=" + std::to_string(t).substr(0, 4) + " " + std::to_string(width) +
                 "x" + std::to_string(height) + (width == kWidth ? "" : " (report only)"));
  const QImage source = width == kWidth ? Source()
                                        : BenchPhotos::Photo(width, height).convertToFormat(
                                              QImage::Format_ARGB32_Premultiplied);
  const QImage target = source.mirrored(true, true);
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  const auto draw = [&](RbCoreImage::RbCITransitionApplier& applier) {
    canvas.fill(Qt::transparent);
    {
      Graphics graphics(&canvas);
      applier.ExecuteFilter(&graphics, t);
    }
    benchmark::DoNotOptimize(canvas.constBits());
    return canvas.pixel(width / 2, height / 2) != 0;
  };
  RbCoreImage::RbCITransitionApplier byName(source, target,
                                            MivoSlideshowMng::TransitionForName(QLatin1String(named.name)), false);
  auto direct = Transition(QLatin1String(named.filter));
  if (named.sub >= 0) direct->SetSubFilter(SubFilter(named.sub));
  RbCoreImage::RbCITransitionApplier byHand(source, target, direct, false);
  AlternatingPair::Run(
      state, "by_name", [&] { return draw(byName); }, "set_up_directly", [&] { return draw(byHand); },
      AlternatingPair::Order::Alternate);
  const double ms = state.counters["by_name_ms"];
  state.counters["fps"] = ms > 0 ? 1000 / ms : 0;
  state.counters["target_ratio"] = 1.1;
}
BENCHMARK(BM_SlideshowName)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {25, 50}, {kWidth, 2 * kWidth}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
