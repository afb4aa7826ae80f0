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

int64_t ValueMemory(const ro::Value& v) {
  constexpr int64_t kItem = 32;  // a value's own record
  switch (v.type()) {
    case ro::ValueType::AnsiString:
    case ro::ValueType::Binary: {
      int64_t n = kItem;
      if (const QList<QByteArray>* chain = v.pieces())
        for (const QByteArray& b : *chain) n += b.size();
      else
        n += v.toBytes().size();  // shared, not copied
      return n;
    }
    // the text and the copy the encoder writes of it
    case ro::ValueType::WideString: return kItem + 4 * int64_t(v.toString().size());
    case ro::ValueType::Complex: {
      int64_t n = kItem;
      for (const ro::Param& f : v.toComplex().fields) n += kItem + ValueMemory(f.value);
      return n;
    }
    case ro::ValueType::Array: {
      int64_t n = kItem;
      for (const ro::Value& item : v.toArray()) n += ValueMemory(item);
      return n;
    }
    default: return kItem;
  }
}

int64_t EncodeMemory(int64_t values) {
  // The body is no larger than the values; deflated, or stored where deflate cannot shrink
  // it, it takes a little more room than it holds. Each thread deflating a stretch holds
  // its state (about 300 KiB); bodies of 128 KiB and more are deflated on up to eight.
  constexpr int64_t kState = 320 * 1024;
  if (values < int64_t(ro::kCompressThreshold)) return values + 1024;
  return values + values / 64 + 4096 + (values >= 128 * 1024 ? 8 : 1) * kState;
}

void CallContext::result(const QString& name, ro::Value v, ReplyMemory::Held* counted) {
  int64_t cost = ValueMemory(v);
  if (replies) {
    if (counted) cost -= counted->keep(cost);
    replies->take(cost);
  }
  reply.params.append({name, std::move(v)});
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
  info.replyCounted = 0;
  // The reply's memory is counted in the budget the request's share draws on, within what one
  // request may take.
  ReplyMemory replies(info.memory ? info.memory->shared() : nullptr, info.memory ? info.memory->ceiling() : 0,
                      info.memory ? info.memory->taken() : 0);
  ro::MessageData reply;
  reply.kind = ro::MessageKind::Response;
  info.result = QStringLiteral("ok");
  auto fail = [&](const QString& cls, const QString& msg) {
    reply.kind = ro::MessageKind::Exception;
    reply.params.clear();
    replies.give(replies.taken());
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
      CallContext ctx{req, reply, sessions_, std::nullopt, info, info.memory ? &replies : nullptr};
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
    } catch (const DbOutOfMemory&) {
      fail(QStringLiteral("EServerBusy"), QStringLiteral("伺服器忙碌中,請稍後再試"));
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
    // Room for the encoded message beside the values; once it is built the values go and
    // the message keeps exactly its own size counted, handed to the caller.
    if (reply.kind == ro::MessageKind::Response) replies.take(EncodeMemory(replies.taken()));
    QByteArray out = ro::EncodeMessage(reply);
    reply.params.clear();
    if (reply.kind == ro::MessageKind::Response && replies.shared()) {
      replies.holdExactly(out.size());
      info.replyCounted = replies.handOver();
    }
    return out;
  } catch (const ServerError& e) {
    fail(e.className, e.message);
  } catch (const Exception& e) {
    // A result too large for one message: say so instead of sending a broken reply.
    fail(QStringLiteral("EServerError"), e.Message());
  } catch (const std::bad_alloc&) {
    fail(QStringLiteral("EServerBusy"), QStringLiteral("伺服器忙碌中,請稍後再試"));
  }
  return ro::EncodeMessage(reply);
}

}  // namespace svr
