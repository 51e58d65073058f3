// The start-up tests' main makes no QApplication: the sequence under test makes its own.
#include "support/SanitizerHooks.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
