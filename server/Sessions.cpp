#include "server/Sessions.h"

namespace svr {

bool Sessions::signIn(const QUuid& client, SessionUser user) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = sessions_.find(client);
  if (it != sessions_.end() && it->userId != user.userId) return false;
  sessions_.insert(client, std::move(user));
  return true;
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
