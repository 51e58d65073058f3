/*
 * Tests the file operations that work on real folders: finding a free name, deleting, copying,
 * moving, reading and writing text, and translating errno values. Most tests build a small tree in
 * a temporary folder, run one operation, and check both the returned code and what is left on
 * disk. Failures are provoked with sockets, locks, small or read-only volumes, or a replaced
 * remove function. That function is shared state, so whoever sets it must reset it before the next
 * test. Log rows are collected where the number or the text of the messages matters.
 */
#include "fileops/FileAction.h"
#include "fileops/SafeFileOps.h"

#include "FileOpsTestSupport.h"
#include "support/LoggedRows.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using FileOpsTest::Content;
using FileOpsTest::ScopedLock;
using FileOpsTest::Touch;
using TestSupport::LoggedRows;
using TestSupport::ScopedTempDir;

namespace {

// Counts the UTF-8 characters cut in half at the end of a name part.
bool EndsInsideCharacter(const std::string& s) {
  // Steps back over the trailing continuation bytes (10xxxxxx) to the lead byte, then compares the
  // bytes found with the length the lead announces. For "\xE3\x81" there is one continuation byte
  // and the lead asks for three bytes: 1 + 1 is not 3, so the result is true.
  if (s.empty()) return false;
  size_t i = s.size();
  size_t continuation = 0;
  while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++continuation;
  }
  // Nothing but continuation bytes: the character's lead byte is missing.
  if (i == 0) return true;
  const auto lead = static_cast<unsigned char>(s[i - 1]);
  // Bytes that are no valid lead, such as 0xFF, fall through to length 1 and so count as whole
  // characters.
  const size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
  return continuation + 1 != length;
}

// Removes through a test hook every item whose name is in the blocked set, else for real.
struct RefuseNamed {
  // The name is captured by value, and an item of that name is refused in whatever folder it lies.
  // The hook stays set until the destructor runs, so the object must outlive the calls it is meant
  // to affect.
  explicit RefuseNamed(std::string name) {
    FileAction::SetRemoveFunctionForTest([name](const fs::path& p) {
      if (p.filename() == name) return EPERM;
      // unlink removes files and links, and rmdir is the second try for folders. If both fail,
      // errno comes from rmdir, for example ENOTEMPTY for a folder that still holds the refused
      // item.
      return ::unlink(p.c_str()) == 0 || ::rmdir(p.c_str()) == 0 ? 0 : errno;
    });
  }
  ~RefuseNamed() { FileAction::SetRemoveFunctionForTest(nullptr); }
};

// Refuses, as a read-only volume would, to remove the one item at path; removes others for real.
struct RefusePath {
  // Compares the whole path, not just the name, so a copy with the same name in another folder can
  // still be removed. The tests of moves that are undone depend on this.
  explicit RefusePath(fs::path path) {
    FileAction::SetRemoveFunctionForTest([path](const fs::path& p) {
      if (p == path) return EROFS;
      return ::unlink(p.c_str()) == 0 || ::rmdir(p.c_str()) == 0 ? 0 : errno;
    });
  }
  ~RefusePath() { FileAction::SetRemoveFunctionForTest(nullptr); }
};

// A folder on /dev/shm and one on the temporary folder's disk, when the two are different file
// systems.
struct TwoDevices {
  QTemporaryDir shm{QStringLiteral("/dev/shm/orvel-test-XXXXXX")};
  ScopedTempDir disk;
  bool Usable() const {
    struct stat a {}, b {};
    // Both stat calls must succeed before st_dev is compared. Different device numbers mean that a
    // plain rename between the two folders cannot work.
    return shm.isValid() && ::stat(QFile::encodeName(shm.path()).constData(), &a) == 0 &&
           ::stat(disk.Path().c_str(), &b) == 0 && a.st_dev != b.st_dev;
  }
  fs::path From() const { return fs::path(QFile::encodeName(shm.path()).toStdString()); }
  fs::path To() const { return disk.Path(); }
};

}  // namespace

TEST(FileActionFindName, CounterSuffixAndSplitting) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  Touch(d / "photo.jpg");
  Touch(d / "photo_2.jpg");
  // Counting starts at 2 and takes the first free number: photo.jpg and photo_2.jpg exist, so the
  // answer is photo_3.jpg.
  EXPECT_EQ(FileAction::FindName(d, std::string("photo.jpg"), ""), "photo_3.jpg");
  // The extension may be passed with or without its dot, and neither form doubles the dot.
  EXPECT_EQ(FileAction::FindName(d, std::string("photo"), "jpg"), "photo_3.jpg");
  EXPECT_EQ(FileAction::FindName(d, std::string("photo"), ".jpg"), "photo_3.jpg");
  EXPECT_EQ(FileAction::FindName(d, std::string("other.jpg"), ""), "other.jpg");
  // A lone "." means no extension, so the existing photo.jpg does not clash with "photo".
  EXPECT_EQ(FileAction::FindName(d, std::string("photo"), "."), "photo");
  Touch(d / "photo");
  EXPECT_EQ(FileAction::FindName(d, std::string("photo"), "."), "photo_2");
  // A leading dot does not start an extension. Otherwise the taken name would turn into
  // "_2.profile" instead of ".profile_2".
  EXPECT_EQ(FileAction::FindName(d, std::string(".profile"), ""), ".profile");
  Touch(d / ".profile");
  EXPECT_EQ(FileAction::FindName(d, std::string(".profile"), ""), ".profile_2");
  // The Qt form gives the same answers.
  EXPECT_EQ(FileAction::FindName(d, QStringLiteral("photo.jpg"), QString()), QStringLiteral("photo_3.jpg"));
}

TEST(FileActionFindName, DanglingLinkIsTakenAndUnusableFoldersGiveEmpty) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  // A check that follows links would call this name free, since the target does not exist. The
  // directory entry is there all the same, so the name is taken.
  fs::create_symlink(d / "nowhere", d / "a.jpg");
  EXPECT_EQ(FileAction::FindName(d, std::string("a.jpg"), ""), "a_2.jpg");
  Touch(d / "file");
  // An empty answer stands for "no usable folder": here a plain file, then a missing folder, then
  // an empty path. Callers have to test for it before joining the result to a path.
  EXPECT_EQ(FileAction::FindName(d / "file", std::string("a.jpg"), ""), "");
  EXPECT_EQ(FileAction::FindName(d / "missing", std::string("a.jpg"), ""), "");
  EXPECT_EQ(FileAction::FindName(fs::path(), std::string("a.jpg"), ""), "");
}

TEST(FileActionFindName, LongBodiesAreCutBetweenCharacters) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  // 300 bytes of three-byte characters would be too long for most file systems as a name, so
  // the free case is checked with a body that fits a name but exceeds the budget.
  // A free name is never cut, even one too long for the file system to hold.
  const std::string free300(300, 'c');
  EXPECT_EQ(FileAction::FindName(d, free300, "jpg"), free300 + ".jpg");
  // 250 bytes plus ".jpg" make 254, which still fits the usual limit of 255 bytes, so the file can
  // really be created.
  const std::string ascii(250, 'a');
  EXPECT_EQ(FileAction::FindName(d, ascii, "jpg"), ascii + ".jpg");
  Touch(d / (ascii + ".jpg"));
  const std::string second = FileAction::FindName(d, ascii, "jpg");
  // Once a counter is needed the body is cut so that body and counter take 241 bytes together: 239
  // + 2 for "_2". The extension is not part of this sum, as the ".x" case below is cut at 239 too.
  std::string expectedSecond(239, 'a');
  expectedSecond += "_2.jpg";
  EXPECT_EQ(second, expectedSecond);

  // "あ" is three bytes: 239 bytes of room hold 79 whole characters (237 bytes).
  std::string kana;
  // 82 characters of three bytes are 246 bytes, and 250 with the extension.
  for (int i = 0; i < 82; ++i) kana += "\xE3\x81\x82";  // 246 bytes, a valid name
  Touch(d / (kana + ".jpg"));
  const std::string n2 = FileAction::FindName(d, kana, "jpg");
  const std::string part2 = n2.substr(0, n2.rfind("_2.jpg"));
  EXPECT_LE(part2.size(), 239u);
  // An 80th character would need 240 bytes, one more than the room, so the cut falls back to 79 *
  // 3 = 237.
  EXPECT_EQ(part2.size(), 237u);
  EXPECT_FALSE(EndsInsideCharacter(part2));
  // Takes every one-digit counter, so the next answer needs "_10". The longer counter leaves one
  // byte less for the body: 238.
  for (int n = 2; n <= 9; ++n) Touch(d / (part2 + "_" + std::to_string(n) + ".jpg"));
  const std::string n10 = FileAction::FindName(d, kana, "jpg");
  const std::string part10 = n10.substr(0, n10.rfind("_10.jpg"));
  EXPECT_LE(part10.size(), 238u);
  EXPECT_FALSE(EndsInsideCharacter(part10));

  // A stray byte counts as one character.
  std::string stray(237, 'b');
  // The name is 247 bytes before the extension. The cut at 239 keeps two of the ten stray bytes;
  // if the whole run were taken as one character, the cut would fall back to 237.
  stray += "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
  Touch(d / (stray + ".x"));
  EXPECT_EQ(FileAction::FindName(d, stray, "x"), stray.substr(0, 239) + "_2.x");
}

TEST(FileActionDeleteFolder, MissingFileAndLinks) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  // Code 1 means that there is nothing at this path, and an empty path is treated the same way.
  EXPECT_EQ(FileAction::DeleteFolder(d / "missing", false), 1);
  EXPECT_EQ(FileAction::DeleteFolder(fs::path(), false), 1);
  Touch(d / "f");
  // A plain file is accepted as well as a folder.
  EXPECT_EQ(FileAction::DeleteFolder(d / "f", false), 0);
  EXPECT_FALSE(fs::exists(d / "f"));

  fs::create_directories(d / "target" / "inner");
  Touch(d / "target" / "inner" / "keep");
  fs::create_directories(d / "X");
  // The link points at a folder outside X. Deleting X must remove the link itself and not walk
  // through it, or the file "keep" would be lost.
  fs::create_directory_symlink(d / "target", d / "X" / "link");
  EXPECT_EQ(FileAction::DeleteFolder(d / "X", true), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "X")));
  EXPECT_TRUE(fs::exists(d / "target" / "inner" / "keep"));
}

TEST(FileActionDeleteFolder, UndeletableFileLogsEachLevel) {
  // The file is refused by the system (an injected failure) or locked (where this process may).
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "refused");
    ScopedTempDir dir;
    const fs::path x = dir.Path() / "X";
    fs::create_directories(x / "A" / "B");
    Touch(x / "A" / "B" / "stuck");
    Touch(x / "A" / "B" / "other");
    Touch(x / "A" / "a1");
    Touch(x / "z");
    // One of the two is filled per round. Both are declared after dir, so the lock or the hook is
    // gone before the temporary folder is cleaned up.
    std::optional<RefuseNamed> refuse;
    std::optional<ScopedLock> lock;
    if (locked) {
      lock.emplace(x / "A" / "B" / "stuck");
      // Ends just the locked round. The refused round has already run, so the test as a whole is
      // not skipped.
      if (!lock->Locked()) continue;
    } else {
      refuse.emplace("stuck");
    }
    LoggedRows log;
    // With the flag false a refusal does not stop the work: the siblings go, and code 6 is carried
    // up to the caller.
    EXPECT_EQ(FileAction::DeleteFolder(x, false), 6);
    EXPECT_TRUE(fs::exists(x / "A" / "B" / "stuck"));
    EXPECT_FALSE(fs::exists(x / "A" / "B" / "other"));
    EXPECT_FALSE(fs::exists(x / "A" / "a1"));
    EXPECT_FALSE(fs::exists(x / "z"));
    const QString row = QStringLiteral("!RbEx:FileAction|Err@DeletFolder ファイルの削除に失敗しましたerrorcode:6");
    // One stuck file gives three equal rows, matching the three folders above it: B, A and X.
    EXPECT_EQ(log.Take(), QStringList({row, row, row}));
    // The file given itself stays as well.
    EXPECT_EQ(FileAction::DeleteFolder(x / "A" / "B" / "stuck", false), 6);
    EXPECT_TRUE(fs::exists(x / "A" / "B" / "stuck"));
  }
}

TEST(FileActionDeleteFolder, StopFlagLeavesLowerPositionsSilently) {
  ScopedTempDir dir;
  const fs::path x = dir.Path() / "X";
  fs::create_directories(x);
  Touch(x / "a");
  Touch(x / "m");
  Touch(x / "z");
  RefuseNamed refuse("m");
  LoggedRows log;
  // With the flag true the first refusal ends the deletion. Entries are visited from the last name
  // to the first: z is removed, m is refused, and a is not reached. This mode also writes no log
  // rows.
  EXPECT_EQ(FileAction::DeleteFolder(x, true), 6);
  EXPECT_TRUE(fs::exists(x / "a"));  // visited after "m": left
  EXPECT_TRUE(fs::exists(x / "m"));
  EXPECT_FALSE(fs::exists(x / "z"));
  EXPECT_TRUE(log.Take().isEmpty());
}

TEST(FileActionDeleteFolder, OtherRefusalsGive1000) {
  ScopedTempDir dir;
  const fs::path x = dir.Path() / "X";
  fs::create_directories(x);
  Touch(x / "busy");
  // EIO stands for an error with no code of its own, which becomes 1000. For other items rmdir is
  // enough, because the only one left is the folder X.
  FileAction::SetRemoveFunctionForTest([](const fs::path& p) { return p.filename() == "busy" ? EIO : ::rmdir(p.c_str()) == 0 ? 0 : errno; });
  // Declared after dir, so the hook is reset before the temporary folder is removed.
  TestSupport::OnExit restore([] { FileAction::SetRemoveFunctionForTest(nullptr); });
  LoggedRows log;
  EXPECT_EQ(FileAction::DeleteFolder(x, false), 1000);
  EXPECT_EQ(log.Take().size(), 1);
}

// A copy, or a move to another volume, first removes what killed copies and moves left in the
// folder it writes into (and nothing that a running writer has there).
TEST(FileActionCopyFolderTo, WhatKilledCopiesLeftInTheTargetFolderGoesFirst) {
  TestSupport::ScopedTmpfs volume;
  ScopedTempDir dir;
  // Three names: a half-written file, a half-written tree, and one that belongs to a writer still
  // running. The first two must be cleared away, the third left alone.
  const auto [partFile, partTree, running] = FileOpsTest::LeftoversOfAKilledCopy();
  ASSERT_FALSE(partFile.empty());
  struct Case {
    const char* name;
    // A move within one volume can be a plain rename that writes no copy, so the move case needs a
    // second volume.
    bool otherVolume;
    std::function<int(const fs::path& item, const fs::path& folder)> run;
  } const cases[] = {
      {"copy into a folder", false, [](const fs::path& item, const fs::path& folder) { return FileAction::CopyFolderTo(item, folder); }},
      {"copy to a new name", false,
       [](const fs::path& item, const fs::path& folder) { return FileAction::CopyFolderTo(item, folder / "renamed"); }},
      {"move to another volume", true,
       [](const fs::path& item, const fs::path& folder) { return FileAction::MoveItem(item, folder / item.filename()); }},
  };
  // Gives each case its own pair, such as into1 and album1, so no case meets names or leftovers of
  // the one before.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case: the ones before it have been checked.
    if (c.otherVolume && !volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
    const fs::path folder = (c.otherVolume ? volume.Path() : dir.Path()) / ("into" + std::to_string(++n));
    // The leftover tree has a level below it, so removing it must work recursively.
    fs::create_directories(folder / partTree / "item");
    Touch(folder / partTree / "item" / "p.jpg", "part");
    Touch(folder / partFile, "part of a photo");
    Touch(folder / running, "being written");
    const fs::path item = dir.Path() / ("album" + std::to_string(n));
    fs::create_directories(item);
    Touch(item / "p.jpg", "photo");

    // In the second case the target is a new name inside the folder, so it is the target's parent
    // that has to be cleaned.
    EXPECT_EQ(c.run(item, folder), 0);
    EXPECT_FALSE(fs::exists(folder / partFile));
    EXPECT_FALSE(fs::exists(folder / partTree));
    EXPECT_TRUE(fs::exists(folder / running));
  }
}

TEST(FileActionCopyFolderTo, TargetsAndRefusals) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "S" / "sub");
  Touch(d / "S" / "sub" / "p.jpg", "picture");
  Touch(d / "S" / "top.txt", "top");
  fs::create_symlink("sub/p.jpg", d / "S" / "link");
  Touch(d / "afile");

  // Code 2 marks unusable arguments: a target that is an existing file, a missing source, or an
  // empty target path.
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S", d / "afile"), 2);
  EXPECT_EQ(Content(d / "afile"), "x");
  EXPECT_EQ(FileAction::CopyFolderTo(d / "missing", d / "T"), 2);
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S", fs::path()), 2);

  fs::create_directories(d / "Into");
  // The target exists as a folder, so the copy goes inside it under the source's name, as Into/S.
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S", d / "Into"), 0);
  EXPECT_EQ(Content(d / "Into" / "S" / "sub" / "p.jpg"), "picture");
  EXPECT_EQ(Content(d / "Into" / "S" / "top.txt"), "top");
  EXPECT_TRUE(fs::is_symlink(d / "Into" / "S" / "link"));
  // The link's text is copied as it stands. Being relative, it then points at the copy's own
  // sub/p.jpg.
  EXPECT_EQ(fs::read_symlink(d / "Into" / "S" / "link"), "sub/p.jpg");

  // Nothing exists under this name, so the copy itself becomes New and its content lies directly
  // below, without an S level.
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S", d / "New"), 0);
  EXPECT_EQ(Content(d / "New" / "sub" / "p.jpg"), "picture");

  // A file copied again onto its own name is refused; nothing half-written is left behind.
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S" / "top.txt", d / "New"), 4);
  EXPECT_EQ(Content(d / "New" / "top.txt"), "top");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(d / "New")) ++entries;
  // The three are sub, top.txt and link. A fourth entry would be a partial file left by the
  // refused copy.
  EXPECT_EQ(entries, 3u);
}

namespace {

// Counts direct entries including hidden ones, so a partial file under a dotted name would show up
// too.
size_t EntryCount(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

}  // namespace

TEST(FileActionCopyFolderTo, FailedCopiesAndFolderCreationsEndTheCopy) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  fs::create_directories(d / "S");
  Touch(d / "S" / "a", "first");
  ASSERT_TRUE(TestSupport::MakeSocket(d / "S" / "b"));  // a file no copy can open
  Touch(d / "S" / "c");
  // The copy stops at the socket: what was copied stays, nothing half-written is left.
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S", d / "T"), 1000);
  EXPECT_EQ(Content(d / "T" / "a"), "first");
  // A single entry proves two things: no partial "b" was left, and "c" was not copied after the
  // failure.
  EXPECT_EQ(EntryCount(d / "T"), 1u);

  fs::create_directories(d / "Locked");
  // Declared after dir, so the folder is unlocked before it has to be deleted.
  ScopedLock lock(d / "Locked");
  if (!lock.Locked()) GTEST_SKIP() << "this process may not lock folders";
  // S still holds the socket, yet the answer is 6 and not 1000: creating the folder fails before
  // any content is read. A single file into the locked folder gives the same code.
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S", d / "Locked"), 6);
  EXPECT_EQ(FileAction::CopyFolderTo(d / "S" / "a", d / "Locked"), 6);
  EXPECT_EQ(EntryCount(d / "Locked"), 0u);
}

TEST(FileActionMoveItem, AcrossDevicesTheWholeCopyComesFirst) {
  const TwoDevices devices;
  if (!devices.Usable()) GTEST_SKIP() << "no second file system to move across";
  const fs::path from = devices.From();
  const fs::path to = devices.To();

  fs::create_directories(from / "F" / "sub");
  Touch(from / "F" / "p.jpg", "picture");
  ::chmod((from / "F" / "p.jpg").c_str(), 0640);
  Touch(from / "F" / "sub" / "q", "q");
  fs::create_symlink("p.jpg", from / "F" / "link");
  ::chmod((from / "F").c_str(), 0750);
  EXPECT_EQ(FileAction::MoveItem(from / "F", to / "F"), 0);
  // symlink_status does not follow links, so even a broken link left at this path would be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(from / "F")));
  EXPECT_EQ(Content(to / "F" / "p.jpg"), "picture");
  EXPECT_EQ(Content(to / "F" / "sub" / "q"), "q");
  EXPECT_EQ(fs::read_symlink(to / "F" / "link"), "p.jpg");
  // Modes that differ from the usual defaults show that files and folders both keep theirs across
  // the copy.
  EXPECT_EQ(fs::status(to / "F" / "p.jpg").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(to / "F").permissions(), fs::perms(0750));

  // A taken name is never replaced; a copy that fails leaves the source whole and no target.
  Touch(from / "f", "mine");
  Touch(to / "f", "theirs");
  // MoveItem answers with errno values such as EEXIST, unlike CopyFolderTo and DeleteFolder, which
  // use small codes of their own like 4 or 6.
  EXPECT_EQ(FileAction::MoveItem(from / "f", to / "f"), EEXIST);
  EXPECT_EQ(Content(from / "f"), "mine");
  EXPECT_EQ(Content(to / "f"), "theirs");
  fs::create_directories(from / "G");
  Touch(from / "G" / "a");
  // The socket cannot be copied, so the move fails part of the way through the folder.
  ASSERT_TRUE(TestSupport::MakeSocket(from / "G" / "s"));
  EXPECT_NE(FileAction::MoveItem(from / "G", to / "G"), 0);
  // A failed move takes its partial target away again, whereas a failed CopyFolderTo keeps the
  // items already copied.
  EXPECT_FALSE(fs::exists(to / "G"));
  EXPECT_TRUE(fs::exists(from / "G" / "a"));
}

TEST(FileActionMoveItem, ASourceThatCannotBeRemovedIsNotMoved) {
  const TwoDevices devices;
  if (!devices.Usable()) GTEST_SKIP() << "no second file system to move across";
  const fs::path from = devices.From();
  const fs::path to = devices.To();
  LoggedRows log;

  // Nothing of the source went: the copy goes again and the item stays where it was, once.
  Touch(from / "f", "mine");
  {
    // Refuses only the source path. The copy at the target has the same name and must stay
    // removable, or the move could not be undone. The block ends the refusal before the checks.
    RefusePath refuse(from / "f");
    EXPECT_EQ(FileAction::MoveItem(from / "f", to / "f"), EROFS);
  }
  EXPECT_EQ(Content(from / "f"), "mine");
  EXPECT_FALSE(fs::exists(to / "f"));

  // Part of a folder went before the refusal: the copy is the only whole one and stays.
  fs::create_directories(from / "G");
  Touch(from / "G" / "1", "one");
  Touch(from / "G" / "2", "two");
  {
    RefusePath refuse(from / "G" / "2");
    EXPECT_EQ(FileAction::MoveItem(from / "G", to / "G"), EROFS);
  }
  // Undoing the move here would destroy the last copy of "1", which is already gone from the
  // source. So the target stays complete, and "2" exists on both sides.
  EXPECT_EQ(Content(to / "G" / "1"), "one");
  EXPECT_EQ(Content(to / "G" / "2"), "two");
  EXPECT_FALSE(fs::exists(from / "G" / "1"));
  EXPECT_EQ(Content(from / "G" / "2"), "two");
  // One row for each of the two failed moves.
  EXPECT_EQ(log.Take().size(), 2);
}

TEST(FileActionMoveItem, ASourceOnAReadOnlyVolumeIsNeverCopied) {
  TestSupport::ScopedTmpfs volume;
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  Touch(volume.Path() / "p.jpg", "p");
  ASSERT_TRUE(volume.MakeReadOnly());
  ScopedTempDir disk;
  // The refusal comes before anything is written, so the target folder stays empty, without even a
  // temporary file.
  EXPECT_EQ(FileAction::MoveItem(volume.Path() / "p.jpg", disk.Path() / "p.jpg"), EROFS);
  EXPECT_EQ(Content(volume.Path() / "p.jpg"), "p");
  EXPECT_TRUE(fs::is_empty(disk.Path()));
}

TEST(SafeFileOps, CopyKeepsModeTimeAndUserAttributes) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  Touch(d / "a", "data");
  ::chmod((d / "a").c_str(), 0640);
  // Not every file system supports user attributes, so the result decides whether they are checked
  // on the copy.
  const bool xattrs = ::setxattr((d / "a").c_str(), "user.orvel.label", "3", 1, 0) == 0;
  // Access time first, then modification time. The nanoseconds show that the copy does not round
  // to whole seconds.
  const struct timespec times[2] = {{1000, 5}, {2000, 123456789}};
  ::utimensat(AT_FDCWD, (d / "a").c_str(), times, 0);
  ASSERT_EQ(SafeFileOps::CopyItem(d / "a", d / "b"), 0);
  struct stat st {};
  ASSERT_EQ(::stat((d / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 2000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  if (xattrs) {
    char value[8] = {};
    // getxattr returns the length of the value, here one byte.
    EXPECT_EQ(::getxattr((d / "b").c_str(), "user.orvel.label", value, sizeof value), 1);
    EXPECT_EQ(value[0], '3');
  }
  // Copying and renaming both refuse a taken name with EEXIST, and b keeps its content.
  EXPECT_EQ(SafeFileOps::CopyItem(d / "a", d / "b"), EEXIST);
  EXPECT_EQ(SafeFileOps::RenameNoReplace(d / "a", d / "b"), EEXIST);
  EXPECT_EQ(Content(d / "b"), "data");
  EXPECT_EQ(SafeFileOps::RenameNoReplace(d / "a", d / "c"), 0);
  EXPECT_FALSE(fs::exists(d / "a"));
}

TEST(FileActionTextFiles, LimitKeepAndReplace) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  Touch(d / "ok.txt", std::string(10000, 'a'));
  Touch(d / "big.txt", std::string(10001, 'a'));
  LoggedRows log;
  // The limit is inclusive: 10000 bytes pass and 10001 do not. A limit of 0 means no limit.
  EXPECT_EQ(FileAction::ReadTextFile(d / "ok.txt", 10000).value_or("").size(), 10000);
  EXPECT_EQ(FileAction::ReadTextFile(d / "big.txt", 0).value_or("").size(), 10001);
  EXPECT_FALSE(FileAction::ReadTextFile(d / "big.txt", 10000).has_value());
  EXPECT_FALSE(FileAction::ReadTextFile(d / "missing", 0).has_value());
  // Only the oversized file leaves a row; a missing file is reported by the empty result alone.
  EXPECT_EQ(log.Take(), QStringList({QStringLiteral(
                            "!FileAction|ReadTextFile:「big.txt」は指定サイズ10000byteを超えるため展開できません。")}));

  Touch(d / "place", "old");
  // With the last argument true an existing file is kept and the call returns false. With false it
  // is replaced.
  EXPECT_FALSE(FileAction::WriteTextFile(d / "place", "new", true));
  EXPECT_EQ(Content(d / "place"), "old");
  EXPECT_TRUE(FileAction::WriteTextFile(d / "place", "new", false));
  EXPECT_EQ(Content(d / "place"), "new");
  EXPECT_TRUE(FileAction::WriteTextFile(d / "fresh", "text", true));
  EXPECT_EQ(Content(d / "fresh"), "text");
}

TEST(FileActionTextFiles, AWriteThatFailedIsNeverReportedAsDone) {
  TestSupport::ScopedTmpfs volume(64 * 1024);
  if (!volume.Mounted()) GTEST_SKIP() << volume.WhyNot();
  const fs::path d = volume.Path();
  Touch(d / "old.txt", "old");
  // 256 KiB cannot fit on the volume of 64 KiB, so the write runs out of space.
  const QByteArray tooBig(256 * 1024, 'x');
  LoggedRows log;

  // A full disk: nothing is left behind and the old file stays as it was.
  EXPECT_FALSE(FileAction::WriteTextFile(d / "new.txt", tooBig, true));
  EXPECT_FALSE(fs::exists(d / "new.txt"));
  EXPECT_FALSE(FileAction::WriteTextFile(d / "old.txt", tooBig, false));
  // The old text survives although replacing was allowed, so it must not be truncated before the
  // new text is completely written.
  EXPECT_EQ(Content(d / "old.txt"), "old");

  // A read-only volume: the old file is still there afterwards, but nothing was written.
  ASSERT_TRUE(volume.MakeReadOnly());
  EXPECT_FALSE(FileAction::WriteTextFile(d / "old.txt", "new", false));
  EXPECT_EQ(Content(d / "old.txt"), "old");
  EXPECT_FALSE(FileAction::WriteTextFile(d / "other.txt", "new", true));
  // Each of the four failed writes leaves one row.
  EXPECT_EQ(log.Take().size(), 4);
}

TEST(FileActionTextFiles, StreamsReadAndCommitOnClose) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  // The last byte is not valid UTF-8. The stream must hand over raw bytes without decoding them.
  Touch(d / "in.txt", "abc\xff");
  const auto in = FileAction::OpenTextFile(d / "in.txt");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->readAll(), QByteArray("abc\xff"));
  EXPECT_FALSE(FileAction::OpenTextFile(d / "missing"));
  // A folder can be opened at system level but is no text file, so it gives null like a missing
  // path.
  EXPECT_FALSE(FileAction::OpenTextFile(d));
  EXPECT_FALSE(FileAction::OpenTextFile(fs::path()));

  // File names are bytes on Linux. This one is not valid UTF-8, and a detour through a decoded
  // string would change it.
  const fs::path out = d / "out\xff.txt";
  Touch(out, "old");
  ::chmod(out.c_str(), 0640);
  {
    const auto dropped = FileAction::CreateTextFile(out);
    ASSERT_TRUE(dropped);
    // The stream is destroyed without Close, so this text is discarded and the old file stays.
    dropped->Write("lost");
  }
  EXPECT_EQ(Content(out), "old");
  const auto stream = FileAction::CreateTextFile(out);
  ASSERT_TRUE(stream);
  stream->Write("ne");
  stream->Write("w");
  EXPECT_TRUE(stream->Close());
  // The first Close commits the text. A second has nothing to commit and reports false.
  EXPECT_FALSE(stream->Close());
  EXPECT_EQ(Content(out), "new");
  // The replaced file keeps the mode of the old one, not the default for new files.
  EXPECT_EQ(fs::status(out).permissions(), fs::perms(0640));
  EXPECT_FALSE(FileAction::CreateTextFile(d / "missing" / "x.txt"));
  EXPECT_FALSE(FileAction::CreateTextFile(fs::path()));
}

TEST(FileActionCodes, ErrnoTable) {
  // The parent flag turns ENOENT from 101 into 100. An errno without an entry becomes 1000 plus
  // its value, so EIO, which is 5 on Linux, gives 1005.
  const struct {
    int err;
    bool parent;
    int code;
  } cases[] = {{0, false, 0},        {ENOENT, false, 101}, {ENOTDIR, false, 101}, {ENOENT, true, 100},
               {EACCES, false, 102}, {EPERM, false, 102},  {EROFS, false, 102},   {ENOMEM, false, 103},
               {EBUSY, false, 104},  {ETXTBSY, false, 104}, {ENAMETOOLONG, false, 105},
               {EINVAL, false, 105}, {EILSEQ, false, 105}, {EIO, false, 1000 + EIO}};
  for (const auto& c : cases) EXPECT_EQ(FileAction::LastErrorCode(c.err, c.parent), c.code) << c.err;
}
