// The file list window of a rename job: what the list and its status show, the library pop-up,
// saving a script, the keep-extension box, and running or cancelling the rename.
#include "RenamerWindowTestSupport.h"

#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "support/TestSupport.h"
#include "widgets/AppResources.h"

#include <QSignalSpy>

#include <cerrno>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace RenamerTest {
namespace {

using Status = RenamerFileListModel::Status;

// Changes the last dot-separated part of the name to lower case: "A.JPG" has the parts A and JPG,
// and the result is "A.jpg". It must equal the first script of the library, which is what the
// window starts with.
const QString kLowerExtension = QStringLiteral("[ファイル名][の指定文字列以外:.][の最後の要素][を小文字にする]");

// A job over files that need not exist, each entry given diagnostics of these types.
std::shared_ptr<Renamer> FakeJob(const std::vector<std::vector<int64_t>>& types) {
  // The outer index is the row, and the inner lists are diagnostic types in the order reported. An
  // empty inner list is an entry without diagnostics; {0} is an entry with one of type 0, and both
  // count as free of errors.
  auto job = std::make_shared<Renamer>();
  for (size_t i = 0; i < types.size(); ++i) {
    job->AddFile(fs::path("/nowhere") / ("f" + std::to_string(i)));
    for (int64_t type : types[i])
      job->GetEntryAtIndex(static_cast<int64_t>(i))->ReportError(RenamerError(type, 0, QStringLiteral("t%1").arg(type)));
  }
  return job;
}

// Errors count the rows with a warning or worse; rows with notices only are counted only when
// notices are the worst there is.
TEST(RenamerFileListStatusTest, TheListStatusTakesTheWorstTypeAndCountsTheRowsOfItsKind) {
  // The first three texts follow a row count. The worst type in the job picks which one: 2 gives
  // warn, 3 gives stop, 1 gives info.
  const QString warn = QStringLiteral("項目でエラーが検出されました。そのまま実行して問題がないか、リストを確認してください。");
  const QString stop = QStringLiteral("項目でエラーが検出されました。×アイコンの項目にはスクリプトの適用ができません。");
  const QString info = QStringLiteral("項目が補足情報を出力しました。念のためリストを確認してください。");
  const QString none = QStringLiteral("エラーはありません");
  // In {{1}, {3}, {2}, {1, 0}, {3}} the worst type is 3, and rows 1, 2 and 4 hold a 2 or a 3, so
  // the count is 3. A row counts once however many diagnostics it has: {2, 3} adds one.
  const struct {
    std::vector<std::vector<int64_t>> types;
    Status status;
  } cases[] = {
      {{}, {0, none}},
      {{{}, {}}, {0, none}},
      {{{1}, {2}, {}}, {2, QStringLiteral("1") + warn}},
      {{{1}, {}, {2, 3}, {0}}, {3, QStringLiteral("1") + stop}},
      {{{1}, {3}, {2}, {1, 0}, {3}}, {3, QStringLiteral("3") + stop}},
      {{{1}, {1, 0}}, {1, QStringLiteral("2") + info}},
      {{{0}}, {0, none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status.message.toStdString());
    const auto job = FakeJob(c.types);
    EXPECT_EQ(RenamerFileListModel::ListStatus(*job), c.status);
  }
}

TEST(RenamerFileListStatusTest, EachRowShowsTheIconOfItsWorstTypeAndTheNames) {
  // The worst types of the rows are none, 1, 2, 3 and 0, in that order, and the first and last
  // share the OK icon.
  const auto job = FakeJob({{}, {1, 0}, {2, 1}, {3, 2}, {0}});
  RenamerFileListModel model;
  model.Reload(job.get());
  ASSERT_EQ(model.rowCount(), 5);
  ASSERT_EQ(model.columnCount(), 3);
  const QImage icons[] = {AppResources::RenamerUI_ImgOK16(), AppResources::RenamerUI_ImgInfo16(),
                          AppResources::RenamerUI_ImgWarn16(), AppResources::RenamerUI_ImgStop16(),
                          AppResources::RenamerUI_ImgOK16()};
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(model.index(r, 0).data(Qt::DecorationRole).value<QImage>(), icons[r]);
    EXPECT_TRUE(model.index(r, 0).data().toString().isEmpty());
    EXPECT_EQ(model.index(r, 1).data().toString(), QStringLiteral("f%1").arg(r));
  }
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("エラー"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("適用後"));
  // The larger icons are picked by type, so this order is the scale itself: 0 fine, 1 notice, 2
  // warning, 3 stop.
  const QImage large[] = {AppResources::RenamerUI_ImgOk(), AppResources::RenamerUI_ImgInfo(),
                          AppResources::RenamerUI_ImgWarn(), AppResources::RenamerUI_ImgStop()};
  for (int type = 0; type < 4; ++type) EXPECT_EQ(RenamerFileListModel::StatusIcon(type), large[type]) << type;
}

TEST(RenamerFileListStatusTest, AnEntryShowsItsMostSevereDiagnosticTheFirstReportedAmongEquals) {
  auto entry = std::make_shared<RenamerEntry>(fs::path("/nowhere/a"));
  EXPECT_EQ(RenamerFileListModel::EntryStatus(*entry), (Status{0, QStringLiteral("この項目にエラーはありません。")}));
  // Reported in the order 2, 3, 1, 3: a later diagnostic replaces the one shown only if its type
  // is higher, so the second 3 does not displace the first.
  entry->ReportError(RenamerError(2, 0, QStringLiteral("w")));
  entry->ReportError(RenamerError(3, 0, QStringLiteral("first stop")));
  entry->ReportError(RenamerError(1, 0, QStringLiteral("i")));
  entry->ReportError(RenamerError(3, 0, QStringLiteral("second stop")));
  EXPECT_EQ(RenamerFileListModel::EntryStatus(*entry), (Status{3, QStringLiteral("first stop")}));
}

using RenamerFileListTest = RenamerWindowFixture;

TEST_F(RenamerFileListTest, OpensOnTheFirstLibraryScriptWithThePopupAndTheRefreshTask) {
  const auto files = Files({"A.JPG", "B.JPG", "C.JPG"});
  auto job = std::make_shared<Renamer>(files);
  // Drops the rows logged so far, so that the log read after closing holds this window's run.
  log_.Take();
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("ファイル名の一括変更"));
    EXPECT_EQ(w.size(), QSize(543, 462));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList expected;
    const auto library = RenamerMng::ScriptLibrary();
    // The pop-up must repeat the library in its own order, followed by a blank separator and the
    // entry for editing the list. With twelve scripts those two sit at 12 and 13.
    for (int64_t i = 0; i < library->Count(); ++i) expected << library->Key(i).ToString();
    ASSERT_EQ(expected.size(), 12);  // the eleven samples and the custom script
    EXPECT_EQ(expected.last(), QStringLiteral("カスタム..."));
    EXPECT_EQ(LibraryScript(QStringLiteral("カスタム...")), QStringLiteral("[ファイル名]"));
    expected << QString() << QStringLiteral("リストを編集...");
    EXPECT_EQ(PopupTexts(w), expected);
    QComboBox* pop = Child<QComboBox>(w, "PopScripts");
    EXPECT_EQ(pop->currentIndex(), 0);
    EXPECT_EQ(pop->itemData(12).toString(), QString());  // the separator
    EXPECT_EQ(pop->itemData(13).toString(), QStringLiteral("editlist"));
    EXPECT_EQ(Text(w, "STScript"), kLowerExtension);
    EXPECT_EQ(ListedNames(w), (QStringList{"A.JPG > A.jpg", "B.JPG > B.jpg", "C.JPG > C.jpg"}));
    EXPECT_EQ(Text(w, "STErr"), QStringLiteral("エラーはありません"));
    EXPECT_EQ(w.ErrStateIcon(), AppResources::RenamerUI_ImgOk());
    Click(w, "PushButton4");
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
  const QStringList rows = log_.Take(QStringLiteral("Task:ファイル名の一括編集：リストの更新"));
  // Exactly one run: opening the window must not compute the list twice.
  EXPECT_EQ(rows, (QStringList{"Task:ファイル名の一括編集：リストの更新|Run",
                               "Task:ファイル名の一括編集：リストの更新|Finished:ErrCode=0"}));
  for (const fs::path& file : files) EXPECT_TRUE(fs::exists(file)) << file;  // cancelled
}

TEST_F(RenamerFileListTest, ARowShowsItsOwnStatusUntilTheSelectionGoes) {
  auto job = std::make_shared<Renamer>(Files({"a.jpg", "b.jpg", "c.jpg"}));
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    // Reported straight to the entry; the list takes it up in UpdateList. The three diagnostics
    // sit on one row, so the count in the text is 1, while the row's own status is the first of
    // the two stops.
    job->GetEntryAtIndex(1)->ReportError(RenamerError(2, 0, QStringLiteral("warned")));
    job->GetEntryAtIndex(1)->ReportError(RenamerError(3, 0, QStringLiteral("stopped")));
    job->GetEntryAtIndex(1)->ReportError(RenamerError(3, 0, QStringLiteral("stopped again")));
    w.UpdateList();
    const QString listWide = QStringLiteral("1項目でエラーが検出されました。×アイコンの項目にはスクリプトの適用ができません。");
    EXPECT_EQ(Text(w, "STErr"), listWide);
    QTableView* files = Child<QTableView>(w, "LBFiles");
    files->selectRow(1);
    EXPECT_EQ(Text(w, "STErr"), QStringLiteral("stopped"));
    EXPECT_EQ(w.ErrStateIcon(), AppResources::RenamerUI_ImgStop());
    files->selectRow(0);
    EXPECT_EQ(Text(w, "STErr"), QStringLiteral("この項目にエラーはありません。"));
    EXPECT_EQ(w.ErrStateIcon(), AppResources::RenamerUI_ImgOk());
    // With no row selected the status goes back to that of the whole list, icon included.
    files->clearSelection();
    EXPECT_EQ(Text(w, "STErr"), listWide);
    EXPECT_EQ(w.ErrStateIcon(), AppResources::RenamerUI_ImgStop());
    w.close();
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
}

TEST_F(RenamerFileListTest, SavingAddsOrReplacesTheNamedScriptAndTheMenuStaysOnIt) {
  auto job = std::make_shared<Renamer>(Files({"a.jpg"}));
  const QString upper = QStringLiteral("[ファイル名][の左:1文字][を大文字にする]");
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    QComboBox* pop = Child<QComboBox>(w, "PopScripts");
    pop->setCurrentIndex(2);
    ASSERT_EQ(pop->currentText(), QStringLiteral("大文字で始める"));
    EXPECT_EQ(job->Script(), upper);
    EXPECT_EQ(ListedNames(w), QStringList{"a.jpg > A.jpg"});
    // Handed out in this order to the three clicks on PBSave below: a new name, a name already in
    // the library, and an empty one.
    dialogs_->textAnswers = {QStringLiteral("mine"), QStringLiteral("すべてを小文字にする"), QString()};
    Click(w, "PBSave");
    ASSERT_EQ(dialogs_->textAsks.size(), 1u);
    EXPECT_EQ(dialogs_->textAsks[0].defaultText, QStringLiteral("大文字で始めるのコピー"));
    EXPECT_EQ(dialogs_->textAsks[0].prompt, QStringLiteral("名前"));
    EXPECT_EQ(LibraryScript(QStringLiteral("mine")), upper);
    EXPECT_TRUE(PopupTexts(w).contains(QStringLiteral("mine")));
    // The list still shows what the saved script does, and the menu names it.
    EXPECT_EQ(pop->currentText(), QStringLiteral("mine"));
    EXPECT_EQ(job->Script(), upper);
    EXPECT_EQ(Text(w, "STScript"), upper);
    EXPECT_EQ(ListedNames(w), QStringList{"a.jpg > A.jpg"});
    // An existing name is replaced in its place.
    const int64_t count = RenamerMng::ScriptLibrary()->Count();
    // The count was taken after "mine" went in, so it must hold through both the replacement and
    // the empty answer. The replaced script stays at index 1.
    Click(w, "PBSave");
    EXPECT_EQ(LibraryScript(QStringLiteral("すべてを小文字にする")), upper);
    EXPECT_EQ(pop->currentText(), QStringLiteral("すべてを小文字にする"));
    EXPECT_EQ(job->Script(), upper);
    EXPECT_EQ(RenamerMng::ScriptLibrary()->Key(1).ToString(), QStringLiteral("すべてを小文字にする"));
    // An empty answer saves nothing.
    Click(w, "PBSave");
    EXPECT_EQ(RenamerMng::ScriptLibrary()->Count(), count);
    w.close();
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
}

TEST_F(RenamerFileListTest, ReopensOnTheScriptLastChosenAlsoAfterARestart) {
  const QString upper = QStringLiteral("[ファイル名][の左:1文字][を大文字にする]");
  for (const char* open : {"choosing", "again", "after a restart"}) {
    SCOPED_TRACE(open);
    // A new job in each round, so the script can only come from the choice remembered outside it.
    auto job = std::make_shared<Renamer>(Files({"a.jpg"}));
    OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
      QComboBox* pop = Child<QComboBox>(w, "PopScripts");
      // The first round makes the choice; the others must find it already made.
      if (std::string(open) == "choosing") pop->setCurrentIndex(2);
      EXPECT_EQ(pop->currentText(), QStringLiteral("大文字で始める"));
      EXPECT_EQ(job->Script(), upper);
      EXPECT_EQ(ListedNames(w), QStringList{"a.jpg > A.jpg"});
      w.close();
    });
    job->OpenFileListWindow();
    EXPECT_TRUE(list.ran);
    // Saving and then initialising again stands for a restart before the third round. The order
    // matters: what is not saved first cannot be read back.
    if (std::string(open) == "again") {
      RenamerMng::SaveRenamerMng();
      RenamerMng::InitRenamerMng();
    }
  }
}

TEST_F(RenamerFileListTest, UntickingTheKeepExtensionBoxRecomputesEveryNameAtOnce) {
  auto job = std::make_shared<Renamer>(Files({"a.jpg", "b.jpg"}));
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    // "a.jpg" plus ".png" is "a.jpg.png". With the box ticked, its extension png does not match
    // jpg, so ".jpg" is added; without the tick the script's result stands.
    w.ChangeScript(QStringLiteral("[ファイル名]「.png」"));
    EXPECT_EQ(ListedNames(w), (QStringList{"a.jpg > a.jpg.png.jpg", "b.jpg > b.jpg.png.jpg"}));
    // click() acts like a user and sends the clicked signal. The script stays the same, so the
    // names must be recomputed on account of the box alone.
    Child<QCheckBox>(w, "CBShouldSaveExtension")->click();
    EXPECT_FALSE(job->ShouldSaveExtension);
    EXPECT_EQ(ListedNames(w), (QStringList{"a.jpg > a.jpg.png", "b.jpg > b.jpg.png"}));
    w.close();
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
}

// Needs a file system that tells letter case apart, since B.JPG and B.jpg are in the folder
// together.
TEST_F(RenamerFileListTest, RunRenamesAsListedAndTellsOfANameTakenMeanwhile) {
  const auto files = Files({"A.JPG", "B.JPG", "C.JPG"});
  const fs::path folder = files[0].parent_path();
  auto job = std::make_shared<Renamer>(files);
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    EXPECT_EQ(ListedNames(w), (QStringList{"A.JPG > A.jpg", "B.JPG > B.jpg", "C.JPG > C.jpg"}));
    // Made after the names were computed, so the list knows nothing of it and the conflict first
    // appears during the rename. The temporary stream closes at the end of the statement, so the
    // file is complete before the click.
    std::ofstream(folder / "B.jpg") << "someone else's";
    Click(w, "PushButton3");
  });
  job->OpenFileListWindow();
  ASSERT_TRUE(list.ran);
  EXPECT_TRUE(fs::exists(folder / "A.jpg"));
  EXPECT_TRUE(fs::exists(folder / "C.jpg"));
  EXPECT_FALSE(fs::exists(folder / "A.JPG"));
  std::string kept;
  // Reading with >> stops at the first space, so "someone" is what an untouched file gives.
  std::ifstream(folder / "B.jpg") >> kept;
  EXPECT_EQ(kept, "someone");
  EXPECT_TRUE(fs::exists(folder / "B.JPG"));
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("ファイル名の一括変更に失敗しました"));
  // A single failure is told in the explanation itself, as path, new name and the system's reason;
  // several are told as a count and a list.
  EXPECT_EQ(dialogs_->alerts[0].explanation, TextFileIO::PathText(folder / "B.JPG") + QStringLiteral(" → B.jpg: ") +
                                                 TextFileIO::ErrnoText(EEXIST));
  EXPECT_EQ(dialogs_->alerts[0].actionCaption, QStringLiteral("OK"));
  EXPECT_TRUE(dialogs_->alerts[0].cancelCaption.isEmpty());
  EXPECT_EQ(dialogs_->alerts[0].iconIndex, ModMessage::kErrorIcon);
}

// Rows the job cannot rename are left, and the end of the run says how many and why.
TEST_F(RenamerFileListTest, RunTellsHowManyRowsWereLeftAndWhy) {
  const fs::path folder = MakeFolder("Photos");
  std::vector<fs::path> files;
  for (int i = 0; i < 30; ++i) {
    files.push_back(folder / ("p" + std::to_string(i) + ".jpg"));
    std::ofstream(files.back()) << i;
  }
  auto job = std::make_shared<Renamer>(files);
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    // A constant name: the first row takes same.jpg, and the 29 behind it get the diagnostic for a
    // repeated name and are blocked.
    w.ChangeScript(QStringLiteral("「same」"));
    Click(w, "PushButton3");
  });
  job->OpenFileListWindow();
  ASSERT_TRUE(list.ran);
  EXPECT_TRUE(fs::exists(folder / "same.jpg"));
  EXPECT_FALSE(fs::exists(files[0]));
  for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(fs::exists(files[i])) << files[i];
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("ファイル名の一括変更に失敗しました"));
  EXPECT_EQ(dialogs_->alerts[0].explanation, QStringLiteral("29項目を処理できませんでした"));
  QStringList left;
  // Starts at 1 because row 0 was renamed. The items keep the job's order and give the row's own
  // diagnostic as the reason, in place of a system error.
  for (size_t i = 1; i < files.size(); ++i)
    left << TextFileIO::PathText(files[i]) + QStringLiteral(": 他の項目と同じ名前になります");
  EXPECT_EQ(dialogs_->alerts[0].items, left);
}

// Many renames refused at once (a read-only folder) are one alert of the usual size: the count,
// then every file with the system's words in the alert's scrolling list.
TEST_F(RenamerFileListTest, ManyRefusedRenamesAreOneAlertWithACountAndAList) {
  // A read-only mount refuses a rename with EROFS whoever runs the test, while folder permissions
  // would not stop root. Where the volume cannot be mounted, the test is skipped.
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  std::vector<fs::path> files;
  for (int i = 0; i < 320; ++i) {
    files.push_back(volume.Path() / ("p" + std::to_string(i) + ".JPG"));
    std::ofstream(files.back()) << i;
  }
  // Comes after the files are written, since nothing can be created on the volume from here on.
  ASSERT_TRUE(volume.MakeReadOnly());
  auto job = std::make_shared<Renamer>(files);
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) { Click(w, "PushButton3"); });
  job->OpenFileListWindow();
  ASSERT_TRUE(list.ran);
  ASSERT_EQ(dialogs_->alerts.size(), 1u);
  EXPECT_EQ(dialogs_->alerts[0].message, QStringLiteral("ファイル名の一括変更に失敗しました"));
  EXPECT_EQ(dialogs_->alerts[0].explanation, QStringLiteral("320項目を処理できませんでした"));
  QStringList told;
  for (int i = 0; i < 320; ++i)
    told << TextFileIO::PathText(files[size_t(i)]) + QStringLiteral(" → p%1.jpg: ").arg(i) +
                TextFileIO::ErrnoText(EROFS);
  EXPECT_EQ(dialogs_->alerts[0].items, told);
  for (const fs::path& file : files) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST_F(RenamerFileListTest, CancelAndTheCloseBoxRenameNothingAndTheJobOpensAWorkingWindowAgain) {
  const auto files = Files({"A.JPG"});
  auto job = std::make_shared<Renamer>(files);
  const std::function<void(RenamerUI_FileListWindow&)> ways[] = {
      [](RenamerUI_FileListWindow& w) { Click(w, "PushButton4"); },
      [](RenamerUI_FileListWindow& w) { w.close(); },
  };
  for (const auto& way : ways) {
    OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
      // The window holds the job while open and lets go of it on closing, before the handler ends.
      // The job itself lives on in the test and opens the next window.
      EXPECT_EQ(w.LinkedRenamer(), job);
      way(w);
      EXPECT_FALSE(w.LinkedRenamer());
    });
    job->OpenFileListWindow();
    EXPECT_TRUE(list.ran);
    EXPECT_TRUE(fs::exists(files[0]));
  }
  // After the close box a third request still reaches a window that works.
  OnModal<RenamerUI_FileListWindow> list([&](RenamerUI_FileListWindow& w) {
    EXPECT_EQ(ListedNames(w), QStringList{"A.JPG > A.jpg"});
    // This time the rename runs, which shows that the earlier cancels left the job's entries
    // intact.
    Click(w, "PushButton3");
  });
  job->OpenFileListWindow();
  EXPECT_TRUE(list.ran);
  EXPECT_TRUE(fs::exists(files[0].parent_path() / "A.jpg"));
  EXPECT_TRUE(dialogs_->alerts.empty());
}

}  // namespace
}  // namespace RenamerTest
