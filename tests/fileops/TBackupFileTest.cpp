/*
 * Exercises the task that copies a file to a sibling with _old in its name and gives the original
 * path back as its result. The cases run it in scratch folders and look at the files left behind
 * as well as the returned item, so an overwritten or stray file is caught too. The failure case
 * puts the task in a TaskGroup to see that its error keeps the next task from running. The archive
 * case makes its copy through the class registry, so registration has to come before Copy().
 */
#include "fileops/FileOpsRegistration.h"
#include "fileops/TBackupFile.h"
#include "fileops/TMoveFile.h"
#include "osbridge/FolderItemObject.h"
#include "tasks/TaskGroup.h"

#include "FileOpsTestSupport.h"
#include "core/DictionaryServices.h"
#include "core/TextFileIO.h"
#include "messages/MC.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace fs = std::filesystem;
using FileOpsTest::Content;
using FileOpsTest::Touch;
using TestSupport::ScopedTempDir;

namespace {

// Names are kept as native bytes in a sorted set, so two listings compare equal whatever order the
// directory gives. Subfolders count as names too, but nothing inside them does.
std::set<std::string> NameSet(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().native());
  return names;
}

}  // namespace

TEST(TBackupFile, CopiesTheFileBesideItAndHandsTheFileOn) {
  ScopedTempDir dir;
  const fs::path photo = dir.Path() / "photo.jpg";
  Touch(photo, "original");
  auto task = MakeTask<TBackupFile>(photo);
  EXPECT_EQ(task->TaskName(), MC::Act_CreateFile());
  EXPECT_EQ(task->TaskInfo(), MC::Waiting_r());
  const Variant result = task->Run(Variant());
  EXPECT_EQ(task->ErrorCode(), 0);
  EXPECT_EQ(task->Progress(), 100);
  EXPECT_EQ(task->TaskInfo(), QStringLiteral("photo.jpgをコピー"));
  // The result names the original, not the copy.
  EXPECT_EQ(FolderItemObject::FromVariant(result), photo);
  EXPECT_EQ(Content(dir.Path() / "photo_old.jpg"), "original");
  EXPECT_EQ(Content(photo), "original");
}

TEST(TBackupFile, BackupNamesBesideWhatIsThere) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> setUp;
    const char* backup;  // where the copy is expected; "" when nothing is copied
  } cases[] = {
      {"identical backup present", "photo.jpg", [](const fs::path& d) { Touch(d / "photo_old.jpg", "original"); }, ""},
      // Equal length is not enough: this one is kept and the backup goes beside it.
      {"same length, other bytes", "photo.jpg", [](const fs::path& d) { Touch(d / "photo_old.jpg", "0riginal"); },
       "photo_old_2.jpg"},
      {"other length, two taken", "photo.jpg",
       [](const fs::path& d) {
         // Five bytes against the eight of "original": the lengths alone tell these apart, and
         // both numbered names must be passed over.
         Touch(d / "photo_old.jpg", "short");
         Touch(d / "photo_old_2.jpg", "short");
       },
       "photo_old_3.jpg"},
      {"a folder of the backup name", "photo.jpg", [](const fs::path& d) { fs::create_directory(d / "photo_old.jpg"); },
       "photo_old_2.jpg"},
      // A link to the original would be overwritten with it.
      {"a link to the file itself", "photo.jpg",
       [](const fs::path& d) { fs::create_symlink("photo.jpg", d / "photo_old.jpg"); }, "photo_old_2.jpg"},
      {"no extension", "README", [](const fs::path&) {}, "README_old."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const fs::path d = dir.Path();
    Touch(d / c.file, "original");
    c.setUp(d);
    // Taken after setUp, so what the case planted is part of the baseline and just the backup may
    // be added to it.
    const std::set<std::string> before = NameSet(d);
    auto task = MakeTask<TBackupFile>(d / c.file);
    // Result, error code and progress are the same whether a copy was made or an identical backup
    // made it needless.
    EXPECT_EQ(FolderItemObject::FromVariant(task->Run(Variant())), d / c.file);
    EXPECT_EQ(task->ErrorCode(), 0);
    EXPECT_EQ(task->Progress(), 100);
    std::set<std::string> expected = before;
    // With an empty backup name the folder must stay as it was. In the "two taken" case the three
    // names present become four with photo_old_3.jpg. README, having no extension, still gets the
    // dot at the end.
    if (*c.backup) {
      expected.insert(c.backup);
      EXPECT_EQ(Content(d / c.backup), "original");
    }
    EXPECT_EQ(NameSet(d), expected);
  }
  ScopedTempDir dir;
  Touch(dir.Path() / "photo_old.jpg", "0riginal");
  // A missing file matches nothing, and a folder does not even match itself, so a folder can't
  // pass for an identical backup.
  EXPECT_FALSE(TBackupFile::IsSameFile(dir.Path() / "photo_old.jpg", dir.Path() / "missing"));
  EXPECT_FALSE(TBackupFile::IsSameFile(dir.Path(), dir.Path()));
}

TEST(TBackupFile, TheParameterStandsInForAMissingFile) {
  ScopedTempDir dir;
  const fs::path photo = dir.Path() / "photo.jpg";
  Touch(photo, "original");
  auto task = MakeTask<TBackupFile>();
  EXPECT_EQ(FolderItemObject::FromVariant(task->Run(FolderItemObject::ToVariant(photo))), photo);
  // The path taken from the run's parameter stays in the task afterwards.
  EXPECT_EQ(task->ParamF(), photo);
  EXPECT_EQ(Content(dir.Path() / "photo_old.jpg"), "original");
}

TEST(TBackupFile, AMissingFileFailsWithItsNameAndStopsItsGroup) {
  ScopedTempDir dir;
  // This file exists, so the move behind the backup would have a source if the group went on to
  // it.
  Touch(dir.Path() / "next.jpg");
  auto group = MakeTask<TaskGroup>();
  auto backup = MakeTask<TBackupFile>(dir.Path() / "deleted.jpg");
  group->AddTaskToGroup(backup);
  group->AddTaskToGroup(MakeTask<TMoveFile>(dir.Path() / "next.jpg", dir.Path() / "moved.jpg"));
  // A failed group gives nil, not the value it was started with.
  EXPECT_TRUE(group->Run(Variant(int64_t{5})).IsNil());
  EXPECT_EQ(backup->Outcome(), TaskOutcome::Failed(MC::Msg_FileNotFound(), TextFileIO::PathText(dir.Path() / "deleted.jpg")));
  // The group takes over the whole outcome of the task that failed, message and path included.
  EXPECT_EQ(group->Outcome(), backup->Outcome());
  EXPECT_TRUE(fs::exists(dir.Path() / "next.jpg"));
  EXPECT_FALSE(fs::exists(dir.Path() / "moved.jpg"));
}

TEST(TBackupFile, ArchiveRoundTrip) {
  FileOpsRegistration::Register();
  ScopedTempDir dir;
  // The byte 0xFF never occurs in valid UTF-8, so this name survives only if paths are archived as
  // raw bytes.
  const fs::path photo = dir.Path() / "ph\xffto.jpg";
  Touch(photo, "original");
  auto task = MakeTask<TBackupFile>(photo);
  const auto dict = DictionaryServices::Dictionary_InitDictWithArchive(task->Archive());
  ASSERT_TRUE(dict);
  // An assertion, because the checks below read entries 0 and 1. The order counts: class marker
  // first, then the path.
  ASSERT_EQ(dict->Count(), 2);
  EXPECT_EQ(dict->Key(0).ToText(), "Class:TBackupFile");
  EXPECT_TRUE(dict->ValueAt(0).ToBoolean());
  EXPECT_EQ(dict->Key(1).ToText(), "ParamF");
  EXPECT_EQ(dict->ValueAt(1).ToText(), QByteArray::fromStdString(photo.native()));

  // A copy is made through the class registry from the archive, and backs up the same file.
  auto copy = std::dynamic_pointer_cast<TBackupFile>(task->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->TaskName(), MC::Act_CreateFile());
  copy->Run(Variant());
  EXPECT_EQ(Content(dir.Path() / "ph\xffto_old.jpg"), "original");

  // Without a file the archive is empty, so not even the class marker is written.
  EXPECT_TRUE(MakeTask<TBackupFile>()->Archive().isEmpty());
  // The class marker alone is accepted and leaves the path unset.
  const auto classOnly = Dictionary::Create();
  classOnly->SetValue(Variant("Class:TBackupFile"), Variant(true));
  auto unset = MakeTask<TBackupFile>();
  unset->InitWithArchive(DictionaryServices::Dictionary_Description(classOnly));
  EXPECT_TRUE(unset->ParamF().empty());
  // Without the class marker the path is ignored, although its key is the right one.
  const auto foreign = Dictionary::Create();
  foreign->SetValue(Variant("ParamF"), Variant("/elsewhere"));
  unset->InitWithArchive(DictionaryServices::Dictionary_Description(foreign));
  EXPECT_TRUE(unset->ParamF().empty());
}
