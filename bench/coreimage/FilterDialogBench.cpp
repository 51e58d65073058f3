// A filter dialog's preview step on a 6000 x 4000 photo, with the engine on 4 threads: the
// slider's change (the filter set, the scaled source drawn in, the scaled render) into a
// 1500 x 1000 output and into the preview window's output on a 1440 x 900 screen, each filter at
// its start values and at its costliest slider end. Yardstick of a step: the engine's plain
// render of the same filter with the same scaled values on the reduced photo (reduced untimed),
// drawn into an output-sized picture. Target: within 1.3 times of it.
// And the first preview (which reduces the photo and scales the source once) against a smooth
// QImage::scaled to the output's size plus one yardstick step. Target: within 1.5 times of it.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "core/ScreenInfo.h"
#include "coreimage/Context.h"
#include "coreimage/Filter.h"
#include "coreimage/RbCIFilterClasses.h"
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"

#include <QFile>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

const QImage& Photo() {
  static const QImage photo = [] {
    static QTemporaryDir root;
    qputenv("ORVEL_FX_THREADS", "4");
    BenchApplication::StartInTempHome(QFile::encodeName(root.path()).toStdString());
    return BenchPhotos::Photo(kWidth, kHeight).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }();
  return photo;
}

// One dialog's case: its filter, the slider it moves, the value at the far end and the key the
// slider sets, with how that key's value follows from the slider.
struct Case {
  std::function<std::shared_ptr<RbCoreImage::RbCIFilter>()> make;
  QString slider;
  int start;
  int end;
  QString key;
  std::function<double(int)> value;
};

const Case& Hue() {
  static const Case c{[] { return std::make_shared<RbCIHueAdjust>(); }, QStringLiteral("SlHue"), 0, 180,
                      QStringLiteral("inputAngle"),
                      [](int v) { return FilterDialogValues::AsSingle(FilterDialogValues::Radians(v)); }};
  return c;
}

// The yardstick's engine side, on the photo reduced once for the scale.
struct Plain {
  Plain(const Case& c, double scale, QSize out)
      : scale(scale),
        out(out),
        reduced(fx::ReduceByArea(fx::Image::FromPicture(Photo()), scale)),
        filter(fx::Filter::Make(c.make()->GetFilterName())) {
    filter.SetValue(QStringLiteral("inputImage"), reduced);
  }
  bool Step(const Case& c, int v) {
    filter.SetValue(c.key, c.value(v));
    const QImage rendered = context.Render(filter.OutputImage(), QRectF(0, 0, out.width(), out.height()));
    QImage target(out, QImage::Format_ARGB32_Premultiplied);
    QPainter(&target).drawImage(0, 0, rendered);
    return !rendered.isNull();
  }
  double scale;
  QSize out;
  fx::Image reduced;
  fx::Filter filter;
  fx::Context context;
};

// A dialog for the case's filter; Prepare runs it on the photo, into a given output or into its
// own preview window.
struct Run {
  explicit Run(const Case& c) : filter(c.make()), dialog(RbCoreImageSettingDialog::NewDialogForFilter(filter)) {
    slider = dialog->Control<QSlider>(c.slider);
  }
  void Prepare(bool window) {
    dialog->PrepareRun(filter, Photo(),
                       window ? nullptr : std::make_shared<QImage>(QSize(1500, 1000), QImage::Format_ARGB32_Premultiplied),
                       nullptr, window);
  }
  std::shared_ptr<RbCoreImage::RbCIFilter> filter;
  std::unique_ptr<RbCoreImageSettingDialog> dialog;
  QSlider* slider = nullptr;
};

void Step(benchmark::State& state, const Case& c, bool window, bool atEnd) {
  Photo();
  ScopedFakeScreens screens({QRect(0, 0, 1440, 900)});
  Run run(c);
  run.Prepare(window);
  Plain plain(c, run.dialog->PreviewScale(), run.dialog->PreviewOut()->size());
  // Two neighbouring values, so that every step really changes the slider.
  const int base = atEnd ? c.end : c.start;
  const int other = atEnd ? c.end - 1 : c.start + 1;
  bool flip = false;
  AlternatingPair::Run(
      state, "preview_step",
      [&] {
        flip = !flip;
        run.slider->setValue(flip ? other : base);
        return true;
      },
      "plain_render", [&] { return plain.Step(c, flip ? other : base); });
}

void FirstPreview(benchmark::State& state, const Case& c) {
  Photo();
  std::unique_ptr<Run> run;
  const QSize out(1500, 1000);
  std::unique_ptr<Plain> plain;
  AlternatingPair::RunPrepared(
      state, "first_preview", [&] { run = std::make_unique<Run>(c); },
      [&] { run->Prepare(false); },
      "scaled_and_plain_render",
      [&] {
        const QImage scaled = Photo().scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        plain->Step(c, c.start);
      },
      [&] {
        if (!plain) plain = std::make_unique<Plain>(c, run->dialog->PreviewScale(), out);
      });
}

void BM_HueStepAtStart(benchmark::State& state) { Step(state, Hue(), false, false); }
void BM_HueStepAtEnd(benchmark::State& state) { Step(state, Hue(), false, true); }
void BM_HueStepInPreviewWindow(benchmark::State& state) { Step(state, Hue(), true, true); }
void BM_HueFirstPreview(benchmark::State& state) { FirstPreview(state, Hue()); }

}  // namespace

BENCHMARK(BM_HueStepAtStart)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HueStepAtEnd)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HueStepInPreviewWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HueFirstPreview)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
