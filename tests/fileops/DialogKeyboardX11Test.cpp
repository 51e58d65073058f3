// Under a real X server (Xvfb, no window manager): the dialogs that ask for a line of text take
// the keyboard as they open, so that keys typed through the X server (xdotool) reach their field
// without a click, and not the window that had the keyboard before. (With no window manager Qt
// also hands the keyboard to a modal window shown over the active one, so this guards the whole
// road from the X server to the field rather than the dialogs' own activation alone.)
#include "core/WinAsk.h"
#include "fileops/FNameEditor.h"
#include "fileops/WinFileNameEdit.h"
#include "files/OrvelFile.h"

#include "RenameTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::PumpUntil;

class DialogKeyboardX11 : public RenameTest::RenameFixture {
 protected:
  // The plain window holds the keyboard, in a field of its own, before a dialog opens.
  DialogKeyboardX11() : before_(new QLineEdit(viewer_.Window())) {
    before_->show();
    if (!QTest::qWaitForWindowExposed(viewer_.Window())) return;
    viewer_.Window()->activateWindow();
    before_->setFocus();
    active_ = PumpUntil([&] { return QApplication::activeWindow() == viewer_.Window() && before_->hasFocus(); });
  }
  ~DialogKeyboardX11() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // The dialog is on the screen, and has had the time a person takes to start typing.
  static bool Settled(QWidget* dialog) {
    if (!QTest::qWaitForWindowExposed(dialog)) return false;
    TestSupport::PumpFor(300);
    return true;
  }
  // Types through the X server into whichever window has its input focus.
  static bool XType(const QString& text) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("20"), text}) == 0;
  }

  RenameTest::FakeViewer viewer_;
  QPointer<QLineEdit> before_;
  bool active_ = false;
};

TEST_F(DialogKeyboardX11, TheAskWindowTakesTypedKeysWithoutAClick) {
  ASSERT_TRUE(active_);
  WinAsk ask(viewer_.Window());
  QString typedInField;
  bool typed = false;
  // The ask window runs its own loop: type and look from inside it, then leave it.
  QTimer::singleShot(0, &ask, [&] {
    const bool shown = Settled(&ask);
    typed = shown && XType(QStringLiteral("42"));
    PumpUntil([&] { return ask.findChild<QLineEdit*>()->text() == QStringLiteral("42"); }, 2000);
    typedInField = ask.findChild<QLineEdit*>()->text();
    ask.accept();
  });
  ask.SetFocus(QStringLiteral("7"), QStringLiteral("Width"), QStringLiteral("px"), viewer_.Window());
  ASSERT_TRUE(typed);
  EXPECT_EQ(typedInField, QStringLiteral("42"));  // replaced the selected default
  EXPECT_EQ(before_->text(), QString());
}

TEST_F(DialogKeyboardX11, TheRenameSheetTakesTypedKeysWithoutAClick) {
  ASSERT_TRUE(active_);
  RenameTest::Touch(Work("photo.jpg"));
  FNameEditor::OpenEditor(viewer_.Window(), MakeFile<OrvelFile>(Work("photo.jpg")), {});
  QPointer<WinFileNameEdit> sheet = viewer_.Window()->findChild<WinFileNameEdit*>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(Settled(sheet));
  QLineEdit* field = sheet->findChild<QLineEdit*>(QStringLiteral("EFName"));
  ASSERT_TRUE(XType(QStringLiteral("beach")));
  // The typed text replaces the selected body and keeps the extension.
  EXPECT_TRUE(PumpUntil([&] { return field->text() == QStringLiteral("beach.jpg"); }, 2000)) << field->text().toStdString();
  EXPECT_EQ(before_->text(), QString());
  sheet->reject();
}

}  // namespace
