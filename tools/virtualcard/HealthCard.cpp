#include "HealthCard.h"

#include <memory>

#include "platform/text/Codec950.h"

namespace {

QByteArray padded(const QByteArray& bytes, int length, char fill) {
  QByteArray out = bytes.left(length);
  out.append(QByteArray(length - out.size(), fill));
  return out;
}

// The application identifier of the health-insurance card.
const QByteArray kAid = QByteArray::fromHex("D1580000010000000000000000001100");
const QByteArray kOk = QByteArray::fromHex("9000");

}  // namespace

QByteArray HealthCardProfile(const HealthCardHolder& h) {
  return padded(h.cardNumber.toLatin1(), 12, ' ') + padded(cp950::encode(h.name), 20, '\0') +
         padded(h.nationalId.toLatin1(), 10, ' ') + padded(h.birth.toLatin1(), 7, ' ') +
         padded(h.sex.toLatin1(), 1, ' ') + padded(h.issued.toLatin1(), 7, ' ');
}

VirtualCard::Responder HealthCard(const HealthCardHolder& holder) {
  const QByteArray profile = HealthCardProfile(holder);
  auto selected = std::make_shared<bool>(false);  // the responder runs on the card's one thread
  return [profile, selected](const QByteArray& apdu) -> QByteArray {
    if (apdu.size() < 4 || apdu.at(0) != 0x00) return QByteArray::fromHex("6E00");  // class
    const auto ins = static_cast<unsigned char>(apdu.at(1));
    if (ins == 0xA4) {
      // Select by name: P1 04, Lc 16, the identifier; an expected length may follow.
      const bool ours = apdu.size() >= 5 + 16 && apdu.at(2) == 0x04 && apdu.at(4) == 0x10 && apdu.mid(5, 16) == kAid;
      *selected = ours;
      return ours ? kOk : QByteArray::fromHex("6A82");
    }
    if (ins == 0xCA) {
      if (!*selected) return QByteArray::fromHex("6985");  // conditions of use not satisfied
      if (apdu.mid(2, 2) != QByteArray::fromHex("1100")) return QByteArray::fromHex("6A88");
      return profile + kOk;
    }
    return QByteArray::fromHex("6D00");
  };
}
