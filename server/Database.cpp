#include "server/Database.h"

#include "server/Modules.h"
#include "server/SqlValues.h"

#include <QDir>

#include <algorithm>
#include <utility>

#include <sqlite3.h>

namespace svr {

namespace {

using Clock = std::chrono::steady_clock;

// The statement budget of this thread (zero: none), and the deadline of the statement the
// thread is stepping now (none between steps: BEGIN, COMMIT and the like are never cut off).
thread_local std::chrono::milliseconds tBudget{0};
thread_local Clock::time_point tDeadline = Clock::time_point::max();

// Called by SQLite every few thousand steps of a statement: non-zero interrupts it.
int pastDeadline(void*) { return Clock::now() > tDeadline ? 1 : 0; }

}  // namespace

bool StatementPastDeadline() { return pastDeadline(nullptr) != 0; }

void ThrowDbError(int rc, const std::string& what) {
  // A shortage of SQLite's heap may strike wherever SQLite allocates: opening a connection,
  // preparing, binding or stepping a statement, opening a blob handle. Each of them is the
  // same transient shortage, which its request answers as busy, never a database failure.
  if ((rc & 0xFF) == SQLITE_NOMEM) throw DbOutOfMemory(what + ": out of memory within the heap limit");
  if ((rc & 0xFF) == SQLITE_INTERRUPT) throw DbTimeout(what + ": past its time budget");
  throw DbError(what);
}

StatementBudget::StatementBudget(std::chrono::milliseconds budget) : previous_(tBudget) { tBudget = budget; }
StatementBudget::~StatementBudget() { tBudget = previous_; }

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
  const QByteArray s = sql.toUtf8();
  if (const int rc = sqlite3_prepare_v2(db, s.constData(), int(s.size()), &st_, nullptr); rc != SQLITE_OK)
    ThrowDbError(rc, std::string("SQL error: ") + sqlite3_errmsg(db) + " in " + s.toStdString());
}

Statement::~Statement() { sqlite3_finalize(st_); }

Statement& Statement::bind(int i, const QVariant& v) {
  int rc = SQLITE_OK;
  if (v.isNull()) {
    rc = sqlite3_bind_null(st_, i);
  } else {
    switch (v.typeId()) {
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong: rc = sqlite3_bind_int64(st_, i, v.toLongLong()); break;
      case QMetaType::Double:
      case QMetaType::Float: rc = sqlite3_bind_double(st_, i, v.toDouble()); break;
      case QMetaType::QByteArray: {
        // shares the caller's bytes: no copy of a large file
        bound_.push_back(v.toByteArray());
        const QByteArray& b = bound_.back();
        rc = sqlite3_bind_blob64(st_, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_STATIC);
        break;
      }
      default: {
        bound_.push_back(v.toString().toUtf8());
        const QByteArray& t = bound_.back();
        rc = sqlite3_bind_text64(st_, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_STATIC, SQLITE_UTF8);
      }
    }
  }
  if (rc != SQLITE_OK) ThrowDbError(rc, std::string("SQL bind error: ") + sqlite3_errmsg(db_));
  return *this;
}

void Statement::bindAll(const QList<QVariant>& values) {
  for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

bool Statement::step() {
  if (!started_) {
    started_ = true;
    deadline_ = tBudget.count() > 0 ? Clock::now() + tBudget : Clock::time_point::max();
  }
  // A nested statement stepped between two rows of this one has a deadline of its own.
  const Clock::time_point outer = std::exchange(tDeadline, deadline_);
  const int rc = sqlite3_step(st_);
  tDeadline = outer;
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  ThrowDbError(rc, std::string("SQL error: ") + sqlite3_errmsg(db_));
}

void Statement::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
  bound_.clear();
  started_ = false;
}

int Statement::columnCount() const { return sqlite3_column_count(st_); }

QVariant Statement::value(int c) const { return ColumnValue(st_, c); }

QVariant ColumnValue(sqlite3_stmt* st, int c) {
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
      return p ? QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c))) : QVariant(QString());
    }
  }
}

QString Statement::text(int c) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, c)) : QString();
}

qint64 Statement::integer(int c) const { return sqlite3_column_int64(st_, c); }

ValueSizes::~ValueSizes() {
  for (sqlite3_blob* b : std::as_const(handles_)) sqlite3_blob_close(b);
}

int64_t ValueSizes::bytes(const QString& table, const QString& column, int64_t rowid) {
  sqlite3_blob*& b = handles_[table + QLatin1Char('.') + column];
  int rc = SQLITE_OK;
  if (b) {
    rc = sqlite3_blob_reopen(b, rowid);
  } else {
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    rc = sqlite3_blob_open(db_, "main", t.constData(), c.constData(), rowid, 0, &b);
  }
  if (rc != SQLITE_OK)
    ThrowDbError(rc, "sizing a value of " + table.toStdString() + "." + column.toStdString() + ": " + sqlite3_errmsg(db_));
  return sqlite3_blob_bytes(b);
}

sqlite3* Database::openConnection(const QString& path, bool readOnly) {
  sqlite3* db = nullptr;
  const QByteArray p = path.toUtf8();
  const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (const int rc = sqlite3_open_v2(p.constData(), &db, mode | SQLITE_OPEN_NOMUTEX, nullptr); rc != SQLITE_OK) {
    // Without the memory for a connection SQLite gives none back at all.
    const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    ThrowDbError(db ? rc : SQLITE_NOMEM, "cannot open the database " + p.toStdString() + ": " + msg);
  }
  auto run = [db](const char* sql) {
    char* err = nullptr;
    if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
      const std::string msg = err ? err : "unknown";
      sqlite3_free(err);
      sqlite3_close(db);
      ThrowDbError(rc, "cannot set up the database: " + msg);
    }
  };
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_progress_handler(db, 4000, &pastDeadline, nullptr);
  // The writer has made the file WAL. No connection maps the file: every page of it a map
  // touched would stay resident beside the budgeted caches (a file of some hundred megabytes
  // read once took the process past a small --memory-mb), and the system's own cache keeps
  // reading it again cheap.
  if (!readOnly) {
    run("PRAGMA journal_mode=WAL");
    run("PRAGMA foreign_keys=ON");
  }
  run("PRAGMA mmap_size=0");
  run(QStringLiteral("PRAGMA cache_size=-%1").arg(PageCacheKiB(readOnly)).toUtf8().constData());
  RegisterSqlFunctions(db);
  return db;
}

struct ReadLease::Slot {
  sqlite3* db = nullptr;
  QHash<QString, std::shared_ptr<Statement>> statements;
  ~Slot() {
    statements.clear();
    sqlite3_close(db);
  }
};

ReadLease::~ReadLease() {
  if (!db_) return;
  // A statement left in the middle of its rows would hold its snapshot of the file.
  for (Statement* st : given_) st->reset();
  more_.clear();
  if (drop_) slot_->statements.clear();
  // Between requests a reader keeps no pages (Database.h: SQLite's heap).
  sqlite3_db_release_memory(slot_->db);
  db_->giveBack(slot_);
}

sqlite3* ReadLease::handle() const { return slot_->db; }

Statement& ReadLease::prepared(const QString& sql) {
  auto it = slot_->statements.find(sql);
  if (it == slot_->statements.end()) it = slot_->statements.insert(sql, std::make_shared<Statement>(slot_->db, sql));
  Statement* st = it->get();
  if (std::find(given_.begin(), given_.end(), st) != given_.end()) {
    more_.push_back(std::make_unique<Statement>(slot_->db, sql));
    st = more_.back().get();
  }
  st->reset();
  given_.push_back(st);
  return *st;
}

int64_t Database::PageCacheKiB(bool readOnly) {
  const sqlite3_int64 heap = sqlite3_hard_heap_limit64(-1);
  if (heap > 0) return std::max<int64_t>(heap / 16 / 1024, 64);
  return readOnly ? 8192 : 65536;
}

ReadLease Database::reader() {
  std::unique_lock<std::mutex> g(readersLock_);
  if (idle_.empty() && readers_.size() < maxReaders_) {
    auto slot = std::make_unique<ReadLease::Slot>();
    slot->db = openConnection(path_, true);
    idle_.push_back(slot.get());
    readers_.push_back(std::move(slot));
  }
  readerFree_.wait(g, [&] { return !idle_.empty(); });
  ReadLease::Slot* slot = idle_.back();
  idle_.pop_back();
  // Statements of conditions that came once are not kept for ever.
  if (slot->statements.size() > 64) slot->statements.clear();
  return ReadLease(this, slot);
}

void Database::setReaders(int n) {
  std::lock_guard<std::mutex> g(readersLock_);
  maxReaders_ = size_t(std::max(1, n));
}

void Database::giveBack(ReadLease::Slot* slot) {
  {
    std::lock_guard<std::mutex> g(readersLock_);
    idle_.push_back(slot);
  }
  readerFree_.notify_one();
}

Database::Database(const QString& dataDir) : Database(dataDir, ServerSchema()) {}

Database::Database(const QString& dataDir, const Schema& schema) {
  if (!QDir().mkpath(dataDir)) throw DbError("cannot create the data folder " + dataDir.toStdString());
  path_ = QDir(dataDir).filePath(QStringLiteral("orlim.db"));
  db_ = openConnection(path_);
  try {
    MigrateSchema(*this, schema, path_);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Database::~Database() {
  readers_.clear();
  sqlite3_close(db_);
}

void Database::exec(const QString& sql) {
  char* err = nullptr;
  if (const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
    const std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    ThrowDbError(rc, "SQL error: " + msg);
  }
}

}  // namespace svr
