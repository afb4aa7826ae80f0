// The main of the report layer's tests: the desktop's time zone, an offscreen screen, the
// tests' own home (tests/support/TestHome.h) and a GUI application without widgets, as the
// server renders.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <ctime>

#include "platform/ui/Fonts.h"
#include "tests/support/TestHome.h"

int main(int argc, char** argv) {
  useTestHome();
  setenv("TZ", "Asia/Taipei", 1);
  tzset();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ui::installFontConfig();
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
