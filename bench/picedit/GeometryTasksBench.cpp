// The quarter turn, the mirror both ways and the 30-degree rotate on a 6000 x 4000 photo, each
// task's Run on one thread, in turn with a yardstick doing the same required work: a result
// picture from the one allocator (opaque white) plus Qt's own pixel work into it.
//   Turn against QImage::transformed(rotate(90));
//   Reflect (both flags: a row pass and a column pass) against QImage::mirrored(true, true);
//   Rotate 30 degrees, canvas kept, against a same-size picture filled with the background and a
//   nearest-sample QPainter::drawImage of the photo turned about its centre.
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"
#include "core/MPicMng.h"
#include "core/PictureObject.h"
#include "picedit/TPicEditReflect.h"
#include "picedit/TPicEditRotate.h"
#include "picedit/TPicEditTurn.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QTransform>

namespace {

const QImage& Photo() {
  static const QImage photo = BenchPhotos::Photo(6000, 4000).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return photo;
}

bool RunTask(const std::shared_ptr<Task>& task) {
  const QImage out = PictureObject::FromVariant(task->Run(PictureObject::ToVariant(Photo())));
  benchmark::DoNotOptimize(out.constBits());
  return !out.isNull();
}

// The allocation every edit makes, then Qt's work written into it.
bool Yardstick(int width, int height, const std::function<void(QImage&)>& work) {
  QImage out = MPicMng::NewMPicture(width, height, 32, 1, 1);
  work(out);
  benchmark::DoNotOptimize(out.constBits());
  return !out.isNull();
}

void BM_TurnAgainstTransformed(benchmark::State& state) {
  AlternatingPair::Run(
      state, "turn", [] { return RunTask(MakeTask<TPicEditTurn>(QImage(), true)); }, "qt_transformed",
      [] {
        return Yardstick(4000, 6000, [](QImage& out) { out = Photo().transformed(QTransform().rotate(90)); });
      });
}

void BM_ReflectBothAgainstMirrored(benchmark::State& state) {
  AlternatingPair::Run(
      state, "reflect", [] { return RunTask(MakeTask<TPicEditReflect>(QImage(), true, true)); }, "qt_mirrored",
      [] { return Yardstick(6000, 4000, [](QImage& out) { out = Photo().mirrored(true, true); }); });
}

void BM_Rotate30AgainstDrawImage(benchmark::State& state) {
  AlternatingPair::Run(
      state, "rotate", [] { return RunTask(MakeTask<TPicEditRotate>(QImage(), 30.0, false, QColor(0, 0, 0))); },
      "qt_draw_rotated", [] {
        return Yardstick(6000, 4000, [](QImage& out) {
          out.fill(QColor(0, 0, 0));
          QPainter painter(&out);
          painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
          painter.translate(3000, 2000);
          painter.rotate(-30);
          painter.translate(-3000, -2000);
          painter.drawImage(0, 0, Photo());
        });
      });
}

}  // namespace

BENCHMARK(BM_TurnAgainstTransformed)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReflectBothAgainstMirrored)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate30AgainstDrawImage)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
