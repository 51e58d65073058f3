// The start-up tests' main makes no QApplication: the sequence under test makes its own.
#include "StartUpApplications.h"
#include "support/SanitizerHooks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const TestSupport::ScopedTempDir desktop;
  TestSupport::UseOwnApplications(desktop.Path(), StartUpApplications());
  return RUN_ALL_TESTS();
}
