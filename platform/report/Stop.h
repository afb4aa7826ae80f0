#pragma once
// Giving up a report under way: a flag set from another thread (a server that no longer waits
// for the document) stops its layout at the next band and its painting at the next page, which
// then raise Stopped; what they built is freed as the exception leaves them. The loops inside a
// band or a page that take long on a long text look at the flag too: breaking a text into lines
// at its next few lines (TextMetrics::breakLines), painting it at its next line, so that a
// report stops within a fraction of a second whatever its texts (and a PDF being written is
// dropped, not finished: Output.h).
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
