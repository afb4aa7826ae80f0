// Feeds arbitrary bytes to the data packet, delta and apply-result decoders. A decoded value
// must encode again; bytes that are not code page 950 text decode to U+FFFD and encode as "?",
// so the content must be stable from the second round on. Packets and deltas are decoded
// within a request's share, as the server decodes them.
#include "platform/data/DataPacket.h"

#include <cstdlib>

namespace {
MemoryBudget budget(256 << 20);
constexpr int64_t kShare = 64 << 20;

template <typename Decode, typename Encode>
void roundTrip(const QByteArray& bytes, Decode decode, Encode encode) {
  try {
    const auto first = decode(bytes);
    const auto v = decode(encode(first));
    if (!(decode(encode(v)) == v)) std::abort();
  } catch (const data::EDataPacketError&) {
  } catch (const ERequestTooLarge&) {  // more than the share may take
  }
  if (budget.used() != 0) std::abort();  // every share gives back what it took
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray b = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  roundTrip(b, [](const QByteArray& x) { MemoryShare s(&budget, kShare); return data::DecodePacket(x, &s); },
            [](const data::TDataPacket& p) { return data::EncodePacket(p); });
  roundTrip(b, [](const QByteArray& x) { MemoryShare s(&budget, kShare); return data::DecodeDelta(x, &s); },
            data::EncodeDelta);
  roundTrip(b, data::DecodeApplyResult, data::EncodeApplyResult);
  return 0;
}
