/*
 * Client proxy of CGService: each operation calls Call with its name and named parameters, then
 * takes the reply's "Result". User replies become a DCUserInfo, or a null pointer when the result
 * is null, and document replies come back as bytes. RegisterCGLibrary registers the complex type,
 * the exception class and a proxy factory keyed by ICGService::IID, and runs during static
 * initialization through registered. UnregisterCGLibrary undoes the same three entries.
 */
#include "shell/CGLibrary_Intf.h"

namespace CGLibrary {

const QUuid ICGService::IID(QStringLiteral("{AF78D3FD-86EC-4F54-893B-10F7F9C1ADF0}"));

void DCUserInfo::ReadComplex(const ro::Value& value) {
  const ro::Complex& c = value.toComplex();
  // A missing field leaves its member empty instead of failing.
  const ro::Value* id = c.field(QStringLiteral("UserID"));
  const ro::Value* name = c.field(QStringLiteral("UserName"));
  fUserID = id ? id->toString() : QString();
  fUserName = name ? name->toString() : QString();
}

ro::Value DCUserInfo::WriteComplex() const {
  // Both fields are written as wide strings under the type name kTypeName, the name
  // RegisterCGLibrary registers.
  return ro::Value::complex(QString::fromLatin1(kTypeName),
                            {{QStringLiteral("UserID"), ro::Value::wide(fUserID)},
                             {QStringLiteral("UserName"), ro::Value::wide(fUserName)}});
}

TCGService_Proxy::TCGService_Proxy(ro::TROBinMessage* message, ro::TROHTTPChannel* channel)
    : TROProxy(message, channel, TLibraryAttributes::LibraryName(), QStringLiteral("CGService")) {}

TCGService_Proxy::TCGService_Proxy(const QString& url)
    : TROProxy(url, TLibraryAttributes::LibraryName(), QStringLiteral("CGService")) {}

namespace {
std::unique_ptr<DCUserInfo> userFromReply(const ro::Value& v) {
  // A null Result gives a null pointer, not an empty user.
  if (v.isNull()) return nullptr;
  auto user = std::make_unique<DCUserInfo>();
  user->ReadComplex(v);
  return user;
}
}  // namespace

std::unique_ptr<DCUserInfo> TCGService_Proxy::Login(const QString& UserID,
                                                    const QString& UserName) {
  // UserID goes as an ANSI string and UserName as a wide one.
  const auto reply = Call(QStringLiteral("Login"), {{QStringLiteral("UserID"), ro::Value::ansi(UserID)},
                                                    {QStringLiteral("UserName"), ro::Value::wide(UserName)}});
  return userFromReply(ResultParam(reply, QStringLiteral("Result")));
}

std::unique_ptr<DCUserInfo> TCGService_Proxy::Login(const QString& UserID, const QString& UserName,
                                                    const QByteArray& Certificate, const QByteArray& Signature) {
  // The proof parameters follow the two of the plain Login, in the same order and encodings.
  const auto reply = Call(QStringLiteral("Login"), {{QStringLiteral("UserID"), ro::Value::ansi(UserID)},
                                                    {QStringLiteral("UserName"), ro::Value::wide(UserName)},
                                                    {QStringLiteral("Certificate"), ro::Value::binary(Certificate)},
                                                    {QStringLiteral("Signature"), ro::Value::binary(Signature)}});
  return userFromReply(ResultParam(reply, QStringLiteral("Result")));
}

QByteArray TCGService_Proxy::LoginChallenge() {
  return ResultParam(Call(QStringLiteral("LoginChallenge")), QStringLiteral("Result")).toBytes();
}

std::unique_ptr<DCUserInfo> TCGService_Proxy::MailLogin(const QString& Email, const QString& pwd) {
  const auto reply = Call(QStringLiteral("MailLogin"), {{QStringLiteral("Email"), ro::Value::wide(Email)},
                                                        {QStringLiteral("pwd"), ro::Value::wide(pwd)}});
  return userFromReply(ResultParam(reply, QStringLiteral("Result")));
}

void TCGService_Proxy::LogOut() { Call(QStringLiteral("LogOut")); }

// Shared by the three document operations; the operation name is read as Latin-1 and CCMID sent as
// ANSI.
QByteArray TCGService_Proxy::Document(const char* operation, const QString& CCMID) {
  const auto reply = Call(QString::fromLatin1(operation),
                          {{QStringLiteral("CCMID"), ro::Value::ansi(CCMID)}});
  return ResultParam(reply, QStringLiteral("Result")).toBytes();
}

QByteArray TCGService_Proxy::PrintCCM(const QString& CCMID) { return Document("PrintCCM", CCMID); }
QByteArray TCGService_Proxy::PreViewCCM(const QString& CCMID) { return Document("PreViewCCM", CCMID); }
QByteArray TCGService_Proxy::PrintAcceptCCM(const QString& CCMID) {
  return Document("PrintAcceptCCM", CCMID);
}

std::shared_ptr<ICGService> CoCGService::Create(ro::TROBinMessage* aMessage,
                                                ro::TROHTTPChannel* aTransportChannel) {
  return std::make_shared<TCGService_Proxy>(aMessage, aTransportChannel);
}

// The namespaces argument is unnamed and ignored.
std::shared_ptr<ICGService> CoCGService::Create(const QString& aUrl, const QString&) {
  return std::make_shared<TCGService_Proxy>(aUrl);
}

void RegisterCGLibrary() {
  const QString ns = TLibraryAttributes::DefaultNamespace();
  ro::RegisterComplexType(ns, QString::fromLatin1(DCUserInfo::kTypeName));
  ro::RegisterException<ENotLogin>(ns);
  // The factory builds the same proxy as the first Create, from a message and a channel.
  ro::RegisterProxyClass(ICGService::IID, [](ro::TROBinMessage* m, ro::TROHTTPChannel* c) {
    return std::make_shared<TCGService_Proxy>(m, c);
  });
}

void UnregisterCGLibrary() {
  const QString ns = TLibraryAttributes::DefaultNamespace();
  ro::UnregisterComplexType(ns, QString::fromLatin1(DCUserInfo::kTypeName));
  // The exception class is removed by its class name, matching the class registered through
  // ENotLogin.
  ro::UnregisterExceptionClass(ns, QString::fromLatin1(ENotLogin::kClassName));
  ro::UnregisterProxyClass(ICGService::IID);
}

namespace {
// The comma expression runs RegisterCGLibrary while this file's statics are initialized, before
// main.
const bool registered = (RegisterCGLibrary(), true);
}

}  // namespace CGLibrary
