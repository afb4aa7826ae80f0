// Draws a question dialog of the dialog family as the desktop shows it, frame and caption bar
// included, and saves the picture for the documentation:
//   build/tests/lib/dialog_shot docs/askconfirm.png
// It needs neither a display nor a window manager: the dialog is drawn offscreen, and the frame
// around it by the program's style, with the frame metrics the dialogs are sized by
// (platform/ui/Form.h) and the caption the desktop is given for the dialog. It runs as the
// client would: named OrlimCln, with the title the client has by its program file's name
// ("Orlimcln"). It prints "saved PATH: caption "CAPTION"" (or "failed ...").
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWindow>
#include <qdrawutil.h>

#include <cstdio>
#include <cstdlib>

#include "lib/uDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/ModalSeam.h"

namespace {

// The caption the desktop shows for a window: the title the program gives its platform
// window, or, where that is empty, the application name, which Qt's platform plugins show then.
QString desktopCaption(QWidget* window) {
  const QString title = window->windowHandle() ? window->windowHandle()->title() : window->windowTitle();
  return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// The dialog's client area inside a frame of ui::kDialogFrame pixels with a caption bar of
// ui::kDialogCaption pixels, both drawn by the dialog's style as for an active window of the
// classic desktop.
QImage framed(QWidget* dialog, const QString& caption) {
  const int frame = ui::kDialogFrame;
  const QPixmap client = dialog->grab();
  QImage out(client.width() + 2 * frame, client.height() + 2 * frame + ui::kDialogCaption, QImage::Format_RGB32);
  const QPalette palette = QApplication::palette();  // the frame's, not the dialog's own colours
  out.fill(palette.color(QPalette::Window));
  QPainter p(&out);
  qDrawWinPanel(&p, out.rect(), palette, false);

  QStyleOptionTitleBar bar;
  bar.initFrom(dialog);
  // The classic desktop's active caption: dark blue shading to light blue, white text.
  bar.palette = palette;
  bar.palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
  bar.palette.setColor(QPalette::Base, QColor(0x10, 0x84, 0xd0));
  bar.palette.setColor(QPalette::HighlightedText, Qt::white);
  bar.rect = QRect(frame, frame, client.width(), ui::kDialogCaption);
  bar.text = caption;
  bar.titleBarFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  bar.titleBarState = Qt::WindowActive;
  bar.state |= QStyle::State_Active;
  bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarCloseButton;
  QFont font = dialog->font();
  font.setBold(true);
  p.setFont(font);
  bar.fontMetrics = QFontMetrics(font);
  dialog->style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &p, dialog);

  p.drawPixmap(frame, frame + ui::kDialogCaption, client);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Named as the client, with the title its program file gives it: a window without a caption
  // of its own shows that title.
  QCoreApplication::setApplicationName(QStringLiteral("OrlimCln"));
  ui::Application app(argc, argv);
  app.setTitle(ui::Application::defaultTitle(QStringLiteral("OrlimCln")));
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("askconfirm.png");
  bool saved = false;
  QString caption;
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    caption = desktopCaption(r.dialog);
    saved = framed(r.dialog, caption).save(out);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  AskConfirm(QStringLiteral("是否已使用申報書預覽功能開啟檔案\n查看申報書內容並確認內容無錯誤 ?"), false,
             QStringLiteral("申報前確認事項"));
  std::printf("%s %s: caption \"%s\"\n", saved ? "saved" : "failed", qPrintable(out), qPrintable(caption));
  return saved ? 0 : 1;
}
