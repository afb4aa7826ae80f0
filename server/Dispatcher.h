#pragma once
// Routes decoded requests to the operations of the server's services, and turns every
// failure into an exception reply. Nothing a client sends can stop the server.
#include "platform/remoting/ROMessageCodec.h"
#include "server/ReplyMemory.h"
#include "server/Sessions.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace svr {

// An exception for the client: its class name and its message.
struct ServerError {
  QString className;
  QString message;
};

// How long one statement of a request may run by default (server/Database.h, StatementBudget).
constexpr std::chrono::milliseconds kStatementBudget{5000};

// Raised by every operation that needs a signed-in client.
ServerError NotLogin();

// What a result value holds in memory, as counted for its reply.
int64_t ValueMemory(const ro::Value& v);
// The room encoding a message whose values hold `values` bytes takes: the body, deflated or
// stored, with the deflate states of the threads that compress it.
int64_t EncodeMemory(int64_t values);

// Hands an encoded reply, with the bytes of it counted in the budget, to the HTTP side, with
// the result for the request log; false when the request was answered already (the server
// stopped), and the counted bytes are then the caller's to give back.
using ReplySender = std::function<bool(QByteArray body, int64_t counted, const QString& result)>;

// A reply an operation finishes later, from another thread (CallContext::defer): encoded and
// counted in the budget as Dispatcher::handle does it. The first answer counts; later ones
// are ignored.
class PendingReply {
 public:
  PendingReply(ro::MessageData header, MemoryBudget* budget, int64_t ceiling, ReplySender send)
      : header_(std::move(header)), budget_(budget), ceiling_(ceiling), send_(std::move(send)) {}
  // The response with this "Result"; refused as busy when the budget cannot hold it.
  void respond(ro::Value result);
  // An exception reply.
  void refuse(const QString& className, const QString& message);
  bool answered() const { return answered_.load(); }
  // The budget the reply is counted in (null: none).
  MemoryBudget* budget() const { return budget_; }

 private:
  void send(const ro::MessageData& m, const QString& result, int64_t counted);
  ro::MessageData header_;
  MemoryBudget* budget_;
  int64_t ceiling_;
  ReplySender send_;
  std::atomic<bool> answered_{false};
};

// What the HTTP side tells a call and learns back from it.
struct CallInfo {
  QString peer;                   // in: the client's address
  MemoryShare* memory = nullptr;  // in: what the request may take while it decodes
  // out, for the request log: "Interface.Operation", the signed-in user, "ok" or the class
  // of the exception sent
  QString operation, user, result;
  // out: the reply is to be held until then (a slowed-down sign-in)
  std::chrono::steady_clock::time_point notBefore{};
  // out: bytes of the encoded reply counted in the shared budget (ReplyMemory.h), to be given
  // back to it once the reply is sent
  int64_t replyCounted = 0;
  // in: defers the reply on the HTTP side and gives what sends it later; empty where replies
  // cannot be deferred
  std::function<ReplySender()> defer;
  // out: the reply was deferred (handle() returned nothing to send) to this
  std::shared_ptr<PendingReply> deferred;
};

struct CallContext {
  ro::MessageData& request;
  ro::MessageData& reply;
  Sessions& sessions;
  // The signed-in user; set for operations that require a sign-in.
  std::optional<SessionUser> user;
  CallInfo& info;
  // What the reply takes; null when nothing is counted.
  ReplyMemory* replies = nullptr;
  // What the request may take in memory while it decodes (null: no budget).
  MemoryShare* memory() const { return info.memory; }
  ReplyMemory* replyMemory() const { return replies; }

  // The named request parameter; raises a ServerError when it is missing.
  const ro::Value& arg(const QString& name) const;
  // The named parameter taken out of the request (it is null there afterwards), so that a
  // large one is not held twice while it is decoded further.
  ro::Value takeArg(const QString& name);
  QString argString(const QString& name) const;
  int argInt(const QString& name) const;
  // The operation no longer holds what its request decoded (it freed it): what the request took
  // of the budget is given back, and the reply may take it.
  void releaseRequest() {
    if (info.memory) info.memory->release();
  }
  // Defers the reply: the operation hands the PendingReply to whoever finishes it (another
  // thread) and returns; the worker is free at once. Null where replies cannot be deferred
  // (the operation then answers as usual). After it, the operation must not raise.
  std::shared_ptr<PendingReply> defer();

  // Adds a result value; what it holds is taken from the reply's memory first (refused as
  // busy when the budget is spent). Memory a builder already took for it (`counted`) is kept
  // for it instead of being taken twice.
  void result(const QString& name, ro::Value v, ReplyMemory::Held* counted = nullptr);
};

using Operation = std::function<void(CallContext&)>;

// Where an operation may run: on a worker (anything), or at once on the thread that read the
// request (HttpServer's quick path), which is only for operations that touch memory alone and
// never wait: no database, no files, no documents, no lock held for long, no reply held back.
enum class Runs { OnWorker, AtOnce };

class Dispatcher {
 public:
  // With loginRequired, every call without a valid sign-in is answered with ENotLogin,
  // unknown operations included; operations added with needsLogin false are the exceptions.
  Dispatcher(Sessions& sessions, bool loginRequired)
      : sessions_(sessions), loginRequired_(loginRequired) {}

  // Adds an operation; with needsLogin, a client without a session gets ENotLogin.
  void add(const QString& interfaceName, const QString& operation, bool needsLogin, Operation op,
           Runs runs = Runs::OnWorker);
  // "Interface.Operation" of every operation added.
  QStringList operations() const { return ops_.keys(); }

  // How long each statement of an operation may run; past it the reply is EDatabaseError.
  void setStatementBudget(std::chrono::milliseconds budget) { statementBudget_ = budget; }

  // Answers one request body with one reply body: a response or an exception message. A body
  // handed over (moved in) is freed as soon as it is decoded. With a budget (info->memory),
  // the reply's values and the encoded message are counted in it as they are built, and the
  // encoded message stays counted (info->replyCounted) for the caller to give back once sent.
  QByteArray handle(QByteArray requestBytes, CallInfo* info = nullptr) const;
  // The same for a message handleQuick decoded already.
  QByteArray handle(ro::MessageData request, CallInfo* info = nullptr) const;

  // For the thread that read the request: answers at once (into *reply, returning true) the
  // calls that need no worker: operations added as Runs::AtOnce, and every call refused
  // before its operation runs (not a message, not a request, no sign-in, unknown operation).
  // Leaves everything else to handle() and returns false: a deflated body undecoded (inflating
  // is a worker's), any other with the message decoded into *decoded, for handle() to take
  // in place of the bytes. The caller offers small bodies only (HttpLimits::quickBody).
  // info->defer is not used: quick operations answer at once.
  bool handleQuick(const QByteArray& requestBytes, CallInfo* info, QByteArray* reply,
                   std::optional<ro::MessageData>* decoded) const;

  // The exception message sent for a request refused before it was read.
  static QByteArray Refusal(const QString& className, const QString& message);

 private:
  struct Entry {
    bool needsLogin;
    Operation op;
    Runs runs;
  };
  // handle() and handleQuick(): the message is `decoded` when given, else decoded from the
  // bytes. With `declined` (the quick path), an operation that runs on a worker is not run:
  // the message goes into *declined and nothing is returned.
  QByteArray answer(QByteArray requestBytes, ro::MessageData* decoded, CallInfo* info,
                    std::optional<ro::MessageData>* declined) const;
  Sessions& sessions_;
  bool loginRequired_;
  std::chrono::milliseconds statementBudget_ = kStatementBudget;
  QHash<QString, Entry> ops_;
};

}  // namespace svr
