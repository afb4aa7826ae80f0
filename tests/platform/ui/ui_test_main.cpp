// The main of the test programs with a GUI: the desktop's time zone, an offscreen screen, a
// runtime folder of the program's own (tests/support/ScratchRuntimeFolder.h), the application
// object of the program (screen fonts, the classic look, the idle pass) and modal requests
// that must be scripted, so no test can block in a modal loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/ScratchRuntimeFolder.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"

int main(int argc, char** argv) {
  setenv("TZ", "Asia/Taipei", 1);
  tzset();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const testsupport::ScratchRuntimeFolder runtime;
  ::testing::InitGoogleTest(&argc, argv);
  ui::Application app(argc, argv);
  ui::setScriptRequired(true);
  return RUN_ALL_TESTS();
}
