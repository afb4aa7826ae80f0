#pragma once
// What building and sending one reply takes in memory, counted in the server's shared budget
// (the one request bodies are counted in, platform/text/MemoryBudget.h) before it is used:
// the result values an operation hands over, what it builds on the way (the rows of a data
// packet), the encoded message with its deflated body, and the HTTP reply buffer until the
// client has taken it. A reply that finds the budget spent is refused with EServerBusy; one
// larger than a request may take is refused with kReplyTooLarge. Memory is never taken past
// the budget, and large replies leave a quarter of it to requests and small replies.
//
// Whether a reply is small is its own matter, whatever its request took: an upload's answer of
// a few bytes is no large reply. A reply that no retry could get, past what one request may
// take or a large one past what large replies may hold together, is refused with
// kReplyTooLarge; EServerBusy is only for a budget that others hold.
//
// A ReplyMemory belongs to one request and one thread at a time; what it holds goes back to
// the budget when it ends, unless handed over (handOver) to whoever frees the memory later.
#include "platform/text/MemoryBudget.h"

#include <algorithm>
#include <cstdint>

namespace svr {

// The refusal of a reply larger than one request may take.
extern const char* const kReplyTooLarge;

class ReplyMemory {
 public:
  // `shared` may be null (nothing is counted); `ceiling` is what one request may take, of
  // which the request itself holds what `request` has taken at the time (null: nothing). The
  // request's share is asked each time, not once: it grows while the request decodes, and it
  // shrinks when an operation gives back what it no longer holds (CallContext::releaseRequest).
  ReplyMemory(MemoryBudget* shared, int64_t ceiling, const MemoryShare* request = nullptr)
      : shared_(shared), ceiling_(ceiling), request_(request) {}
  // What large replies may hold of the shared budget together: three quarters of it, so that
  // a quarter is left to requests (an upload's body) and small replies.
  static int64_t LargeShare(const MemoryBudget& shared) { return shared.limit() - shared.limit() / 4; }
  // The largest reply of a request whose share has this ceiling, on an idle server.
  static int64_t Largest(const MemoryBudget* shared, int64_t ceiling) {
    return shared ? std::min(ceiling, LargeShare(*shared)) : ceiling;
  }
  ~ReplyMemory() { give(taken_); }
  ReplyMemory(const ReplyMemory&) = delete;
  ReplyMemory& operator=(const ReplyMemory&) = delete;

  // Takes n bytes before they are allocated; raises a ServerError (EServerBusy when the
  // shared budget cannot give them, EServerError past the ceiling) and takes nothing.
  void take(int64_t n);
  // Gives back n of the bytes taken (no more than are held).
  void give(int64_t n);
  // Keeps exactly n bytes counted: takes or gives the difference (take's refusals apply).
  void holdExactly(int64_t n);
  // The bytes held, now counted by the caller, who gives them back to shared() when the
  // memory is freed.
  int64_t handOver();

  int64_t taken() const { return taken_; }
  // Of what is taken, the room already taken for encoding (Held::takeWithRoom).
  int64_t prepaid() const { return prepaid_; }
  // Takes the room to encode what else is taken, less what is prepaid.
  void takeEncodingRoom();
  MemoryBudget* shared() const { return shared_; }

  // Bytes of the same ReplyMemory held for the life of a scope (what a builder takes as it
  // goes, given back once what it built is counted on its own).
  class Held {
   public:
    explicit Held(ReplyMemory* memory) : memory_(memory) {}
    ~Held() {
      if (memory_) memory_->give(held_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void take(int64_t n) {
      if (!memory_) return;
      memory_->take(n);
      held_ += n;
    }
    int64_t held() const { return held_; }
    // Takes `values` bytes for a value about to be built and, in the same step, the room to
    // encode it (ReplyMemory::prepaid): a large reply is refused before it starts, never half
    // way, when several start at once. The room is that of one message holding every value
    // taken so far with room: the deflate states come with the first.
    void takeWithRoom(int64_t values) {
      if (!memory_) return;
      memory_->takeWithRoom(values);
      held_ += values;
    }
    // Gives back everything held (what was built is gone).
    void clear() {
      if (memory_) memory_->give(held_);
      held_ = 0;
    }
    // Up to n of the held bytes stay taken after the scope (counted for what was built);
    // returns how many.
    int64_t keep(int64_t n) {
      const int64_t k = n < held_ ? n : held_;
      held_ -= k;
      return k;
    }

   private:
    ReplyMemory* memory_;
    int64_t held_ = 0;
  };

 private:
  MemoryBudget* shared_;
  int64_t ceiling_;
  const MemoryShare* request_;
  int64_t taken_ = 0;
  int64_t prepaid_ = 0;     // of taken_, the room to encode taken for values (takeWithRoom)
  int64_t prepaidFor_ = 0;  // the values that room is for
  void takeWithRoom(int64_t values);
};

}  // namespace svr
