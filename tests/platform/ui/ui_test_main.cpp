// Test programs with a GUI: the application object of the program (screen fonts, the
// classic look, the idle pass) and modal requests that must be scripted.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Also when the test list is read at build time, outside ctest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);
  ui::setScriptRequired(true);
  return RUN_ALL_TESTS();
}
