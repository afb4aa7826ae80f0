/*
 * Builds malformed remoting inputs by hand for the robustness tests and the load benchmark.
 * DeflatedMessage frames any body behind a header cut from an encoded empty message. NullArrayBody
 * makes such a body for CGLibrary.CGService.Login. UndeclaredDelta makes a data-layer delta.
 */
#include "tests/support/HostileMessages.h"

#include "platform/remoting/ROMessageCodec.h"

#include <QBitArray>

#include <zlib.h>

#include <cstring>

namespace hostile {

QByteArray DeflatedMessage(const QByteArray& body) {
  // compressBound gives the worst-case size; compress2 then sets cap to the bytes it actually
  // wrote, and truncate trims the buffer to that.
  uLongf cap = compressBound(uLong(body.size()));
  QByteArray z(qsizetype(cap), Qt::Uninitialized);
  compress2(reinterpret_cast<Bytef*>(z.data()), &cap, reinterpret_cast<const Bytef*>(body.data()), uLong(body.size()), 9);
  z.truncate(qsizetype(cap));
  // Byte 24 of the empty message's header gets the body's uncompressed size and byte 28 the
  // deflated size, both in host byte order.
  QByteArray msg = ro::EncodeMessage(ro::MessageData{}).left(ro::kHeaderSize);
  msg[5] = 1;
  const uint32_t declaredSize = uint32_t(body.size()), stored = uint32_t(z.size());
  msg.replace(24, 4, QByteArray(reinterpret_cast<const char*>(&declaredSize), 4));
  msg.replace(28, 4, QByteArray(reinterpret_cast<const char*>(&stored), 4));
  return msg + z;
}

// Each name is a 2-byte length and then its bytes, so "CGLibrary" adds 11 bytes. The whole body is
// 39 + count bytes: count is written in host order and then followed by that many zero bytes.
QByteArray NullArrayBody(uint32_t count) {
  QByteArray body(1, '\x01');
  for (const char* name : {"CGLibrary", "CGService", "Login"}) {
    const uint16_t n = uint16_t(std::strlen(name));
    body.append(reinterpret_cast<const char*>(&n), 2).append(name);
  }
  body.append(QByteArray("\x01\x00\x00\x00\x0A", 5));
  body.append(reinterpret_cast<const char*>(&count), 4);
  return body + QByteArray(qsizetype(count), '\0');
}

// Rows are inserts numbered from 1, with one null value per field and an all-false Assigned bit
// array.
data::TDelta UndeclaredDelta(int fields, int rows) {
  data::TDelta d;
  for (int i = 0; i < fields; ++i) {
    data::TFieldDef f;
    f.Name = QStringLiteral("F%1").arg(i);
    f.DataType = data::TFieldType::ftInteger;
    d.Fields << f;
  }
  for (int r = 0; r < rows; ++r) {
    data::TDeltaRow row;
    row.RowId = r + 1;
    row.Kind = data::TUpdateKind::ukInsert;
    row.NewValues = QList<QVariant>(d.Fields.size());
    row.Assigned = QBitArray(d.Fields.size());
    d.Rows.push_back(std::move(row));
  }
  return d;
}

}  // namespace hostile
