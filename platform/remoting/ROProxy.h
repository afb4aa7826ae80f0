#pragma once
// Base of the service proxies: turns one operation into one request over a message object
// and a channel, which the proxy either shares (the usual case) or owns.
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"

#include <QHash>
#include <QUuid>

#include <functional>
#include <memory>

namespace ro {

class TROProxy {
 public:
  TROProxy(TROBinMessage* message, TROHTTPChannel* channel, QString libraryName,
           QString interfaceName);
  // A proxy with a message and channel of its own, aimed at `url`.
  TROProxy(const QString& url, QString libraryName, QString interfaceName);
  virtual ~TROProxy();

  const QString& InterfaceName() const { return interfaceName_; }
  TROBinMessage& Message() { return *message_; }
  TROHTTPChannel& Channel() { return *channel_; }

 protected:
  // One request; returns the reply (whose params hold "Result" and the out parameters).
  MessageData Call(const QString& operation, QList<Param> params = {});
  // The reply parameter, or an EROInvalidMessage naming what was missing.
  static const Value& ResultParam(const MessageData& reply, const QString& name);

 private:
  std::unique_ptr<TROBinMessage> ownMessage_;
  std::unique_ptr<TROHTTPChannel> ownChannel_;
  TROBinMessage* message_;
  TROHTTPChannel* channel_;
  QString library_;
  QString interfaceName_;
};

// Proxy classes registered by interface identifier.
using ProxyFactory = std::function<std::shared_ptr<TROProxy>(TROBinMessage*, TROHTTPChannel*)>;
void RegisterProxyClass(const QUuid& interfaceId, ProxyFactory factory);
void UnregisterProxyClass(const QUuid& interfaceId);
std::shared_ptr<TROProxy> CreateProxy(const QUuid& interfaceId, TROBinMessage* message,
                                      TROHTTPChannel* channel);

// Complex types registered by name within a namespace.
void RegisterComplexType(const QString& nameSpace, const QString& typeName);
void UnregisterComplexType(const QString& nameSpace, const QString& typeName);
bool IsComplexTypeRegistered(const QString& nameSpace, const QString& typeName);

}  // namespace ro
