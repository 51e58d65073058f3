/*
 * Drives the folder search dialogs, a sheet on a window and a stand-alone window form, through
 * their widgets and their key handler. Folders are recorded in the history and text is put into
 * EditField1; the list then fills, selects row 0 and sets Result. The arrow keys move the
 * selection and Result together, and a button closes the dialog with Result kept, emptied or
 * replaced. The history and the folder caches outlive a test, so the fixture resets them before
 * and after. The last test goes through the installed service and answers the dialog from inside
 * its modal loop.
 */
#include "search/WinHisSearch.h"
#include "search/WinHisSearchSheet.h"
#include "search/HistorySearch.h"
#include "search/SearchRegistration.h"

#include "core/AppPref.h"
#include "fileops/OrvelFileView.h"
#include "files/OrvelFolderMng.h"
#include "panels/PanelKeys.h"
#include "files/SpFolders.h"
#include "osbridge/FileFacts.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/WholeTexts.h"
#include "viewer/ViewerServices.h"
#include "widgets/BallonViewer.h"
#include "widgets/ProgressWheel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<fs::path>;

class WinHisSearchTest : public testing::Test {
 protected:
  // Members are built before this body runs, so config_ is already in place for XDG_CONFIG_HOME
  // when the caches and the history start afresh.
  WinHisSearchTest() {
    SpFolders::DiscardCaches();
    HistorySearch::ResetForTest();
    window_.setGeometry(50, 50, 600, 400);
    window_.show();
  }
  // The body runs before the members are destroyed, so the state is reset while the temporary
  // folders still exist. No event loop follows the test, so widgets waiting on deleteLater are
  // deleted here by an explicit send.
  ~WinHisSearchTest() override {
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  fs::path Folder(const std::string& name) const {
    const fs::path folder = tree_.Path() / name;
    // Missing parents are made too, so "trip/day1" also creates "trip"; a folder that exists
    // already is no error.
    fs::create_directories(folder);
    return folder;
  }
  // Folders recorded oldest first.
  Paths Remember(const std::vector<std::string>& names) const {
    Paths paths;
    for (const auto& name : names) {
      paths.push_back(Folder(name));
      HistorySearch::Add(paths.back());
    }
    return paths;
  }
  // Compares the paths behind the rows, not their texts, so folders with the same shown name still
  // differ.
  static Paths Rows(const WinHisSearch& dialog) {
    Paths rows;
    for (int i = 0; i < dialog.ListBox1->topLevelItemCount(); ++i) rows.push_back(dialog.RowPath(i));
    return rows;
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir tree_;
  QWidget window_;
};

TEST_F(WinHisSearchTest, SheetOpensShortAndAnswersNoneAtOnce) {
  WinHisSearchSheet sheet(&window_);
  EXPECT_EQ(sheet.size(), QSize(457, 96));
  EXPECT_TRUE(sheet.ListBox1->isHidden());
  EXPECT_TRUE(sheet.PBOK->isEnabled());
  sheet.show();
  // OK is on with nothing chosen: it closes the sheet and leaves Result empty, which stands for no
  // folder.
  sheet.PBOK->click();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_TRUE(sheet.Result.empty());
}

TEST_F(WinHisSearchTest, SheetListsHistoryMatchesAndPointsTheBalloonAtTheRow) {
  const Paths trips = Remember({"trip-a", "other", "trip-b", "trip-c"});
  WinHisSearchSheet sheet(&window_);
  sheet.show();
  // Typed in capitals against lower case names: the match ignores case. "other" drops out, so the
  // rows are entries 0, 2 and 3 of trips, oldest first.
  sheet.EditField1->setText("TRIP");
  // The 96 pixel sheet grows by 100 for the list.
  EXPECT_EQ(sheet.height(), 196);
  EXPECT_FALSE(sheet.ListBox1->isHidden());
  EXPECT_EQ(Rows(sheet), (Paths{trips[0], trips[2], trips[3]}));
  EXPECT_EQ(sheet.SelectedRow(), 0);
  EXPECT_TRUE(sheet.PBOK->isEnabled());
  EXPECT_EQ(sheet.Result, trips[0]);
  ASSERT_NE(sheet.PreviewBallon(), nullptr);
  const QPoint listTop = sheet.ListBox1->mapToGlobal(QPoint(0, 0));
  const int rowHeight = sheet.ListBox1->visualItemRect(sheet.ListBox1->topLevelItem(0)).height();
  // Row 0 starts at the list's own top, so the expected rectangle needs no vertical offset; its
  // width is that of the list, not of the name.
  EXPECT_EQ(sheet.BalloonRect(), QRect(listTop, QSize(sheet.ListBox1->width(), rowHeight)));
  // The balloon goes on from its spinner to the folder's preview.
  BallonViewer* balloon = sheet.PreviewBallon();
  // The wait also ends when the balloon is replaced, so that case fails at the next line instead
  // of running into the time limit.
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return sheet.PreviewBallon() != balloon || !balloon->PreviewImg().isNull(); }));
  EXPECT_EQ(sheet.PreviewBallon(), balloon);
  EXPECT_TRUE(balloon->isVisible());
  EXPECT_TRUE(balloon->PWWait()->isHidden());

  // Arrows stop at both ends; with no selection either selects row 0.
  EXPECT_TRUE(sheet.EditField1_KeyDown(PanelKeys::Key(30)));
  EXPECT_EQ(sheet.SelectedRow(), 0);
  EXPECT_TRUE(sheet.EditField1_KeyDown(PanelKeys::Key(31)));
  EXPECT_TRUE(sheet.EditField1_KeyDown(PanelKeys::Key(31)));
  // Three presses on three rows go 0, 1, 2 and stay at 2; the last press still counts as handled.
  EXPECT_TRUE(sheet.EditField1_KeyDown(PanelKeys::Key(31)));
  EXPECT_EQ(sheet.SelectedRow(), 2);
  EXPECT_EQ(sheet.Result, trips[3]);
  // False hands the key on to the field, so ordinary typing is not swallowed.
  EXPECT_FALSE(sheet.EditField1_KeyDown(QStringLiteral("x")));
  sheet.ListBox1->clearSelection();
  EXPECT_EQ(sheet.PreviewBallon(), nullptr);  // an empty selection closes the balloon
  EXPECT_TRUE(sheet.EditField1_KeyDown(PanelKeys::Key(30)));
  EXPECT_EQ(sheet.SelectedRow(), 0);
  EXPECT_NE(sheet.PreviewBallon(), nullptr);

  // Cancel answers none even after a selection.
  sheet.PBcan->click();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_TRUE(sheet.Result.empty());
}

TEST_F(WinHisSearchTest, SheetBalloonFollowsTheVisibleRowAfterScrolling) {
  std::vector<std::string> names;
  // Numbers from 100 to 129 keep the names equally long, and thirty rows are more than the list
  // can show, so it has to scroll.
  for (int i = 0; i < 30; ++i) names.push_back("trip" + std::to_string(100 + i));
  Remember(names);
  WinHisSearchSheet sheet(&window_);
  sheet.show();
  sheet.EditField1->setText("trip");
  QTreeWidget* list = sheet.ListBox1;
  list->scrollToItem(list->topLevelItem(20), QAbstractItemView::PositionAtTop);
  // The top row is read back from the list instead of being taken as 20, so the test does not
  // depend on how far the scroll went.
  const int first = list->indexAt(QPoint(1, 1)).row();
  // Without a real scroll a row's number and its place on screen would agree, and the check below
  // would prove nothing.
  ASSERT_GT(first, 0);
  list->setCurrentItem(list->topLevelItem(first + 1));
  const int rowHeight = list->visualItemRect(list->topLevelItem(first + 1)).height();
  // The selected row is the second visible one, so the balloon sits one row height below the
  // list's top. With first at 20, counting from the row number would put it 21 rows down.
  EXPECT_EQ(sheet.BalloonRect().top(), list->mapToGlobal(QPoint(0, 0)).y() + rowHeight);
}

TEST_F(WinHisSearchTest, SheetTabTakesTheRowsPathAndCompletesFromIt) {
  const Paths trips = Remember({"trip"});
  // These two exist on disk but not in the history, so their rows below can come only from
  // completing the typed path.
  Folder("trip/day1");
  Folder("trip/day2");
  WinHisSearchSheet sheet(&window_);
  sheet.show();
  // An empty list leaves every key to the field.
  for (char16_t key : {char16_t(9), char16_t(30), char16_t(31)}) EXPECT_FALSE(sheet.EditField1_KeyDown(PanelKeys::Key(key)));
  sheet.EditField1->setText("trip");
  ASSERT_EQ(sheet.SelectedRow(), 0);
  // Tab writes the selected row's path and a slash into the field; the changed text then lists
  // that folder itself and its subfolders.
  EXPECT_TRUE(sheet.EditField1_KeyDown(PanelKeys::Key(9)));
  const QString expected = QString::fromStdString(trips[0].string()) + "/";
  EXPECT_EQ(sheet.EditField1->text(), expected);
  // The cursor stands at the end with nothing selected, so the next typed character extends the
  // path instead of replacing it.
  EXPECT_EQ(sheet.EditField1->cursorPosition(), expected.size());
  EXPECT_FALSE(sheet.EditField1->hasSelectedText());
  EXPECT_EQ(Rows(sheet), (Paths{trips[0], trips[0] / "day1", trips[0] / "day2"}));
  sheet.ListBox1->clearSelection();
  // There are rows but no selection, so Tab has no path to take and goes back to the field.
  EXPECT_FALSE(sheet.EditField1_KeyDown(PanelKeys::Key(9)));
}

TEST_F(WinHisSearchTest, SheetRowsNameEachFolderAsTheUserSeesIt) {
  Folder("trip/day1");
  const QString trip = QString::fromStdString((tree_.Path() / "trip").string());
  // The root and the mount points under it have no name part of their own to show.
  for (const QString& typed : {QStringLiteral("/"), trip + "/"}) {
    SCOPED_TRACE(typed.toStdString());
    WinHisSearchSheet sheet(&window_);
    sheet.show();
    sheet.EditField1->setText(typed);
    // More than the typed folder's own row must be there, or the loop below would say little about
    // its children.
    ASSERT_GT(sheet.ListBox1->topLevelItemCount(), 1);
    for (int row = 0; row < sheet.ListBox1->topLevelItemCount(); ++row) {
      const fs::path path = sheet.RowPath(row);
      const QString name = sheet.ListBox1->topLevelItem(row)->text(0);
      EXPECT_FALSE(name.isEmpty()) << path;
      EXPECT_EQ(name, FileFacts::DisplayName(path)) << path;
    }
  }
}

TEST_F(WinHisSearchTest, VanishedRowFolderLeavesOkOffAndTheResult) {
  const Paths trips = Remember({"trip-a", "trip-b"});
  WinHisSearchSheet sheet(&window_);
  sheet.show();
  sheet.EditField1->setText("trip");
  // The folder goes after the list was filled, so its row is still there to be selected.
  fs::remove(trips[1]);
  sheet.EditField1_KeyDown(PanelKeys::Key(31));
  EXPECT_EQ(sheet.SelectedRow(), 1);
  EXPECT_FALSE(sheet.PBOK->isEnabled());
  // The selection moves on but Result stays at the last row whose folder existed.
  EXPECT_EQ(sheet.Result, trips[0]);
}

TEST_F(WinHisSearchTest, BrowseAnswersTheChosenFolderOrChangesNothing) {
  const Paths trips = Remember({"trip"});
  const fs::path chosen = Folder("chosen");
  // Takes the place of the real folder dialog; with no answer queued, an ask counts as cancelled.
  TestSupport::ScopedDialogs dialogs;
  WinHisSearchSheet sheet(&window_);
  sheet.show();
  sheet.EditField1->setText("trip");
  sheet.PBBr->click();  // cancelled
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.Result, trips[0]);
  EXPECT_EQ(sheet.EditField1->text(), "trip");
  dialogs->folderAnswers.push_back(chosen);
  sheet.PBBr->click();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.Result, chosen);
  // The cancelled ask is counted as well.
  EXPECT_EQ(dialogs->folderAsks.size(), 2u);
}

TEST_F(WinHisSearchTest, ButtonsShowTheirTextsAndStayClearOfTheListWhateverHeightTheWindowGets) {
  Remember({"trip-a", "trip-b"});
  WinHisSearchSheet sheet(&window_);
  WinHisSearch dialog;
  for (WinHisSearch* form : {static_cast<WinHisSearch*>(&sheet), &dialog}) {
    form->show();
    form->EditField1->setText("trip");
    ASSERT_FALSE(form->ListBox1->isHidden());
    // A window manager that answered the growth late: the window is short again when the list
    // is shown once more.
    form->resize(form->width(), 96);
    // The text must differ from "trip", since setting an equal text emits no change and the list
    // would not be laid out again. Both folders still match.
    form->EditField1->setText("trip-");
    for (QPushButton* button : {form->PBOK, form->PBcan, form->PBBr}) {
      EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
      EXPECT_FALSE(button->geometry().intersects(form->ListBox1->geometry())) << button->text().toStdString();
      EXPECT_LE(button->geometry().bottom(), form->height()) << button->text().toStdString();
    }
    EXPECT_FALSE(form->PBOK->geometry().intersects(form->PBcan->geometry()));
  }
  EXPECT_EQ(TestSupport::CutTexts(sheet), QStringList());
}

TEST_F(WinHisSearchTest, WindowFormDrawsTheFolderAndComparesPathsExactly) {
  // The names differ in case alone: a path comparison that ignored case would merge the two rows
  // or pick the wrong one.
  const Paths folders = Remember({"Foo", "foo"});
  WinHisSearch dialog;
  dialog.show();
  EXPECT_EQ(dialog.width(), 447);
  EXPECT_EQ(dialog.height(), 96);
  EXPECT_EQ(dialog.StaticText1->text(), "フォルダ名：");
  EXPECT_EQ(dialog.EditField1->width(), 340);
  dialog.EditField1->setText("oo");
  // The field gives up 134 of its 340 pixels while the folder's picture, 128 wide, is shown.
  EXPECT_EQ(dialog.EditField1->width(), 206);
  EXPECT_EQ(dialog.height(), 196);
  ASSERT_EQ(Rows(dialog), folders);
  EXPECT_EQ(dialog.Result, folders[0]);
  auto folder = OrvelFolderMng::NewOrvelFolder(folders[0]);
  // The expected picture has to be drawn from a selected folder, because that state is part of
  // what the canvas shows.
  folder->SetSelect(true);
  EXPECT_EQ(dialog.CanvasPicture(), OrvelFileView::GetDefaultImgView(128, 123, folder));
  // The window's arrows also reach the field.
  EXPECT_FALSE(dialog.EditField1_KeyDown(PanelKeys::Key(31)));
  EXPECT_EQ(dialog.Result, folders[1]);
  dialog.PBOK->click();
  EXPECT_EQ(dialog.Result, folders[1]);
}

TEST_F(WinHisSearchTest, TheServiceRunsTheSheetOnAWindowAndTheWindowFormWithout) {
  const Paths trips = Remember({"trip"});
  // Both scopes are held in variables so that the service and the runner stay installed until the
  // test ends.
  ServiceScope scope = SearchService::Install(SearchRegistration::NewSearchService());
  ServiceScope runner = HistorySearch::SetSelectorRunner(SearchRegistration::RunSelector);
  QString seen;
  auto answer = [&] {
    // OpenSelector blocks in a modal loop, so the answer is queued before the call and runs once
    // that loop handles timers.
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<WinHisSearch*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // The sheet derives from the window form, so the cast to the sheet tells the two apart.
      seen = dynamic_cast<WinHisSearchSheet*>(dialog) ? "sheet" : "window";
      dialog->EditField1->setText("trip");
      dialog->PBOK->click();
    });
  };
  answer();
  EXPECT_EQ(SearchService::Get()->OpenSelector(&window_, tree_.Path()), trips[0]);
  EXPECT_EQ(seen, "sheet");
  answer();
  EXPECT_EQ(SearchService::Get()->OpenSelector(nullptr, tree_.Path()), trips[0]);
  EXPECT_EQ(seen, "window");
}

}  // namespace
