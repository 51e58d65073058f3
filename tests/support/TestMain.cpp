// One QApplication per test binary; GUI tests run on the offscreen platform unless the caller
// chose another (xvfb for screenshots). The run's temporary folders lie in one folder of its
// own, removed at the end; those that runs cut short left behind go at the next start.
#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#ifdef ORVEL_LSAN_SUPPRESSIONS
// The sanitizer build: leaks inside system libraries are listed in the tree and left out of
// every test binary's report (LSAN_OPTIONS given by the caller is read after this).
extern "C" const char* __lsan_default_options() { return "suppressions=" ORVEL_LSAN_SUPPRESSIONS; }
// Undefined behaviour ends the test binary (the build does not recover from it); the stack says
// which test's code ran into it.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
#endif
#ifdef ORVEL_TSAN_SUPPRESSIONS
// The thread sanitizer build; a report fails the test binary at its exit (TSAN_OPTIONS given
// by the caller is read after this). The system libraries (Qt, glib) are built without the
// sanitizer, which sees their copies and frees but not the locks around them: those accesses are
// left out, and what still needs it is listed in the tree. Thumbnailers start through Qt's
// process start, which forks a process that has threads: the child only runs the program.
extern "C" const char* __tsan_default_options() {
  return "ignore_noninstrumented_modules=1 die_after_fork=0 second_deadlock_stack=1 "
         "suppressions=" ORVEL_TSAN_SUPPRESSIONS;
}
#endif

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
