// The main of the report layer's tests: the desktop's time zone, an offscreen screen, a
// runtime folder of the program's own (tests/support/ScratchRuntimeFolder.h) and a GUI
// application without widgets, as the server renders.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <ctime>

#include "tests/support/ScratchRuntimeFolder.h"

#include "platform/ui/Fonts.h"

int main(int argc, char** argv) {
  setenv("TZ", "Asia/Taipei", 1);
  tzset();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const testsupport::ScratchRuntimeFolder runtime;
  ::testing::InitGoogleTest(&argc, argv);
  ui::installFontConfig();
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
