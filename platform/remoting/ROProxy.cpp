/*
 * Builds one request per operation for a fixed library and interface and sends it through a
 * message object over a channel, either borrowed from the caller or created and owned by the
 * proxy. Call fills in the request and hands it to the message's Invoke, and ResultParam reads the
 * reply by name. Two process-wide registries, one of proxy factories and one of complex type
 * names, share one mutex.
 */
#include "platform/remoting/ROProxy.h"

#include <QSet>

#include <mutex>

namespace ro {

TROProxy::TROProxy(TROBinMessage* message, TROHTTPChannel* channel, QString libraryName,
                   QString interfaceName)
    : message_(message),
      channel_(channel),
      library_(std::move(libraryName)),
      interfaceName_(std::move(interfaceName)) {
  // The borrowed objects are not owned, and a null one is refused here, so Message() and Channel()
  // can dereference without checks.
  if (!message_ || !channel_)
    throw EROException(QStringLiteral("未指定訊息或通道"));
}

TROProxy::TROProxy(const QString& url, QString libraryName, QString interfaceName)
    : ownMessage_(std::make_unique<TROBinMessage>()),
      ownChannel_(std::make_unique<TROHTTPChannel>()),
      message_(ownMessage_.get()),
      channel_(ownChannel_.get()),
      library_(std::move(libraryName)),
      interfaceName_(std::move(interfaceName)) {
  channel_->TargetURL = url;
}

TROProxy::~TROProxy() = default;

MessageData TROProxy::Call(const QString& operation, QList<Param> params) {
  MessageData req;
  req.library = library_;
  req.interfaceName = interfaceName_;
  req.operation = operation;
  req.params = std::move(params);
  return message_->Invoke(*channel_, library_, std::move(req));
}

const Value& TROProxy::ResultParam(const MessageData& reply, const QString& name) {
  const Value* v = reply.param(name);
  if (!v) throw EROInvalidMessage(QStringLiteral("訊息格式錯誤: 回覆缺少參數 ") + name);
  return *v;
}

namespace {
std::mutex regLock;
QHash<QUuid, ProxyFactory>& proxies() {
  static QHash<QUuid, ProxyFactory> h;
  return h;
}
QSet<QString>& complexTypes() {
  static QSet<QString> s;
  return s;
}
QString key(const QString& ns, const QString& n) { return ns + QLatin1Char('.') + n; }
}  // namespace

void RegisterProxyClass(const QUuid& id, ProxyFactory f) {
  std::lock_guard<std::mutex> g(regLock);
  proxies().insert(id, std::move(f));
}
void UnregisterProxyClass(const QUuid& id) {
  std::lock_guard<std::mutex> g(regLock);
  proxies().remove(id);
}
std::shared_ptr<TROProxy> CreateProxy(const QUuid& id, TROBinMessage* m, TROHTTPChannel* c) {
  ProxyFactory f;
  {
    std::lock_guard<std::mutex> g(regLock);
    // The factory is copied out under the lock and called after it is released, so a factory that
    // registers or creates proxies does not deadlock on the non-recursive regLock.
    f = proxies().value(id);
  }
  if (!f) throw EROException(QStringLiteral("未登錄的服務介面 ") + id.toString());
  return f(m, c);
}
void RegisterComplexType(const QString& ns, const QString& t) {
  std::lock_guard<std::mutex> g(regLock);
  complexTypes().insert(key(ns, t));
}
void UnregisterComplexType(const QString& ns, const QString& t) {
  std::lock_guard<std::mutex> g(regLock);
  complexTypes().remove(key(ns, t));
}
bool IsComplexTypeRegistered(const QString& ns, const QString& t) {
  std::lock_guard<std::mutex> g(regLock);
  return complexTypes().contains(key(ns, t));
}

}  // namespace ro
