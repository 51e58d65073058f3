/*
 * Exercises the task that moves a file to a wanted path, or to the next free numbered name when
 * that one is taken, and gives back where the file ended up. The Move helper runs one task and
 * checks its outcome and progress, which leaves the tests to compare the returned path, empty on
 * failure, and the files on disk. Another test pairs the scratch folder with a folder in /dev/shm,
 * since a plain rename can't cross file systems. The archive test registers the classes before it
 * calls Copy().
 */
#include "fileops/FileOpsRegistration.h"
#include "fileops/TMoveFile.h"
#include "osbridge/FolderItemObject.h"

#include "FileOpsTestSupport.h"
#include "core/DictionaryServices.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace fs = std::filesystem;
using FileOpsTest::Content;
using FileOpsTest::Touch;
using TestSupport::ScopedTempDir;

namespace {

// Runs a move and gives the item it reports.
fs::path Move(const fs::path& source, const fs::path& destination, const TaskOutcome& expected = TaskOutcome::Done()) {
  auto task = MakeTask<TMoveFile>(source, destination);
  // A failed run converts to an empty path, which is what the failing calls compare with.
  const fs::path moved = FolderItemObject::FromVariant(task->Run(Variant()));
  // Both paths go into the message because many calls share this check.
  EXPECT_EQ(task->Outcome(), expected) << source << " -> " << destination;
  EXPECT_EQ(task->Progress(), expected.IsDone() ? 100 : 0);
  return moved;
}

// The item is the path at fault: the source where the destination is unusable as a name (EINVAL),
// the destination's folder where that is missing or is a file (ENOENT, ENOTDIR).
TaskOutcome SystemError(int err, const fs::path& item) { return TaskOutcome::SystemError(err, TextFileIO::PathText(item)); }

QStringList ArchiveKeys(TMoveFile& task) {
  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(task.Archive());
  QStringList keys;
  // Keys keep their archive order, so comparing lists checks the order too. An archive that gives
  // no dictionary yields an empty list.
  for (int64_t i = 0; dict && i < dict->Count(); ++i) keys << dict->Key(i).ToString();
  return keys;
}

}  // namespace

TEST(TMoveFile, MovesToTheFirstFreeNameBesideTheDestination) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  // Each pass asks for photo.jpg again while the earlier results stay in place, so the second
  // lands on photo_2.jpg and the third on photo_3.jpg. The content is the wanted name, which shows
  // that this pass's file arrived there.
  for (const char* wanted : {"photo.jpg", "photo_2.jpg", "photo_3.jpg"}) {
    Touch(d / "photo.png", wanted);
    EXPECT_EQ(Move(d / "photo.png", d / "photo.jpg"), d / wanted);
    EXPECT_EQ(Content(d / wanted), wanted);
    EXPECT_FALSE(fs::exists(d / "photo.png"));
  }
  // Without an extension the number goes at the very end.
  for (const char* wanted : {"notes", "notes_2"}) {
    Touch(d / "draft", wanted);
    EXPECT_EQ(Move(d / "draft", d / "notes"), d / wanted);
    EXPECT_EQ(Content(d / wanted), wanted);
  }
  auto task = MakeTask<TMoveFile>();
  EXPECT_EQ(task->TaskName(), MC::Act_Move());
  EXPECT_EQ(task->TaskInfo(), MC::Waiting_r());
  Touch(d / "given.png");
  // The parameter fills in the source, but nothing fills in the destination, so the run fails.
  EXPECT_EQ(FolderItemObject::FromVariant(task->Run(FolderItemObject::ToVariant(d / "given.png"))), fs::path());
  EXPECT_EQ(task->Outcome(), SystemError(EINVAL, d / "given.png"));  // a source but no destination
  EXPECT_EQ(task->ParamSource(), d / "given.png");
  // The text still says waiting after this failure; a successful move changes it.
  EXPECT_EQ(task->TaskInfo(), MC::Waiting_r());
}

TEST(TMoveFile, TheParameterStandsInForAMissingSource) {
  ScopedTempDir dir;
  Touch(dir.Path() / "given.png", "given");
  // An empty source path counts as missing, so the parameter is used.
  auto task = MakeTask<TMoveFile>(fs::path(), dir.Path() / "given.jpg");
  EXPECT_EQ(FolderItemObject::FromVariant(task->Run(FolderItemObject::ToVariant(dir.Path() / "given.png"))),
            dir.Path() / "given.jpg");
  EXPECT_EQ(task->TaskInfo(), MC::Move());
  EXPECT_EQ(Content(dir.Path() / "given.jpg"), "given");
}

TEST(TMoveFile, UnusableSourcesAndDestinationsFailWithTheirReason) {
  ScopedTempDir dir;
  const fs::path d = dir.Path();
  Touch(d / "a.png");
  Touch(d / "plain");
  EXPECT_EQ(Move(d / "missing.png", d / "a.jpg", TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(d / "missing.png"))),
            fs::path());
  // With neither a source nor a parameter there is no path to name, so the outcome carries the
  // message alone.
  EXPECT_EQ(Move(fs::path(), d / "a.jpg", TaskOutcome::Failed(MC::Msg_FileNotFound())), fs::path());
  // The root has no file name to move to and is refused in the same way as an empty destination.
  EXPECT_EQ(Move(d / "a.png", "/", SystemError(EINVAL, d / "a.png")), fs::path());
  EXPECT_EQ(Move(d / "a.png", fs::path(), SystemError(EINVAL, d / "a.png")), fs::path());
  // A destination folder that is missing, or is a file, is named with its own reason.
  EXPECT_EQ(Move(d / "a.png", d / "no folder" / "a.jpg", SystemError(ENOENT, d / "no folder")), fs::path());
  EXPECT_EQ(Move(d / "a.png", d / "plain" / "a.jpg", SystemError(ENOTDIR, d / "plain")), fs::path());
  // None of the failed moves above may have taken the source away.
  EXPECT_TRUE(fs::exists(d / "a.png"));
}

TEST(TMoveFile, SameDeviceRenamesAndOtherDevicesCopyFirst) {
  ScopedTempDir disk;
  Touch(disk.Path() / "a.png", "same disk");
  struct stat before {}, after {};
  ASSERT_EQ(::stat((disk.Path() / "a.png").c_str(), &before), 0);
  EXPECT_EQ(Move(disk.Path() / "a.png", disk.Path() / "a.jpg"), disk.Path() / "a.jpg");
  ASSERT_EQ(::stat((disk.Path() / "a.jpg").c_str(), &after), 0);
  // The same inode means the file was renamed. A copy made while the source still existed would
  // have got a new one.
  EXPECT_EQ(before.st_ino, after.st_ino);

  QTemporaryDir shm(QStringLiteral("/dev/shm/orvel-test-XXXXXX"));
  const fs::path memory = fs::path(QFile::encodeName(shm.path()).toStdString());
  struct stat memoryStat {};
  // The order matters: memoryStat is read only after stat has filled it. Equal device numbers
  // would mean a rename is enough, and the test would prove nothing about crossing devices.
  if (!shm.isValid() || ::stat(memory.c_str(), &memoryStat) != 0 || memoryStat.st_dev == after.st_dev)
    GTEST_SKIP() << "no tmpfs beside the work disk";
  Touch(memory / "b.png", "from memory");
  EXPECT_EQ(Move(memory / "b.png", disk.Path() / "b.jpg"), disk.Path() / "b.jpg");
  EXPECT_EQ(Content(disk.Path() / "b.jpg"), "from memory");
  // Across devices the source has to be removed separately once its content has arrived.
  EXPECT_FALSE(fs::exists(memory / "b.png"));
}

TEST(TMoveFile, ArchiveRoundTrip) {
  FileOpsRegistration::Register();
  ScopedTempDir dir;
  Touch(dir.Path() / "a.png", "a");
  auto task = MakeTask<TMoveFile>(dir.Path() / "a.png", dir.Path() / "a\xff.jpg");
  EXPECT_EQ(ArchiveKeys(*task), QStringList({"Class:TMoveFile", "ParamSource", "ParamDest"}));
  auto copy = std::dynamic_pointer_cast<TMoveFile>(task->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ParamSource(), dir.Path() / "a.png");
  EXPECT_EQ(copy->ParamDest(), dir.Path() / "a\xff.jpg");
  // Only the copy runs, so the file arrives by the paths that came through the archive.
  copy->Run(Variant());
  EXPECT_EQ(Content(dir.Path() / "a\xff.jpg"), "a");

  auto empty = MakeTask<TMoveFile>();
  // A move without paths still writes its class marker, whereas an unset TBackupFile archives to
  // nothing.
  EXPECT_EQ(ArchiveKeys(*empty), QStringList({"Class:TMoveFile"}));
  // A key that is missing keeps what the task had; a dictionary of another class changes nothing.
  auto partial = MakeTask<TMoveFile>(dir.Path() / "kept", fs::path());
  const auto destOnly = Dictionary::Create();
  destOnly->SetValue(Variant("Class:TMoveFile"), Variant(true));
  destOnly->SetValue(Variant("ParamDest"), Variant("/x/y.jpg"));
  partial->InitWithArchive(DictionaryServices::Dictionary_Description(destOnly));
  EXPECT_EQ(partial->ParamSource(), dir.Path() / "kept");
  EXPECT_EQ(partial->ParamDest(), fs::path("/x/y.jpg"));
  // Without the marker the new destination is ignored, so /x/y.jpg from the previous archive
  // stays.
  destOnly->Remove(Variant("Class:TMoveFile"));
  destOnly->SetValue(Variant("ParamDest"), Variant("/other"));
  partial->InitWithArchive(DictionaryServices::Dictionary_Description(destOnly));
  EXPECT_EQ(partial->ParamDest(), fs::path("/x/y.jpg"));
}
