#include "server/Database.h"

#include "server/Passwords.h"

#include <QDir>

#include <sqlite3.h>

namespace svr {

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
  const QByteArray s = sql.toUtf8();
  if (sqlite3_prepare_v2(db, s.constData(), int(s.size()), &st_, nullptr) != SQLITE_OK)
    throw DbError(std::string("SQL error: ") + sqlite3_errmsg(db) + " in " + s.toStdString());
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
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob64(st_, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
      }
      default: {
        const QByteArray t = v.toString().toUtf8();
        rc = sqlite3_bind_text64(st_, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
      }
    }
  }
  if (rc != SQLITE_OK) throw DbError(std::string("SQL bind error: ") + sqlite3_errmsg(db_));
  return *this;
}

void Statement::bindAll(const QList<QVariant>& values) {
  for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

bool Statement::step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(std::string("SQL error: ") + sqlite3_errmsg(db_));
}

void Statement::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

int Statement::columnCount() const { return sqlite3_column_count(st_); }

QVariant Statement::value(int c) const {
  switch (sqlite3_column_type(st_, c)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st_, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st_, c));
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, c));
      return QVariant(QByteArray(p, sqlite3_column_bytes(st_, c)));
    }
    default: return QVariant(text(c));
  }
}

QString Statement::text(int c) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, c)) : QString();
}

qint64 Statement::integer(int c) const { return sqlite3_column_int64(st_, c); }

Database::Database(const QString& dataDir) {
  if (!QDir().mkpath(dataDir)) throw DbError("cannot create the data folder");
  const QByteArray path = QDir(dataDir).filePath(QStringLiteral("orlim.db")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError("cannot open the database: " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  exec(QStringLiteral("PRAGMA foreign_keys=ON"));
  // Lists are read whole: keep the pages in memory instead of reading them again each time.
  exec(QStringLiteral("PRAGMA cache_size=-65536"));
  exec(QStringLiteral("PRAGMA mmap_size=268435456"));
  createSchema();
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(const QString& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    throw DbError("SQL error: " + msg);
  }
}

namespace {
// Users who may sign in. USERID is what the client sends to Login: the last four characters
// of the holder's national ID followed by the holder's name (certificate and health-insurance
// cards), or a card identifier; e-mail users sign in by EMAIL and password.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS USERS (
  USERID   TEXT PRIMARY KEY,
  USERNAME TEXT NOT NULL,
  KIND     TEXT NOT NULL CHECK (KIND IN ('CDC','NHI','MAIL')),
  EMAIL    TEXT UNIQUE,
  PWHASH   TEXT
);
)SQL";

struct SeedUser {
  const char* id;
  const char* name;
  const char* kind;
  const char* email;
  const char* password;
};

// Demo users. The certificate-card user matches the demo card that the run script makes.
const SeedUser kSeed[] = {
    {"6789王大明", "王大明", "CDC", nullptr, nullptr},
    {"4321陳美玲", "陳美玲", "NHI", nullptr, nullptr},
    {"0002林志豪", "林志豪", "CDC", nullptr, nullptr},
    {"MAIL0001", "張雅婷", "MAIL", "demo@orlim.example", "demo1234"},
};
}  // namespace

void Database::createSchema() {
  exec(QString::fromUtf8(kSchema));
  Statement count(db_, QStringLiteral("SELECT COUNT(*) FROM USERS"));
  count.step();
  if (count.integer(0) > 0) return;
  inTransaction(*this, [&] {
    Statement ins(db_, QStringLiteral(
                           "INSERT INTO USERS (USERID, USERNAME, KIND, EMAIL, PWHASH) VALUES (?,?,?,?,?)"));
    for (const SeedUser& u : kSeed) {
      ins.reset();
      ins.bind(1, QString::fromUtf8(u.id)).bind(2, QString::fromUtf8(u.name))
          .bind(3, QString::fromLatin1(u.kind))
          .bind(4, u.email ? QVariant(QString::fromUtf8(u.email)) : QVariant())
          .bind(5, u.password ? QVariant(HashPassword(QString::fromUtf8(u.password))) : QVariant());
      ins.step();
    }
  });
}

}  // namespace svr
