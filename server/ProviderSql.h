#pragma once
// Private to the provider's own files (Provider.cpp, ProviderRead.cpp, ProviderApply.cpp): the
// SQL that a provider's reads and applies build alike, and how a stored value reads as a
// packet value. Not for other code: what providers guarantee is said in server/Provider.h.
#include "server/Provider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct sqlite3_stmt;

namespace svr::providersql {

// An SQL identifier, quoted.
QString quoteIdent(const QString& name);
// A column of the provider's table under its alias M, and the expression a field is read by.
QString columnSql(const QString& column);
QString exprOf(const ProviderField& f);
// " FROM table M" with the provider's joins.
QString fromClause(const Provider& p);
// The field of that name (any case); -1 when the provider has none.
int indexOfField(const Provider& p, const QString& name);
bool isKey(const ProviderField& f);
// A file of the provider's own table, read into the packet from the stored row (its column,
// no expression).
bool isStoredFile(const ProviderField& f);
// A value of this field may be of any length: a memo, or bytes kept in the row itself.
bool anyLength(const ProviderField& f);
// The conditions that keep a top-level provider to the user's rows, with their binds.
void addScope(const Provider& p, const SessionUser& user, QStringList& conds, QList<QVariant>& binds);

// Refuses the request with EProviderError.
[[noreturn]] void providerError(const QString& message);

// Column c of the statement's row as a packet value of type t.
QVariant readColumn(sqlite3_stmt* st, int c, data::TFieldType t);
// A stored date text in its usual form ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS.SSS") as a date
// value, without the general reader's pattern matching; nothing for any other text.
std::optional<double> fastDateTime(const char* p, int n);

}  // namespace svr::providersql
