/*
 * Counts failed sign-ins in two hashes, by account text and by client address, each entry holding
 * a count and the time of its last failure; an entry quiet longer than lockTime counts as zero.
 * check reads both counts and either refuses, giving the minutes left, or sets a hold that doubles
 * with each failure past freeFailures. failed raises both counts, succeeded clears only the
 * account's, and one mutex guards both maps.
 */
#include "server/SignInThrottle.h"

#include <algorithm>

namespace svr {

int SignInThrottle::current(const QHash<QString, Failures>& map, const QString& key, Clock::time_point now) const {
  const auto it = map.constFind(key);
  if (it == map.cend() || now - it->last > limits_.lockTime) return 0;
  return it->count;
}

void SignInThrottle::note(QHash<QString, Failures>& map, const QString& key, Clock::time_point now) {
  // The cap applies only when a new key would be added; a known key is always updated in place.
  if (map.size() >= limits_.maxEntries && !map.contains(key)) {
    // Forget what is past; if that is not enough, the one longest quiet.
    for (auto it = map.begin(); it != map.end();) it = now - it->last > limits_.lockTime ? map.erase(it) : std::next(it);
    if (map.size() >= limits_.maxEntries)
      map.erase(std::min_element(map.begin(), map.end(),
                                 [](const Failures& a, const Failures& b) { return a.last < b.last; }));
  }
  Failures& f = map[key];
  // A stale count starts again, so this failure counts as the first.
  if (now - f.last > limits_.lockTime) f.count = 0;
  ++f.count;
  f.last = now;
}

SignInThrottle::Verdict SignInThrottle::check(const QString& account, const QString& address, Clock::time_point now) {
  std::lock_guard<std::mutex> g(lock_);
  const int byAccount = current(accounts_, account, now);
  const int byAddress = current(addresses_, address, now);
  Verdict v;
  if (byAccount >= limits_.accountLockAfter || byAddress >= limits_.addressLockAfter) {
    // The refusal runs lockTime from the later failure among the maps that reached their lock; a
    // map below its lock adds only the zero time point.
    const Clock::time_point last = std::max(byAccount >= limits_.accountLockAfter ? accounts_[account].last : Clock::time_point{},
                                            byAddress >= limits_.addressLockAfter ? addresses_[address].last : Clock::time_point{});
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(last + limits_.lockTime - now);
    v.refused = true;
    // Seconds left are rounded up to whole minutes, at least 1: 61 seconds give (61 + 59) / 60 =
    // 2.
    v.minutesLeft = int(std::max<long long>(1, (left.count() + 59) / 60));
    return v;
  }
  const int over = std::max(byAccount, byAddress) - limits_.freeFailures;
  if (over >= 0)
    v.hold = std::chrono::milliseconds(std::min<long long>(limits_.maxDelayMs, (long long)limits_.firstDelayMs << std::min(over, 20)));
  return v;
}

void SignInThrottle::failed(const QString& account, const QString& address, Clock::time_point now) {
  std::lock_guard<std::mutex> g(lock_);
  note(accounts_, account, now);
  note(addresses_, address, now);
}

void SignInThrottle::succeeded(const QString& account) {
  std::lock_guard<std::mutex> g(lock_);
  accounts_.remove(account);
}

}  // namespace svr
