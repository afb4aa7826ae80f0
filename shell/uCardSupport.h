#pragma once
// What the card readers share: their exception and the way they show a message.
#include <QString>

#include <functional>

#include "platform/text/Exception.h"

// A failure of a card reader, carrying the text the user sees.
class ECardError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("ECardError"); }
};

// The card and PIN messages go to the plain message box (text and an OK button). The
// notifier is set once the user interface is up, and by tests; without one the text
// goes to the debug log.
using TCardNotifier = std::function<void(const QString&)>;

// Sets the notifier and returns the one it replaces.
TCardNotifier SetCardNotifier(TCardNotifier notifier);
void ShowCardMessage(const QString& message);
