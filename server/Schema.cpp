/*
 * Brings an SQLite file up to a schema made of named parts, each with its own list of migrations.
 * MigrateSchema first checks the part names. Then, inside one immediate transaction, it reads
 * user_version and the SCHEMA_PARTS counts and refuses a file that is newer. It runs each part's
 * missing migrations from its stored count on, rewrites the counts and the version, and adds demo
 * rows when the stored version was 0. Any exception rolls the transaction back and is thrown
 * again; SchemaVersion gives the sum that user_version is set to.
 */
#include "server/Schema.h"

#include "server/Database.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

namespace svr {

// Parts with 3 and 2 migrations give version 5.
int SchemaVersion(const Schema& schema) {
  int n = 0;
  for (const SchemaPart& part : schema) n += int(part.migrations.size());
  return n;
}

namespace {

// The first column of the first row, or 0 when there is no row.
qint64 scalar(Database& db, const QString& sql) {
  Statement st(db.handle(), sql);
  return st.step() ? st.integer(0) : 0;
}

// The migrations of each part that the file holds.
QHash<QString, int> storedParts(Database& db) {
  QHash<QString, int> out;
  // A file without SCHEMA_PARTS gives an empty hash, so every part starts from its first
  // migration.
  if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'SCHEMA_PARTS'")) == 0)
    return out;
  Statement st(db.handle(), QStringLiteral("SELECT NAME, STEPS FROM SCHEMA_PARTS"));
  while (st.step()) out.insert(st.text(0), int(st.integer(1)));
  return out;
}

// The entries are sorted because the order of a QHash is arbitrary.
QString describe(const QHash<QString, int>& parts) {
  QStringList items;
  for (auto it = parts.cbegin(); it != parts.cend(); ++it) items << it.key() + QLatin1Char(' ') + QString::number(it.value());
  items.sort();
  return items.join(QStringLiteral(", "));
}

}  // namespace

void MigrateSchema(Database& db, const Schema& schema, const QString& path) {
  QSet<QString> names;
  for (const SchemaPart& part : schema) {
    // Two parts with one name would share a single SCHEMA_PARTS row.
    if (part.name.isEmpty() || names.contains(part.name))
      throw std::logic_error("schema part without a name or named twice: " + part.name.toStdString());
    names.insert(part.name);
  }

  const int known = SchemaVersion(schema);
  // Everything is read and written under one write lock, so two servers starting on the same
  // folder upgrade it once.
  db.exec(QStringLiteral("BEGIN IMMEDIATE"));
  try {
    const int version = int(scalar(db, QStringLiteral("PRAGMA user_version")));
    const QHash<QString, int> stored = storedParts(db);

    QStringList newer;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
      // -1 for a part this server does not know, so any stored count (0 or more) marks it as
      // newer.
      int mine = -1;
      for (const SchemaPart& part : schema)
        if (part.name == it.key()) mine = int(part.migrations.size());
      if (it.value() > mine) newer << it.key();
    }
    if (version > known || !newer.isEmpty())
      throw SchemaError(QStringLiteral("the database %1 has schema version %2 (%3), newer than this OrlimMSvr "
                                       "knows (version %4): start the OrlimMSvr that wrote it, or a later one")
                            .arg(path)
                            .arg(version)
                            .arg(describe(stored))
                            .arg(known)
                            .toStdString());

    bool changed = false;
    for (const SchemaPart& part : schema) {
      // A part stored with 1 of its 3 migrations runs those at indexes 1 and 2; an absent part
      // runs all of them.
      const int have = stored.value(part.name, 0);
      for (int i = have; i < part.migrations.size(); ++i) {
        const Migration& m = part.migrations[i];
        try {
          if (!m.sql.isEmpty()) db.exec(m.sql);
          if (m.code) m.code(db);
        } catch (const std::exception& e) {
          // The message counts migrations from 1.
          throw SchemaError(QStringLiteral("cannot upgrade the database %1: migration %2 of %3 failed: %4")
                                .arg(path)
                                .arg(i + 1)
                                .arg(part.name, QString::fromUtf8(e.what()))
                                .toStdString());
        }
        changed = true;
      }
    }
    // The counts are also rewritten when no migration ran but user_version differs, such as on a
    // file whose parts are current but whose version is 0.
    if (changed || version != known) {
      db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SCHEMA_PARTS (NAME TEXT PRIMARY KEY, STEPS INTEGER NOT NULL)"));
      Statement put(db.handle(), QStringLiteral("INSERT OR REPLACE INTO SCHEMA_PARTS (NAME, STEPS) VALUES (?, ?)"));
      for (const SchemaPart& part : schema) {
        // The same prepared statement is reused, so it is reset before each new bind.
        put.reset();
        put.bind(1, part.name).bind(2, int(part.migrations.size()));
        put.step();
      }
      // `version` is the value read before the update, so the demo rows go only into a file that
      // held no version.
      if (version == 0) {
        for (const SchemaPart& part : schema) {
          if (!part.demo) continue;
          try {
            part.demo(db);
          } catch (const std::exception& e) {
            throw SchemaError(QStringLiteral("cannot add the demo rows of %1 to %2: %3")
                                  .arg(part.name, path, QString::fromUtf8(e.what()))
                                  .toStdString());
          }
        }
      }
      db.exec(QStringLiteral("PRAGMA user_version = %1").arg(known));
    }
    db.exec(QStringLiteral("COMMIT"));
  } catch (...) {
    // A failing ROLLBACK is swallowed so that the first exception is the one passed on.
    try { db.exec(QStringLiteral("ROLLBACK")); } catch (...) {}
    throw;
  }
}

}  // namespace svr
