// The batch format conversion of photo-like JPEGs of 2 to 18 megapixels, on one core, against
// vips' own programs in turn in the same run: with a 1600-pixel limit to JPEG at quality 85 and to
// PNG (one `vipsthumbnail` process for all files), and at full size to PNG (`vips copy` per
// file). ratio is the job's time over the yardstick's (target, where given, the most it may be);
// files per second follow from the counter.
// Then on every core: the job against `vips copy` per file, as many at a time as there are cores,
// to PNG (zlib level 6, the writer's own) and to JPEG at quality 90; target is the most the
// ratio may be.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "../support/VipsPrograms.h"
#include "export/OrvelGraphicsExporter.h"
#include "export/TExchangeImgFormat.h"
#include "files/FList.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr int kCopiesPerSize = 8;

struct ConversionScene {
  QTemporaryDir root;
  std::vector<fs::path> files;
  fs::path jobOut;
  fs::path vipsOut;

  ConversionScene() {
    const fs::path base = root.path().toStdString();
    BenchApplication::StartInTempHome(base / "home");
    const fs::path photos = base / "photos";
    fs::create_directories(photos);
    const QSize sizes[] = {{1632, 1224}, {3264, 2448}, {4000, 3000}, {4896, 3672}};
    for (const QSize& size : sizes) {
      const std::string stem = "photo" + std::to_string(size.width());
      const fs::path first = photos / (stem + "_0.jpg");
      BenchPhotos::WriteJpeg(first, BenchPhotos::Photo(size.width(), size.height()));
      const std::vector<fs::path> copies = BenchPhotos::Copies(photos, stem, kCopiesPerSize, first);
      files.insert(files.end(), copies.begin(), copies.end());
    }
    jobOut = base / "job";
    vipsOut = base / "vips";
    fs::create_directories(jobOut);
    fs::create_directories(vipsOut);
  }
};

ConversionScene& TheConversionScene() {
  static ConversionScene scene;
  return scene;
}

void Empty(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
}

// Converts the scene's files with the batch job (format: the exporter's; quality for JPEG; limit 0
// for full size); true when every copy was written.
bool ConvertAll(const QString& format, int quality, int64_t limit) {
  ConversionScene& scene = TheConversionScene();
  auto list = std::make_shared<FList>();
  for (const fs::path& file : scene.files) list->AddFile(file);
  auto exporter = OrvelGraphicsExporter::GetOrvelGraphicsExporter(format);
  if (format == "JPEG") exporter->Quality = quality;
  exporter->MaxSizePx = limit;
  exporter->IsLimitMaxSizePx = limit > 0;
  auto job = MakeTask<TExchangeImgFormat>(list, exporter, scene.jobOut, exporter->DefaultExtension());
  job->Run(Variant());
  // Every copy written, none skipped.
  const auto written = std::distance(fs::directory_iterator(scene.jobOut), fs::directory_iterator());
  return job->Outcome().IsDone() && written == std::ptrdiff_t(scene.files.size());
}

// format: the exporter's; limit 0 for full size; yardstick: the vips run for the scene's files.
void RunConversion(benchmark::State& state, const QString& format, int64_t limit,
                   const std::function<bool(const QString& vips, const QString& vipsthumbnail)>& yardstick) {
  // One core for the job and for the programs it is measured against.
  QString vips;
  QString vipsthumbnail;
  if (!VipsPrograms::Prepare(state, vips, vipsthumbnail)) return;
  ConversionScene& scene = TheConversionScene();
  bool converted = true;
  bool yardstickOk = true;
  AlternatingPair::RunPrepared(
      state, "job", [&] { Empty(scene.jobOut); },
      [&] { converted = ConvertAll(format, 85, limit) && converted; },
      "vips", [&] { yardstickOk = yardstick(vips, vipsthumbnail) && yardstickOk; },
      [&] { Empty(scene.vipsOut); });
  if (!converted || !yardstickOk) state.SkipWithError(converted ? "vips failed" : "the conversion failed");
  state.counters["files"] = double(scene.files.size());
}

QStringList Sources() {
  QStringList sources;
  for (const fs::path& file : TheConversionScene().files) sources << QString::fromStdString(file.native());
  return sources;
}

void BM_ConversionLimitedToJpeg(benchmark::State& state) {
  RunConversion(state, "JPEG", 1600, [](const QString&, const QString& vipsthumbnail) {
    const QString out = QString::fromStdString(TheConversionScene().vipsOut.native()) + "/%s.jpg[Q=85]";
    return VipsPrograms::Run(vipsthumbnail, QStringList{"-s", "1600x1600>", "-o", out} + Sources());
  });
}

void BM_ConversionLimitedToPng(benchmark::State& state) {
  RunConversion(state, "PNG", 1600, [](const QString&, const QString& vipsthumbnail) {
    const QString out = QString::fromStdString(TheConversionScene().vipsOut.native()) + "/%s.png";
    return VipsPrograms::Run(vipsthumbnail, QStringList{"-s", "1600x1600>", "-o", out} + Sources());
  });
}

void BM_ConversionFullSizeToPng(benchmark::State& state) {
  RunConversion(state, "PNG", 0, [](const QString& vips, const QString&) {
    const QString out = QString::fromStdString(TheConversionScene().vipsOut.native());
    int n = 0;
    for (const QString& source : Sources())
      if (!VipsPrograms::Run(vips, {"copy", source, out + "/" + QString::number(n++) + ".png"})) return false;
    return true;
  });
  state.counters["target"] = 1.2;
}

// The job on every core against `vips copy` of each file to suffix, cores at a time.
void RunOnEveryCore(benchmark::State& state, const QString& format, const QString& suffix, double target) {
  QString vips;
  QString vipsthumbnail;
  const int cores = VipsPrograms::PrepareEveryCore(state, vips, vipsthumbnail);
  if (cores == 0) return;
  ConversionScene& scene = TheConversionScene();
  bool converted = true;
  bool yardstickOk = true;
  AlternatingPair::RunPrepared(
      state, "job", [&] { Empty(scene.jobOut); },
      [&] { converted = ConvertAll(format, 90, 0) && converted; },
      "vips",
      [&] {
        const QString out = QString::fromStdString(TheConversionScene().vipsOut.native());
        std::vector<VipsPrograms::Command> commands;
        int n = 0;
        for (const QString& source : Sources())
          commands.push_back({vips, {"copy", source, out + "/" + QString::number(n++) + suffix}});
        yardstickOk = VipsPrograms::RunAll(commands, cores) && yardstickOk;
      },
      [&] { Empty(scene.vipsOut); });
  if (!converted || !yardstickOk) state.SkipWithError(converted ? "vips failed" : "the conversion failed");
  state.counters["files"] = double(scene.files.size());
  state.counters["cores"] = cores;
  state.counters["target"] = target;
}

void BM_ConversionOnEveryCoreToPng(benchmark::State& state) { RunOnEveryCore(state, "PNGf", ".png[compression=6]", 1.2); }

void BM_ConversionOnEveryCoreToJpeg(benchmark::State& state) { RunOnEveryCore(state, "JPEG", ".jpg[Q=90]", 0.6); }

}  // namespace

BENCHMARK(BM_ConversionLimitedToJpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionLimitedToPng)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionFullSizeToPng)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionOnEveryCoreToPng)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionOnEveryCoreToJpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
