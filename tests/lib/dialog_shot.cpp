// Renders a question dialog of the dialog family on the running X display and saves a
// picture of it, window frame included, for the documentation:
//   xvfb-run -s "-screen 0 800x600x24" sh -c 'icewm & sleep 1; dialog_shot docs/askconfirm.png'
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "lib/uDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"

int main(int argc, char** argv) {
  // Named as the client, whose title a window without a caption of its own shows.
  QCoreApplication::setApplicationName(QStringLiteral("OrlimCln"));
  ui::Application app(argc, argv);
  app.setTitle(ui::Application::defaultTitle(QStringLiteral("OrlimCln")));
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("askconfirm.png");
  bool saved = false;
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    // Let the window manager frame the window and the dialog paint itself.
    for (int i = 0; i < 40; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(25);
    }
    const QRect frame = r.dialog->frameGeometry();
    const QPixmap shot = r.dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    saved = shot.save(out);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  AskConfirm(QStringLiteral("是否已使用申報書預覽功能開啟檔案\n查看申報書內容並確認內容無錯誤 ?"), false,
             QStringLiteral("申報前確認事項"));
  std::printf("%s %s\n", saved ? "saved" : "failed", qPrintable(out));
  return saved ? 0 : 1;
}
