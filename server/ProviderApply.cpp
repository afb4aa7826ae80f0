// A provider's applies (ApplyDelta): a delta's rows located, compared, asked of the rules and
// written, each in a savepoint, the whole in one transaction.
#include "server/Provider.h"

#include "platform/data/Decimal.h"
#include "platform/text/Codec950.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/ProviderSql.h"
#include "server/SqlValues.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace svr {

using data::TFieldType;
using namespace providersql;

const char* const kCasePastOneRead = "這筆案件連同其明細資料將超過伺服器一次能讀回的大小,請減少內容後再存檔";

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

// The select list that locates a row for an apply: a blob that is not compared is not read
// (it reads as null), so changing a file does not hold the stored one besides the new one.
QString locateList(const Provider& p) {
  QStringList cols;
  for (const ProviderField& f : p.fields)
    cols << (f.type == TFieldType::ftBlob && !(f.flags & data::pfInWhere) ? QStringLiteral("NULL") : exprOf(f));
  return cols.join(QStringLiteral(", "));
}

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
  Statement& prepared(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, std::make_unique<Statement>(h_, sql)).first;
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
  std::optional<Refusal> write(Statement& st) {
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
    Statement& st = prepared(QStringLiteral("SELECT ") + locateList(p) + fromClause(p) + QStringLiteral(" WHERE ") +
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
      Statement& st = prepared(QStringLiteral("INSERT INTO ") + quoteIdent(p.table) + QStringLiteral(" (") +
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
    Statement& st = prepared(QStringLiteral("DELETE FROM ") + quoteIdent(p.table) + QStringLiteral(" WHERE ") +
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
        Statement& st = prepared(QStringLiteral("UPDATE ") + quoteIdent(p.table) + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                            keyConds.join(QStringLiteral(" AND ")));
        st.bindAll(stored + keyBinds);
        refusal = write(st);
        if (!refusal && !files.empty()) {
          Statement& row = prepared(QStringLiteral("SELECT rowid FROM ") + quoteIdent(p.table) + QStringLiteral(" WHERE ") +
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
    Statement& st = prepared(QStringLiteral("SELECT rowid FROM ") + quoteIdent(p.table) + QStringLiteral(" WHERE ") +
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
  std::map<QString, std::unique_ptr<Statement>> cache_;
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
