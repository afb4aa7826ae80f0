#pragma once
// Base of every exception the program raises with a message for the user.
#include <QByteArray>
#include <QString>

#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }
  virtual QString ClassName() const { return QStringLiteral("Exception"); }

 private:
  QString message_;
  QByteArray utf8_;
};
