// The yardstick of the client's start: a minimal Qt Widgets program that shows one main
// window with a menu, a line of Chinese text and a status line (so that it too looks its
// fonts up and draws text), and runs its event loop. Like the client, it keeps the offscreen
// platform's propagateSizeHints() warning out of what bench_start prints.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "platform/ui/PlatformNoise.h"

int main(int argc, char** argv) {
  ui::quietPlatformNoise();
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Orlimcln"));
  window.menuBar()->addMenu(QStringLiteral("檔案"));
  window.setCentralWidget(new QLabel(QStringLiteral("澄岳市防火管理及其他自主申報系統")));
  window.statusBar()->showMessage(QStringLiteral("就緒"));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
