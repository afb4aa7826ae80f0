// Feeds arbitrary bytes to the message decoder; anything but a clean EROInvalidMessage or
// ERequestTooLarge (a crash, a sanitizer report, a hang, memory past the request's share) is a finding. Decoded
// messages must encode again and decode to the same content.
#include "platform/remoting/ROException.h"
#include "platform/remoting/ROMessageCodec.h"

#include <cstdlib>

namespace {
// A server's limits in small: what one input may take, out of what all inputs may.
MemoryBudget budget(256 << 20);
constexpr int64_t kShare = 64 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  ro::MessageData m;
  {
    MemoryShare share(&budget, kShare);
    try {
      m = ro::DecodeMessage(bytes, &share);
    } catch (const ro::EROInvalidMessage&) {
      return 0;
    } catch (const ERequestTooLarge&) {  // more than the share may take
      return 0;
    }
    if (share.taken() > kShare) std::abort();
  }
  if (budget.used() != 0) std::abort();  // every share gives back what it took
  const ro::MessageData again = ro::DecodeMessage(ro::EncodeMessage(m));
  if (again.params != m.params || again.operation != m.operation ||
      again.exceptionMessage != m.exceptionMessage || again.clientId != m.clientId)
    std::abort();
  return 0;
}
