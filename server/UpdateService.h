#pragma once
// The update service "UpdateService": program files offered from one folder.
#include "server/Dispatcher.h"

namespace svr {

void RegisterUpdateService(Dispatcher& d, const QString& folder);

// The largest chunk one UpdateChunk call returns.
constexpr int kMaxChunk = 8 * 1024 * 1024;

}  // namespace svr
