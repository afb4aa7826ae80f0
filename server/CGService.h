#pragma once
// The declaration service "CGService": sign-in and log-out.
#include "server/Database.h"
#include "server/Dispatcher.h"

namespace svr {

void RegisterCGService(Dispatcher& d, Database& db);

// The reply record of a signed-in user.
ro::Value UserInfoValue(const SessionUser& user);

}  // namespace svr
