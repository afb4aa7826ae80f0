/*
 * Keeps the open sign-in challenges under one mutex in four views that change together: open_ by
 * client, bySource_ with each source's clients oldest first, bySize_ grouping sources by how many
 * they hold, and order_ queuing issues by serial for expiry. issue drops expired challenges and
 * the client's own, then refuses a full source or, with kMaxOpen open, evicts the oldest challenge
 * of the fullest source. take removes a challenge before checking its age, so each is used once.
 */
#include "server/Challenges.h"

#include "server/HttpServer.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace svr {

// bySize_ is indexed by a count from 1 to kMaxPerSource, so it needs kMaxPerSource + 1 slots; slot
// 0 stays empty.
Challenges::Challenges(Clock clock) : clock_(std::move(clock)) { bySize_.resize(kMaxPerSource + 1); }

std::chrono::steady_clock::time_point Challenges::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

QString Challenges::SourceOf(const QString& peer) { return AddressSource(peer); }

void Challenges::countSource(const QString& source, int delta) {
  // Must run after bySource_ has changed, so the list's size is already `after`; e.g. a list grown
  // from 2 to 3 moves the source from bySize_[2] to bySize_[3].
  const int before = int(bySource_.value(source).size()) - delta;
  const int after = before + delta;
  if (before > 0) bySize_[before].remove(source);
  if (after > 0) bySize_[after].insert(source);
}

void Challenges::remove(const QUuid& client) {
  const auto it = open_.find(client);
  if (it == open_.end()) return;
  const QString source = it->source;
  open_.erase(it);
  auto s = bySource_.find(source);
  s->removeOne(client);
  countSource(source, -1);
  if (s->isEmpty()) bySource_.erase(s);
}

void Challenges::dropExpired() {
  const auto t = now();
  while (!order_.empty()) {
    const auto [serial, client] = order_.front();
    const auto it = open_.constFind(client);
    // A missing entry or another serial means the challenge was taken or replaced, and it is only
    // popped; a live one still young stops the scan, since all behind it were issued later.
    if (it != open_.cend() && it->serial == serial) {
      if (t - it->issued < kLifetime) break;
      remove(client);
    }
    order_.pop_front();
  }
  // Entries of challenges taken early pile up behind a live one: keep the queue in
  // proportion to what is open.
  if (order_.size() > size_t(4 * kMaxOpen)) {
    std::vector<std::pair<quint64, QUuid>> live;
    live.reserve(size_t(open_.size()));
    for (auto it = open_.cbegin(); it != open_.cend(); ++it) live.emplace_back(it->serial, it.key());
    // Serial order restores issue order, which the early break above relies on.
    std::sort(live.begin(), live.end());
    order_.assign(live.begin(), live.end());
  }
}

// Of the sources holding the most, the one whose oldest challenge is the oldest.
QString Challenges::largestSource() const {
  for (int n = kMaxPerSource; n > 0; --n) {
    QString oldest;
    quint64 serial = 0;
    for (const QString& s : bySize_[n]) {
      const quint64 first = open_.value(bySource_.value(s).constFirst()).serial;
      if (oldest.isEmpty() || first < serial) {
        oldest = s;
        serial = first;
      }
    }
    if (!oldest.isEmpty()) return oldest;
  }
  return {};
}

std::optional<QByteArray> Challenges::issue(const QUuid& client, const QString& peer) {
  QByteArray bytes(kSize, Qt::Uninitialized);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), kSize) != 1)
    throw std::runtime_error("no random bytes for a sign-in challenge");
  const QString source = SourceOf(peer);
  std::lock_guard<std::mutex> g(lock_);
  dropExpired();
  remove(client);  // a new challenge replaces the client's earlier one
  // The client's earlier challenge is already gone, so asking again never counts against its own
  // source, and a refused client is left with none.
  if (bySource_.value(source).size() >= kMaxPerSource) return std::nullopt;
  if (open_.size() >= kMaxOpen) remove(bySource_.value(largestSource()).constFirst());
  const quint64 serial = ++serial_;
  open_.insert(client, Entry{bytes, now(), source, serial});
  bySource_[source].append(client);
  countSource(source, +1);
  order_.emplace_back(serial, client);
  return bytes;
}

std::optional<QByteArray> Challenges::take(const QUuid& client) {
  std::lock_guard<std::mutex> g(lock_);
  const auto it = open_.constFind(client);
  if (it == open_.cend()) return std::nullopt;
  const Entry e = it.value();
  remove(client);
  // Removed before the age check, so an expired challenge is gone as well and a second take finds
  // nothing.
  if (now() - e.issued >= kLifetime) return std::nullopt;
  return e.bytes;
}

int Challenges::open() const {
  std::lock_guard<std::mutex> g(lock_);
  return int(open_.size());
}

int Challenges::openFrom(const QString& peer) const {
  std::lock_guard<std::mutex> g(lock_);
  return int(bySource_.value(SourceOf(peer)).size());
}

}  // namespace svr
