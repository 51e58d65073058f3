// The stopped-volume tests' main. The FUSE volumes these tests stop are mounted in a mount
// namespace of this process's own where the machine allows it, so that no other program meets a
// volume that does not answer; the sequence under test makes its own QApplication.
#include "support/OwnApplications.h"
#include "support/SanitizerHooks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

int main(int argc, char** argv) {
  // Before any thread: every thread of the process then shares the namespace.
  if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  testing::InitGoogleTest(&argc, argv);
  const TestSupport::ScopedTempDir desktop;
  TestSupport::UseOwnApplications(desktop.Path());  // the installed applications are not the tests'
  return RUN_ALL_TESTS();
}
