#include "server/Sessions.h"

namespace svr {

void Sessions::signIn(const QUuid& client, SessionUser user) {
  std::lock_guard<std::mutex> g(lock_);
  sessions_.insert(client, std::move(user));
}

bool Sessions::signOut(const QUuid& client) {
  std::lock_guard<std::mutex> g(lock_);
  return sessions_.remove(client) > 0;
}

std::optional<SessionUser> Sessions::find(const QUuid& client) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = sessions_.constFind(client);
  if (it == sessions_.cend()) return std::nullopt;
  return it.value();
}

int Sessions::count() const {
  std::lock_guard<std::mutex> g(lock_);
  return int(sessions_.size());
}

}  // namespace svr
