#pragma once
// What the card readers share: their exception and the way they show a message.
#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>

// A failure of a card reader, carrying the text the user sees.
class ECardError : public std::exception {
 public:
  explicit ECardError(const QString& message) : message_(message), utf8_(message.toUtf8()) {}
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// The card and PIN messages go to the plain message box (text and an OK button). The
// notifier is set once the user interface is up, and by tests; without one the text
// goes to the debug log.
using TCardNotifier = std::function<void(const QString&)>;

// Sets the notifier and returns the one it replaces.
TCardNotifier SetCardNotifier(TCardNotifier notifier);
void ShowCardMessage(const QString& message);
