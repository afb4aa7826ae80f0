// The main of the report layer's tests: the test program's surroundings
// (tests/support/TestProgram.h: time zone, offscreen screen, home and runtime folder) and a GUI
// application without widgets, as the server renders.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/ui/Fonts.h"
#include "tests/support/TestProgram.h"

int main(int argc, char** argv) {
  static const testsupport::TestProgram program;  // static: gone also after exit() (a death test)
  ::testing::InitGoogleTest(&argc, argv);
  ui::installFontConfig();
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
