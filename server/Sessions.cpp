/*
 * Keeps signed-in clients in two hashes under one mutex: sessions_ maps each client to its user
 * and last-use time, and byUser_ lists each user's clients, with remove() keeping the two in step.
 * Expiry is judged at each call against the clock. signIn renews the client's own session, makes
 * room by ending the user's least recently used one, or refuses when the server is full; find and
 * signOut touch or end one session.
 */
#include "server/Sessions.h"

namespace svr {

// Drops the client from its user's list and deletes a list that empties, so byUser_ never holds
// empty entries; returns the next iterator so sweeps can continue.
QHash<QUuid, Sessions::Entry>::iterator Sessions::remove(QHash<QUuid, Entry>::iterator it) {
  auto u = byUser_.find(it->user.userId);
  if (u != byUser_.end()) {
    u->removeOne(it.key());
    if (u->isEmpty()) byUser_.erase(u);
  }
  return sessions_.erase(it);
}

void Sessions::dropExpired(Clock::time_point now) {
  lastSweep_ = now;
  for (auto it = sessions_.begin(); it != sessions_.end();) it = expired(*it, now) ? remove(it) : std::next(it);
}

Sessions::SignIn Sessions::signIn(const QUuid& client, SessionUser user) {
  std::lock_guard<std::mutex> g(lock_);
  const Clock::time_point now = clockNow();
  // Ended sessions are swept out once a minute, and at once when the server is full.
  if (now - lastSweep_ > std::chrono::minutes(1) || sessions_.size() >= limits_.maxSessions) dropExpired(now);
  auto it = sessions_.find(client);
  // An ended session of this client counts as absent, so any user may take the client now.
  if (it != sessions_.end() && expired(*it, now)) {
    remove(it);
    it = sessions_.end();
  }
  if (it != sessions_.end()) {
    if (it->user.userId != user.userId) return SignIn::OtherUser;
    it->user = std::move(user);
    it->lastUsed = now;
    return SignIn::Opened;
  }
  QList<QUuid>& mine = byUser_[user.userId];
  // At the per-user cap the eviction frees a place, so the insert below keeps the total unchanged
  // and goes ahead even when the server is full.
  if (mine.size() >= limits_.perUser) {
    // The user's least recently used session makes room.
    auto oldest = sessions_.find(mine.front());
    for (const QUuid& c : mine) {
      auto e = sessions_.find(c);
      if (e->lastUsed < oldest->lastUsed) oldest = e;
    }
    remove(oldest);
  } else if (sessions_.size() >= limits_.maxSessions) {
    // byUser_[] above created an empty list for a new user; a refusal must not leave it behind.
    if (mine.isEmpty()) byUser_.remove(user.userId);
    return SignIn::Full;
  }
  byUser_[user.userId].append(client);
  sessions_.insert(client, Entry{std::move(user), now});
  return SignIn::Opened;
}

bool Sessions::signOut(const QUuid& client) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = sessions_.find(client);
  if (it == sessions_.end()) return false;
  remove(it);
  return true;
}

std::optional<SessionUser> Sessions::find(const QUuid& client) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = sessions_.find(client);
  if (it == sessions_.end()) return std::nullopt;
  const Clock::time_point now = clockNow();
  if (expired(*it, now)) {
    remove(it);
    return std::nullopt;
  }
  it->lastUsed = now;
  return it->user;
}

int Sessions::count() const {
  std::lock_guard<std::mutex> g(lock_);
  return int(sessions_.size());
}

}  // namespace svr
