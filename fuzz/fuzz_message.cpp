// Feeds arbitrary bytes to the message decoder; anything but a clean EROInvalidMessage (a
// crash, a sanitizer report, a hang) is a finding. Decoded messages must encode again and
// decode to the same content.
#include "platform/remoting/ROException.h"
#include "platform/remoting/ROMessageCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  ro::MessageData m;
  try {
    m = ro::DecodeMessage(bytes);
  } catch (const ro::EROInvalidMessage&) {
    return 0;
  }
  const ro::MessageData again = ro::DecodeMessage(ro::EncodeMessage(m));
  if (again.params != m.params || again.operation != m.operation ||
      again.exceptionMessage != m.exceptionMessage || again.clientId != m.clientId)
    std::abort();
  return 0;
}
