/*
 * Checks renaming a file or folder from a typed name, including what the user is told when it
 * fails. SetFileNameWithUI refuses unusable names and reserved folders, picks a free variant when
 * the name is taken, renames without replacing anything, and returns a code: 0 when done or
 * nothing had to change, other values for a refusal or failure. The tests compare that code with
 * the names left in a temporary folder and with the recorded alerts. A replaceable rename function
 * brings about errors and races that are hard to cause on a real disk.
 */
#include "fileops/FileAction.h"

#include "core/TextFileIO.h"
#include "fileops/SafeFileOps.h"
#include "messages/MC.h"

#include "RenameTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>

namespace fs = std::filesystem;
using RenameTest::Content;
using RenameTest::Names;
using RenameTest::Touch;

namespace {

using Strings = std::vector<std::string>;

class SetFileNameWithUITest : public RenameTest::RenameFixture {
 protected:
  // The rename function is static and may capture a test's locals, so it must not outlive the
  // test.
  ~SetFileNameWithUITest() override { FileAction::SetRenameFunctionForTest(nullptr); }

  int Rename(const std::string& from, const QString& to) { return FileAction::SetFileNameWithUI(Work(from), to); }
};

// The item's own old name must not count as taken, or the result would be "Photo_2.jpg".
TEST_F(SetFileNameWithUITest, ChangeOfLetterCaseIsAssignedAsTyped) {
  Touch(Work("photo.jpg"), "mine");
  EXPECT_EQ(Rename("photo.jpg", QStringLiteral("Photo.jpg")), 0);
  EXPECT_EQ(Names(temp_.Path()), Strings{"Photo.jpg"});
  EXPECT_EQ(Content(Work("Photo.jpg")), "mine");
  EXPECT_TRUE(Alerts().empty());
}

// The two names are separate files on a case-sensitive file system. A change of case alone must
// still check for the other file, so the item takes the free variant and both contents survive.
TEST_F(SetFileNameWithUITest, ChangeOfLetterCaseNeverReplacesAnotherItem) {
  Touch(Work("photo.jpg"), "mine");
  Touch(Work("Photo.jpg"), "other");
  EXPECT_EQ(Rename("photo.jpg", QStringLiteral("Photo.jpg")), 0);
  EXPECT_EQ(Names(temp_.Path()), (Strings{"Photo.jpg", "Photo_2.jpg"}));
  EXPECT_EQ(Content(Work("Photo.jpg")), "other");
  EXPECT_EQ(Content(Work("Photo_2.jpg")), "mine");
  EXPECT_TRUE(Alerts().empty());
}

// An unchanged name succeeds without doing anything, while an empty name, a missing item and an
// empty path give 2. None of these shows an alert.
TEST_F(SetFileNameWithUITest, NothingToDoAndMissingItems) {
  Touch(Work("photo.jpg"));
  EXPECT_EQ(Rename("photo.jpg", QStringLiteral("photo.jpg")), 0);
  EXPECT_EQ(Rename("photo.jpg", QString()), 2);
  EXPECT_EQ(Rename("gone.jpg", QStringLiteral("new.jpg")), 2);
  EXPECT_EQ(FileAction::SetFileNameWithUI({}, QStringLiteral("new.jpg")), 2);
  EXPECT_EQ(Names(temp_.Path()), Strings{"photo.jpg"});
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(SetFileNameWithUITest, UnchangedNameThatIsNotUtf8IsLeftAlone) {
  // The byte FF never occurs in UTF-8, so decoding the name loses it.
  const std::string odd = "a\xFF.jpg";
  Touch(Work(odd));
  // The name as the sheet shows it: the stray byte cannot be typed back.
  EXPECT_EQ(Rename(odd, QFile::decodeName(QByteArray::fromStdString(odd))), 0);
  EXPECT_TRUE(fs::exists(Work(odd)));
  fs::remove(Work(odd));  // QTemporaryDir cannot remove a name that is not UTF-8
}

TEST_F(SetFileNameWithUITest, RefusedNamesShowTheirReasonAndLeaveTheFile) {
  struct Case {
    QString name;
    QString detail;
  };
  // The order of the checks shows in the names with two faults: a leading dot wins over a colon or
  // slash, and a slash wins over a colon. A null character is reported with the slash message.
  const Case cases[] = {
      {QStringLiteral(".x"), MC::Msg_FileAction_CannotStartWithDot()},
      {QStringLiteral(".a:b"), MC::Msg_FileAction_CannotStartWithDot()},
      {QStringLiteral("../x"), MC::Msg_FileAction_CannotStartWithDot()},
      {QStringLiteral("a/b"), MC::Msg_FileAction_CannotUseSlash()},
      {QStringLiteral("x/../y"), MC::Msg_FileAction_CannotUseSlash()},
      {QStringLiteral("a:/b"), MC::Msg_FileAction_CannotUseSlash()},
      {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), MC::Msg_FileAction_CannotUseSlash()},
      {QStringLiteral("a:b"), MC::Msg_FileAction_CannotUseColon()},
  };
  // With this folder in place "x/../y" is a path that would resolve, so the refusal has to come
  // from the name check and not from the file system.
  fs::create_directory(Work("x"));
  Touch(Work("photo.jpg"), "mine");
  for (const Case& c : cases) {
    dialogs_->alerts.clear();
    EXPECT_EQ(Rename("photo.jpg", c.name), 2) << c.name.toStdString();
    ASSERT_EQ(Alerts().size(), 1u) << c.name.toStdString();
    EXPECT_EQ(Alerts()[0].message, MC::Msg_FileAction_CannotUseThisName());
    EXPECT_EQ(Alerts()[0].explanation, c.detail) << c.name.toStdString();
    EXPECT_EQ(Alerts()[0].actionCaption, MC::OK());
    EXPECT_EQ(Alerts()[0].cancelCaption, QString());
    EXPECT_EQ(Alerts()[0].iconIndex, 3);
    // Neither the work folder nor x may have gained anything, which would betray a name that was
    // followed as a path.
    EXPECT_EQ(Names(temp_.Path()), (Strings{"photo.jpg", "x"}));
    EXPECT_TRUE(fs::is_empty(Work("x")));
  }
  // Pins the wording itself, since the comparisons above use the same function on both sides.
  EXPECT_EQ(MC::Msg_FileAction_CannotUseSlash(),
            QStringLiteral("ファイル名に /（スラッシュ）を使用することはできません。別な名前を使用して下さい。"));
}

TEST_F(SetFileNameWithUITest, TakenNameGetsTheFreeVariantWithoutAsking) {
  Touch(Work("a.jpg"), "a");
  Touch(Work("b.jpg"), "b");
  // The file already there keeps its name and the renamed one gets the suffix before its
  // extension: "b.jpg" becomes "b_2.jpg".
  EXPECT_EQ(Rename("a.jpg", QStringLiteral("b.jpg")), 0);
  EXPECT_EQ(Names(temp_.Path()), (Strings{"b.jpg", "b_2.jpg"}));
  EXPECT_EQ(Content(Work("b.jpg")), "b");
  EXPECT_EQ(Content(Work("b_2.jpg")), "a");
  EXPECT_TRUE(Alerts().empty());
}

// The old ".jpg" is not added back once the dot is gone.
TEST_F(SetFileNameWithUITest, FinalDotIsDropped) {
  Touch(Work("photo.jpg"));
  EXPECT_EQ(Rename("photo.jpg", QStringLiteral("name.")), 0);
  EXPECT_EQ(Names(temp_.Path()), Strings{"name"});
}

TEST_F(SetFileNameWithUITest, FoldersAndLinksAreRenamedThemselves) {
  fs::create_directory(Work("dir"));
  Touch(Work("dir") / "inside");
  Touch(Work("target.jpg"), "t");
  // A relative target, so the link still resolves after its own name changes in the same folder.
  fs::create_symlink("target.jpg", Work("link.jpg"));
  EXPECT_EQ(Rename("dir", QStringLiteral("folder")), 0);
  EXPECT_EQ(Rename("link.jpg", QStringLiteral("alias.jpg")), 0);
  EXPECT_EQ(Names(temp_.Path()), (Strings{"alias.jpg", "folder", "target.jpg"}));
  EXPECT_TRUE(fs::is_symlink(Work("alias.jpg")));
  EXPECT_EQ(Content(Work("target.jpg")), "t");
  EXPECT_TRUE(fs::exists(Work("folder") / "inside"));
}

// The name is free when it is chosen but taken when the rename runs. The rename must refuse to
// replace the newcomer, and the search then starts again and finds "b_2.jpg" on the second call.
TEST_F(SetFileNameWithUITest, NameTakenDuringTheRenameIsSearchedAgain) {
  Touch(Work("a.jpg"), "a");
  int calls = 0;
  FileAction::SetRenameFunctionForTest([&](const fs::path& from, const fs::path& to) {
    if (++calls == 1) Touch(to, "intruder");  // another program takes the free name first
    return SafeFileOps::RenameNoReplace(from, to);
  });
  EXPECT_EQ(Rename("a.jpg", QStringLiteral("b.jpg")), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Content(Work("b.jpg")), "intruder");
  EXPECT_EQ(Content(Work("b_2.jpg")), "a");
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(SetFileNameWithUITest, FailedRenameTellsTheItemTheNewNameAndTheSystemsReason) {
  Touch(Work("photo.jpg"));
  fs::create_directory(Work("dir"));
  // With the extension this makes 304 bytes, above the 255 that Linux file systems commonly allow
  // for one name.
  const QString tooLong = QString(300, QLatin1Char('n')) + QStringLiteral(".jpg");
  struct Case {
    const char* item;
    QString name;
    int err;  // what the rename gives; 0: the real rename
    int code;
    int told;  // the system's reason told
  };
  // Missing permission and a read-only file system give 6, a name that is too long gives 2, and an
  // error outside these groups, here ENOMEM, gives 1000.
  const Case cases[] = {
      {"photo.jpg", QStringLiteral("new.jpg"), EACCES, 6, EACCES},
      {"dir", QStringLiteral("folder"), EROFS, 6, EROFS},
      {"photo.jpg", QStringLiteral("new.jpg"), ENOMEM, 1000, ENOMEM},
      // Too long for the file system: the rename itself refuses it.
      {"photo.jpg", tooLong, 0, 2, ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    dialogs_->alerts.clear();
    FileAction::SetRenameFunctionForTest(
        c.err == 0 ? FileAction::RenameFunction() : [err = c.err](const fs::path&, const fs::path&) { return err; });
    EXPECT_EQ(Rename(c.item, c.name), c.code);
    EXPECT_EQ(Names(temp_.Path()), (Strings{"dir", "photo.jpg"}));
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].message, QStringLiteral("変更に失敗しました"));
    // Reads as the full old path, an arrow, the new name as typed, then the system's reason.
    EXPECT_EQ(Alerts()[0].explanation, TextFileIO::PathText(Work(c.item)) + QStringLiteral(" → ") + c.name +
                                           QStringLiteral(": ") + TextFileIO::ErrnoText(c.told));
    EXPECT_EQ(Alerts()[0].iconIndex, 3);
  }
}

// The folders a trash is made of and the settings folder with what it holds: the desktop's
// Trash and the program's settings rely on their names.
TEST_F(SetFileNameWithUITest, NamesTheDesktopOrTheProgramReliesOnAreRefusedWithTheirReason) {
  // Both variables point to temporary folders during the test, so the trash and settings checked
  // here are not the user's own.
  const TestSupport::ScopedTempDir data("XDG_DATA_HOME");
  const TestSupport::ScopedTempDir config("XDG_CONFIG_HOME");
  const fs::path settings = config.Path() / "com.vantelo.orvel5";
  // Besides the trash in the data folder, these include the two forms used at the top of other
  // volumes: ".Trash-1000", and ".Trash" with a folder for the user's number.
  const fs::path reserved[] = {
      data.Path() / "Trash",
      data.Path() / "Trash" / "files",
      data.Path() / "Trash" / "info",
      Work(".Trash-1000") / "files",
      Work(".Trash") / "1000" / "info",
      settings,
      settings / "Search",
  };
  for (const fs::path& item : reserved) {
    SCOPED_TRACE(item.native());
    fs::create_directories(item);
    // Alerts pile up over the loop, so each round checks for exactly one more and looks at the
    // last.
    const size_t before = Alerts().size();
    EXPECT_EQ(FileAction::SetFileNameWithUI(item, QStringLiteral("files3")), 2);
    EXPECT_TRUE(fs::exists(item));
    EXPECT_FALSE(fs::exists(item.parent_path() / "files3"));
    ASSERT_EQ(Alerts().size(), before + 1);
    EXPECT_EQ(Alerts().back().message, MC::Msg_FileAction_CannotRenameReserved());
  }
  // A folder of the user's that only shares a trash folder's name is the user's to rename.
  fs::create_directories(Work("mine") / "files");
  // The same new name as in the loop, now accepted, so the refusals there were about the item and
  // not about "files3".
  EXPECT_EQ(FileAction::SetFileNameWithUI(Work("mine") / "files", QStringLiteral("files3")), 0);
  EXPECT_TRUE(fs::exists(Work("mine") / "files3"));
}

TEST_F(SetFileNameWithUITest, LockedItemIsRefusedWithoutMessage) {
  Touch(Work("photo.jpg"));
  // Setting this flag needs a privilege that ordinary processes lack, hence the skip.
  if (!RenameTest::SetImmutable(Work("photo.jpg"), true)) GTEST_SKIP() << "this process may not set the immutable flag";
  const int code = Rename("photo.jpg", QStringLiteral("new.jpg"));
  // Cleared before anything is checked, because an immutable file could not be deleted with the
  // temporary folder.
  RenameTest::SetImmutable(Work("photo.jpg"), false);
  // The same code as for a refused permission, but without an alert.
  EXPECT_EQ(code, 6);
  EXPECT_EQ(Names(temp_.Path()), Strings{"photo.jpg"});
  EXPECT_TRUE(Alerts().empty());
}

}  // namespace
