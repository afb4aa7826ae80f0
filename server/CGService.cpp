#include "server/CGService.h"

#include "server/Passwords.h"

namespace svr {

ro::Value UserInfoValue(const SessionUser& user) {
  return ro::Value::complex(QStringLiteral("DCUserInfo"),
                            {{QStringLiteral("UserID"), ro::Value::wide(user.userId)},
                             {QStringLiteral("UserName"), ro::Value::wide(user.userName)}});
}

namespace {

void requireClient(const CallContext& ctx) {
  if (ctx.request.clientId.isNull())
    throw ServerError{QStringLiteral("EServerError"), QStringLiteral("訊息缺少用戶端識別碼")};
}

void signIn(CallContext& ctx, const SessionUser& user) {
  requireClient(ctx);
  ctx.sessions.signIn(ctx.request.clientId, user);
  ctx.info.user = user.userId;
  ctx.result(QStringLiteral("Result"), UserInfoValue(user));
}

}  // namespace

void RegisterCGService(Dispatcher& d, Database& db) {
  const QString cg = QStringLiteral("CGService");

  d.add(cg, QStringLiteral("Login"), false, [&db](CallContext& ctx) {
    const QString userId = ctx.argString(QStringLiteral("UserID")).trimmed();
    if (userId.isEmpty())
      throw ServerError{QStringLiteral("ELoginError"), QStringLiteral("使用者代號空白,無法登入")};
    std::optional<SessionUser> user;
    {
      std::lock_guard<std::mutex> g(db.lock());
      Statement q(db.handle(), QStringLiteral(
                                   "SELECT USERID, USERNAME FROM USERS WHERE USERID = ? AND KIND <> 'MAIL'"));
      q.bind(1, userId);
      if (q.step()) user = SessionUser{q.text(0), q.text(1)};
    }
    if (!user)
      throw ServerError{QStringLiteral("ELoginError"),
                        QStringLiteral("使用者「%1」尚未註冊,無法登入").arg(userId)};
    signIn(ctx, *user);
  });

  d.add(cg, QStringLiteral("MailLogin"), false, [&db](CallContext& ctx) {
    const QString email = ctx.argString(QStringLiteral("Email")).trimmed();
    const QString pwd = ctx.argString(QStringLiteral("pwd"));
    std::optional<SessionUser> user;
    QString hash;
    {
      std::lock_guard<std::mutex> g(db.lock());
      Statement q(db.handle(), QStringLiteral(
                                   "SELECT USERID, USERNAME, PWHASH FROM USERS WHERE KIND = 'MAIL' AND EMAIL = ? COLLATE NOCASE"));
      q.bind(1, email);
      if (q.step()) {
        user = SessionUser{q.text(0), q.text(1)};
        hash = q.text(2);
      }
    }
    // The same message for an unknown address and a wrong password.
    if (!user || !VerifyPassword(pwd, hash))
      throw ServerError{QStringLiteral("ELoginError"), QStringLiteral("帳號或密碼錯誤")};
    signIn(ctx, *user);
  });

  // Logging out without a session succeeds: a client that never signed in may still close.
  d.add(cg, QStringLiteral("LogOut"), false,
        [](CallContext& ctx) { ctx.sessions.signOut(ctx.request.clientId); });
}

}  // namespace svr
