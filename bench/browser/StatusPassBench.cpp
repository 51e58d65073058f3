// An unchanged status pass of a folder window on a 10,000-item folder with 200 items selected,
// against a yardstick in the same run doing the reads the pass cannot skip: every item's
// selection flag read once and the 200 copied into a list in folder order, the focused number,
// the folder's display name, and the five members' geometry and visibility compared with their
// rectangles. Each side runs kRepeats times per round. The counter widget_writes counts the
// title, place, size and visibility changes the measured passes made (expected 0).
#include "browser/BrowserRegistration.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/WinTabFolderView.h"

#include "core/ErrMng.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "panels/OrvelFileViewPanel.h"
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

struct Scene {
  QTemporaryDir dir;
  std::shared_ptr<ViewerInterface> viewer;
  WinTabFolderView* window = nullptr;
  WriteCount counter;
};

Scene& TheScene() {
  static Scene* scene = [] {
    auto* made = new Scene;  // lives until the process ends, like the application
    const fs::path root = fs::path(QFile::encodeName(made->dir.path()).toStdString());
    BenchApplication::StartInTempHome(root);
    OrvelFile::RegisterClass();
    OrvelFolder::RegisterClass();
    BrowserRegistration::Register();

    const fs::path folder = root / "home" / "pictures";
    fs::create_directories(folder);
    for (int i = 0; i < kItems; ++i) std::ofstream(folder / ("picture" + std::to_string(100000 + i) + ".txt")) << "x";
    made->viewer = ViewerInterface::Create();
    made->viewer->Open(OrvelFolderMng::NewOrvelFolderForMainView(folder));
    const std::shared_ptr<OrvelFolder> contents = made->viewer->Folder();
    for (int64_t n = 1; n <= contents->Count(); n += kSelectedEvery) contents->SetSelect(n, true);
    made->viewer->Redraw(true);
    made->window = dynamic_cast<WinTabFolderView*>(made->viewer->ViewerWindow());
    made->window->Updater()->SetManualTicks(true);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    made->window->installEventFilter(&made->counter);
    for (QObject* child : made->window->Content()->children()) child->installEventFilter(&made->counter);
    return made;
  }();
  return *scene;
}

bool Pass() {
  Scene& scene = TheScene();
  const std::shared_ptr<ViewerWindowStatus> status = scene.viewer->Status();
  for (int i = 0; i < kRepeats; ++i) scene.window->Event_ViewerStatusChanged(status);
  return true;
}

bool SameRect(const QWidget* widget, const Coordinates::sRect& r) {
  if (r.w < 1 || r.h < 1) return widget->isHidden();
  return !widget->isHidden() && widget->x() == r.x && widget->y() == r.y && widget->width() == r.w &&
         widget->height() == r.h;
}

bool Yardstick() {
  Scene& scene = TheScene();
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
    ok = ok && selected.size() == 200 && focused > 0 && !name.isEmpty() && members;
  }
  return ok;
}

void BM_UnchangedPass10000Items200Selected(benchmark::State& state) {
  TheScene().counter.writes = 0;
  AlternatingPair::Run(state, "pass", Pass, "reads", Yardstick);
  state.counters["widget_writes"] = TheScene().counter.writes;
}

}  // namespace

BENCHMARK(BM_UnchangedPass10000Items200Selected)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
