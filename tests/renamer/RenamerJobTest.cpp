// The rename job on real files in a temporary folder: names computed, repaired, validated and
// applied, and the hooks the job runs.
#include "renamer/Renamer.h"

#include "core/TextFileIO.h"
#include "renamer/RenamerText.h"
#include "support/LoggedRows.h"
#include "support/TestSupport.h"
#include "tasks/Task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Expected diagnostics. The first argument is the type, and the tests below show its effect: an
// entry with a 3 keeps its old name when the job runs, while a 1 is a notice and the entry is
// renamed all the same.
const RenamerError kNoScript(3, 0, QStringLiteral("スクリプトがありません"));
const RenamerError kFallback(1, 0, QStringLiteral("スクリプトの生成した名前に修正が加えられています"));
const RenamerError kProtected(1, 0, QStringLiteral("オリジナルの拡張子を保護しました。"));
const RenamerError kNumbered(1, 0, QStringLiteral("名前の重複を避けるため末尾に番号を付加しました。"));
const RenamerError kColon(1, 0, QStringLiteral("ファイル名に半角コロンがあったため置き換えました。"));
const RenamerError kSeparator(1, 0, QStringLiteral("ファイル名に使用できない文字（/ または NUL）があったため置き換えました。"));
const RenamerError kTooLong(3, 0, QStringLiteral("名前が長過ぎます。255文字以下にしてください"));
const RenamerError kLeadingDot(3, 0, QStringLiteral("ピリオドで始まる名前は使用できません"));
const RenamerError kForbidden(1, 0, QStringLiteral("「\" * / : < > ? \\ |」の各文字はWindowsでの使用が禁止されています。"));
const RenamerError kSameAsOther(3, 0, QStringLiteral("他の項目と同じ名前になります"));
const RenamerError kBytesLost(3, 0, QStringLiteral("元の名前の文字として読めないバイトを新しい名前に保てません"));

const QString kLowerExtension = QStringLiteral("[ファイル名][の指定文字列以外:.][の最後の要素][を小文字にする]");

// Keeps the argument of every run.
class RecordingTask : public Task {
 public:
  std::vector<Variant> params;

 protected:
  void Open() override { SetTaskName(QStringLiteral("Hook")); }
  Variant RunTask(const Variant& param) override {
    params.push_back(param);
    return {};
  }
};

// Copies in the order reported, so a comparison with an expected vector also checks order and
// number.
std::vector<RenamerError> Errors(const RenamerEntry& entry) {
  std::vector<RenamerError> errs;
  for (int64_t i = 0; i < entry.CountError(); ++i) errs.push_back(*entry.GetError(i));
  return errs;
}

class RenamerJobTest : public ::testing::Test {
 protected:
  // Creates the file or overwrites it. The temporary stream is closed at the end of its statement,
  // so the content is written out before a job sees the path.
  fs::path Make(const char* name, const std::string& content = "x") {
    const fs::path file = dir_.Path() / name;
    std::ofstream(file) << content;
    return file;
  }
  std::string Content(const char* name) const {
    std::ifstream in(dir_.Path() / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  QStringList Listed() const {
    QStringList names;
    for (const fs::directory_entry& item : fs::directory_iterator(dir_.Path()))
      names << QFile::decodeName(QByteArray::fromStdString(item.path().filename().native()));
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    names.sort();
    return names;
  }
  QStringList NewNames(const Renamer& job) const {
    QStringList names;
    for (int64_t i = 0; i < job.Count(); ++i) names << job.GetEntryAtIndex(i)->GetNewName();
    return names;
  }

  TestSupport::ScopedTempDir dir_;
};

TEST_F(RenamerJobTest, NumbersFollowTheJobOrderAndEveryFileIsRenamed) {
  // The empty path is dropped and takes no number: three entries, numbered 0001 to 0003.
  Renamer job({Make("a.jpg"), fs::path(), Make("b.png"), Make("c")});
  ASSERT_EQ(job.Count(), 3);
  EXPECT_EQ(job.GetEntryAtIndex(-1), nullptr);
  EXPECT_EQ(job.GetEntryAtIndex(3), nullptr);

  // For "c", which has no extension, this makes "0003.", and the final dot is removed with a
  // notice. In the other two names the dot comes before an extension and stays.
  const QString script = QStringLiteral("[連番:0001から]「.」[拡張子]");
  job.SetScript(script);
  EXPECT_EQ(NewNames(job), QStringList({"0001.jpg", "0002.png", "0003"}));
  EXPECT_EQ(Errors(*job.GetEntryAtIndex(0)), std::vector<RenamerError>{});
  EXPECT_EQ(Errors(*job.GetEntryAtIndex(2)), std::vector<RenamerError>{kFallback});

  // The way the list window forces a recomputation: numbering starts again.
  job.SetScript(QString());
  // An empty script keeps the names but makes the next SetScript count as a change, even with the
  // script used before. Without this step the same script would compute nothing.
  EXPECT_EQ(NewNames(job), QStringList({"0001.jpg", "0002.png", "0003"}));
  job.SetScript(script);
  EXPECT_EQ(NewNames(job), QStringList({"0001.jpg", "0002.png", "0003"}));

  EXPECT_TRUE(job.Execute().empty());
  EXPECT_EQ(Listed(), QStringList({"0001.jpg", "0002.png", "0003"}));
  EXPECT_EQ(job.GetEntryAtIndex(0)->Target(), dir_.Path() / "0001.jpg");
}

// A trash's folders and the settings folder with what it holds keep their names: their rows are
// blocked with the reason, and the job renames the others.
TEST_F(RenamerJobTest, NamesTheDesktopOrTheProgramReliesOnAreBlocked) {
  const TestSupport::ScopedTempDir data("XDG_DATA_HOME");
  const TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  // Three kinds of protected folder: inside the home trash, inside a trash at the top of a volume,
  // whose name carries a user id, and inside the program's settings folder.
  const fs::path reserved[] = {data.Path() / "Trash" / "files", dir_.Path() / ".Trash-1000" / "info",
                               config.Path() / "com.vantelo.orvel5" / "Search"};
  for (const fs::path& item : reserved) fs::create_directories(item);
  Renamer job({reserved[0], reserved[1], reserved[2], Make("mine.jpg")});
  job.SetScript(QStringLiteral("「renamed」[ファイル名]"));
  const RenamerError refused(3, 0, QStringLiteral("この項目の名前は変更できません。"));
  for (int64_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::vector<RenamerError> errors = Errors(*job.GetEntryAtIndex(i));
    EXPECT_NE(std::find(errors.begin(), errors.end(), refused), errors.end());
    EXPECT_TRUE(job.GetEntryAtIndex(i)->IsBlocked());
  }
  EXPECT_FALSE(job.GetEntryAtIndex(3)->IsBlocked());
  // A blocked entry is passed over and is not counted as a failure.
  EXPECT_TRUE(job.Execute().empty());
  for (const fs::path& item : reserved) EXPECT_TRUE(fs::exists(item)) << item;
  EXPECT_TRUE(fs::exists(dir_.Path() / "renamedmine.jpg"));
}

TEST_F(RenamerJobTest, NewNamesAreRepaired) {
  struct Case {
    const char* script;
    bool keepExtension;
    const char* name;
    std::vector<RenamerError> errs;
  };
  // A kind of repair is reported once: three slashes in "x/../../y.jpg" become three underscores
  // but give one notice. "photo.JPG" passes untouched because JPG matches jpg regardless of case.
  const std::vector<Case> cases{
      {"「holiday」", true, "holiday.jpg", {kProtected}},
      {"「holiday.png」", true, "holiday.png.jpg", {kProtected}},
      {"「photo」", true, "photo.jpg", {kProtected}},  // its own name again: not taken, kept
      {"「a:b.jpg」", true, "a_b.jpg", {kColon}},
      {"「x/y.jpg」", true, "x_y.jpg", {kSeparator}},
      {"「x/../../y.jpg」", true, "x_.._.._y.jpg", {kSeparator}},
      {"「holiday」", false, "holiday", {}},
      {"「photo.JPG」", true, "photo.JPG", {}},
      {"「holiday.」", false, "holiday", {kFallback}},
  };
  const fs::path photo = Make("photo.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Renamer job({photo});
    // Set before the script, since SetScript computes the names with it.
    job.ShouldSaveExtension = c.keepExtension;
    job.SetScript(QString::fromUtf8(c.script));
    EXPECT_EQ(job.GetEntryAtIndex(0)->GetNewName(), QString::fromUtf8(c.name));
    EXPECT_EQ(Errors(*job.GetEntryAtIndex(0)), c.errs);
  }
}

TEST_F(RenamerJobTest, ALowerCasedExtensionNeverReplacesAnotherFile) {
  {
    Renamer job({Make("IMG.JPG")});
    job.SetScript(kLowerExtension);
    EXPECT_EQ(job.GetEntryAtIndex(0)->GetNewName(), QStringLiteral("IMG.jpg"));
    EXPECT_EQ(job.GetEntryAtIndex(0)->CountError(), 0);
    EXPECT_TRUE(job.Execute().empty());
    EXPECT_EQ(Listed(), QStringList({"IMG.jpg"}));
    // Put back under the old name for the second half, where the lower-case name is taken.
    fs::rename(dir_.Path() / "IMG.jpg", dir_.Path() / "IMG.JPG");
  }
  Make("IMG.jpg", "lower");
  // The two names differ in case and are two files. The contents "lower" and "upper" tell
  // afterwards which file ended up where.
  std::ofstream(dir_.Path() / "IMG.JPG") << "upper";
  Renamer job({dir_.Path() / "IMG.JPG"});
  job.SetScript(kLowerExtension);
  // IMG.jpg belongs to a file outside the job, so a number goes in before the extension. When two
  // entries of one job meet on a name, the second is blocked instead.
  EXPECT_EQ(job.GetEntryAtIndex(0)->GetNewName(), QStringLiteral("IMG_2.jpg"));
  EXPECT_EQ(Errors(*job.GetEntryAtIndex(0)), std::vector<RenamerError>{kNumbered});
  EXPECT_TRUE(job.Execute().empty());
  EXPECT_EQ(Listed(), QStringList({"IMG.jpg", "IMG_2.jpg"}));
  EXPECT_EQ(Content("IMG.jpg"), "lower");
  EXPECT_EQ(Content("IMG_2.jpg"), "upper");
}

TEST_F(RenamerJobTest, NamesLinuxCannotStoreAreBlocked) {
  // U+6F22 takes 3 bytes in UTF-8, so 100 of them and ".jpg" make 304 bytes. That is over the
  // limit of 255 though the name has 104 characters: bytes are what count.
  const QString kanji = QString(100, QChar(0x6F22));
  struct Case {
    QString name;
    std::vector<RenamerError> errs;
  };
  const std::vector<Case> cases{
      {QString(255, QLatin1Char('a')), {}},
      {QString(256, QLatin1Char('a')), {kTooLong}},
      {kanji + QStringLiteral(".jpg"), {kTooLong}},
      {QStringLiteral(".x"), {kLeadingDot}},
      {QStringLiteral("a*b?.jpg"), {kForbidden}},
  };
  const fs::path file = Make("f");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.left(8).toStdString());
    Renamer job({file});
    job.SetScript(QStringLiteral("「") + c.name + QStringLiteral("」"));
    EXPECT_EQ(job.GetEntryAtIndex(0)->GetNewName(), c.name);
    EXPECT_EQ(Errors(*job.GetEntryAtIndex(0)), c.errs);
  }

  // Characters Windows forbids give a notice of type 1, and Linux can store them, so the rename
  // goes through.
  Renamer job({file});
  job.SetScript(QStringLiteral("「a*b.jpg」"));
  EXPECT_TRUE(job.Execute().empty());
  EXPECT_EQ(Listed(), QStringList({"a*b.jpg"}));
}

// A name is bytes: what a script keeps of a name that is not valid UTF-8 keeps those bytes, and
// a new name whose bytes cannot be known blocks its row and leaves its file alone.
TEST_F(RenamerJobTest, WhatAScriptKeepsOfANameKeepsItsBytes) {
  struct Case {
    const char* what;
    std::string name;
    QString script;
    std::string renamed;  // "" when the row is blocked
    std::vector<RenamerError> errs;
  };
  // A lone surrogate has no UTF-8 form, and here it does not stand for a byte of the old name
  // either, so no file name can be made from it.
  const QString loneSurrogate(QChar(char16_t(0xD800)));
  // In "x.jp\xe3\x81" the last character lacks its third byte. As part of the old extension it is
  // still added to "a" byte for byte.
  const std::vector<Case> cases{
      {"a number before the name", "bad-\xff\xfe-name.jpg", QStringLiteral("[連番:0001から]「_」[ファイル名]"),
       "0001_bad-\xff\xfe-name.jpg", {}},
      {"the shown name, its extension kept", "bad-\xff\xfe-name.jpg", QStringLiteral("[表示ファイル名]「_2」"),
       "bad-\xff\xfe-name.jpg_2.jpg", {kProtected}},
      {"a cut sequence in the extension", "x.jp\xe3\x81", QStringLiteral("「a」"), "a.jp\xe3\x81", {kProtected}},
      {"a name that is valid UTF-8 around bytes that are not", "\xe5\x86\x99\xed\xa0\x80.png",
       QStringLiteral("「x」[ファイル名]"), "x\xe5\x86\x99\xed\xa0\x80.png", {}},
      {"a text with a surrogate standing for no byte", "bad-\xff.jpg",
       QStringLiteral("「a") + loneSurrogate + QStringLiteral("」"), "", {kProtected, kBytesLost}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder, so the file of the case before is gone and the listing below has exactly
    // one name.
    fs::remove_all(dir_.Path());
    fs::create_directories(dir_.Path());
    const fs::path file = dir_.Path() / c.name;
    std::ofstream(file) << "x";
    Renamer job({file});
    job.SetScript(c.script);
    const RenamerEntry& entry = *job.GetEntryAtIndex(0);
    EXPECT_EQ(Errors(entry), c.errs);
    EXPECT_TRUE(job.Execute().empty());
    std::vector<std::string> listed;
    // Compared as raw bytes; a decoded text could hide a changed byte.
    for (const fs::directory_entry& item : fs::directory_iterator(dir_.Path())) listed.push_back(item.path().filename());
    EXPECT_EQ(listed, std::vector<std::string>{c.renamed.empty() ? c.name : c.renamed});
  }
}

TEST_F(RenamerJobTest, AScriptThatDoesNotCompileBlocksEveryEntry) {
  Renamer job({Make("photo.jpg"), Make("b.jpg")});
  const auto compileErr = MakeTask<RecordingTask>();
  const auto finish = MakeTask<RecordingTask>();
  const auto update = MakeTask<RecordingTask>();
  // Attached before the first SetScript, which has run them by the time it returns.
  job.OnCompileErr = compileErr;
  job.OnFinish = finish;
  job.OnUpdate = update;
  TestSupport::LoggedRows rows;

  // The editor's check calls an unclosed bracket a stop and an unknown element a warning. Here
  // either one leaves the whole job without names, and the readable part of the script is not
  // applied.
  for (const char* script : {"[ファイル名", "[xyz][ファイル名]"}) {
    SCOPED_TRACE(script);
    // The update hook's list is not cleared, because it must stay empty through both rounds.
    compileErr->params.clear();
    finish->params.clear();
    job.SetScript(QString::fromUtf8(script));
    for (int64_t i = 0; i < job.Count(); ++i) {
      EXPECT_EQ(job.GetEntryAtIndex(i)->GetNewName(), QString());
      EXPECT_EQ(Errors(*job.GetEntryAtIndex(i)), std::vector<RenamerError>{kNoScript});
    }
    // The compiler's complaint comes once per script, not once per entry.
    ASSERT_EQ(compileErr->params.size(), 1u);
    const std::shared_ptr<Dictionary> err = compileErr->params[0].ToDictionary();
    ASSERT_TRUE(err);
    EXPECT_GE(err->Value(QStringLiteral("Type")).ToInt64(), 2);
    EXPECT_FALSE(err->Value(QStringLiteral("Msg")).ToString().isEmpty());
    EXPECT_EQ(finish->params.size(), 1u);
    EXPECT_TRUE(update->params.empty());
    // One run of the compile hook and one of the finish hook; Take empties the log for the next
    // round.
    EXPECT_EQ(rows.Take().filter(QStringLiteral("Task:Hook|Run")).size(), 2);
    EXPECT_TRUE(job.Execute().empty());
    EXPECT_EQ(Listed(), QStringList({"b.jpg", "photo.jpg"}));
  }

  // The same script again computes nothing; another letter case is another script.
  job.SetScript(QStringLiteral("[xyz][ファイル名]"));
  EXPECT_EQ(finish->params.size(), 1u);
  job.SetScript(QStringLiteral("「photo」"));
  job.SetScript(QStringLiteral("「Photo」"));
  EXPECT_EQ(finish->params.size(), 3u);
  EXPECT_EQ(job.GetEntryAtIndex(1)->GetNewName(), QStringLiteral("Photo.jpg"));
  // Two scripts over two entries make four updates, in job order, so the last is entry 1.
  ASSERT_EQ(update->params.size(), 4u);
  EXPECT_EQ(update->params[3].ToObjectAs<RenamerEntry>(), job.GetEntryAtIndex(1));

  // An empty script leaves the names.
  job.SetScript(QString());
  EXPECT_EQ(job.GetEntryAtIndex(1)->GetNewName(), QStringLiteral("Photo.jpg"));
  EXPECT_EQ(finish->params.size(), 3u);
}

TEST_F(RenamerJobTest, TwoEntriesGivenOneNameRenameOneFile) {
  Renamer job({Make("a.jpg", "a"), Make("b.jpg", "b")});
  job.SetScript(QStringLiteral("「x」"));
  EXPECT_EQ(NewNames(job), QStringList({"x.jpg", "x.jpg"}));
  // The first entry in job order gets the name; the second still shows it but is blocked and keeps
  // its file.
  EXPECT_EQ(Errors(*job.GetEntryAtIndex(1)), (std::vector<RenamerError>{kProtected, kSameAsOther}));
  EXPECT_TRUE(job.Execute().empty());
  EXPECT_EQ(Listed(), QStringList({"b.jpg", "x.jpg"}));
  EXPECT_EQ(Content("x.jpg"), "a");
}

TEST_F(RenamerJobTest, ANameTakenAfterThePreviewIsNeverReplaced) {
  Renamer job({Make("a.jpg", "a"), Make("b.jpg", "b")});
  job.ShouldSaveExtension = false;
  job.SetScript(QStringLiteral("「x_」[ファイル名]"));
  EXPECT_EQ(NewNames(job), QStringList({"x_a.jpg", "x_b.jpg"}));
  // Created after the names were computed, so the conflict first appears in Execute.
  Make("x_a.jpg", "taken");
  // An inode number that stays the same shows that the file was not swapped for another, which
  // equal content alone would not prove.
  struct stat before {};
  ASSERT_EQ(::stat((dir_.Path() / "x_a.jpg").c_str(), &before), 0);

  TestSupport::LoggedRows rows;
  const std::vector<Renamer::Failure> failed = job.Execute();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].entry, job.GetEntryAtIndex(0));
  // The system's own words for why, with the file.
  EXPECT_EQ(failed[0].outcome,
            TaskOutcome::Failed(TextFileIO::ErrnoText(EEXIST), TextFileIO::PathText(dir_.Path() / "a.jpg")));
  // The failure of the first entry does not stop the second.
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "x_a.jpg", "x_b.jpg"}));
  EXPECT_EQ(Content("x_a.jpg"), "taken");
  struct stat after {};
  ASSERT_EQ(::stat((dir_.Path() / "x_a.jpg").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  const QStringList logged = rows.Take().filter(QStringLiteral("!Renamer|rename failed: "));
  ASSERT_EQ(logged.size(), 1);
  // EEXIST is 17 on Linux.
  EXPECT_TRUE(logged[0].endsWith(QStringLiteral(",errno=17"))) << logged[0].toStdString();
}

}  // namespace
