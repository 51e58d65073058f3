// One preview update of the exporter settings dialog on a 24 MP photo (JPEG at quality 50, size
// limit 960, the estimate's sample already made, as after any change of quality or format),
// in turn with a yardstick doing the same work with bare Qt: the 180 x 180 crop the view shows,
// the same smooth scale to the limit, a JPEG encode of it and its decode, and a JPEG encode of a
// 192 x 192 sample, each through QImageWriter / QImageReader on a QBuffer.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/WinOrvelGraphicsExporterSettimgsWithResizer.h"

#include "picview/MivoImgView.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <filesystem>

namespace {

constexpr int kQuality = 50;
constexpr int kLimit = 960;

struct Scene {
  QTemporaryDir dir;
  QImage photo;
  OrvelGraphicsExporter exporter{QStringLiteral("JPEG")};
  WinOrvelGraphicsExporterSettimgsWithResizer* dialog = nullptr;  // lives until the process ends
};

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;  // lives until the process ends, like the application
    BenchApplication::StartInTempHome(std::filesystem::path(QFile::encodeName(made->dir.path()).toStdString()));
    made->photo = BenchPhotos::Photo(6000, 4000).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    made->exporter.Quality = kQuality;
    made->exporter.MaxSizePx = kLimit;
    made->exporter.IsLimitMaxSizePx = true;
    made->exporter.IsSizeChangableInSettingsDialog = true;
    made->dialog = new WinOrvelGraphicsExporterSettimgsWithResizer();
    made->dialog->Init(made->photo, made->exporter);  // makes the sample once
    return made;
  }();
  return *scene;
}

QByteArray Encode(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kQuality);
  writer.write(image);
  return bytes;
}

bool Yardstick() {
  const Scene& scene = TheScene();
  const QImage& photo = scene.photo;
  const QImage crop = photo.copy((photo.width() - 180) / 2, (photo.height() - 180) / 2, 180, 180);
  const double s = std::min(double(kLimit) / photo.width(), double(kLimit) / photo.height());
  const QImage scaled = crop.scaled(int(s * 180), int(s * 180), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray preview = Encode(scaled);
  QBuffer buffer(&preview);
  buffer.open(QIODevice::ReadOnly);
  const QImage decoded = QImageReader(&buffer, "jpeg").read();
  const QByteArray sample = Encode(scene.dialog->CompSample());
  benchmark::DoNotOptimize(sample.size());
  return !decoded.isNull() && !sample.isEmpty();
}

bool Measured() {
  WinOrvelGraphicsExporterSettimgsWithResizer& dialog = *TheScene().dialog;
  dialog.UpdatePreview();
  return !dialog.PVComp()->Image().isNull();
}

void BM_UpdatePreviewAgainstBareQt(benchmark::State& state) {
  TheScene();
  AlternatingPair::Run(state, "update_preview", Measured, "qt_crop_scale_encode", Yardstick);
}

}  // namespace

BENCHMARK(BM_UpdatePreviewAgainstBareQt)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
