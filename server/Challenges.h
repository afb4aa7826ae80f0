#pragma once
// Single-use sign-in challenges: random bytes the server hands a client before a certificate
// card sign-in, which the card signs to show that it is present. Each belongs to the client
// identifier that asked for it, lives two minutes, and is taken out by the first Login that
// presents a proof, whether that sign-in succeeds or not.
//
// Asking costs nothing, so the open challenges are shared out by where the requests come
// from: one source (an IPv4 address, or the /64 network of an IPv6 address) holds at most
// kMaxPerSource at once and is refused past that, so that a flood from a few addresses cannot
// take the room every other client signs in with. When all kMaxOpen are open nevertheless
// (a flood from very many sources), the source holding the most gives up its oldest, and a
// client that asked once keeps its challenge.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace svr {

class Challenges {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int kSize = 32;
  static constexpr std::chrono::seconds kLifetime{120};
  static constexpr int kMaxOpen = 10000;
  // A client asks for its challenge moments before it signs in: even a site whose clients all
  // leave through one address has only a few open at once.
  static constexpr int kMaxPerSource = 32;

  // clock: the steady clock unless given (tests).
  explicit Challenges(Clock clock = {});

  // A new challenge for the client asking from the address `peer` (as the HTTP layer writes
  // it), replacing any it had; nullopt when the source has its share open.
  std::optional<QByteArray> issue(const QUuid& client, const QString& peer);
  // The client's challenge, taken out; nullopt when it has none or it has expired.
  std::optional<QByteArray> take(const QUuid& client);
  int open() const;
  // The challenges open for the source of `peer`.
  int openFrom(const QString& peer) const;

  // The source an address counts against, as the HTTP layer counts connections
  // (AddressSource): an IPv4 address, an IPv6 /64.
  static QString SourceOf(const QString& peer);

 private:
  struct Entry {
    QByteArray bytes;
    std::chrono::steady_clock::time_point issued;
    QString source;
    quint64 serial = 0;
  };
  std::chrono::steady_clock::time_point now() const;
  // With the lock held:
  void dropExpired();
  void remove(const QUuid& client);
  void countSource(const QString& source, int delta);
  QString largestSource() const;

  Clock clock_;
  mutable std::mutex lock_;
  QHash<QUuid, Entry> open_;
  // Each source's open challenges, oldest first.
  QHash<QString, QList<QUuid>> bySource_;
  // The sources by how many they hold: bySize_[n] are the sources holding n (1..kMaxPerSource).
  QList<QSet<QString>> bySize_;
  // Every challenge issued, oldest first, with its serial: entries of challenges taken or
  // replaced since are skipped when they come to the front.
  std::deque<std::pair<quint64, QUuid>> order_;
  quint64 serial_ = 0;
};

}  // namespace svr
