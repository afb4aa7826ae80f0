// The main of every test program: the desktop's time zone, an offscreen screen and the tests'
// own home are set before anything reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/TestHome.h"

int main(int argc, char** argv) {
  useTestHome();
  setenv("TZ", "Asia/Taipei", 1);
  tzset();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
