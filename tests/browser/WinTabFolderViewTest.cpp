/*
 * Checks the folder window from its bare state to a running viewer. Some tests build the window
 * alone; others open a viewer, change its status and redraw, then read the geometry, colours and
 * selection that result. An event filter on the application records how a window looks at its
 * first show, before a test could get hold of it. Menus go through a replaceable static runner, so
 * a row can be chosen without a menu on the screen.
 */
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

#include <optional>

namespace BrowserTest {
namespace {

class WinTabFolderViewTest : public BrowserFixture {
 protected:
  // The runner is static and may capture a test's local variables, so it is cleared here, also
  // after a test that stopped early.
  ~WinTabFolderViewTest() override { WinTabFolderView::SetMenuRunner(nullptr); }

  // The names of the content's members that can be seen.
  static QStringList VisibleMembers(WinTabFolderView& window) {
    // A widget counts as visible only when its parents are shown too, so the window must be shown
    // before this is called. Only direct children of the content are looked at.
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
  // Hidden until a viewer's state gives it its size and place.
  EXPECT_FALSE(window.isVisible());
  window.show();
  EXPECT_EQ(VisibleMembers(window), QStringList{"MSideSep"});
  // The splitter reaches the bottom edge of the content: 78 + 392 = 470.
  EXPECT_EQ(window.MSideSep()->geometry(), QRect(132, 78, 10, 392));
  EXPECT_EQ(window.Content()->size(), QSize(573, 470));
  EXPECT_EQ(window.windowTitle(), MC::Orvel());
  EXPECT_EQ(window.Content()->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_FALSE(window.MPanelM()->hasFocus());
  // Every member is reached by its name, as the accessor names it.
  EXPECT_EQ(window.findChild<QWidget*>("TFSearch"), window.TFSearch());
  EXPECT_EQ(window.findChild<QTimer*>("TimerContInitChecker"), window.TimerContInitChecker());
  // The timer already runs when the window has been built, so the start-up check needs no call
  // from the viewer.
  EXPECT_TRUE(window.TimerContInitChecker()->isActive());
  EXPECT_TRUE(window.TimerContInitChecker()->isSingleShot());
  EXPECT_EQ(window.TimerContInitChecker()->interval(), 2000);
  // Known to Qt's type system as itself, not as its plain main window.
  QWidget* plain = &window;
  // The cast goes by Qt's meta-object, which the class has of its own only if it declares
  // Q_OBJECT. FirstShow below finds the window by the same cast.
  EXPECT_EQ(qobject_cast<WinTabFolderView*>(plain), &window);
  EXPECT_TRUE(plain->inherits("WinTabFolderView"));
}

// The captions show the program's own words today; they stay text whatever comes in later.
TEST_F(WinTabFolderViewTest, EveryLabelSaysPlainText) {
  WinTabFolderView window;
  // A QLabel guesses by default whether its text is rich text, so a name that looks like markup
  // would be drawn as markup.
  EXPECT_EQ(TestSupport::LabelsNotPlain(window), QStringList());
}

TEST_F(WinTabFolderViewTest, MembersTakeTheRectanglesOfTheWindowState) {
  struct Case {
    const char* name;
    bool toolbar, sidebar, single;
    QRect toolbarRect, tabbar, sidebarRect, panel, scroll, sideSep;
  };
  // All rectangles follow from a content of 980 x 720. The toolbar takes 58 and the tab bar 23, so
  // the rest starts at 81 and is 639 high. After the side bar of 240 and the splitter of 10 the
  // panel starts at 250; it is 713 wide, ends at 963, and the 16 wide scroll bar starts at 964. An
  // empty rectangle means that the member is hidden.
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
    // The status fields are only stored values; the redraw is what carries them over to the
    // window.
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
    // Asked relative to the side bar, because with the side bar hidden neither preview would be
    // visible and the choice between them could not be checked.
    EXPECT_EQ(window->MPreviewS()->isVisibleTo(window->MSidebar()), c.single);
    EXPECT_EQ(window->MPreviewM()->isVisibleTo(window->MSidebar()), !c.single);
    EXPECT_EQ(Placed(window->MScrollY()), c.scroll);
    EXPECT_EQ(window->MSideSep()->geometry(), c.sideSep);
    viewer->Close();
  }
}

// The window as it is first shown, which is what the window system places and paints first: a
// window shown at another size or place moves or grows after its first paint, and may then reach
// over the screen's edge.
class FirstShow : public QObject {
 public:
  // Installed on the application, the filter sees events for all its objects, and so also those of
  // a window that does not exist yet.
  FirstShow() { QCoreApplication::instance()->installEventFilter(this); }
  std::optional<QRect> place;  // the window without its frame
  std::optional<QSize> content;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<WinTabFolderView*>(watched);
    // Only the first show is kept; a later one, at a corrected size, must not hide a wrong start.
    if (window && event->type() == QEvent::Show && !place) {
      place = window->geometry();
      content = window->Content()->size();
    }
    // Only watches: the event goes on to the window.
    return false;
  }
};

TEST_F(WinTabFolderViewTest, TheWindowShowsFirstAtTheSizeAndPlaceOfItsState) {
  const fs::path folder = MakeFolder("pics");
  {
    SCOPED_TRACE("a new window");
    // Must exist before the viewer opens, since the window is shown during that call.
    FirstShow first;
    auto viewer = OpenViewer(folder);
    ASSERT_TRUE(first.content);
    EXPECT_EQ(*first.content, QSize(int(viewer->Status()->ContainerWidth), int(viewer->Status()->ContainerHeight)));
    viewer->Close();
  }
  {
    SCOPED_TRACE("a window restored");
    ViewerWindowStatus saved;
    saved.ContainerLeft = 61;
    saved.ContainerTop = 70;
    saved.ContainerWidth = 500;
    saved.ContainerHeight = 400;
    FirstShow first;
    auto viewer = ViewerInterface::Create();
    // The state goes through its dictionary form, as a saved window does, so the values must
    // survive that step as well.
    ASSERT_TRUE(viewer->SetArchiveViewer(saved.ArchiveAsDict(true)));
    ASSERT_TRUE(first.place);
    EXPECT_EQ(first.place->topLeft(), QPoint(61, 70));
    // The content size is recorded together with the place, so the check on the place above covers
    // this access too.
    EXPECT_EQ(*first.content, QSize(500, 400));
    viewer->Close();
  }
}

TEST_F(WinTabFolderViewTest, TheContentCannotBeMadeSmallerThan480By300) {
  WinTabFolderView window;
  window.resize(100, 100);
  QCoreApplication::processEvents();
  EXPECT_GE(window.Content()->width(), 480);
  EXPECT_GE(window.Content()->height(), 300);
  // The limit belongs to the content and not to the window, so what surrounds the content comes on
  // top of it.
  EXPECT_EQ(window.Content()->minimumSize(), QSize(480, 300));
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
  // The folder that still exists comes first, and its viewer is closed before the same name is
  // used for the folder that is removed.
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    const fs::path folder = MakeFolder("gone");
    auto viewer = OpenViewer(folder);
    if (remove) fs::remove_all(folder);
    // Drops what opening the viewer logged, so that the rows below come from the check alone.
    log_.Take();
    // Called directly instead of waiting two seconds for the timer.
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
  // False means that the grid does not handle the command itself; the selecting is done by the
  // window's menu handler, fetched next.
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
  // Takes the place of the menu on the screen: it notes the rows and returns the one to choose, or
  // null if the row is not there.
  WinTabFolderView::SetMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
    QAction* copyNames = nullptr;
    for (QAction* row : menu.actions()) {
      shown << row->text();
      // The label is built from the same messages as the menu's, so the match does not depend on
      // the language.
      if (row->text() == MC::FillMsg(MC::CopyX(), MC::FileName())) copyNames = row;
    }
    return copyNames;
  });
  // A known text beforehand, so that the name found at the end can only have come from the chosen
  // row.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window->MPanelM()->mapToGlobal(QPoint(5, 5)));
  // sendEvent returns after the event has been handled, so the menu has run and the clipboard can
  // be read without pumping.
  QCoreApplication::sendEvent(window->MPanelM(), &event);
  EXPECT_TRUE(shown.contains(MC::NewFolder())) << shown.join(",").toStdString();
  // With nothing selected the row copies the folder's own name.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pics"));
}

}  // namespace
}  // namespace BrowserTest
