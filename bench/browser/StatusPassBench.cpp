// An unchanged status pass of a folder window on a 10,000-item folder with 200 items selected,
// against a yardstick in the same run doing the reads the pass cannot skip: every item's
// selection flag read once and the 200 copied into a list in folder order, the focused number,
// the folder's display name, and the five members' geometry and visibility compared with their
// rectangles. Each side runs kRepeats times per round. The counter widget_writes counts the
// title, place, size and visibility changes the measured passes made (expected 0).
// The second benchmark does the same in a window of 20 tabs (the large folder in the current
// one, 19 small folders in the others); its yardstick also compares each tab item's target
// with its tab's folder.
#include "browser/BrowserRegistration.h"
#include "browser/FolderViewerTabBar.h"
#include "browser/FolderViewerTabItem.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/WinTabFolderView.h"

#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "panels/OrvelFileViewPanel.h"
#include "viewer/ItemStatusTable.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MivoTabBar.h"

#include "../support/AlternatingPair.h"
#include "../support/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kItems = 10000;
constexpr int kSelectedEvery = kItems / 200;
constexpr int kRepeats = 50;

// Counts title, place, size and visibility changes of the objects it watches.
class WriteCount : public QObject {
 public:
  int writes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::WindowTitleChange:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide: ++writes; break;
      default: break;
    }
    return false;
  }
};

// The temporary home with the large folder, made once for both benchmarks.
struct Home {
  QTemporaryDir dir;
  fs::path root;
  fs::path folder;
};

Home& TheHome() {
  static Home* home = [] {
    auto* made = new Home;  // lives until the process ends, like the application
    made->root = fs::path(QFile::encodeName(made->dir.path()).toStdString());
    BenchApplication::StartInTempHome(made->root);
    OrvelFile::RegisterClass();
    OrvelFolder::RegisterClass();
    BrowserRegistration::Register();
    made->folder = made->root / "home" / "pictures";
    fs::create_directories(made->folder);
    for (int i = 0; i < kItems; ++i) std::ofstream(made->folder / ("picture" + std::to_string(100000 + i) + ".txt")) << "x";
    return made;
  }();
  return *home;
}

struct Scene {
  std::shared_ptr<ViewerInterface> viewer;
  WinTabFolderView* window = nullptr;
  WriteCount counter;
};

// A window on the large folder with 200 items selected in its first tab, the other tabs on
// small folders of their own; settled before measuring.
Scene* MakeScene(int tabs) {
  const Home& home = TheHome();
  auto* made = new Scene;  // lives until the process ends
  made->viewer = ViewerInterface::Create();
  made->viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(home.folder));
  const std::shared_ptr<OrvelFolder> contents = made->viewer->Folder();
  for (int64_t n = 1; n <= contents->Count(); n += kSelectedEvery) contents->SetSelect(n, true);
  for (int t = 1; t < tabs; ++t) {
    const fs::path small = home.root / "home" / ("tab" + std::to_string(t));
    fs::create_directories(small);
    std::ofstream(small / "a.txt") << "x";
    made->viewer->OpenTab(OrvelFolderMng::NewOrvelFolderForMainView(small));
  }
  made->viewer->Status()->StatusTable()->ChangeStack(0);
  made->viewer->Redraw(true);
  made->window = dynamic_cast<WinTabFolderView*>(made->viewer->ViewerWindow());
  made->window->Updater()->SetManualTicks(true);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  made->window->installEventFilter(&made->counter);
  for (QObject* child : made->window->Content()->children()) child->installEventFilter(&made->counter);
  return made;
}

Scene& TheScene() {
  static Scene* scene = MakeScene(1);
  return *scene;
}

Scene& TheTabsScene() {
  static Scene* scene = MakeScene(20);
  return *scene;
}

bool Pass(Scene& scene) {
  const std::shared_ptr<ViewerWindowStatus> status = scene.viewer->Status();
  for (int i = 0; i < kRepeats; ++i) scene.window->Event_ViewerStatusChanged(status);
  return true;
}

bool SameRect(const QWidget* widget, const Coordinates::sRect& r) {
  if (r.w < 1 || r.h < 1) return widget->isHidden();
  return !widget->isHidden() && widget->x() == r.x && widget->y() == r.y && widget->width() == r.w &&
         widget->height() == r.h;
}

// Whether every tab item stands for its tab's current folder (the very object).
bool TabsInLine(WinTabFolderView& w, const ItemStatusTable& table) {
  const std::vector<MivoTabBar::ItemPtr> items = w.MTabbar()->GetTabArr();
  if (static_cast<int64_t>(items.size()) != table.StackCount()) return false;
  for (int64_t i = 0; i < table.StackCount(); ++i) {
    const auto* item = dynamic_cast<const FolderViewerTabItem*>(items[static_cast<size_t>(i)].get());
    const auto entry = std::dynamic_pointer_cast<ViewerStatus>(table.GetAt(i)->CrStatus());
    if (!item || !entry || item->TargetOF() != entry->Folder) return false;
  }
  return true;
}

bool Yardstick(Scene& scene, bool withTabs) {
  const std::shared_ptr<ViewerWindowStatus> status = scene.viewer->Status();
  WinTabFolderView& w = *scene.window;
  bool ok = true;
  for (int i = 0; i < kRepeats; ++i) {
    const std::shared_ptr<OrvelFolder> folder = status->GetStatus()->Folder;
    std::vector<std::shared_ptr<OrvelFile>> selected;
    const int64_t count = folder->Count();
    for (int64_t n = 1; n <= count; ++n)
      if (std::shared_ptr<OrvelFile> item = folder->GetContentsAtNum(n); item->IsSelected()) selected.push_back(item);
    const int64_t focused = folder->GetFocusedNum();
    const QString name = folder->DisplayName();
    const bool members = SameRect(w.MToolbar(), status->GetToolbarRect()) && SameRect(w.MTabbar(), status->GetTabbarRect()) &&
                         SameRect(w.MSidebar(), status->GetSidebarRect()) && SameRect(w.MPanelM(), status->GetPanelRect()) &&
                         SameRect(w.MScrollY(), status->GetScrollYRect());
    const bool tabs = !withTabs || TabsInLine(w, *status->StatusTable());
    ok = ok && selected.size() == 200 && focused > 0 && !name.isEmpty() && members && tabs;
  }
  return ok;
}

void BM_UnchangedPass10000Items200Selected(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.counter.writes = 0;
  AlternatingPair::Run(state, "pass", [&] { return Pass(scene); }, "reads", [&] { return Yardstick(scene, false); });
  state.counters["widget_writes"] = scene.counter.writes;
}

void BM_UnchangedPass10000Items200Selected20Tabs(benchmark::State& state) {
  Scene& scene = TheTabsScene();
  scene.counter.writes = 0;
  AlternatingPair::Run(state, "pass", [&] { return Pass(scene); }, "reads", [&] { return Yardstick(scene, true); });
  state.counters["widget_writes"] = scene.counter.writes;
}

}  // namespace

BENCHMARK(BM_UnchangedPass10000Items200Selected)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedPass10000Items200Selected20Tabs)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
