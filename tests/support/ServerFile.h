#pragma once
// The database file of a running test server, read and written beside it with a connection
// of its own: arranging rows the client cannot make (a case in a given state) and reading
// back what the server stored. Values are bound as text, a QByteArray as a blob, an invalid
// QVariant as null; rows come back as variants (text, integer, real, bytes or null).
#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include "tests/support/ServerProcess.h"

namespace serverfile {

using Row = QList<QVariant>;

// Runs sql with the values bound in order; every row of its result.
inline QList<Row> Query(const ServerProcess& server, const QString& sql, const QList<QVariant>& values = {}) {
  QList<Row> rows;
  sqlite3* db = nullptr;
  const QByteArray path = QDir(server.dataDir()).filePath(QStringLiteral("orlim.db")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
    for (int i = 0; i < values.size(); ++i) {
      const QVariant& v = values[i];
      if (!v.isValid()) {
        sqlite3_bind_null(st, i + 1);
      } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
      } else {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
      }
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_NULL: row << QVariant(); break;
          case SQLITE_INTEGER: row << QVariant(qlonglong(sqlite3_column_int64(st, c))); break;
          case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, c)); break;
          case SQLITE_BLOB:
            row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
            break;
          default:
            row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                              sqlite3_column_bytes(st, c)));
        }
      }
      rows << row;
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// The first column of the first row (null when there is none).
inline QVariant Value(const ServerProcess& server, const QString& sql, const QList<QVariant>& values = {}) {
  const QList<Row> rows = Query(server, sql, values);
  return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

}  // namespace serverfile
