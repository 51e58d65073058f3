// The memory checker window: its class table, graph, timer and sorting over an injected
// snapshot and memory reader; the live counts of real model objects; the ways in from the menu.
#include "reports/WinMemChecker.h"
#include "reports/OrvelSystemReport.h"

#include "app/App.h"
#include "app/AppMenuEnabling.h"
#include "app/AppMenuHandlers.h"
#include "app/Menu.h"
#include "app/OrvelApp.h"
#include "browser/BrowserRegistration.h"
#include "core/LiveObjects.h"
#include "files/OrvelFile.h"
#include "support/TestSupport.h"
#include "viewer/ViewerCommandsSupport.h"
#include "widgets/MenuDispatch.h"
#include "widgets/MenuModel.h"
#include "widgets/WindowOrder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

namespace mem_checker_test {

using Rows = std::vector<std::pair<QString, int64_t>>;
using Cells = std::vector<std::vector<QString>>;

// Drives a WinMemChecker without real objects or memory figures: a test assigns snapshot and
// memory, calls Update(), then reads the result back from the table widget and from the pixels of
// the graph image.
class WinMemCheckerTest : public testing::Test {
 protected:
  // The lambdas capture the fixture and look at its members when called, so a test can replace
  // snapshot or memory between two refreshes without installing readers again.
  WinMemCheckerTest() {
    window->SetReaders([this] { return snapshot; }, [this] { return memory(); });
  }

  // Reads the displayed texts from top to bottom, so a comparison with Table() checks the row
  // order and the number format along with the values.
  Cells Table() const {
    Cells cells;
    QTreeWidget* list = window->ListBox1();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      cells.push_back({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1), list->topLevelItem(i)->text(2)});
    return cells;
  }

  // The bar of column j: its top row, or the height when the column is empty; and whether it
  // is red.
  int BarTop(int j) const {
    // A bar is two pixels wide, so column j starts at x = 2 * j. The scan climbs from the bottom
    // until the pixel above is white: with rows 150 to 199 filled in an image 200 high it returns
    // 150.
    const QImage& graph = window->Backdrop();
    int top = graph.height();
    while (top > 0 && graph.pixel(2 * j, top - 1) != qRgb(255, 255, 255)) --top;
    return top;
  }
  // Looks at the bottom row, where a bar of any height has pixels, and needs both pixels of the
  // column to be red. An empty column is white there and so counts as not red.
  bool IsRed(int j) const {
    const QImage& graph = window->Backdrop();
    return graph.pixel(2 * j, graph.height() - 1) == qRgb(255, 48, 16) &&
           graph.pixel(2 * j + 1, graph.height() - 1) == qRgb(255, 48, 16);
  }
  // Goes through all 100 columns, so a test also notices a column that kept its red after another
  // one was picked.
  std::vector<int> RedColumns() const {
    std::vector<int> red;
    for (int j = 0; j < 100; ++j)
      if (IsRed(j)) red.push_back(j);
    return red;
  }
  // sendEvent delivers the event before it returns, so the graph can be examined straight
  // afterwards. No button is held: plain hovering is what gets tested.
  void MoveTo(int x) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 50), window->Canvas1()->mapToGlobal(QPointF(x, 50)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->Canvas1(), &move);
  }

  // A QPointer turns null when the window is deleted elsewhere, which keeps the delete in the
  // destructor harmless.
  QPointer<WinMemChecker> window = new WinMemChecker();
  Rows snapshot;
  std::function<uint64_t()> memory = [] { return uint64_t{0}; };

  // The window goes first, while snapshot and memory still exist, because its readers refer to
  // them through the fixture.
  ~WinMemCheckerTest() override { delete window.data(); }
};

TEST_F(WinMemCheckerTest, OpensEmptyWithItsControls) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("メモリ監視"));
  EXPECT_EQ(window->size(), QSize(519, 293));
  EXPECT_EQ(window->minimumSize(), QSize(519, 293));
  EXPECT_EQ(window->maximumSize(), QSize(32000, 32000));
  EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->StaticText1()->text(), QStringLiteral("オブジェクト総数の推移："));
  EXPECT_EQ(window->StaticText2()->text(), QStringLiteral("最新の情報："));
  EXPECT_EQ(window->StaticText3()->text(), QStringLiteral("秒毎"));
  EXPECT_EQ(window->CheckBox1()->text(), QStringLiteral("自動更新："));
  EXPECT_FALSE(window->CheckBox1()->isChecked());
  EXPECT_EQ(window->EditField1()->text(), QStringLiteral("5"));
  EXPECT_EQ(window->PushButton1()->text(), QStringLiteral("今すぐ更新"));
  EXPECT_FALSE(window->Timer1()->isActive());
  EXPECT_EQ(window->Timer1()->interval(), 5000);
  QTreeWidgetItem* heading = window->ListBox1()->headerItem();
  EXPECT_EQ(heading->text(0), QStringLiteral("クラス名"));
  EXPECT_EQ(heading->text(1), QStringLiteral("数"));
  EXPECT_EQ(heading->text(2), QStringLiteral("増減"));
  EXPECT_EQ(window->ListBox1()->header()->sectionResizeMode(1), QHeaderView::Fixed);
  EXPECT_EQ(window->ListBox1()->topLevelItemCount(), 0);
  EXPECT_TRUE(window->Backdrop().isNull());
  EXPECT_EQ(window->UpdateCount(), 0);

  // The list takes the window's growth, the canvas only its height, the bottom row moves.
  window->show();
  // The geometries are taken after show(), when the layout has placed the controls; they are the
  // base for the comparisons after the resize.
  const QRect list = window->ListBox1()->geometry();
  const QRect canvas = window->Canvas1()->geometry();
  const QRect button = window->PushButton1()->geometry();
  // From 519 x 293 this adds 100 to the width and 50 to the height, the two offsets used in the
  // expected rectangles below.
  window->resize(619, 343);
  EXPECT_EQ(window->ListBox1()->geometry(), list.adjusted(0, 0, 100, 50));
  EXPECT_EQ(window->Canvas1()->geometry(), canvas.adjusted(0, 0, 0, 50));
  EXPECT_EQ(window->PushButton1()->geometry(), button.translated(100, 50));
  const QHeaderView* header = window->ListBox1()->header();
  // The name column gets 60 percent of the viewport's width; the tolerance of 1 allows for
  // rounding to whole pixels.
  EXPECT_NEAR(header->sectionSize(0), window->ListBox1()->viewport()->width() * 0.6, 1.0);
}

TEST_F(WinMemCheckerTest, RowsShowCountsAndTheChangeSinceTheListShowedThem) {
  // The entry with the empty name must give no row, so four entries become three. Counts are
  // padded to four digits, while 12345 keeps its five. On the first refresh the change equals the
  // whole count.
  snapshot = {{"Seven", 7}, {"Big", 12345}, {"", 4}, {"Three", 3}};
  window->Update();
  EXPECT_EQ(Table(), (Cells{{"Seven", "0007", "+0007"}, {"Big", "12345", "+12345"}, {"Three", "0003", "+0003"}}));

  // The same snapshot again gives changes of zero, which shows that the comparison is with the
  // previous refresh and not with the opening of the window.
  window->Update();
  EXPECT_EQ(Table(), (Cells{{"Seven", "0007", "+0000"}, {"Big", "12345", "+0000"}, {"Three", "0003", "+0000"}}));

  // A name met twice adds up; a class gone has no row.
  snapshot = {{"Seven", 7}, {"Three", 1}, {"Seven", 2}};
  window->Update();
  // Seven is 7 + 2 = 9 against 7 before, hence +0002; Three is 1 against 3, hence -0002. The sign
  // stands outside the four padded digits.
  EXPECT_EQ(Table(), (Cells{{"Seven", "0009", "+0002"}, {"Three", "0001", "-0002"}}));
  EXPECT_EQ(window->UpdateCount(), 3);
}

TEST_F(WinMemCheckerTest, GetByteNamesTheUnit) {
  // The values lie on both sides of the unit limits. 1048575 is one byte short of a megabyte: the
  // unit is chosen before rounding, so 1023.999 KB reads as 1024.0 KB and not as 1.0 MB.
  const std::vector<std::pair<double, QString>> cases = {
      {0, "0 Byte"},           {1023, "1023 Byte"},     {1024, "1.0 KB"},           {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},     {1572864, "1.5 MB"},     {1073741824, "1.0 GB"},     {5.0 * 1073741824, "5.0 GB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(WinMemChecker::GetByte(bytes), text) << bytes;
}

TEST_F(WinMemCheckerTest, TheGraphShowsTheLastHundredSamplesNewestRed) {
  const std::vector<uint64_t> samples = {1000, 4000, 2000};
  // Advances with each call of the reader. Three refreshes use up the three samples, so Update()
  // has to read the memory once and no more, or the index would leave the vector.
  size_t next = 0;
  memory = [&] { return samples[next++]; };
  for (int i = 0; i < 3; ++i) window->Update();
  const QImage& graph = window->Backdrop();
  ASSERT_EQ(graph.size(), window->Canvas1()->size());
  const int h = graph.height();
  // Three samples fill columns 97 to 99 from the right, which leaves the first 97 empty.
  for (int j = 0; j < 97; ++j) ASSERT_EQ(BarTop(j), h) << j;
  // The largest sample reaches y 20; the others in proportion.
  EXPECT_EQ(BarTop(97), h - 1000 * (h - 20) / 4000);
  EXPECT_EQ(BarTop(98), 20);
  // The space below y 20 is shared out in proportion to the largest sample. In an image 220 high,
  // 2000 of 4000 gives 2000 * 200 / 4000 = 100 pixels, so the bar starts at y 120.
  EXPECT_EQ(BarTop(99), h - 2000 * (h - 20) / 4000);
  // x 194 is the left pixel of column 97: a bar that is not picked is grey.
  EXPECT_EQ(graph.pixel(194, h - 1), qRgb(128, 128, 128));
  EXPECT_EQ(RedColumns(), std::vector<int>{99});
  // The value's text in grey at the top left.
  int grey = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) {
      // Equal red, green and blue below white counts as grey. The bars start at x 194, so they add
      // nothing to the count in this area.
      const QRgb p = graph.pixel(x, y);
      if (p != qRgb(255, 255, 255) && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) ++grey;
    }
  // A low threshold instead of an exact count, because the number of pixels in the text depends on
  // the font.
  EXPECT_GT(grey, 10);

  // During the next refresh the old graph goes first.
  memory = [this] {
    // Runs inside Update(), at the moment the memory is read, and so sees a state that is over by
    // the time Update() returns.
    EXPECT_TRUE(window->Backdrop().isNull());
    return uint64_t{10};
  };
  window->Update();
}

TEST_F(WinMemCheckerTest, AfterAHundredAndOneRefreshesEveryColumnHasABarAndThePointerPicksOne) {
  uint64_t n = 0;
  // n is raised before use, so the samples run 1010, 1020 and so on up to 2010 at the 101st
  // refresh. All differ, which makes it possible to tell from a bar's height which sample it
  // shows.
  memory = [&n] { return 1000 + 10 * ++n; };
  for (int i = 0; i < 101; ++i) window->Update();
  const int h = window->Backdrop().height();
  // Column 0 holds the second sample (the first was overwritten), column 99 the largest.
  for (int j = 0; j < 100; ++j) ASSERT_LT(BarTop(j), h) << j;
  // 1020 is the second sample and 2010 the largest. For a height of 220 this is 220 - 1020 * 200 /
  // 2010 = 118.5, cut to 118.
  EXPECT_EQ(BarTop(0), static_cast<int>(h - 1020 * ((h - 20) / 2010.0)));
  EXPECT_EQ(BarTop(99), 20);

  // The column is x / 2 without remainder: 57 gives 28, and 199 gives 99, the last one. 200 lies
  // past the last bar and leaves no column red.
  const std::vector<std::pair<int, std::vector<int>>> pointer = {
      {0, {0}}, {1, {0}}, {57, {28}}, {198, {99}}, {199, {99}}, {200, {}}};
  for (const auto& [x, red] : pointer) {
    // The fixture's window is kept for the whole loop, so each step also shows that the column
    // picked before has lost its red.
    MoveTo(x);
    EXPECT_EQ(RedColumns(), red) << x;
  }
}

TEST_F(WinMemCheckerTest, TheTimerTakesItsPeriodFromTheField) {
  window->EditField1()->setText(QStringLiteral("2.5"));
  EXPECT_FALSE(window->Timer1()->isActive()) << "an edit while off changes nothing";
  window->CheckBox1()->click();
  EXPECT_TRUE(window->Timer1()->isActive());
  EXPECT_FALSE(window->Timer1()->isSingleShot());
  // The text typed while the box was off is used when it is switched on: 2.5 seconds become 2500
  // milliseconds.
  EXPECT_EQ(window->Timer1()->interval(), 2500);

  window->EditField1()->setText(QStringLiteral("0.5"));
  // With the timer running, a value below one second is raised to 1 in the field itself, and the
  // interval follows.
  EXPECT_EQ(window->EditField1()->text(), QStringLiteral("1"));
  EXPECT_EQ(window->Timer1()->interval(), 1000);
  window->EditField1()->setText(QStringLiteral("abc"));
  EXPECT_EQ(window->EditField1()->text(), QStringLiteral("1"));

  window->CheckBox1()->click();
  EXPECT_FALSE(window->Timer1()->isActive());

  // Zero typed while off is kept; the timer then ticks every second, never without pause.
  window->EditField1()->setText(QStringLiteral("0"));
  window->CheckBox1()->setChecked(true);
  EXPECT_EQ(window->EditField1()->text(), QStringLiteral("0"));
  // Period() reports the 0 as typed; the one-second minimum is applied to the timer's interval
  // alone, and the field keeps its text too.
  EXPECT_EQ(window->Period(), 0);
  EXPECT_TRUE(window->Timer1()->isActive());
  EXPECT_EQ(window->Timer1()->interval(), 1000);
  window->CheckBox1()->setChecked(false);

  // Each tick refreshes.
  window->EditField1()->setText(QStringLiteral("0.001"));
  window->CheckBox1()->setChecked(true);
  EXPECT_EQ(window->Timer1()->interval(), 1);
  // Timer ticks arrive only while events are processed, hence the pumping. Waiting for a second
  // refresh shows that it goes on after the first.
  EXPECT_TRUE(TestSupport::PumpUntil([this] { return window->UpdateCount() >= 2; }));
}

TEST_F(WinMemCheckerTest, RowsKeepTheirOrderUntilAHeadingIsClickedAndTheButtonRefreshes) {
  // The counts are chosen so that sorting as text would differ: as text 10000 and 20000 come
  // before 9999, by number 9999 comes first.
  snapshot = {{"Many", 20000}, {"Few", 9999}, {"Some", 10000}};
  window->show();
  // The click on the heading below needs a window that is on screen with its header laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->PushButton1()->click();
  EXPECT_EQ(window->UpdateCount(), 1);
  EXPECT_EQ(Table().front()[0], QStringLiteral("Many"));

  QHeaderView* header = window->ListBox1()->header();
  // Hits the count heading, section 1, five pixels from its left edge and at half height. The
  // event goes to the header's viewport, which is the widget that takes the mouse.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  const auto names = [this] {
    std::vector<QString> order;
    for (const auto& row : Table()) order.push_back(row[0]);
    return order;
  };
  const std::vector<QString> byCount = {"Few", "Some", "Many"};
  EXPECT_EQ(names(), byCount);
  window->PushButton1()->click();
  EXPECT_EQ(names(), byCount) << "a refresh sorts by the chosen heading";
}

// ---- The live counts of real objects ----

TEST(MemCheckerObjects, FilesRaiseTheirRowAndTheObjectCount) {
  TestSupport::ScopedTempDir folder;
  const std::filesystem::path path = folder.Path() / "a.jpg";
  std::ofstream(path) << "x";
  // A class without a row counts as zero, so the comparison also works when no OrvelFile is alive
  // at the start.
  const auto fileRow = [] {
    for (const auto& [name, count] : LiveObjects::Snapshot())
      if (name == QLatin1String("OrvelFile")) return count;
    return int64_t{0};
  };
  // Other objects may be alive in the test process, so the checks compare with these starting
  // values instead of fixed numbers.
  const int64_t objects = App::ObjectCount();
  const int64_t files = fileRow();
  {
    // The vector holds the files until the end of the block; its destruction releases them, and
    // both counts must then be back at the start.
    std::vector<std::shared_ptr<OrvelFile>> made;
    for (int i = 0; i < 3; ++i) made.push_back(MakeFile<OrvelFile>(path));
    EXPECT_EQ(App::ObjectCount(), objects + 3);
    EXPECT_EQ(fileRow(), files + 3);
  }
  EXPECT_EQ(App::ObjectCount(), objects);
  EXPECT_EQ(fileRow(), files);
}

// ---- Ways in ----

TEST(MemCheckerMenu, TheCommandOpensTheWindowOnceAndClosingEndsIt) {
  // The scope keeps the report service installed until the test ends; the menu command and the
  // service query below run within it.
  const ServiceScope scope = OrvelSystemReport::Install();
  EXPECT_TRUE(ReportsService::Get()->MemoryWindowAvailable());
  // The command reports that it took no part of the menu's work (false), as before.
  AppMenuHandlers::Run(QStringLiteral("ShowMemWin"));
  QPointer<WinMemChecker> first = WinMemChecker::Instance();
  // Instance() would also hand out a new window, but a hidden one, as the end of this test shows.
  // Visibility is therefore the proof that the command opened it.
  EXPECT_TRUE(first->isVisible());
  AppMenuHandlers::Run(QStringLiteral("ShowMemWin"));
  EXPECT_EQ(WinMemChecker::Instance(), first);

  first->close();
  // Closing only posts the deletion. It has to be delivered explicitly here, since no event loop
  // runs in between, or first would still point to the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  QPointer<WinMemChecker> second = WinMemChecker::Instance();
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(second->UpdateCount(), 0);
  // This window was neither shown nor closed, so the test deletes it itself.
  delete second.data();
}

// A real folder window, with the menu bar and the application's commands as at start-up.
class MemCheckerShortcut : public ViewerTest::ViewerCommandsFixture {
 protected:
  // Builds the menu state afresh, as it is shared by the whole process: the model is cleared
  // before the menu is built, and the handler table is replaced by an empty one before the entries
  // are added.
  MemCheckerShortcut() {
    // The log window would open in front on the first row logged and take the keys.
    WinOrvelLog::Instance()->hide();
    WindowOrder::Install();
    MenuModel::Shared().Clear();
    Menu::Menu();
    MenuDispatch::Install();
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    AppMenuHandlers::Install();
    AppMenuEnabling::Install();
    // The lambdas copy the name, because they stay in the table long after the loop's reference is
    // gone.
    for (const QString& name : OrvelApp::AppMenuItemNames())
      MenuDispatch::ApplicationTable().Add(
          name, [name] { return OrvelApp::RunAppMenuAction(name); },
          [name] { return OrvelApp::IsAppMenuActionAvailable(name); });
    BrowserRegistration::Register();
  }
  // The windows are removed before the shared enable pass, handler table and menu model are reset,
  // so no open window is left with an emptied menu, and the next test starts without these
  // entries.
  ~MemCheckerShortcut() override {
    if (WinMemChecker* open = Opened()) delete open;
    ViewerTest::CloseAllViewers();
    MenuDispatch::SetApplicationEnablePass(nullptr);
    MenuDispatch::ApplicationTable() = MenuHandlerTable();
    MenuModel::Shared().Clear();
  }

  // Searches the existing windows instead of calling Instance(), which would create one and so
  // could not show that none is open.
  static WinMemChecker* Opened() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<WinMemChecker*>(widget)) return window;
    return nullptr;
  }

  // Both scopes are set up before the constructor's body, and so before
  // BrowserRegistration::Register(), and end in reverse order after the destructor's body.
  ServiceScope windowsBefore_ = FolderWindowsService::Install(FolderWindowsService::Get());
  ServiceScope reports_ = OrvelSystemReport::Install();
};

TEST_F(MemCheckerShortcut, CtrlShiftAltOInAFolderWindowOpensItWhileAltIsHeld) {
  auto viewer = ViewerOn(MakeFolder("shown", {"a.jpg"}));
  QWidget* front = viewer->ViewerWindow();
  front->show();
  front->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(front));
  WindowOrder::BringToFront(front);

  const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
  // The held keys are set apart from the modifiers the key event carries. Both presses send the
  // same chord; only this state differs, so it alone decides whether the item can be reached.
  keys_->modifiers = Qt::NoModifier;
  QTest::keyClick(front, Qt::Key_O, chord);
  EXPECT_EQ(Opened(), nullptr) << "the item is hidden without Alt";

  keys_->modifiers = Qt::AltModifier;
  QTest::keyClick(front, Qt::Key_O, chord);
  ASSERT_NE(Opened(), nullptr);
  EXPECT_TRUE(Opened()->isVisible());
}

// By hand under Xvfb, writing docs/screens/memory-window.png:
//   ORVEL_SCREENSHOT_DIR=docs/screens QT_QPA_PLATFORM=xcb xvfb-run -a
//     build/tests/reports/orvel_tests_reports --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
TEST_F(WinMemCheckerTest, DISABLED_Screenshot) {
  const QString folder = qEnvironmentVariable("ORVEL_SCREENSHOT_DIR");
  ASSERT_FALSE(folder.isEmpty());
  // Real object counts with invented memory: the static starts at 40 MB and gains 3 MB a call, so
  // the picture shows a steady climb from 43 MB to 130 MB after 30 refreshes.
  window->SetReaders(&LiveObjects::Snapshot, [] {
    static uint64_t grown = 40u << 20;
    grown += 3u << 20;
    return grown;
  });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  for (int i = 0; i < 30; ++i) window->Update();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("memory-window.png"))));
}

}  // namespace mem_checker_test
