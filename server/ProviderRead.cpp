// A provider's reads (FetchRecordsEncoded), and the measure of a read by key (ReadCost) that an
// apply asks before it keeps a case: the measure mirrors the read row by row, so the two are
// kept side by side here.
#include "server/Provider.h"

#include "platform/text/DateTime.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/ProviderSql.h"
#include "server/SqlValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace svr {

using data::TFieldType;
using namespace providersql;

namespace {

// The select list of a read. A stored file is not read by the statement, which would first copy
// it out of the table: the statement gives an empty blob in its place (its value when it is
// null or a number), and the row's rowid last, by which the file is read straight into the
// packet.
QString selectList(const Provider& p) {
  QStringList cols;
  bool files = false;
  for (const ProviderField& f : p.fields) {
    if (!isStoredFile(f)) {
      cols << exprOf(f);
      continue;
    }
    const QString c = columnSql(f.column);
    cols << QStringLiteral("CASE WHEN typeof(%1) IN ('blob', 'text') THEN X'' ELSE %1 END").arg(c);
    files = true;
  }
  if (files) cols << QStringLiteral("M.rowid");
  return cols.join(QStringLiteral(", "));
}

// How many times a row's texts are held in the reply while it is read: the packet's copy and its
// room to grow. (What SQLite holds, the value it assembles from its pages, lies within its own
// heap limit, see Server.cpp.)
constexpr int kRowCopies = 2;

// What a read takes of the reply's memory for a row with `texts` bytes of texts read alone
// (RowSource): the row's copies and, for a large row, the room to encode them with it.
int64_t rowReadCost(int64_t texts) {
  const int64_t n = kRowCopies * texts;
  return n >= MemoryShare::kSmall ? n + EncodeMemory(n) : n;
}

// Whether a level is read in two steps. SQLite sorts whole result rows: an ordered read would
// hold every row's values in its sorter, and a large memo several times over (the value, the
// sorter's record and its copy out of the sorter), in SQLite's own heap and outside the reply's
// count, so that a row read alone by its key could not be listed. A level that is ordered and
// may hold values of any length sorts only its rowids, in the order the provider gives, and
// then reads each row by its rowid, as a read by key does. (The joins only look values up: at
// most one row of them for a row of M, see Provider::joins.)
bool readsByRowid(const Provider& p) {
  return !p.orderBy.isEmpty() && std::any_of(p.fields.cbegin(), p.fields.cend(), anyLength);
}

// The statement that reads a level under the conditions: its rows, or in two steps (readsByRowid)
// their rowids, in the provider's order.
QString readSql(const Provider& p, const QStringList& conds) {
  QString sql = QStringLiteral("SELECT ") + (readsByRowid(p) ? QStringLiteral("M.rowid") : selectList(p)) + fromClause(p);
  if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
  if (!p.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + p.orderBy;
  return sql;
}

// The rows of one level, handed to the packet encoder one at a time, and for each row the
// rows of its nested levels, read by statements prepared once.
class RowSource : public data::TPacketRowSource {
 public:
  // The statements of the nested levels are the connection's, prepared once.
  // `largestRow` keeps the most bytes of texts one row of this level or a nested one held.
  RowSource(ReadLease& db, const Provider& p, ReplyMemory::Held* building, int64_t* largestRow)
      : p_(p),
        db_(db.handle()),
        building_(building),
        largestRow_(largestRow),
        files_(size_t(p.fields.size()), nullptr),
        decimals_(size_t(p.fields.size())) {
    if (readsByRowid(p))
      byRowid_ = &db.prepared(QStringLiteral("SELECT ") + selectList(p) + fromClause(p) + QStringLiteral(" WHERE M.rowid = ?"));
    for (const ProviderDetail& d : p.details) {
      QStringList conds;
      QList<int> parentIdx;
      for (const auto& [parentField, detailField] : d.links) {
        parentIdx << indexOfField(p, parentField);
        conds << columnSql(d.provider->fields[indexOfField(*d.provider, detailField)].column) + QStringLiteral(" = ?");
      }
      Child c;
      c.stmt = &db.prepared(readSql(*d.provider, conds));
      c.rows = std::make_unique<RowSource>(db, *d.provider, building, largestRow);
      c.parentIdx = parentIdx;
      children_.push_back(std::move(c));
    }
  }

  // Reads the rows of this statement (readSql) from now on.
  void start(Statement& st) {
    if (byRowid_) keys_ = &st;
    else st_ = &st;
  }
  // Whether a row read so far held large texts (as the reply counts them).
  bool readALargeRow() const { return kRowCopies * *largestRow_ >= MemoryShare::kSmall; }

  bool Next() override {
    if (byRowid_) {
      if (!keys_->step()) return false;
      // The rowids' statement stays open while the rows are read: both read one snapshot.
      byRowid_->reset();
      byRowid_->bind(1, QVariant(keys_->integer(0)));
      st_ = byRowid_;
      if (!st_->step()) throw DbError("a row of " + p_.table.toStdString() + " is gone while it was read");
    } else if (!st_->step()) {
      return false;
    }
    if (building_) {
      // A large row takes the room to encode it with it: large reads that start together are
      // refused before they build, not once they have.
      const int64_t texts = textBytes();
      *largestRow_ = std::max(*largestRow_, texts);
      const int64_t n = kRowCopies * texts;
      if (n >= MemoryShare::kSmall) building_->takeWithRoom(n);  // rowReadCost
      else building_->take(n);
    }
    return true;
  }

  QVariant Value(int field) override {
    if (field >= p_.fields.size()) return {};  // a nested data set field
    return readColumn(st_->get(), field, p_.fields[field].type);
  }

  bool Cell(int field, TCell& cell) override {
    if (field >= p_.fields.size()) return false;
    sqlite3_stmt* st = st_->get();
    const int ct = sqlite3_column_type(st, field);
    if (ct == SQLITE_NULL) {
      cell.kind = TCell::Kind::Null;
      return true;
    }
    switch (p_.fields[field].type) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftLargeint:
      case TFieldType::ftAutoInc:
      case TFieldType::ftBoolean:
        if (ct != SQLITE_INTEGER) return false;
        cell.kind = TCell::Kind::Integer;
        cell.integer = sqlite3_column_int64(st, field);
        return true;
      case TFieldType::ftFloat:
        if (ct != SQLITE_FLOAT && ct != SQLITE_INTEGER) return false;
        cell.kind = TCell::Kind::Real;
        cell.real = sqlite3_column_double(st, field);
        return true;
      case TFieldType::ftDate:
      case TFieldType::ftDateTime:
      case TFieldType::ftSQLTimeStamp: {
        if (ct != SQLITE_TEXT) return false;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, field));
        const auto d = fastDateTime(p, sqlite3_column_bytes(st, field));
        if (!d) return false;
        cell.kind = TCell::Kind::Real;
        cell.real = *d;
        return true;
      }
      case TFieldType::ftBCD:
      case TFieldType::ftFMTBcd: {
        if (ct != SQLITE_TEXT) return false;
        std::string& buf = decimals_[size_t(field)];
        buf.resize(kCanonicalDecimalMax);
        const int k = CanonicalDecimalTo(reinterpret_cast<const char*>(sqlite3_column_text(st, field)),
                                         sqlite3_column_bytes(st, field), buf.data());
        if (k < 0) {  // not a decimal: null, as Value reads it
          cell.kind = TCell::Kind::Null;
          return true;
        }
        cell.kind = TCell::Kind::Ascii;
        cell.text = buf.data();
        cell.size = k;
        return true;
      }
      default: return false;
    }
  }

  bool Utf8Text(int field, const char*& data, qsizetype& size) override {
    if (field >= p_.fields.size() || sqlite3_column_type(st_->get(), field) != SQLITE_TEXT) return false;
    data = reinterpret_cast<const char*>(sqlite3_column_text(st_->get(), field));
    size = sqlite3_column_bytes(st_->get(), field);
    return true;
  }

  ~RowSource() override {
    for (sqlite3_blob* b : files_) sqlite3_blob_close(b);
  }

  // A stored file (its place in the row holds a blob): opened by the row's rowid, one handle
  // for each file field moved from row to row.
  bool FileSize(int field, qsizetype& size) override {
    if (field >= p_.fields.size() || !isStoredFile(p_.fields[field]) ||
        sqlite3_column_type(st_->get(), field) != SQLITE_BLOB)
      return false;
    const sqlite3_int64 rowid = sqlite3_column_int64(st_->get(), int(p_.fields.size()));
    sqlite3_blob*& b = files_[size_t(field)];
    int rc = SQLITE_OK;
    if (b) {
      rc = sqlite3_blob_reopen(b, rowid);
    } else {
      const QByteArray table = p_.table.toUtf8(), column = p_.fields[field].column.toUtf8();
      rc = sqlite3_blob_open(db_, "main", table.constData(), column.constData(), rowid, 0, &b);
    }
    if (rc != SQLITE_OK) failed(rc, "opening");
    size = sqlite3_blob_bytes(b);
    if (building_) building_->take(size);  // read straight into the packet
    return true;
  }

  void ReadFile(int field, char* into) override {
    sqlite3_blob* b = files_[size_t(field)];
    if (const int rc = sqlite3_blob_read(b, into, sqlite3_blob_bytes(b), 0); rc != SQLITE_OK) failed(rc, "reading");
  }

  data::TPacketRowSource& Details(int k) override {
    Child& c = children_[size_t(k)];
    c.stmt->reset();
    for (int j = 0; j < c.parentIdx.size(); ++j) {
      const ProviderField& pf = p_.fields[c.parentIdx[j]];
      const auto stored = PacketToStored(readColumn(st_->get(), c.parentIdx[j], pf.type), pf.type);
      c.stmt->bind(j + 1, stored ? *stored : QVariant());
    }
    c.rows->start(*c.stmt);
    return *c.rows;
  }

 private:
  struct Child {
    Statement* stmt = nullptr;
    std::unique_ptr<RowSource> rows;
    QList<int> parentIdx;
  };
  // The bytes of the current row's texts (and blobs other than stored files). Only text and
  // blob columns are asked for their size, which converts nothing.
  int64_t textBytes() const {
    sqlite3_stmt* st = st_->get();
    int64_t n = 0;
    for (int f = 0; f < p_.fields.size(); ++f) {
      const int ct = sqlite3_column_type(st, f);
      if (ct == SQLITE_TEXT || (ct == SQLITE_BLOB && !isStoredFile(p_.fields[f]))) n += sqlite3_column_bytes(st, f);
    }
    return n;
  }
  [[noreturn]] void failed(int rc, const char* what) const {
    ThrowDbError(rc, std::string(what) + " a file of " + p_.table.toStdString() + ": " + sqlite3_errmsg(db_));
  }

  const Provider& p_;
  sqlite3* db_;
  ReplyMemory::Held* building_;
  int64_t* largestRow_;
  Statement* st_ = nullptr;      // the current row's statement
  Statement* keys_ = nullptr;    // read in two steps: the rowids in order,
  Statement* byRowid_ = nullptr;  // and the row of one rowid
  std::vector<Child> children_;
  std::vector<sqlite3_blob*> files_;  // by field
  std::vector<std::string> decimals_;  // by field: the canonical text Cell gave
};

}  // namespace


QByteArray FetchRecordsEncoded(Database& db, const Provider& p, const ro::TRODataParams& params,
                               const SessionUser& user, ReplyMemory::Held* building) {
  QStringList conds;
  QList<QVariant> binds;
  addScope(p, user, conds, binds);

  // Parameters: read and checked before the database is touched.
  bool anyWhere = false;
  QList<bool> given(p.params.size(), false);
  const QList<WhereColumn> whereColumns = p.WhereColumns();
  WhereTally tally;  // the texts of one request share the grammar's limits
  for (const ro::TRODataParam& prm : params) {
    if (prm.Name.isEmpty()) {
      if (!p.whereText) providerError(QStringLiteral("資料集「%1」不接受條件文字").arg(p.name));
      if (!IsTextType(prm.DataType)) providerError(QStringLiteral("條件文字必須是字串參數"));
      anyWhere = true;
      const QString text = prm.AsString();
      if (text.isEmpty()) continue;  // an empty condition adds nothing
      const SqlFilter f = ParseWhere(text, whereColumns, &tally);
      conds << QLatin1Char('(') + f.sql + QLatin1Char(')');
      binds << f.binds;
      continue;
    }
    int k = -1;
    for (int i = 0; i < p.params.size(); ++i)
      if (p.params[i].name.compare(prm.Name, Qt::CaseInsensitive) == 0) k = i;
    if (k < 0) providerError(QStringLiteral("資料集「%1」沒有參數「%2」").arg(p.name, prm.Name));
    if (given[k]) providerError(QStringLiteral("參數「%1」重複").arg(prm.Name));
    given[k] = true;
    const auto stored = PacketToStored(prm.Value, p.params[k].type);
    if (!stored) providerError(QStringLiteral("參數「%1」的值不正確").arg(prm.Name));
    conds << columnSql(p.params[k].column) + QStringLiteral(" = ?");
    binds << *stored;
  }
  // A declared parameter that was not sent compares with null: no row.
  for (int i = 0; i < p.params.size(); ++i)
    if (!given[i]) conds << QStringLiteral("0");
  // A list without any condition parameter shows nothing rather than everything.
  if (p.whereText && !anyWhere && p.params.isEmpty()) conds << QStringLiteral("0");

  const QString sql = readSql(p, conds);

  // Read on a connection of its own, beside the writer and other readers.
  auto read = [&] {
    ReadLease reader = db.reader();
    Statement& st = reader.prepared(sql);
    st.bindAll(binds);
    int64_t largestRow = 0;
    RowSource rows(reader, p, building, &largestRow);
    rows.start(st);
    try {
      QByteArray packet = data::EncodePacket(p.FieldDefs(), rows);
      // A statement keeps the memory of the largest row it stepped through: after a row of
      // large texts the connection lets its statements go. Stored files are read through
      // their own handles, past the statements, and keep them.
      if (building && rows.readALargeRow()) reader.dropStatementsAtEnd();
      return packet;
    } catch (const DbOutOfMemory&) {
      reader.dropStatementsAtEnd();
      throw;
    }
  };
  try {
    return read();
  } catch (const DbOutOfMemory&) {
    // SQLite's heap was full. Large reads that start together can each take part of it and
    // all fail: a failed read is tried once more, one such read at a time, so that one of
    // them gets through while the others are refused as busy.
    if (building) building->clear();
    static std::mutex again;
    std::lock_guard<std::mutex> g(again);
    return read();
  }
}

data::TDataPacket FetchRecords(Database& db, const Provider& p, const ro::TRODataParams& params,
                               const SessionUser& user) {
  return data::DecodePacket(FetchRecordsEncoded(db, p, params, user));
}

ReadBounds ReadBoundsFor(int64_t largestReply) {
  const int64_t room = std::max<int64_t>(0, largestReply - MemoryShare::kSmall);
  ReadBounds b;
  b.caseRead = room;
  int64_t lo = 0, hi = room;
  while (lo < hi) {  // the most texts whose read costs no more than the room
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (rowReadCost(mid) <= room) lo = mid;
    else hi = mid - 1;
  }
  // SQLite holds a row's texts in its own heap: a read by key assembles them once; a save that
  // changes another field of the row (a rename) loads them from the stored row and builds the
  // new row with them, twice. Beside that, the writer's page cache (a sixteenth of the limit)
  // and what the connections keep between requests (Database.h): three eighths of the limit.
  const int64_t heap = sqlite3_hard_heap_limit64(-1);
  b.rowTexts = heap > 0 ? std::min(lo, heap / 8 * 3) : lo;
  return b;
}

namespace {

// The bytes a value of a field that is not text takes in a packet, at most (DataPacket.cpp).
int64_t cellBytes(TFieldType t) {
  switch (t) {
    case TFieldType::ftBoolean: return 1;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: return 4;
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return 1 + kCanonicalDecimalMax;  // its canonical text
    default: return 8;
  }
}

// ReadCost: the rows of a read, level by level, as RowSource reads them, sizing what it would
// read. A memo or a stored file of the provider's own table is not read: the statement asks for
// its type alone (which SQLite answers without loading the value) and a blob handle by the
// row's rowid gives its size.
class ReadMeasure {
 public:
  explicit ReadMeasure(sqlite3* db) : db_(db), sizes_(db) {}
  ReadMeasure(const ReadMeasure&) = delete;
  ReadMeasure& operator=(const ReadMeasure&) = delete;

  int64_t peak = 0;     // what the rows take as they are read, less the room to encode them
  int64_t encoded = 0;  // of that, the values of large rows, which take that room
  int64_t packet = 0;   // the packet's bytes, at most

  // The rows of p under these conditions and binds, with their nested rows.
  void level(const Provider& p, const QStringList& conds, const QList<QVariant>& binds) {
    Statement& st = statement(p, conds);
    st.bindAll(binds);
    const int nf = int(p.fields.size());
    packet += 4;  // the level's row count
    while (st.step()) {
      const sqlite3_int64 rowid = sqlite3_column_int64(st.get(), nf);
      int64_t texts = 0, files = 0;
      packet += (nf + 7) / 8;  // the row's null marks
      for (int f = 0; f < nf; ++f) {
        const ProviderField& pf = p.fields[f];
        const int ct = sqlite3_column_type(st.get(), f);
        if (ct == SQLITE_NULL) continue;
        int64_t n = 0;
        if (measured(pf)) {  // its type, as text
          const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), f)));
          if (type != QLatin1String("text") && type != QLatin1String("blob")) {
            packet += cellBytes(pf.type);
            continue;
          }
          n = sizes_.bytes(p.table, pf.column, rowid);
          (isStoredFile(pf) ? files : texts) += n;
        } else if (ct == SQLITE_TEXT || (ct == SQLITE_BLOB && !isStoredFile(pf))) {
          n = sqlite3_column_bytes(st.get(), f);
          texts += n;
        } else {
          packet += cellBytes(pf.type);
          continue;
        }
        // as the packet holds it: code page 950 (no more bytes than UTF-8), UTF-16, or bytes
        const bool wide = pf.type == TFieldType::ftWideString || pf.type == TFieldType::ftWideMemo;
        packet += 4 + (wide ? 2 * n : n);
      }
      // as RowSource::Next takes it: the texts twice, a large row with the room to encode it
      const int64_t n = kRowCopies * texts;
      peak += n + files;
      if (n >= MemoryShare::kSmall) encoded += n;
      for (const ProviderDetail& d : p.details) {
        QStringList dconds;
        QList<QVariant> dbinds;
        for (const auto& [parentField, detailField] : d.links) {
          const int pi = indexOfField(p, parentField);
          Q_ASSERT(!measured(p.fields[pi]));  // links are keys, never memos or files
          dconds << columnSql(d.provider->fields[indexOfField(*d.provider, detailField)].column) + QStringLiteral(" = ?");
          const auto stored = PacketToStored(readColumn(st.get(), pi, p.fields[pi].type), p.fields[pi].type);
          dbinds << (stored ? *stored : QVariant());
        }
        level(*d.provider, dconds, dbinds);
      }
    }
    st.reset();
  }

 private:
  // A field measured through a blob handle: a memo or a stored file of the table itself.
  static bool measured(const ProviderField& f) {
    return f.expr.isEmpty() && !f.column.isEmpty() && (isStoredFile(f) || anyLength(f));
  }

  // A statement of its own for each level (a nested level is stepped while its parent's is).
  Statement& statement(const Provider& p, const QStringList& conds) {
    const QString key = p.name + QLatin1Char('|') + conds.join(QLatin1Char('|'));
    auto it = statements_.find(key);
    if (it != statements_.end()) return *it->second;
    QStringList cols;
    for (const ProviderField& f : p.fields)
      cols << (measured(f) ? QStringLiteral("typeof(%1)").arg(columnSql(f.column)) : exprOf(f));
    cols << QStringLiteral("M.rowid");
    QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + fromClause(p);
    if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    return *statements_.emplace(key, std::make_unique<Statement>(db_, sql)).first->second;
  }

  sqlite3* db_;
  ValueSizes sizes_;
  std::map<QString, std::unique_ptr<Statement>> statements_;
};

}  // namespace

int64_t ReadCost(sqlite3* db, const Provider& p, int64_t rowid) {
  ReadMeasure m(db);
  m.level(p, {QStringLiteral("M.rowid = ?")}, {QVariant(qlonglong(rowid))});
  // The packet's head (its field definitions), and the packet as a result value (its record).
  const int64_t head = data::EncodePacket(data::TDataPacket{p.FieldDefs(), {}}).size();
  const int64_t packet = head + m.packet + 32;
  const int64_t read = m.peak + (m.encoded > 0 ? EncodeMemory(m.encoded) : 0);
  return std::max(read, packet + EncodeMemory(packet));
}

}  // namespace svr
