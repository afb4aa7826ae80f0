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
// rows), then every in-where field's old value is compared with the stored value (a blob that
// is not in-where is not even read); a row not
// found, or changed since it was read, is refused, the latter with its current values. Then
// the provider's rules see the row (RowChange) and may refuse it (with its current values) or
// add values of the server's own. Only in-update fields with a column and the values the
// rules set are written; the owner column is always the signed-in user and the link columns
// of a nested row always its parent's values, also when the client sent none. Each row runs
// in a savepoint, so a refused row leaves nothing behind. With MaxErrors >= 0 and more refused
// rows than that, the whole transaction is rolled back and the result says so.
#include "platform/data/DataPacket.h"
#include "platform/remoting/RODataParam.h"
#include "server/ReplyMemory.h"
#include "server/Sessions.h"
#include "server/WhereParser.h"

#include <QBitArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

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
  // The largest value an apply may write, in bytes (blobs; code page 950 bytes for memos);
  // 0: no limit beyond the message's.
  qint64 maxBytes = 0;
};

// A named parameter: rows whose column equals the value.
struct ProviderParam {
  QString name;
  QString column;
  data::TFieldType type = data::TFieldType::ftString;
};

struct Provider;
class RowChange;

// A rule of a provider, asked for every row an apply is about to insert, modify or delete
// (after the row was located and found unchanged since it was read, before anything of it is
// written). It returns a message to refuse the row, or nothing to let it pass; it may set
// values of its own (RowChange::set), which are written with the row.
using RowRule = std::function<std::optional<QString>(RowChange&)>;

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
  // Columns of the table that a WHERE text may name besides the fields' columns.
  QList<QPair<QString, data::TFieldType>> whereOnly;
  // Asked in order; the first refusal refuses the row.
  QList<RowRule> rules;
  // The provider whose read by key returns this provider's rows whole, with their nested rows
  // (a list's case provider); null: this provider itself. An apply measures that read of every
  // top-level row it writes (ReadBounds::caseRead).
  std::shared_ptr<const Provider> wholeRead;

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

// One row of an apply as the provider's rules see it. Values are packet values (DataPacket.h)
// in the provider's field order.
class RowChange {
 public:
  RowChange(data::TUpdateKind kind, const Provider& provider, const SessionUser& user, Database& db,
            const QList<QVariant>& stored, QList<QVariant>& values, QBitArray& writes,
            const Provider* parentProvider, const QList<QVariant>* parentStored, bool parentInserted)
      : kind(kind), provider(provider), user(user), db(db), stored_(stored), values_(values), writes_(writes),
        parentProvider_(parentProvider), parentStored_(parentStored), parentInserted_(parentInserted) {}

  const data::TUpdateKind kind;
  const Provider& provider;
  const SessionUser& user;
  Database& db;  // locked, inside the apply's transaction

  // The field's index; std::logic_error for a field the provider does not declare.
  int index(const QString& field) const;
  // The row as stored when the apply reached it (modify, delete); null for an insert.
  QVariant stored(const QString& field) const;
  // The value the row will hold: the stored value, or the one the apply writes.
  QVariant value(const QString& field) const;
  // True when the apply writes the field with a value that differs from the stored one.
  bool changes(const QString& field) const;
  // The fields the apply writes with values that differ from the stored ones.
  QStringList changedFields() const;
  // Writes the field with the row (a server's own value: any field with a column).
  void set(const QString& field, const QVariant& value);

  // A nested row's parent: its provider, and its values as stored before this apply changed
  // it (for a parent inserted by the same apply: its new values). Null at the top level.
  const Provider* parentProvider() const { return parentProvider_; }
  QVariant parentStored(const QString& field) const;
  bool parentInserted() const { return parentInserted_; }

 private:
  const QList<QVariant>& stored_;
  QList<QVariant>& values_;
  QBitArray& writes_;
  const Provider* parentProvider_;
  const QList<QVariant>* parentStored_;
  bool parentInserted_;
};

// Error codes of refused rows.
enum ApplyErrorCode {
  aeNotFound = 1,      // no such row of this user (deleted, or never this user's)
  aeChanged = 2,       // an in-where field differs from the stored value: current values sent
  aeInvalidValue = 3,  // a value that does not suit its field, or a required field left empty
  aeConstraint = 4,    // the database refused: duplicate key, reference, check
  aeOutOfScope = 5,    // the written row would not belong to the signed-in user
  aeRefused = 6,       // a rule of the provider refused it: current values sent when stored
};

// The provider's rows for the parameters. Throws ServerError for parameters it does not take
// (EWhereError for a WHERE text outside the grammar).
data::TDataPacket FetchRecords(Database& db, const Provider& p, const ro::TRODataParams& params,
                               const SessionUser& user);
// The same rows as an encoded packet, written as they are read. With `building`, what each
// row takes (its texts as SQLite holds them and as the packet does, its files in the packet)
// is taken before the row is written: a reply past the server's budget is refused with
// EServerBusy while it is read, not once it is built.
QByteArray FetchRecordsEncoded(Database& db, const Provider& p, const ro::TRODataParams& params,
                               const SessionUser& user, ReplyMemory::Held* building = nullptr);

// Refuses (EProviderError) delta field definitions that do not fit the provider: a field it
// does not have, of another type or twice, a key left out. Called before the delta's rows are
// read, so that a delta cannot make the server build rows of fields nobody declared.
void CheckDeltaFields(const Provider& p, const QList<data::TFieldDef>& fields);

// What one read may return, for an apply that stores nothing its reads could not return
// (0: no bound).
struct ReadBounds {
  // The most bytes of texts (as SQLite stores them) one row may hold so that a read of it alone
  // returns it and a save of it is stored: within the largest reply, counted as a read counts a
  // row, and within three eighths of SQLite's heap limit (a rename holds the texts twice there).
  int64_t rowTexts = 0;
  // The most that a read by key of one top-level row, its nested rows included, may take of the
  // reply's memory (ReadCost).
  int64_t caseRead = 0;
};
// The bounds of the reads of a server whose largest reply is `largestReply`
// (ReplyMemory::Largest): the rest of a reply (the request, the message around the packet) takes
// less than a small request's share.
ReadBounds ReadBoundsFor(int64_t largestReply);

// What a read by `p` of the row at `rowid` of its table, its nested rows included, takes of the
// reply's memory at its most, as FetchRecordsEncoded counts it: each row as it is read (its texts
// twice, and for a large row the room to encode them; each stored file once), or the packet it
// builds and the room to encode it, whichever is more. Measured without holding a value of any
// length in SQLite's heap: memos and files are sized through blob handles. The connection may be
// inside a transaction (the apply's own, which sees its own writes).
int64_t ReadCost(sqlite3* db, const Provider& p, int64_t rowid);

// The refusal of a save that would leave a case past what its read returns.
extern const char* const kCasePastOneRead;

// Applies the delta in one transaction. Throws ServerError for a delta that does not fit the
// provider (unknown fields) or a read-only provider. With bounds, the server stores nothing that
// its reads could not return: a row that writes a value of any length (a memo) and would then
// hold more than bounds.rowTexts bytes of texts is refused, and a top-level row that, once it and
// its nested rows are written, a read by key (Provider::wholeRead) could not return is refused
// with kCasePastOneRead and leaves nothing behind, its nested rows included.
data::TApplyResult ApplyDelta(Database& db, const Provider& p, const data::TDelta& delta,
                              int maxErrors, const SessionUser& user, const ReadBounds& bounds = {});

}  // namespace svr
