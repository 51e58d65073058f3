// Outside text (file names, task names, prompts, log lines) shows character for character in
// every window and alert: a legal file name that looks like markup must never turn bold, show a
// picture or lose an entity. Qt's labels guess by default, so each label has to say plain text.
#include "core/DialogService.h"
#include "core/WinAsk.h"
#include "fileops/FNameEditor.h"
#include "fileops/WinFileNameEdit.h"
#include "files/OrvelFile.h"
#include "tasks/WinTaskViewer.h"

#include "RenameTestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each would be read as markup by Qt's guess.
const QString kNames[] = {
    QStringLiteral("<b>x</b>"),
    QStringLiteral("<img src=\"/usr/share/pixmaps/debian-logo.png\">"),
    QStringLiteral("&amp;<i>"),
};

void ExpectShownAsIs(const QLabel* label, const QString& text) {
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  EXPECT_EQ(label->text(), text);
}

TEST(PlainText, AlertTextsAreNeverMarkup) {
  for (const QString& name : kNames) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(Qt::mightBeRichText(name));
    AlertRequest request;
    request.message = name;
    request.explanation = QStringLiteral("/home/user/") + name;
    request.actionCaption = QStringLiteral("OK");
    const std::unique_ptr<QMessageBox> box = QtDialogService::MakeAlertBox(request);
    ExpectShownAsIs(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")), request.message);
    ExpectShownAsIs(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")),
                    request.explanation);
  }
}

TEST(PlainText, TextQuestionShowsItsPromptAndUnitAsTheyAre) {
  for (const QString& name : kNames) {
    SCOPED_TRACE(name.toStdString());
    QPointer<WinAsk> window = new WinAsk;
    // SetFocus runs the window modally: look at it once it is up, then cancel.
    QTimer::singleShot(0, window, [&window, &name] {
      ExpectShownAsIs(window->findChild<QLabel*>(QStringLiteral("STMsg1")), name);
      ExpectShownAsIs(window->findChild<QLabel*>(QStringLiteral("STMsg2")), name + QStringLiteral("%"));
      window->reject();
    });
    window->SetFocus(QStringLiteral("1"), name, name + QStringLiteral("%"), nullptr);
    delete window.data();
  }
}

TEST(PlainText, TaskRowsShowTaskNamesAndStatesAsTheyAre) {
  WinTaskViewer window;
  window.ChangeCount(int(std::size(kNames)));
  for (int row = 0; row < int(std::size(kNames)); ++row) {
    const QString& name = kNames[row];
    window.SetMsg(row, QStringLiteral("Copy ") + name, name, 10, true);
    ExpectShownAsIs(window.STTaskName(row), QStringLiteral("Copy ") + name);
    ExpectShownAsIs(window.STTaskInfo(row), name);
  }
}

class PlainTextRename : public RenameTest::RenameFixture {
 protected:
  ~PlainTextRename() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  RenameTest::FakeViewer viewer_;
};

TEST_F(PlainTextRename, RenameSheetShowsTheFileNameAsItIs) {
  // "/" cannot stand in a file name: no closing tags, and the picture has a relative source.
  const QString names[] = {QStringLiteral("<b>x<i>.jpg"), QStringLiteral("<img src=\"p.png\">.jpg"),
                           QStringLiteral("&amp;.jpg")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const std::string file = name.toStdString();
    RenameTest::Touch(Work(file));
    FNameEditor::OpenEditor(viewer_.Window(), MakeFile<OrvelFile>(Work(file)), {});
    QPointer<WinFileNameEdit> sheet = viewer_.Window()->findChild<WinFileNameEdit*>();
    ASSERT_NE(sheet, nullptr);
    const auto* head = sheet->findChild<QLabel*>(QStringLiteral("STHead"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->textFormat(), Qt::PlainText);
    EXPECT_TRUE(head->text().contains(name)) << head->text().toStdString();
    delete sheet.data();
  }
}

}  // namespace
