// The main of every test program: the test program's surroundings (TestProgram.h) are set
// before anything reads them.
#include <gtest/gtest.h>

#include "tests/support/TestProgram.h"

int main(int argc, char** argv) {
  static const testsupport::TestProgram program;  // static: gone also after exit() (a death test)
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
