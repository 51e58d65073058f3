/*
 * Exercises the popup list of search results: its rows and labels, size and place, selection,
 * callbacks, timeout and end. Most tests put files straight into OFCrDir, the folder's matches,
 * and OFHis, the history's, and call UpdateList, which rebuilds the rows and selects the first
 * item. A recorder takes the popup's three callbacks and notes what it answered at that moment, so
 * the order and number of calls can be compared as strings. One test fills the lists through
 * DoSearch and the providers instead. The popup deletes itself some time after closing, so the
 * fixture watches it through a QPointer.
 */
#include "search/WinSearchResultList.h"

#include "core/AppPref.h"
#include "core/CallbackTarget.h"
#include "core/Clock.h"
#include "core/MivoCallback.h"
#include "core/ScreenInfo.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolderMng.h"
#include "files/SpFolders.h"
#include "search/HistorySearch.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Records the popup's callbacks with what the popup answered at that moment.
class Recorder : public CallbackTarget {
 public:
  // The names in the table must be those given to MivoCallback::Create in the fixture. The lambdas
  // capture nothing and get their recorder as an argument, so one static table can serve several
  // recorders.
  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {
        {"OnFocus", 0, [](CallbackTarget& t, const VariantArray&) { return Self<Recorder>(t).Note("focus"); }},
        {"OnSel", 0, [](CallbackTarget& t, const VariantArray&) { return Self<Recorder>(t).Note("select"); }},
        {"OnCancel", 0, [](CallbackTarget& t, const VariantArray&) { return Self<Recorder>(t).Note("cancel"); }}};
    return table;
  }
  // Builds "what:name:type", such as "focus:pic0:crdir". Without an item the name is "nil" and the
  // type comes out empty, as in "focus:nil:".
  Variant Note(const QString& what) {
    const auto item = popup->GetSelected();
    calls << what + ":" + (item ? item->DisplayName() : QStringLiteral("nil")) + ":" + popup->GetSelectedType();
    return {};
  }
  // Not owned, and read in each callback, so it has to be set before the popup can report
  // anything.
  WinSearchResultList* popup = nullptr;
  QStringList calls;
};

class WinSearchResultListTest : public testing::Test {
 protected:
  WinSearchResultListTest() {
    // Made with new and without a parent, because the popup deletes itself after closing.
    popup_ = new WinSearchResultList;
    recorder_->popup = popup_;
    popup_->OnFocus = MivoCallback::Create(recorder_, QStringLiteral("OnFocus"));
    popup_->OnSelect = MivoCallback::Create(recorder_, QStringLiteral("OnSel"));
    popup_->OnCancel = MivoCallback::Create(recorder_, QStringLiteral("OnCancel"));
  }
  // A test may have ended with the popup already deleted, which leaves popup_ null. Otherwise it
  // is closed here, and the send carries out the pending deletion.
  ~WinSearchResultListTest() override {
    if (popup_) popup_->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Makes a real file or folder, because UpdateList leaves out items that are gone from disk.
  std::shared_ptr<OrvelFile> Item(const std::string& name, bool folder = false) {
    const fs::path path = tree_.Path() / name;
    if (folder)
      fs::create_directories(path);
    else
      std::ofstream(path) << "x";
    return MakeFile<OrvelFile>(path);
  }
  SearchProvider::Results Items(const std::string& stem, int count, bool folder = false) {
    SearchProvider::Results items;
    for (int i = 0; i < count; ++i) items.push_back(Item(stem + std::to_string(i), folder));
    return items;
  }
  // Joins a row's two columns with a bar. The label stands in the first row of its group, so later
  // rows begin with the bar.
  QStringList Cells() const {
    QStringList cells;
    for (int i = 0; i < popup_->List()->topLevelItemCount(); ++i)
      cells << popup_->List()->topLevelItem(i)->text(0) + "|" + popup_->List()->topLevelItem(i)->text(1);
    return cells;
  }

  TestSupport::ScopedTempDir tree_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  QPointer<WinSearchResultList> popup_;
};

TEST_F(WinSearchResultListTest, GroupsRowsWithLabelsAndSizesTheWindow) {
  popup_->OFCrDir = Items("pic", 2);
  popup_->OFHis = Items("trip", 3, true);
  popup_->UpdateList();
  EXPECT_EQ(Cells(), QStringList({"このフォルダ|pic0", "|pic1", "履歴|trip0", "|trip1", "|trip2"}));
  EXPECT_EQ(popup_->SelectedRow(), 0);
  // Five rows of 18 pixels.
  EXPECT_EQ(popup_->height(), 90);
  EXPECT_EQ(popup_->width(), 285);
  // UpdateList selects the first row itself, and that counts as one focus call.
  EXPECT_EQ(recorder_->calls, QStringList{"focus:pic0:crdir"});

  // Thirty rows: twenty shown, the list scrolls.
  popup_->OFCrDir = Items("many", 20);
  popup_->OFHis = Items("his", 10, true);
  popup_->UpdateList();
  EXPECT_EQ(popup_->List()->topLevelItemCount(), 30);
  // Twenty rows of 18 pixels; the other ten do not add to the height.
  EXPECT_EQ(popup_->height(), 360);
}

// Under a field at the screen's right edge the list ran past it, its names cut: it stays on the
// field's screen, also as its rows change, and opens above a field near the bottom.
TEST_F(WinSearchResultListTest, StaysOnTheScreenOfItsFieldAsItsRowsChange) {
  const QRect screen(0, 24, 1600, 976);
  ScopedFakeScreens screens({screen});
  QWidget field;
  field.setGeometry(1440, 100, 150, 22);
  const QPoint corner(1440, 122);  // the field's bottom-left corner
  popup_->ShowAt(corner.x(), corner.y(), &field);
  // At 1440 a 285 pixel list would reach past 1599, the screen's last column, so it is moved left
  // until the right edges meet.
  EXPECT_EQ(popup_->geometry().topRight(), QPoint(screen.right(), corner.y()));
  popup_->OFCrDir = Items("img001", 20);
  popup_->UpdateList();
  // QRect counts its right edge inclusively, so left is 1599 - 284 = 1315 for a width of 285. The
  // place is worked out again once the rows have set the height.
  EXPECT_EQ(popup_->geometry(), QRect(QPoint(screen.right() - 284, corner.y()), QSize(285, 360)));

  // Near the bottom: no room below for twenty rows, so above the field.
  field.setGeometry(40, 850, 150, 22);
  popup_->ShowAt(40, 872, &field);
  // Below the field the list would run to 872 + 360 = 1232, past the screen's end at 1000. Its
  // bottom goes to the field's top at 850 instead, which gives a top of 490.
  EXPECT_EQ(popup_->geometry(), QRect(QPoint(40, 850 - 360), QSize(285, 360)));
}

TEST_F(WinSearchResultListTest, VanishedFirstItemPassesItsLabelOn) {
  popup_->OFCrDir = Items("pic", 3);
  fs::remove(popup_->OFCrDir[0]->FolderItem());
  popup_->OFHis = Items("trip", 1, true);
  popup_->UpdateList();
  EXPECT_EQ(Cells(), QStringList({"このフォルダ|pic1", "|pic2", "履歴|trip0"}));
  // Two steps from row 0 lead to row 2, which is trip0. Counting in OFCrDir, where the vanished
  // file still has its place, would give pic2.
  popup_->SelDown();
  popup_->SelDown();
  EXPECT_EQ(popup_->GetSelected(), popup_->OFHis[0]);
  EXPECT_EQ(popup_->GetSelectedType(), "history");
}

TEST_F(WinSearchResultListTest, NoMatchShowsTheEmptyRowUnselected) {
  popup_->UpdateList();
  EXPECT_EQ(Cells(), QStringList{"検索結果|(なし)"});
  // The row that says there is no result is not selected by itself, so no focus call is made
  // either.
  EXPECT_EQ(popup_->SelectedRow(), -1);
  // Three rows of 18 pixels, although one is filled.
  EXPECT_EQ(popup_->height(), 54);
  EXPECT_TRUE(recorder_->calls.isEmpty());
  // The empty row can still be reached by key, but it has no item behind it, so both calls report
  // nil with an empty type.
  popup_->SelDown();
  EXPECT_EQ(popup_->SelectedRow(), 0);
  popup_->DecideAndClose();
  EXPECT_EQ(recorder_->calls, QStringList({"focus:nil:", "select:nil:"}));
}

TEST_F(WinSearchResultListTest, SelectionStopsAtBothEnds) {
  popup_->OFCrDir = Items("pic", 3);
  popup_->UpdateList();
  // Drops the focus call made by UpdateList, so that the keys alone are counted.
  recorder_->calls.clear();
  popup_->SelUp();
  EXPECT_EQ(popup_->SelectedRow(), 0);
  popup_->SelDown();
  popup_->SelDown();
  popup_->SelDown();
  EXPECT_EQ(popup_->SelectedRow(), 2);
  // Four steps give two calls: a step that is stopped at an end reports nothing.
  EXPECT_EQ(recorder_->calls, QStringList({"focus:pic1:crdir", "focus:pic2:crdir"}));
}

TEST_F(WinSearchResultListTest, HoverBelowTheLastRowClearsTheSelection) {
  popup_->OFCrDir = Items("pic", 2);
  popup_->UpdateList();
  popup_->resize(285, 200);  // room below the rows
  popup_->List()->resize(285, 200);
  recorder_->calls.clear();
  QWidget* viewport = popup_->List()->viewport();
  // 66 pixels down with 18 pixel rows, well under the second row's end at 36.
  const QPoint below(20, 2 * WinSearchResultList::kRowHeight + 30);
  QMouseEvent move(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // An item view gets its mouse events through the viewport, so the move is sent there and not to
  // the list.
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(popup_->SelectedRow(), -1);
  EXPECT_EQ(popup_->GetSelected(), nullptr);
  // Losing the selection is reported as a focus change too, with no item.
  EXPECT_EQ(recorder_->calls, QStringList{"focus:nil:"});
}

TEST_F(WinSearchResultListTest, EndsOnceAndLogsTheCloseOnce) {
  TestSupport::LoggedRows log;
  popup_->OFCrDir = Items("pic", 1);
  popup_->UpdateList();
  recorder_->calls.clear();
  // The first ending wins: the cancel and the second decision below neither call back nor log
  // again.
  popup_->DecideAndClose();
  popup_->CancelAndClose();
  popup_->DecideAndClose();
  // Deletion is deferred, so the closed popup can still be asked here.
  EXPECT_TRUE(popup_->IsClosed());
  EXPECT_EQ(recorder_->calls, QStringList{"select:pic0:crdir"});
  EXPECT_EQ(log.Take().count("WinSearchResultList.Close|Search Closed"), 1);
  // Closed popups delete themselves later.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup_.isNull());
}

TEST_F(WinSearchResultListTest, CancelsFifteenSecondsAfterTheLastActivity) {
  // The clock counts microseconds, so 14'000'000 is fourteen seconds.
  auto clock = std::make_shared<Clock::FakeClock>(1'000'000);
  Clock::ScopedClock scoped(clock);
  popup_->OFCrDir = Items("pic", 1);
  popup_->CheckTimeout();  // never shown: no deadline
  EXPECT_FALSE(popup_->IsClosed());

  popup_->ShowAt(10, 20, nullptr);
  EXPECT_EQ(popup_->pos(), QPoint(10, 20));
  clock->Advance(14'000'000);
  // The deadline moves from second 15 to second 29 after showing.
  popup_->UpdateList();  // a search at second 14 moves the deadline
  recorder_->calls.clear();
  clock->Advance(15'000'000);
  // Exactly fifteen seconds after the update is still in time; one microsecond more is too late.
  popup_->CheckTimeout();
  EXPECT_FALSE(popup_->IsClosed());
  clock->Advance(1);
  popup_->CheckTimeout();
  EXPECT_TRUE(popup_->IsClosed());
  // The cancel call comes while the selected item can still be read.
  EXPECT_EQ(recorder_->calls, QStringList{"cancel:pic0:crdir"});
}

TEST_F(WinSearchResultListTest, SearchAsksBothProvidersOfTheFolder) {
  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  SpFolders::DiscardCaches();
  HistorySearch::ResetForTest();
  // Declared after config, so it runs first and resets the state while the configuration folder
  // still exists. It also runs when an assertion leaves the test early.
  TestSupport::OnExit reset([] {
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
  });
  Item("dir", true);
  for (const char* name : {"a-trip.jpg", "b.jpg", "c-TRIP.jpg"}) std::ofstream(tree_.Path() / "dir" / name) << "x";
  HistorySearch::Add(Item("trips", true)->FolderItem());
  popup_->DoSearch(QStringLiteral("trip"));  // no providers yet: nothing
  EXPECT_EQ(Cells(), QStringList{"検索結果|(なし)"});

  const auto folder = OrvelFolderMng::NewOrvelFolder(tree_.Path() / "dir");
  popup_->InitDefaultProvider(folder);
  popup_->DoSearch(QStringLiteral("trip"));
  EXPECT_EQ(Cells(), QStringList({"このフォルダ|a-trip.jpg", "|c-TRIP.jpg", "履歴|trips"}));
  // Shared pointers compare by address, so the popup must hold the folder's own file object and
  // not a second one for the same path. The numbering starts at 1, where a-trip.jpg stands.
  EXPECT_EQ(popup_->OFCrDir[0], folder->GetContentsAtNum(1));
}

TEST_F(WinSearchResultListTest, NameCellShowsAHeldPreviewElseTheIcon) {
  // One solid colour for icons lets a single pixel tell an icon from the red preview.
  OrvelFile::SetIconSource([](const fs::path&, const QSize& size) {
    QImage icon(size, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    return icon;
  });
  TestSupport::OnExit restore([] { OrvelFile::SetIconSource(nullptr); });
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(Qt::red);
  const fs::path picture = tree_.Path() / "red.png";
  ASSERT_TRUE(red.save(QString::fromStdString(picture.string())));
  auto file = MakeFile<OrvelFile>(picture);
  // Makes the preview beforehand, so that the file holds one when its cell is drawn.
  ASSERT_FALSE(file->Preview(16, true, false).isNull());
  popup_->OFCrDir = {file, Item("plain.txt")};
  popup_->OFHis = {Item("folder", true)};
  popup_->UpdateList();
  const QImage shot = popup_->List()->viewport()->grab().toImage();
  const int x = popup_->List()->columnViewportPosition(1) + 1 + 8;  // middle of the 16 px picture
  // The grab is in device pixels, so both coordinates are scaled by the ratio. Row 1 is read at 18
  // + 9 = 27, the middle of its height.
  auto at = [&](int row) { return shot.pixelColor(x * shot.devicePixelRatio(), (row * 18 + 9) * shot.devicePixelRatio()); };
  EXPECT_EQ(at(0), QColor(Qt::red));
  EXPECT_EQ(at(1), QColor(Qt::blue));
  EXPECT_EQ(at(2), QColor(Qt::blue));
}

}  // namespace
