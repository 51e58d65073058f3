/*
 * Checks a text field that searches a folder while the user types and shows the results in a popup
 * window under it. A change of text feeds the popup, and the focused or chosen file comes back
 * through the field's callbacks; the owner hears of the change after the search. HandleKey offers
 * a key to the open popup first, and what the popup doesn't use can reach the owner's KeyDown. The
 * fixture records the callbacks as lines of text, so a test can compare what happened and in what
 * order.
 */
#include "search/IncrementalFileSearch.h"
#include "search/WinSearchResultList.h"

#include "core/AppPref.h"
#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/InputState.h"
#include "files/OrvelFile.h"
#include "files/OrvelFolder.h"
#include "files/OrvelFolderMng.h"
#include "panels/PanelKeys.h"
#include "files/SpFolders.h"
#include "search/HistorySearch.h"
#include "support/LoggedRows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

class IncrementalFileSearchTest : public testing::Test {
 protected:
  IncrementalFileSearchTest() {
    SpFolders::DiscardCaches();
    HistorySearch::ResetForTest();
    fs::create_directories(tree_.Path() / "dir");
    for (const char* name : {"apple.jpg", "apricot.jpg", "banana.jpg"}) std::ofstream(tree_.Path() / "dir" / name) << "x";
    folder_ = OrvelFolderMng::NewOrvelFolder(tree_.Path() / "dir");
    window_.setGeometry(100, 100, 300, 80);
    field_ = new IncrementalFileSearch(&window_);
    field_->setGeometry(20, 10, 132, 22);
    field_->TargetFolder = folder_;
    field_->SearchFocused = [this](const std::shared_ptr<OrvelFile>& f, const QString& type) { Note("focused", f, type); };
    field_->SearchSelected = [this](const std::shared_ptr<OrvelFile>& f, const QString& type) { Note("selected", f, type); };
    field_->SearchCanceled = [this] { events_ << "canceled"; };
    field_->TextChange = [this] { events_ << "change:" + field_->text(); };
    // False tells the field that the owner didn't use the key, and HandleKey passes that answer
    // on. The key is noted by the number of its first character, or 0 when it is empty.
    field_->KeyDown = [this](const QString& key) {
      events_ << "key:" + QString::number(key.isEmpty() ? 0 : key.at(0).unicode());
      return false;
    };
    window_.show();
  }
  ~IncrementalFileSearchTest() override {
    window_.close();
    // Closed popups are deleted later, from the event loop. No loop runs here, so the deletions
    // are carried out by hand before the shared state is reset.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
  }
  void Note(const char* what, const std::shared_ptr<OrvelFile>& file, const QString& type) {
    events_ << QString::fromLatin1(what) + ":" + (file ? file->DisplayName() : QStringLiteral("nil")) + ":" + type;
  }
  QStringList Take() {
    QStringList taken = events_;
    events_.clear();
    return taken;
  }

  TestSupport::ScopedTempDir config_{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir tree_;
  std::shared_ptr<OrvelFolder> folder_;
  QWidget window_;
  IncrementalFileSearch* field_ = nullptr;
  QStringList events_;
};

TEST_F(IncrementalFileSearchTest, TypingOpensOnePopupUnderTheFieldAndReturnChooses) {
  field_->setText("ap");
  QPointer<WinSearchResultList> popup = field_->SearchWin();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->pos(), field_->mapToGlobal(QPoint(0, field_->height())));
  // The search runs before the owner is told, so the first result is focused ahead of the change.
  EXPECT_EQ(Take(), QStringList({"focused:apple.jpg:crdir", "change:ap"}));
  field_->setText("apr");
  EXPECT_EQ(field_->SearchWin(), popup);
  EXPECT_EQ(Take(), QStringList({"focused:apricot.jpg:crdir", "change:apr"}));

  EXPECT_TRUE(field_->HandleKey(PanelKeys::Key(13)));
  EXPECT_EQ(Take(), QStringList{"selected:apricot.jpg:crdir"});
  EXPECT_EQ(field_->SearchWin(), nullptr);
  // Closing takes effect at once but the object is deleted later, so it can still be asked.
  EXPECT_TRUE(popup->IsClosed());
  EXPECT_EQ(field_->text(), "apr");
}

TEST_F(IncrementalFileSearchTest, ArrowsAndEscapeDriveThePopup) {
  field_->setText("a");  // apple, apricot, banana
  Take();
  EXPECT_TRUE(field_->HandleKey(PanelKeys::Key(30)));  // up on row 0: stays
  EXPECT_TRUE(field_->HandleKey(PanelKeys::Key(31)));
  EXPECT_TRUE(field_->HandleKey(PanelKeys::Key(31)));
  EXPECT_TRUE(field_->HandleKey(PanelKeys::Key(31)));  // down on the last: stays
  EXPECT_FALSE(field_->HandleKey(QStringLiteral("x")));
  // Two moves give two events; the presses at either end are used but raise nothing. The letter x,
  // character 120, isn't for the popup and goes on to KeyDown, whose false comes back.
  EXPECT_EQ(Take(), QStringList({"focused:apricot.jpg:crdir", "focused:banana.jpg:crdir", "key:120"}));
  EXPECT_TRUE(field_->HandleKey(PanelKeys::Key(27)));
  EXPECT_EQ(Take(), QStringList{"canceled"});
  EXPECT_EQ(field_->SearchWin(), nullptr);
  // Without a popup Escape is the owner's.
  EXPECT_FALSE(field_->HandleKey(PanelKeys::Key(27)));
  EXPECT_EQ(Take(), QStringList{"key:27"});
}

TEST_F(IncrementalFileSearchTest, AnEscapeKeyEmptiesTheField) {
  struct Case {
    const char* name;
    bool popupOpen;
    QStringList events;
  };
  // Emptying the field with a real Escape raises no change event in either case. With the popup
  // open the cancel uses up the key; without it the owner gets the key as well.
  const Case cases[] = {
      {"with the popup open", true, {"canceled"}},
      {"after the popup went", false, {"key:27"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field_->setText("ap");
    // Closes the popup and leaves the text, so the key sent below finds a filled field without a
    // list.
    if (!c.popupOpen) field_->HandleKey(PanelKeys::Key(27));
    Take();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field_, &escape);
    EXPECT_EQ(Take(), c.events);
    EXPECT_EQ(field_->text(), "");
    EXPECT_EQ(field_->SearchWin(), nullptr);
    // A second Escape is the owner's again; typing searches again.
    QApplication::sendEvent(field_, &escape);
    EXPECT_EQ(Take(), QStringList{"key:27"});
    field_->setText("b");
    EXPECT_TRUE(field_->SearchWin());
    field_->HandleKey(PanelKeys::Key(27));
    field_->setText("");
  }
}

TEST_F(IncrementalFileSearchTest, DeletingTheLastCharacterCancelsThenReportsTheChange) {
  field_->setText("b");
  Take();
  field_->setText("");
  EXPECT_EQ(Take(), QStringList({"canceled", "change:"}));
  EXPECT_EQ(field_->LastChangedText(), "");
  EXPECT_EQ(field_->SearchWin(), nullptr);
}

TEST_F(IncrementalFileSearchTest, EmptiedWithNoPopupRaisesNothing) {
  field_->setText("b");
  field_->HandleKey(PanelKeys::Key(27));  // the popup goes
  Take();
  field_->setText("");
  EXPECT_TRUE(Take().isEmpty());
  // The emptying isn't recorded as a change, so the last reported text stays b.
  EXPECT_EQ(field_->LastChangedText(), "b");
  EXPECT_EQ(field_->SearchWin(), nullptr);
  // KeyDown isn't called this time, unlike after an Escape given while text is still in the field.
  EXPECT_FALSE(field_->HandleKey(PanelKeys::Key(27)));  // straight to the field
  EXPECT_TRUE(Take().isEmpty());
}

TEST_F(IncrementalFileSearchTest, FocusLossCancelsOnlyWithThePointerOutsideAnActivatedPopup) {
  ScopedFakeInput input;
  field_->setText("a");
  WinSearchResultList* popup = field_->SearchWin();
  QFocusEvent out(QEvent::FocusOut);
  // Showing the popup may itself take the focus from the field, so a loss before the popup has
  // been activated must not close it.
  QApplication::sendEvent(field_, &out);  // not activated yet: stays
  EXPECT_FALSE(popup->IsClosed());

  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(popup, &activate);
  ASSERT_TRUE(popup->IsInited());
  const QRect frame = popup->frameGeometry();
  // For a QRect, right() and bottom() name the last pixel inside, so the move by 2 further down
  // lands outside.
  input->MoveTo(frame.right(), frame.bottom());  // the edge counts as inside
  QApplication::sendEvent(field_, &out);
  EXPECT_FALSE(popup->IsClosed());
  Take();
  input->MoveTo(frame.right() + 2, frame.bottom());
  QApplication::sendEvent(field_, &out);
  EXPECT_TRUE(popup->IsClosed());
  EXPECT_EQ(Take(), QStringList{"canceled"});
}

TEST_F(IncrementalFileSearchTest, NewTargetFolderActsFromTheNextPopup) {
  fs::create_directories(tree_.Path() / "other");
  std::ofstream(tree_.Path() / "other" / "apex.jpg") << "x";
  field_->setText("ap");
  field_->TargetFolder = OrvelFolderMng::NewOrvelFolder(tree_.Path() / "other");
  field_->setText("ape");
  // The popup kept the folder it was opened with, where nothing matches ape, so its first row is
  // the text for no results. Had it followed the new folder, apex.jpg would stand here.
  EXPECT_EQ(field_->SearchWin()->List()->topLevelItem(0)->text(1), "(なし)");
  field_->HandleKey(PanelKeys::Key(27));
  field_->setText("apex");
  EXPECT_EQ(field_->SearchWin()->List()->topLevelItem(0)->text(1), "apex.jpg");
}

TEST_F(IncrementalFileSearchTest, ClosingTheWindowClosesThePopupSilently) {
  field_->setText("a");
  QPointer<WinSearchResultList> popup = field_->SearchWin();
  Take();
  window_.close();
  // The popup may be deleted already or just closed; either will do, but no cancel may be
  // reported.
  EXPECT_TRUE(popup.isNull() || popup->IsClosed());
  EXPECT_TRUE(Take().isEmpty());
}

// A chosen result may open a picture whose notice waits for its answer in a loop of its own:
// the list is gone from the screen as the choice is made, and whatever closes it while the
// notice waits (its own time-out, a quit closing every window) leaves nothing that is reached
// afterwards; no cancel follows the choice.
TEST_F(IncrementalFileSearchTest, AChoiceWaitingInANoticeOutlivesTheListClosingMeanwhile) {
  // The popup's time-out is measured on this clock, so the test can pass the deadline without
  // waiting.
  const auto clock = std::make_shared<Clock::FakeClock>(1'000'000);
  Clock::ScopedClock scopedClock(clock);
  TestSupport::ScopedDialogs dialogs;
  QPointer<WinSearchResultList> popup;
  struct Way {
    const char* name;
    std::function<void()> choose;
  };
  const Way choices[] = {
      {"Return in the field", [this] { EXPECT_TRUE(field_->HandleKey(PanelKeys::Key(13))); }},
      {"a click on its row",
       [&popup] {
         QTreeWidget* list = popup->List();
         list->itemClicked(list->topLevelItem(0), 1);
       }},
  };
  const Way meanwhile[] = {
      // The list's timer runs in the notice's loop, with the clock past the deadline.
      {"its time-out passes",
       [&] {
         clock->Advance(WinSearchResultList::kTimeoutMicros + 2'000'000);
         if (popup) popup->CheckTimeout();
       }},
      {"a quit closes every window", [] { QApplication::closeAllWindows(); }},
  };
  for (const Way& choice : choices) {
    for (const Way& closing : meanwhile) {
      SCOPED_TRACE(std::string(choice.name) + ", " + closing.name);
      // Closing every window in an earlier round hides this one, so it is shown anew each time.
      window_.show();
      field_->setText("apr");
      popup = field_->SearchWin();
      ASSERT_TRUE(popup);
      ASSERT_TRUE(popup->isVisible());
      Take();
      // Starts as true so that the check fails if the notice is never shown.
      bool listShown = true;
      // Runs while the field is still inside its call to SearchSelected. It notes whether the list
      // is visible, closes it in the given way, then carries out pending deletions, so the popup
      // can be destroyed before the choice returns. Code that follows the callback therefore can't
      // count on the popup.
      dialogs->onAlert = [&](const AlertRequest&) {
        listShown = popup && popup->isVisible();
        closing.choose();
        // What the notice's loop would do with the windows closed meanwhile.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      };
      field_->SearchSelected = [this](const std::shared_ptr<OrvelFile>& f, const QString& type) {
        Note("selected", f, type);
        AlertRequest notice;
        notice.message = QStringLiteral("damaged");
        DialogService::Current()->ShowAlert(notice);
        events_ << "answered";
      };
      choice.choose();
      EXPECT_FALSE(listShown);
      EXPECT_EQ(Take(), QStringList({"selected:apricot.jpg:crdir", "answered"}));
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(popup.isNull());
      EXPECT_EQ(field_->SearchWin(), nullptr);
      field_->clear();
    }
  }
  EXPECT_EQ(dialogs->alerts.size(), 4u);
}

TEST_F(IncrementalFileSearchTest, AThrowingSearchIsLoggedAndTheChangeStillReported) {
  class Throwing : public SearchProvider {
   public:
    void SetQuery(const QString&) override {}
    Results DoSearch() override { throw std::runtime_error("disk"); }
    void SetMaxResult(int64_t) override {}
  };
  TestSupport::LoggedRows log;
  field_->setText("a");
  // The provider belongs to the popup, so a first search has to open one before the provider can
  // be replaced.
  field_->SearchWin()->HistoryProvider = std::make_unique<Throwing>();
  Take();
  // The exception ends the search alone: it is logged with the text that caused it, and TextChange
  // still runs afterwards.
  field_->setText("ab");
  EXPECT_EQ(Take(), QStringList{"change:ab"});
  EXPECT_EQ(field_->LastChangedText(), "ab");
  EXPECT_TRUE(log.Take().contains("!IncFFileSearch|err : TextChange : text=ab: Exception:RuntimeException;disk"));
}

}  // namespace
