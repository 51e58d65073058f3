// The application's step of the menu enabling pass with 20 folder windows of 10 tabs, 15 recent
// folders and an unchanged favourites pickup, against a yardstick in the same run that does the
// pass's required work by hand: 200 Window-menu actions and 15 recent-folder actions made in a
// scratch menu, one existence check per recent folder, the favourites pickup's change check and
// the pass's ~40 flags set.
#include "../support/BenchApplication.h"
#include "app/AppMenuEnabling.h"
#include "app/Menu.h"

#include "files/OrvelFolderMng.h"
#include "files/OrvelPickUpFolder.h"
#include "files/SpFolders.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerServices.h"
#include "widgets/MenuModel.h"

#include "../support/AlternatingPair.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWindows = 20;
constexpr int kTabs = 10;
constexpr int kRecent = 15;

struct Scene {
  QTemporaryDir dir;
  std::vector<std::shared_ptr<ViewerInterface>> viewers;
  std::vector<fs::path> recent;
  std::vector<QAction*> flagged;
};

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;  // lives until the process ends, like the application
    const fs::path root = QFile::encodeName(made->dir.path()).toStdString();
    BenchApplication::StartInTempHome(root);

    Menu::Menu();
    SpFolders::Favorite();  // made once; unchanged from here on
    for (int w = 0; w < kWindows; ++w) {
      auto viewer = ViewerInterface::Create();
      for (int t = 0; t < kTabs; ++t) {
        const fs::path folder = root / ("w" + std::to_string(w) + "t" + std::to_string(t));
        fs::create_directories(folder);
        auto shown = OrvelFolderMng::NewOrvelFolderForMainView(folder);
        if (t == 0)
          viewer->Open(shown);
        else
          viewer->OpenTab(shown);
      }
      made->viewers.push_back(viewer);
    }
    for (int r = 0; r < kRecent; ++r) made->recent.push_back(root / ("w" + std::to_string(r) + "t0"));
    // The recent-folder menu's history, kept for the run.
    struct History : SearchService {
      std::vector<fs::path> recent;
      int64_t HistoryCount() override { return kRecent; }
      fs::path HistoryPathAtIndex(int64_t i) override { return i >= 0 && i < kRecent ? recent[i] : fs::path(); }
    };
    auto history = std::make_shared<History>();
    history->recent = made->recent;
    SearchService::Install(history).KeepForRun();
    for (QMenu* menu : MenuModel::Shared().Menus())
      for (QAction* action : menu->actions())
        if (made->flagged.size() < 40 && !action->isSeparator()) made->flagged.push_back(action);
    return made;
  }();
  return *scene;
}

bool Pass() {
  AppMenuEnabling::EnableMenuItems();
  return MenuModel::Shared().Item(QStringLiteral("FileNew"))->isEnabled();
}

bool ByHand(Scene& scene, QMenu& scratch) {
  scratch.clear();
  for (const auto& viewer : scene.viewers)
    for (int t = 0; t < kTabs; ++t) scratch.addAction(viewer->Folder()->DisplayName());
  bool all = true;
  for (const fs::path& folder : scene.recent) {
    all = fs::is_directory(folder) && all;
    scratch.addAction(QFile::decodeName(folder.filename().c_str()));
  }
  struct stat facts {};
  const bool favourites = ::stat(SpFolders::Favorite()->FolderItem().c_str(), &facts) == 0;
  for (QAction* action : scene.flagged) action->setEnabled(true);
  benchmark::DoNotOptimize(facts.st_mtim);
  return all && favourites;
}

void BM_AppEnablingAgainstByHand(benchmark::State& state) {
  Scene& scene = TheScene();
  QMenu scratch;
  AlternatingPair::Run(state, "app_pass", [] { return Pass(); }, "by_hand", [&] { return ByHand(scene, scratch); });
}

}  // namespace

BENCHMARK(BM_AppEnablingAgainstByHand)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
