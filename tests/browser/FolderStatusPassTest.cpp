#include "BrowserTestSupport.h"

#include "browser/FolderViewerToolBar.h"
#include "browser/PanelScrollMath.h"

#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelSingleViewPanel.h"
#include "viewer/ViewerContentsUpdater.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/MivoImgEditor.h"
#include "widgets/MivoTabBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <map>
#include <string>

namespace BrowserTest {
namespace {

TEST(PanelScrollMathTest, FirstNumberRowPageAndMaximumFollowThePageAndTheFirstIndex) {
  struct Case {
    int64_t x, y, n, i;
    int64_t first, row, page, maximum;
  };
  const Case cases[] = {
      {4, 3, 41, 9, 9, 2, 2, 8},    // the row of item 9 starts at number 9
      {4, 3, 40, 9, 9, 2, 2, 8},    // 40 / 4 - 3 + 1: one row past full content
      {4, 3, 10, 9, 9, 2, 2, 0},    // 0.5 is cut to 0
      {4, 3, 41, -1, 1, 0, 2, 8},   // before the first item
      {4, 3, 41, 6, 5, 1, 2, 8},    // inside a row: its first cell
      {1, 1, 25, 7, 8, 7, 1, 24},   // one cell: item by item
      {1, 1, 0, 0, 1, 0, 1, 0},     // one cell, empty folder: no range below 0
      {0, 0, 5, 3, 4, 3, 1, 6},     // no cell fits: one column, never a division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "x" << c.y << " n " << c.n << " i " << c.i);
    const PanelScrollMath math(c.x, c.y, c.n, c.i);
    EXPECT_EQ(math.FirstNum(), c.first);
    EXPECT_EQ(math.Row(), c.row);
    EXPECT_EQ(math.PageStep(), c.page);
    EXPECT_EQ(math.Maximum(), c.maximum);
  }
}

TEST(SetControlRectTest, WritesOnlyWhatDiffersAndReportsVisibilityChanges) {
  QWidget parent;
  QWidget control(&parent);
  control.setGeometry(10, 20, 30, 40);
  const Coordinates::sRect same{10, 20, 30, 40};
  EXPECT_FALSE(WinTabFolderView::SetControlRect(&control, same));
  EXPECT_TRUE(WinTabFolderView::SetControlRect(&control, {10, 25, 30, 40}));
  EXPECT_EQ(control.geometry(), QRect(10, 25, 30, 40));
  // Too narrow or too low hides it where it is; hidden again reports nothing.
  EXPECT_TRUE(WinTabFolderView::SetControlRect(&control, {0, 0, 0, 40}));
  EXPECT_TRUE(control.isHidden());
  EXPECT_EQ(control.geometry(), QRect(10, 25, 30, 40));
  EXPECT_FALSE(WinTabFolderView::SetControlRect(&control, {0, 0, 30, -3}));
  // Shown again with its old rectangle: a change although no value changed.
  EXPECT_TRUE(WinTabFolderView::SetControlRect(&control, {10, 25, 30, 40}));
  EXPECT_FALSE(control.isHidden());
}

// Counts what a pass writes to the window and its members: title, place, size, visibility and
// paints (a panel's Redraw shows as a paint once events run).
class WriteCounter : public QObject {
 public:
  explicit WriteCounter(WinTabFolderView& window) {
    window.installEventFilter(this);
    for (QWidget* member : {static_cast<QWidget*>(window.MToolbar()), static_cast<QWidget*>(window.MTabbar()),
                            window.MSidebar(), static_cast<QWidget*>(window.MPanelM()),
                            static_cast<QWidget*>(window.MPanelS()), static_cast<QWidget*>(window.MScrollY())})
      member->installEventFilter(this);
  }
  int Writes() const {
    int total = 0;
    for (const auto& [key, count] : counts_)
      if (key.find(":Paint") == std::string::npos) total += count;
    return total;
  }
  int Paints(const QWidget* widget) const {
    const auto found = counts_.find(widget->objectName().toStdString() + ":Paint");
    return found == counts_.end() ? 0 : found->second;
  }
  std::string Describe() const {
    std::string text;
    for (const auto& [key, count] : counts_) text += key + "=" + std::to_string(count) + " ";
    return text;
  }
  void Clear() { counts_.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const char* kind = nullptr;
    switch (event->type()) {
      case QEvent::WindowTitleChange: kind = "Title"; break;
      case QEvent::Move: kind = "Move"; break;
      case QEvent::Resize: kind = "Resize"; break;
      case QEvent::Show: kind = "Show"; break;
      case QEvent::Hide: kind = "Hide"; break;
      case QEvent::Paint: kind = "Paint"; break;
      default: break;
    }
    if (kind) ++counts_[watched->objectName().toStdString() + ":" + kind];
    return false;
  }

 private:
  std::map<std::string, int> counts_;
};

class FolderStatusPassTest : public BrowserFixture {
 protected:
  // A viewer on the folder whose window is settled: its updater ticks only by hand (no preview
  // arrives in the middle of a test) and every pending paint has run.
  std::shared_ptr<ViewerInterface> OpenSettled(const fs::path& folder) {
    auto viewer = OpenViewer(folder);
    WinTabFolderView* window = WindowOf(viewer);
    EXPECT_TRUE(window);
    if (window) window->Updater()->SetManualTicks(true);
    Settle();
    return viewer;
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static std::shared_ptr<ViewerStatus> Entry(const std::shared_ptr<ViewerInterface>& viewer) {
    return viewer->Status()->GetStatus();
  }
  // A window state of 980 x 720 with every bar and a 240-wide sidebar.
  static std::shared_ptr<ViewerWindowStatus> Defaults() {
    auto status = std::make_shared<ViewerWindowStatus>();
    status->ContainerWidth = 980;
    status->ContainerHeight = 720;
    return status;
  }
  static QRect Placed(const QWidget* control) { return control->isHidden() ? QRect() : control->geometry(); }
  static std::vector<int64_t> Selected(OrvelFolder& folder) {
    std::vector<int64_t> numbers;
    for (int64_t n = 1; n <= folder.Count(); ++n)
      if (folder.GetContentsAtNum(n)->IsSelected()) numbers.push_back(n);
    return numbers;
  }
};

TEST_F(FolderStatusPassTest, EachLayoutChangeMovesTheMembersAndReportsWhichChanged) {
  struct Case {
    const char* name;
    std::function<void(ViewerWindowStatus&)> change;
    bool toolbar, tabbar, sidebar, panel;
    QRect toolbarRect, tabbarRect, sidebarRect, panelRect, scrollRect;
  };
  const Case cases[] = {
      {"unchanged", [](ViewerWindowStatus&) {}, false, false, false, false, {0, 0, 980, 58}, {0, 58, 980, 23},
       {0, 81, 240, 639}, {250, 81, 713, 639}, {964, 81, 16, 639}},
      {"toolbar hidden", [](ViewerWindowStatus& s) { s.ToolbarVisible = false; }, true, true, true, true, {},
       {0, 0, 980, 23}, {0, 23, 240, 697}, {250, 23, 713, 697}, {964, 23, 16, 697}},
      {"tab bar hidden", [](ViewerWindowStatus& s) { s.TabbarVisible = false; }, false, true, true, true,
       {0, 0, 980, 58}, {}, {0, 58, 240, 662}, {250, 58, 713, 662}, {964, 58, 16, 662}},
      {"sidebar hidden", [](ViewerWindowStatus& s) { s.SidebarVisible = false; }, false, false, true, true,
       {0, 0, 980, 58}, {0, 58, 980, 23}, {}, {10, 81, 953, 639}, {964, 81, 16, 639}},
      {"no room below the bars", [](ViewerWindowStatus& s) { s.ContainerHeight = 81; }, false, false, true, true,
       {0, 0, 980, 58}, {0, 58, 980, 23}, {}, {}, {}},
      {"narrower than sidebar + 28", [](ViewerWindowStatus& s) { s.ContainerWidth = 267; }, true, true, false, true,
       {0, 0, 267, 58}, {0, 58, 267, 23}, {0, 81, 240, 639}, {}, {251, 81, 16, 639}},
  };
  auto viewer = OpenSettled(MakeFolder("pics", {"a.txt"}));
  WinTabFolderView* window = WindowOf(viewer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->MBeforeUpdateMemberPos(Defaults(), Entry(viewer));  // back to the defaults' layout
    const std::shared_ptr<ViewerWindowStatus> status = Defaults();
    c.change(*status);
    const WinTabFolderView::MemberChanges changes = window->MBeforeUpdateMemberPos(status, Entry(viewer));
    EXPECT_EQ(changes.toolbar, c.toolbar);
    EXPECT_EQ(changes.tabbar, c.tabbar);
    EXPECT_EQ(changes.sidebar, c.sidebar);
    EXPECT_EQ(changes.panel, c.panel);
    EXPECT_EQ(Placed(window->MToolbar()), c.toolbarRect);
    EXPECT_EQ(Placed(window->MTabbar()), c.tabbarRect);
    EXPECT_EQ(Placed(window->MSidebar()), c.sidebarRect);
    EXPECT_EQ(Placed(window->MPanelM()), c.panelRect);
    EXPECT_EQ(Placed(window->MScrollY()), c.scrollRect);
  }
}

TEST_F(FolderStatusPassTest, AnUnchangedPassWritesNothingAndLeavesTheGridUnpainted) {
  auto viewer = OpenSettled(MakeFolder("pics", {"a.txt", "b.txt"}));
  WinTabFolderView* window = WindowOf(viewer);
  WriteCounter counter(*window);
  // The opening's own late paints (icons arriving from the background) end first: under load
  // they can come after any fixed number of event rounds, and after a round that saw none, so
  // the window counts as settled after three quiet rounds in a row.
  for (int round = 0, quiet = 0; round < 50 && quiet < 3; ++round) {
    AwaitBackgroundWork();
    counter.Clear();
    Settle();
    quiet = counter.Paints(window->MPanelM()) == 0 ? quiet + 1 : 0;
  }
  ASSERT_EQ(counter.Paints(window->MPanelM()), 0) << "not settled: " << counter.Describe();
  viewer->Redraw();
  Settle();
  EXPECT_EQ(counter.Writes(), 0) << counter.Describe();
  EXPECT_EQ(counter.Paints(window->MPanelM()), 0) << counter.Describe();
  // A change that moves the grid repaints it.
  viewer->Status()->SidebarWidth = 200;
  viewer->Redraw();
  Settle();
  EXPECT_GT(counter.Paints(window->MPanelM()), 0) << counter.Describe();

  // The single picture is redrawn on every pass, changed or not.
  Entry(viewer)->SingleView = true;
  viewer->Redraw();
  Settle();
  counter.Clear();
  viewer->Redraw();
  Settle();
  EXPECT_EQ(counter.Writes(), 0) << counter.Describe();
  EXPECT_GT(counter.Paints(window->MPanelS()), 0) << counter.Describe();
}

TEST_F(FolderStatusPassTest, TheScrollBarKeepsItsValueInsideTheRangeWhileBothChange) {
  struct Case {
    const char* name;
    int fromMaximum, fromValue, items, firstIndex;
    QStringList order;
  };
  // Single view pages one item: the maximum is items - 1, the value the first index.
  const Case cases[] = {
      {"shrinking", 20, 18, 6, 2, {"value 2", "range 5"}},
      {"growing", 5, 2, 21, 18, {"range 20", "value 18"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = OpenSettled(MakeNumberedFolder(c.name, c.items));
    WinTabFolderView* window = WindowOf(viewer);
    QScrollBar* bar = window->MScrollY();
    {
      // The bar as an earlier pass left it: no user's move for the window to follow.
      const QSignalBlocker quiet(bar);
      bar->setRange(0, c.fromMaximum);
      bar->setValue(c.fromValue);
    }
    QStringList seen;
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [&](int v) { seen << QStringLiteral("value %1").arg(v); });
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [&](int, int max) { seen << QStringLiteral("range %1").arg(max); });
    Entry(viewer)->SingleView = true;
    Entry(viewer)->FirstIndex = c.firstIndex;
    viewer->Redraw();
    EXPECT_EQ(seen, c.order);
    EXPECT_EQ(bar->pageStep(), 1);
    EXPECT_TRUE(bar->isEnabled());
    viewer->Close();
  }
}

TEST_F(FolderStatusPassTest, ASmallFolderDisablesTheScrollBar) {
  auto viewer = OpenSettled(MakeFolder("pics", {"a.txt"}));
  QScrollBar* bar = WindowOf(viewer)->MScrollY();
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_FALSE(bar->isEnabled());
}

TEST_F(FolderStatusPassTest, SingleViewSelectsThePictureShownAndTheFocusFileIsTakenBeforeIt) {
  struct Case {
    const char* name;
    int items;
    int64_t firstIndex;
    std::vector<int64_t> selectedAfter;
  };
  const Case cases[] = {
      {"first", 5, 0, {1}},
      {"past the last", 5, 9, {5}},
      {"before the first", 5, -5, {1}},
      {"empty folder", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = MakeNumberedFolder(c.name, c.items);
    auto viewer = OpenSettled(path);
    const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
    if (c.items >= 4) {
      folder->SetSelect(2, true);
      folder->SetSelect(4, true);
      ASSERT_EQ(folder->GetFocusedNum(), 4);
    }
    Entry(viewer)->SingleView = true;
    Entry(viewer)->FirstIndex = c.firstIndex;
    viewer->Redraw();
    EXPECT_EQ(Selected(*folder), c.selectedAfter);
    if (!c.selectedAfter.empty()) {
      EXPECT_EQ(folder->GetFocusedNum(), c.selectedAfter.front());
    }
    // The information shows what was focused before the pass.
    const std::shared_ptr<OrvelFile> target = FileInfoService::FInfoViewer_GetTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->FolderItem(), c.items >= 4 ? path / "04.txt" : path);
    viewer->Close();
  }
}

TEST_F(FolderStatusPassTest, InTheGridTheInformationShowsTheFocusTheLastSelectedOrTheFolder) {
  const fs::path path = MakeNumberedFolder("pics", 8);
  auto viewer = OpenSettled(path);
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  EXPECT_EQ(FileInfoService::FInfoViewer_GetTarget(), folder);
  // Selected item by item, with no focused item: the last in folder order counts, not the last
  // one selected.
  folder->SelectNone();
  for (const int64_t n : {7, 5, 2}) folder->GetContentsAtNum(n)->SetSelect(true);
  ASSERT_EQ(folder->GetFocusedNum(), 0);
  viewer->Redraw();
  ASSERT_TRUE(FileInfoService::FInfoViewer_GetTarget());
  EXPECT_EQ(FileInfoService::FInfoViewer_GetTarget()->FolderItem(), path / "07.txt");
  folder->SelectNone();
  viewer->Redraw();
  EXPECT_EQ(FileInfoService::FInfoViewer_GetTarget(), folder);
}

TEST_F(FolderStatusPassTest, TheTitleNamesTheFolderShownExactlyAndTheRepresentedFolderOnlyAnExistingOne) {
  const fs::path upper = MakeFolder("Photos");
  auto viewer = OpenSettled(upper);
  WinTabFolderView* window = WindowOf(viewer);
  EXPECT_EQ(window->windowTitle(), "Photos");
  EXPECT_EQ(window->windowFilePath(), QFile::decodeName(upper.c_str()));
  Entry(viewer)->InfoText = QStringLiteral("abc");
  viewer->Redraw();
  EXPECT_EQ(window->windowTitle(), "Photos - abc");
  Entry(viewer)->InfoText.clear();
  viewer->Redraw();
  EXPECT_EQ(window->windowTitle(), "Photos");

  const fs::path lower = MakeFolder("sub");
  fs::create_directories(lower / "photos");
  viewer->Open(FolderOf(lower / "photos"));
  viewer->Redraw();
  EXPECT_EQ(window->windowTitle(), "photos");
  EXPECT_EQ(window->windowFilePath(), QFile::decodeName((lower / "photos").c_str()));

  // A folder gone from the disk gets its title; the represented folder stays.
  const fs::path gone = MakeFolder("gone");
  const std::shared_ptr<OrvelFolder> goneFolder = FolderOf(gone);
  fs::remove_all(gone);
  viewer->Open(goneFolder);
  viewer->Redraw();
  ASSERT_EQ(viewer->Folder(), goneFolder);
  EXPECT_EQ(window->windowFilePath(), QFile::decodeName((lower / "photos").c_str()));
}

TEST_F(FolderStatusPassTest, TheFrameKeepsAnUnsetPlaceAndTakesTheSize) {
  auto viewer = OpenSettled(MakeFolder("pics"));
  WinTabFolderView* window = WindowOf(viewer);
  const QPoint before = window->geometry().topLeft();
  viewer->Status()->ContainerLeft = -1;
  viewer->Status()->ContainerTop = -1;
  viewer->Status()->ContainerWidth = 900;
  viewer->Status()->ContainerHeight = 640;
  viewer->Redraw();
  EXPECT_EQ(window->geometry().topLeft(), before);
  EXPECT_EQ(window->Content()->size(), QSize(900, 640));
  viewer->Status()->ContainerLeft = 100;
  viewer->Redraw();
  EXPECT_EQ(window->geometry().x(), 100);
  EXPECT_EQ(window->geometry().y(), before.y());
}

TEST_F(FolderStatusPassTest, ASortDifferentFromTheFoldersResortsTheSameFolderAndRedraws) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 3));
  WinTabFolderView* window = WindowOf(viewer);
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  WriteCounter counter(*window);
  Entry(viewer)->SortKey = OrvelFolder::kSortName;
  Entry(viewer)->SortOrder = OrvelFolder::kOrderDesc;
  viewer->Redraw();
  Settle();
  EXPECT_EQ(viewer->Folder(), folder);
  EXPECT_EQ(folder->SortKey(), OrvelFolder::kSortName);
  EXPECT_EQ(folder->SortOrder(), OrvelFolder::kOrderDesc);
  EXPECT_EQ(folder->GetContentsAtNum(1)->FolderItem().filename(), "03.txt");
  EXPECT_GT(counter.Paints(window->MPanelM()), 0) << counter.Describe();
}

TEST_F(FolderStatusPassTest, AFailingStepLogsOneRowAndKeepsWhatWasWrittenBeforeIt) {
  auto viewer = OpenSettled(MakeFolder("pics", {"a.txt"}));
  WinTabFolderView* window = WindowOf(viewer);
  // Without its scroll bar the panel step fails, after the members were placed.
  delete window->MScrollY();
  viewer->Status()->SidebarWidth = 200;
  log_.Take();
  viewer->Redraw();
  EXPECT_EQ(log_.Take("!WinTabFolderView"),
            QStringList{"!WinTabFolderView|Exception:NilObjectException;WinTabFolderView.MScrollY"});
  EXPECT_EQ(window->MSidebar()->width(), 200);
  EXPECT_EQ(window->MPanelM()->x(), 210);
  // An entry without a folder fails at once; the window keeps its title.
  Entry(viewer)->Folder = nullptr;
  viewer->Redraw();
  EXPECT_EQ(log_.Take("!WinTabFolderView"),
            QStringList{"!WinTabFolderView|Exception:NilObjectException;ViewerStatus.Folder"});
  EXPECT_EQ(window->windowTitle(), "pics");
}

TEST_F(FolderStatusPassTest, TheViewersRequestsReachTheVisiblePanel) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 9));
  WinTabFolderView* window = WindowOf(viewer);
  OrvelFileViewPanel* grid = window->MPanelM();
  const Coordinates::sSize gridCount = viewer->GetViewCount();
  EXPECT_EQ(gridCount.w, grid->GetXCount());
  EXPECT_EQ(gridCount.h, grid->GetYCount());
  EXPECT_GT(gridCount.w * gridCount.h, 1);
  EXPECT_EQ(window->RequestViewEditor(), nullptr);
  // A full redraw brings the updater's next check forward.
  viewer->Redraw(true);
  EXPECT_EQ(window->Updater()->Period(), 1);

  Entry(viewer)->SingleView = true;
  viewer->Redraw();
  const Coordinates::sSize singleCount = viewer->GetViewCount();
  EXPECT_EQ(singleCount.w, 1);
  EXPECT_EQ(singleCount.h, 1);
  EXPECT_EQ(window->RequestViewEditor(), static_cast<MivoImgEditor*>(window->MPanelS()));
  // The shown item's load ends with a paint of its own; only what the request causes is counted.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return !window->MPanelS()->TLoader(); }));
  Settle();
  WriteCounter counter(*window);
  window->RequestFileViewRedraw(7);
  Settle();
  EXPECT_EQ(counter.Paints(grid), 0) << counter.Describe();
  EXPECT_EQ(counter.Paints(window->MPanelS()), 0) << counter.Describe();
}

}  // namespace
}  // namespace BrowserTest
