// The script editor: the live check, the keyword palettes, and what preview, OK, Cancel and the
// close box leave in the job and the file list behind it.
#include "RenamerWindowTestSupport.h"

#include "widgets/AppResources.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

namespace RenamerTest {
namespace {

// LiveCheck is called on the class, so no window is needed. An empty script gives a null icon and
// no message. The number after "at:" is a character offset into the script: "[ファイル名]" is 7
// characters long, so the unknown element behind it is reported at 7, and "[ファイル名" breaks off
// after 6, where the missing bracket is reported.
TEST(RenamerEditorCheckTest, TheLiveCheckShowsTheCompilersVerdict) {
  const struct {
    const char* script;
    QImage icon;
    const char* message;
  } cases[] = {
      {"", QImage(), ""},
      {"[ファイル名][の数字部分]", AppResources::RenamerUI_ImgOK16(),
       "構文は適切です。「プレビュー」ボタンで適用結果をプレビューできます。"},
      {"[xyz]", AppResources::RenamerUI_ImgWarn16(), "不明な要素です : xyz at: 0"},
      {"[ファイル名][xyz]", AppResources::RenamerUI_ImgWarn16(), "不明な要素です : xyz at: 7"},
      {"[ファイル名", AppResources::RenamerUI_ImgStop16(), "]がありません at: 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const RenamerUI_Editor::Check check = RenamerUI_Editor::LiveCheck(QString::fromUtf8(c.script));
    EXPECT_EQ(check.icon, c.icon);
    EXPECT_EQ(check.message, QString::fromUtf8(c.message));
  }
}

using RenamerEditorTest = RenamerWindowFixture;

// Mouse events straight to the list's viewport, as a user's clicks arrive.
void Send(QListWidget* list, const QPoint& at, std::initializer_list<QEvent::Type> types) {
  for (QEvent::Type type : types) {
    // On a release Qt reports the buttons still held, which no longer include the one let go; on a
    // press and a double click the left button counts as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // Item views get their mouse events through the viewport, so the point is in viewport
    // coordinates, the same ones that itemAt and visualItemRect use.
    QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
  }
}
void ClickAt(QListWidget* list, const QPoint& at) {
  Send(list, at, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}
void DoubleClickAt(QListWidget* list, const QPoint& at) {
  // Qt replaces the second press of a double click with MouseButtonDblClick, so the sequence has
  // two releases but one plain press.
  Send(list, at, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                  QEvent::MouseButtonRelease});
}

// Shows the editor and waits until the palette has laid out its rows, so that clicks find them.
void ShowLaidOut(RenamerUI_Editor& editor, QListWidget* palette) {
  // Rows may have no valid rectangle until the window is up and laid out, so both waits come
  // before any click. The palette needs at least one row.
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  ASSERT_TRUE(TestSupport::PumpUntil([&] { return palette->visualItemRect(palette->item(0)).isValid(); }));
}

QStringList Keywords(const QListWidget* palette) {
  QStringList keywords;
  for (int i = 0; i < palette->count(); ++i) keywords << palette->item(i)->text();
  return keywords;
}

TEST_F(RenamerEditorTest, ThePalettesHoldTheirKeywordsAndShowTheHelpOfTheSelectedRow) {
  RenamerUI_Editor editor;
  QListWidget* palettes[] = {Child<QListWidget>(editor, "ListBox1"), Child<QListWidget>(editor, "ListBox2"),
                             Child<QListWidget>(editor, "ListBox3")};
  ShowLaidOut(editor, palettes[2]);
  const int counts[] = {8, 9, 6};
  const char* firsts[] = {"[連番:001から]", "[の左:3文字]", "[を取出す]"};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    ASSERT_EQ(palettes[p]->count(), counts[p]);
    EXPECT_EQ(palettes[p]->item(0)->text(), QString::fromUtf8(firsts[p]));
    QStringList fromTable;
    for (const RenamerUI_Editor::PaletteRow& row : RenamerUI_Editor::PaletteRows(p)) fromTable << row.keyword;
    EXPECT_EQ(Keywords(palettes[p]), fromTable);
  }
  for (const QString& keyword : Keywords(palettes[2]))
    EXPECT_FALSE(keyword.contains(QStringLiteral("を確定する")) || keyword.contains(QStringLiteral("を半角にする")));

  QPlainTextEdit* help = Child<QPlainTextEdit>(editor, "EFDesc");
  palettes[0]->setCurrentRow(4);  // "[ファイルサイズ:KB単位]": its help has line breaks
  EXPECT_TRUE(help->toPlainText().startsWith(QStringLiteral("ファイルのサイズを返します。\n[ファイルサイズ:KB単位]")));
  EXPECT_FALSE(help->toPlainText().contains(QLatin1Char('\r')));
  palettes[0]->setCurrentRow(3);  // "[拡張子]" has no help
  EXPECT_EQ(palettes[0]->currentItem()->text(), QStringLiteral("[拡張子]"));
  // The help of the row chosen before must be cleared, not left standing beside a row that has
  // none.
  EXPECT_TRUE(help->toPlainText().isEmpty());

  // A click and a double click below the last row change neither the help nor the script.
  palettes[2]->setCurrentRow(palettes[2]->count() - 1);
  const QString shownHelp = help->toPlainText();
  ASSERT_FALSE(shownHelp.isEmpty());
  const QPoint below(10, palettes[2]->viewport()->height() - 3);
  ASSERT_FALSE(palettes[2]->itemAt(below));
  ClickAt(palettes[2], below);
  DoubleClickAt(palettes[2], below);
  EXPECT_EQ(help->toPlainText(), shownHelp);
  EXPECT_TRUE(Child<QPlainTextEdit>(editor, "EFScript")->toPlainText().isEmpty());

  // A row drags its keyword as plain text.
  const QModelIndex row = palettes[1]->model()->index(5, 0);
  // mimeData hands its object to the caller, hence the unique_ptr. Row 5 of the second palette is
  // its sixth keyword, "[の前]".
  std::unique_ptr<QMimeData> drag(palettes[1]->model()->mimeData({row}));
  ASSERT_TRUE(drag);
  EXPECT_TRUE(drag->hasFormat(QStringLiteral("text/plain")));
  EXPECT_EQ(drag->text(), QStringLiteral("[の前]"));
}

TEST_F(RenamerEditorTest, ADoubleClickReplacesTheScriptsSelectionWithTheKeyword) {
  RenamerUI_Editor editor;
  ShowLaidOut(editor, Child<QListWidget>(editor, "ListBox2"));
  QPlainTextEdit* script = Child<QPlainTextEdit>(editor, "EFScript");
  script->setPlainText(QStringLiteral("[ファイル名]"));
  script->selectAll();
  QListWidget* selectors = Child<QListWidget>(editor, "ListBox2");
  // Found by its text, not by a fixed row; indexOf gives -1 for a missing keyword, which the next
  // line stops.
  const int row = Keywords(selectors).indexOf(QStringLiteral("[の前]"));
  ASSERT_GE(row, 0);
  selectors->setCurrentRow(row);
  DoubleClickAt(selectors, selectors->visualItemRect(selectors->item(row)).center());
  EXPECT_EQ(script->toPlainText(), QStringLiteral("[の前]"));
  // The check ran on the new text: a selector alone compiles.
  EXPECT_EQ(Text(editor, "STErrMsg"), RenamerUI_Editor::LiveCheck(QStringLiteral("[の前]")).message);
  // With nothing selected in the area the keyword goes in at the caret.
  QTextCursor end = script->textCursor();
  end.movePosition(QTextCursor::End);
  // textCursor returned a copy, so moving it does nothing to the text area until it is set back.
  script->setTextCursor(end);
  DoubleClickAt(selectors, selectors->visualItemRect(selectors->item(row)).center());
  EXPECT_EQ(script->toPlainText(), QStringLiteral("[の前][の前]"));
}

// Opens the file list of a job over "photo.jpg" and "x.jpg", starts the editor from it and runs
// inEditor there, then afterList in the file list once the editor has closed.
class EditorFlow {
 public:
  // The whole flow runs inside the constructor; the object has no use afterwards. Both handlers
  // are installed before the list window opens, because OpenFileListWindow and the click on
  // PushButton1 return only when their windows have closed. Control goes from the list's handler
  // to the editor's, then back to the list's for afterList.
  EditorFlow(std::shared_ptr<Renamer> job, std::function<void(RenamerUI_Editor&, RenamerUI_FileListWindow&)> inEditor,
             std::function<void(RenamerUI_FileListWindow&)> afterList)
      : job_(std::move(job)) {
    OnModal<RenamerUI_Editor> editor([&](RenamerUI_Editor& e) {
      EXPECT_EQ(e.windowTitle(), QStringLiteral("ファイル名を編集"));
      EXPECT_EQ(e.size(), QSize(646, 372));
      inEditor(e, *list_);
    });
    OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
      // Set before the click on PushButton1, since the editor's handler dereferences it.
      list_ = &w;
      // Gives each flow the same starting script, also when the job is reused from an earlier flow
      // that left another one.
      w.ChangeScript(QStringLiteral("[ファイル名]「photo」"));
      Click(w, "PushButton1");
      afterList(w);
      // Closes the list without renaming, so the file keeps its old name for a next flow.
      Click(w, "PushButton4");
    });
    job_->OpenFileListWindow();
    // Without these two checks a window that failed to open would pass the test, as the checks in
    // its handler would not have run.
    EXPECT_TRUE(list.ran);
    EXPECT_TRUE(editor.ran);
  }

 private:
  std::shared_ptr<Renamer> job_;
  RenamerUI_FileListWindow* list_ = nullptr;
};

void SetScript(RenamerUI_Editor& editor, const QString& text) {
  Child<QPlainTextEdit>(editor, "EFScript")->setPlainText(text);
}

// Both rounds share one job, so the second also shows that the first cancel left it usable. The
// names follow from the script: "a.jpg" plus "photo" is "a.jpgphoto", which lacks the extension
// jpg, so ".jpg" is added.
TEST_F(RenamerEditorTest, PreviewChangesTheListBehindAndCancelRestoresTheOpeningScript) {
  auto job = std::make_shared<Renamer>(Files({"a.jpg"}));
  const QString opening = QStringLiteral("[ファイル名]「photo」");
  // Cancel by its button and by Escape, its key.
  const std::function<void(RenamerUI_Editor&)> cancels[] = {
      [](RenamerUI_Editor& e) { Click(e, "PushButton3"); },
      [](RenamerUI_Editor& e) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&e, &escape);
      },
  };
  for (const auto& cancel : cancels) {
    EditorFlow flow(
        job,
        [&](RenamerUI_Editor& e, RenamerUI_FileListWindow& list) {
          EXPECT_EQ(Child<QPlainTextEdit>(e, "EFScript")->toPlainText(), opening);
          EXPECT_EQ(Text(e, "STErrMsg"), RenamerUI_Editor::LiveCheck(opening).message);
          // Differs from the opening script in one letter's case, so the preview works only if
          // scripts are compared case-sensitively.
          SetScript(e, QStringLiteral("[ファイル名]「Photo」"));
          Click(e, "PushButton2");
          EXPECT_TRUE(e.isVisible());
          EXPECT_EQ(ListedNames(list), QStringList{"a.jpg > a.jpgPhoto.jpg"});
          cancel(e);
        },
        [&](RenamerUI_FileListWindow& list) {
          EXPECT_EQ(job->Script(), opening);
          EXPECT_EQ(ListedNames(list), QStringList{"a.jpg > a.jpgphoto.jpg"});
          // A cancelled preview does not reach the library: the custom script still has the value
          // it starts with.
          EXPECT_EQ(LibraryScript(QStringLiteral("カスタム...")), QStringLiteral("[ファイル名]"));
        });
  }
}

// OK stores the text in the job and under the custom entry of the library, and the list then shows
// that entry as chosen. The text must arrive unchanged, whether or not it compiles; the unclosed
// bracket leaves the row with an empty new name.
TEST_F(RenamerEditorTest, OkHandsOverTheEditExactlyAndTheListTakesItAsTheCustomScript) {
  auto job = std::make_shared<Renamer>(Files({"a.jpg"}));
  const struct {
    const char* edit;
    const char* listed;
  } cases[] = {
      {"[ファイル名]「Photo」", "a.jpg > a.jpgPhoto.jpg"},  // only the letter case differs
      {"[ファイル名", "a.jpg > "},                          // a script with errors is handed over too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    const QString edit = QString::fromUtf8(c.edit);
    EditorFlow flow(
        job,
        [&](RenamerUI_Editor& e, RenamerUI_FileListWindow&) {
          SetScript(e, edit);
          Click(e, "PushButton1");
        },
        [&](RenamerUI_FileListWindow& list) {
          EXPECT_EQ(job->Script(), edit);
          EXPECT_EQ(LibraryScript(QStringLiteral("カスタム...")), edit);
          EXPECT_EQ(Text(list, "STScript"), edit);
          EXPECT_EQ(Child<QComboBox>(list, "PopScripts")->currentText(), QStringLiteral("カスタム..."));
          EXPECT_EQ(ListedNames(list), QStringList{QString::fromUtf8(c.listed)});
        });
  }
}

// Three scripts tell the outcomes apart: the opening one would mean the close box acted as Cancel,
// "c" would mean it acted as OK, and "b" shows that the last preview stands.
TEST_F(RenamerEditorTest, TheCloseBoxAfterAPreviewKeepsThePreviewedScript) {
  auto job = std::make_shared<Renamer>(Files({"a.jpg"}));
  const QString previewed = QStringLiteral("[文字列:b]");
  EditorFlow flow(
      job,
      [&](RenamerUI_Editor& e, RenamerUI_FileListWindow&) {
        SetScript(e, previewed);
        Click(e, "PushButton2");
        SetScript(e, QStringLiteral("[文字列:c]"));
        e.close();
      },
      [&](RenamerUI_FileListWindow& list) {
        EXPECT_EQ(job->Script(), previewed);
        EXPECT_EQ(ListedNames(list), QStringList{"a.jpg > b.jpg"});
        EXPECT_EQ(LibraryScript(QStringLiteral("カスタム...")), previewed);
      });
}

}  // namespace
}  // namespace RenamerTest
