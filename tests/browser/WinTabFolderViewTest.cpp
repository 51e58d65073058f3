#include "BrowserTestSupport.h"

#include "browser/ControlAnchors.h"
#include "browser/FolderViewerDirTree.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/SideFilePreview.h"

#include "messages/MC.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelFolderListbox.h"
#include "panels/OrvelSingleViewPanel.h"
#include "support/PlainLabels.h"
#include "widgets/DragableCanvas.h"
#include "widgets/MivoFolderTreeListItem.h"
#include "widgets/MivoTabBar.h"
#include "widgets/MonoColorButton.h"
#include "widgets/SmoothSlider.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace BrowserTest {
namespace {

class WinTabFolderViewTest : public BrowserFixture {
 protected:
  ~WinTabFolderViewTest() override { WinTabFolderView::SetMenuRunner(nullptr); }

  // The names of the content's members that can be seen.
  static QStringList VisibleMembers(WinTabFolderView& window) {
    QStringList names;
    for (QObject* child : window.Content()->children())
      if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisible()) names << widget->objectName();
    return names;
  }
  // A control's rectangle, or an empty one while it is hidden.
  static QRect Placed(const QWidget* control) { return control->isVisible() ? control->geometry() : QRect(); }
};

TEST_F(WinTabFolderViewTest, BeforeTheViewerOpensOnlyTheSideSplitterShowsOnAWhiteContentOfTheCreatedSize) {
  WinTabFolderView window;
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(VisibleMembers(window), QStringList{"MSideSep"});
  EXPECT_EQ(window.MSideSep()->geometry(), QRect(132, 78, 10, 392));
  EXPECT_EQ(window.Content()->size(), QSize(573, 470));
  EXPECT_EQ(window.windowTitle(), MC::Orvel());
  EXPECT_EQ(window.Content()->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_FALSE(window.MPanelM()->hasFocus());
  // Every member is reached by its name, as the accessor names it.
  EXPECT_EQ(window.findChild<QWidget*>("TFSearch"), window.TFSearch());
  EXPECT_EQ(window.findChild<QTimer*>("TimerContInitChecker"), window.TimerContInitChecker());
  EXPECT_TRUE(window.TimerContInitChecker()->isActive());
  EXPECT_TRUE(window.TimerContInitChecker()->isSingleShot());
  EXPECT_EQ(window.TimerContInitChecker()->interval(), 2000);
  // Known to Qt's type system as itself, not as its plain main window.
  QWidget* plain = &window;
  EXPECT_EQ(qobject_cast<WinTabFolderView*>(plain), &window);
  EXPECT_TRUE(plain->inherits("WinTabFolderView"));
}

// The captions show the program's own words today; they stay text whatever comes in later.
TEST_F(WinTabFolderViewTest, EveryLabelSaysPlainText) {
  WinTabFolderView window;
  EXPECT_EQ(TestSupport::LabelsNotPlain(window), QStringList());
}

TEST_F(WinTabFolderViewTest, MembersTakeTheRectanglesOfTheWindowState) {
  struct Case {
    const char* name;
    bool toolbar, sidebar, single;
    QRect toolbarRect, tabbar, sidebarRect, panel, scroll, sideSep;
  };
  const Case cases[] = {
      {"all shown", true, true, false, {0, 0, 980, 58}, {0, 58, 980, 23}, {0, 81, 240, 639}, {250, 81, 713, 639},
       {964, 81, 16, 639}, {240, 81, 10, 639}},
      {"toolbar hidden", false, true, false, {}, {0, 0, 980, 23}, {0, 23, 240, 697}, {250, 23, 713, 697},
       {964, 23, 16, 697}, {240, 23, 10, 697}},
      {"sidebar hidden", true, false, false, {0, 0, 980, 58}, {0, 58, 980, 23}, {}, {10, 81, 953, 639},
       {964, 81, 16, 639}, {0, 81, 10, 639}},
      {"single view", true, true, true, {0, 0, 980, 58}, {0, 58, 980, 23}, {0, 81, 240, 639}, {250, 81, 713, 639},
       {964, 81, 16, 639}, {240, 81, 10, 639}},
  };
  const fs::path folder = MakeFolder("pics", {"a.txt"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = OpenViewer(folder);
    viewer->Status()->ContainerWidth = 980;
    viewer->Status()->ContainerHeight = 720;
    viewer->Status()->ToolbarVisible = c.toolbar;
    viewer->Status()->SidebarVisible = c.sidebar;
    viewer->Status()->GetStatus()->SingleView = c.single;
    viewer->Redraw(true);
    WinTabFolderView* window = WindowOf(viewer);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Content()->size(), QSize(980, 720));
    EXPECT_EQ(Placed(window->MToolbar()), c.toolbarRect);
    EXPECT_EQ(Placed(window->MTabbar()), c.tabbar);
    EXPECT_EQ(Placed(window->MSidebar()), c.sidebarRect);
    QWidget* single = window->MPanelS();
    QWidget* grid = window->MPanelM();
    QWidget* shownPanel = c.single ? single : grid;
    QWidget* hiddenPanel = c.single ? grid : single;
    EXPECT_EQ(Placed(shownPanel), c.panel);
    EXPECT_FALSE(hiddenPanel->isVisible());
    EXPECT_EQ(window->MPreviewS()->isVisibleTo(window->MSidebar()), c.single);
    EXPECT_EQ(window->MPreviewM()->isVisibleTo(window->MSidebar()), !c.single);
    EXPECT_EQ(Placed(window->MScrollY()), c.scroll);
    EXPECT_EQ(window->MSideSep()->geometry(), c.sideSep);
    viewer->Close();
  }
}

TEST_F(WinTabFolderViewTest, TheSidebarStacksTheTreeTheSplitterAndThePreviewBox) {
  auto viewer = OpenViewer(MakeFolder("pics"));
  viewer->Status()->ContainerHeight = 720;
  viewer->Redraw(true);
  WinTabFolderView* window = WindowOf(viewer);
  // Sidebar 240 x 639; preview box 250 high at the bottom, the 10-point splitter above it.
  EXPECT_EQ(window->MPreviewM()->geometry(), QRect(0, 389, 240, 250));
  EXPECT_EQ(window->MSidebarSepV()->geometry(), QRect(-1, 379, 242, 10));
  EXPECT_EQ(window->MDirList()->geometry(), QRect(0, 0, 241, 379));
  // A sidebar lower than the box plus 100 points squeezes the box, down to nothing.
  viewer->Status()->ContainerHeight = 300;
  viewer->Redraw(true);
  EXPECT_EQ(window->MPreviewM()->height(), 119);
  EXPECT_EQ(window->MDirList()->height(), 219 - 119 - 10);
}

TEST_F(WinTabFolderViewTest, TheSidebarFollowsTheFolderShownAndItsFocusedItem) {
  MivoDirTree::SetVolumeSource([this] { return std::vector<fs::path>{home_.Path()}; });
  TestSupport::OnExit restore([] { MivoDirTree::SetVolumeSource(nullptr); });
  const fs::path folder = MakeFolder("pics", {"a.txt", "b.txt"});
  auto viewer = OpenViewer(folder);
  WinTabFolderView* window = WindowOf(viewer);
  EXPECT_EQ(window->MDirList()->GetFolderItem(), folder);
  EXPECT_EQ(window->MPreviewM()->GetFolder(), viewer->Folder());
  EXPECT_FALSE(window->MPreviewM()->GetTarget());
  viewer->SelectAtNum(2, false, false);
  viewer->Redraw();
  ASSERT_TRUE(window->MPreviewM()->GetTarget());
  EXPECT_EQ(window->MPreviewM()->GetTarget()->FolderItem(), folder / "b.txt");

  // A tree row: none is refused, the folder shown is skipped, another one opens in the tab.
  const fs::path other = MakeFolder("other");
  log_.Take();
  window->MDirList_Change(nullptr);
  window->MDirList_Change(std::make_shared<MivoFolderTreeListItem>(folder));
  EXPECT_EQ(log_.Take("!WinTabFolderView.MDirList|"),
            (QStringList{"!WinTabFolderView.MDirList|Invalid Folder : Item = Nil",
                         "!WinTabFolderView.MDirList|Skip Change : F = pics"}));
  EXPECT_EQ(viewer->Folder()->FolderItem(), folder);
  window->MDirList_Change(std::make_shared<MivoFolderTreeListItem>(other));
  EXPECT_EQ(viewer->Folder()->FolderItem(), other);
  EXPECT_EQ(window->MDirList()->GetFolderItem(), other);
}

TEST_F(WinTabFolderViewTest, TheContentCannotBeMadeSmallerThan480By300) {
  WinTabFolderView window;
  window.resize(100, 100);
  QCoreApplication::processEvents();
  EXPECT_GE(window.Content()->width(), 480);
  EXPECT_GE(window.Content()->height(), 300);
  EXPECT_EQ(window.Content()->minimumSize(), QSize(480, 300));
}

TEST_F(WinTabFolderViewTest, TheSearchGroupKeepsToTheRightEdgeAndTheLeftGroupsStay) {
  auto viewer = OpenViewer(MakeFolder("pics"));
  WinTabFolderView* window = WindowOf(viewer);
  FolderViewerToolBar* bar = window->MToolbar();
  EXPECT_EQ(bar->MarginLeft, 257);
  EXPECT_EQ(bar->MarginRight, 165);
  for (const int width : {600, 1200}) {
    SCOPED_TRACE(width);
    viewer->Status()->ContainerWidth = width;
    viewer->Redraw(true);
    ASSERT_EQ(bar->width(), width);
    EXPECT_EQ(window->TFSearch()->geometry().right() + 1, width - 20);
    EXPECT_EQ(window->StaticText3()->geometry().right() + 1, width - 59);
    EXPECT_EQ(window->TFSearch()->y(), 12);
    EXPECT_EQ(window->MBtnBack()->geometry(), QRect(131, 12, 25, 25));
    EXPECT_EQ(window->MBtnModeS()->geometry(), QRect(221, 12, 25, 25));
    EXPECT_EQ(window->MIconSize()->geometry(), QRect(17, 20, 100, 16));
    EXPECT_EQ(window->STSize()->geometry(), QRect(83, 35, 44, 23));
  }
  EXPECT_EQ(window->Anchors().EdgesOf(window->TFSearch()), ControlAnchors::Top | ControlAnchors::Right);
}

TEST_F(WinTabFolderViewTest, TheIconSizeSliderRunsFrom24To512AndItsCaptionFollowsIt) {
  WinTabFolderView window;
  SmoothSlider* slider = window.MIconSize();
  EXPECT_EQ(slider->minimum(), 24);
  EXPECT_EQ(slider->maximum(), 512);
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(window.STSize()->text(), "100");
  slider->setValue(333);
  EXPECT_EQ(window.STSize()->text(), "333");
}

TEST_F(WinTabFolderViewTest, TheToolbarStylesItsOwnLabelsAndButtonsOnly) {
  WinTabFolderView window;
  auto* outside = new QLabel(QStringLiteral("outside"), window.Content());
  const QColor outsideColor = outside->palette().color(QPalette::WindowText);
  const QFont outsideFont = outside->font();
  window.MToolbar()->show();  // the toolbar opens when it first shows

  for (QLabel* label : {window.StaticText1(), window.StaticText21(), window.STSize1(), window.STSize(), window.StaticText3()}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), kToolText);
    EXPECT_EQ(label->font().family(), QLatin1String(kToolFont));
    EXPECT_EQ(label->font().pixelSize(), kToolTextSize);
  }
  for (MonoColorButton* button : {window.MBtnBack(), window.MBtnPrev(), window.MBtnModeM(), window.MBtnModeS()})
    EXPECT_EQ(button->MainColor(), kToolText);
  EXPECT_EQ(outside->palette().color(QPalette::WindowText), outsideColor);
  EXPECT_EQ(outside->font(), outsideFont);
  // The children in creation order, the search field among them.
  ASSERT_EQ(window.MToolbar()->ChildConts.size(), 11u);
  EXPECT_EQ(window.MToolbar()->ChildConts[0], window.StaticText1());
  EXPECT_EQ(window.MToolbar()->ChildConts[4], window.TFSearch());
  EXPECT_EQ(window.MToolbar()->ChildConts[10], window.MBtnModeS());
}

TEST_F(WinTabFolderViewTest, TheViewerOpeningShowsTheMembersOnThePanelColour) {
  auto viewer = OpenViewer(MakeFolder("pics"));
  WinTabFolderView* window = WindowOf(viewer);
  EXPECT_EQ(window->Content()->palette().color(QPalette::Window), kPanelFill);
  EXPECT_EQ(window->MPanelM()->ViewerSelfInterface(), viewer);
  EXPECT_EQ(window->MToolbar()->ViewerSelfInterface(), viewer);
  EXPECT_EQ(window->windowTitle(), "pics");
  // The toolbar is attached to the one shared store.
  EXPECT_TRUE(window->MToolbar()->TargetDB());
}

TEST_F(WinTabFolderViewTest, TheStartUpCheckGoesHomeOnlyFromAMissingFolder) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    const fs::path folder = MakeFolder("gone");
    auto viewer = OpenViewer(folder);
    if (remove) fs::remove_all(folder);
    log_.Take();
    WindowOf(viewer)->TimerContInitChecker_Action();
    const QStringList rows = log_.Take("WinOrvelViewer|");
    if (remove) {
      EXPECT_EQ(rows, QStringList{"WinOrvelViewer|タイムアウト：フォルダが見つかりません。ホームに移動します"});
      EXPECT_EQ(viewer->Folder()->FolderItem(), home_.Path());
    } else {
      EXPECT_TRUE(rows.isEmpty());
      EXPECT_EQ(viewer->Folder()->FolderItem(), folder);
    }
    viewer->Close();
  }
}

TEST_F(WinTabFolderViewTest, SelectAllIsDeclinedByTheGridAndSelectsEveryItem) {
  auto viewer = OpenViewer(MakeFolder("pics", {"a.txt", "b.txt", "c.txt"}));
  WinTabFolderView* window = WindowOf(viewer);
  window->MPanelM()->setFocus();
  EXPECT_FALSE(window->MPanelM()->_EditSelectAll_Action());
  const MenuHandlerTable::Handler selectAll = window->MenuHandlers().Find(QStringLiteral("EditSelectAll"));
  ASSERT_TRUE(selectAll);
  EXPECT_TRUE(selectAll());
  EXPECT_EQ(viewer->Selection()->Count(), 3);
}

TEST_F(WinTabFolderViewTest, TheGridsContextMenuRunsTheChosenRow) {
  auto viewer = OpenViewer(MakeFolder("pics", {"a.txt", "b.txt"}));
  WinTabFolderView* window = WindowOf(viewer);
  QStringList shown;
  WinTabFolderView::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
    QAction* copyNames = nullptr;
    for (QAction* row : menu.actions()) {
      shown << row->text();
      if (row->text() == MC::FillMsg(MC::CopyX(), MC::FileName())) copyNames = row;
    }
    return copyNames;
  });
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window->MPanelM()->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(window->MPanelM(), &event);
  EXPECT_TRUE(shown.contains(MC::NewFolder())) << shown.join(",").toStdString();
  // With nothing selected the row copies the folder's own name.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pics"));
}

}  // namespace
}  // namespace BrowserTest
