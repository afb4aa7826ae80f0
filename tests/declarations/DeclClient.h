#pragma once
// A client of the two declaration modules against a real OrlimMSvr: the shared message and
// channel, one connection per module, a signed-in demo user; refused rows are collected
// instead of asked about; the bureau's steps run as "OrlimMSvr admin" on the server's folder.
#include "declarations/uCGMRM_CDS.h"
#include "declarations/uCHMRM_CDS.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/ServerProcess.h"

#include <QProcess>
#include <QStringList>
#include <QUuid>

#include <sqlite3.h>

namespace decltest {

inline QString U(const char* s) { return QString::fromUtf8(s); }

// Demo users of every new data folder.
inline const QString kWang = U("6789王大明");
inline const QString kChen = U("4321陳美玲");

inline QString NewKey() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

struct Client {
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  QObject window;
  TCGMRMDataSnapConnection* cgm = nullptr;
  TCHMRMDataSnapConnection* chm = nullptr;

  Client(const ServerProcess& server, const QString& user) {
    channel.TargetURL = server.declarationUrl();
    cgm = ui::create<TCGMRMDataSnapConnection>(&window, &message, &channel);
    chm = ui::create<TCHMRMDataSnapConnection>(&window, &message, &channel);
    CGLibrary::CoCGService::Create(&message, &channel)->Login(user, user.mid(4));
  }
};

// The messages of the rows the server refused during the applies of cds (each refused row is
// cancelled).
inline QStringList* CollectRefusals(TBaseGenCDS* cds) {
  auto* messages = new QStringList;
  QObject::connect(cds, &QObject::destroyed, [messages] { delete messages; });
  cds->ClientDataSet()->OnReconcileError = [messages](data::TClientDataSet*, data::EReconcileError& e,
                                                      data::TUpdateKind, data::TReconcileAction& action) {
    messages->append(e.Message());
    action = data::raCancel;
  };
  return messages;
}

struct AdminRun {
  int code = -1;
  QString out, err;
};

inline AdminRun Admin(const ServerProcess& server, const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(ORLIM_SERVER_BIN), QStringList{U("admin"), U("--data"), server.dataDir()} + args);
  AdminRun r;
  if (!p.waitForFinished(60000)) return r;
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// Counts rows of the server's file with its own connection (read-only, beside the server).
inline int CountRows(const ServerProcess& server, const QString& sql, const QString& key) {
  sqlite3* db = nullptr;
  const QByteArray path = (server.dataDir() + U("/orlim.db")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* st = nullptr;
  const QByteArray q = sql.toUtf8();
  int n = -1;
  if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) == SQLITE_OK) {
    const QByteArray k = key.toUtf8();
    sqlite3_bind_text(st, 1, k.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

}  // namespace decltest
