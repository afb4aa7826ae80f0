#pragma once
// The versioned schema of the server's SQLite file.
//
// The schema comes in parts: the core tables, the reference lists and each data module keep
// their own list of migrations in their own source file, so a module adds tables without
// touching anybody else's list. A migration is SQL text (any number of statements, run in
// order) and, where SQL is not enough, code that runs after it. Migrations are only ever
// appended: a released migration never changes, a later one alters what an earlier made.
//
// The file records how many migrations of each part it holds (table SCHEMA_PARTS) and, as
// PRAGMA user_version, their sum: the schema version. At start the server compares both with
// what it knows:
//   - the same: nothing to do;
//   - older (a part behind, or absent): the missing migrations run, part by part in the
//     order given, in ONE transaction with the new counts and version; when any of them
//     fails, the file stays exactly as it was and the start fails;
//   - newer (a part ahead, a part this server does not know, or a larger version): the start
//     fails with a message that names both versions, and the file is not touched.
// A file that held no schema version yet (new, or written before versions were kept) also
// gets each part's demo rows, in the same transaction.
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

namespace svr {

class Database;

struct Migration {
  QString sql;                          // statements, run in order; may be empty
  std::function<void(Database&)> code;  // runs after the statements; may be empty
};

struct SchemaPart {
  QString name;  // unique; recorded in the file
  QList<Migration> migrations;
  // Rows for the demonstration (users, cases of the demo users), added to a file that held no
  // schema version yet, after every part's migrations. Written to be run on a file that has
  // rows already (INSERT OR IGNORE).
  std::function<void(Database&)> demo;
};

using Schema = QList<SchemaPart>;

// A file that this server cannot use: written by a newer server, or a failed upgrade.
class SchemaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The version a schema reaches: the number of its migrations.
int SchemaVersion(const Schema& schema);

// Brings the open database to the schema as described above; throws SchemaError. The
// database's path is only used in messages.
void MigrateSchema(Database& db, const Schema& schema, const QString& path);

}  // namespace svr
