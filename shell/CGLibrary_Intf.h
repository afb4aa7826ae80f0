#pragma once
// Client side of the declaration service "CGService" in library "CGLibrary": sign-in,
// log-out and the server-rendered documents of inspection cases.
#include "platform/remoting/ROProxy.h"

#include <QUuid>

#include <memory>

namespace CGLibrary {

// Descriptive attributes of the library.
struct TLibraryAttributes {
  static QString LibraryName() { return QStringLiteral("CGLibrary"); }
  static QString LibraryUID() { return QStringLiteral("{DAD3DA42-4F4A-4EEE-8C87-4B971012F7A4}"); }
  static QString RodlName() { return QStringLiteral("CGLibrary.rodl"); }
  static QString DefaultNamespace() { return QStringLiteral("CGLibrary"); }
  static QString TargetNamespace() { return QStringLiteral("CGLibrary"); }
  static QString Documentation() { return {}; }
  static int GetAttributeCount() { return 0; }
  static QString GetAttributeName(int) { return {}; }
  static QString GetAttributeValue(int) { return {}; }
};

// The signed-in user as the service returns it.
class DCUserInfo {
 public:
  static constexpr const char* kTypeName = "DCUserInfo";
  DCUserInfo() = default;
  DCUserInfo(QString userId, QString userName)
      : fUserID(std::move(userId)), fUserName(std::move(userName)) {}
  virtual ~DCUserInfo() = default;

  const QString& UserID() const { return fUserID; }
  const QString& UserName() const { return fUserName; }
  void SetUserID(const QString& v) { fUserID = v; }
  void SetUserName(const QString& v) { fUserName = v; }

  void Assign(const DCUserInfo& source) {
    fUserID = source.fUserID;
    fUserName = source.fUserName;
  }
  // Reads "UserID", then "UserName" as wide strings.
  void ReadComplex(const ro::Value& value);
  // Writes "UserID", then "UserName".
  ro::Value WriteComplex() const;

 private:
  QString fUserID;
  QString fUserName;
};

// Raised by the server for a request without a valid sign-in.
class ENotLogin : public ro::ServerExceptionClass<ENotLogin> {
 public:
  static constexpr const char* kClassName = "ENotLogin";
  using ServerExceptionClass::ServerExceptionClass;
};

class ICGService {
 public:
  static const QUuid IID;  // {AF78D3FD-86EC-4F54-893B-10F7F9C1ADF0}
  virtual ~ICGService() = default;
  virtual std::unique_ptr<DCUserInfo> Login(const QString& UserID, const QString& UserName) = 0;
  // Login with the certificate card's proof: its certificate (DER) and its signature over
  // the challenge (cdc::SignInProofData), sent after the two parameters above. A server that
  // does not know them reads the first two alone.
  virtual std::unique_ptr<DCUserInfo> Login(const QString& UserID, const QString& UserName,
                                            const QByteArray& Certificate, const QByteArray& Signature) = 0;
  // A single-use challenge for the certificate card to sign, tied to this client identifier.
  // A server without the operation answers with EROUnknownOperation.
  virtual QByteArray LoginChallenge() = 0;
  virtual std::unique_ptr<DCUserInfo> MailLogin(const QString& Email, const QString& pwd) = 0;
  virtual void LogOut() = 0;
  // The three documents of an inspection case, as PDF bytes.
  virtual QByteArray PrintCCM(const QString& CCMID) = 0;
  virtual QByteArray PreViewCCM(const QString& CCMID) = 0;
  virtual QByteArray PrintAcceptCCM(const QString& CCMID) = 0;
};

class TCGService_Proxy : public ro::TROProxy, public ICGService {
 public:
  TCGService_Proxy(ro::TROBinMessage* message, ro::TROHTTPChannel* channel);
  explicit TCGService_Proxy(const QString& url);

  std::unique_ptr<DCUserInfo> Login(const QString& UserID, const QString& UserName) override;
  std::unique_ptr<DCUserInfo> Login(const QString& UserID, const QString& UserName, const QByteArray& Certificate,
                                    const QByteArray& Signature) override;
  QByteArray LoginChallenge() override;
  std::unique_ptr<DCUserInfo> MailLogin(const QString& Email, const QString& pwd) override;
  void LogOut() override;
  QByteArray PrintCCM(const QString& CCMID) override;
  QByteArray PreViewCCM(const QString& CCMID) override;
  QByteArray PrintAcceptCCM(const QString& CCMID) override;

 private:
  QByteArray Document(const char* operation, const QString& CCMID);
};

struct CoCGService {
  static std::shared_ptr<ICGService> Create(ro::TROBinMessage* aMessage,
                                            ro::TROHTTPChannel* aTransportChannel);
  // A proxy with a message and channel of its own; aDefaultNamespaces is kept for the
  // signature and not used.
  static std::shared_ptr<ICGService> Create(const QString& aUrl,
                                            const QString& aDefaultNamespaces = {});
};

// Registers the complex type, the exception class and the proxy; done once at start-up
// (also done automatically when this module is linked in).
void RegisterCGLibrary();
void UnregisterCGLibrary();

}  // namespace CGLibrary
