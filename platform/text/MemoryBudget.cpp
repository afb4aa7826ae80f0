/*
 * Counts memory in three layers, each asking the one above before it grows: DecodeCost::add grows
 * its reservation in steps through MemoryShare::take, which checks the request's ceiling before it
 * takes from the MemoryBudget that all requests share through one atomic counter.
 */
#include "platform/text/MemoryBudget.h"

#include <algorithm>
#include <cstdlib>

ERequestTooLarge::ERequestTooLarge(int64_t ceiling)
    : Exception(QStringLiteral("請求的資料超過伺服器一次能接受的 %1 MiB,請減少內容後再試").arg(ceiling >> 20)) {}

bool MemoryBudget::take(int64_t n, bool small) {
  const int64_t limit = small ? limit_ : limit_ - reserve_;
  int64_t now = used_.load(std::memory_order_relaxed);
  do {
    // Tested as n > limit - now rather than now + n > limit, so a huge n cannot overflow; when
    // another thread wins the race, compare_exchange_weak reloads now and the test runs again on
    // the new value.
    if (n > limit - now) return false;
  } while (!used_.compare_exchange_weak(now, now + n, std::memory_order_relaxed));
  return true;
}

MemoryShare::Result MemoryShare::take(int64_t n) {
  if (n < 0 || n > ceiling_ - taken_) return Result::OverCeiling;
  // Small is judged by the request's total after this take, so a request may dip into the reserve
  // only while its whole share stays within kSmall.
  if (shared_ && !shared_->take(n, taken_ + n <= kSmall)) return Result::SharedExhausted;
  taken_ += n;
  return Result::Taken;
}

void MemoryShare::release() {
  if (shared_) shared_->give(taken_);
  taken_ = 0;
}

void DecodeCost::grow() {
  if (total_ > limit_) {
    fail_("more content than the bytes received can carry");
    std::abort();  // fail must throw
  }
  if (!share_) {
    reserved_ = total_;
    return;
  }
  // The share is taken in steps, so that small items do not each touch the shared counter.
  constexpr int64_t kStep = 64 * 1024;
  // With reserved_ 0, total_ 100 and limit_ above 64 KiB, step is min(limit_, max(100, 65536)) - 0
  // = 65536, so the next few hundred small adds touch no counter.
  const int64_t step = std::min(limit_, std::max(total_, reserved_ + kStep)) - reserved_;
  MemoryShare::Result r = share_->take(step);
  if (r == MemoryShare::Result::Taken) {
    reserved_ += step;
    return;
  }
  const int64_t need = total_ - reserved_;
  if (need < step) r = share_->take(need);
  switch (r) {
    case MemoryShare::Result::Taken: reserved_ += need; return;
    case MemoryShare::Result::OverCeiling: throw ERequestTooLarge(share_->ceiling());
    case MemoryShare::Result::SharedExhausted:
      throw EServerBusy(QStringLiteral("伺服器忙碌中,請稍後再試"));
  }
}
