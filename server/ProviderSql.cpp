// The SQL that a provider's reads and applies build alike (server/ProviderSql.h).
#include "server/ProviderSql.h"

#include "platform/text/DateTime.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/SqlValues.h"

#include <sqlite3.h>

namespace svr::providersql {

using data::TFieldType;

QString quoteIdent(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// Prefixes the alias M, which fromClause gives the provider's own table, so a column stays
// unambiguous beside the joins.
QString columnSql(const QString& column) { return QStringLiteral("M.") + quoteIdent(column); }

// A field with an expression is selected as that SQL text, unquoted; any other field reads its
// column of M.
QString exprOf(const ProviderField& f) { return f.expr.isEmpty() ? columnSql(f.column) : f.expr; }

// Names compare without regard to case, and the first match wins; the result is -1 when no field
// has the name.
int indexOfField(const Provider& p, const QString& name) {
  for (int i = 0; i < p.fields.size(); ++i)
    if (p.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool isKey(const ProviderField& f) { return (f.flags & data::pfInKey) != 0; }

// The joins are appended as written, after the alias M.
QString fromClause(const Provider& p) {
  QString s = QStringLiteral(" FROM ") + quoteIdent(p.table) + QStringLiteral(" M");
  if (!p.joins.isEmpty()) s += QLatin1Char(' ') + p.joins;
  return s;
}

// A blob field backed by a column of the table itself. A blob computed by an expression is not a
// stored file, and anyLength counts it instead.
bool isStoredFile(const ProviderField& f) { return f.type == TFieldType::ftBlob && f.expr.isEmpty() && !f.column.isEmpty(); }

bool anyLength(const ProviderField& f) {
  return f.type == TFieldType::ftMemo || f.type == TFieldType::ftWideMemo ||
         (f.type == TFieldType::ftBlob && !isStoredFile(f));
}

// Binds follow the order of the conditions: the owner's user id first, then one user id for each
// '?' character in the scope text.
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

[[noreturn]] void providerError(const QString& message) {
  throw ServerError{QStringLiteral("EProviderError"), message};
}

namespace {

// Returns -1 at the first non-digit. Callers pass at most four characters, so the value stays
// under 10000.
int digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

}  // namespace

// Only two exact shapes are parsed: "YYYY-MM-DD" (10 bytes) and "YYYY-MM-DD hh:mm:ss.zzz" (23
// bytes). Hours, minutes and seconds are range-checked here, while month and day are left to
// EncodeDate and EncodeDateTime. An Exception thrown there, like any other shape, gives nullopt.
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

// The common pairs of field type and storage class are converted directly. A decimal field whose
// text is not a decimal reads as null and does not fall through.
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
  // Reached when the storage class does not match the field type, for example a number in a text
  // field or a date in another format; the generic conversion handles it.
  return StoredToPacket(ColumnValue(st, c), t);
}
}  // namespace svr::providersql
