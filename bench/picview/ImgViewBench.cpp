// Painting a 6000 x 4000 picture into a 1920 x 1080 target through MivoImgView, each case
// beside a baseline of the bare QPainter calls the same picture needs, in the same run.
#include "core/InputState.h"
#include "picview/MivoImgView.h"
#include "../support/AlternatingPair.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

const QImage& Picture() {
  static const QImage picture = [] {
    QImage image(6000, 4000, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        line[x] = qRgb((x * 255 / 6000) ^ (y & 15), (y * 255 / 4000) ^ (x & 31), ((x + y) * 7) & 255);
    }
    return image;
  }();
  return picture;
}

// A view at a chosen device scale, sized to cover a 1920 x 1080 target.
class BenchView : public MivoImgView {
 public:
  explicit BenchView(double sf) : sf_(sf) { resize(int(1920 / sf), int(1080 / sf)); }
  double ScaleFactor() const override { return sf_; }
  using MivoImgView::ImageArea;
  using MivoImgView::ImageSourceArea;

 private:
  double sf_;
};

QImage Target(double sf) {
  QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  target.setDevicePixelRatio(sf);
  return target;
}

// The view paints every pixel it covers (an opaque paint event), so the screen never clears
// under it; render's default also fills the window background first, which no screen paint does.
void PaintInto(MivoImgView& view, QImage& target) {
  view.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
}

constexpr Coordinates::sRect kSelection{1000, 800, 3000, 2000};

void Decorate(MivoImgView& view) {
  view.SelectRect(kSelection);
  view.SetGuideX(kSelection.x + kSelection.w);
  view.SetGuideY(kSelection.y);
}

// What the view's cached paint must do, drawn with bare QPainter calls: the background fill and one
// unscaled drawImage of the picture pre-scaled outside the timing, at the place the view uses;
// decorated adds the four dimming rectangles and the four label texts.
class BaselinePainter {
 public:
  BaselinePainter(const BenchView& view, double sf, bool decorated)
      : sf_(sf), decorated_(decorated), dst_(view.ImageArea()) {
    const double a = view.ResizeActualScale();
    scaled_ = Picture().scaled(int(a * 6000), int(a * 4000), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(sf);
    dims_ = Coordinates::sRectSub(dst_, view.ToViewRect(kSelection));
    font_ = QApplication::font();
    font_.setPixelSize(10);
  }

  // Into the target the view paints, so that both sides find the same memory in the caches.
  void Paint(QImage& target) {
    QPainter p(&target);
    p.fillRect(QRectF(0, 0, 1920 / sf_, 1080 / sf_), QColor(128, 128, 128));
    p.drawImage(QPointF(double(dst_.x) + (double(dst_.w) - scaled_.width() / sf_) * 0.5,
                        double(dst_.y) + (double(dst_.h) - scaled_.height() / sf_) * 0.5),
                scaled_);
    if (decorated_) {
      for (const Coordinates::sRect& r : dims_) p.fillRect(QRectF(r.x, r.y, r.w, r.h), QColor(0, 0, 0, 128));
      p.setFont(font_);
      p.setPen(Qt::white);
      for (const char* text : {"3000", "2000", "4000", "800"}) p.drawText(QPointF(100, 100), text);
    }
  }

 private:
  double sf_;
  bool decorated_;
  QImage scaled_;
  Coordinates::sRect dst_;
  std::vector<Coordinates::sRect> dims_;
  QFont font_;
};

// The view's own paint with its copy built, against the baseline, in turn in each round so that
// both meet the same load. Args: scale x 100, device scale, decorated (selection, labels, guides).
void BM_CachedPaint(benchmark::State& state) {
  EnsureApplication();
  const double sf = double(state.range(1));
  const bool decorated = state.range(2) != 0;
  BenchView view(sf);
  view.SetImage(Picture());
  view.SetResizeScale(double(state.range(0)) / 100);
  if (decorated) Decorate(view);
  QImage target = Target(sf);
  PaintInto(view, target);  // builds the copy
  BaselinePainter baseline(view, sf, decorated);
  AlternatingPair::Run(
      state, "view",
      [&] {
        PaintInto(view, target);
        benchmark::ClobberMemory();
        return view.HasResizedImage();
      },
      "baseline",
      [&] {
        baseline.Paint(target);
        benchmark::ClobberMemory();
        return true;
      });
}
BENCHMARK(BM_CachedPaint)
    ->ArgsProduct({{10, 25, 50, 100}, {1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// Without a copy: device scales 3 and 8 at 1.0, and 0.25 at device scale 1 with a button held.
// Args: scale x 100, device scale, button held.
void BM_ViewPaintUncached(benchmark::State& state) {
  EnsureApplication();
  ScopedFakeInput input;
  if (state.range(2)) input->Press();
  BenchView view(double(state.range(1)));
  view.SetImage(Picture());
  view.SetResizeScale(double(state.range(0)) / 100);
  QImage target = Target(double(state.range(1)));
  PaintInto(view, target);
  for (auto _ : state) {
    PaintInto(view, target);
    benchmark::ClobberMemory();
  }
  state.counters["cached"] = view.HasResizedImage() ? 1 : 0;
}
BENCHMARK(BM_ViewPaintUncached)->Args({100, 3, 0})->Args({100, 8, 0})->Args({25, 1, 1})->Unit(benchmark::kMillisecond);

void BM_BaselineUncached(benchmark::State& state) {
  EnsureApplication();
  const double sf = double(state.range(1));
  BenchView view(sf);
  view.SetImage(Picture());
  view.SetResizeScale(double(state.range(0)) / 100);
  const Coordinates::sRect src = view.ImageSourceArea();
  const Coordinates::sRect dst = view.ImageArea();
  QImage target = Target(sf);
  for (auto _ : state) {
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform, state.range(2) == 0);
    p.drawImage(QRectF(dst.x, dst.y, dst.w, dst.h), Picture(), QRectF(src.x, src.y, src.w, src.h));
    p.end();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineUncached)->Args({100, 3, 0})->Args({100, 8, 0})->Args({25, 1, 1})->Unit(benchmark::kMillisecond);

// 100 scroll steps of 8 points at 1.0, each painted.
void BM_ViewScroll(benchmark::State& state) {
  EnsureApplication();
  BenchView view(1);
  view.SetImage(Picture());
  QImage target = Target(1);
  PaintInto(view, target);
  for (auto _ : state) {
    view.SetScrollXY(-1000, -500);
    for (int i = 0; i < 100; ++i) {
      view.SetScrollXY(view.ScrollX() + 8, view.ScrollY() + 8);
      PaintInto(view, target);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ViewScroll)->Unit(benchmark::kMillisecond);

void BM_BaselineScroll(benchmark::State& state) {
  EnsureApplication();
  QImage target = Target(1);
  const QImage& picture = Picture();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      const int sx = -1000 + 8 * (i + 1);
      const int sy = -500 + 8 * (i + 1);
      QPainter p(&target);
      p.drawImage(QPointF((1920 - 6000) / 2.0 - sx, (1080 - 4000) / 2.0 - sy), picture);
      p.end();
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineScroll)->Unit(benchmark::kMillisecond);

long CurrentRssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Building the copy after a zoom. Args: device pixels per picture pixel x 100 (device scale 2
// for 200, else 1).
void BM_CacheBuild(benchmark::State& state) {
  EnsureApplication();
  const double a = double(state.range(0)) / 100;
  const double sf = a > 1 ? 2 : 1;
  BenchView view(sf);
  view.SetImage(Picture());
  long peakGrowthKb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    view.SetResizeScale(1.0 / 64);
    QImage target = Target(sf);
    PaintInto(view, target);
    view.SetResizeScale(a / sf);
    const long before = CurrentRssKb();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long maxBefore = usage.ru_maxrss;
    state.ResumeTiming();
    PaintInto(view, target);
    state.PauseTiming();
    getrusage(RUSAGE_SELF, &usage);
    if (usage.ru_maxrss > maxBefore) peakGrowthKb = std::max(peakGrowthKb, usage.ru_maxrss - before);
    state.ResumeTiming();
  }
  state.counters["peakGrowthMB"] = double(peakGrowthKb) / 1024;
}
BENCHMARK(BM_CacheBuild)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_BaselineScaled(benchmark::State& state) {
  const double a = double(state.range(0)) / 100;
  for (auto _ : state) {
    QImage out = a == 1 ? Picture().copy()
                        : Picture().scaled(int(a * 6000), int(a * 4000), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_BaselineScaled)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
