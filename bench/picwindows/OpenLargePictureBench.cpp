// Opening a 24-megapixel photo in the picture viewer, as a JPEG and as an 8-bit PNG: the longest
// stretch the main thread spends away from its event loop, from the open until the picture is in
// the view, against the file's whole decode on its own (target: under a third of it). Beside it,
// main_thread_decodes counts the whole decodes of a picture file made on the main thread during
// the open (the PNG's go through the one picture read; a JPEG's whole decode does not, its
// reduced stand-in is counted by thumbnail_decodes). Measured and yardstick alternate, round by
// round; the thumbnail cache is emptied before each open, so that the tab's picture is never
// taken from an earlier round.
#include "../support/AlternatingPair.h"
#include "../support/PictureViewerScene.h"
#include "files/ThumbnailMaker.h"
#include "osbridge/PictureRead.h"
#include "picview/MivoImgViewEdit.h"
#include "picwindows/PictureViewerInterface.h"
#include "picwindows/WinPictureViewer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr double kTarget = 1.0 / 3.0;

PictureViewerScene& Scene() {
  static PictureViewerScene scene;
  return scene;
}

const fs::path& Png() {
  static const fs::path png = [] {
    const fs::path file = Scene().photo.parent_path() / "photo24mp.png";
    Scene().opened.convertToFormat(QImage::Format_RGB32).save(QFile::decodeName(file.c_str()), "png");
    return file;
  }();
  return png;
}

struct Counts {
  uint64_t mainThreadDecodes = 0;
  uint64_t thumbnailDecodes = 0;
};

// Opens the file in a new viewer and runs the event loop until the view has the picture: the
// longest time between two turns of the loop, the open itself included. Nothing when the picture
// never came.
std::optional<double> LongestStretchOpening(const fs::path& file, Counts& counts) {
  fs::remove_all(QFile::encodeName(qEnvironmentVariable("XDG_CACHE_HOME")).toStdString() + "/thumbnails");
  const uint64_t reads = PictureRead::MainThreadReads();
  const uint64_t thumbnails = ThumbnailMaker::PictureDecodes();
  QEventLoop loop;
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  std::shared_ptr<PictureViewerInterface> viewer;
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
    const auto* window = viewer ? dynamic_cast<WinPictureViewer*>(viewer->ViewerWindow()) : nullptr;
    if (window && !window->MView()->Image().isNull()) loop.exit(0);
  });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [&] { loop.exit(1); });
  clock.start();
  viewer = PictureViewerMng::Open(std::make_shared<OrvelFile>(file));
  turn.start();
  giveUp.start(60000);
  const bool came = viewer && loop.exec() == 0;
  longest = std::max(longest, clock.nsecsElapsed() - last);
  counts.mainThreadDecodes = PictureRead::MainThreadReads() - reads;
  counts.thumbnailDecodes = ThumbnailMaker::PictureDecodes() - thumbnails;
  PictureViewerMng::CloseAllViewers(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!came) return std::nullopt;
  return double(longest) / 1e9;
}

void OpenAgainstDecode(benchmark::State& state, const fs::path& file) {
  Counts counts;
  AlternatingPair::Run(
      state, "longest_stretch", [&] { return LongestStretchOpening(file, counts); }, "decode",
      [&] { return !PictureViewerMng::OpenPicture(file).isNull(); });
  state.counters["target"] = kTarget;
  state.counters["main_thread_decodes"] = double(counts.mainThreadDecodes);
  state.counters["thumbnail_decodes"] = double(counts.thumbnailDecodes);
}

void BM_OpenA24MPJpegLongestStretchVsDecode(benchmark::State& state) { OpenAgainstDecode(state, Scene().photo); }
BENCHMARK(BM_OpenA24MPJpegLongestStretchVsDecode)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenA24MPPngLongestStretchVsDecode(benchmark::State& state) { OpenAgainstDecode(state, Png()); }
BENCHMARK(BM_OpenA24MPPngLongestStretchVsDecode)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
