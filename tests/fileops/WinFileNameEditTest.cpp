/*
 * Drives the rename sheet the way a user would: a test opens it over a fake viewer window, types
 * into its field, leaves by key or button, and then compares the names in the work folder and the
 * recorded alerts with what it expects. Open keeps the sheet in a guarded pointer which the field,
 * head and button helpers go through, so a test must open a sheet before it uses them. Closed
 * comes last, since it also runs the deferred deletes that make the sheet go away. The rename
 * function is shared by the whole process and can be replaced to force a failure.
 */
#include "fileops/FNameEditor.h"
#include "fileops/FileAction.h"
#include "fileops/WinFileNameEdit.h"
#include "files/OrvelFile.h"
#include "messages/MC.h"

#include "RenameTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace fs = std::filesystem;
using RenameTest::Names;
using RenameTest::Touch;

namespace {

using Strings = std::vector<std::string>;

class WinFileNameEditTest : public RenameTest::RenameFixture {
 protected:
  // Runs even when an ASSERT ended the test early, so a replaced rename function cannot leak into
  // the next test. The body runs before viewer_ is destroyed, so a closed sheet waiting for its
  // delete goes while its parent window still exists.
  ~WinFileNameEditTest() override {
    FileAction::SetRenameFunctionForTest(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the sheet for a file of the work folder on the viewer window.
  WinFileNameEdit* Open(const std::string& name, const QString& head = {}) {
    FNameEditor::OpenEditor(viewer_.Window(), MakeFile<OrvelFile>(Work(name)), head);
    // The sheet is found as a child of the viewer window, and findChild gives the first match or
    // null. A sheet left over from an earlier Open could be found instead of the new one, so a
    // test that opens twice must see Closed() succeed in between.
    sheet_ = viewer_.Window()->findChild<WinFileNameEdit*>();
    return sheet_;
  }
  QLineEdit* Field() { return sheet_->findChild<QLineEdit*>(QStringLiteral("EFName")); }
  QString Head() { return sheet_->findChild<QLabel*>(QStringLiteral("STHead"))->text(); }
  void Type(const QString& text) { Field()->setText(text); }
  void PressOK() { QTest::keyClick(Field(), Qt::Key_Return); }
  void ClickOK() { QTest::mouseClick(sheet_->findChild<QPushButton*>(QStringLiteral("PBOK")), Qt::LeftButton); }
  // Closed, and gone once the deferred deletes have run.
  bool Closed() {
    // Being hidden is not enough: a sheet that was only hidden still makes this false, because the
    // guarded pointer stays set until the object is destroyed. With no sheet opened at all the
    // answer is true, which is why the tests assert on Open first.
    if (sheet_ && sheet_->isVisible()) return false;
    // Deletes asked for with deleteLater wait for an event loop, and none runs between the steps
    // of a test, so they are carried out here by hand. The null receiver means the deletes of
    // every object, not just the sheet's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return sheet_.isNull();
  }

  RenameTest::FakeViewer viewer_;
  // The sheet belongs to its parent window and is deleted behind the test's back. QPointer turns
  // null at that moment, where a plain pointer would dangle.
  QPointer<WinFileNameEdit> sheet_;
};

TEST_F(WinFileNameEditTest, ShowsTheFullNameWithItsBodySelected) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  EXPECT_TRUE(sheet_->isVisible());
  EXPECT_EQ(sheet_->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet_->parentWidget(), viewer_.Window());
  EXPECT_EQ(sheet_->windowTitle(), QStringLiteral("名前"));
  EXPECT_EQ(sheet_->size(), QSize(360, 117));
  // Minimum and maximum share the height 117, so the sheet can only be stretched sideways, from
  // 360 to 1000.
  EXPECT_EQ(sheet_->minimumSize(), QSize(360, 117));
  EXPECT_EQ(sheet_->maximumSize(), QSize(1000, 117));
  EXPECT_EQ(sheet_->font().pixelSize(), 12);
  EXPECT_EQ(Field()->text(), QStringLiteral("photo.jpg"));
  // The selection covers the first five of the nine characters of "photo.jpg" and stops before the
  // dot, so typing right away replaces the body and keeps the extension.
  EXPECT_EQ(Field()->selectionStart(), 0);
  EXPECT_EQ(Field()->selectedText(), QStringLiteral("photo"));
  EXPECT_EQ(Head(), QStringLiteral("photo.jpgの新しい名前"));
  ASSERT_TRUE(sheet_->OF());
  EXPECT_TRUE(sheet_->OF()->IsSelected());
  const QImage& preview = sheet_->PreviewImg();
  ASSERT_FALSE(preview.isNull());
  // The size is measured in device independent units, so the check also holds on a screen where
  // one unit is several pixels.
  EXPECT_EQ(preview.deviceIndependentSize(), QSizeF(92, 86));
}

TEST_F(WinFileNameEditTest, StretchesInWidthWithButtonsAtTheRight) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  // 500 is 140 wider than the opening size. The field and the OK button both end at 474 (112 + 362
  // and 405 + 69), 26 short of the right edge, and Cancel ends at 393, 12 before OK. The preview
  // at the left neither moves nor grows.
  sheet_->resize(500, 117);
  EXPECT_EQ(Field()->geometry(), QRect(112, 43, 362, 22));
  EXPECT_EQ(sheet_->findChild<QPushButton*>(QStringLiteral("PBOK"))->geometry(), QRect(405, 80, 69, 20));
  EXPECT_EQ(sheet_->findChild<QPushButton*>(QStringLiteral("PushButton2"))->geometry(), QRect(313, 80, 80, 20));
  EXPECT_EQ(sheet_->findChild<QLabel*>(QStringLiteral("Canvas1"))->geometry(), QRect(8, 14, 92, 86));
}

TEST_F(WinFileNameEditTest, HeadTextReplacesTheNewNameLine) {
  fs::create_directory(Work("untitled folder"));
  ASSERT_NE(Open("untitled folder", QStringLiteral("新規ピックアップの名前：")), nullptr);
  EXPECT_EQ(Head(), QStringLiteral("新規ピックアップの名前："));
  // With no dot in the name there is no extension to spare, so the whole name is selected.
  EXPECT_EQ(Field()->selectedText(), QStringLiteral("untitled folder"));
}

TEST_F(WinFileNameEditTest, OKWithTheNameUnchangedClosesAndLeavesTheFile) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  PressOK();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(Names(temp_.Path()), Strings{"photo.jpg"});
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(WinFileNameEditTest, OKAfterTheFileWentClosesWithoutMessage) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  Type(QStringLiteral("other.png"));
  // The file goes while the sheet is open. The typed name also changes jpg to png, which would
  // bring up the extension question for a file that exists, so the empty alert list shows that a
  // missing file ends the matter before that question.
  fs::remove(Work("photo.jpg"));
  ClickOK();
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(Alerts().empty());
  EXPECT_TRUE(fs::is_empty(temp_.Path()));
}

TEST_F(WinFileNameEditTest, CancelAndEscapeCloseWithoutRenaming) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  Type(QStringLiteral("new.jpg"));
  QTest::mouseClick(sheet_->findChild<QPushButton*>(QStringLiteral("PushButton2")), Qt::LeftButton);
  EXPECT_TRUE(Closed());

  // Closed() has just destroyed the first sheet, so this finds a fresh one. The file must still
  // have its old name here, or the second round could not open it.
  ASSERT_NE(Open("photo.jpg"), nullptr);
  Type(QStringLiteral("new.jpg"));
  QTest::keyClick(Field(), Qt::Key_Escape);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(Names(temp_.Path()), Strings{"photo.jpg"});
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(WinFileNameEditTest, OKRenamesAndCloses) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  // The extension stays jpg, so OK goes straight to the rename without a question.
  Type(QStringLiteral("holiday.jpg"));
  PressOK();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(Names(temp_.Path()), Strings{"holiday.jpg"});
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(WinFileNameEditTest, ANameThatIsNotTextKeepsTheBytesTheUserLeft) {
  // The bytes ff and fe cannot occur in UTF-8, so the field cannot hold them as text. It shows one
  // U+FFFD mark for each, and a tool tip tells the user about it.
  Touch(Work("bad-\xff\xfe-name.jpg"));
  ASSERT_NE(Open("bad-\xff\xfe-name.jpg"), nullptr);
  EXPECT_EQ(Field()->text(), QStringLiteral("bad-\uFFFD\uFFFD-name.jpg"));
  EXPECT_EQ(Field()->toolTip(), MC::Msg_FileName_HasBytes());
  EXPECT_EQ(Field()->selectedText(), QStringLiteral("bad-\uFFFD\uFFFD-name"));
  // Only the first letter differs, but setText replaces the whole text in one go. The marks must
  // still be matched to their bytes: the new name has to carry ff fe, not the UTF-8 form of
  // U+FFFD.
  Type(QStringLiteral("Bad-\uFFFD\uFFFD-name.jpg"));
  PressOK();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(Names(temp_.Path()), Strings{"Bad-\xff\xfe-name.jpg"});
  fs::remove(Work("Bad-\xff\xfe-name.jpg"));  // QTemporaryDir cannot remove a name that is not UTF-8
}

// Two bytes that are not text show as two marks alike: the mark the user deletes takes its own
// byte, whichever way it is deleted; text typed between them leaves each where it was; an undo
// brings back the byte with its mark.
TEST_F(WinFileNameEditTest, EachMarkKeepsItsOwnByte) {
  struct Case {
    const char* what;
    std::function<void(QLineEdit*)> keys;
    // The expected name in raw bytes, as it stands on disk after OK.
    std::string renamed;
  };
  const Case cases[] = {
      {"Backspace after the first mark",
       [](QLineEdit* field) {
         // Position 2 lies behind "a" and the first mark, so Backspace takes the mark that stands
         // for ff and fe stays.
         field->setCursorPosition(2);
         QTest::keyClick(field, Qt::Key_Backspace);
       },
       "a\xfe.jpg"},
      {"Delete before the first mark",
       [](QLineEdit* field) {
         // The same mark is deleted from its other side, so the result must equal that of the case
         // above.
         field->setCursorPosition(1);
         QTest::keyClick(field, Qt::Key_Delete);
       },
       "a\xfe.jpg"},
      {"Delete before the second mark",
       [](QLineEdit* field) {
         // From position 2, Delete takes the second mark. The text left in the field looks just
         // like that of the cases before, yet here ff must survive instead of fe.
         field->setCursorPosition(2);
         QTest::keyClick(field, Qt::Key_Delete);
       },
       "a\xff.jpg"},
      {"typed between the marks",
       [](QLineEdit* field) {
         field->setCursorPosition(2);
         QTest::keyClicks(field, QStringLiteral("x"));
       },
       "a\xffx\xfe.jpg"},
      {"the first mark deleted, then undone",
       [](QLineEdit* field) {
         // The "b" moves both marks one place to the right, so position 3 is now behind the first
         // of them. Backspace removes ff, and the undo must restore that byte while the "b" stays.
         field->setCursorPosition(1);
         QTest::keyClicks(field, QStringLiteral("b"));
         field->setCursorPosition(3);
         QTest::keyClick(field, Qt::Key_Backspace);
         QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
       },
       "ab\xff\xfe.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Touch(Work("a\xff\xfe.jpg"));
    ASSERT_NE(Open("a\xff\xfe.jpg"), nullptr);
    ASSERT_EQ(Field()->text(), QStringLiteral("a\uFFFD\uFFFD.jpg"));
    // The sheet opens with the name's body selected, and a key pressed then would replace the
    // selection instead of working on a single mark.
    Field()->deselect();
    c.keys(Field());
    PressOK();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Names(temp_.Path()), Strings{c.renamed});
    // Clears whatever is there rather than the expected name, so a case that failed does not spoil
    // the folder for the next one.
    for (const std::string& name : Names(temp_.Path())) fs::remove(Work(name));  // not UTF-8: QTemporaryDir cannot
  }
}

TEST_F(WinFileNameEditTest, RefusedOrFailedNameKeepsTheSheetOpenWithTheTypedText) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  Type(QStringLiteral("a:b.jpg"));
  PressOK();
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].explanation, MC::Msg_FileAction_CannotUseColon());
  EXPECT_TRUE(sheet_->isVisible());
  EXPECT_EQ(Field()->text(), QStringLiteral("a:b.jpg"));

  // Reports a permission error without touching the disk, so the failure does not depend on the
  // rights of the user who runs the test.
  FileAction::SetRenameFunctionForTest([](const fs::path&, const fs::path&) { return EACCES; });
  Type(QStringLiteral("b.jpg"));
  PressOK();
  // The alerts were not cleared after the refusal above, so the failed rename is the second entry.
  ASSERT_EQ(Alerts().size(), 2u);
  EXPECT_EQ(Alerts()[1].message, QStringLiteral("変更に失敗しました"));
  EXPECT_TRUE(sheet_->isVisible());
  EXPECT_EQ(Field()->text(), QStringLiteral("b.jpg"));
  EXPECT_EQ(Names(temp_.Path()), Strings{"photo.jpg"});
}

struct ExtensionCase {
  const char* from;
  const char* to;
  // Tells whether the change of extension must be confirmed. When false, head and detail are not
  // looked at.
  bool warns;
  QString head;
  QString detail;
};

TEST_F(WinFileNameEditTest, ExtensionWarningAsksBeforeRenaming) {
  const QString mismatch = MC::Msg_FileName_TypeMissMatchUnknownImg();
  // No question is asked when both extensions mean the same picture type (jpg, jpeg) or differ
  // only in case (TXT, txt). Otherwise the detail depends on the new extension: with a known
  // picture type it names the new type and then the old one, which is empty for "notes"; without
  // one it says that there is no type information.
  const ExtensionCase cases[] = {
      {"photo.jpg", "photo.jpeg", false, {}, {}},
      {"notes.TXT", "notes.txt", false, {}, {}},
      {"photo.jpg", "photo.png", true, QStringLiteral("拡張子を「jpg」から「png」に変更しようとしています。"),
       MC::FillMsg(mismatch, QStringLiteral("PNGf"), QStringLiteral("JPEG"))},
      {"photo.jpg", "photo", true, MC::FillMsg(MC::Msg_FileName_DelExtension(), QStringLiteral("jpg")),
       MC::Msg_FileName_NoTypeInfo()},
      {"notes", "notes.png", true, MC::FillMsg(MC::Msg_FileName_AddExtension(), QStringLiteral("png")),
       MC::FillMsg(mismatch, QStringLiteral("PNGf"), QString())},
      {"notes.txt", "notes.md", true,
       MC::FillMsg(MC::Msg_FileName_ChangeExtension(), QStringLiteral("txt"), QStringLiteral("md")),
       MC::Msg_FileName_NoTypeInfo()},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    Touch(Work(c.from));
    ASSERT_NE(Open(c.from), nullptr);
    Type(QString::fromUtf8(c.to));
    EXPECT_EQ(sheet_->CheckExtension(false), c.warns);
    if (c.warns) {
      // Drops anything recorded so far, so that the count below covers the OK press alone.
      dialogs_->alerts.clear();
      dialogs_->answerAlert = nullptr;  // the default button
      // The first OK is answered with the default button, which is Cancel. Sheet, typed text and
      // file must all be left as they were, because the second OK below works on the same sheet.
      PressOK();
      ASSERT_EQ(Alerts().size(), 1u);
      EXPECT_EQ(Alerts()[0].message, c.head);
      EXPECT_EQ(Alerts()[0].explanation, c.detail);
      EXPECT_EQ(Alerts()[0].actionCaption, MC::Change());
      EXPECT_EQ(Alerts()[0].cancelCaption, MC::Cancel());
      EXPECT_TRUE(Alerts()[0].destructive) << "Cancel is the default";
      EXPECT_EQ(Alerts()[0].iconIndex, 2);
      EXPECT_TRUE(sheet_->isVisible());
      EXPECT_EQ(Field()->text(), QString::fromUtf8(c.to));
      EXPECT_TRUE(fs::exists(Work(c.from)));
      dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Action; };  // Change
    }
    dialogs_->alerts.clear();
    PressOK();
    // A question that was turned down is asked again at the next OK, so a warning case has one new
    // alert here too.
    EXPECT_EQ(Alerts().size(), c.warns ? 1u : 0u);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Names(temp_.Path()), Strings{c.to});
    fs::remove(Work(c.to));
  }
}

TEST_F(WinFileNameEditTest, ANameNoItemMayHaveIsRefusedBeforeAnyQuestionAboutItsExtension) {
  struct Case {
    const char* from;
    const char* to;
    QString detail;
  };
  // Two of the names would also change the extension, so one single alert, about the name, shows
  // which check comes first. "../outside" breaks two rules, the leading dot and the slash, and is
  // reported for the dot.
  const Case cases[] = {
      {"untitled folder", "../outside", MC::Msg_FileAction_CannotStartWithDot()},
      {"untitled folder", "a/b.png", MC::Msg_FileAction_CannotUseSlash()},
      {"photo.jpg", "a:b.png", MC::Msg_FileAction_CannotUseColon()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    fs::create_directory(Work(c.from));
    ASSERT_NE(Open(c.from), nullptr);
    Type(QString::fromUtf8(c.to));
    dialogs_->alerts.clear();
    PressOK();
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].message, MC::Msg_FileAction_CannotUseThisName());
    EXPECT_EQ(Alerts()[0].explanation, c.detail);
    EXPECT_TRUE(sheet_->isVisible());
    EXPECT_EQ(Names(temp_.Path()), Strings{c.from});
    // A refusal leaves the sheet open, so it is closed by hand. Otherwise the next round's Open
    // could find this one.
    sheet_->close();
    EXPECT_TRUE(Closed());
    fs::remove(Work(c.from));
  }
}

TEST_F(WinFileNameEditTest, EmptyNameWarnsFirstThenStaysOpenSilently) {
  Touch(Work("photo.jpg"));
  ASSERT_NE(Open("photo.jpg"), nullptr);
  Type(QString());
  // The empty name has lost "jpg", so the extension question comes first. Only by answering Change
  // does the test get as far as the empty name itself, which brings no second alert and no rename.
  dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Action; };  // Change
  PressOK();
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].message, MC::FillMsg(MC::Msg_FileName_DelExtension(), QStringLiteral("jpg")));
  EXPECT_TRUE(sheet_->isVisible());
  EXPECT_EQ(Names(temp_.Path()), Strings{"photo.jpg"});
}

TEST_F(WinFileNameEditTest, SetFileWithoutParentOrItemClosesUnshown) {
  Touch(Work("photo.jpg"));
  // Built directly because the test needs to pass a null parent and a missing file to SetFile
  // itself. Assigning sheet_ lets Closed() watch the object, and its success shows that SetFile
  // also gets the unused sheet deleted.
  sheet_ = new WinFileNameEdit(viewer_.Window());
  sheet_->SetFile(nullptr, MakeFile<OrvelFile>(Work("photo.jpg")), {});
  EXPECT_TRUE(Closed());
  sheet_ = new WinFileNameEdit(viewer_.Window());
  sheet_->SetFile(viewer_.Window(), MakeFile<OrvelFile>(Work("gone.jpg")), {});
  EXPECT_TRUE(Closed());
}

}  // namespace
