#include "server/Provider.h"

#include "platform/data/Decimal.h"
#include "platform/text/Codec950.h"
#include "platform/text/DateTime.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/SqlValues.h"

#include <QDate>

#include <sqlite3.h>

#include <string>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace svr {

using data::TFieldType;

// ---------------------------------------------------------------------------------------
// Declarations

ProviderField& Provider::field(const QString& name, TFieldType type, int size, uint16_t flags) {
  ProviderField f;
  f.name = name;
  f.type = type;
  f.size = size;
  f.flags = flags;
  f.column = name;
  fields.append(f);
  return fields.last();
}

ProviderField& Provider::key(const QString& name, TFieldType type, int size) {
  return field(name, type, size, data::pfInKey | data::pfInUpdate | data::pfInWhere | data::pfRequired);
}

ProviderDetail& Provider::detail(const QString& fieldName, std::shared_ptr<Provider> provider,
                                 QList<QPair<QString, QString>> links) {
  details.append(ProviderDetail{fieldName, std::move(provider), std::move(links)});
  return details.last();
}

ProviderParam& Provider::param(const QString& name, const QString& column, TFieldType type) {
  params.append(ProviderParam{name, column, type});
  return params.last();
}

QList<data::TFieldDef> Provider::FieldDefs() const {
  QList<data::TFieldDef> defs;
  for (const ProviderField& f : fields) {
    data::TFieldDef d;
    d.Name = f.name;
    d.DataType = f.type;
    d.Size = f.size;
    d.Precision = f.precision;
    d.Scale = f.scale;
    d.Flags = f.flags;
    defs.append(d);
  }
  for (const ProviderDetail& det : details) {
    data::TFieldDef d;
    d.Name = det.fieldName;
    d.DataType = TFieldType::ftDataSet;
    d.Flags = 0;
    d.Children = det.provider->FieldDefs();
    defs.append(d);
  }
  return defs;
}

namespace {

QString quoteIdent(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QString columnSql(const QString& column) { return QStringLiteral("M.") + quoteIdent(column); }

QString exprOf(const ProviderField& f) { return f.expr.isEmpty() ? columnSql(f.column) : f.expr; }

int indexOfField(const Provider& p, const QString& name) {
  for (int i = 0; i < p.fields.size(); ++i)
    if (p.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool isKey(const ProviderField& f) { return (f.flags & data::pfInKey) != 0; }

}  // namespace

QList<WhereColumn> Provider::WhereColumns() const {
  QList<WhereColumn> out;
  for (const ProviderField& f : fields)
    if (!f.column.isEmpty() && f.type != TFieldType::ftBlob) out.append({f.column, columnSql(f.column), f.type, f.size, (f.flags & data::pfInKey) != 0});
  for (const auto& [column, type] : whereOnly) out.append({column, columnSql(column), type});
  return out;
}

// ---------------------------------------------------------------------------------------
// Rules

int RowChange::index(const QString& field) const {
  const int i = indexOfField(provider, field);
  if (i < 0) throw std::logic_error(("provider " + provider.name + " has no field " + field).toStdString());
  return i;
}

QVariant RowChange::stored(const QString& field) const { return stored_[index(field)]; }

QVariant RowChange::value(const QString& field) const { return values_[index(field)]; }

bool RowChange::changes(const QString& field) const {
  const int i = index(field);
  return writes_.testBit(i) && !SamePacketValue(values_[i], stored_[i], provider.fields[i].type);
}

QStringList RowChange::changedFields() const {
  QStringList out;
  for (int i = 0; i < provider.fields.size(); ++i)
    if (writes_.testBit(i) && !SamePacketValue(values_[i], stored_[i], provider.fields[i].type))
      out << provider.fields[i].name;
  return out;
}

void RowChange::set(const QString& field, const QVariant& value) {
  const int i = index(field);
  if (provider.fields[i].column.isEmpty())
    throw std::logic_error(("field " + field + " of " + provider.name + " has no column").toStdString());
  values_[i] = value;
  writes_.setBit(i);
}

QVariant RowChange::parentStored(const QString& field) const {
  if (!parentProvider_ || !parentStored_) return {};
  const int i = indexOfField(*parentProvider_, field);
  if (i < 0) throw std::logic_error(("provider " + parentProvider_->name + " has no field " + field).toStdString());
  return (*parentStored_)[i];
}

void Provider::Validate(bool topLevel) const {
  auto fail = [&](const QString& why) {
    throw std::logic_error(QStringLiteral("provider %1: %2").arg(name, why).toStdString());
  };
  if (table.isEmpty()) fail(QStringLiteral("no table"));
  if (topLevel && ownerColumn.isEmpty() && scope.isEmpty() && !shared)
    fail(QStringLiteral("a top-level provider needs an owner column, a scope or the shared mark"));
  if (shared && !readOnly) fail(QStringLiteral("a shared provider must be read-only"));
  bool hasKey = false;
  for (const ProviderField& f : fields) {
    if (f.type == TFieldType::ftDataSet || f.type == TFieldType::ftUnknown) fail(QStringLiteral("bad field type"));
    if (f.column.isEmpty() && f.expr.isEmpty()) fail(f.name + QStringLiteral(" has neither column nor expression"));
    if (isKey(f)) {
      if (f.column.isEmpty()) fail(QStringLiteral("key %1 has no column").arg(f.name));
      hasKey = true;
    }
  }
  if (!readOnly && !hasKey) fail(QStringLiteral("a writable provider needs key fields"));
  for (const ProviderParam& prm : params)
    if (prm.name.isEmpty() || prm.column.isEmpty()) fail(QStringLiteral("a parameter needs a name and a column"));
  for (const ProviderDetail& d : details) {
    if (!d.provider || d.links.isEmpty()) fail(d.fieldName + QStringLiteral(" needs a provider and links"));
    for (const auto& [parentField, detailField] : d.links) {
      if (indexOfField(*this, parentField) < 0) fail(QStringLiteral("link field %1 missing").arg(parentField));
      const int di = indexOfField(*d.provider, detailField);
      if (di < 0 || d.provider->fields[di].column.isEmpty())
        fail(QStringLiteral("detail link field %1 missing").arg(detailField));
    }
    // nested rows belong to the parent found by its key: every key field takes part in the link
    for (const ProviderField& f : fields) {
      if (!isKey(f)) continue;
      bool linked = false;
      for (const auto& l : d.links) linked = linked || l.first.compare(f.name, Qt::CaseInsensitive) == 0;
      if (!linked) fail(QStringLiteral("detail %1 does not link key %2").arg(d.fieldName, f.name));
    }
    d.provider->Validate(false);
  }
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

[[noreturn]] void providerError(const QString& message) {
  throw ServerError{QStringLiteral("EProviderError"), message};
}

using Stmt = Statement;

// The stored value of column c as SQLite holds it.
QVariant storedValue(sqlite3_stmt* st, int c) {
  switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
      return QVariant(QByteArray(p, sqlite3_column_bytes(st, c)));
    }
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
    }
  }
}

int digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// The stored date texts in their usual form, without the general reader's pattern matching.
std::optional<double> fastDateTime(const char* p, int n) {
  try {
    if (n == 10 && p[4] == '-' && p[7] == '-') {
      const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
      if (y < 0 || m < 0 || d < 0) return std::nullopt;
      return EncodeDate(y, m, d);
    }
    if (n == 23 && p[4] == '-' && p[7] == '-' && p[10] == ' ' && p[13] == ':' && p[16] == ':' && p[19] == '.') {
      const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
      const int h = digits(p + 11, 2), mi = digits(p + 14, 2), s = digits(p + 17, 2), ms = digits(p + 20, 3);
      if (y < 0 || m < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0)
        return std::nullopt;
      return EncodeDateTime(y, m, d, h, mi, s, ms);
    }
  } catch (const Exception&) {
  }
  return std::nullopt;
}

QVariant readColumn(sqlite3_stmt* st, int c, TFieldType t) {
  const int ct = sqlite3_column_type(st, c);
  if (ct == SQLITE_NULL) return {};
  switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      if (ct == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
      }
      break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
      if (ct == SQLITE_INTEGER) return QVariant(qlonglong(sqlite3_column_int64(st, c)));
      break;
    case TFieldType::ftFloat:
      if (ct == SQLITE_FLOAT || ct == SQLITE_INTEGER) return QVariant(sqlite3_column_double(st, c));
      break;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    case TFieldType::ftSQLTimeStamp:
      if (ct == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        if (const auto d = fastDateTime(p, sqlite3_column_bytes(st, c))) return QVariant(*d);
      }
      break;
    case TFieldType::ftBoolean:
      if (ct == SQLITE_INTEGER) return QVariant(sqlite3_column_int64(st, c) != 0);
      break;
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      if (ct == SQLITE_TEXT) {
        const auto d = CanonicalDecimal(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                        sqlite3_column_bytes(st, c));
        return d ? QVariant(*d) : QVariant();
      }
      break;
    default: break;
  }
  return StoredToPacket(storedValue(st, c), t);
}

// A file of the provider's own table, read into the packet from the stored row (RowSource).
bool isStoredFile(const ProviderField& f) { return f.type == TFieldType::ftBlob && f.expr.isEmpty() && !f.column.isEmpty(); }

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

// The select list that locates a row for an apply: a blob that is not compared is not read
// (it reads as null), so changing a file does not hold the stored one besides the new one.
QString locateList(const Provider& p) {
  QStringList cols;
  for (const ProviderField& f : p.fields)
    cols << (f.type == TFieldType::ftBlob && !(f.flags & data::pfInWhere) ? QStringLiteral("NULL") : exprOf(f));
  return cols.join(QStringLiteral(", "));
}

QString fromClause(const Provider& p) {
  QString s = QStringLiteral(" FROM ") + quoteIdent(p.table) + QStringLiteral(" M");
  if (!p.joins.isEmpty()) s += QLatin1Char(' ') + p.joins;
  return s;
}

// A value of this field may be of any length: a memo, or bytes kept in the row itself.
bool anyLength(const ProviderField& f) {
  return f.type == TFieldType::ftMemo || f.type == TFieldType::ftWideMemo ||
         (f.type == TFieldType::ftBlob && !isStoredFile(f));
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

// The conditions that keep a top-level provider to the user's rows.
void addScope(const Provider& p, const SessionUser& user, QStringList& conds, QList<QVariant>& binds) {
  if (!p.ownerColumn.isEmpty()) {
    conds << columnSql(p.ownerColumn) + QStringLiteral(" = ?");
    binds << user.userId;
  }
  if (!p.scope.isEmpty()) {
    conds << QLatin1Char('(') + p.scope + QLatin1Char(')');
    for (const QChar c : p.scope)
      if (c == QLatin1Char('?')) binds << user.userId;
  }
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
  void start(Stmt& st) {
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
    Stmt* stmt = nullptr;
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
  Stmt* st_ = nullptr;      // the current row's statement
  Stmt* keys_ = nullptr;    // read in two steps: the rowids in order,
  Stmt* byRowid_ = nullptr;  // and the row of one rowid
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
    Stmt& st = reader.prepared(sql);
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

const char* const kCasePastOneRead = "這筆案件連同其明細資料將超過伺服器一次能讀回的大小,請減少內容後再存檔";

// ---------------------------------------------------------------------------------------
// Applying

namespace {

// How the fields of one delta level meet the provider's.
struct LevelMap {
  const Provider* p = nullptr;
  QList<int> deltaOfField;  // provider field -> delta field index, or -1
  int deltaFieldCount = 0;
  QList<int> detailOfNested;  // k-th nested field of the delta -> provider detail index
  std::vector<std::unique_ptr<LevelMap>> nested;  // per k
};

std::unique_ptr<LevelMap> mapLevel(const Provider& p, const QList<data::TFieldDef>& defs) {
  auto m = std::make_unique<LevelMap>();
  m->p = &p;
  m->deltaFieldCount = int(defs.size());
  m->deltaOfField = QList<int>(p.fields.size(), -1);
  for (int i = 0; i < defs.size(); ++i) {
    const data::TFieldDef& d = defs[i];
    if (d.DataType == TFieldType::ftDataSet) {
      int k = -1;
      for (int j = 0; j < p.details.size(); ++j)
        if (p.details[j].fieldName.compare(d.Name, Qt::CaseInsensitive) == 0) k = j;
      if (k < 0) providerError(QStringLiteral("欄位「%1」不屬於資料集「%2」").arg(d.Name, p.name));
      m->detailOfNested << k;
      m->nested.push_back(mapLevel(*p.details[k].provider, d.Children));
      continue;
    }
    const int f = indexOfField(p, d.Name);
    if (f < 0) providerError(QStringLiteral("欄位「%1」不屬於資料集「%2」").arg(d.Name, p.name));
    if (p.fields[f].type != d.DataType)
      providerError(QStringLiteral("欄位「%1」的型別與資料集「%2」不符").arg(d.Name, p.name));
    if (m->deltaOfField[f] >= 0) providerError(QStringLiteral("欄位「%1」重複").arg(d.Name));
    m->deltaOfField[f] = i;
  }
  for (int f = 0; f < p.fields.size(); ++f)
    if (isKey(p.fields[f]) && m->deltaOfField[f] < 0)
      providerError(QStringLiteral("變更資料缺少鍵值欄位「%1」").arg(p.fields[f].name));
  return m;
}

}  // namespace

void CheckDeltaFields(const Provider& p, const QList<data::TFieldDef>& fields) { (void)mapLevel(p, fields); }

namespace {

struct Refusal {
  Refusal(int c, QString m) : code(c), message(std::move(m)) {}
  Refusal(int c, QString m, QList<QVariant> cur)
      : code(c), message(std::move(m)), hasCurrent(true), current(std::move(cur)) {}
  int code;
  QString message;
  bool hasCurrent = false;
  QList<QVariant> current;  // provider field order
  bool reference = false;   // a reference to a row that is not there
};

// A written row outside the user's rows. A row of a scoped provider that refers to a missing
// row gets the same answer as one that refers to another user's: the answer never tells
// whether a key exists.
Refusal outOfScope() { return Refusal{aeOutOfScope, QStringLiteral("這筆資料不屬於目前登入的使用者")}; }

// The parent of a nested level: its provider, the detail, and its values as the apply leaves
// them (links, restriction) and as they were stored before (rules; null for a new parent).
struct ParentRef {
  const Provider* provider = nullptr;
  int detailIndex = -1;
  const QList<QVariant>* values = nullptr;
  const QList<QVariant>* before = nullptr;
};

// The bytes of a text as SQLite stores it (UTF-8).
int64_t utf8Bytes(const QString& s) {
  int64_t n = 0;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    n += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;  // a surrogate pair: 4
  }
  return n;
}

class Applier {
 public:
  Applier(Database& db, const SessionUser& user, int maxErrors, const ReadBounds& bounds)
      : db_(db), h_(db.handle()), user_(user), maxErrors_(maxErrors), bounds_(bounds) {}

  void rows(const LevelMap& m, const std::vector<data::TDeltaRow>& rows, const ParentRef& parent) {
    for (const data::TDeltaRow& row : rows) {
      if (stopped()) return;
      if (!parent.values && bounds_.caseRead > 0 && row.Kind != data::TUpdateKind::ukDelete) wholeCase(m, row);
      else one(m, row, parent);
    }
  }

  data::TApplyResult result;

  bool stopped() const { return maxErrors_ >= 0 && result.ErrorCount > maxErrors_; }

 private:
  // The restriction that keeps a row to the user (top level) or to its parent (nested).
  void restriction(const Provider& p, const ParentRef& parent, QStringList& conds, QList<QVariant>& binds) const {
    if (!parent.values) {
      addScope(p, user_, conds, binds);
      return;
    }
    for (const auto& [pf, df] : parent.provider->details[parent.detailIndex].links) {
      const int pi = indexOfField(*parent.provider, pf);
      const ProviderField& dfield = p.fields[indexOfField(p, df)];
      conds << columnSql(dfield.column) + QStringLiteral(" = ?");
      const auto stored = PacketToStored((*parent.values)[pi], parent.provider->fields[pi].type);
      binds << (stored ? *stored : QVariant());
    }
  }

  // Link columns a nested row takes from its parent: provider field index -> value.
  QHash<int, QVariant> linkValues(const Provider& p, const ParentRef& parent) const {
    QHash<int, QVariant> out;
    if (!parent.values) return out;
    for (const auto& [pf, df] : parent.provider->details[parent.detailIndex].links)
      out.insert(indexOfField(p, df), (*parent.values)[indexOfField(*parent.provider, pf)]);
    return out;
  }

  void refuse(const LevelMap& m, const data::TDeltaRow& row, Refusal r) {
    data::TApplyError e;
    e.RowId = row.RowId;
    e.ErrorCode = r.code;
    e.Message = r.message;
    e.HasCurrent = r.hasCurrent;
    if (r.hasCurrent) {
      // in the delta's field order; nested data set fields are null
      e.CurrentValues = QList<QVariant>(m.deltaFieldCount);
      for (int f = 0; f < m.p->fields.size(); ++f)
        if (m.deltaOfField[f] >= 0) e.CurrentValues[m.deltaOfField[f]] = r.current[f];
    }
    result.Errors.push_back(std::move(e));
    ++result.ErrorCount;
  }

  // A statement prepared once per apply, reset for this use.
  Stmt& prepared(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, std::make_unique<Stmt>(h_, sql)).first;
    it->second->reset();
    return *it->second;
  }
  // Each row runs in a savepoint of its own.
  void savepoint() { prepared(QStringLiteral("SAVEPOINT orlim_row")).step(); }
  void release() { prepared(QStringLiteral("RELEASE orlim_row")).step(); }
  void undo() {
    prepared(QStringLiteral("ROLLBACK TO orlim_row")).step();
    release();
  }

  // Runs a writing statement; a refusal of the database becomes a Refusal.
  std::optional<Refusal> write(Stmt& st) {
    try {
      st.step();
      return std::nullopt;
    } catch (const DbError& e) {
      const int code = sqlite3_extended_errcode(h_);
      switch (code) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
          return Refusal{aeConstraint, QStringLiteral("資料重複: 已有相同鍵值的資料")};
        case SQLITE_CONSTRAINT_FOREIGNKEY: {
          Refusal r{aeConstraint, QStringLiteral("資料仍被其他資料使用,或所參照的資料不存在")};
          r.reference = true;
          return r;
        }
        case SQLITE_CONSTRAINT_NOTNULL:
          return Refusal{aeInvalidValue, QStringLiteral("必填的欄位沒有值")};
        case SQLITE_CONSTRAINT_CHECK:
          return Refusal{aeConstraint, QStringLiteral("資料不符合檢查條件")};
        default:
          if ((code & 0xFF) == SQLITE_CONSTRAINT)
            return Refusal{aeConstraint, QStringLiteral("資料庫拒絕了這筆資料")};
          throw;
      }
    }
  }

  // A row that no read could return is not stored: texts past bounds_.rowTexts. Only a row that
  // writes a value of any length is counted; other texts are held to their fields' sizes.
  std::optional<Refusal> unreadable(const Provider& p, const QList<QVariant>& values, const QBitArray& writes) const {
    if (bounds_.rowTexts <= 0) return std::nullopt;
    bool grows = false;
    for (int f = 0; f < p.fields.size(); ++f) grows = grows || (writes.testBit(f) && anyLength(p.fields[f]));
    if (!grows) return std::nullopt;
    int64_t n = 0;
    for (int f = 0; f < p.fields.size(); ++f)
      if (!p.fields[f].column.isEmpty() && values[f].typeId() == QMetaType::QString) n += utf8Bytes(values[f].toString());
    if (n <= bounds_.rowTexts) return std::nullopt;
    return Refusal{aeInvalidValue, QStringLiteral("這筆資料的文字共 %1 位元組,超過伺服器一次能讀回的 %2 位元組,請減少內容")
                                       .arg(n)
                                       .arg(bounds_.rowTexts)};
  }

  // A value the row writes into field f, checked for its type and size.
  std::optional<Refusal> storedFor(const ProviderField& f, const QVariant& v, QVariant& out) const {
    if (v.isNull() && (f.flags & data::pfRequired))
      return Refusal{aeInvalidValue, QStringLiteral("欄位「%1」必須有值").arg(f.name)};
    const auto s = PacketToStored(v, f.type);
    if (!s) return Refusal{aeInvalidValue, QStringLiteral("欄位「%1」的值不正確").arg(f.name)};
    if (f.size > 0 && !v.isNull()) {
      if ((f.type == TFieldType::ftString) && cp950::byteLength(v.toString()) > f.size)
        return Refusal{aeInvalidValue, QStringLiteral("欄位「%1」超過 %2 個位元組").arg(f.name).arg(f.size)};
      if (f.type == TFieldType::ftWideString && v.toString().size() > f.size)
        return Refusal{aeInvalidValue, QStringLiteral("欄位「%1」超過 %2 個字").arg(f.name).arg(f.size)};
    }
    // A decimal holds what its digits and scale allow, as its field on the client does.
    if (IsDecimalType(f.type) && f.precision > 0 && !s->isNull()) {
      const QString d = s->toString();
      if (data::DecimalScale(d) > f.scale || data::DecimalWholeDigits(d) > f.precision - f.scale)
        return Refusal{aeInvalidValue, QStringLiteral("欄位「%1」的值 %2 超過 %3 位數(小數 %4 位)")
                                           .arg(f.name, d).arg(f.precision).arg(f.scale)};
    }
    if (f.maxBytes > 0 && !v.isNull()) {
      const qint64 n = f.type == TFieldType::ftBlob ? v.toByteArray().size() : cp950::byteLength(v.toString());
      if (n > f.maxBytes)
        return Refusal{aeInvalidValue, QStringLiteral("欄位「%1」的內容有 %2 位元組,超過上限 %3 位元組")
                                           .arg(f.name).arg(n).arg(f.maxBytes)};
    }
    out = *s;
    return std::nullopt;
  }

  // A file of 64 KiB or more is not bound into its statement, where SQLite would first build
  // the whole row (a copy of the file) and then store it: the row takes zeros of the file's
  // length, which are then overwritten in place with the file (writeFiles). SQLite writes the
  // zeros without building them only for a file that is the last value of its row with anything
  // in it: the file tables keep their blobs last (FileColumnLast in DeclCases.h).
  static constexpr qsizetype kFileInPlace = 64 * 1024;
  struct FileToWrite {
    QString column;
    QByteArray bytes;
  };

  // The placeholder of a stored value: "?", or for a large file "zeroblob(?)", its length bound.
  static QString placeholder(const ProviderField& f, QVariant& stored, std::vector<FileToWrite>& files) {
    if (f.type != TFieldType::ftBlob || stored.typeId() != QMetaType::QByteArray ||
        stored.toByteArray().size() < kFileInPlace)
      return QStringLiteral("?");
    files.push_back({f.column, stored.toByteArray()});
    stored = QVariant(qlonglong(files.back().bytes.size()));
    return QStringLiteral("zeroblob(?)");
  }

  // Writes the large files into the row of that rowid.
  void writeFiles(const Provider& p, sqlite3_int64 rowid, const std::vector<FileToWrite>& files) {
    const QByteArray table = p.table.toUtf8();
    for (const FileToWrite& f : files) {
      const QByteArray column = f.column.toUtf8();
      sqlite3_blob* blob = nullptr;
      int rc = sqlite3_blob_open(h_, "main", table.constData(), column.constData(), rowid, 1, &blob);
      if (rc == SQLITE_OK) rc = sqlite3_blob_write(blob, f.bytes.constData(), int(f.bytes.size()), 0);
      const int closed = sqlite3_blob_close(blob);
      if (rc != SQLITE_OK || closed != SQLITE_OK)
        ThrowDbError(rc != SQLITE_OK ? rc : closed, std::string("writing a file into ") + table.constData() + ": " + sqlite3_errmsg(h_));
    }
  }

  bool writable(const Provider& p, int f, const QHash<int, QVariant>& links) const {
    const ProviderField& pf = p.fields[f];
    if (pf.column.isEmpty() || pf.type == TFieldType::ftAutoInc) return false;
    if (!(pf.flags & (data::pfInUpdate | data::pfInKey))) return false;
    if (!p.ownerColumn.isEmpty() && pf.column.compare(p.ownerColumn, Qt::CaseInsensitive) == 0) return false;
    return !links.contains(f);
  }

  // The row's current values, found by key among the rows it may reach; nothing when absent.
  std::optional<QList<QVariant>> locate(const Provider& p, const QList<QVariant>& keyValues,
                                        const QStringList& restrictConds, const QList<QVariant>& restrictBinds) {
    QStringList conds;
    QList<QVariant> binds;
    int k = 0;
    for (const ProviderField& f : p.fields) {
      if (!isKey(f)) continue;
      const QVariant& v = keyValues[k++];
      if (v.isNull()) {
        conds << columnSql(f.column) + QStringLiteral(" IS NULL");
      } else {
        conds << columnSql(f.column) + QStringLiteral(" = ?");
        const auto s = PacketToStored(v, f.type);
        if (!s) return std::nullopt;
        binds << *s;
      }
    }
    conds << restrictConds;
    binds << restrictBinds;
    Stmt& st = prepared(QStringLiteral("SELECT ") + locateList(p) + fromClause(p) + QStringLiteral(" WHERE ") +
                        conds.join(QStringLiteral(" AND ")));
    st.bindAll(binds);
    if (!st.step()) return std::nullopt;
    QList<QVariant> row;
    for (int i = 0; i < p.fields.size(); ++i) row.append(readColumn(st.get(), i, p.fields[i].type));
    st.reset();
    return row;
  }

  // The key values of the row (by provider key field order) taken from values by provider index.
  static QList<QVariant> keysOf(const Provider& p, const QList<QVariant>& values) {
    QList<QVariant> keys;
    for (int i = 0; i < p.fields.size(); ++i)
      if (isKey(p.fields[i])) keys << values[i];
    return keys;
  }

  // For a provider with a scope of its own, the written row must still be the user's.
  bool inScope(const Provider& p, const QList<QVariant>& values) {
    if (p.scope.isEmpty()) return true;
    QStringList conds;
    QList<QVariant> binds;
    addScope(p, user_, conds, binds);
    return locate(p, keysOf(p, values), conds, binds).has_value();
  }

  // Asks the provider's rules about the row; the first refusal wins.
  std::optional<QString> askRules(const Provider& p, data::TUpdateKind kind, const QList<QVariant>& stored,
                                  QList<QVariant>& values, QBitArray& writes, const ParentRef& parent) {
    if (p.rules.isEmpty()) return std::nullopt;
    RowChange change(kind, p, user_, db_, stored, values, writes, parent.provider,
                     parent.before ? parent.before : parent.values, parent.values && !parent.before);
    for (const RowRule& rule : p.rules)
      if (auto refusal = rule(change)) return refusal;
    return std::nullopt;
  }

  void one(const LevelMap& m, const data::TDeltaRow& row, const ParentRef& parent) {
    const Provider& p = *m.p;
    const int nf = int(p.fields.size());
    const bool hasNew = row.Kind != data::TUpdateKind::ukDelete;
    const bool hasOld = row.Kind != data::TUpdateKind::ukInsert;
    if ((hasOld && row.OldValues.size() != m.deltaFieldCount) ||
        (hasNew && (row.NewValues.size() != m.deltaFieldCount || row.Assigned.size() != m.deltaFieldCount)) ||
        row.Details.size() > m.nested.size())
      throw ServerError{QStringLiteral("EROInvalidMessage"), QStringLiteral("變更資料的欄位數與定義不符")};

    if (row.Kind == data::TUpdateKind::ukInsert) {
      insertRow(m, row, parent);
      return;
    }

    // modify or delete: find the row by its old key among the rows it may reach
    auto deltaOld = [&](int f) { return m.deltaOfField[f] >= 0 ? row.OldValues[m.deltaOfField[f]] : QVariant(); };
    QStringList rConds;
    QList<QVariant> rBinds;
    restriction(p, parent, rConds, rBinds);
    QList<QVariant> oldKeys;
    for (int f = 0; f < nf; ++f)
      if (isKey(p.fields[f])) oldKeys << deltaOld(f);
    const auto current = locate(p, oldKeys, rConds, rBinds);
    if (!current) {
      refuse(m, row, Refusal{aeNotFound, QStringLiteral("找不到這筆資料: 可能已被刪除,或不屬於目前登入的使用者")});
      return;
    }

    QBitArray writes(nf);
    if (row.Kind == data::TUpdateKind::ukModify) {
      const QHash<int, QVariant> links = linkValues(p, parent);
      for (int f = 0; f < nf; ++f)
        if (writable(p, f, links) && m.deltaOfField[f] >= 0 && row.Assigned.testBit(m.deltaOfField[f]))
          writes.setBit(f);
    }

    // compare what the client read with what is stored now
    if (row.Kind == data::TUpdateKind::ukDelete || writes.count(true) > 0) {
      QStringList changed;
      for (int f = 0; f < nf; ++f) {
        const ProviderField& pf = p.fields[f];
        if (!(pf.flags & data::pfInWhere) || pf.column.isEmpty() || m.deltaOfField[f] < 0) continue;
        if (!SamePacketValue(deltaOld(f), (*current)[f], pf.type)) changed << pf.name;
      }
      if (!changed.isEmpty()) {
        refuse(m, row, Refusal{aeChanged,
                               QStringLiteral("這筆資料在讀取後已被修改: ") + changed.join(QStringLiteral("、")),
                               *current});
        return;
      }
    }

    QStringList keyConds;
    QList<QVariant> keyBinds;
    for (int f = 0, k = 0; f < nf; ++f) {
      if (!isKey(p.fields[f])) continue;
      // Keys were converted once already, by locate: a key that does not convert found no row.
      const QVariant& v = oldKeys[k++];
      if (v.isNull()) {
        keyConds << quoteIdent(p.fields[f].column) + QStringLiteral(" IS NULL");
      } else {
        const auto stored = PacketToStored(v, p.fields[f].type);
        Q_ASSERT(stored);
        keyConds << quoteIdent(p.fields[f].column) + QStringLiteral(" = ?");
        keyBinds << *stored;
      }
    }

    if (row.Kind == data::TUpdateKind::ukDelete)
      deleteRow(m, row, parent, *current, keyConds, keyBinds);
    else
      modifyRow(m, row, parent, *current, writes, keyConds, keyBinds);
  }

  // A top-level row written with its nested rows in a savepoint of their own, then the read that
  // returns it whole measured (Provider::wholeRead): past bounds_.caseRead, everything the row
  // wrote is undone and the row refused. A row refused on its own is not measured.
  void wholeCase(const LevelMap& m, const data::TDeltaRow& row) {
    prepared(QStringLiteral("SAVEPOINT orlim_case")).step();
    const size_t errors = result.Errors.size();
    one(m, row, ParentRef{});
    bool refused = false;
    for (size_t i = errors; i < result.Errors.size(); ++i) refused = refused || result.Errors[i].RowId == row.RowId;
    if (!refused && written_ > 0) {
      const Provider& whole = m.p->wholeRead ? *m.p->wholeRead : *m.p;
      if (ReadCost(h_, whole, written_) > bounds_.caseRead) {
        prepared(QStringLiteral("ROLLBACK TO orlim_case")).step();
        refuse(m, row, Refusal{aeInvalidValue, QString::fromUtf8(kCasePastOneRead)});
      }
    }
    prepared(QStringLiteral("RELEASE orlim_case")).step();
    written_ = 0;
  }

  void insertRow(const LevelMap& m, const data::TDeltaRow& row, const ParentRef& parent) {
    const Provider& p = *m.p;
    const int nf = int(p.fields.size());
    const QHash<int, QVariant> links = linkValues(p, parent);
    QList<QVariant> values(nf);
    QBitArray writes(nf);
    for (int f = 0; f < nf; ++f) {
      const ProviderField& pf = p.fields[f];
      if (links.contains(f)) {
        values[f] = links.value(f);
        writes.setBit(f);
      } else if (!p.ownerColumn.isEmpty() && !pf.column.isEmpty() &&
                 pf.column.compare(p.ownerColumn, Qt::CaseInsensitive) == 0) {
        values[f] = user_.userId;
        writes.setBit(f);
      } else if (writable(p, f, links) && m.deltaOfField[f] >= 0 && row.Assigned.testBit(m.deltaOfField[f])) {
        values[f] = row.NewValues[m.deltaOfField[f]];
        writes.setBit(f);
      }
    }

    savepoint();
    std::optional<Refusal> refusal;
    if (auto message = askRules(p, data::TUpdateKind::ukInsert, QList<QVariant>(nf), values, writes, parent))
      refusal = Refusal{aeRefused, *message};
    if (!refusal) refusal = unreadable(p, values, writes);
    QStringList cols, marks;
    QList<QVariant> stored;
    std::vector<FileToWrite> files;
    for (int f = 0; f < nf && !refusal; ++f) {
      const ProviderField& pf = p.fields[f];
      if (!writes.testBit(f)) {
        if ((pf.flags & data::pfRequired) && pf.type != TFieldType::ftAutoInc && !pf.column.isEmpty())
          refusal = Refusal{aeInvalidValue, QStringLiteral("欄位「%1」必須有值").arg(pf.name)};
        continue;
      }
      QVariant v;
      refusal = storedFor(pf, values[f], v);
      cols << quoteIdent(pf.column);
      marks << placeholder(pf, v, files);
      stored << v;
    }
    if (!refusal && !p.ownerColumn.isEmpty() && !cols.contains(quoteIdent(p.ownerColumn))) {
      cols << quoteIdent(p.ownerColumn);
      marks << QStringLiteral("?");
      stored << user_.userId;
    }
    if (!refusal) {
      Stmt& st = prepared(QStringLiteral("INSERT INTO ") + quoteIdent(p.table) + QStringLiteral(" (") +
                          cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                          marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
      st.bindAll(stored);
      refusal = write(st);
      if (!refusal) {
        if (!parent.values) written_ = sqlite3_last_insert_rowid(h_);
        writeFiles(p, sqlite3_last_insert_rowid(h_), files);
      }
    }
    if (!refusal)
      for (int f = 0; f < nf; ++f)
        if (p.fields[f].type == TFieldType::ftAutoInc && isKey(p.fields[f]))
          values[f] = QVariant(qlonglong(sqlite3_last_insert_rowid(h_)));
    if (settle(m, row, parent, values, refusal)) nestedRows(m, row, values, nullptr);
  }

  // Ends the savepoint of a written row: kept when nothing refused it and a top-level row is
  // still the user's, else undone and the row refused. True when it was kept. A top-level row
  // of a scoped provider that refers to a missing row is refused as one outside the scope.
  bool settle(const LevelMap& m, const data::TDeltaRow& row, const ParentRef& parent, const QList<QVariant>& values,
              std::optional<Refusal> refusal) {
    if (!parent.values && !m.p->scope.isEmpty() && refusal && refusal->reference) refusal = outOfScope();
    if (!refusal && !parent.values && !inScope(*m.p, values)) refusal = outOfScope();
    if (refusal) {
      undo();
      refuse(m, row, *refusal);
      return false;
    }
    release();
    return true;
  }

  void deleteRow(const LevelMap& m, const data::TDeltaRow& row, const ParentRef& parent,
                 const QList<QVariant>& current, const QStringList& keyConds, const QList<QVariant>& keyBinds) {
    const Provider& p = *m.p;
    QList<QVariant> values = current;
    QBitArray writes(int(p.fields.size()));
    if (auto message = askRules(p, data::TUpdateKind::ukDelete, current, values, writes, parent)) {
      refuse(m, row, Refusal{aeRefused, *message, current});
      return;
    }
    // nested rows first, under the row as it is stored
    nestedRows(m, row, current, &current);
    if (stopped()) return;
    savepoint();
    Stmt& st = prepared(QStringLiteral("DELETE FROM ") + quoteIdent(p.table) + QStringLiteral(" WHERE ") +
                        keyConds.join(QStringLiteral(" AND ")));
    st.bindAll(keyBinds);
    if (auto refusal = write(st)) {
      undo();
      refuse(m, row, *refusal);
      return;
    }
    release();
  }

  void modifyRow(const LevelMap& m, const data::TDeltaRow& row, const ParentRef& parent,
                 const QList<QVariant>& current, QBitArray& writes, const QStringList& keyConds,
                 const QList<QVariant>& keyBinds) {
    const Provider& p = *m.p;
    QList<QVariant> values = current;
    for (int f = 0; f < p.fields.size(); ++f)
      if (writes.testBit(f)) values[f] = row.NewValues[m.deltaOfField[f]];
    // A row that only carries changes of its nested rows asks no rule of its own.
    if (writes.count(true) > 0) {
      if (auto message = askRules(p, data::TUpdateKind::ukModify, current, values, writes, parent)) {
        refuse(m, row, Refusal{aeRefused, *message, current});
        return;
      }
    }
    if (writes.count(true) > 0) {
      savepoint();
      QStringList sets;
      QList<QVariant> stored;
      std::vector<FileToWrite> files;
      // Files are written in place only into a row that keeps its keys (found again by them).
      bool keysKept = true;
      for (int f = 0; f < p.fields.size(); ++f) keysKept = keysKept && !(writes.testBit(f) && isKey(p.fields[f]));
      std::optional<Refusal> refusal = unreadable(p, values, writes);
      for (int f = 0; f < p.fields.size() && !refusal; ++f) {
        if (!writes.testBit(f)) continue;
        QVariant v;
        refusal = storedFor(p.fields[f], values[f], v);
        const QString mark = keysKept ? placeholder(p.fields[f], v, files) : QStringLiteral("?");
        sets << quoteIdent(p.fields[f].column) + QStringLiteral(" = ") + mark;
        stored << v;
      }
      if (!refusal) {
        Stmt& st = prepared(QStringLiteral("UPDATE ") + quoteIdent(p.table) + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                            keyConds.join(QStringLiteral(" AND ")));
        st.bindAll(stored + keyBinds);
        refusal = write(st);
        if (!refusal && !files.empty()) {
          Stmt& row = prepared(QStringLiteral("SELECT rowid FROM ") + quoteIdent(p.table) + QStringLiteral(" WHERE ") +
                               keyConds.join(QStringLiteral(" AND ")));
          row.bindAll(keyBinds);
          if (!row.step()) throw DbError("the updated row is gone from " + p.table.toStdString());
          const sqlite3_int64 rowid = row.integer(0);
          row.reset();
          writeFiles(p, rowid, files);
        }
      }
      if (!settle(m, row, parent, values, refusal)) return;
    }
    if (!parent.values) written_ = rowidByKeys(p, values);
    nestedRows(m, row, values, &current);
  }

  // The rowid of the row with the key values among `values` (provider order); 0 when none.
  sqlite3_int64 rowidByKeys(const Provider& p, const QList<QVariant>& values) {
    QStringList conds;
    QList<QVariant> binds;
    for (int f = 0; f < p.fields.size(); ++f) {
      if (!isKey(p.fields[f])) continue;
      if (values[f].isNull()) {
        conds << quoteIdent(p.fields[f].column) + QStringLiteral(" IS NULL");
        continue;
      }
      const auto stored = PacketToStored(values[f], p.fields[f].type);
      if (!stored) return 0;
      conds << quoteIdent(p.fields[f].column) + QStringLiteral(" = ?");
      binds << *stored;
    }
    Stmt& st = prepared(QStringLiteral("SELECT rowid FROM ") + quoteIdent(p.table) + QStringLiteral(" WHERE ") +
                        conds.join(QStringLiteral(" AND ")));
    st.bindAll(binds);
    const sqlite3_int64 rowid = st.step() ? st.integer(0) : 0;
    st.reset();
    return rowid;
  }

  void nestedRows(const LevelMap& m, const data::TDeltaRow& row, const QList<QVariant>& values,
                  const QList<QVariant>* before) {
    for (size_t k = 0; k < row.Details.size(); ++k) {
      if (stopped()) return;
      rows(*m.nested[k], row.Details[k], ParentRef{m.p, m.detailOfNested[int(k)], &values, before});
    }
  }

  Database& db_;
  sqlite3* h_;
  const SessionUser& user_;
  int maxErrors_;
  ReadBounds bounds_;
  sqlite3_int64 written_ = 0;  // the rowid of the top-level row written last (wholeCase)
  std::map<QString, std::unique_ptr<Stmt>> cache_;
};

}  // namespace

data::TApplyResult ApplyDelta(Database& db, const Provider& p, const data::TDelta& delta,
                              int maxErrors, const SessionUser& user, const ReadBounds& bounds) {
  if (p.readOnly || p.shared) providerError(QStringLiteral("資料集「%1」不能修改").arg(p.name));
  const std::unique_ptr<LevelMap> map = mapLevel(p, delta.Fields);

  std::lock_guard<std::mutex> g(db.lock());
  Applier a(db, user, maxErrors, bounds);
  db.exec(QStringLiteral("BEGIN IMMEDIATE"));
  try {
    a.rows(*map, delta.Rows, ParentRef{});
  } catch (...) {
    try { db.exec(QStringLiteral("ROLLBACK")); } catch (...) {}
    throw;
  }
  if (a.stopped()) {
    db.exec(QStringLiteral("ROLLBACK"));
    a.result.RolledBack = true;
  } else {
    db.exec(QStringLiteral("COMMIT"));
  }
  return a.result;
}

}  // namespace svr
