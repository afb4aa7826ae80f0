// The main of every test program: the desktop's time zone, an offscreen screen and a runtime
// folder of the program's own (ScratchRuntimeFolder.h) are set before anything reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ScratchRuntimeFolder.h"

int main(int argc, char** argv) {
  setenv("TZ", "Asia/Taipei", 1);
  tzset();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const testsupport::ScratchRuntimeFolder runtime;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
