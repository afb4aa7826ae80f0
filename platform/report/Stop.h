#pragma once
// Giving up a report under way: a flag set from another thread (a server that no longer waits
// for the document) stops its layout at the next band and its painting at the next page, which
// then raise Stopped; what they built is freed as the exception leaves them.
#include <atomic>
#include <exception>

namespace report {

using StopFlag = std::atomic<bool>;

class Stopped : public std::exception {
 public:
  const char* what() const noexcept override { return "the report was given up"; }
};

// Raises Stopped once the flag (when there is one) is set.
inline void checkStop(const StopFlag* stop) {
  if (stop && stop->load(std::memory_order_relaxed)) throw Stopped();
}

}  // namespace report
