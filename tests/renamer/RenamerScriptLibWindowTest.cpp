// The script library window, opened from the file list's pop-up: it lists the library and
// deletes from it once asked; the pop-up is reloaded when it closes.
#include "RenamerWindowTestSupport.h"

namespace RenamerTest {
namespace {

using RenamerScriptLibWindowTest = RenamerWindowFixture;

QStringList Names(const QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

QStringList LibraryNames() {
  QStringList names;
  const auto library = RenamerMng::ScriptLibrary();
  for (int64_t i = 0; i < library->Count(); ++i) names << library->Key(i).ToString();
  return names;
}

// Chooses the pop-up's fourth script, then "リストを編集..." in the file list of a job, acts in the
// library window, and hands the file list and the name of the script chosen before to after
// once the library window has closed.
void InLibraryWindow(const std::function<void(RenamerUI_ScriptLibWindow&)>& act,
                     const std::function<void(RenamerUI_FileListWindow&, const QString&)>& after) {
  auto job = std::make_shared<Renamer>(std::vector<std::filesystem::path>{"/nowhere/a.jpg"});
  OnModal<RenamerUI_ScriptLibWindow> library([&](RenamerUI_ScriptLibWindow& w) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("リストを編集"));
    EXPECT_EQ(w.size(), QSize(402, 269));
    act(w);
  });
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    QComboBox* pop = Child<QComboBox>(w, "PopScripts");
    pop->setCurrentIndex(3);
    const QString chosen = pop->currentText();
    pop->setCurrentIndex(pop->count() - 1);
    after(w, chosen);
    w.close();
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
  EXPECT_TRUE(library.ran);
}

TEST_F(RenamerScriptLibWindowTest, WhileTheListIsEditedThePopUpNamesTheScriptInUse) {
  QString shown;
  InLibraryWindow(
      [&shown](RenamerUI_ScriptLibWindow& w) {
        auto* list = qobject_cast<QWidget*>(w.parent());
        ASSERT_NE(list, nullptr);
        shown = Child<QComboBox>(*list, "PopScripts")->currentText();
        w.close();
      },
      [&shown](RenamerUI_FileListWindow& w, const QString& chosen) {
        EXPECT_EQ(shown, chosen);
        EXPECT_EQ(Child<QComboBox>(w, "PopScripts")->currentText(), chosen);
      });
}

TEST_F(RenamerScriptLibWindowTest, DeleteAsksFirstKeepsTheCustomScriptAndTheMenuStaysOnItsScript) {
  InLibraryWindow(
      [this](RenamerUI_ScriptLibWindow& w) {
        QListWidget* names = Child<QListWidget>(w, "LBScripts");
        QPushButton* del = Child<QPushButton>(w, "PBDel");
        EXPECT_EQ(Names(names), LibraryNames());
        EXPECT_FALSE(del->isEnabled());
        del->click();  // nothing selected: nothing happens
        EXPECT_EQ(LibraryNames().size(), 12);
        // The file list's own entry cannot be deleted.
        const int custom = Names(names).indexOf(QStringLiteral("カスタム..."));
        ASSERT_GE(custom, 0);
        names->setCurrentRow(custom);
        EXPECT_FALSE(del->isEnabled());
        del->click();
        EXPECT_TRUE(LibraryNames().contains(QStringLiteral("カスタム...")));
        EXPECT_TRUE(dialogs_->alerts.empty());
        // Asked first: the default button (Return) keeps the script, the delete button removes it.
        names->setCurrentRow(0);
        ASSERT_TRUE(del->isEnabled());
        dialogs_->alertAnswers = {};
        del->click();
        ASSERT_EQ(dialogs_->alerts.size(), 1u);
        EXPECT_TRUE(dialogs_->alerts[0].message.contains(QStringLiteral("拡張子を小文字にする")));
        EXPECT_EQ(dialogs_->alerts[0].actionCaption, QStringLiteral("削除"));
        EXPECT_EQ(dialogs_->alerts[0].cancelCaption, QStringLiteral("キャンセル"));
        EXPECT_TRUE(dialogs_->alerts[0].destructive);
        dialogs_->alertAnswers = {AlertButton::Action};
        EXPECT_TRUE(LibraryNames().contains(QStringLiteral("拡張子を小文字にする")));
        EXPECT_EQ(Names(names), LibraryNames());
        del->click();
        EXPECT_EQ(dialogs_->alerts.size(), 2u);
        EXPECT_FALSE(LibraryNames().contains(QStringLiteral("拡張子を小文字にする")));
        EXPECT_EQ(Names(names), LibraryNames());
        Click(w, "PushButton1");
      },
      [](RenamerUI_FileListWindow& w, const QString& chosen) {
        EXPECT_EQ(LibraryNames().size(), 11);
        EXPECT_EQ(LibraryNames().last(), QStringLiteral("カスタム..."));
        EXPECT_EQ(LibraryScript(QStringLiteral("カスタム...")), QStringLiteral("[ファイル名]"));
        // The script chosen before is still the one shown and applied.
        EXPECT_EQ(Child<QComboBox>(w, "PopScripts")->currentText(), chosen);
        EXPECT_EQ(Text(w, "STScript"), LibraryScript(chosen));
        EXPECT_EQ(w.LinkedRenamer()->Script(), LibraryScript(chosen));
      });
}

TEST_F(RenamerScriptLibWindowTest, DeletingEverythingLeavesOnlyTheCustomScriptNoSampleComesBack) {
  InLibraryWindow(
      [this](RenamerUI_ScriptLibWindow& w) {
        QListWidget* names = Child<QListWidget>(w, "LBScripts");
        dialogs_->answerAlert = [](const AlertRequest&) { return AlertButton::Action; };
        while (names->count() > 1) {
          names->setCurrentRow(0);
          Click(w, "PBDel");
        }
        EXPECT_EQ(Names(names), QStringList{"カスタム..."});
        w.close();  // the close box keeps the deletions too
      },
      [](RenamerUI_FileListWindow& w, const QString&) {
        EXPECT_EQ(LibraryNames(), QStringList{"カスタム..."});
        EXPECT_EQ(PopupTexts(w), (QStringList{"カスタム...", QString(), "リストを編集..."}));
        EXPECT_EQ(Text(w, "STScript"), QStringLiteral("[ファイル名]"));
      });
}

}  // namespace
}  // namespace RenamerTest
