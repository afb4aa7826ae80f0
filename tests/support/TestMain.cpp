// The main of every test program: the test program's surroundings (TestProgram.h) are set
// before anything reads them.
#include <gtest/gtest.h>

#include "tests/support/TestProgram.h"

int main(int argc, char** argv) {
  const testsupport::TestProgram program;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
