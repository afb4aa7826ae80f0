#include "server/Dispatcher.h"

#include "platform/remoting/ROException.h"
#include "server/Database.h"

#include <cstdio>
#include <utility>

namespace svr {

ServerError NotLogin() {
  return {QStringLiteral("ENotLogin"), QStringLiteral("尚未登入或登入已失效,請重新登入")};
}

const ro::Value& CallContext::arg(const QString& name) const {
  const ro::Value* v = request.param(name);
  if (!v) throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("缺少參數 ") + name};
  return *v;
}

ro::Value CallContext::takeArg(const QString& name) {
  for (ro::Param& p : request.params)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return std::exchange(p.value, ro::Value());
  throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("缺少參數 ") + name};
}

QString CallContext::argString(const QString& name) const { return arg(name).toString(); }
int CallContext::argInt(const QString& name) const { return arg(name).toInt(); }

void Dispatcher::add(const QString& interfaceName, const QString& operation, bool needsLogin,
                     Operation op) {
  ops_.insert(interfaceName + QLatin1Char('.') + operation, Entry{needsLogin, std::move(op)});
}

namespace {
// A failure inside the server, for its error output: one bounded line, never a whole statement.
void report(const char* what) {
  std::fprintf(stderr, "OrlimMSvr: %.200s\n", what);
}
}  // namespace

QByteArray Dispatcher::Refusal(const QString& className, const QString& message) {
  ro::MessageData reply;
  reply.kind = ro::MessageKind::Exception;
  reply.exceptionClass = className;
  reply.exceptionMessage = message;
  return ro::EncodeMessage(reply);
}

QByteArray Dispatcher::handle(QByteArray requestBytes, CallInfo* infoIn) const {
  CallInfo own;
  CallInfo& info = infoIn ? *infoIn : own;
  ro::MessageData reply;
  reply.kind = ro::MessageKind::Response;
  info.result = QStringLiteral("ok");
  auto fail = [&](const QString& cls, const QString& msg) {
    reply.kind = ro::MessageKind::Exception;
    reply.params.clear();
    reply.exceptionClass = cls;
    reply.exceptionMessage = msg;
    info.result = cls;
  };
  try {
    ro::MessageData req = ro::DecodeMessage(std::move(requestBytes), info.memory);
    info.operation = req.interfaceName + QLatin1Char('.') + req.operation;
    reply.clientId = req.clientId;
    reply.library = req.library;
    reply.interfaceName = req.interfaceName;
    reply.operation = req.operation + QStringLiteral("Response");
    try {
      if (req.kind != ro::MessageKind::Request)
        throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("訊息不是請求")};
      auto it = ops_.constFind(info.operation);
      const bool known = it != ops_.cend();
      CallContext ctx{req, reply, sessions_, std::nullopt, info};
      if (known ? it->needsLogin : loginRequired_) {
        if (!req.clientId.isNull()) ctx.user = sessions_.find(req.clientId);
        if (!ctx.user) throw NotLogin();
        info.user = ctx.user->userId;
      }
      if (!known)
        throw ServerError{QStringLiteral("EROUnknownOperation"),
                          QStringLiteral("伺服器未提供此功能: %1.%2").arg(req.interfaceName, req.operation)};
      const StatementBudget budget(statementBudget_);
      it->op(ctx);
    } catch (const ServerError& e) {
      fail(e.className, e.message);
    } catch (const Exception& e) {
      fail(e.ClassName(), e.Message());
    } catch (const DbTimeout&) {
      fail(QStringLiteral("EDatabaseError"), QStringLiteral("查詢超過時間限制,請縮小查詢條件後再試"));
    } catch (const DbError& e) {
      report(e.what());
      fail(QStringLiteral("EDatabaseError"), QStringLiteral("伺服器資料庫錯誤"));
    } catch (const std::bad_alloc&) {
      fail(QStringLiteral("EServerBusy"), QStringLiteral("伺服器忙碌中,請稍後再試"));
    } catch (const std::exception& e) {
      report(e.what());
      fail(QStringLiteral("EServerError"), QStringLiteral("伺服器內部錯誤"));
    }
  } catch (const ro::EROInvalidMessage& e) {
    fail(e.ClassName(), e.Message());
  } catch (const EServerBusy& e) {
    fail(e.ClassName(), e.Message());
  } catch (const std::bad_alloc&) {
    fail(QStringLiteral("EServerBusy"), QStringLiteral("伺服器忙碌中,請稍後再試"));
  }
  try {
    return ro::EncodeMessage(reply);
  } catch (const Exception& e) {
    // A result too large for one message: say so instead of sending a broken reply.
    fail(QStringLiteral("EServerError"), e.Message());
    return ro::EncodeMessage(reply);
  }
}

}  // namespace svr
