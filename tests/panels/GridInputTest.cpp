/*
 * Drives the thumbnail grid with real Qt mouse, key and input-method events and checks what
 * reaches the folder's selection and focus, the viewer's scroll position and the commands. The
 * fixture puts recorders in place of renaming, opening, quick preview and the drag's own loop;
 * each appends to a member or sets a flag that the tests read back. Gestures depend on what was
 * pressed before and when, so tests that repeat them first move the fake clock far ahead, and no
 * real waiting is involved. Most expectations follow from the page of 4 columns by 3 rows, which
 * makes a row step 4 items and a page step 12.
 */
#include "panels/OrvelFileViewPanel.h"

#include "GridFixture.h"
#include "fileops/FileOpsTestSupport.h"
#include "core/Clock.h"
#include "core/InputState.h"
#include "fileops/PanelNameEditorChecker.h"
#include "fileops/ViewerOptionalFuncsInterface.h"
#include "files/FList.h"
#include "files/OFList.h"
#include "files/OrvelPickUpFolder.h"
#include "files/OrvelPickupMng.h"
#include "panels/OrvelFileViewCell.h"
#include "panels/PanelKeys.h"
#include "viewer/FolderViewerMng.h"
#include "viewer/ViewerBaseWindow.h"
#include "support/FakeViewerServices.h"
#include "viewer/ViewerInterface.h"
#include "viewer/ViewerStatus.h"
#include "viewer/ViewerWindowStatus.h"
#include "widgets/ClickInfo.h"

#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace PanelTest {

// The grid on a folder of 30 items, with the open, rename, quick-preview and drag commands
// recorded.
class GridInputTest : public GridFixture {
 protected:
  GridInputTest() {
    // The recorder capturing this stays in place as long as its scope is held, so the scope is a
    // member and not a local of the constructor.
    editNameScope_ = ViewerOptionalFuncsInterface::ReplaceEditName(
        [this](const std::shared_ptr<ViewerWindowIF>&, const std::shared_ptr<OrvelFile>& item, const QString& head) {
          // One entry per rename, the file name, a bar and the head text: an empty head leaves the
          // bar at the end.
          renames_.push_back(item->FolderItem().filename().string() + "|" + head.toStdString());
        });
    auto pictureWindows = std::make_shared<TestSupport::FakePictureWindows>();
    // One inner list per open command, so opening three items at once is told apart from opening
    // them one by one.
    pictureWindows->openBackground = [this](const FList& files) {
      std::vector<std::string> names;
      for (const fs::path& file : files.GetFiles()) names.push_back(file.filename().string());
      opened_.push_back(names);
    };
    auto info = std::make_shared<TestSupport::FakeFileInfo>();
    // The preview is reduced to one flag that the panel's commands both read and write, which is
    // all a toggle needs.
    info->quickLookShown = [this] { return quickLookShown_; };
    info->quickLookShow = [this](const fs::path&) { quickLookShown_ = true; };
    info->quickLookHide = [this] { quickLookShown_ = false; };
    pictureWindowsScope_ = PictureWindowsService::Install(pictureWindows);
    infoScope_ = FileInfoService::Install(info);
    // The runner takes the place of the drag's own loop, so the call returns at once and no
    // desktop drag begins. The panel's gesture state is copied here because it is already reset
    // when the move that started the drag returns.
    OrvelFileViewPanel::SetDragRunner([this](QDrag& drag) {
      std::vector<std::string> names;
      for (const QUrl& url : drag.mimeData()->urls()) names.push_back(fs::path(url.toLocalFile().toStdString()).filename());
      drags_.push_back(names);
      marks_.push_back(drag.mimeData()->data(QStringLiteral("application/x-orvel-orpn")));
      hotSpots_.push_back(drag.hotSpot());
      EXPECT_FALSE(drag.pixmap().isNull());
      statesDuringDrag_ = panel_.StatesDragType;
    });
    // 30 items fill two pages of 12 and leave 6 on a third, which starts at index 24.
    Attach(Folder("grid", 30));
  }

  // The recorders capture this, and the drag runner and the pickup switch are static and would
  // outlive the test. The scopes are ended by hand because members are destroyed in reverse order:
  // the vectors declared after them would go first, while the recorders were still installed. The
  // switch is turned on again here so that a test stopped by a failed assertion cannot leave it
  // off for the next one.
  ~GridInputTest() override {
    editNameScope_.End();
    infoScope_.End();
    pictureWindowsScope_.End();
    OrvelFileViewPanel::SetDragRunner(nullptr);
    OrvelPickupMng::SetIsEnablePickupItemDragging(true);
  }
  ServiceScope pictureWindowsScope_;
  ServiceScope editNameScope_;
  ServiceScope infoScope_;


  // The counterpart of Picture(): PointOf() searches the cell's middle column for the run of
  // points that count as the name and takes its middle.
  QPoint Name(int64_t n) {
    const OrvelFileViewSettings& s = panel_.ViewSettings;
    return PointOf(n, [&](int64_t x, int64_t y) { return OrvelFileView::IsPointNameEdit(s, x, y); });
  }

  // The modifiers go both into the scripted input and into the event, so the two cannot disagree.
  // They stay in the scripted input until the next Press() or Key(); Release() does not clear
  // them.
  void Press(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
    input_->modifiers = modifiers;
    QTest::mousePress(&panel_, button, modifiers, p);
  }
  void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(&panel_, button, {}, p); }
  void Click(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(p, modifiers);
    Release(p);
  }
  // Built by hand to state which buttons are held during the move. The event's own button is
  // NoButton, as in every Qt move event, and sendEvent() returns only after the panel has handled
  // it, so results can be checked on the next line.
  void Move(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseMove, QPointF(p), panel_.mapToGlobal(QPointF(p)), Qt::NoButton, buttons, {});
    QCoreApplication::sendEvent(&panel_, &event);
  }

  // Hands the key string straight to the panel without a QKeyEvent. The result says whether the
  // panel took the key, which it can do even when the key changes nothing.
  bool Key(const QString& key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    input_->modifiers = modifiers;
    return panel_.PostKeyEvent(key);
  }

  std::string NameOf(int64_t n) { return ItemName(static_cast<int>(n)); }

  std::vector<std::string> renames_;
  std::vector<std::vector<std::string>> opened_;
  std::vector<std::vector<std::string>> drags_;
  // Filled together with drags_, but the tests clear only drags_, so the indexes drift apart: use
  // back() for the latest drag.
  std::vector<QByteArray> marks_;
  std::vector<QPoint> hotSpots_;
  // -1 means that no drag has run, and so differs from both the idle state 0 and the state 1 seen
  // during a drag.
  int64_t statesDuringDrag_ = -1;
  bool quickLookShown_ = false;
};

// The handler notes the item number of each press, 0 for empty space. The list at the end
// therefore covers all six clicks in order: 3, 3, 14, 0, 0, 16.
TEST_F(GridInputTest, PressSelectsThroughTheViewer) {
  std::vector<int64_t> reported;
  panel_.MouseDown = [&](int64_t, int64_t, int64_t n) {
    reported.push_back(n);
    return true;
  };
  // A press on one of three selected items keeps them, through the release too.
  Select({2, 3, 4});
  Click(Picture(3));
  EXPECT_EQ(Selected(), (std::set<int64_t>{2, 3, 4}));

  // Shift on a selected item deselects it and keeps the focus.
  folder_->SetSelect(4, true);
  // Item 4 was selected once more to take the focus, so finding it still focused shows that
  // deselecting 3 did not move it.
  Click(Picture(3), Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::set<int64_t>{2, 4}));
  EXPECT_EQ(folder_->GetFocusedNum(), 4);

  // Shift on an unselected item of a later page adds it and focuses it.
  panel_.SetFirstNum(13);
  // The panel counts from 1 and the viewer from 0, so the same page is 13 here and 12 there. Both
  // must be set, or the next redraw would put the panel back to the viewer's position.
  viewer_->Status()->GetStatus()->FirstIndex = 12;
  panel_.repaint();
  Click(Picture(14), Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::set<int64_t>{2, 4, 14}));
  EXPECT_EQ(folder_->GetFocusedNum(), 14);

  // Empty space with Shift changes nothing; without, it clears selection and focus.
  Click(Empty(), Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::set<int64_t>{2, 4, 14}));
  Click(Empty());
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(folder_->GetFocusedNum(), 0);

  // Ctrl is a plain press.
  Select({13, 15});
  Click(Picture(16), Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::set<int64_t>{16}));
  EXPECT_EQ(reported, (std::vector<int64_t>{3, 3, 14, 0, 0, 16}));
}

// The right button replaces the selection like a plain press, but the gesture state stays 0, so
// the moves over items 7 and 8 neither drag item 5 out nor stretch a band.
TEST_F(GridInputTest, RightButtonSelectsAndStartsNoGesture) {
  Select({1, 2});
  Press(Picture(5), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(Selected(), (std::set<int64_t>{5}));
  EXPECT_EQ(panel_.StatesDragType, 0);
  Move(Picture(7), Qt::RightButton);
  Move(Picture(8), Qt::RightButton);
  Release(Picture(8), Qt::RightButton);
  EXPECT_TRUE(drags_.empty());
  EXPECT_EQ(Selected(), (std::set<int64_t>{5}));
  // Called directly the press says the gesture is not the panel's.
  EXPECT_FALSE(panel_.Event_MouseDown(Picture(5).x(), Picture(5).y(), true));
  EXPECT_TRUE(panel_.Event_MouseDown(Picture(5).x(), Picture(5).y(), false));
}

TEST_F(GridInputTest, DoubleClickOpensTheSelection) {
  const QPoint p = Picture(2);
  // Times are in microseconds. The second press may be up to 3 pixels away on each axis and must
  // come less than 300'000 after the first. The axes are judged separately: (3, 3) is about 4.2
  // pixels away and opens, while (4, 0) is nearer and does not.
  const struct {
    QPoint second;
    int64_t after;
    bool opens;
  } cases[] = {{p + QPoint(3, 3), 299'999, true},
               {p + QPoint(-3, 0), 299'999, true},
               {p + QPoint(4, 0), 100, false},
               {p + QPoint(0, 4), 100, false},
               {p, 300'000, false}};
  for (const auto& c : cases) {
    Select({1, 2, 3});
    // Far from everything, so that the previous case's record does not count.
    clock_->Advance(10'000'000);
    Click(p);
    clock_->Advance(c.after);
    // Cleared between the two clicks, so only what the second one opens is counted.
    opened_.clear();
    Click(c.second);
    EXPECT_EQ(!opened_.empty(), c.opens) << c.second.x() << "," << c.second.y() << " +" << c.after;
    if (c.opens) {
      // The whole selection opens, not just the pressed item 2, because a press on a selected item
      // keeps the others selected.
      EXPECT_EQ(opened_, (std::vector<std::vector<std::string>>{{NameOf(1), NameOf(2), NameOf(3)}}));
    }
  }
  // A third press 200 ms after the second opens again.
  clock_->Advance(10'000'000);
  opened_.clear();
  Click(p);
  clock_->Advance(100'000);
  Click(p);
  clock_->Advance(200'000);
  Click(p);
  // The third press comes 300'000 after the first, too late to pair with it, so it must have
  // paired with the second.
  EXPECT_EQ(opened_.size(), 2u);

  // Qt delivers the second press of its own double click as a press and then as a double
  // click of the same time stamp: that opens once. A double click alone is a press.
  clock_->Advance(10'000'000);
  opened_.clear();
  Click(p);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
    QMouseEvent event(type, QPointF(p), panel_.mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton, {});
    event.setTimestamp(777);
    QCoreApplication::sendEvent(&panel_, &event);
  }
  Release(p);
  // The press already completes the double click with the Click() before it; the double-click
  // event carrying the same time stamp 777 must not count as one more press.
  EXPECT_EQ(opened_.size(), 1u);
  clock_->Advance(100'000);
  // This comes 100'000 after the previous press, inside the limit, so it completes another double
  // click and the count rises to two.
  QTest::mouseDClick(&panel_, Qt::LeftButton, {}, p);
  EXPECT_EQ(opened_.size(), 2u);

  // The press right after a band never completes a double click.
  clock_->Advance(10'000'000);
  opened_.clear();
  Press(Empty());
  Move(Empty() + QPoint(1, 1));
  Release(Empty() + QPoint(1, 1));
  clock_->Advance(1000);
  Click(Empty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(GridInputTest, PressOnANameArmsTheRename) {
  Click(Name(6));
  ASSERT_TRUE(panel_.NameEditorLaunchWatcher);
  // The watcher is asked by hand at two moments after the press: at 600'000 it must still hold
  // back, and at 600'000 + 100'001 = 700'001 it starts the rename.
  clock_->Advance(600'000);
  panel_.NameEditorLaunchWatcher->Event_Action();
  EXPECT_TRUE(renames_.empty());
  clock_->Advance(100'001);
  panel_.NameEditorLaunchWatcher->Event_Action();
  EXPECT_EQ(renames_, (std::vector<std::string>{NameOf(6) + "|"}));

  // A press on the picture arms nothing; the next press drops a pending watcher.
  renames_.clear();
  Click(Name(7));
  ASSERT_TRUE(panel_.NameEditorLaunchWatcher);
  // Well past the double-click limit of 300'000, so the press on the picture is judged as a single
  // press.
  clock_->Advance(1'000'000);
  Click(Picture(7));
  EXPECT_FALSE(panel_.NameEditorLaunchWatcher);

  // A double click on a name leaves no watcher behind.
  clock_->Advance(1'000'000);
  Click(Name(8));
  clock_->Advance(100'000);
  Click(Name(8));
  EXPECT_FALSE(panel_.NameEditorLaunchWatcher);
  EXPECT_EQ(opened_.size(), 1u);
}

// The lock on the file only stops the rename from being armed; the press still selects the item.
TEST_F(GridInputTest, PressOnALockedNameArmsNothing) {
  FileOpsTest::ScopedLock lock(folder_->GetContentsAtNum(9)->FolderItem());
  if (!lock.Locked()) GTEST_SKIP() << "this process may not set the immutable flag";
  Click(Name(9));
  EXPECT_EQ(Selected(), (std::set<int64_t>{9}));
  EXPECT_FALSE(panel_.NameEditorLaunchWatcher);
}

TEST_F(GridInputTest, DragOutStartsPastTheThresholdWithTheAnchorFirst) {
  const QPoint p = Picture(2);
  // The distance needed depends on the time since the press. After 1000 microseconds 4 pixels are
  // too few and 5 start the drag; after 250'001 a move of 3 is enough, while (2, 2) still is not.
  const struct {
    QPoint to;
    int64_t after;
    bool drags;
  } cases[] = {{p + QPoint(4, 0), 1000, false},
               {p + QPoint(0, -4), 1000, false},
               {p + QPoint(5, 0), 1000, true},
               {p + QPoint(3, 0), 250'001, true},
               {p + QPoint(2, 2), 250'001, false}};
  for (const auto& c : cases) {
    Select({1, 2, 3});
    clock_->Advance(10'000'000);
    drags_.clear();
    Press(p);
    clock_->Advance(c.after);
    Move(c.to);
    EXPECT_EQ(drags_.size(), c.drags ? 1u : 0u) << c.to.x() - p.x() << "," << c.to.y() - p.y() << " +" << c.after;
    // Later moves of the same press start nothing more.
    Move(c.to + QPoint(20, 20));
    // At most one, not exactly one: where the case's own move was too short, this longer move may
    // start the first drag.
    EXPECT_LE(drags_.size(), 1u);
    Release(c.to);
  }
  // The entry comes from the last case, whose own move of (2, 2) started nothing: the move after
  // it, to (22, 22), did. The pressed item 2 leads and the others follow in folder order.
  EXPECT_EQ(drags_, (std::vector<std::vector<std::string>>{{NameOf(2), NameOf(1), NameOf(3)}}));
  EXPECT_EQ(marks_.back(), QByteArray("OrPn"));
  // The picture is held where it was pressed, in the cell shrunk by 5.
  const Coordinates::sRect cell = Cell(2);
  EXPECT_EQ(hotSpots_.back(), p - QPoint(static_cast<int>(cell.x + 5), static_cast<int>(cell.y + 5)));

  // The drag's own loop swallows the release: the gesture ends when the drag returns.
  Select({1, 2, 3});
  clock_->Advance(10'000'000);
  Press(p);
  Move(p + QPoint(10, 0));
  // No Release() is sent in this part, so the return to 0 can only come from the end of the drag
  // itself.
  EXPECT_EQ(statesDuringDrag_, 1);
  EXPECT_EQ(panel_.StatesDragType, 0);

  // A Shift-press that deselected the item drags it first, then the rest.
  Select({1, 2, 3});
  clock_->Advance(10'000'000);
  drags_.clear();
  Press(p, Qt::ShiftModifier);
  Move(p + QPoint(10, 10));
  EXPECT_EQ(drags_, (std::vector<std::vector<std::string>>{{NameOf(2), NameOf(1), NameOf(3)}}));
  Release(p);
}

// The item under the pointer is passed apart from the selection that also contains it. It must
// come first and not be repeated: anchor 7 with selection 4, 7, 9 gives 7, 4, 9.
TEST_F(GridInputTest, DragMimeDataHoldsTheFilesAndTheGridMarkOnly) {
  Select({4, 7, 9});
  const std::unique_ptr<QMimeData> data =
      OrvelFileViewPanel::DragMimeData(folder_->GetContentsAtNum(7), *folder_->Selection());
  QStringList files;
  for (const QUrl& url : data->urls()) files << url.toLocalFile();
  const QString dir = QString::fromStdString(folder_->FolderItem().string());
  EXPECT_EQ(files, (QStringList{dir + "/" + QString::fromStdString(NameOf(7)), dir + "/" + QString::fromStdString(NameOf(4)),
                                dir + "/" + QString::fromStdString(NameOf(9))}));
  // Compared as a whole ordered list, so an added format would fail the test as well as a missing
  // one.
  EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("text/uri-list"), QStringLiteral("application/x-orvel-orpn")}));
  EXPECT_EQ(data->data(QStringLiteral("application/x-orvel-orpn")), QByteArray("OrPn"));
}

// The band runs from the left padding beside row one. With four columns, reaching the centre of
// item 6 covers columns one and two of two rows: 1, 2, 5 and 6. Each move works from the selection
// as it was at the press, so shrinking the band back to item 1 gives up 2, 5 and 6 again.
TEST_F(GridInputTest, BandInvertsTheCoveredCells) {
  const QPoint start = Empty();
  const auto center = [&](int64_t n) {
    const Coordinates::sRect r = Cell(n);
    return QPoint(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
  };
  folder_->SetSelect(10, true);  // focused, and cleared by the press
  Press(start);
  // Reset after the press, so that the later check for 0 speaks of the band's moves alone.
  viewerRedraws_ = 0;
  Move(center(6));
  EXPECT_TRUE(Selected().empty()) << "the first move only records the start";
  Move(center(6));
  EXPECT_EQ(Selected(), (std::set<int64_t>{1, 2, 5, 6}));
  Move(center(1));
  EXPECT_EQ(Selected(), (std::set<int64_t>{1}));
  // Far outside the panel, so the band covers all that is visible: items 1 to 12, not the whole
  // folder of 30.
  Move(QPoint(5000, 5000));
  std::set<int64_t> page;
  for (int64_t n = 1; n <= 12; ++n) page.insert(n);
  EXPECT_EQ(Selected(), page);
  EXPECT_EQ(folder_->GetFocusedNum(), 0);
  EXPECT_EQ(viewerRedraws_, 0);
  Release(QPoint(5000, 5000));
  EXPECT_EQ(panel_.StatesDragType, 0);

  // With Shift the band inverts against the kept selection.
  Select({1, 2, 11});
  clock_->Advance(10'000'000);
  Press(start, Qt::ShiftModifier);
  Move(start);
  Move(center(6));
  // The kept selection is 1, 2, 11 and the band covers 1, 2, 5, 6. Items 1 and 2 flip off, 5 and 6
  // flip on, and 11 lies outside and stays.
  EXPECT_EQ(Selected(), (std::set<int64_t>{5, 6, 11}));
  EXPECT_EQ(folder_->GetFocusedNum(), 11);
  Release(center(6));
}

TEST_F(GridInputTest, PickupDraggingOffStopsOnlyTheDragOut) {
  auto pickup = MakeFile<OrvelPickUpFolder>(temp_.Path() / "set.pickup");
  std::vector<fs::path> items;
  for (int64_t n = 1; n <= 5; ++n) items.push_back(folder_->GetContentsAtNum(n)->FolderItem());
  ASSERT_EQ(pickup->MoveFInto(items), 0);
  ASSERT_EQ(pickup->Count(), 5);
  viewer_->Open(pickup);
  // Selected() and the other helpers read folder_, so it has to follow the viewer and the panel to
  // the pickup.
  folder_ = pickup;
  Show(pickup);
  OrvelPickupMng::SetIsEnablePickupItemDragging(false);
  Press(Picture(2));
  EXPECT_EQ(Selected(), (std::set<int64_t>{2}));
  Move(Picture(2) + QPoint(30, 30));
  Release(Picture(2) + QPoint(30, 30));
  EXPECT_TRUE(drags_.empty());

  clock_->Advance(10'000'000);
  Press(Empty());
  Move(Empty());
  const Coordinates::sRect r = Cell(3);
  Move(QPoint(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2)));
  Release(QPoint(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2)));
  // With dragging still switched off the band works: it starts in the padding and ends in the
  // middle of item 3, covering the first three cells of row one.
  EXPECT_EQ(Selected(), (std::set<int64_t>{1, 2, 3}));

  OrvelPickupMng::SetIsEnablePickupItemDragging(true);
  clock_->Advance(10'000'000);
  Press(Picture(2));
  Move(Picture(2) + QPoint(30, 30));
  Release(Picture(2) + QPoint(30, 30));
  EXPECT_EQ(drags_.size(), 1u);
}

// Takes away the viewer, the key text and the folder in turn. A plain press on empty space would
// normally clear the selection, so item 1 staying selected shows that the press had no effect
// without a viewer.
TEST_F(GridInputTest, NothingHappensWithoutAViewerOrAFolder) {
  panel_.SetViewerSelfInterface(nullptr);
  Select({1});
  Click(Empty());
  EXPECT_EQ(Selected(), (std::set<int64_t>{1}));
  EXPECT_FALSE(Key(PanelKeys::Key(PanelKeys::kRight)));
  panel_.SetViewerSelfInterface(viewer_);
  EXPECT_FALSE(Key(QString()));
  panel_.SetFolder(nullptr);
  EXPECT_FALSE(Key(PanelKeys::Key(PanelKeys::kRight)));
  EXPECT_FALSE(panel_.Event_MouseDown(2, 2, false));
}

TEST(PanelKeysTest, KeyStringsOfTheKeyPresses) {
  using namespace PanelKeys;
  // Return and Enter give the same string, keys without text get one of their own, and ordinary
  // characters pass through as typed. Shift alone gives an empty string, which PostKeyEvent()
  // turns down.
  const struct {
    int key;
    QString text;
    QString expected;
  } cases[] = {{Qt::Key_Backspace, "\b", Key(kBackspace)}, {Qt::Key_PageUp, {}, Key(kPageUp)},
               {Qt::Key_PageDown, {}, Key(kPageDown)},     {Qt::Key_Return, "\r", Key(kReturn)},
               {Qt::Key_Enter, "\r", Key(kReturn)},        {Qt::Key_Left, {}, Key(kLeft)},
               {Qt::Key_Right, {}, Key(kRight)},           {Qt::Key_Up, {}, Key(kUp)},
               {Qt::Key_Down, {}, Key(kDown)},             {Qt::Key_Delete, {}, Key(kDelete)},
               {Qt::Key_Space, " ", " "},                  {Qt::Key_A, "a", "a"},
               {Qt::Key_Shift, {}, {}}};
  for (const auto& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
    EXPECT_EQ(KeyString(event), c.expected) << c.key;
  }
}

TEST_F(GridInputTest, ArrowsMoveTheFocus) {
  using namespace PanelKeys;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  struct Press {
    char16_t key;
    Qt::KeyboardModifiers modifiers;
  };
  std::set<int64_t> all;
  for (int64_t n = 1; n <= 30; ++n) all.insert(n);
  // The target is the focus plus or minus 1 or 4, held within 1 to 30: Up from 3 gives 1, and Down
  // from 27 gives 30. With Shift the target is toggled, even when it is the focused item itself,
  // so Shift-Left twice at item 1 turns it off and on again. A deselected target does not take the
  // focus: Shift-Right from 3 adds 4, then Shift-Left removes 3 and leaves 4 focused.
  const struct {
    const char* name;
    std::vector<int64_t> selected;  // in this order; the last is focused
    int64_t firstIndex;
    std::vector<Press> keys;
    std::set<int64_t> expected;
    int64_t focus;
    int64_t expectedFirstIndex;
  } cases[] = {
      {"left at the first item", {1}, 0, {{kLeft, {}}}, {1}, 1, 0},
      {"shift-left deselects", {1}, 0, {{kLeft, shift}}, {}, 1, 0},
      {"shift-left twice", {1}, 0, {{kLeft, shift}, {kLeft, shift}}, {1}, 1, 0},
      {"ctrl-shift-left", {1}, 0, {{kLeft, ctrlShift}}, {}, 1, 0},
      {"shift-right then shift-left", {3}, 0, {{kRight, shift}, {kLeft, shift}}, {4}, 4, 0},
      {"right", {3}, 0, {{kRight, {}}}, {4}, 4, 0},
      {"up on the first row", {3}, 0, {{kUp, {}}}, {1}, 1, 0},
      {"no focus, left", {}, 0, {{kLeft, {}}}, {1}, 1, 0},
      {"no focus, up", {}, 4, {{kUp, {}}}, {5}, 5, 4},
      {"no focus, right on the last page", {}, 24, {{kRight, {}}}, {}, 0, 24},
      {"no focus, down on the last page", {}, 24, {{kDown, {}}}, {}, 0, 24},
      {"down from the last visible row", {10}, 0, {{kDown, {}}}, {14}, 14, 4},
      {"down past the last item", {27}, 24, {{kDown, {}}}, {30}, 30, 24},
      {"right at the last item", {30}, 24, {{kRight, {}}}, {30}, 30, 24},
      {"shift-right at the last item", {30}, 24, {{kRight, shift}}, {}, 30, 24},
  };
  // Without a focus, Left and Up go to the first visible item, so first index 4 gives item 5. The
  // page at index 24 has room up to item 36 but the folder ends at 30, and there Right and Down
  // select nothing. Moving off the page scrolls by a row: Down from 10 reaches 14, and the first
  // index goes from 0 to 4 to show items 5 to 16.
  for (const auto& c : cases) {
    folder_->SelectNone();
    for (int64_t n : c.selected) folder_->SetSelect(n, true);
    viewer_->Status()->GetStatus()->FirstIndex = c.firstIndex;
    panel_.SetFirstNum(c.firstIndex + 1);
    for (const Press& k : c.keys) EXPECT_TRUE(Key(PanelKeys::Key(k.key), k.modifiers)) << c.name;
    EXPECT_EQ(Selected(), c.expected) << c.name;
    EXPECT_EQ(folder_->GetFocusedNum(), c.focus) << c.name;
    EXPECT_EQ(FirstIndex(), c.expectedFirstIndex) << c.name;
  }

  // After Select All a plain arrow onto a selected item changes nothing.
  viewer_->Status()->GetStatus()->FirstIndex = 0;
  panel_.SetFirstNum(1);
  for (int64_t n = 1; n <= 30; ++n) folder_->SetSelect(n, true);
  // Selecting 6 once more only moves the focus there from 30, so the arrow aims at 7, which is
  // already selected.
  folder_->SetSelect(6, true);
  viewerRedraws_ = 0;
  EXPECT_TRUE(Key(PanelKeys::Key(kRight)));
  EXPECT_EQ(Selected(), all);
  EXPECT_EQ(folder_->GetFocusedNum(), 6);
  EXPECT_EQ(viewerRedraws_, 0);

  // A real key press takes the same way.
  Select({2});
  // keyClick() does not pass through Key(), so the scripted modifiers have to be set here.
  input_->modifiers = {};
  QTest::keyClick(&panel_, Qt::Key_Right);
  EXPECT_EQ(Selected(), (std::set<int64_t>{3}));
}

TEST_F(GridInputTest, OtherKeysAreTakenAndChangeNothing) {
  Select({2, 5});
  // Return belongs in this list only because two items are selected; with a single one it starts a
  // rename.
  for (const QString& key : {QStringLiteral("a"), QStringLiteral("\t"), QStringLiteral("\x1b"), PanelKeys::Key(PanelKeys::kReturn)})
    EXPECT_TRUE(Key(key)) << key.toStdString();
  EXPECT_EQ(Selected(), (std::set<int64_t>{2, 5}));
  EXPECT_EQ(folder_->GetFocusedNum(), 5);
  EXPECT_TRUE(renames_.empty());

  // A key the panel does not take goes on to the window.
  panel_.SetViewerSelfInterface(nullptr);
  QKeyEvent event(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QCoreApplication::sendEvent(&panel_, &event);
  // A QKeyEvent starts out accepted, so false here means the panel has actively passed it on.
  EXPECT_FALSE(event.isAccepted());
}

TEST_F(GridInputTest, ReturnRenamesTheOnlySelectedItem) {
  const QString ret = PanelKeys::Key(PanelKeys::kReturn);
  // With nothing selected, or with two items, Return is taken but renames nothing.
  for (const std::vector<int64_t>& selected : {std::vector<int64_t>{}, std::vector<int64_t>{3, 4}}) {
    folder_->SelectNone();
    for (int64_t n : selected) folder_->SetSelect(n, true);
    EXPECT_TRUE(Key(ret));
  }
  EXPECT_TRUE(renames_.empty());
  Select({4});
  EXPECT_TRUE(Key(ret, Qt::ShiftModifier));
  EXPECT_EQ(renames_, (std::vector<std::string>{NameOf(4) + "|"}));
}

TEST_F(GridInputTest, PagingMovesOnlyTheScrollPosition) {
  using namespace PanelKeys;
  Select({2});
  // A page is 12 items: 20 - 12 = 8 and 12 + 12 = 24. Paging down stops at the index of the last
  // item, so 24 + 12 = 36 becomes 29, and 29 stays where it is.
  const struct {
    char16_t key;
    int64_t from;
    int64_t to;
  } cases[] = {{kPageUp, 0, 0}, {kPageUp, 20, 8}, {kPageDown, 0, 12}, {kPageDown, 12, 24}, {kPageDown, 24, 29}, {kPageDown, 29, 29}};
  for (const auto& c : cases) {
    viewer_->Status()->GetStatus()->FirstIndex = c.from;
    EXPECT_TRUE(Key(PanelKeys::Key(c.key)));
    EXPECT_EQ(FirstIndex(), c.to) << int(c.key) << " from " << c.from;
    // Key() changes the viewer's position; the panel's own number follows through the window's
    // redraw answer set up in Attach().
    EXPECT_EQ(panel_.FirstNum(), c.to + 1);
  }
  EXPECT_EQ(Selected(), (std::set<int64_t>{2}));
  EXPECT_EQ(folder_->GetFocusedNum(), 2);

  panel_.SetFolder(Folder("empty", 0));
  viewer_->Status()->GetStatus()->FirstIndex = 0;
  EXPECT_TRUE(Key(PanelKeys::Key(kPageDown)));
  // Count minus one would be -1 in an empty folder; the position must stay at 0.
  EXPECT_EQ(FirstIndex(), 0);
}

TEST_F(GridInputTest, CommandKeysGoThroughTheViewer) {
  using namespace PanelKeys;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const std::shared_ptr<OrvelFolder> other = Folder("other", 3);
  // Only the viewer moves on, with folder_ behind it in its history. The panel still shows
  // folder_, which is where Select() and the later keys work.
  viewer_->Open(other);
  ASSERT_EQ(viewer_->Folder(), other);
  EXPECT_TRUE(Key(PanelKeys::Key(kLeft), ctrl));
  EXPECT_EQ(viewer_->Folder(), folder_);
  EXPECT_TRUE(Key(PanelKeys::Key(kRight), ctrl));
  EXPECT_EQ(viewer_->Folder(), other);
  // Backspace goes back even with items selected.
  Select({1});
  EXPECT_TRUE(Key(PanelKeys::Key(kBackspace)));
  EXPECT_EQ(viewer_->Folder(), folder_);
  EXPECT_EQ(Selected(), (std::set<int64_t>{1}));

  // Ctrl-Down opens the selection.
  Select({3, 4});
  EXPECT_TRUE(Key(PanelKeys::Key(kDown), ctrl));
  EXPECT_EQ(opened_, (std::vector<std::vector<std::string>>{{NameOf(3), NameOf(4)}}));
  EXPECT_EQ(Selected(), (std::set<int64_t>{3, 4}));

  // Ctrl-Up opens the parent, except at the root.
  EXPECT_TRUE(Key(PanelKeys::Key(kUp), ctrl));
  EXPECT_EQ(viewer_->Folder()->FolderItem(), temp_.Path());
  // Puts the viewer back on folder_, so that the next check can tell whether Ctrl-Up moved it.
  viewer_->History_Back();
  panel_.SetFolder(MakeFile<OrvelFolder>(fs::path("/"), nullptr, true));
  EXPECT_TRUE(Key(PanelKeys::Key(kUp), ctrl));
  // The panel's folder decides, not the viewer's: going by folder_ would have led to its parent.
  EXPECT_EQ(viewer_->Folder(), folder_);
}

// The pickup file lies in a real directory, yet Ctrl-Up does not lead there. The key still counts
// as taken.
TEST_F(GridInputTest, CtrlUpInAPickupDoesNothing) {
  auto pickup = MakeFile<OrvelPickUpFolder>(temp_.Path() / "set.pickup");
  ASSERT_EQ(pickup->MoveFInto({folder_->GetContentsAtNum(1)->FolderItem()}), 0);
  panel_.SetFolder(pickup);
  EXPECT_TRUE(Key(PanelKeys::Key(PanelKeys::kUp), Qt::ControlModifier));
  EXPECT_EQ(viewer_->Folder(), folder_);
}

TEST_F(GridInputTest, DeleteKeysTrashTheSelection) {
  using namespace PanelKeys;
  // data_ stands in for XDG_DATA_HOME, so the files land in a temporary trash and not in the
  // user's own.
  fs::create_directories(data_.Path() / "Trash" / "files");
  const struct {
    char16_t key;
    Qt::KeyboardModifiers modifiers;
    int64_t item;
  } cases[] = {{kBackspace, Qt::ControlModifier, 5}, {kDelete, {}, 6}, {kDelete, Qt::ControlModifier, 7}};
  for (const auto& c : cases) {
    // Read before the key is sent, since afterwards the item number may no longer stand for this
    // file.
    const fs::path file = folder_->GetContentsAtNum(c.item)->FolderItem();
    Select({c.item});
    EXPECT_TRUE(Key(PanelKeys::Key(c.key), c.modifiers));
    EXPECT_FALSE(fs::exists(file)) << int(c.key);
    EXPECT_TRUE(fs::exists(data_.Path() / "Trash" / "files" / file.filename())) << int(c.key);
  }
}

// The grid reports what the user asked for to its window, whose answer then runs.
TEST_F(GridInputTest, RequestsGoToTheWindow) {
  using namespace PanelKeys;
  fs::create_directories(data_.Path() / "Trash" / "files");
  // The probe window notes the name of each request before the command runs, so the test can check
  // both the order asked for and the effects: a recorded rename, the preview flag and the missing
  // file.
  TestSupport::ProbeViewerWindow& window = ProbeOf(viewer_->ViewerWindow());
  Select({4});
  EXPECT_TRUE(Key(PanelKeys::Key(kReturn)));
  EXPECT_TRUE(Key(PanelKeys::Key(kDown), Qt::ControlModifier));
  EXPECT_TRUE(Key(PanelKeys::Key(kIdeographicSpace)));
  const fs::path file = folder_->GetContentsAtNum(4)->FolderItem();
  EXPECT_TRUE(Key(PanelKeys::Key(kDelete)));
  EXPECT_EQ(window.requests, (QStringList{"Rename", "Open", "QuickLook", "Trash"}));
  EXPECT_EQ(renames_, (std::vector<std::string>{NameOf(4) + "|"}));
  EXPECT_TRUE(quickLookShown_);
  EXPECT_FALSE(fs::exists(file));
}

// Three routes to the same toggle: a real Space key, an ideographic space (U+3000) committed by an
// input method, and that character as a key string. The preview goes on, off and on again.
TEST_F(GridInputTest, SpacesToggleTheQuickPreview) {
  Select({2});
  input_->modifiers = {};
  QTest::keyClick(&panel_, Qt::Key_Space);
  EXPECT_TRUE(quickLookShown_);
  QInputMethodEvent commit;
  commit.setCommitString(QString(QChar(0x3000)));
  QCoreApplication::sendEvent(&panel_, &commit);
  EXPECT_FALSE(quickLookShown_);
  EXPECT_TRUE(Key(PanelKeys::Key(PanelKeys::kIdeographicSpace)));
  EXPECT_TRUE(quickLookShown_);
  // Qt sends input-method events only to widgets with this attribute. The event above was
  // delivered directly and would arrive without it, so it is checked separately.
  EXPECT_TRUE(panel_.testAttribute(Qt::WA_InputMethodEnabled));
}

}  // namespace PanelTest
