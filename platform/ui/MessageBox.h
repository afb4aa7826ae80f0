#pragma once
// The platform's plain message boxes, all through the modal seam.
#include <QString>

#include "platform/ui/ModalSeam.h"

namespace ui {

// The text and an OK button, captioned with the application title.
void showMessage(const QString& text);

// A message box with the given buttons and icon, captioned with the application title.
// Returns the modal result of the button pressed.
int messageDlg(const QString& text, MsgIcon icon, unsigned buttons);

}  // namespace ui
