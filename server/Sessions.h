#pragma once
// Signed-in clients, keyed by the client identifier their messages carry. A session ends when
// its client signs out or has sent nothing for the idle time; the number of sessions is
// bounded, in all and per user.
#include <QHash>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace svr {

struct SessionUser {
  QString userId;
  QString userName;
};

struct SessionLimits {
  std::chrono::milliseconds idle{30 * 60 * 1000};  // a session without a request this long ends
  int maxSessions = 20000;             // sessions at once
  int perUser = 16;                    // sessions of one user at once; a new one ends the oldest
};

class Sessions {
 public:
  using Clock = std::chrono::steady_clock;
  // clock: the steady clock unless given (tests).
  explicit Sessions(SessionLimits limits = {}, std::function<Clock::time_point()> clock = {})
      : limits_(limits), clock_(std::move(clock)) {}

  enum class SignIn {
    Opened,     // the client's session is the user's now (new or renewed)
    OtherUser,  // the client's session belongs to another user: nothing changed
    Full,       // the server holds as many sessions as it may: nothing changed
  };
  // Opens the client's session for the user, or renews the user's own. A session is never
  // handed over to a different user. Sessions past their idle time end first when the server
  // is full.
  SignIn signIn(const QUuid& client, SessionUser user);
  // Removes the session; false when there was none.
  bool signOut(const QUuid& client);
  // The session's user; counts as a request of the client (the idle time starts again). A
  // session past its idle time has ended.
  std::optional<SessionUser> find(const QUuid& client);
  int count() const;
  const SessionLimits& limits() const { return limits_; }

 private:
  struct Entry {
    SessionUser user;
    Clock::time_point lastUsed;
  };
  Clock::time_point clockNow() const { return clock_ ? clock_() : Clock::now(); }
  bool expired(const Entry& e, Clock::time_point now) const { return now - e.lastUsed > limits_.idle; }
  void dropExpired(Clock::time_point now);
  QHash<QUuid, Entry>::iterator remove(QHash<QUuid, Entry>::iterator it);

  SessionLimits limits_;
  std::function<Clock::time_point()> clock_;
  mutable std::mutex lock_;
  QHash<QUuid, Entry> sessions_;
  QHash<QString, QList<QUuid>> byUser_;  // the clients of each user's sessions
  Clock::time_point lastSweep_{};
};

}  // namespace svr
