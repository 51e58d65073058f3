// The test binaries' own hygiene: a run's temporary folders lie in one folder of the run, and
// the folders of runs that were cut short go at the next start.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(TestRunFolder, TemporaryFoldersOfTheRunLieInItsOwnFolder) {
  const fs::path temp = QFile::encodeName(QDir::tempPath()).toStdString();
  EXPECT_EQ(temp.filename().native(), "orvel_tests_run-" + std::to_string(::getpid()));
  const TestSupport::ScopedTempDir dir;
  EXPECT_EQ(dir.Path().parent_path().parent_path(), temp);
}

TEST(TestRunFolder, FoldersOfRunsThatAreGoneAreSweptAndTheOthersStay) {
  const TestSupport::ScopedTempDir base;
  // A process that has ended: its id names no process any more.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const fs::path gone = TestSupport::RunFolder(base.Path(), ended);
  const fs::path alive = TestSupport::RunFolder(base.Path(), ::getpid());
  const fs::path other = base.Path() / "orvel_tests_run-notanumber";
  for (const fs::path& folder : {gone, alive, other}) fs::create_directories(folder / "left");

  TestSupport::SweepRunFolders(base.Path());
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(alive / "left"));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
