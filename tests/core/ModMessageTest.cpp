/*
 * Checks what the user sees and what the caller gets back for alerts, the text input window and
 * save dialogs. Requests that block until answered follow one pattern: WhenModal is given a
 * handler first, then the request is made, and the handler records the open window's state and
 * closes it. Recorded values are compared after the call returns, since the window may be gone by
 * then. The scripted fixture replaces the presenter instead, to reach failures and calls from
 * other threads. The final tests cover how a chosen file name is turned back into the bytes it was
 * suggested with.
 */
#include "CoreTestSupport.h"
#include "core/DialogService.h"
#include "core/Exceptions.h"
#include "core/FileNameText.h"
#include "core/ModMessage.h"
#include "core/WinAsk.h"
#include "messages/MC.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace {

using TestSupport::ButtonNamed;
using TestSupport::WhenModal;
using TestSupport::PressKey;

// --- Alerts through the real message box -------------------------------------------------

TEST(ModMessageAlert, ActionIsDefaultCancelIsEscapeTitleIsProductName) {
  QString title, text, informative;
  bool actionIsDefault = false;
  // Set up before the request, because the request does not return until this handler has closed
  // the box.
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    informative = box->informativeText();
    actionIsDefault = box->defaultButton() == ButtonNamed(box, QStringLiteral("Do"));
    // Escape must count as pressing Stop, which is why the call below is expected to answer false.
    PressKey(box, Qt::Key_Escape);
  });
  EXPECT_FALSE(ModMessage::Msg_ShowMessage(QStringLiteral("msg"), QStringLiteral("why"), QStringLiteral("Do"),
                                           QStringLiteral("Stop"), 1));
  EXPECT_EQ(title, MC::Orvel());
  EXPECT_EQ(text, QStringLiteral("msg"));
  EXPECT_EQ(informative, QStringLiteral("why"));
  EXPECT_TRUE(actionIsDefault);

  WhenModal([](QWidget* w) { ButtonNamed(qobject_cast<QMessageBox*>(w), QStringLiteral("Do"))->click(); });
  EXPECT_TRUE(ModMessage::Msg_ShowMessage(QStringLiteral("msg"), {}, QStringLiteral("Do"), QStringLiteral("Stop"), 1));
}

// Return takes the default button: on a question that deletes, that must be the cancel button.
TEST(ModMessageAlert, ReturnKeepsThingsOnADestructiveQuestionAndActsOnAPlainOne) {
  // returnActs serves as the expected answer to Return and also selects the expected default
  // caption: true means Delete is the default, false means Keep.
  const struct {
    const char* name;
    bool destructive;
    bool returnActs;
  } cases[] = {{"plain", false, true}, {"destructive", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString defaultCaption;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      // Without a default button the caption stays empty, which matches neither expected value and
      // fails the test.
      if (box->defaultButton()) defaultCaption = box->defaultButton()->text();
      PressKey(box, Qt::Key_Return);
    });
    // Called three times for each case, every time after a new WhenModal, since each handler
    // answers one box.
    const auto ask = [&c] {
      return c.destructive ? ModMessage::Msg_ConfirmDestructive(QStringLiteral("m"), {}, QStringLiteral("Delete"),
                                                                QStringLiteral("Keep"), 2)
                           : ModMessage::Msg_ShowMessage(QStringLiteral("m"), {}, QStringLiteral("Delete"),
                                                         QStringLiteral("Keep"), 2);
    };
    EXPECT_EQ(ask(), c.returnActs);
    EXPECT_EQ(defaultCaption, c.returnActs ? QStringLiteral("Delete") : QStringLiteral("Keep"));

    WhenModal([](QWidget* w) { PressKey(w, Qt::Key_Escape); });
    EXPECT_FALSE(ask()) << "Escape cancels";
    WhenModal([](QWidget* w) { ButtonNamed(qobject_cast<QMessageBox*>(w), QStringLiteral("Delete"))->click(); });
    EXPECT_TRUE(ask()) << "the action button acts";
  }
}

TEST(ModMessageAlert, ANoticeReturnsAtOnceShowsPlainTextAndGoesWhenClosed) {
  AlertRequest request;
  request.title = MC::Orvel();
  // The markup has to appear literally, tags included, which the plain text format below ensures;
  // a rich text box would show a bold word instead.
  request.message = QStringLiteral("<b>folder</b>");
  request.actionCaption = QStringLiteral("OK");
  request.iconIndex = 2;
  QtDialogService().ShowNotice(request);
  QPointer<QMessageBox> box;
  // ShowNotice hands back no widget and the box is not modal, so it has to be looked up among the
  // visible top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<QMessageBox*>(w); found && found->isVisible()) box = found;
  ASSERT_TRUE(box);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(box->text(), request.message);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  ASSERT_EQ(box->buttons().size(), 1);
  box->buttons().first()->click();
  // Deferred deletion waits for an event loop that this test does not run, so the pending delete
  // events are delivered by hand. Only then does the QPointer turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(box);
}

TEST(ModMessageAlert, EmptyCancelCaptionLeavesOneButtonThatAnswersTrue) {
  // Starts at -1 so that a handler that never ran cannot be mistaken for a box without buttons.
  int buttons = -1;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    buttons = static_cast<int>(box->buttons().size());
    box->buttons().first()->click();
  });
  EXPECT_TRUE(ModMessage::Msg_ShowMessage(QStringLiteral("m"), {}, QStringLiteral("OK"), {}, 0));
  EXPECT_EQ(buttons, 1);
}

TEST(ModMessageAlert, IconIndexChoosesTheIcon) {
  QPixmap appPixmap(16, 16);
  appPixmap.fill(Qt::red);
  // Gives the application an icon to fall back on; the cases 4 and -1 further down look for a
  // pixmap in the box.
  QApplication::setWindowIcon(QIcon(appPixmap));
  const std::pair<int64_t, QMessageBox::Icon> cases[] = {
      {0, QMessageBox::NoIcon}, {1, QMessageBox::Information}, {2, QMessageBox::Warning}, {3, QMessageBox::Critical}};
  for (const auto& [index, icon] : cases) {
    QMessageBox::Icon seen = QMessageBox::NoIcon;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      seen = box->icon();
      box->buttons().first()->click();
    });
    ModMessage::Msg_ShowMessage(QStringLiteral("m"), {}, QStringLiteral("OK"), {}, index);
    EXPECT_EQ(seen, icon) << index;
  }
  // One index past the last known icon and one below the first: both get the application icon
  // rather than none.
  for (int64_t index : {4, -1}) {
    bool hasPixmap = false;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      hasPixmap = !box->iconPixmap().isNull();
      box->buttons().first()->click();
    });
    ModMessage::Msg_ShowMessage(QStringLiteral("m"), {}, QStringLiteral("OK"), {}, index);
    EXPECT_TRUE(hasPixmap) << "application icon for " << index;
  }
  // The window icon belongs to the whole application, so it is cleared for the tests that follow.
  QApplication::setWindowIcon(QIcon());
}

TEST(ModMessageAlert, ThreeButtonsReturnThePressedCaptionAsPassed) {
  // In argument order: action, cancel, alternate. The answer must equal the string passed in, also
  // for non-ASCII text and for one with an apostrophe.
  const QString captions[] = {QStringLiteral("Save"), QStringLiteral("キャンセル"), QStringLiteral("Don't Save")};
  for (const QString& press : captions) {
    int buttons = -1;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      buttons = static_cast<int>(box->buttons().size());
      ButtonNamed(box, press)->click();
    });
    EXPECT_EQ(ModMessage::Msg_ShowMessage_3(QStringLiteral("m"), {}, captions[0], captions[1], captions[2], 2), press);
    EXPECT_EQ(buttons, 3);
  }
  // Empty second and third captions leave those buttons out, so the box has just the action
  // button.
  int buttons = -1;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    buttons = static_cast<int>(box->buttons().size());
    box->buttons().first()->click();
  });
  EXPECT_EQ(ModMessage::Msg_ShowMessage_3(QStringLiteral("m"), {}, QStringLiteral("Only"), {}, {}, 0),
            QStringLiteral("Only"));
  EXPECT_EQ(buttons, 1);
}

// --- Alerts through a scripted presenter --------------------------------------------------

class ModMessageScripted : public ::testing::Test {
 protected:
  // The hook is set through a static call and outlasts the fixture object, so TearDown has to set
  // it back to null.
  void SetUp() override { ErrMng::SetQuitHook([](int) {}); }
  void TearDown() override { ErrMng::SetQuitHook(nullptr); }
  TestSupport::ScopedDialogs dialogs_;
  TestSupport::SyslogCapture syslog_;
};

TEST_F(ModMessageScripted, EqualCaptionsReturnThatCaptionForEitherButton) {
  // With equal captions the returned text cannot show which button was pressed; the point is that
  // none of the three answers gives an empty or different text.
  for (AlertButton pressed : {AlertButton::Action, AlertButton::Cancel, AlertButton::Alternate}) {
    dialogs_->answerAlert = [pressed](const AlertRequest&) { return pressed; };
    EXPECT_EQ(ModMessage::Msg_ShowMessage_3(QStringLiteral("m"), {}, QStringLiteral("同じ"), QStringLiteral("同じ"),
                                            QStringLiteral("同じ"), 0),
              QStringLiteral("同じ"));
  }
}

TEST_F(ModMessageScripted, PresenterFailureIsReportedAndGivesNoAnswer) {
  int calls = 0;
  dialogs_->answerAlert = [&](const AlertRequest&) -> AlertButton {
    // The first call is the alert under test and fails; the second is the error alert raised about
    // that failure, which must be answered normally or reporting would fail as well.
    if (++calls == 1) throw RuntimeException(QStringLiteral("broken"));
    return AlertButton::Cancel;  // Continue, in the error alert
  };
  EXPECT_FALSE(ModMessage::Msg_ShowMessage(QStringLiteral("m"), {}, QStringLiteral("OK"), {}, 0));
  // Two alerts per request: the failed one is recorded too, so the error alert is at index 1.
  ASSERT_EQ(dialogs_->alerts.size(), 2u);
  EXPECT_EQ(dialogs_->alerts[1].explanation, MC::ErrDetail_c() + "\rShowMsg:broken");

  // Reset so that the next request fails on its first alert again. The recorded alerts are not
  // cleared, so this round adds indexes 2 and 3.
  calls = 0;
  EXPECT_EQ(ModMessage::Msg_ShowMessage_3(QStringLiteral("m"), {}, QStringLiteral("A"), QStringLiteral("B"),
                                          QStringLiteral("C"), 0),
            QString());
  ASSERT_EQ(dialogs_->alerts.size(), 4u);
  EXPECT_EQ(dialogs_->alerts[3].explanation, MC::ErrDetail_c() + "\rShowMsg_3:broken");
  const auto entries = syslog_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  // The text before the colon names the call that failed, ShowMsg or ShowMsg_3; each failure
  // leaves one entry.
  EXPECT_EQ(entries[0], (std::pair<int, QString>{1003, "[err] msg=ShowMsg:broken"}));
  EXPECT_EQ(entries[1], (std::pair<int, QString>{1003, "[err] msg=ShowMsg_3:broken"}));
}

TEST_F(ModMessageScripted, CallFromAWorkerIsShownOnTheMainThread) {
  QThread* shownOn = nullptr;
  dialogs_->answerAlert = [&](const AlertRequest&) {
    shownOn = QThread::currentThread();
    return AlertButton::Alternate;
  };
  std::atomic<bool> done{false};
  QString answer;
  // The worker blocks until the main thread has shown the alert, so the main thread must keep
  // running queued calls until done is set. Joining straight away would leave both waiting for
  // each other.
  std::thread worker([&] {
    answer = ModMessage::Msg_ShowMessage_3(QStringLiteral("m"), {}, QStringLiteral("A"), QStringLiteral("B"),
                                           QStringLiteral("C"), 0);
    done = true;
  });
  while (!done) CoreTest::RunQueuedCalls();
  worker.join();
  // Read only after the join, which makes the worker's write to the plain QString visible here.
  EXPECT_EQ(answer, QStringLiteral("C"));
  EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
}

// --- The text input window ---------------------------------------------------------------

struct AskSeen {
  // A QPointer turns null when the window is destroyed, so it can be tested after the request; the
  // other members are copies taken while the window was open.
  QPointer<WinAsk> window;
  QString title, prompt, unit, fieldText, selected;
  QSize size, minimum, maximum;
  Qt::WindowModality modality = Qt::NonModal;
  QWidget* parent = nullptr;
};

// Shows the text input; `act` runs on the open window after its state was recorded.
QString Ask(AskSeen& seen, const QString& defaultText, const QString& prompt, const QString& unit, QWidget* parent,
            std::function<void(WinAsk*, QLineEdit*)> act) {
  WhenModal([&seen, act](QWidget* w) {
    auto* window = qobject_cast<WinAsk*>(w);
    ASSERT_NE(window, nullptr);
    auto* field = window->findChild<QLineEdit*>();
    seen.window = window;
    seen.title = window->windowTitle();
    // The labels are found by object name: STMsg1 holds the prompt and STMsg2 the unit. Renaming
    // either makes findChild return null here.
    seen.prompt = window->findChild<QLabel*>(QStringLiteral("STMsg1"))->text();
    seen.unit = window->findChild<QLabel*>(QStringLiteral("STMsg2"))->text();
    seen.fieldText = field->text();
    seen.selected = field->selectedText();
    seen.size = window->size();
    seen.minimum = window->minimumSize();
    seen.maximum = window->maximumSize();
    seen.modality = window->windowModality();
    seen.parent = window->parentWidget();
    // The callback has to close the window by key or button, because the request below waits for
    // that. State is recorded first since typing changes the text and selection.
    act(window, field);
  });
  return ModMessage::Msg_GetUserInputValue(defaultText, prompt, unit, parent);
}

TEST(WinAskTest, TypedTextAndReturnGiveTheText) {
  AskSeen seen;
  const QString result = Ask(seen, QStringLiteral("100"), QStringLiteral("幅"), QStringLiteral("px"), nullptr,
                             [](WinAsk*, QLineEdit* field) {
                               // The default 100 is fully selected when the window opens, so the
                               // first key replaces it and the second appends: 4, then 42.
                               PressKey(field, Qt::Key_4, QStringLiteral("4"));
                               PressKey(field, Qt::Key_2, QStringLiteral("2"));
                               PressKey(field, Qt::Key_Return);
                             });
  EXPECT_EQ(result, QStringLiteral("42")) << "typing replaces the selected default";
  EXPECT_EQ(seen.title, QStringLiteral("値の入力"));
  EXPECT_EQ(seen.size, QSize(308, 123));
  // Minimum and maximum equal to the current size mean the user cannot resize the window.
  EXPECT_EQ(seen.minimum, seen.size);
  EXPECT_EQ(seen.maximum, seen.size);
  EXPECT_EQ(seen.prompt, QStringLiteral("幅"));
  EXPECT_EQ(seen.unit, QStringLiteral("px"));
  EXPECT_EQ(seen.fieldText, QStringLiteral("100"));
  EXPECT_EQ(seen.selected, QStringLiteral("100"));
  // Without a parent the window blocks the whole application; the test with a parent expects
  // window modality instead.
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_TRUE(seen.window.isNull()) << "the window is gone after the request";
}

TEST(WinAskTest, EscapeAndOkOnEmptyFieldGiveEmptyText) {
  AskSeen seen;
  // The default text is "keep" in all three requests, so an empty answer proves that neither the
  // default nor the typed text leaks out on cancel.
  EXPECT_EQ(Ask(seen, QStringLiteral("keep"), QStringLiteral("p"), {}, nullptr,
                [](WinAsk*, QLineEdit* field) {
                  PressKey(field, Qt::Key_X, QStringLiteral("x"));
                  PressKey(field, Qt::Key_Escape);
                }),
            QString());
  // Accepting an empty field gives the same empty text as cancelling, so callers cannot tell the
  // two apart by the result.
  EXPECT_EQ(Ask(seen, QStringLiteral("keep"), QStringLiteral("p"), {}, nullptr,
                [](WinAsk* window, QLineEdit* field) {
                  field->clear();
                  window->findChild<QPushButton*>(QStringLiteral("PushButton1"))->click();
                }),
            QString());
  EXPECT_EQ(Ask(seen, QStringLiteral("keep"), QStringLiteral("p"), {}, nullptr,
                [](WinAsk* window, QLineEdit*) {
                  window->findChild<QPushButton*>(QStringLiteral("PushButton2"))->click();
                }),
            QString());
}

TEST(WinAskTest, EachRequestGetsAFreshWindowModalToItsParent) {
  AskSeen first;
  // Leaves typed text behind in the first window; a window kept and reused would show it in the
  // second request, whose default is empty.
  Ask(first, QStringLiteral("old"), QStringLiteral("p"), {}, nullptr, [](WinAsk*, QLineEdit* field) {
    PressKey(field, Qt::Key_Z, QStringLiteral("z"));
    PressKey(field, Qt::Key_Return);
  });
  EXPECT_TRUE(first.window.isNull());

  QWidget parent;
  parent.resize(400, 300);
  parent.show();
  AskSeen second;
  const QString result = Ask(second, QString(), QStringLiteral("名前"), QString(), &parent,
                             [](WinAsk*, QLineEdit* field) { PressKey(field, Qt::Key_Return); });
  EXPECT_EQ(result, QString());
  EXPECT_EQ(second.fieldText, QString()) << "no input of the first request";
  EXPECT_EQ(second.prompt, QStringLiteral("名前"));
  EXPECT_EQ(second.unit, QString());
  EXPECT_EQ(second.modality, Qt::WindowModal);
  EXPECT_EQ(second.parent, &parent);
}

// --- Save dialog with file types -----------------------------------------------------------

TEST(TypedSaveDialog, ShowsTheFiltersSelectedFilterAndPromptAndAnswersWithTheChoice) {
  const TestSupport::ScopedTempDir dir;
  SaveFileRequest request;
  request.suggestedName = QStringLiteral("photo.png");
  request.folder = dir.Path();
  request.title = QStringLiteral("Save");
  request.prompt = QStringLiteral("Where to:");
  request.filters = {QStringLiteral("image/tiff (*.tif *.tiff)"), QStringLiteral("image/png (*.png)")};
  // Selects the second filter, since a dialog that ignored this value would show the first one.
  request.selectedFilter = request.filters[1];
  QStringList filters;
  QString selected, label, title;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    selected = dialog->selectedNameFilter();
    label = dialog->labelText(QFileDialog::FileName);
    title = dialog->windowTitle();
    // The handler changes both filter and name, so the answer has to come from the dialog's final
    // state and not from the request.
    dialog->selectNameFilter(filters[0]);
    dialog->selectFile(QStringLiteral("other"));
    // QFileDialog narrows accept to protected, so it is called through the public QDialog slot;
    // being virtual, the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  const SaveFileAnswer answer = QtDialogService().AskSaveFileWithTypes(request);
  EXPECT_EQ(filters, request.filters);
  EXPECT_EQ(selected, request.filters[1]);
  EXPECT_EQ(label, request.prompt);
  EXPECT_EQ(title, request.title);
  EXPECT_EQ(answer.file, dir.Path() / "other") << "no suffix is added";
  EXPECT_EQ(answer.filter, request.filters[0]);

  WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  const SaveFileAnswer cancelled = QtDialogService().AskSaveFileWithTypes(request);
  // Cancelling empties the filter as well, although the request named a selected one.
  EXPECT_TRUE(cancelled.file.empty());
  EXPECT_TRUE(cancelled.filter.isEmpty());
}

// The accessory shows inside Qt's own dialog and comes back to its owner, alive, either way.
TEST(TypedSaveDialog, ShowsTheAccessoryInsideAndHandsItBack) {
  const TestSupport::ScopedTempDir dir;
  QWidget owner;
  // Owned by the owner widget from the start. The dialog takes it in for display and must give it
  // back before going away, or it would be deleted with the dialog and the second pass would use a
  // dead pointer.
  auto* accessory = new QLineEdit(&owner);
  SaveFileRequest request;
  request.suggestedName = QStringLiteral("a b.jpg");
  request.folder = dir.Path();
  request.accessory = accessory;
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    bool inside = false, shown = false, confirms = false;
    QString name;
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      inside = dialog->isAncestorOf(accessory);
      shown = accessory->isVisible();
      confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      accessory->setText(QStringLiteral("typed"));
      // Looks up the name field of Qt's own widget dialog. If it is not there, name stays empty
      // and the comparison with the suggested name fails.
      if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = field->text();
      accept ? static_cast<QDialog*>(dialog)->accept() : static_cast<QDialog*>(dialog)->reject();
    });
    const SaveFileAnswer answer = QtDialogService().AskSaveFileWithTypes(request);
    EXPECT_TRUE(inside);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(confirms);
    EXPECT_EQ(name, request.suggestedName);
    EXPECT_EQ(accessory->parentWidget(), &owner);
    EXPECT_EQ(accessory->text(), QStringLiteral("typed"));
    // The suggested name contains a space and must come back unchanged; rejecting gives an empty
    // path, not the folder.
    EXPECT_EQ(answer.file, accept ? dir.Path() / "a b.jpg" : std::filesystem::path());
  }
}

// A name that text cannot hold is shown with a mark for each odd byte; the answer keeps its bytes
// where the user left the name as it was: accepted as suggested, or with only its extension typed.
TEST(TypedSaveDialog, TheSuggestedNameKeepsItsBytesWhereTheUserLeftIt) {
  const TestSupport::ScopedTempDir dir;
  // Covers bytes that are not valid UTF-8, a lone continuation byte, a line break, a leading dash
  // and, as the ordinary case, one valid three-byte character.
  for (const std::string body : {"bad-\xff\xfe-name", "lone-\x80", "two\nlines", "-leading", "\xe3\x81\x82"}) {
    for (const bool retyped : {false, true}) {
      SCOPED_TRACE(body + (retyped ? " retyped" : ""));
      SaveFileRequest request;
      request.suggestedName = FileNameText::Text(body + ".jpg");
      request.folder = dir.Path();
      QString shown;
      WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        shown = field->text();
        // Cuts the three letters of jpg and keeps the dot, so a shown name ending in ".jpg" now
        // ends in ".png" while the part before it stays as displayed.
        if (retyped) field->setText(shown.chopped(3) + QStringLiteral("png"));
        static_cast<QDialog*>(dialog)->accept();
      });
      const SaveFileAnswer answer = QtDialogService().AskSaveFileWithTypes(request);
      EXPECT_EQ(shown, FileNameText::Shown(request.suggestedName));
      // The expected path is built from the original bytes and not from the shown text, so a
      // replacement mark that ended up in the file name would fail here.
      EXPECT_EQ(answer.file, dir.Path() / (body + (retyped ? ".png" : ".jpg")));
    }
  }
}

// The dialog answers text: its folder is known again by the text it was shown as, and a name
// made anew is the user's text.
TEST(TypedSaveDialog, TheAnswersTextIsTakenBackToBytes) {
  const QString suggested = FileNameText::Text("p\xff.jpg");
  // The bytes ef bf bd are U+FFFD, the mark shown for an odd byte. A folder or name gets its own
  // bytes back only if its shown form matches; the new name beginning with q matches nothing, so
  // its mark stays as ordinary text.
  const struct {
    const char* what;
    QString chosen;
    std::filesystem::path folder;
    std::filesystem::path expected;
  } cases[] = {
      {"the folder as shown", QString::fromUtf8("/m/d\xef\xbf\xbd/p\xef\xbf\xbd.jpg"), "/m/d\xfe/", "/m/d\xfe/p\xff.jpg"},
      {"another folder", QString::fromUtf8("/m/e/p\xef\xbf\xbd.jpg"), "/m/d\xfe", "/m/e/p\xff.jpg"},
      {"a name made anew", QString::fromUtf8("/m/d\xef\xbf\xbd/q\xef\xbf\xbd"), "/m/d\xfe", "/m/d\xfe/q\xef\xbf\xbd"},
      {"the root", QStringLiteral("/p.jpg"), "/", "/p.jpg"},
      {"cancelled", QString(), "/m", ""},
  };
  // The first folder ends in a slash and the others, apart from the root, do not: both spellings
  // must match, and the root must not gain a second slash. An empty choice stays empty instead of
  // turning into the folder.
  for (const auto& c : cases) EXPECT_EQ(FileNameText::Chosen(c.chosen, c.folder, suggested), c.expected) << c.what;
}

// A service that only knows plain saves still answers typed ones, with the selected filter.
TEST(TypedSaveDialog, TheBaseFallsBackOnThePlainSave) {
  // Does not override AskSaveFileWithTypes, so the calls below run the base version, which gets
  // its path from the plain AskSaveFile.
  struct PlainOnly : DialogService {
    std::deque<std::filesystem::path> answers;
    AlertButton ShowAlert(const AlertRequest&) override { return AlertButton::Action; }
    QString AskText(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    std::filesystem::path AskSaveFile(const QString&, const std::filesystem::path&, QWidget*) override {
      // Each request uses up one prepared answer, so there must be at least as many answers as
      // requests; front on an empty deque is undefined.
      std::filesystem::path next = answers.front();
      answers.pop_front();
      return next;
    }
  } plain;
  plain.answers = {"/x/a.png", "/x/b.png", ""};
  SaveFileRequest request;
  request.filters = {QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")};
  // No filter is selected yet, so the first in the list is answered.
  EXPECT_EQ(plain.AskSaveFileWithTypes(request).filter, request.filters[0]);
  request.selectedFilter = request.filters[1];
  const SaveFileAnswer second = plain.AskSaveFileWithTypes(request);
  EXPECT_EQ(second.file, std::filesystem::path("/x/b.png"));
  EXPECT_EQ(second.filter, request.filters[1]);
  // The third answer is an empty path, which counts as cancelled, so the filter is empty even
  // though the second one is still selected in the request.
  EXPECT_TRUE(plain.AskSaveFileWithTypes(request).filter.isEmpty()) << "cancelled";
}

}  // namespace
