#include "server/CGService.h"

#include "platform/text/Codec950.h"
#include "server/CCMDocuments.h"
#include "server/CardProof.h"
#include "server/Challenges.h"
#include "server/Passwords.h"
#include "server/SignInThrottle.h"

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

ServerError loginError(const char* message) {
  return ServerError{QStringLiteral("ELoginError"), QString::fromUtf8(message)};
}

// Opens the session; a client identifier whose session is another user's is refused.
void signIn(CallContext& ctx, const SessionUser& user) {
  requireClient(ctx);
  switch (ctx.sessions.signIn(ctx.request.clientId, user)) {
    case Sessions::SignIn::Opened: break;
    case Sessions::SignIn::OtherUser: throw loginError("此用戶端識別碼已有其他使用者登入中,無法登入");
    case Sessions::SignIn::Full: throw loginError("伺服器目前登入的使用者已滿,請稍後再試");
  }
  ctx.info.user = user.userId;
  ctx.result(QStringLiteral("Result"), UserInfoValue(user));
}

// A card user (certificate or health-insurance card) by the identifier Login received, with
// the kind of card the user registered with.
std::optional<std::pair<SessionUser, QString>> findCardUser(Database& db, const QString& userId) {
  ReadLease reader = db.reader();
  Statement& q = reader.prepared(QStringLiteral("SELECT USERID, USERNAME, KIND FROM USERS WHERE USERID = ? AND KIND <> 'MAIL'"));
  q.bind(1, userId);
  if (!q.step()) return std::nullopt;
  return std::pair{SessionUser{q.text(0), q.text(1)}, q.text(2)};
}

// Login with the certificate card's proof: the challenge this client was given, a certificate
// of a trusted authority valid now, a good signature, and the user the certificate names.
SessionUser provenUser(CallContext& ctx, Database& db, const SignInPolicy& policy, const QString& userId) {
  requireClient(ctx);
  // Used once, whatever comes of this sign-in.
  const std::optional<QByteArray> challenge = policy.challenges->take(ctx.request.clientId);
  const ro::Value* certificate = ctx.request.param(QStringLiteral("Certificate"));
  const ro::Value* signature = ctx.request.param(QStringLiteral("Signature"));
  if (!certificate || !signature) throw loginError(kProofFailed);
  if (!challenge) throw loginError("登入驗證碼無效或已逾時,請重新登入");
  const CardProof proof =
      CardProof::Check(*policy.authorities, certificate->toBytes(), signature->toBytes(), *challenge);
  if (!proof.ok) throw ServerError{QStringLiteral("ELoginError"), proof.message};
  // The identifier travels as 8-bit text: compare what the client could send.
  if (cp950::decode(cp950::encode(proof.userId)) != userId) throw loginError(kProofFailed);
  const auto user = findCardUser(db, userId);
  if (!user) throw loginError(kProofFailed);
  return user->first;
}

// Login without a proof: the health-insurance card, the access token, a client or a
// middleware that cannot sign. Only a server told to trust such claims accepts them.
SessionUser trustedUser(CallContext& ctx, Database& db, const SignInPolicy& policy, const QString& userId) {
  if (!policy.trustUnproven) throw loginError("伺服器只接受能驗證身分的登入,請以自然人憑證登入");
  const auto user = findCardUser(db, userId);
  if (!user) throw loginError(kProofFailed);
  // Noted in the request's line of the request log: the kind of card the user registered
  // with, and the client identifier that now acts as the user.
  ctx.info.result = QStringLiteral("ok unproven %1 %2")
                        .arg(user->second == QLatin1String("NHI") ? QStringLiteral("NHI") : QStringLiteral("CDC"),
                             ctx.request.clientId.toString());
  return user->first;
}

}  // namespace

void RegisterCGService(Dispatcher& d, Database& db, const SignInPolicy& policy) {
  const QString cg = QStringLiteral("CGService");

  // The challenge a certificate card signs at its sign-in (memory alone: answered at once).
  d.add(
      cg, QStringLiteral("LoginChallenge"), false,
      [&policy](CallContext& ctx) {
        requireClient(ctx);
        const std::optional<QByteArray> challenge = policy.challenges->issue(ctx.request.clientId, ctx.info.peer);
        if (!challenge) throw loginError("伺服器忙碌中,請稍後再登入");
        ctx.result(QStringLiteral("Result"), ro::Value::binary(*challenge));
      },
      Runs::AtOnce);

  d.add(cg, QStringLiteral("Login"), false, [&db, &policy](CallContext& ctx) {
    const QString userId = ctx.argString(QStringLiteral("UserID")).trimmed();
    if (userId.isEmpty())
      throw ServerError{QStringLiteral("ELoginError"), QStringLiteral("使用者代號空白,無法登入")};
    const bool proofSent = ctx.request.param(QStringLiteral("Certificate")) || ctx.request.param(QStringLiteral("Signature"));
    signIn(ctx, proofSent ? provenUser(ctx, db, policy, userId) : trustedUser(ctx, db, policy, userId));
  });

  d.add(cg, QStringLiteral("MailLogin"), false, [&db, &policy](CallContext& ctx) {
    const QString email = ctx.argString(QStringLiteral("Email")).trimmed();
    const QString pwd = ctx.argString(QStringLiteral("pwd"));
    // Failed attempts slow the next ones down, by the address typed and the client's address.
    const QString account = email.toLower();
    if (policy.throttle) {
      const SignInThrottle::Verdict v = policy.throttle->check(account, ctx.info.peer);
      if (v.refused)
        throw ServerError{QStringLiteral("ELoginError"),
                          QStringLiteral("登入失敗次數過多,請於 %1 分鐘後再試").arg(v.minutesLeft)};
      ctx.info.notBefore = std::chrono::steady_clock::now() + v.hold;
    }
    std::optional<SessionUser> user;
    QString hash;
    {
      ReadLease reader = db.reader();
      Statement& q = reader.prepared(QStringLiteral(
          "SELECT USERID, USERNAME, PWHASH FROM USERS WHERE KIND = 'MAIL' AND EMAIL = ? COLLATE NOCASE"));
      q.bind(1, email);
      if (q.step()) {
        user = SessionUser{q.text(0), q.text(1)};
        hash = q.text(2);
      }
    }
    // The same message, and the same work, for an unknown address and a wrong password.
    static const QString nobody = HashPassword(QStringLiteral("-"));
    const bool right = VerifyPassword(pwd, user ? hash : nobody) && user;
    if (!right) {
      if (policy.throttle) policy.throttle->failed(account, ctx.info.peer);
      throw ServerError{QStringLiteral("ELoginError"), QStringLiteral("帳號或密碼錯誤")};
    }
    if (policy.throttle) policy.throttle->succeeded(account);
    signIn(ctx, *user);
  });

  // Logging out without a session succeeds: a client that never signed in may still close.
  // Memory alone: answered at once.
  d.add(
      cg, QStringLiteral("LogOut"), false, [](CallContext& ctx) { ctx.sessions.signOut(ctx.request.clientId); },
      Runs::AtOnce);

  // PrintCCM, PreViewCCM, PrintAcceptCCM
  RegisterCCMDocuments(d, db);
}

}  // namespace svr
