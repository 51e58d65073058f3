/*
 * Checks the strip of controls above a folder window's panels: view and history buttons, size
 * slider, scroll bar, search field, wheel and keys. Two table tests and a key filter test work on
 * plain values; the rest open a real window through the fixture. Those tests change the current
 * status entry, call Redraw so that the window takes the entry over, then click, send events or
 * call a handler and read the entry and the widgets back. The order matters, because a changed
 * entry reaches the widgets only with a Redraw. PassCounter shows whether an action caused a
 * status pass at all.
 */
#include "BrowserTestSupport.h"

#include "browser/ControlAnchors.h"
#include "browser/FolderViewerToolBar.h"
#include "browser/KeyRepeatFilter.h"
#include "browser/PanelNavigationMath.h"

#include "core/Clock.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/OrvelFileViewPanel.h"
#include "panels/OrvelSingleViewPanel.h"
#include "toolbar/ToolBarDB.h"
#include "themes/OrvelStyleMng.h"
#include "viewer/IncrementalFileSearchIF.h"
#include "viewer/ItemStatusStack.h"
#include "viewer/ItemStatusTable.h"
#include "widgets/MonoColorButton.h"
#include "widgets/SmoothSlider.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

namespace BrowserTest {
namespace {

// Results are zero-based item indexes at the start of a row, while delta counts rows, with
// positive values moving down.
TEST(PanelNavigationMathTest, TheWheelMovesByRowsWithinTheLastFirstRow) {
  struct Case {
    const char* name;
    int64_t x, y, n, first, delta;
    bool single;
    int64_t expected;
  };
  // The limit can be traced by hand: 20 items in 4 columns give 20 / 4 = 5, less 3 visible rows
  // plus 1 makes row 3, so index 12. With 12 items the same sum gives 3 - 3 + 1 = row 1, index 4,
  // which leaves the last visible row empty. With 5 items it falls below zero and is held at 0.
  const Case cases[] = {
      {"one row down", 4, 3, 20, 0, 1, false, 4},
      {"far down stops at the last first row", 4, 3, 20, 0, 20, false, 12},
      {"up past the top", 4, 3, 20, 2, -1, false, 0},
      {"an empty last row is reachable", 4, 3, 12, 0, 5, false, 4},
      {"a folder that fits", 4, 3, 5, 0, 1, false, 0},
      {"single view stops at the last picture", 1, 1, 5, 0, 9, false, 5},
      {"single view, mended", 1, 1, 5, 0, 9, true, 4},
      {"single view, empty folder", 1, 1, 0, 0, 1, true, 0},
      {"no column fits", 0, 0, 5, 0, 2, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PanelNavigationMath::WheelFirstIndex(c.x, c.y, c.n, c.first, c.delta, c.single), c.expected);
  }
}

// The item position counts from 1 and the result from 0. Item 4 in 3 columns is in row (4 - 1) / 3
// = 1, so the first index is 3. The row is then held to the same limit as for the wheel: item 10
// of 10 is in row 3, but 10 / 3 - 2 + 1 = 2, which gives index 6.
TEST(PanelNavigationMathTest, AnItemsRowGoesToTheTopAsFarAsTheFolderAllows) {
  struct Case {
    int64_t x, y, n, position, expected;
  };
  const Case cases[] = {
      {3, 2, 10, 10, 6},  // row 3, but the last first row is 2
      {3, 2, 10, 2, 0},   {3, 2, 10, 4, 3},  // row 1 at the top
      {3, 2, 4, 4, 0},    // the last first row is 0
      {1, 1, 5, 5, 4},    // single view: the picture itself
      {0, 0, 5, 3, 2},    // no column fits: one column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "x" << c.y << " n " << c.n << " item " << c.position);
    EXPECT_EQ(PanelNavigationMath::ItemFirstIndex(c.x, c.y, c.n, c.position), c.expected);
  }
}

// The interval runs from the last press that passed, not from the last press seen. At 0, 40 and 80
// ms the second press is swallowed and leaves no trace, so the third is 80 ms after the first and
// passes. Measured from the swallowed press it would be 40 ms and be lost. A different key in
// between also ends the repeat, and exactly 60 ms is already enough.
TEST(KeyRepeatFilterTest, ASameKeyWithin60msOfTheLastPassedIsSwallowed) {
  struct Press {
    int64_t atMs;
    const char* key;
    bool passed;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"twice 30 ms apart", {{0, "a", true}, {30, "a", false}}},
      {"three times 40 ms apart", {{0, "a", true}, {40, "a", false}, {80, "a", true}}},
      {"letter case is ignored", {{0, "a", true}, {10, "A", false}}},
      {"another key at once", {{0, "a", true}, {1, "b", true}, {2, "a", true}}},
      {"60 ms is no repeat", {{0, "a", true}, {60, "a", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The filter reads the time through the installed clock, so the fake one is in place before
    // the filter exists. A new filter for each case keeps the last key of one case out of the
    // next.
    auto clock = std::make_shared<Clock::FakeClock>(5'000'000);
    Clock::ScopedClock scoped(clock);
    KeyRepeatFilter filter;
    for (const Press& press : c.presses) {
      // The clock counts microseconds and the table milliseconds, hence the factor 1000.
      clock->Set(5'000'000 + press.atMs * 1000);
      // Swallows only answers the question; the caller has to report a key that went through with
      // Passed. Calling Passed for swallowed keys as well would restart the 60 ms with each
      // repeat.
      const bool passed = !filter.Swallows(QString::fromLatin1(press.key));
      if (passed) filter.Passed(QString::fromLatin1(press.key));
      EXPECT_EQ(passed, press.passed) << press.key << " at " << press.atMs << " ms";
    }
  }
}

// Counts the status passes of a window: its pass handler wrapped.
class PassCounter {
 public:
  // Works only on the fixture's watched window type: the reference cast throws std::bad_cast for
  // any other window. The handler takes its own share of the counter, so it stays valid if the
  // window runs a pass after this object has gone. Assigning onPass replaces the handler that was
  // there, so a second counter on the same window silences the first.
  explicit PassCounter(WinTabFolderView& window) {
    dynamic_cast<BrowserTest::WatchedFolderWindow&>(window).onPass = [count = count_] { ++*count; };
  }
  int Passes() const { return *count_; }
  void Clear() { *count_ = 0; }

 private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

// Helpers shared by the window tests. Entry and Stack look up the current objects on each call,
// which matters after a tab or history change, when a pointer fetched earlier would still name the
// previous entry.
class FolderWindowStripTest : public BrowserFixture {
 protected:
  // A viewer on the folder whose window is settled: its updater ticks only by hand.
  std::shared_ptr<ViewerInterface> OpenSettled(const fs::path& folder) {
    auto viewer = OpenViewer(folder);
    // With the updater ticking by hand, a pass seen by a test comes from what the test did and not
    // from a timer. The events left over from opening are then handled before the test starts to
    // count.
    if (WinTabFolderView* window = WindowOf(viewer)) window->Updater()->SetManualTicks(true);
    QCoreApplication::processEvents();
    return viewer;
  }
  static std::shared_ptr<ViewerStatus> Entry(const std::shared_ptr<ViewerInterface>& viewer) {
    return viewer->Status()->GetStatus();
  }
  static std::shared_ptr<ItemStatusStack> Stack(const std::shared_ptr<ViewerInterface>& viewer) {
    return viewer->Status()->StatusTable()->CrStack();
  }
  // Sizes the window so that the grid shows columns x rows cells at the entry's size.
  static void ShapeGrid(const std::shared_ptr<ViewerInterface>& viewer, int64_t columns, int64_t rows) {
    OrvelFileViewPanel* grid = WindowOf(viewer)->MPanelM();
    const int64_t cellWidth = OrvelFileView::MinWidth(grid->ViewSettings);
    const int64_t cellHeight = OrvelFileView::MinHeight(grid->ViewSettings);
    ViewerWindowStatus& status = *viewer->Status();
    const Coordinates::sRect panel = status.GetPanelRect();
    status.ContainerWidth += 12 + columns * cellWidth + cellWidth / 2 - panel.w;
    status.ContainerHeight += 6 + rows * cellHeight + cellHeight / 2 - panel.h;
    viewer->Redraw(true);
    ASSERT_EQ(grid->GetXCount(), columns);
    ASSERT_EQ(grid->GetYCount(), rows);
  }
  // A viewer on a new folder of files, its grid columns x rows, in the grid or single view.
  std::shared_ptr<ViewerInterface> OpenShaped(const char* name, int files, int64_t columns, int64_t rows, bool single) {
    // The grid is shaped before single view is switched on, since ShapeGrid measures and checks
    // the grid panel. The name also becomes the folder's name, so table cases pass their own names
    // to get separate folders.
    auto viewer = OpenSettled(MakeNumberedFolder(name, files));
    ShapeGrid(viewer, columns, rows);
    Entry(viewer)->SingleView = single;
    viewer->Redraw();
    return viewer;
  }
  // A press and a release in the middle of the button.
  static void Click(MonoColorButton* button) {
    const QPointF middle(button->width() / 2.0, button->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // Sent straight to the button and handled before sendEvent returns, so the effect can be
      // checked on the next line. The release reports no button as held, as Qt does for a real
      // one.
      QMouseEvent event(type, middle, button->mapToGlobal(middle), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(button, &event);
    }
  }
  // A key press that no member took.
  static void PressKey(QWidget* window, Qt::Key key, const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &event);
  }
  // Gives null if the field does not implement the search interface; the tests use the result
  // unchecked.
  static IncrementalFileSearchIF* Search(WinTabFolderView& window) {
    return dynamic_cast<IncrementalFileSearchIF*>(window.TFSearch());
  }
  static bool Selected(OrvelFolder& folder, int64_t n) { return folder.GetContentsAtNum(n)->IsSelected(); }
  // Item numbers run from 1 to Count inclusive, unlike FirstIndex, which starts at 0.
  static std::vector<int64_t> SelectedNumbers(OrvelFolder& folder) {
    std::vector<int64_t> numbers;
    for (int64_t n = 1; n <= folder.Count(); ++n)
      if (Selected(folder, n)) numbers.push_back(n);
    return numbers;
  }
  // A wheel event of the given units (120 a notch, up positive) that no member took.
  static bool Wheel(QWidget* target, QPoint angle) {
    // The pixel delta stays empty and only the angle is given, so the window has to work from the
    // 120 units of a notch.
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
  }
};

// Single view belongs to the history entry, not to the window. Back therefore has two meanings: in
// single view it returns to the grid without moving in the history, and in the grid it goes one
// entry back. MBtnPrev is the button that goes forward.
TEST_F(FolderWindowStripTest, BackInSingleViewReturnsToTheGridAndForwardBringsTheEntrysOwnView) {
  const fs::path older = MakeNumberedFolder("older", 3);
  const fs::path newer = MakeNumberedFolder("newer", 3);
  auto viewer = OpenSettled(older);
  viewer->Open(FolderOf(newer));
  WinTabFolderView* window = WindowOf(viewer);
  // The oldest entry: Back is off, also in single view, and the grid button is the way back.
  viewer->History_Back();
  Entry(viewer)->SingleView = true;
  viewer->Redraw();
  EXPECT_FALSE(window->MBtnBack()->Enabled());
  EXPECT_TRUE(window->MBtnPrev()->Enabled());
  // Clicking the disabled button must leave the entry as it is, including its view.
  Click(window->MBtnBack());
  EXPECT_TRUE(Entry(viewer)->SingleView);
  // Forward from single view: the newer entry comes in its own view, the grid.
  Click(window->MBtnPrev());
  EXPECT_EQ(Stack(viewer)->CrIndex(), 1);
  EXPECT_FALSE(Entry(viewer)->SingleView);
  EXPECT_FALSE(window->MBtnPrev()->Enabled());

  // Now at entry 1, with an older one behind it. The first Back clears SingleView and keeps index
  // 1, the second moves to index 0, where Back turns off again.
  Entry(viewer)->SingleView = true;
  viewer->Redraw();
  ASSERT_TRUE(window->MBtnBack()->Enabled());
  Click(window->MBtnBack());
  EXPECT_FALSE(Entry(viewer)->SingleView);
  EXPECT_EQ(Stack(viewer)->CrIndex(), 1) << "the history stays";
  EXPECT_FALSE(window->MPanelS()->isVisible());
  EXPECT_TRUE(window->MBtnBack()->Enabled());
  Click(window->MBtnBack());
  EXPECT_EQ(Stack(viewer)->CrIndex(), 0);
  EXPECT_EQ(Entry(viewer)->Folder->FolderItem(), older);
  EXPECT_FALSE(window->MBtnBack()->Enabled());
}

TEST_F(FolderWindowStripTest, TheCheckedViewButtonDoesNothingAndTheOtherSwitchesBothChecks) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 3));
  WinTabFolderView* window = WindowOf(viewer);
  PassCounter passes(*window);
  EXPECT_TRUE(window->MBtnModeM()->Checked());
  EXPECT_FALSE(window->MBtnModeS()->Checked());
  // The button of the current view is already checked, so the click must not even cost a pass; an
  // unchanged view alone would not show that.
  Click(window->MBtnModeM());
  EXPECT_EQ(passes.Passes(), 0);

  Click(window->MBtnModeS());
  EXPECT_TRUE(Entry(viewer)->SingleView);
  EXPECT_EQ(passes.Passes(), 1);
  EXPECT_FALSE(window->MBtnModeM()->Checked());
  EXPECT_TRUE(window->MBtnModeS()->Checked());
  EXPECT_TRUE(window->MPanelS()->isVisible());
  passes.Clear();
  Click(window->MBtnModeS());
  EXPECT_EQ(passes.Passes(), 0);

  Click(window->MBtnModeM());
  EXPECT_FALSE(Entry(viewer)->SingleView);
  EXPECT_TRUE(window->MBtnModeM()->Checked());
  EXPECT_FALSE(window->MBtnModeS()->Checked());
  // A toggle that is not pressed asks for nothing.
  window->Strip().ToSingle(false);
  EXPECT_FALSE(Entry(viewer)->SingleView);
  window->Strip().ToSingle(true);
  window->Strip().ToGrid(false);
  EXPECT_TRUE(Entry(viewer)->SingleView);
}

// Covers both directions: a redraw carries the entry's size to slider and label, and a moved
// slider writes its value to the entry. Neither may disturb the other.
TEST_F(FolderWindowStripTest, TheSliderFollowsTheEntryAndSetsItsSize) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 3));
  WinTabFolderView* window = WindowOf(viewer);
  SmoothSlider* slider = window->MIconSize();
  Entry(viewer)->IconSize = 200;
  viewer->Redraw();
  ASSERT_EQ(slider->value(), 200);
  EXPECT_EQ(window->STSize()->text(), QStringLiteral("200"));

  // Single view turns the slider off and leaves its value; back in the grid it shows the entry's.
  Entry(viewer)->SingleView = true;
  // The entry's size changes while the slider is off. The slider must keep showing 200 and must
  // not write it back over the 150, which appears once the grid returns.
  Entry(viewer)->IconSize = 150;
  viewer->Redraw();
  EXPECT_FALSE(slider->isEnabled());
  EXPECT_EQ(slider->value(), 200);
  Entry(viewer)->SingleView = false;
  viewer->Redraw();
  EXPECT_TRUE(slider->isEnabled());
  EXPECT_EQ(slider->value(), 150);
  EXPECT_EQ(window->MPanelM()->GetImgSize(), 150);

  // A drag reports every value on the way; each one becomes the entry's size.
  slider->setValue(100);
  std::vector<int64_t> sizes;
  // Qt runs slots in the order they were connected, so this one comes after the window's own and
  // sees the entry already updated. The list must then hold 101 to 140 without a gap, which would
  // fail if steps were merged or delayed.
  QObject::connect(slider, &QSlider::valueChanged, slider, [&](int) { sizes.push_back(Entry(viewer)->IconSize); });
  slider->setSliderDown(true);
  for (int value = 101; value <= 140; ++value) slider->setSliderPosition(value);
  slider->setSliderDown(false);
  std::vector<int64_t> expected;
  for (int value = 101; value <= 140; ++value) expected.push_back(value);
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(window->STSize()->text(), QStringLiteral("140"));
  EXPECT_EQ(window->MPanelM()->GetImgSize(), 140);
}

// Moving the slider from code also emits its change signal. That must not write the first tab's
// 200 into the second tab's entry, nor ask for another pass, so the size stays 64 and the counter
// at 1.
TEST_F(FolderWindowStripTest, ATabWithAnotherSizeMovesSliderAndLabelInOnePass) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 3));
  WinTabFolderView* window = WindowOf(viewer);
  Entry(viewer)->IconSize = 200;
  viewer->Redraw();
  viewer->OpenTab(FolderOf(MakeNumberedFolder("other", 2)));
  Entry(viewer)->IconSize = 64;
  // Back to the first tab, so that the counted switch below starts from 200 and has to change the
  // slider.
  viewer->Status()->StatusTable()->ChangeStack(0);
  viewer->Redraw();
  ASSERT_EQ(window->MIconSize()->value(), 200);

  PassCounter passes(*window);
  viewer->Status()->StatusTable()->ChangeStack(1);
  viewer->Redraw();
  EXPECT_EQ(window->MIconSize()->value(), 64);
  EXPECT_EQ(window->STSize()->text(), QStringLiteral("64"));
  EXPECT_EQ(Entry(viewer)->IconSize, 64);
  EXPECT_EQ(passes.Passes(), 1);
}

// In the grid the bar counts rows of 5, in single view pictures. Index 12 lies inside row 12 / 5 =
// 2, so the bar shows 2.
TEST_F(FolderWindowStripTest, TheScrollBarMovesByRowsAndIgnoresItsOwnRow) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 40));
  WinTabFolderView* window = WindowOf(viewer);
  ShapeGrid(viewer, 5, 2);
  Entry(viewer)->FirstIndex = 12;
  viewer->Redraw();
  QScrollBar* bar = window->MScrollY();
  ASSERT_EQ(bar->value(), 2);
  PassCounter passes(*window);
  // A report of the row already shown must leave 12 alone. Multiplying back would give 2 * 5 = 10
  // and shift the grid just because the bar was set to match it.
  window->MScrollY_ValueChanged(2);
  EXPECT_EQ(Entry(viewer)->FirstIndex, 12);
  EXPECT_EQ(passes.Passes(), 0);
  // Row 3 starts at index 3 * 5 = 15, which the panel reports as item 16 because its numbers start
  // at 1.
  bar->setValue(3);
  EXPECT_EQ(Entry(viewer)->FirstIndex, 15);
  EXPECT_EQ(window->MPanelM()->FirstNum(), 16);
  EXPECT_EQ(passes.Passes(), 1);

  Entry(viewer)->SingleView = true;
  viewer->Redraw();
  bar->setValue(7);
  EXPECT_EQ(Entry(viewer)->FirstIndex, 7);
  EXPECT_EQ(window->MPanelS()->FirstNum(), 8);
}

// Highlighting a search result selects it alone, focuses it and scrolls it as near to the top as
// the folder allows. The grid is 3 by 2, so item 10 of 10 gives first index 6, as in the
// ItemFirstIndex table.
TEST_F(FolderWindowStripTest, AHighlightedResultOfTheFolderBecomesTheOnlySelectionAtTheTop) {
  struct Case {
    const char* name;
    int files;
    bool single;
    int64_t position, first;
  };
  const Case cases[] = {
      {"near the end: the last first row", 10, false, 10, 6},
      {"near the start", 10, false, 2, 0},
      {"a folder within two rows", 4, false, 4, 0},
      {"single view: the picture itself", 5, true, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = OpenShaped(c.name, c.files, 3, 2, c.single);
    WinTabFolderView* window = WindowOf(viewer);
    const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
    // Item 1 is selected beforehand to show that the highlight replaces the selection and does not
    // add to it.
    folder->SetSelect(1, true);
    ASSERT_EQ(Search(*window)->TargetFolder, folder);
    Search(*window)->SearchFocused(folder->GetContentsAtNum(c.position), QStringLiteral("crdir"));
    EXPECT_EQ(Entry(viewer)->FirstIndex, c.first);
    EXPECT_EQ(SelectedNumbers(*folder), std::vector<int64_t>{c.position});
    EXPECT_EQ(folder->GetFocusedNum(), c.position);
    viewer->Close();
  }
}

TEST_F(FolderWindowStripTest, AHighlightOutsideTheFolderOrFromTheHistoryChangesNothing) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 10));
  WinTabFolderView* window = WindowOf(viewer);
  ShapeGrid(viewer, 3, 2);
  const std::shared_ptr<OrvelFolder> folder = viewer->Folder();
  folder->SetSelect(2, true);
  // Has a number that also exists in the open folder, so a check of the number alone would wrongly
  // select item 10 there.
  const auto stranger = FolderOf(MakeNumberedFolder("other", 10))->GetContentsAtNum(10);
  PassCounter passes(*window);
  Search(*window)->SearchFocused(stranger, QStringLiteral("crdir"));
  // This item is in the folder; only the "history" source keeps it from being selected. A null
  // result, as on the next line, has to be ignored as well.
  Search(*window)->SearchFocused(folder->GetContentsAtNum(10), QStringLiteral("history"));
  Search(*window)->SearchFocused(nullptr, QStringLiteral("crdir"));
  EXPECT_EQ(Entry(viewer)->FirstIndex, 0);
  EXPECT_EQ(SelectedNumbers(*folder), std::vector<int64_t>{2});
  EXPECT_EQ(passes.Passes(), 0);
}

// Unlike a highlight, a selection acts on "history" results too. A folder goes to the tab or a new
// window, while a picture goes to the opener installed here and leaves folder and history
// untouched.
TEST_F(FolderWindowStripTest, AChosenFolderOpensInTheTabOrANewWindowAndAPictureOpensElsewhere) {
  const fs::path pics = MakeNumberedFolder("pics", 2);
  const fs::path sub = MakeFolder("pics/sub");
  const fs::path picture = WritePicture(pics / "photo.png", "PNG");
  auto viewer = OpenSettled(pics);
  WinTabFolderView* window = WindowOf(viewer);
  // Declared before the opener that refers to it, so it is destroyed after it.
  std::vector<fs::path> openedElsewhere;
  const ServiceScope opener = TestSupport::InstallOpenFolderItem([&](const fs::path& item) {
    openedElsewhere.push_back(item);
    return OrvelViewersMng::OpenResult::Handled;
  });

  Search(*window)->SearchSelected(MakeFile<OrvelFile>(picture), QStringLiteral("crdir"));
  EXPECT_EQ(openedElsewhere, std::vector<fs::path>{picture});
  EXPECT_EQ(viewer->Folder()->FolderItem(), pics);
  EXPECT_EQ(HistoryLength(*viewer), 1);

  // Alt held with the new-window setting off: a new window, this one as it was.
  keys_->modifiers = Qt::AltModifier;
  Search(*window)->SearchSelected(MakeFile<OrvelFile>(sub), QStringLiteral("history"));
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
  EXPECT_EQ(viewer->Folder()->FolderItem(), pics);
  // Released again, since the next selection has to open in this tab and would otherwise make a
  // third window.
  keys_->modifiers = Qt::NoModifier;

  Search(*window)->SearchSelected(MakeFile<OrvelFile>(sub), QStringLiteral("history"));
  EXPECT_EQ(viewer->Folder()->FolderItem(), sub);
  EXPECT_EQ(HistoryLength(*viewer), 2);
  EXPECT_EQ(FolderViewerMng::ViewerMng_CountViewer(), 2);
  // A result that has gone does nothing.
  const fs::path gone = MakeFolder("gone");
  // The file object is made while the folder still exists, so the selection meets a result that
  // disappeared after it was found.
  const auto goneFile = MakeFile<OrvelFile>(gone);
  fs::remove(gone);
  Search(*window)->SearchSelected(goneFile, QStringLiteral("crdir"));
  EXPECT_EQ(viewer->Folder()->FolderItem(), sub);
  EXPECT_EQ(openedElsewhere.size(), 1u);
}

// Up first undoes single view and only then changes the folder. The parent is added to the
// history, so the length grows from 1 to 2 and Back turns on.
TEST_F(FolderWindowStripTest, UpLeavesSingleViewFirstThenOpensTheParentAsANewEntry) {
  const fs::path parent = MakeFolder("parent");
  const fs::path child = MakeNumberedFolder("parent/child", 2);
  auto viewer = OpenSettled(child);
  WinTabFolderView* window = WindowOf(viewer);
  Entry(viewer)->SingleView = true;
  viewer->Redraw();
  window->Strip().Up();
  EXPECT_FALSE(Entry(viewer)->SingleView);
  EXPECT_EQ(viewer->Folder()->FolderItem(), child);
  EXPECT_FALSE(window->MBtnBack()->Enabled());
  window->Strip().Up();
  EXPECT_EQ(viewer->Folder()->FolderItem(), parent);
  EXPECT_EQ(HistoryLength(*viewer), 2);
  EXPECT_TRUE(window->MBtnBack()->Enabled());

  // Nothing above the root, nothing for a folder that has gone.
  viewer->Open(FolderOf("/"));
  window->Strip().Up();
  EXPECT_EQ(viewer->Folder()->FolderItem(), fs::path("/"));
  EXPECT_EQ(HistoryLength(*viewer), 3);
  viewer->Open(FolderOf(MakeFolder("parent/gone")));
  // Kept as a pointer so that the check below compares the folder object itself; reopening the
  // same path would not pass.
  const std::shared_ptr<OrvelFolder> gone = viewer->Folder();
  fs::remove(home_.Path() / "parent/gone");
  window->Strip().Up();
  EXPECT_EQ(viewer->Folder(), gone);
  EXPECT_EQ(HistoryLength(*viewer), 4);
}

// An image's cacheKey changes when its content is replaced or drawn on, so an equal key shows that
// the row was not laid out again.
TEST_F(FolderWindowStripTest, TheToolbarLaysItsPlacesOutAgainOnlyWhenItsRectangleChanged) {
  auto viewer = OpenSettled(MakeFolder("pics"));
  WinTabFolderView* window = WindowOf(viewer);
  FolderViewerToolBar* toolbar = window->MToolbar();
  // Drawn into a picture, each layout of the row is a new picture.
  toolbar->PlotDirect = false;
  // Makes the picture for the new drawing mode first, so that the remembered key belongs to it.
  toolbar->Redraw();
  const qint64 first = toolbar->BackImg().cacheKey();
  viewer->Redraw();
  EXPECT_EQ(toolbar->BackImg().cacheKey(), first) << "an unchanged pass";
  viewer->Status()->ToolbarVisible = false;
  viewer->Redraw();
  // The width changes while the toolbar is hidden, which must not cause work yet. The change is
  // caught up when it is shown, and the picture then has the toolbar's new width.
  viewer->Status()->ContainerWidth += 40;
  viewer->Redraw();
  EXPECT_EQ(toolbar->BackImg().cacheKey(), first) << "a hidden toolbar";
  viewer->Status()->ToolbarVisible = true;
  viewer->Redraw();
  EXPECT_NE(toolbar->BackImg().cacheKey(), first) << "shown again";
  EXPECT_EQ(toolbar->BackImg().width(), toolbar->width());
}

// Window keys go through one filter used by all folder windows, so the tests of one window can
// affect another. Times below are steps from the previous press, not from the start.
TEST_F(FolderWindowStripTest, KeysPassTheSharedRepeatFilterOnTheirWayToThePanel) {
  // Starts at the present time, so that times already in the shared filter do not lie in the
  // future.
  auto clock = std::make_shared<Clock::FakeClock>(Clock::Microseconds());
  Clock::ScopedClock scoped(clock);
  auto first = OpenSettled(MakeNumberedFolder("first", 40));
  auto second = OpenSettled(MakeNumberedFolder("second", 40));
  WinTabFolderView* one = WindowOf(first);
  WinTabFolderView* two = WindowOf(second);
  ShapeGrid(first, 2, 2);
  ShapeGrid(second, 2, 2);
  // Page Down moves the grid by a page of 4; the window gets the key when no member takes it.
  const auto pages = [](const std::shared_ptr<ViewerInterface>& viewer) { return Entry(viewer)->FirstIndex / 4; };
  const auto press = [&](WinTabFolderView* window, Qt::Key key, int64_t afterMs) {
    // The clock is moved before the key is sent, because the filter reads it during the
    // synchronous sendEvent.
    clock->Advance(afterMs * 1000);
    PressKey(window, key, key == Qt::Key_X ? QStringLiteral("x") : QString());
  };
  // Another key first, whatever an earlier test left in the shared filter.
  press(one, Qt::Key_X, 1000);
  press(one, Qt::Key_PageDown, 1);
  press(one, Qt::Key_PageDown, 30);
  EXPECT_EQ(pages(first), 1);
  press(one, Qt::Key_PageDown, 10);  // 40 ms after the first: still a repeat
  press(one, Qt::Key_PageDown, 40);  // 80 ms after the first passed
  EXPECT_EQ(pages(first), 2);
  press(one, Qt::Key_PageUp, 1);
  EXPECT_EQ(pages(first), 1);
  // The filter is shared: the same key in another window within 60 ms is swallowed too.
  press(two, Qt::Key_PageUp, 1000);
  press(one, Qt::Key_PageDown, 1);
  press(two, Qt::Key_PageDown, 30);
  EXPECT_EQ(pages(first), 2);
  EXPECT_EQ(pages(second), 0);
  // 30 + 30 ms after the press that passed in the first window, so the limit of 60 is reached and
  // the key goes through.
  press(two, Qt::Key_PageDown, 30);
  EXPECT_EQ(pages(second), 1);
}

// The same limits as in the WheelFirstIndex table, now through real wheel events on a grid of 4 by
// 3. The event must be accepted even if nothing moves, as with a folder that fits.
TEST_F(FolderWindowStripTest, TheWheelMovesTheGridByRowsAndSingleViewByPictures) {
  struct Case {
    const char* name;
    int files;
    bool single;
    int64_t from;
    int steps;
    int64_t expected;
  };
  const Case cases[] = {
      {"one row down", 20, false, 0, 1, 4},
      {"far down", 20, false, 0, 20, 12},
      {"up past the top", 20, false, 2, -1, 0},
      {"an empty last row", 12, false, 0, 3, 4},
      {"a folder that fits", 5, false, 0, 1, 0},
      {"single view stops at the last picture", 5, true, 0, 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto viewer = OpenShaped(c.name, c.files, 4, 3, c.single);
    WinTabFolderView* window = WindowOf(viewer);
    Entry(viewer)->FirstIndex = c.from;
    viewer->Redraw();
    // Qt reports a turn towards the user as negative, so positive steps become a negative angle.
    // Twenty steps arrive as one event of -2400.
    EXPECT_TRUE(Wheel(window, QPoint(0, -120 * c.steps)));
    EXPECT_EQ(Entry(viewer)->FirstIndex, c.expected);
    // The bar shows rows in the grid, so index 12 is value 3, but single view uses the index
    // itself.
    EXPECT_EQ(window->MScrollY()->value(), c.single ? c.expected : c.expected / 4);
    viewer->Close();
  }
}

// Small deltas are collected until they make a notch: three times -40 is -120, one row of 4 items.
// The first two are accepted but cause neither a move nor a pass.
TEST_F(FolderWindowStripTest, SidewaysWheelsAreTakenAndTouchpadFractionsAddUp) {
  auto viewer = OpenSettled(MakeNumberedFolder("pics", 20));
  WinTabFolderView* window = WindowOf(viewer);
  ShapeGrid(viewer, 4, 3);
  PassCounter passes(*window);
  EXPECT_TRUE(Wheel(window, QPoint(-240, 0)));
  EXPECT_EQ(Entry(viewer)->FirstIndex, 0);
  EXPECT_EQ(passes.Passes(), 0);
  EXPECT_TRUE(Wheel(window, QPoint(0, -40)));
  EXPECT_TRUE(Wheel(window, QPoint(0, -40)));
  EXPECT_EQ(Entry(viewer)->FirstIndex, 0);
  EXPECT_TRUE(Wheel(window, QPoint(0, -40)));
  EXPECT_EQ(Entry(viewer)->FirstIndex, 4);
  EXPECT_EQ(passes.Passes(), 1);
}

// The check is a single-shot timer that leaves a window with an existing folder alone.
TEST_F(FolderWindowStripTest, TheFolderCheckRunsOnceAndSendsAWindowWithoutAFolderHome) {
  const fs::path folder = MakeFolder("pics");
  auto viewer = OpenSettled(folder);
  WinTabFolderView* window = WindowOf(viewer);
  QTimer* check = window->TimerContInitChecker();
  bool fired = false;
  QObject::connect(check, &QTimer::timeout, check, [&] { fired = true; });
  // Restarts the timer with a short interval so the test need not wait for the usual one.
  check->start(1);
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return fired; }));
  EXPECT_EQ(viewer->Folder()->FolderItem(), folder);
  // Gone after the check: nothing checks it again.
  fs::remove(folder);
  EXPECT_FALSE(check->isActive());
  EXPECT_TRUE(check->isSingleShot());

  // A viewer that never opened a folder goes home when the check comes.
  auto empty = ViewerInterface::Create();
  // Calls the handler directly, without waiting for the timer. Home is the fixture's own home
  // folder here.
  WindowOf(empty)->TimerContInitChecker_Action();
  EXPECT_EQ(empty->Folder()->FolderItem(), home_.Path());
}

TEST_F(FolderWindowStripTest, TheGridAlsoTakesPlainTextDrags) {
  auto viewer = OpenSettled(MakeFolder("pics"));
  OrvelFileViewPanel* grid = WindowOf(viewer)->MPanelM();
  EXPECT_TRUE(grid->AcceptsTextDrop());
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
  // Cleared first, so an accepted event afterwards shows that the grid took it.
  enter.ignore();
  QCoreApplication::sendEvent(grid, &enter);
  EXPECT_TRUE(enter.isAccepted());
}

// Writes docs/screens/folder-strip.png (grid) and folder-strip-single.png (single view, the
// slider off) into $ORVEL_SCREENSHOT_DIR. Run by hand under Xvfb, as the folder window's:
//   ORVEL_SCREENSHOT_DIR=docs/screens QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//   build/tests/browser/orvel_tests_browser --gtest_also_run_disabled_tests --gtest_filter=*StripScreenshotX11*
using FolderStripScreenshotX11 = FolderWindowStripTest;

// The DISABLED_ prefix keeps it out of normal runs. The alias gives it a suite name of its own for
// the filter while it uses the same fixture.
TEST_F(FolderStripScreenshotX11, DISABLED_Strip) {
  const QString target = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(target.isEmpty());
  ASSERT_TRUE(OrvelStyleMng::LoadStyle(ORVEL_SHIPPED_STYLE));
  OrvelFile::SetIconSource(nullptr);
  const fs::path folder = MakeFolder("Pictures");
  for (const char* name : {"a.png", "b.png", "c.png"}) WritePicture(folder / name, "PNG");
  auto viewer = OpenViewer(folder);
  // Opening a second folder and going back leaves an entry ahead, so the picture shows Back off
  // and forward on.
  viewer->Open(FolderOf(MakeFolder("Pictures/Later")));
  viewer->History_Back();
  WinTabFolderView* window = WindowOf(viewer);
  // The native window may not exist at first, so its handle is tested before it is asked whether
  // it is exposed.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  const auto strip = [&](const char* file) {
    TestSupport::PumpFor(500);
    // The toolbar's geometry is relative to its parent, so the content's offset is added to reach
    // window coordinates. The 1 is there because QRect::bottom is the last row inside the
    // rectangle.
    const QRect band(0, 0, window->width(), window->MToolbar()->geometry().bottom() + window->Content()->y() + 1);
    ASSERT_TRUE(window->grab(band).save(QDir(target).filePath(QLatin1String(file)), "PNG"));
  };
  strip("folder-strip.png");
  window->Strip().ToSingle();
  ASSERT_FALSE(window->MIconSize()->isEnabled());
  strip("folder-strip-single.png");
}

TEST_F(FolderWindowStripTest, TheSearchGroupKeepsToTheRightEdgeAndTheLeftGroupsStay) {
  auto viewer = OpenViewer(MakeFolder("pics"));
  WinTabFolderView* window = WindowOf(viewer);
  FolderViewerToolBar* bar = window->MToolbar();
  EXPECT_EQ(bar->MarginLeft, 257);
  EXPECT_EQ(bar->MarginRight, 165);
  // Two widths are needed to tell the groups apart: positions on the right must move with the
  // width, those on the left must be equal in both rounds.
  for (const int width : {600, 1200}) {
    SCOPED_TRACE(width);
    viewer->Status()->ContainerWidth = width;
    viewer->Redraw(true);
    ASSERT_EQ(bar->width(), width);
    // QRect::right is the last column inside, so 1 is added to get the edge. At width 600 the
    // search field ends at 580, at 1200 it ends at 1180.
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

// The window stands alone without a viewer, so the caption has to follow the slider directly and
// not through a status pass.
TEST_F(FolderWindowStripTest, TheIconSizeSliderRunsFrom24To512AndItsCaptionFollowsIt) {
  WinTabFolderView window;
  SmoothSlider* slider = window.MIconSize();
  EXPECT_EQ(slider->minimum(), 24);
  EXPECT_EQ(slider->maximum(), 512);
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(window.STSize()->text(), "100");
  slider->setValue(333);
  EXPECT_EQ(window.STSize()->text(), "333");
}

TEST_F(FolderWindowStripTest, TheToolbarStylesItsOwnLabelsAndButtonsOnly) {
  WinTabFolderView window;
  window.show();  // as a viewer's first update shows it
  // Placed beside the toolbar under the same content widget, to catch styling that reaches beyond
  // the toolbar's own children. Its colour and font are noted before the toolbar opens, as that is
  // when the styling happens.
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

}  // namespace
}  // namespace BrowserTest
