#pragma once
// Request messages of the client library "CGLibrary" as the client's proxies build them, for
// tests and benchmarks that post to the server below those proxies.
#include "platform/remoting/ROMessageCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

namespace testsupport {

inline ro::MessageData Call(const QUuid& client, const char* iface, const char* op, QList<ro::Param> params = {}) {
  ro::MessageData m;
  m.clientId = client;
  m.library = QStringLiteral("CGLibrary");
  m.interfaceName = QString::fromLatin1(iface);
  m.operation = QString::fromLatin1(op);
  m.params = std::move(params);
  return m;
}

// The encoded request body.
inline QByteArray Request(const QUuid& client, const char* iface, const char* op, QList<ro::Param> params = {}) {
  return ro::EncodeMessage(Call(client, iface, op, std::move(params)));
}

}  // namespace testsupport
