// The history search window: its own field with the popup it wires, and the incremental search
// field beside it, on a folder with apple1.jpg, apple2.jpg and banana.jpg and a history holding
// an "applesauce" folder.
#include "sandbox/SandboxCanvas.h"
#include "sandbox/WinDebugSandBox_HisSearch.h"

#include "core/AppPref.h"
#include "core/Clock.h"
#include "files/OrvelFolder.h"
#include "files/SpFolders.h"
#include "search/HistorySearch.h"
#include "search/IncrementalFileSearch.h"
#include "search/WinSearchResultList.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

// Named, so that its helpers keep to themselves in the unity build.
namespace hissearch_window_test {

namespace fs = std::filesystem;
using TestSupport::PumpUntil;

// Types into the window's two search fields and checks what they find, which popup opens and which
// keys it takes. The files come from folder F once Select has chosen it, while the "applesauce"
// folder comes from the history and is found without it. The search history, folder caches and
// preferences outlive a window, so the fixture resets them around each test. A fake clock controls
// the popup's time-out. Popups may be deleted on their own, so tests hold them in QPointers and
// accept either a null pointer or a closed popup.
class HisSearchWindowTest : public testing::Test {
 protected:
  HisSearchWindowTest() {
    // The members are made before this body runs, so the temporary config folder is already in
    // place when the caches are filled again.
    SpFolders::DiscardCaches();
    HistorySearch::ResetForTest();
    fs::create_directories(tree.Path() / "F");
    // The files hold one letter and are no real pictures; the searches here go by name.
    for (const char* name : {"apple1.jpg", "apple2.jpg", "banana.jpg"}) std::ofstream(tree.Path() / "F" / name) << "x";
    fs::create_directories(tree.Path() / "applesauce");
    HistorySearch::Add(tree.Path() / "applesauce");

    window = WinDebugSandBox_HisSearch::Instance();
    window->show();
    window->activateWindow();
    // A field gets the keyboard focus only in the active window, and the popup depends on that
    // focus.
    EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window; }));
    field = window->TFQuery();
  }
  ~HisSearchWindowTest() override {
    // The window goes first, so that nothing of it still uses the history and caches reset below.
    delete window.data();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HistorySearch::ResetForTest();
    AppPref::DiscardAppPref();
    SpFolders::DiscardCaches();
  }

  void Select() {
    dialogs->folderAnswers = {tree.Path() / "F"};
    window->Control<QPushButton>("PushButton1")->click();
  }
  void Type(QWidget* into, const QString& text) {
    // Moving the focus here also takes it from the other field, which closes that field's popup.
    into->setFocus();
    QTest::keyClicks(into, text);
  }
  // Sends a key to the field; true when something took it before the field.
  bool Key(int key) {
    // A new key event starts out accepted, and sendEvent passes it through the field's event
    // filters before the field itself.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    return QApplication::sendEvent(field, &press) && press.isAccepted();
  }
  QString Focused() const { return window->Control<QLabel>("LbFocus")->text(); }
  static std::vector<WinSearchResultList*> OpenPopups() {
    std::vector<WinSearchResultList*> open;
    // A closed popup can stay in this list until its deferred delete runs, so closed ones are left
    // out.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* popup = dynamic_cast<WinSearchResultList*>(widget); popup && !popup->IsClosed()) open.push_back(popup);
    return open;
  }

  TestSupport::ScopedTempDir config{"XDG_CONFIG_HOME"};
  TestSupport::ScopedTempDir tree;
  std::shared_ptr<Clock::FakeClock> fake = std::make_shared<Clock::FakeClock>();
  // Must stay below fake, which it is built from.
  Clock::ScopedClock clock{fake};
  TestSupport::ScopedDialogs dialogs;
  QPointer<WinDebugSandBox_HisSearch> window;
  QLineEdit* field = nullptr;
};

TEST_F(HisSearchWindowTest, SelectSetsBothSearchesFolderAndShowsItsIcon) {
  window->Control<QPushButton>("PushButton1")->click();  // cancelled
  EXPECT_FALSE(window->TargetFolder);
  EXPECT_TRUE(window->Control<SandboxCanvas>("Canvas1")->Backdrop().isNull());

  Select();
  ASSERT_TRUE(window->TargetFolder);
  EXPECT_EQ(window->TargetFolder->FolderItem(), tree.Path() / "F");
  EXPECT_FALSE(window->TargetFolder->UpdateOnChange());
  EXPECT_EQ(window->IFS()->TargetFolder, window->TargetFolder);
  const QImage backdrop = window->Control<SandboxCanvas>("Canvas1")->Backdrop();
  const int side = int(std::trunc(80 * window->devicePixelRatioF()));  // 160 under QT_SCALE_FACTOR=2
  EXPECT_EQ(backdrop.size(), QSize(side, side));
  EXPECT_EQ(backdrop.devicePixelRatio(), window->devicePixelRatioF()) << "80 points on the canvas";
  // Both sides are brought to one format, so that only the pixels count and not how each image is
  // stored.
  EXPECT_EQ(backdrop.convertToFormat(QImage::Format_ARGB32),
            window->TargetFolder->Icon(side, true).convertToFormat(QImage::Format_ARGB32));
}

TEST_F(HisSearchWindowTest, TypingOpensOnePopupUnderTheFieldThatArrowsAndReturnDrive) {
  Select();
  Type(field, QStringLiteral("apple"));
  ASSERT_EQ(OpenPopups().size(), 1u);
  QPointer<WinSearchResultList> popup = window->SearchWin;
  ASSERT_EQ(OpenPopups()[0], popup.data());
  EXPECT_EQ(popup->pos(), field->mapToGlobal(QPoint(0, field->height())));
  EXPECT_EQ(popup->List()->topLevelItemCount(), 3) << "apple1.jpg, apple2.jpg and the history's applesauce";
  // The window system's activations settle with this window in front (offscreen activates every
  // window it shows, the popup too).
  TestSupport::PumpFor(50);
  EXPECT_EQ(QApplication::activeWindow(), window.data());
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->IsClosed());
  EXPECT_TRUE(field->hasFocus());
  // The cursor still stands behind the five typed letters, so the popup's opening has not
  // disturbed the field.
  EXPECT_EQ(field->cursorPosition(), 5);
  EXPECT_EQ(Focused(), "apple1.jpg");

  EXPECT_TRUE(Key(Qt::Key_Down));
  EXPECT_EQ(Focused(), "apple2.jpg");
  // Return picks the row that Down moved to, closes the popup and resets the state, but leaves the
  // typed text alone.
  EXPECT_TRUE(Key(Qt::Key_Return));
  EXPECT_EQ(dialogs->AlertMessages(), QStringList{"apple2.jpg selected"});
  EXPECT_TRUE(popup.isNull() || popup->IsClosed());
  EXPECT_EQ(window->SearchState(), WinDebugSandBox_HisSearch::PopupState::None);
  EXPECT_EQ(Focused(), "apple2.jpg");
  EXPECT_EQ(field->text(), "apple");

  // No popup: the keys are the field's again.
  int returns = 0;
  // The field emits this only when Return reaches it, so a count of 1 shows that nothing took the
  // key first.
  QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });
  Key(Qt::Key_Return);
  EXPECT_EQ(returns, 1);
}

TEST_F(HisSearchWindowTest, ReturnOnTheEmptyResultClosesThePopupWithoutABox) {
  // No folder is chosen and "applesauce" does not match, so the one row is the notice, which
  // Return must not report as a selection.
  Type(field, QStringLiteral("zzz"));
  QPointer<WinSearchResultList> popup = window->SearchWin;
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->List()->topLevelItemCount(), 1) << "the empty-result row";
  EXPECT_TRUE(Key(Qt::Key_Return));
  EXPECT_TRUE(dialogs->alerts.empty());
  EXPECT_TRUE(popup.isNull() || popup->IsClosed());
}

TEST_F(HisSearchWindowTest, LosingTheFocusClosesThePopupAndTheNextKeyOpensANewOne) {
  Type(field, QStringLiteral("app"));
  QPointer<WinSearchResultList> first = window->SearchWin;
  ASSERT_TRUE(first);
  QTest::mouseClick(window->IFS(), Qt::LeftButton);
  EXPECT_TRUE(window->IFS()->hasFocus());
  EXPECT_TRUE(first.isNull() || first->IsClosed());
  EXPECT_TRUE(OpenPopups().empty());

  // The field still holds "app", so this makes it "appl".
  Type(field, QStringLiteral("l"));
  ASSERT_EQ(OpenPopups().size(), 1u);
  // If the first popup is already freed, data() is null; either way the open one must be another.
  EXPECT_NE(OpenPopups()[0], first.data());
  EXPECT_EQ(Focused(), "applesauce") << "no folder chosen: history only";

  // An emptied text searches again in the same popup.
  QPointer<WinSearchResultList> second = window->SearchWin;
  field->clear();
  ASSERT_TRUE(second);
  EXPECT_EQ(window->SearchWin, second);
  EXPECT_FALSE(second->IsClosed());
}

TEST_F(HisSearchWindowTest, AfterItsTimeOutThePopupsKeysDoNothingUntilTheNextCharacter) {
  Select();
  Type(field, QStringLiteral("apple"));
  QPointer<WinSearchResultList> popup = window->SearchWin;
  ASSERT_TRUE(popup);
  // One microsecond past the limit on the fake clock. The popup closes only once the event loop
  // runs, hence the wait.
  fake->Advance(WinSearchResultList::kTimeoutMicros + 1);
  ASSERT_TRUE(PumpUntil([&] { return popup.isNull() || popup->IsClosed(); }, 5000));
  EXPECT_TRUE(dialogs->alerts.empty());
  // The state stays Set although the popup has closed, unlike after a selection. That is why Up
  // and Return below are still taken from the field and have no effect.
  EXPECT_EQ(window->SearchState(), WinDebugSandBox_HisSearch::PopupState::Set);

  int returns = 0;
  QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });
  EXPECT_TRUE(Key(Qt::Key_Up));
  EXPECT_TRUE(Key(Qt::Key_Return));
  EXPECT_EQ(returns, 0);
  EXPECT_TRUE(dialogs->alerts.empty());
  EXPECT_EQ(Focused(), "apple1.jpg");

  // The text becomes "apple2", which leaves one match, in a new popup at the same place.
  Type(field, QStringLiteral("2"));
  ASSERT_EQ(OpenPopups().size(), 1u);
  EXPECT_EQ(OpenPopups()[0]->pos(), field->mapToGlobal(QPoint(0, field->height())));
  EXPECT_EQ(Focused(), "apple2.jpg");
}

TEST_F(HisSearchWindowTest, TheIncrementalFieldsEventsShowInTheLabelAndInBoxes) {
  Select();
  Type(window->IFS(), QStringLiteral("apple"));
  EXPECT_EQ(Focused(), "apple1.jpg(crdir)");
  QTest::keyClick(window->IFS(), Qt::Key_Return);
  EXPECT_EQ(dialogs->AlertMessages(), QStringList{"apple1.jpg(crdir)"});

  // Without this the new letters would join the old ones to "applesauce". Alone, "sauce" shows
  // that a match may start inside a name.
  window->IFS()->clear();
  Type(window->IFS(), QStringLiteral("sauce"));
  EXPECT_EQ(Focused(), "applesauce(history)");
  QTest::keyClick(window->IFS(), Qt::Key_Escape);
  // The list keeps the earlier box, so Escape has added just one.
  EXPECT_EQ(dialogs->AlertMessages(), QStringList({"apple1.jpg(crdir)", "Canceled!"}));
}

TEST_F(HisSearchWindowTest, ClosingTheWindowClosesItsPopup) {
  Type(field, QStringLiteral("a"));
  QPointer<WinSearchResultList> popup = window->SearchWin;
  ASSERT_TRUE(popup);
  window->close();
  // The popup is a top-level window of its own, so it would stay on the screen if closing this
  // window did not close it too.
  EXPECT_TRUE(popup.isNull() || popup->IsClosed());
  EXPECT_TRUE(OpenPopups().empty());
}

}  // namespace hissearch_window_test
