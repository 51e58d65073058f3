// The side preview from SetFile to the final picture shown (SetImg) for a 24 MP JPEG and for a
// folder of 100 photos, with a cold thumbnail cache (a fresh one each round) and a warm one.
// The yardstick, in the same run and turn by turn: a 200 ms wait, then the same thumbnail
// calls (for the folder, the same cells drawn with PlotImgView) made directly on one plain
// worker thread and handed back by one queued call. The view is 250 x 300 points at scale 1.
#include "../support/BenchApplication.h"
#include "browser/SideFilePreview.h"

#include "core/MPicMng.h"
#include "fileops/OrvelFileViewSettings.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "panels/OrvelFileViewCell.h"

#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 250;
constexpr int kHeight = 300;
constexpr int kFolderItems = 100;

struct Scene {
  QTemporaryDir dir;
  fs::path photo, folder;
  SideFilePreview* view = nullptr;  // lives until the process ends
};

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;  // lives until the process ends, like the application
    const fs::path root = fs::path(QFile::encodeName(made->dir.path()).toStdString());
    BenchApplication::StartInTempHome(root);
    made->photo = root / "photo24mp.jpg";
    BenchPhotos::WriteJpeg(made->photo, BenchPhotos::Photo(6000, 4000));
    made->folder = root / "folder";
    fs::create_directories(made->folder);
    BenchPhotos::Write(made->folder, kFolderItems);
    made->view = new SideFilePreview();
    made->view->resize(kWidth, kHeight);
    return made;
  }();
  return *scene;
}

// Runs the event loop until done holds.
template <class Done>
void Await(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A thumbnail cache of its own while alive.
class Cache {
 public:
  Cache() { qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path())); }

 private:
  QTemporaryDir dir_;
};

bool ViewPath(const fs::path& item) {
  SideFilePreview& view = *TheScene().view;
  view.SetFile(MakeFile<OrvelFile>(item));
  const qint64 placeholder = view.CurrentImg().cacheKey();
  Await([&] { return view.CurrentImg().cacheKey() != placeholder; });
  return !view.CurrentImg().isNull();
}

// The same work done by hand: wait, work on one thread, one queued call back.
bool DirectPath(const fs::path& item, bool folder) {
  bool waited = false;
  QTimer::singleShot(200, qApp, [&] { waited = true; });
  Await([&] { return waited; });
  std::atomic<bool> back{false};
  QImage result;
  std::thread worker([&] {
    if (folder) {
      const OrvelFileViewSettings settings(80, 80, 60);
      const std::shared_ptr<OrvelFolder> contents = OrvelFolderMng::NewOrvelFolder(item);
      QImage sheet = MPicMng::NewMPicture(kWidth, kHeight, 32, 1, 1);
      QPainter g(&sheet);
      const int64_t n = std::min<int64_t>(contents->Count(), 4);
      for (int64_t i = 1; i <= n; ++i)
        OrvelFileView::PlotImgView(settings, g, *contents->GetContentsAtNum(i), 40 + 90 * ((i - 1) % 2),
                                   85 + 90 * ((i - 1) / 2), true);
      g.end();
      result = sheet;
    } else {
      result = MakeFile<OrvelFile>(item)->Preview(kWidth, kHeight, false);
    }
    QMetaObject::invokeMethod(qApp, [&] { back = true; }, Qt::QueuedConnection);
  });
  Await([&] { return back.load(); });
  worker.join();
  return !result.isNull();
}

void Pair(benchmark::State& state, const fs::path& item, bool folder, bool cold) {
  std::optional<Cache> warm;
  if (!cold) {
    warm.emplace();
    DirectPath(item, folder);  // fills the cache
  }
  AlternatingPair::Run(
      state, "SetFile",
      [&] {
        std::optional<Cache> fresh;
        if (cold) fresh.emplace();
        return ViewPath(item);
      },
      "direct",
      [&] {
        std::optional<Cache> fresh;
        if (cold) fresh.emplace();
        return DirectPath(item, folder);
      });
}

void BM_Photo24MpCold(benchmark::State& state) { Pair(state, TheScene().photo, false, true); }
void BM_Photo24MpWarm(benchmark::State& state) { Pair(state, TheScene().photo, false, false); }
void BM_Folder100Cold(benchmark::State& state) { Pair(state, TheScene().folder, true, true); }
void BM_Folder100Warm(benchmark::State& state) { Pair(state, TheScene().folder, true, false); }

}  // namespace

BENCHMARK(BM_Photo24MpCold)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Photo24MpWarm)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Folder100Cold)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Folder100Warm)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
