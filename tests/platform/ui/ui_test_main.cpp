// The main of the test programs with a GUI: the desktop's time zone, an offscreen screen, the
// tests' own home (tests/support/TestHome.h),
// the application object of the program (screen fonts, the classic look, the idle pass)
// and modal requests that must be scripted, so no test can block in a modal loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "tests/support/TestHome.h"

int main(int argc, char** argv) {
  useTestHome();
  setenv("TZ", "Asia/Taipei", 1);
  tzset();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ui::Application app(argc, argv);
  ui::setScriptRequired(true);
  return RUN_ALL_TESTS();
}
