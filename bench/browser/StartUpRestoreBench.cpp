// The start-up restore of 10 saved windows of 5 tabs each on folders of 5,000 items, against a
// yardstick in the same run: the 10 current folders listed and sorted once each and 10 bare
// viewers made with their windows. Each side closes the windows it made.
#include "browser/FolderViewerMngSettings.h"

#include "viewer/FolderViewerMng.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerWindowStatus.h"

#include "core/AppPref.h"
#include "core/ErrMng.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"

#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWindows = 10;
constexpr int kTabs = 5;
constexpr int kItems = 5000;

struct Scene {
  QTemporaryDir dir;
  std::vector<fs::path> folders;
};

void CloseAll() {
  std::vector<std::shared_ptr<ViewerInterface>> viewers;
  for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i)
    viewers.push_back(FolderViewerMng::ViewerMng_GetViewerAtIndex(i));
  for (const auto& viewer : viewers) viewer->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;  // lives until the process ends, like the application
    const fs::path root = fs::path(QFile::encodeName(made->dir.path()).toStdString());
    BenchApplication::StartInTempHome(root);
    OrvelFile::RegisterClass();
    OrvelFolder::RegisterClass();

    for (int w = 0; w < kWindows; ++w) {
      const fs::path folder = root / "home" / ("folder" + std::to_string(w));
      fs::create_directories(folder);
      for (int i = 0; i < kItems; ++i)
        std::ofstream(folder / ("picture" + std::to_string(100000 + (i * 7919) % kItems) + ".jpg")) << "x";
      made->folders.push_back(folder);
    }
    AppPref::InitAppPref();
    FolderViewerMng::InitFolderViewerMng();  // the first start: the record and toolbar settle
    CloseAll();
    for (int w = 0; w < kWindows; ++w) {
      const auto viewer = FolderViewerMng::OpenNewFolderViewer(made->folders[(w + 1) % kWindows]);
      for (int t = 2; t <= kTabs; ++t)
        viewer->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(made->folders[(w + t) % kWindows]));
      viewer->Status()->StatusTable()->ChangeStack(0);
      viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(made->folders[w]));
    }
    FolderViewerMng::SaveFolderViewerMng();
    CloseAll();
    return made;
  }();
  return *scene;
}

// The restore, and each window's current tab listed as its panel lists it when shown (the bare
// windows here have no panel); the other tabs wait until they are selected.
bool Restore() {
  FolderViewerMng::InitFolderViewerMng();
  int64_t items = 0;
  for (int64_t i = 0; i < FolderViewerMng::ViewerMng_CountViewer(); ++i)
    items += FolderViewerMng::ViewerMng_GetViewerAtIndex(i)->Folder()->Count();
  const bool ok = FolderViewerMng::ViewerMng_CountViewer() == kWindows && items == int64_t{kWindows} * kItems;
  CloseAll();
  return ok;
}

// The folders are held until the windows close, as the restored windows hold theirs: 50,000
// items alive at once cost fresh memory that one folder at a time would reuse.
bool ByHand(const Scene& scene) {
  int64_t items = 0;
  std::vector<std::shared_ptr<OrvelFolder>> shown;
  for (const fs::path& folder : scene.folders) {
    shown.push_back(OrvelFolderMng::NewOrvelFolderForMainView(folder));
    items += shown.back()->Count();
  }
  for (int w = 0; w < kWindows; ++w) ViewerInterface::Create();
  CloseAll();
  shown.clear();
  return items == int64_t{kWindows} * kItems;
}

void BM_RestoreAgainstByHand(benchmark::State& state) {
  Scene& scene = TheScene();
  AlternatingPair::Run(state, "restore", [] { return Restore(); }, "by_hand", [&scene] { return ByHand(scene); });
}

}  // namespace

BENCHMARK(BM_RestoreAgainstByHand)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
