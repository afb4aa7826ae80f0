#include "server/ReplyMemory.h"

#include "server/Dispatcher.h"

#include <algorithm>

namespace svr {

const char* const kReplyTooLarge = "回覆的資料超過伺服器一次能送出的大小,請縮小範圍後再試";

void ReplyMemory::take(int64_t n) {
  if (n <= 0 || !shared_) return;
  // A small reply may use the budget's reserve, as a small request does: sign-ins go on while
  // large replies fill their share. The request's own bytes are counted already and do not
  // make its reply large.
  const bool small = taken_ + n <= MemoryShare::kSmall;
  // Past what it could get on an idle server, a reply is too large, not busy: no retry helps.
  const int64_t request = request_ ? request_->taken() : 0;
  if (n > (small ? ceiling_ : Largest(shared_, ceiling_)) - request - taken_)
    throw ServerError{QStringLiteral("EServerError"), QString::fromUtf8(kReplyTooLarge)};
  // Large replies leave a quarter of the budget to requests and small replies: downloads at
  // once cannot keep every upload out.
  if (!small && shared_->used() + n > LargeShare(*shared_))
    throw ServerError{QStringLiteral("EServerBusy"), QStringLiteral("伺服器忙碌中,請稍後再試")};
  if (!shared_->take(n, small))
    throw ServerError{QStringLiteral("EServerBusy"), QStringLiteral("伺服器忙碌中,請稍後再試")};
  taken_ += n;
}

void ReplyMemory::takeWithRoom(int64_t values) {
  if (!shared_) return;
  // One message encodes them all: the room for the values prepaid so far and these together,
  // less what is prepaid (the deflate states are taken once, with the first).
  const int64_t room = EncodeMemory(prepaidFor_ + values) - prepaid_;
  take(values + room);
  prepaid_ += room;
  prepaidFor_ += values;
}

void ReplyMemory::takeEncodingRoom() {
  const int64_t need = EncodeMemory(taken_ - prepaid_) - prepaid_;
  prepaid_ = 0;
  if (need > 0) take(need);
}

void ReplyMemory::give(int64_t n) {
  n = std::min(n, taken_);
  if (n <= 0) return;
  taken_ -= n;
  prepaid_ = std::min(prepaid_, taken_);
  if (prepaid_ == 0) prepaidFor_ = 0;
  if (shared_) shared_->give(n);
}

void ReplyMemory::holdExactly(int64_t n) {
  if (n > taken_) take(n - taken_);
  else give(taken_ - n);
}

int64_t ReplyMemory::handOver() {
  const int64_t n = shared_ ? taken_ : 0;
  taken_ = 0;
  prepaid_ = 0;
  prepaidFor_ = 0;
  return n;
}

}  // namespace svr
