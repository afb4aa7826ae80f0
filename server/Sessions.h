#pragma once
// Signed-in clients, keyed by the client identifier their messages carry.
#include <QHash>
#include <QString>
#include <QUuid>

#include <mutex>
#include <optional>

namespace svr {

struct SessionUser {
  QString userId;
  QString userName;
};

class Sessions {
 public:
  // Opens the client's session for the user, or renews the user's own. False, and nothing
  // changed, when the client's session belongs to another user: a session is never handed
  // over to a different user.
  bool signIn(const QUuid& client, SessionUser user);
  // Removes the session; false when there was none.
  bool signOut(const QUuid& client);
  std::optional<SessionUser> find(const QUuid& client) const;
  int count() const;

 private:
  mutable std::mutex lock_;
  QHash<QUuid, SessionUser> sessions_;
};

}  // namespace svr
