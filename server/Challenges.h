#pragma once
// Single-use sign-in challenges: random bytes the server hands a client before a certificate
// card sign-in, which the card signs to show that it is present. Each belongs to the client
// identifier that asked for it, lives two minutes, and is taken out by the first Login that
// presents a proof, whether that sign-in succeeds or not.
#include <QByteArray>
#include <QHash>
#include <QUuid>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace svr {

class Challenges {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int kSize = 32;
  static constexpr std::chrono::seconds kLifetime{120};
  // Challenges open at once; past that, expired ones are dropped, and when none has expired
  // new ones are refused until some are used or expire.
  static constexpr int kMaxOpen = 10000;

  // clock: the steady clock unless given (tests).
  explicit Challenges(Clock clock = {});

  // A new challenge for the client, replacing any it had; nullopt when too many are open.
  std::optional<QByteArray> issue(const QUuid& client);
  // The client's challenge, taken out; nullopt when it has none or it has expired.
  std::optional<QByteArray> take(const QUuid& client);
  int open() const;

 private:
  struct Entry {
    QByteArray bytes;
    std::chrono::steady_clock::time_point issued;
  };
  std::chrono::steady_clock::time_point now() const;
  void dropExpired();  // lock held

  Clock clock_;
  mutable std::mutex lock_;
  QHash<QUuid, Entry> open_;
};

}  // namespace svr
