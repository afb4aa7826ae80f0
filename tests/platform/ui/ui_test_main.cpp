// The main of the test programs with a GUI: the test program's surroundings
// (tests/support/TestProgram.h: time zone, offscreen screen, home and runtime folder), the
// application object of the program (screen fonts, the classic look, the idle pass) and modal
// requests that must be scripted, so no test can block in a modal loop.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "tests/support/TestProgram.h"

int main(int argc, char** argv) {
  static const testsupport::TestProgram program;  // static: gone also after exit() (a death test)
  ::testing::InitGoogleTest(&argc, argv);
  ui::Application app(argc, argv);
  ui::setScriptRequired(true);
  return RUN_ALL_TESTS();
}
