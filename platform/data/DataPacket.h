#pragma once
// What travels between a client data set and a server provider: the data packet (field
// definitions and rows, nested details included), the delta (the change log of an apply) and
// the apply result (the refused rows). The byte layout is in docs/wire.md; the codec here is
// the only one, used by client and server alike.
#include "platform/text/Exception.h"
#include "platform/text/MemoryBudget.h"

#include <QBitArray>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace data {

// A packet, delta or apply result that is not valid.
class EDataPacketError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EDataPacketError"); }
};

enum class TFieldType : uint8_t {
  ftUnknown = 0,
  ftString = 1,        // code page 950 text; Size counts bytes
  ftWideString = 2,    // UTF-16 text; Size counts characters
  ftSmallint = 3,      // 16-bit
  ftInteger = 4,       // 32-bit
  ftLargeint = 5,      // 64-bit
  ftAutoInc = 6,       // 32-bit, given by the server
  ftFloat = 7,         // binary64
  ftBCD = 8,           // exact decimal: Precision digits, Scale after the point
  ftFMTBcd = 9,        // exact decimal, as ftBCD
  ftSQLTimeStamp = 10, // date and time
  ftDateTime = 11,
  ftDate = 12,
  ftTime = 13,
  ftBoolean = 14,
  ftMemo = 15,         // code page 950 text of any length
  ftWideMemo = 16,     // UTF-16 text of any length
  ftBlob = 17,         // bytes
  ftDataSet = 18,      // nested detail rows, with field definitions of their own
};

// Provider flags of a field.
enum TFieldFlag : uint16_t {
  pfRequired = 0x01,  // a value is required
  pfReadOnly = 0x02,
  pfInKey = 0x04,     // locates the row when the server applies a change
  pfInWhere = 0x08,   // compared with the row's current value before a change is applied
  pfInUpdate = 0x10,  // written by an apply
  pfHidden = 0x20,
};

struct TFieldDef {
  QString Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;
  int Precision = 0;
  int Scale = 0;
  uint16_t Flags = pfInUpdate | pfInWhere;
  QList<TFieldDef> Children;  // ftDataSet only

  bool has(TFieldFlag f) const { return (Flags & f) != 0; }
  bool operator==(const TFieldDef& o) const;
};

// Values are QVariant: null is QVariant() and distinct from empty text. By field type:
// ftString/ftWideString/ftMemo/ftWideMemo: QString; the integer kinds: qlonglong;
// ftFloat: double; ftBCD/ftFMTBcd: QString holding the exact decimal ("-123.45");
// the date and time kinds: double (TDateTime, days since 1899-12-30); ftBoolean: bool;
// ftBlob: QByteArray; ftDataSet: always null here, its rows are in Details.
struct TPacketRow {
  QList<QVariant> Values;                   // one per field, in field order
  std::vector<std::vector<TPacketRow>> Details;  // one list per ftDataSet field, in field order
  bool operator==(const TPacketRow& o) const;
};

struct TDataPacket {
  QList<TFieldDef> Fields;
  std::vector<TPacketRow> Rows;
  bool operator==(const TDataPacket& o) const { return Fields == o.Fields && Rows == o.Rows; }
};

enum class TUpdateKind : uint8_t { ukModify = 1, ukInsert = 2, ukDelete = 3 };

// One changed row. OldValues hold the row as fetched (modify, delete); NewValues the values
// to write, with Assigned marking which fields carry one (insert: every field the client
// set; modify: the changed fields). Details hold the changes of the nested rows of this row,
// one list per ftDataSet field; an unchanged row that only carries detail changes is a
// modify with nothing assigned.
struct TDeltaRow {
  int RowId = 0;  // unique within one delta, nested rows included; errors name it
  TUpdateKind Kind = TUpdateKind::ukModify;
  QList<QVariant> OldValues;
  QList<QVariant> NewValues;
  QBitArray Assigned;
  std::vector<std::vector<TDeltaRow>> Details;
  bool operator==(const TDeltaRow& o) const;
};

struct TDelta {
  QList<TFieldDef> Fields;
  std::vector<TDeltaRow> Rows;
  bool operator==(const TDelta& o) const { return Fields == o.Fields && Rows == o.Rows; }
};

// One row the server refused.
struct TApplyError {
  int RowId = 0;
  int ErrorCode = 0;
  QString Message;
  bool HasCurrent = false;        // the server sent the row's current values
  QList<QVariant> CurrentValues;  // in the field order of the row's level
  bool operator==(const TApplyError& o) const;
};

struct TApplyResult {
  int ErrorCount = 0;
  bool RolledBack = false;  // MaxErrors was exceeded: nothing was written
  std::vector<TApplyError> Errors;
  bool operator==(const TApplyResult& o) const;
};

// Rows handed to the packet encoder one at a time, for producers that read them from
// somewhere (the server's providers): no packet is built in memory first.
class TPacketRowSource {
 public:
  virtual ~TPacketRowSource() = default;
  // Moves to the next row; false after the last one.
  virtual bool Next() = 0;
  // The value of a field of the current row, by the rules of TPacketRow (not asked for
  // ftDataSet fields).
  virtual QVariant Value(int field) = 0;
  // For ftString and ftMemo fields: the value as UTF-8 text in place, when the source holds it
  // so (valid until Next); false sends the encoder to Value.
  virtual bool Utf8Text(int field, const char*& data, qsizetype& size) {
    (void)field, (void)data, (void)size;
    return false;
  }
  // For the integer kinds, ftFloat, the date and time kinds, ftBoolean and the exact
  // decimals: the value as the source holds it, without a QVariant (a number; a decimal as
  // its canonical ASCII text, valid until Next); false sends the encoder to Value.
  struct TCell {
    enum class Kind : uint8_t { Null, Integer, Real, Ascii } kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    const char* text = nullptr;
    qsizetype size = 0;
  };
  virtual bool Cell(int field, TCell& cell) {
    (void)field, (void)cell;
    return false;
  }
  // For ftBlob fields: the size of a file the source reads straight into the packet with
  // ReadFile (asked for next, before Next), when it reads it so; false sends the encoder to Value.
  virtual bool FileSize(int field, qsizetype& size) {
    (void)field, (void)size;
    return false;
  }
  virtual void ReadFile(int field, char* into) { (void)field, (void)into; }
  // The nested rows of the current row for the k-th ftDataSet field, positioned before
  // their first row.
  virtual TPacketRowSource& Details(int k) = 0;
};

// Encodes the packet of these fields with the rows the source gives.
QByteArray EncodePacket(const QList<TFieldDef>& fields, TPacketRowSource& rows);

// What a decoded packet, delta or result may take in memory: at most this many times its
// bytes plus kPacketDecodeSlack. A row of eight null fields takes one byte on the wire and
// about 300 in memory, the most a valid packet asks for; hostile counts that ask for more are
// refused before anything is allocated.
constexpr int64_t kPacketDecodeFactor = 320;
constexpr int64_t kPacketDecodeSlack = 1024 * 1024;

// Checks the field definitions of a delta before any row is read (a server compares them
// with its provider's); throws to refuse them.
using TFieldCheck = std::function<void(const QList<TFieldDef>& fields)>;

// Codecs. Decoders raise EDataPacketError (an Exception) for any byte sequence that is not
// exactly one valid packet, delta or result: bounded lengths, no crash. With a share, what
// they build is taken from it before it is allocated (see MemoryBudget.h): past the share's
// ceiling they raise EDataPacketError, when the shared budget runs out EServerBusy.
// Bytes handed over (moved in, not shared) give their largest file of 64 KiB or more its memory:
// it is not copied out of them.
QByteArray EncodePacket(const TDataPacket& p);
TDataPacket DecodePacket(QByteArray bytes, MemoryShare* share = nullptr);
QByteArray EncodeDelta(const TDelta& d);
// The same bytes as pieces, every file of 16 KiB or more the very bytes the delta holds (not
// copied), for a message to send them from where they are.
QList<QByteArray> EncodeDeltaPieces(const TDelta& d);
TDelta DecodeDelta(QByteArray bytes, MemoryShare* share = nullptr, const TFieldCheck& check = {});
QByteArray EncodeApplyResult(const TApplyResult& r);
// The size of EncodeApplyResult(r), known before it is encoded.
qsizetype ApplyResultSize(const TApplyResult& r);
TApplyResult DecodeApplyResult(const QByteArray& bytes);

}  // namespace data
