/*
 * Answers remoting requests. `answer` decodes the message (or takes one already decoded), builds
 * the reply header from the request and finds the operation by "Interface.Operation". It then
 * checks the sign-in, runs the operation with a `CallContext`, and turns every exception into an
 * exception reply. Result values are counted in a `ReplyMemory` as `CallContext::result` adds
 * them. Before encoding, room for the message is taken; afterwards only the encoded size stays
 * counted and is handed to the caller in `replyCounted`. An operation that defers gets a
 * `PendingReply`, which later encodes and counts its reply the same way, and `answer` then returns
 * an empty body.
 */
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
  // The returned reference points into the request, so it stays valid only while the request
  // lives.
  if (!v) throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("缺少參數 ") + name};
  return *v;
}

// The first parameter whose name matches without regard to case has its value moved out and
// replaced by a null Value, so the decoded value is not held twice; a repeated name yields the
// later match's value only on a second call.
ro::Value CallContext::takeArg(const QString& name) {
  for (ro::Param& p : request.params)
    if (p.name.compare(name, Qt::CaseInsensitive) == 0) return std::exchange(p.value, ro::Value());
  throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("缺少參數 ") + name};
}

// Each value counts 32 bytes for its own record plus its payload. For example, an Array of two
// 10-character WideStrings counts 32 + 2 × (32 + 40) = 176.
int64_t ValueMemory(const ro::Value& v) {
  constexpr int64_t kItem = 32;  // a value's own record
  switch (v.type()) {
    case ro::ValueType::AnsiString:
    case ro::ValueType::Binary: {
      int64_t n = kItem;
      // A value kept as a chain of pieces counts the size of each piece.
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
      // Each field of a Complex adds a record of its own on top of its value: one AnsiString field
      // of 100 bytes gives 32 + 32 + (32 + 100) = 196.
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

// Below `kCompressThreshold` the body is not deflated and only 1 KiB of slack is added. At or past
// it, for 256 KiB of values: 262144 + 4096 + 4096 + 8 × 327680 = 2891776.
int64_t EncodeMemory(int64_t values) {
  // The body is no larger than the values; deflated, or stored where deflate cannot shrink
  // it, it takes a little more room than it holds. Each thread deflating a stretch holds
  // its state (about 300 KiB); bodies of 128 KiB and more are deflated on up to eight.
  constexpr int64_t kState = 320 * 1024;
  if (values < int64_t(ro::kCompressThreshold)) return values + 1024;
  return values + values / 64 + 4096 + (values >= 128 * 1024 ? 8 : 1) * kState;
}

std::shared_ptr<PendingReply> CallContext::defer() {
  // A second call returns the same `PendingReply`; without `info.defer` it returns null, and the
  // operation answers as usual.
  if (!info.defer || info.deferred) return info.deferred;
  // The header copies the routing fields that `answer` has already set on the reply, so the
  // operation name already ends in "Response".
  ro::MessageData header;
  header.kind = ro::MessageKind::Response;
  header.clientId = reply.clientId;
  header.library = reply.library;
  header.interfaceName = reply.interfaceName;
  header.operation = reply.operation;
  info.deferred = std::make_shared<PendingReply>(std::move(header), info.memory ? info.memory->shared() : nullptr,
                                                 info.memory ? info.memory->ceiling() : 0, info.defer());
  return info.deferred;
}

void PendingReply::send(const ro::MessageData& m, const QString& result, int64_t counted) {
  // When the sender reports the request as already answered, the bytes counted for this reply go
  // back to the budget here. Clearing `send_` lets go of the sender and what it captured.
  if (!send_(ro::EncodeMessage(m), counted, result) && budget_) budget_->give(counted);
  send_ = nullptr;
}

void PendingReply::respond(ro::Value result) {
  // The exchange makes the first of `respond` or `refuse` win, whichever thread calls it.
  if (answered_.exchange(true)) return;
  ro::MessageData m = header_;
  QByteArray out;
  int64_t counted = 0;
  try {
    ReplyMemory memory(budget_, ceiling_);
    const int64_t values = ValueMemory(result);
    // Values and encoding room are taken in one step, so a budget refusal comes before any
    // encoding. After encoding, `holdExactly` trims the count to the message size and `handOver`
    // yields what the sender carries.
    memory.take(values + EncodeMemory(values));  // at once: never refused half way
    m.params.append({QStringLiteral("Result"), std::move(result)});
    out = ro::EncodeMessage(m);
    m.params.clear();
    memory.holdExactly(out.size());
    counted = memory.handOver();
  } catch (const ServerError& e) {
    // The flag is cleared again because `refuse` would otherwise see it set and return without
    // answering.
    answered_ = false;
    refuse(e.className, e.message);
    return;
  } catch (const Exception& e) {
    answered_ = false;
    refuse(QStringLiteral("EServerError"), e.Message());
    return;
  }
  if (!send_(std::move(out), counted, QStringLiteral("ok")) && budget_) budget_->give(counted);
  send_ = nullptr;
}

void PendingReply::refuse(const QString& className, const QString& message) {
  if (answered_.exchange(true)) return;
  ro::MessageData m = header_;
  m.kind = ro::MessageKind::Exception;
  m.exceptionClass = className;
  m.exceptionMessage = message;
  // An exception reply has nothing counted, so zero bytes go with it.
  send(m, className, 0);
}

void CallContext::result(const QString& name, ro::Value v, ReplyMemory::Held* counted) {
  int64_t cost = ValueMemory(v);
  if (replies) {
    // Memory a builder already took for this value is kept for it and subtracted. Only the
    // remainder is taken, and that happens before the append, so a value the budget refuses never
    // enters the reply.
    if (counted) cost -= counted->keep(cost);
    replies->take(cost);
  }
  reply.params.append({name, std::move(v)});
}

QString CallContext::argString(const QString& name) const { return arg(name).toString(); }
int CallContext::argInt(const QString& name) const { return arg(name).toInt(); }

void Dispatcher::add(const QString& interfaceName, const QString& operation, bool needsLogin,
                     Operation op, Runs runs) {
  // `QHash::insert` replaces an earlier entry with the same key; the key is case-sensitive.
  ops_.insert(interfaceName + QLatin1Char('.') + operation, Entry{needsLogin, std::move(op), runs});
}

namespace {
// A failure inside the server, for its error output: one bounded line, never a whole statement.
void report(const char* what) {
  // `%.200s` cuts the message to 200 characters.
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

QByteArray Dispatcher::handle(QByteArray requestBytes, CallInfo* info) const {
  return answer(std::move(requestBytes), nullptr, info, nullptr);
}

QByteArray Dispatcher::handle(ro::MessageData request, CallInfo* info) const {
  return answer(QByteArray(), &request, info, nullptr);
}

bool Dispatcher::handleQuick(const QByteArray& requestBytes, CallInfo* info, QByteArray* reply,
                             std::optional<ro::MessageData>* decoded) const {
  constexpr int kFlags = 5;  // docs/wire.md: bit 0 set, the body is deflated
  // A deflated body is returned undecoded and `*decoded` is left untouched. A body shorter than
  // the header goes on to `answer` and is refused there at once.
  if (requestBytes.size() >= ro::kHeaderSize && (uchar(requestBytes[kFlags]) & 1)) return false;
  std::optional<ro::MessageData> declined;
  QByteArray out = answer(requestBytes, nullptr, info, &declined);
  // `declined` is filled only for a known, permitted operation that runs on a worker.
  if (declined) {
    if (decoded) *decoded = std::move(declined);
    return false;
  }
  *reply = std::move(out);
  return true;
}

QByteArray Dispatcher::answer(QByteArray requestBytes, ro::MessageData* decoded, CallInfo* infoIn,
                              std::optional<ro::MessageData>* declined) const {
  CallInfo own;
  CallInfo& info = infoIn ? *infoIn : own;
  // Starts from zero on each call, so a reused `CallInfo` never carries an earlier reply's count.
  info.replyCounted = 0;
  // The reply's memory is counted in the budget the request's share draws on, within what one
  // request may take.
  ReplyMemory replies(info.memory ? info.memory->shared() : nullptr, info.memory ? info.memory->ceiling() : 0,
                      info.memory);
  ro::MessageData reply;
  reply.kind = ro::MessageKind::Response;
  info.result = QStringLiteral("ok");
  info.deferred = nullptr;
  // Drops any values already added and gives back everything `replies` took, so an exception reply
  // leaves nothing counted.
  auto fail = [&](const QString& cls, const QString& msg) {
    reply.kind = ro::MessageKind::Exception;
    reply.params.clear();
    replies.give(replies.taken());
    reply.exceptionClass = cls;
    reply.exceptionMessage = msg;
    info.result = cls;
  };
  try {
    ro::MessageData req = decoded ? std::move(*decoded) : ro::DecodeMessage(std::move(requestBytes), info.memory);
    QString name;
    name.reserve(req.interfaceName.size() + 1 + req.operation.size());  // one allocation, not three
    info.operation = std::move(name.append(req.interfaceName).append(QLatin1Char('.')).append(req.operation));
    reply.clientId = req.clientId;
    reply.library = req.library;
    reply.interfaceName = req.interfaceName;
    // The 8 extra characters are the length of "Response".
    reply.operation.reserve(req.operation.size() + 8);
    reply.operation.append(req.operation).append(QLatin1String("Response"));
    try {
      if (req.kind != ro::MessageKind::Request)
        throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("訊息不是請求")};
      auto it = ops_.constFind(info.operation);
      const bool known = it != ops_.cend();
      // `replies` is passed only when a budget exists; otherwise `CallContext::result` counts
      // nothing.
      CallContext ctx{req, reply, sessions_, std::nullopt, info, info.memory ? &replies : nullptr};
      // The sign-in is checked before the lookup result is used. With `loginRequired`, an unknown
      // operation from a client without a session gets ENotLogin rather than EROUnknownOperation.
      // A null `clientId` skips the session lookup.
      if (known ? it->needsLogin : loginRequired_) {
        if (!req.clientId.isNull()) ctx.user = sessions_.find(req.clientId);
        if (!ctx.user) throw NotLogin();
        info.user = ctx.user->userId;
      }
      if (!known)
        throw ServerError{QStringLiteral("EROUnknownOperation"),
                          QStringLiteral("伺服器未提供此功能: %1.%2").arg(req.interfaceName, req.operation)};
      // The message is handed back before the statement budget and the operation, and the reply
      // built so far is discarded.
      if (declined && it->runs != Runs::AtOnce) {
        declined->emplace(std::move(req));
        return QByteArray();
      }
      // Holds the per-statement time limit for as long as the operation runs.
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
  } catch (const ERequestTooLarge& e) {
    fail(e.ClassName(), e.Message());
  } catch (const std::bad_alloc&) {
    fail(QStringLiteral("EServerBusy"), QStringLiteral("伺服器忙碌中,請稍後再試"));
  }
  if (info.deferred) {
    // The operation handed its reply over; one that raised after it is answered here.
    if (reply.kind == ro::MessageKind::Exception) info.deferred->refuse(reply.exceptionClass, reply.exceptionMessage);
    info.result = QStringLiteral("deferred");
    return QByteArray();
  }
  try {
    // Room for the encoded message beside the values; once it is built the values go and
    // the message keeps exactly its own size counted, handed to the caller.
    if (reply.kind == ro::MessageKind::Response) replies.takeEncodingRoom();
    QByteArray out = ro::EncodeMessage(reply);
    reply.params.clear();
    // Without a shared budget nothing is handed over, and `replyCounted` stays zero.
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
  // After a failed encode, `fail` has cleared the values and given their memory back, so only the
  // exception message is encoded, uncounted.
  return ro::EncodeMessage(reply);
}

}  // namespace svr
