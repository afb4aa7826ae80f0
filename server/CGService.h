#pragma once
// The declaration service "CGService": sign-in and log-out, and the documents of inspection cases
// (server/CCMDocuments.h).
#include "server/Database.h"
#include "server/Dispatcher.h"

namespace svr {

class Challenges;
class SignInThrottle;
class TrustedAuthorities;

// Who may sign in. A certificate card proves itself: Login carries the card's certificate and
// its signature over a challenge from LoginChallenge. Sign-ins without that proof (the
// health-insurance card, whose data any reader can copy; the access token, which skips the
// PIN) are accepted only with trustUnproven, and each one is logged.
struct SignInPolicy {
  const TrustedAuthorities* authorities = nullptr;
  Challenges* challenges = nullptr;
  bool trustUnproven = false;
  // Slows failed e-mail sign-ins down (server/SignInThrottle.h); none when null.
  SignInThrottle* throttle = nullptr;
};

// The policy must outlive the dispatcher.
void RegisterCGService(Dispatcher& d, Database& db, const SignInPolicy& policy);

// The reply record of a signed-in user.
ro::Value UserInfoValue(const SessionUser& user);

}  // namespace svr
