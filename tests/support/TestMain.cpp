// One QApplication per test binary; GUI tests run on the offscreen platform unless the caller
// chose another (xvfb for screenshots). The run's temporary folders lie in one folder of its
// own, removed at the end; those that runs cut short left behind go at the next start. The
// applications the machine has installed are hidden from the tests (OwnApplications.h).
#include "OwnApplications.h"
#include "SanitizerHooks.h"
#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = tmp && tmp[0] == '/' ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
  TestSupport::SweepRunFolders(base);
  const std::filesystem::path run = TestSupport::RunFolder(base, long(::getpid()));
  std::error_code error;
  std::filesystem::remove_all(run, error);  // a folder of an earlier process that had this id
  if (std::filesystem::create_directory(run, error)) {
    std::filesystem::permissions(run, std::filesystem::perms::owner_all, error);
    ::setenv("TMPDIR", run.c_str(), 1);
    TestSupport::UseOwnApplications(run / "desktop");  // the installed applications are not the tests'
  }
  testing::InitGoogleTest(&argc, argv);
  int status = 0;
  {
    QApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::filesystem::remove_all(run, error);
  return status;
}
