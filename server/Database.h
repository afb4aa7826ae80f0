#pragma once
// The server's SQLite storage: one file per data folder (DIR/orlim.db) in WAL mode, with
// foreign keys enforced and a busy timeout, so that another process on the same file (the
// admin command) waits for a writer instead of failing. Opening brings the file to the
// server's schema (server/Schema.h). The server uses one connection, under one lock; every
// connection is set up by openConnection, in one place.
#include "server/Schema.h"

#include <QString>
#include <QVariant>

#include <mutex>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace svr {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

 private:
  // A new connection to the file with the settings every connection needs: busy timeout,
  // WAL, foreign keys, the SQL functions of server/SqlValues.h.
  static sqlite3* openConnection(const QString& path);
  QString path_;
  sqlite3* db_ = nullptr;
  std::mutex lock_;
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
