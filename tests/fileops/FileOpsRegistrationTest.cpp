/*
 * Checks that installing the file operation services makes OrvelFolder's static calls do real
 * work, and that registration lets the class registry make tasks by name. The folder calls run
 * first with a null service and then with the installed one, each in its own block so that one
 * ServiceScope ends before the next begins.
 */
#include "fileops/FileOpsRegistration.h"
#include "fileops/TBackupFile.h"
#include "fileops/TMoveFile.h"
#include "files/OrvelFolder.h"

#include "FileOpsTestSupport.h"
#include "core/ClassRegistry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(FileOpsRegistration, FillsTheFolderSlotsAndTheClassRegistry) {
  TestSupport::ScopedTempDir dir;
  fs::create_directories(dir.Path() / "X" / "A");
  FileOpsTest::Touch(dir.Path() / "X" / "A" / "f");
  {
    const ServiceScope none = FolderFileOpsService::Install(nullptr);
    EXPECT_EQ(OrvelFolder::CallMoveFilesToTrash({}), 1000);
    EXPECT_EQ(OrvelFolder::CallDeleteFolder(dir.Path() / "X", false), 1000);
    EXPECT_TRUE(fs::exists(dir.Path() / "X" / "A" / "f"));
  }
  {
    const ServiceScope fileOps = FileOpsRegistration::InstallServices();
    // An empty list gives 2, as FileAction::MoveFilesToTrash itself does; 1000 above is the answer
    // when no service is there.
    EXPECT_EQ(OrvelFolder::CallMoveFilesToTrash({}), 2);
    EXPECT_EQ(OrvelFolder::CallDeleteFolder(dir.Path() / "X", true), 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "X"));
  }

  FileOpsRegistration::Register();
  for (const char* name : {"TBackupFile", "TMoveFile"}) {
    const auto info = ClassRegistry::FindByName(QString::fromLatin1(name));
    ASSERT_TRUE(info) << name;
    const auto task = std::dynamic_pointer_cast<Task>(info->factory());
    ASSERT_TRUE(task) << name;
    EXPECT_EQ(task->FullTypeName(), QString::fromLatin1(name));
    EXPECT_FALSE(task->TaskName().isEmpty());  // made through MakeTask: its Open ran
  }
}
