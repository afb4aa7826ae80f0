#pragma once
// Providers: declared views of SQLite tables that the remote data modules serve. A provider
// reads rows (nested details included) into a data packet and applies a delta to its table
// in one transaction.
//
// Reading: SELECT the fields' expressions FROM the provider's table under the alias M (with
// any joins the declaration adds), restricted to the signed-in user, to the conditions of the
// parameters, and ordered as declared. Unnamed string parameters are WHERE texts read by the
// grammar of server/WhereParser.h over the provider's own columns; named parameters must be
// declared and compare one column each. A list provider without any parameter returns no
// row. Each nested detail reads the rows of its own provider whose link columns equal the
// parent row's link fields.
//
// Applying: rows are taken in delta order; a parent before its nested rows, except that a
// deleted parent's nested rows go first. A modified or deleted row is located by its key
// fields (old values) among the rows of the signed-in user (a nested row: among its parent's
// rows), then every in-where field's old value is compared with the stored value; a row not
// found, or changed since it was read, is refused, the latter with its current values. Only
// in-update fields with a column are written; the owner column is always the signed-in user
// and the link columns of a nested row always its parent's values. Each row runs in a
// savepoint, so a refused row leaves nothing behind. With MaxErrors >= 0 and more refused
// rows than that, the whole transaction is rolled back and the result says so.
#include "platform/data/DataPacket.h"
#include "platform/remoting/RODataParam.h"
#include "server/Sessions.h"
#include "server/WhereParser.h"

#include <QList>
#include <QString>

#include <memory>

namespace svr {

class Database;

struct ProviderField {
  QString name;  // field name in the packet
  data::TFieldType type = data::TFieldType::ftString;
  int size = 0;
  int precision = 0;
  int scale = 0;
  uint16_t flags = data::pfInUpdate | data::pfInWhere;
  // The column of the provider's table; empty for a field read from elsewhere (a join), which
  // is never written, located or filtered on.
  QString column;
  // The expression in the SELECT; empty means M.column.
  QString expr;
};

// A named parameter: rows whose column equals the value.
struct ProviderParam {
  QString name;
  QString column;
  data::TFieldType type = data::TFieldType::ftString;
};

struct Provider;

// A nested detail: the field of type ftDataSet in the parent's packet, the provider of its
// rows, and the link: detail column = parent field, pair by pair.
struct ProviderDetail {
  QString fieldName;
  std::shared_ptr<Provider> provider;
  QList<QPair<QString, QString>> links;  // (parent field name, detail field name)
};

struct Provider {
  QString name;
  QString table;          // the table read and written, under the alias M
  QString joins;          // trusted SQL after "FROM table M", for read-only looked-up fields
  QString orderBy;        // trusted SQL
  QList<ProviderField> fields;
  QList<ProviderDetail> details;  // their fields follow the provider's fields, in this order
  bool whereText = false;         // unnamed string parameters are WHERE texts
  QList<ProviderParam> params;
  // The column that holds the owner's user identifier: reads and applies are restricted to
  // the signed-in user's rows, and inserts fill it. Required for a top-level provider unless
  // shared is set.
  QString ownerColumn;
  // A further trusted condition over M, each "?" bound to the signed-in user's identifier
  // (for tables that belong to a user through another table).
  QString scope;
  bool shared = false;    // rows of every user (reference lists): read-only
  bool readOnly = false;

  // Declaration helpers; each returns the new item for further settings.
  ProviderField& field(const QString& name, data::TFieldType type, int size = 0,
                       uint16_t flags = data::pfInUpdate | data::pfInWhere);
  ProviderField& key(const QString& name, data::TFieldType type, int size = 0);
  ProviderDetail& detail(const QString& fieldName, std::shared_ptr<Provider> provider,
                         QList<QPair<QString, QString>> links);
  ProviderParam& param(const QString& name, const QString& column,
                       data::TFieldType type = data::TFieldType::ftString);

  // The packet's field definitions, nested details included.
  QList<data::TFieldDef> FieldDefs() const;
  // The columns a WHERE text may name: every field with a column.
  QList<WhereColumn> WhereColumns() const;
  // Checks the declaration (keys of a writable provider, links naming fields, owner or
  // shared at the top); throws std::logic_error.
  void Validate(bool topLevel = true) const;
};

// Error codes of refused rows.
enum ApplyErrorCode {
  aeNotFound = 1,      // no such row of this user (deleted, or never this user's)
  aeChanged = 2,       // an in-where field differs from the stored value: current values sent
  aeInvalidValue = 3,  // a value that does not suit its field, or a required field left empty
  aeConstraint = 4,    // the database refused: duplicate key, reference, check
  aeOutOfScope = 5,    // the written row would not belong to the signed-in user
};

// The provider's rows for the parameters. Throws ServerError for parameters it does not take
// (EWhereError for a WHERE text outside the grammar).
data::TDataPacket FetchRecords(Database& db, const Provider& p, const ro::TRODataParams& params,
                               const SessionUser& user);
// The same rows as an encoded packet, written as they are read.
QByteArray FetchRecordsEncoded(Database& db, const Provider& p, const ro::TRODataParams& params,
                               const SessionUser& user);

// Refuses (EProviderError) delta field definitions that do not fit the provider: a field it
// does not have, of another type or twice, a key left out. Called before the delta's rows are
// read, so that a delta cannot make the server build rows of fields nobody declared.
void CheckDeltaFields(const Provider& p, const QList<data::TFieldDef>& fields);

// Applies the delta in one transaction. Throws ServerError for a delta that does not fit the
// provider (unknown fields) or a read-only provider.
data::TApplyResult ApplyDelta(Database& db, const Provider& p, const data::TDelta& delta,
                              int maxErrors, const SessionUser& user);

}  // namespace svr
