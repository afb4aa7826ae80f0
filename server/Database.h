#pragma once
// The server's SQLite storage: one file per data folder (DIR/orlim.db) in WAL mode, with
// foreign keys enforced and a busy timeout, so that another process on the same file (the
// admin command) waits for a writer instead of failing. Opening brings the file to the
// server's schema (server/Schema.h). The server writes through one connection, under one
// lock, and reads through a few read-only connections beside it (reader()), which WAL lets
// read while the writer writes; every connection is set up by openConnection, in one place.
//
// Within a StatementBudget every statement a thread runs must end within the budget from its
// first step: SQLite is interrupted past it and the statement fails with DbTimeout, so that
// one request cannot hold a connection and starve the others.
//
// SQLite's heap. The server holds SQLite's memory, all connections together, to a hard limit
// (sqlite3_hard_heap_limit64, set before the database opens): a statement that would need more
// fails with DbOutOfMemory and its request is answered busy. So that what is left of earlier
// requests never takes the room a request needs, each connection caches at most a sixteenth of
// the limit (PageCacheKiB: past that the writer spills the pages it changed to the log instead
// of holding them, and a sort goes to a temporary file), and a reader gives its cache back when
// its lease ends. Between requests the writer keeps its cache, the readers none, and each
// connection its schema and kept statements, some tens of kilobytes. No connection maps the
// file: the pages a map touches would stay resident outside that limit.
#include "server/Schema.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace svr {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A statement SQLite could not run within its heap limit (sqlite3_hard_heap_limit64, which
// the server sets): the request is refused as busy, the server goes on.
class DbOutOfMemory : public DbError {
 public:
  using DbError::DbError;
};

// A statement interrupted because it ran past the StatementBudget of its thread.
class DbTimeout : public DbError {
 public:
  using DbError::DbError;
};

// Throws for a result code of SQLite that is not success: DbOutOfMemory for a shortage of its
// heap, DbTimeout for a statement interrupted past its budget, DbError for anything else.
[[noreturn]] void ThrowDbError(int rc, const std::string& what);

// While it lives, every statement the thread runs has `budget` from its first step.
class StatementBudget {
 public:
  explicit StatementBudget(std::chrono::milliseconds budget);
  ~StatementBudget();
  StatementBudget(const StatementBudget&) = delete;
  StatementBudget& operator=(const StatementBudget&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

// True while the statement this thread is stepping has run past its budget: for the SQL
// functions of the server, whose one call SQLite cannot interrupt, to stop themselves.
bool StatementPastDeadline();

// Column c of the statement's current row as SQLite holds it: null, integer, double, text or
// bytes.
QVariant ColumnValue(sqlite3_stmt* st, int c);

class Statement {
 public:
  Statement(sqlite3* db, const QString& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return st_; }
  // Binds parameter i (1-based): null, integers, doubles, text (UTF-8) and blobs (QByteArray).
  // Text and blobs are bound in place, kept by the statement until the next reset.
  Statement& bind(int i, const QVariant& v);
  // Binds the values to parameters 1, 2, ...
  void bindAll(const QList<QVariant>& values);
  // True while a row is available.
  bool step();
  void reset();
  int columnCount() const;
  QVariant value(int column) const;
  QString text(int column) const;
  qint64 integer(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  std::vector<QByteArray> bound_;  // the bytes of text and blob parameters, until reset
  bool started_ = false;           // stepped since it was prepared or reset
  std::chrono::steady_clock::time_point deadline_;  // set by its first step
};

// Sizes of text and blob values read through blob handles, which position on a row without
// loading its value into SQLite's heap (as a SELECT of the value would): one handle per column,
// moved from row to row. The connection may be inside a transaction (it sees its own writes).
class ValueSizes {
 public:
  explicit ValueSizes(sqlite3* db) : db_(db) {}
  ~ValueSizes();
  ValueSizes(const ValueSizes&) = delete;
  ValueSizes& operator=(const ValueSizes&) = delete;
  // The bytes of the value of that column in that row, which must be text or a blob (its
  // typeof() says so: SQLite answers it without loading the value either); throws DbError.
  int64_t bytes(const QString& table, const QString& column, int64_t rowid);

 private:
  sqlite3* db_;
  QHash<QString, sqlite3_blob*> handles_;
};

class Database;

// A read-only connection lent for a while (one request); given back when the lease ends. Its
// statements are prepared once and kept for later leases.
class ReadLease {
 public:
  ~ReadLease();
  ReadLease(ReadLease&& o) noexcept
      : db_(o.db_), slot_(o.slot_), given_(std::move(o.given_)), more_(std::move(o.more_)), drop_(o.drop_) {
    o.db_ = nullptr;
  }
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;

  sqlite3* handle() const;
  // The statement of this SQL on this connection, reset; prepared on its first use. Asked
  // again within the lease it is another statement of the same SQL (both may be stepping).
  Statement& prepared(const QString& sql);
  // The connection's statements are finalized when the lease ends instead of being kept: a
  // statement keeps the memory of the largest row it read until then (its registers and
  // sorter), which after a large read would stay held outside any budget.
  void dropStatementsAtEnd() { drop_ = true; }

 private:
  friend class Database;
  struct Slot;
  ReadLease(Database* db, Slot* slot) : db_(db), slot_(slot) {}
  Database* db_;
  Slot* slot_;
  std::vector<Statement*> given_;                 // statements this lease has handed out
  std::vector<std::unique_ptr<Statement>> more_;  // second ones of the same SQL, for this lease only
  bool drop_ = false;
};

// How long a statement waits for another connection's write to end before it fails.
constexpr int kBusyTimeoutMs = 10000;

class Database {
 public:
  // Opens (creating when missing) DIR/orlim.db and brings it to the server's schema
  // (ServerSchema(), server/Modules.h). Throws DbError or SchemaError.
  explicit Database(const QString& dataDir);
  // The same with another schema (tests).
  Database(const QString& dataDir, const Schema& schema);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() { return db_; }
  std::mutex& lock() { return lock_; }
  void exec(const QString& sql);
  const QString& path() const { return path_; }

  // The page cache of each connection while it is used, in KiB: a sixteenth of SQLite's hard
  // heap limit, or without a limit 64 MiB for the writer and 8 MiB for a reader.
  static int64_t PageCacheKiB(bool readOnly);

  // A read-only connection beside the writer, for reads that need no lock; waits while all
  // of them are lent.
  ReadLease reader();
  // How many read-only connections there may be (8 unless set): as many as requests can run
  // at once, so that a few long reads never hold the others back.
  void setReaders(int n);

 private:
  friend class ReadLease;
  // A new connection to the file with the settings every connection needs: busy timeout,
  // WAL, foreign keys, the SQL functions of server/SqlValues.h, the statement budget. A
  // read-only one keeps a smaller page cache. None maps the file.
  static sqlite3* openConnection(const QString& path, bool readOnly = false);
  void giveBack(ReadLease::Slot* slot);
  QString path_;
  sqlite3* db_ = nullptr;
  std::mutex lock_;
  std::mutex readersLock_;
  std::condition_variable readerFree_;
  std::vector<std::unique_ptr<ReadLease::Slot>> readers_;  // opened as they are first needed
  std::vector<ReadLease::Slot*> idle_;
  size_t maxReaders_ = 8;
};

// Runs fn inside BEGIN IMMEDIATE ... COMMIT; rolls back when fn throws.
template <typename Fn>
auto inTransaction(Database& db, Fn fn) -> decltype(fn()) {
  db.exec(QStringLiteral("BEGIN IMMEDIATE"));
  try {
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      db.exec(QStringLiteral("COMMIT"));
    } else {
      auto r = fn();
      db.exec(QStringLiteral("COMMIT"));
      return r;
    }
  } catch (...) {
    try { db.exec(QStringLiteral("ROLLBACK")); } catch (...) {}
    throw;
  }
}

}  // namespace svr
