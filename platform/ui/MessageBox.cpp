/*
 * Both helpers caption the box with the application title, or with an empty caption when the
 * running QApplication is not an Application.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/Application.h"

namespace ui {

namespace {
QString appTitle() {
  const Application* a = Application::instance();
  return a ? a->title() : QString();
}
}  // namespace

void showMessage(const QString& text) { messageBox(text, appTitle(), mbOK, MsgIcon::None); }

int messageDlg(const QString& text, MsgIcon icon, unsigned buttons) {
  return messageBox(text, appTitle(), buttons, icon);
}

}  // namespace ui
