#include "server/Challenges.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace svr {

Challenges::Challenges(Clock clock) : clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point Challenges::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void Challenges::dropExpired() {
  const auto t = now();
  for (auto it = open_.begin(); it != open_.end();) {
    if (t - it->issued >= kLifetime) it = open_.erase(it);
    else ++it;
  }
}

std::optional<QByteArray> Challenges::issue(const QUuid& client) {
  QByteArray bytes(kSize, Qt::Uninitialized);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), kSize) != 1)
    throw std::runtime_error("no random bytes for a sign-in challenge");
  std::lock_guard<std::mutex> g(lock_);
  if (!open_.contains(client) && open_.size() >= kMaxOpen) {
    dropExpired();
    if (open_.size() >= kMaxOpen) return std::nullopt;
  }
  open_.insert(client, Entry{bytes, now()});
  return bytes;
}

std::optional<QByteArray> Challenges::take(const QUuid& client) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = open_.find(client);
  if (it == open_.end()) return std::nullopt;
  const Entry e = it.value();
  open_.erase(it);
  if (now() - e.issued >= kLifetime) return std::nullopt;
  return e.bytes;
}

int Challenges::open() const {
  std::lock_guard<std::mutex> g(lock_);
  return int(open_.size());
}

}  // namespace svr
