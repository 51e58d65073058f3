// The web gallery export of a camera's folder, on one core, against the work each picture needs
// done by vips' own programs in turn in the same run: the full-size JPEG at quality 80
// (`vips copy`) and the 100-pixel thumbnail at quality 80 (`vipsthumbnail`). ratio is the
// export's time over the yardstick's; pictures per second of both follow from the counters.
// Then a gallery of 32 photos on every core, against the same programs per photo, as many at a
// time as there are cores; target is the most the ratio may be.
#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"
#include "../support/BenchPhotos.h"
#include "../support/VipsPrograms.h"
#include "export/TOrvelFolderHTMLPage.h"
#include "files/OrvelFolder.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 10;
constexpr int kEveryCorePhotos = 32;

struct Scene {
  QTemporaryDir root;
  fs::path photos;
  std::vector<fs::path> files;
  fs::path manyPhotos;  // 12-megapixel photos for the run on every core
  std::vector<fs::path> manyFiles;
  fs::path site;
  fs::path vipsOut;

  Scene() {
    const fs::path base = root.path().toStdString();
    BenchApplication::StartInTempHome(base / "home");
    // The template, through the shipped data.
    const fs::path html = base / "shipped" / "HTML";
    fs::create_directories(html / "gallery" / "img");
    fs::create_directories(html / "gallery" / "thumb");
    std::ofstream(html / "index.html") << "<title><def:title></title>";
    std::ofstream(html / "gallery" / "imgdb.js") << "<def:imgdb>";
    qputenv("ORVEL_DATA_DIR", QByteArray::fromStdString((base / "shipped").native()));
    photos = base / "photos";
    fs::create_directories(photos);
    files = BenchPhotos::WriteCameraFolder(photos, kPhotos);
    manyPhotos = base / "many";
    fs::create_directories(manyPhotos);
    manyFiles = BenchPhotos::Write(manyPhotos, kEveryCorePhotos);
    site = base / "site";
    vipsOut = base / "vips";
    fs::create_directories(vipsOut);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The export of photos against vips' programs for each of files, width at a time.
void RunGallery(benchmark::State& state, const fs::path& photos, const std::vector<fs::path>& files,
                const QString& vips, const QString& vipsthumbnail, int width) {
  Scene& scene = TheScene();
  std::shared_ptr<OrvelFolder> folder = MakeFile<OrvelFolder>(photos);
  folder->Count();
  bool exported = true;
  bool copied = true;
  AlternatingPair::RunPrepared(
      state, "export",
      [&] {
        std::error_code ignored;
        fs::remove_all(scene.site, ignored);
      },
      [&] {
        auto task = MakeTask<TOrvelFolderHTMLPage>(scene.site, folder);
        task->Run(Variant());
        exported = exported && task->ErrorCode() == 0;
      },
      "vips",
      [&] {
        std::vector<VipsPrograms::Command> commands;
        int n = 0;
        for (const fs::path& file : files) {
          const QString source = QString::fromStdString(file.native());
          const QString out = QString::fromStdString((scene.vipsOut / std::to_string(n++)).native());
          commands.push_back({vips, {"copy", source, out + "_img.jpg[Q=80]"}});
          commands.push_back({vipsthumbnail, {"-s", "100", "-o", out + "_thumb.jpg[Q=80]", source}});
        }
        copied = VipsPrograms::RunAll(commands, width, 120000) && copied;
      },
      [&] {
        for (const auto& entry : fs::directory_iterator(scene.vipsOut)) fs::remove(entry.path());
      });
  if (!exported || !copied) state.SkipWithError(exported ? "vips failed" : "the export failed");
  state.counters["pictures"] = double(files.size());
}

void BM_GalleryExportAgainstVips(benchmark::State& state) {
  // One core for the export and for the programs it is measured against.
  QString vips;
  QString vipsthumbnail;
  if (!VipsPrograms::Prepare(state, vips, vipsthumbnail)) return;
  RunGallery(state, TheScene().photos, TheScene().files, vips, vipsthumbnail, 1);
}

void BM_GalleryOnEveryCore(benchmark::State& state) {
  QString vips;
  QString vipsthumbnail;
  const int cores = VipsPrograms::PrepareEveryCore(state, vips, vipsthumbnail);
  if (cores == 0) return;
  RunGallery(state, TheScene().manyPhotos, TheScene().manyFiles, vips, vipsthumbnail, cores);
  state.counters["cores"] = cores;
  state.counters["target"] = 1.0;
}

}  // namespace

BENCHMARK(BM_GalleryExportAgainstVips)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryOnEveryCore)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
