#pragma once
// The update service "UpdateService": program files offered from one folder.
#include "server/Dispatcher.h"

namespace svr {

void RegisterUpdateService(Dispatcher& d, const QString& folder);

// The most one UpdateChunk call returns, whatever count it asks for (the client's updater
// asks for 100 KiB at a time); the reply's StartPos says where the next chunk starts.
constexpr int kMaxChunk = 1024 * 1024;

}  // namespace svr
