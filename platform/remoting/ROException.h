#pragma once
// Exceptions of the remoting layer, and the registry that rebuilds server exceptions in the
// client by their class name.
#include "platform/text/Exception.h"

#include <functional>
#include <memory>

namespace ro {

// Any failure of the remoting layer.
class EROException : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EROException"); }
  [[noreturn]] virtual void Raise() const { throw *this; }
};

// The server could not be reached, or answered with an HTTP error.
class EROTransportError : public EROException {
 public:
  using EROException::EROException;
  QString ClassName() const override { return QStringLiteral("EROTransportError"); }
  [[noreturn]] void Raise() const override { throw *this; }
};

// Bytes that are not a valid message: cut off, corrupt, or with lengths past the end.
class EROInvalidMessage : public EROException {
 public:
  using EROException::EROException;
  QString ClassName() const override { return QStringLiteral("EROInvalidMessage"); }
  [[noreturn]] void Raise() const override { throw *this; }
};

// An exception the server raised; ServerClassName() is the class name it sent.
class EROServerException : public EROException {
 public:
  EROServerException(QString serverClass, QString message)
      : EROException(std::move(message)), serverClass_(std::move(serverClass)) {}
  QString ClassName() const override { return serverClass_; }
  const QString& ServerClassName() const { return serverClass_; }
  [[noreturn]] void Raise() const override { throw *this; }
  virtual std::unique_ptr<EROServerException> Clone() const {
    return std::make_unique<EROServerException>(*this);
  }

 private:
  QString serverClass_;
};

// Helper for registered server exception classes:
//   class ENotLogin : public ro::ServerExceptionClass<ENotLogin> { ... kClassName ... };
template <typename Derived>
class ServerExceptionClass : public EROServerException {
 public:
  explicit ServerExceptionClass(QString message)
      : EROServerException(QString::fromLatin1(Derived::kClassName), std::move(message)) {}
  [[noreturn]] void Raise() const override { throw static_cast<const Derived&>(*this); }
  std::unique_ptr<EROServerException> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

using ExceptionFactory = std::function<std::unique_ptr<EROServerException>(const QString& message)>;

// Registers a server exception class under its class name within a namespace (the library).
void RegisterExceptionClass(const QString& nameSpace, const QString& className, ExceptionFactory f);
void UnregisterExceptionClass(const QString& nameSpace, const QString& className);

template <typename T>
void RegisterException(const QString& nameSpace) {
  RegisterExceptionClass(nameSpace, QString::fromLatin1(T::kClassName),
                         [](const QString& m) { return std::make_unique<T>(m); });
}

// Rebuilds a server exception: the registered class when the name is known (searched in the
// given namespace first, then in every namespace), else a plain EROServerException.
std::unique_ptr<EROServerException> CreateServerException(const QString& nameSpace,
                                                          const QString& className,
                                                          const QString& message);

}  // namespace ro
