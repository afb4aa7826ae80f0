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
  void signIn(const QUuid& client, SessionUser user);
  // Removes the session; false when there was none.
  bool signOut(const QUuid& client);
  std::optional<SessionUser> find(const QUuid& client) const;
  int count() const;

 private:
  mutable std::mutex lock_;
  QHash<QUuid, SessionUser> sessions_;
};

}  // namespace svr
