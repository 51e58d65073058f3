// The script library window, opened from the file list's pop-up: it lists the library and
// deletes from it at once; the pop-up is reloaded when it closes.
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

// Chooses "リストを編集..." in the file list of a job, acts in the library window, and hands the
// file list to after once the library window has closed.
void InLibraryWindow(const std::function<void(RenamerUI_ScriptLibWindow&)>& act,
                     const std::function<void(RenamerUI_FileListWindow&)>& after) {
  auto job = std::make_shared<Renamer>(std::vector<std::filesystem::path>{"/nowhere/a.jpg"});
  OnModal<RenamerUI_ScriptLibWindow> library([&](RenamerUI_ScriptLibWindow& w) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("リストを編集"));
    EXPECT_EQ(w.size(), QSize(402, 269));
    act(w);
  });
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    QComboBox* pop = Child<QComboBox>(w, "PopScripts");
    pop->setCurrentIndex(3);
    pop->setCurrentIndex(pop->count() - 1);
    after(w);
    w.close();
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
  EXPECT_TRUE(library.ran);
}

TEST_F(RenamerScriptLibWindowTest, DeleteRemovesTheSelectedNameAtOnceAndTheCustomScriptComesBack) {
  InLibraryWindow(
      [](RenamerUI_ScriptLibWindow& w) {
        QListWidget* names = Child<QListWidget>(w, "LBScripts");
        QPushButton* del = Child<QPushButton>(w, "PBDel");
        EXPECT_EQ(Names(names), LibraryNames());
        EXPECT_FALSE(del->isEnabled());
        del->click();  // nothing selected: nothing happens
        EXPECT_EQ(LibraryNames().size(), 12);
        const int custom = Names(names).indexOf(QStringLiteral("カスタム..."));
        ASSERT_GE(custom, 0);
        names->setCurrentRow(custom);
        EXPECT_TRUE(del->isEnabled());
        del->click();
        EXPECT_FALSE(LibraryNames().contains(QStringLiteral("カスタム...")));
        EXPECT_EQ(Names(names), LibraryNames());
        names->setCurrentRow(0);
        del->click();
        EXPECT_FALSE(LibraryNames().contains(QStringLiteral("拡張子を小文字にする")));
        Click(w, "PushButton1");
      },
      [](RenamerUI_FileListWindow& w) {
        EXPECT_EQ(LibraryNames().size(), 11);
        EXPECT_EQ(LibraryNames().last(), QStringLiteral("カスタム..."));
        EXPECT_EQ(LibraryScript(QStringLiteral("カスタム...")), QStringLiteral("[ファイル名]"));
        // Row 0 is applied again, whatever was chosen before.
        EXPECT_EQ(Child<QComboBox>(w, "PopScripts")->currentIndex(), 0);
        EXPECT_EQ(Text(w, "STScript"), QStringLiteral("[ファイル名][を小文字にする]"));
        EXPECT_EQ(w.LinkedRenamer()->Script(), QStringLiteral("[ファイル名][を小文字にする]"));
      });
}

TEST_F(RenamerScriptLibWindowTest, DeletingEverythingLeavesOnlyTheCustomScriptNoSampleComesBack) {
  InLibraryWindow(
      [](RenamerUI_ScriptLibWindow& w) {
        QListWidget* names = Child<QListWidget>(w, "LBScripts");
        while (names->count() > 0) {
          names->setCurrentRow(0);
          Click(w, "PBDel");
        }
        EXPECT_EQ(RenamerMng::ScriptLibrary()->Count(), 0);
        w.close();  // the close box keeps the deletions too
      },
      [](RenamerUI_FileListWindow& w) {
        EXPECT_EQ(LibraryNames(), QStringList{"カスタム..."});
        EXPECT_EQ(PopupTexts(w), (QStringList{"カスタム...", QString(), "リストを編集..."}));
        EXPECT_EQ(Text(w, "STScript"), QStringLiteral("[ファイル名]"));
      });
}

}  // namespace
}  // namespace RenamerTest
