// One pass of a folder window's preview loading over 70 photos of 4000 x 3000 in a cold
// thumbnail cache, from the updater's Update to the last cell redraw on the main thread, with
// 1, 4 and 8 loader threads. The yardstick does the same required work with bare threads at the
// loader's nice value: per file an existence check, the preview of a fresh item, and one queued
// call to the main thread that counts it. Also printed: previews per second and the longest gap
// between two turns of the main thread's event loop during the pass. Pass and yardstick run in
// turn, round by round, so that both meet the same load on a shared machine.
#include "viewer/ViewerBaseWindow.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"

#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "../support/AlternatingPair.h"
#include "../support/BenchPhotos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 70;
constexpr int kIconSize = 128;

// Private settings, data and a folder of photos, for the whole run.
struct Setting {
  QTemporaryDir config, data, photos;
  std::vector<fs::path> files;
  Setting() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    files = BenchPhotos::Write(QFile::encodeName(photos.path()).toStdString(), kFiles);
  }
  fs::path Folder() const { return QFile::encodeName(photos.path()).toStdString(); }
};

Setting& Shared() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
  static Setting setting;
  return setting;
}

// An empty thumbnail cache for the scope.
class FreshCache {
 public:
  FreshCache() { qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path())); }

 private:
  QTemporaryDir dir_;
};

// Measures the longest gap between two turns of the main thread's event loop while alive.
class TurnProbe {
 public:
  TurnProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
      last_ = clock_.nsecsElapsed();
    });
    clock_.start();
    timer_.start();
  }
  double LongestMs() const { return double(longest_) / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// What the window reports: every item visible, each cell redraw counted.
struct Cells {
  int redrawn = 0;
  QEventLoop* loop = nullptr;
};
Cells g_cells;

// One viewer per loader thread count, showing the photos.
std::shared_ptr<ViewerInterface> ViewerWithThreads(int threads) {
  static std::map<int, std::shared_ptr<ViewerInterface>> viewers;
  auto& viewer = viewers[threads];
  if (viewer) return viewer;
  // Windows that count their cell repaints, kept for the run.
  struct CountingWindow : ViewerBaseWindow {
    Coordinates::sRange Event_RequestViewRange() override { return {1, kFiles}; }
    void Event_RequestPanelRedraw(int64_t) override {
      if (++g_cells.redrawn == kFiles) g_cells.loop->quit();
    }
  };
  struct CountingWindows : FolderWindowsService {
    ViewerBaseWindow* NewViewerWindow() override { return new CountingWindow(); }
  };
  FolderWindowsService::Install(std::make_shared<CountingWindows>()).KeepForRun();
  OrvelFolderMng::SetLoadPreviewWithGCDMaxThread(threads);
  viewer = ViewerInterface::Create();
  viewer->ViewerWindow()->Updater()->SetManualTicks(true);
  viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(Shared().Folder()));
  viewer->Status()->GetStatus()->IconSize = kIconSize;
  return viewer;
}

// Two nice steps above the calling thread's, as the loader's workers run.
void LowerLikeTheLoader() {
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  int current = getpriority(PRIO_PROCESS, self);
  if (current == -1 && errno != 0) current = 0;
  setpriority(PRIO_PROCESS, self, std::min(19, current + 2));
}

// One pass of the window's loader; false when not every cell was redrawn.
bool UpdaterPass(const std::shared_ptr<ViewerInterface>& viewer, double& longestGapMs) {
  FreshCache cache;
  viewer->Folder()->ReleasePreview();
  QEventLoop loop;
  g_cells = {0, &loop};
  TurnProbe probe;
  viewer->ViewerWindow()->Updater()->Update();
  loop.exec();
  longestGapMs = std::max(longestGapMs, probe.LongestMs());
  return g_cells.redrawn == kFiles;
}

// The same required work on bare threads; false when not every file was counted.
bool BareThreads(int threads, double& longestGapMs) {
  const Setting& setting = Shared();
  FreshCache cache;
  QEventLoop loop;
  int counted = 0;
  TurnProbe probe;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      LowerLikeTheLoader();
      for (size_t i = next++; i < setting.files.size(); i = next++) {
        const fs::path& file = setting.files[i];
        if (!fs::exists(file)) continue;
        auto item = MakeFile<OrvelFile>(file);
        if (!item->IsPreviewLoaded(kIconSize, true)) benchmark::DoNotOptimize(item->Preview(kIconSize, true, true));
        QMetaObject::invokeMethod(
            qApp, [&] {
              if (++counted == kFiles) loop.quit();
            },
            Qt::QueuedConnection);
      }
    });
  loop.exec();
  for (std::thread& w : workers) w.join();
  longestGapMs = std::max(longestGapMs, probe.LongestMs());
  return counted == kFiles;
}

// Each round runs the pass and its yardstick one after the other, so both meet the same load.
void BM_PreviewPassAgainstBareThreads(benchmark::State& state) {
  Shared();
  const int threads = static_cast<int>(state.range(0));
  const std::shared_ptr<ViewerInterface> viewer = ViewerWithThreads(threads);
  double updaterGap = 0, bareGap = 0;
  AlternatingPair::Run(
      state, "updater", [&] { return UpdaterPass(viewer, updaterGap); }, "bare",
      [&] { return BareThreads(threads, bareGap); });
  if (state.counters.count("updater_ms")) {
    state.counters["updater_previews/s"] = kFiles / (state.counters["updater_ms"] / 1e3);
    state.counters["bare_previews/s"] = kFiles / (state.counters["bare_ms"] / 1e3);
  }
  state.counters["updater_max_turn_gap_ms"] = updaterGap;
  state.counters["bare_max_turn_gap_ms"] = bareGap;
}
BENCHMARK(BM_PreviewPassAgainstBareThreads)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
