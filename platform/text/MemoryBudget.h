#pragma once
// Memory that decoders of untrusted input may take. A MemoryBudget is shared by everything a
// server decodes at once; a MemoryShare is what one request takes from it, within a ceiling of
// its own, and gives back when the request ends. Decoders take before they allocate, so a
// request that asks for more than is left is refused before the memory is used.
#include "platform/text/Exception.h"

#include <atomic>
#include <cstdint>

// The shared budget cannot give what a request asks for now: the request is refused, the
// server keeps serving and the client may try again.
class EServerBusy : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EServerBusy"); }
};

// A request larger than one request may take (MemoryShare's ceiling): refused whatever else the
// server holds, since no retry could get it. The message names the limit.
class ERequestTooLarge : public Exception {
 public:
  explicit ERequestTooLarge(int64_t ceiling);
  QString ClassName() const override { return QStringLiteral("ERequestTooLarge"); }
};

class MemoryBudget {
 public:
  // The last sixteenth of the limit is kept for small requests (see MemoryShare), so that a
  // few large ones cannot keep every other client out.
  explicit MemoryBudget(int64_t limit) : limit_(limit), reserve_(limit / 16) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Takes n bytes; false (and nothing taken) when that would pass the limit, or the limit less
  // the reserve unless `small`.
  bool take(int64_t n, bool small = false);
  // Takes n bytes even past the limit (memory already in use that must be counted).
  void force(int64_t n) { used_.fetch_add(n, std::memory_order_relaxed); }
  void give(int64_t n) { used_.fetch_sub(n, std::memory_order_relaxed); }
  int64_t used() const { return used_.load(std::memory_order_relaxed); }
  int64_t limit() const { return limit_; }
  // The most that a take which is not small can ever get: the limit less the reserve.
  int64_t largest() const { return limit_ - reserve_; }

 private:
  const int64_t limit_;
  const int64_t reserve_;
  std::atomic<int64_t> used_{0};
};

class MemoryShare {
 public:
  // A request that takes no more than this in all may use the shared budget's reserve.
  static constexpr int64_t kSmall = 1 << 20;

  // shared may be null: then only the ceiling applies.
  MemoryShare(MemoryBudget* shared, int64_t ceiling) : shared_(shared), ceiling_(ceiling) {}
  ~MemoryShare() { release(); }
  MemoryShare(const MemoryShare&) = delete;
  MemoryShare& operator=(const MemoryShare&) = delete;

  enum class Result { Taken, OverCeiling, SharedExhausted };
  // Takes n bytes of this request's ceiling and of the shared budget.
  Result take(int64_t n);
  // Gives back everything taken so far.
  void release();

  int64_t taken() const { return taken_; }
  int64_t ceiling() const { return ceiling_; }
  MemoryBudget* shared() const { return shared_; }

 private:
  MemoryBudget* shared_;
  int64_t ceiling_;
  int64_t taken_ = 0;
};

// The cost a decoder counts while it builds: at most `limit` bytes (a multiple of the input it
// reads, so hostile counts of tiny items are refused), taken from the request's share as it
// goes when there is one. Over its own limit it calls `fail`, which must throw the decoder's
// own exception; past the share's ceiling it raises ERequestTooLarge, and an exhausted shared
// budget raises EServerBusy.
class DecodeCost {
 public:
  using Fail = void (*)(const char* what);
  DecodeCost(MemoryShare* share, int64_t limit, Fail fail) : share_(share), limit_(limit), fail_(fail) {}
  void add(int64_t n) {
    total_ += n;
    if (total_ > reserved_) grow();
  }
  int64_t total() const { return total_; }

 private:
  void grow();
  MemoryShare* share_;
  int64_t limit_;
  Fail fail_;
  int64_t total_ = 0;
  int64_t reserved_ = 0;  // taken from the share so far, in steps
};
