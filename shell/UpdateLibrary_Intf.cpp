/*
 * Calls the remote update service through one proxy class. Each method sends its arguments as
 * named parameters through Call and reads the named "Result" field from the reply. UpdateChunk
 * also reads "StartPos" back, so the caller learns where the next chunk begins. A constant
 * initialised when the program starts registers a factory under the interface identifier, so code
 * that only knows that identifier can still build this proxy.
 */
#include "shell/UpdateLibrary_Intf.h"

namespace UpdateLibrary {

const QUuid IUpdateService::IID(QStringLiteral("{F716D777-44FC-4FE1-8846-A5A3F6354161}"));

namespace {
// Every method names the file under the same parameter name, "FileName", and sends it as an ANSI
// value.
ro::Param fileName(const QString& name) {
  return {QStringLiteral("FileName"), ro::Value::ansi(name)};
}
}  // namespace

TUpdateService_Proxy::TUpdateService_Proxy(ro::TROBinMessage* message, ro::TROHTTPChannel* channel)
    : TROProxy(message, channel, TLibraryAttributes::LibraryName(), QStringLiteral("UpdateService")) {}

// Builds the proxy from a URL alone, with no message or channel supplied by the caller.
TUpdateService_Proxy::TUpdateService_Proxy(const QString& url)
    : TROProxy(url, TLibraryAttributes::LibraryName(), QStringLiteral("UpdateService")) {}

bool TUpdateService_Proxy::UpdateCheck(const QString& FileName, const QString& Version) {
  const auto reply = Call(QStringLiteral("UpdateCheck"),
                          {fileName(FileName), {QStringLiteral("Version"), ro::Value::ansi(Version)}});
  return ResultParam(reply, QStringLiteral("Result")).toBool();
}

QByteArray TUpdateService_Proxy::UpdateClient(const QString& FileName) {
  const auto reply = Call(QStringLiteral("UpdateClient"), {fileName(FileName)});
  return ResultParam(reply, QStringLiteral("Result")).toBytes();
}

int TUpdateService_Proxy::UpdateSize(const QString& FileName) {
  const auto reply = Call(QStringLiteral("UpdateSize"), {fileName(FileName)});
  return ResultParam(reply, QStringLiteral("Result")).toInt();
}

// StartPos is an in-out argument: the request carries the caller's position, and the value the
// server returns overwrites it.
QByteArray TUpdateService_Proxy::UpdateChunk(const QString& FileName, int& StartPos, int Count) {
  const auto reply = Call(QStringLiteral("UpdateChunk"),
                          {fileName(FileName), {QStringLiteral("StartPos"), ro::Value::integer(StartPos)},
                           {QStringLiteral("Count"), ro::Value::integer(Count)}});
  QByteArray result = ResultParam(reply, QStringLiteral("Result")).toBytes();
  // Read after the bytes, from the same reply. For example, sending 0 with Count 102400 may return
  // 102400 bytes together with StartPos 102400.
  StartPos = ResultParam(reply, QStringLiteral("StartPos")).toInt();
  return result;
}

std::shared_ptr<IUpdateService> CoUpdateService::Create(ro::TROBinMessage* aMessage,
                                                        ro::TROHTTPChannel* aTransportChannel) {
  return std::make_shared<TUpdateService_Proxy>(aMessage, aTransportChannel);
}

// The second argument is accepted and ignored.
std::shared_ptr<IUpdateService> CoUpdateService::Create(const QString& aUrl, const QString&) {
  return std::make_shared<TUpdateService_Proxy>(aUrl);
}

void RegisterUpdateLibrary() {
  ro::RegisterProxyClass(IUpdateService::IID, [](ro::TROBinMessage* m, ro::TROHTTPChannel* c) {
    return std::make_shared<TUpdateService_Proxy>(m, c);
  });
}

void UnregisterUpdateLibrary() { ro::UnregisterProxyClass(IUpdateService::IID); }

namespace {
// The comma expression runs the registration while static objects are initialised, before main
// runs, and stores true only so that a value is defined.
const bool registered = (RegisterUpdateLibrary(), true);
}

}  // namespace UpdateLibrary
