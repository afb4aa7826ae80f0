// The inspection module of a local OrlimMSvr under the two loads its users make.
//
// BM_CCMList: 100,000 cases of 1,000 other users and 500 of the signed-in user; the user's
// list with the condition a freshly opened window sends (M.IBSTATUS <> '已受理') opened as
// the case window opens it (TCCMListCDS over the remote connection), beside the same SELECT
// (the provider's, joins and collation included) run straight in sqlite3 on the file in the
// same run. Counters: remote_ms, direct_ms, ratio (goal: at most 2), rows.
//
// BM_CCMBigCase: one case with 61 pages and 20 attachments of 1 MiB each. open_ms: the case
// with its pages and attachment rows, then each file's content; apply_ms: every page's values
// changed and applied with the case, then each file's content replaced and applied. Peak
// resident memory of this process and of the server (client_peak_MB, server_peak_MB; the
// server's includes the SQLite page cache and the mapped file), and the most resident memory
// each side took for one file's round trip beyond what it held before (client_file_MB,
// server_file_MB: a 1 MiB file held twice at once is 2). Resident memory also holds what the
// allocator keeps after a free and pages SQLite maps, so the heap in use is counted too, by
// allocator functions of our own in both processes (HeapCount.h; the server's preloaded): for
// one file's round trip, the most heap in use beyond what was in use before, in multiples of
// the file, while its data set fetches it (client_fetch_x, server_fetch_x: the request, the
// reply and everything decoded) and while the replaced file is applied (client_apply_x,
// server_apply_x). When the apply starts the client's data set holds the file as read and
// its replacement (made before the mark), so the replacement is held once plus client_apply_x
// while it is applied. The figures count deflate's working memory (about 256 KiB for each
// thread deflating a large body) and, on the server, SQLite's page cache.
#include "inspection/uCCMRM_CDS.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/remoting/RODataModule.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/InspectionModule.h"
#include "server/SqlValues.h"
#include "shell/CGLibrary_Intf.h"
#include "bench/server/HeapCount.h"
#include "bench/server/ProcessMemory.h"
#include "tests/support/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

namespace {

using clock_type = std::chrono::steady_clock;

QString U(const char* s) { return QString::fromUtf8(s); }

const QString kUser = U("6789王大明");

using benchmem::peakMiB;
using benchmem::resetPeak;
using benchmem::rssMiB;
double ms(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

QString dbPath(const ServerProcess& s) { return QDir(s.dataDir()).filePath(QStringLiteral("orlim.db")); }

sqlite3* openFile(const ServerProcess& s) {
  sqlite3* db = nullptr;
  // one thread uses it: no locking on each call, as the server opens its connection
  sqlite3_open_v2(dbPath(s).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_busy_timeout(db, 10000);
  svr::RegisterSqlFunctions(db);
  return db;
}

void exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void bindText(sqlite3_stmt* st, int i, const QString& s) {
  const QByteArray b = s.toUtf8();
  sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

QString key(int family, int n) { return U("{B0000000-0000-4000-%1-%2}").arg(family, 4, 10, QLatin1Char('0')).arg(n, 12, 10, QLatin1Char('0')); }

struct Client {
  ServerProcess server;
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  QObject window;
  TCCMRMDataSnapConnection* con = nullptr;
  Client() {
    channel.TargetURL = server.declarationUrl();
    CGLibrary::CoCGService::Create(&message, &channel)->Login(kUser, kUser.mid(4));
    con = ui::create<TCCMRMDataSnapConnection>(&window, &message, &channel);
  }
};

const char* const kStatuses[] = {"編輯中", "申報中", "待簽章", "已受理", "已退件"};

// 100,000 cases of others, then 500 of the user, spread over the statuses.
void fillCases(sqlite3* db) {
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS, USERCCMID, MNAME, SBMNAME, SBMADDR, S103, STATUS, "
                     "FMETHOD, BUFLOOR, BDFLOOR, CCMFLOOR, IYEAR, ISEQ, CDATE, IBCOMPID) "
                     "VALUES (?,?,?,?,?,?,?,?,'符合','各項設備經檢修均符合規定。','12','2','地上1至12層','2024','上半年',?,'C0000001')",
                     -1, &st, nullptr);
  for (int i = 0; i < 100500; ++i) {
    const bool mine = i >= 100000;
    bindText(st, 1, key(1, i));
    bindText(st, 2, mine ? kUser : U("%1其他人%2").arg(1000 + i % 1000).arg(i % 1000));
    bindText(st, 3, U(kStatuses[i % 5]));
    bindText(st, 4, U("N-%1").arg(i));
    bindText(st, 5, U("管理權人%1").arg(i % 97));
    bindText(st, 6, U("澄岳商業大樓第%1棟").arg(i));
    bindText(st, 7, U("澄岳市中正區中山路一段%1號").arg(i));
    bindText(st, 8, U("101"));
    if (i % 5) bindText(st, 9, U("2024-03-%1 10:15:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
    else sqlite3_bind_null(st, 9);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
}

// The list provider's statement (server/InspectionModule.cpp) for the window's condition.
const char* kListSql =
    "SELECT M.USERCCMID, M.CCMID, M.IBSTATUS, M.IYEAR, M.ISEQ, M.MNAME, M.SBMNAME, M.SBMADDR, S.S103NAME, "
    "M.STATUS, M.FMETHOD, M.BUFLOOR, M.BDFLOOR, M.CCMFLOOR, M.CDATE, M.ADATE, M.IBRESULT, M.IBSUBUSERID, "
    "US.USERNAME, M.IBUSERID, UB.USERNAME, M.IBCOMPID, C.IBCOMPNAME, M.USERNAME, M.USERID, M.M1ED, M.M2ED "
    "FROM CCM M LEFT JOIN S103 S ON S.S103 = M.S103 LEFT JOIN USERS UB ON UB.USERID = M.IBUSERID "
    "LEFT JOIN USERS US ON US.USERID = M.IBSUBUSERID LEFT JOIN CCMCOMP C ON C.IBCOMPID = M.IBCOMPID "
    "WHERE M.IBUSERID = ? AND (M.IBSTATUS COLLATE CP950 <> ?) "
    "ORDER BY M.CDATE IS NOT NULL, M.CDATE DESC, M.USERCCMID, M.CCMID";

int directList(sqlite3* db, std::vector<QList<QVariant>>& out) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kListSql, -1, &st, nullptr);
  bindText(st, 1, kUser);
  bindText(st, 2, U("已受理"));
  out.clear();
  while (sqlite3_step(st) == SQLITE_ROW) {
    QList<QVariant> row;
    row.reserve(27);
    for (int c = 0; c < 27; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL: row.append(QVariant()); break;
        case SQLITE_INTEGER: row.append(QVariant(qlonglong(sqlite3_column_int64(st, c)))); break;
        default:
          row.append(QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                sqlite3_column_bytes(st, c))));
      }
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return int(out.size());
}

void BM_CCMList(benchmark::State& state) {
  Client c;
  sqlite3* db = openFile(c.server);
  fillCases(db);
  TCCMListCDS* list = ui::create<TCCMListCDS>(c.con);
  list->SetParamCondition(U("M.IBSTATUS <> '已受理'"));
  std::vector<QList<QVariant>> direct;
  directList(db, direct);  // warm the page cache
  list->Open();            // and the connection
  const int expected = list->RecordCount();
  list->Close();
  clock_type::duration remote{}, straight{}, request{};
  ro::TRODataModuleClient module(&c.message, &c.channel, U("ICCMRM"));
  const ro::TRODataParams params = ro::ToDataParams(list->Params());
  for (auto _ : state) {
    auto r0 = clock_type::now();
    benchmark::DoNotOptimize(module.GetRecordsBytes(U("pCCMList"), params));
    request += clock_type::now() - r0;
    auto t0 = clock_type::now();
    list->Open();
    auto t1 = clock_type::now();
    if (list->RecordCount() != expected) state.SkipWithError("wrong row count");
    list->Close();
    auto t2 = clock_type::now();
    if (directList(db, direct) != expected) state.SkipWithError("wrong direct row count");
    auto t3 = clock_type::now();
    remote += t1 - t0;
    straight += t3 - t2;
  }
  sqlite3_close(db);
  const double n = double(state.iterations());
  state.counters["rows"] = expected;
  state.counters["remote_ms"] = ms(remote) / n;
  state.counters["direct_ms"] = ms(straight) / n;
  state.counters["request_ms"] = ms(request) / n;
  state.counters["ratio"] = ms(remote) / ms(straight);
}

// The server's share of the list request, in this process and without HTTP: the dispatcher
// answers the request bytes (the SELECT, the packet, the message, its compression).
void BM_CCMListServerAnswer(benchmark::State& state) {
  Client c;
  {
    sqlite3* db = openFile(c.server);
    fillCases(db);
    sqlite3_close(db);
  }
  svr::Database db(c.server.dataDir());
  svr::Sessions sessions;
  svr::Dispatcher dispatcher(sessions, true);
  svr::RegisterInspectionModule(dispatcher, db);
  const QUuid client = QUuid::createUuid();
  sessions.signIn(client, {kUser, kUser.mid(4)});
  ro::MessageData req;
  req.clientId = client;
  req.library = QStringLiteral("CGLibrary");
  req.interfaceName = QStringLiteral("ICCMRM");
  req.operation = QStringLiteral("GetRecords");
  req.params = {{QStringLiteral("ProviderName"), ro::Value::ansi(QStringLiteral("pCCMList"))},
                {QStringLiteral("Params"), ro::EncodeDataParams({ro::StringParam({}, U("M.IBSTATUS <> '已受理'"))})}};
  const QByteArray bytes = ro::EncodeMessage(req);
  for (auto _ : state) benchmark::DoNotOptimize(dispatcher.handle(bytes));
}

constexpr int kPages = 61;
constexpr int kFiles = 20;
constexpr int kFileBytes = 1048576;

// A page's values: a few hundred lines of the stored format.
QString pageValues(int kind, int round) {
  QStringList lines;
  for (int e = 1; e <= 300; ++e) lines << U("%1=第%2頁第%3格%4").arg(e).arg(kind).arg(e).arg(round);
  lines.sort();
  return lines.join(U("\r\n")) + U("\r\n");
}

// A picture's worth of bytes that do not compress, different for each round.
QByteArray fileBytes(int round) {
  QByteArray b(kFileBytes, Qt::Uninitialized);
  quint32 x = 2463534242u + quint32(round);
  for (char& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return b;
}

void fillBigCase(sqlite3* db, const QString& id) {
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS, MID, MNAME, SBMNAME) VALUES (?,?,'編輯中','A123456789','王大明','大案件')",
                     -1, &st, nullptr);
  bindText(st, 1, id);
  bindText(st, 2, kUser);
  sqlite3_step(st);
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA) VALUES (?,?,?,?)", -1, &st, nullptr);
  for (int k = 1; k <= kPages; ++k) {
    bindText(st, 1, key(2, k));
    bindText(st, 2, id);
    bindText(st, 3, QString::number(k));
    bindText(st, 4, pageValues(k, 0));
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_stmt* att = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO CCMATTS (CCMATTSID, CCMID, CCMSEQ, CCMATTSKIND, FILENAME, EXT) VALUES (?,?,?,'31',?,'jpg')",
                     -1, &att, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO CCMFILES (CCMGUID, OWNERID, CCMFILE) VALUES (?,?,?)", -1, &st, nullptr);
  const QByteArray bytes = fileBytes(0);
  for (int f = 1; f <= kFiles; ++f) {
    bindText(att, 1, key(3, f));
    bindText(att, 2, id);
    bindText(att, 3, QString::number(f));
    bindText(att, 4, U("照片%1").arg(f));
    sqlite3_step(att);
    sqlite3_reset(att);
    bindText(st, 1, key(3, f));
    bindText(st, 2, kUser);
    sqlite3_bind_blob(st, 3, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(att);
  sqlite3_finalize(st);
  exec(db, "COMMIT");
}

// The heap in use in this process and in the server, and its peak since the last mark.
struct HeapWatch {
  QString file = QDir::temp().filePath(QStringLiteral("orlim-heap-%1").arg(QCoreApplication::applicationPid()));
  heapcount::Counters* server = nullptr;
  int64_t clientBefore = 0, serverBefore = 0;
  // Servers started from now on count their heap into the file.
  HeapWatch() {
    server = heapcount::MapFile(QFile::encodeName(file).constData());
    qputenv("HEAP_COUNT_FILE", QFile::encodeName(file));
    qputenv("LD_PRELOAD", HEAPCOUNT_LIBRARY);
  }
  ~HeapWatch() { QFile::remove(file); }
  // The servers started later count nothing.
  void started() {
    qunsetenv("LD_PRELOAD");
    qunsetenv("HEAP_COUNT_FILE");
  }
  void mark() {
    heapcount::Own().resetPeak();
    server->resetPeak();
    clientBefore = heapcount::Own().current.load();
    serverBefore = server->current.load();
  }
  // The most heap in use since the mark beyond what was in use at it, in multiples of n bytes.
  double client(int64_t n) const { return double(heapcount::Own().peak.load() - clientBefore) / double(n); }
  double serverPart(int64_t n) const { return double(server->peak.load() - serverBefore) / double(n); }
};

void BM_CCMBigCase(benchmark::State& state) {
  HeapWatch heap;
  Client c;
  heap.started();
  const QString id = key(9, 1);
  {
    sqlite3* db = openFile(c.server);
    fillBigCase(db, id);
    sqlite3_close(db);
  }
  const qint64 self = QCoreApplication::applicationPid();
  const qint64 serverPid = c.server.processId();
  resetPeak(self);
  resetPeak(serverPid);
  const double clientBase = rssMiB(self), serverBase = rssMiB(serverPid);
  clock_type::duration opening{}, applying{};
  double clientFile = 0, serverFile = 0, clientPeak = 0, serverPeak = 0;
  double clientFetch = 0, serverFetch = 0, clientApply = 0, serverApply = 0;
  int round = 0;
  for (auto _ : state) {
    ++round;
    TCCMCDS* cds = ui::create<TCCMCDS>(c.con);
    auto* pages = ui::create<TCCMPageCDS>(static_cast<TBaseGenCDS*>(cds), cds->qCCMPage);
    auto* atts = ui::create<TCCMATTSCDS>(static_cast<TBaseGenCDS*>(cds), cds->qCCMATTS);
    auto* files = ui::create<TCCMFilesCDS>(c.con);
    files->LinkToMaster(atts->NewDataSource(), {atts->CCMATTSID}, {files->CCMGUID}, 0);
    cds->ParamCCMID->SetAsString(id);

    auto t0 = clock_type::now();
    cds->Open();
    if (pages->RecordCount() != kPages || atts->RecordCount() != kFiles) state.SkipWithError("wrong case");
    for (atts->First(); !atts->Eof(); atts->Next()) {
      files->Open();
      if (files->CCMFILE->AsBytes().size() != kFileBytes) state.SkipWithError("wrong file");
      files->Close();
    }
    auto t1 = clock_type::now();
    for (pages->First(); !pages->Eof(); pages->Next()) {
      pages->Edit();
      pages->CCMDATA->SetAsString(pageValues(pages->CCMCODEID->AsInteger(), round));
      pages->Post();
    }
    if (cds->ApplyUpdates(0) != 0) state.SkipWithError("case refused");
    const QByteArray replaced = fileBytes(round);
    for (atts->First(); !atts->Eof(); atts->Next()) {
      // the most memory either side takes for one file's round trip beyond what it held
      resetPeak(self);
      resetPeak(serverPid);
      const double clientBefore = rssMiB(self), serverBefore = rssMiB(serverPid);
      heap.mark();
      files->Open();
      clientFetch = std::max(clientFetch, heap.client(kFileBytes));
      serverFetch = std::max(serverFetch, heap.serverPart(kFileBytes));
      files->Edit();
      files->CCMFILE->SetAsBytes(replaced);
      files->Post();
      heap.mark();
      if (files->ApplyUpdates(0) != 0) state.SkipWithError("file refused");
      clientApply = std::max(clientApply, heap.client(kFileBytes));
      serverApply = std::max(serverApply, heap.serverPart(kFileBytes));
      files->Close();
      clientFile = std::max(clientFile, peakMiB(self) - clientBefore);
      serverFile = std::max(serverFile, peakMiB(serverPid) - serverBefore);
    }
    auto t2 = clock_type::now();
    clientPeak = std::max(clientPeak, peakMiB(self));
    serverPeak = std::max(serverPeak, peakMiB(serverPid));
    opening += t1 - t0;
    applying += t2 - t1;
    delete files;
    delete cds;
  }
  const double n = double(state.iterations());
  state.counters["open_ms"] = ms(opening) / n;
  state.counters["apply_ms"] = ms(applying) / n;
  state.counters["client_file_MB"] = clientFile;
  state.counters["client_fetch_x"] = clientFetch;
  state.counters["client_apply_x"] = clientApply;
  state.counters["server_fetch_x"] = serverFetch;
  state.counters["server_apply_x"] = serverApply;
  state.counters["server_file_MB"] = serverFile;
  state.counters["client_peak_MB"] = std::max(clientPeak, peakMiB(self));
  state.counters["server_peak_MB"] = std::max(serverPeak, peakMiB(serverPid));
  state.counters["client_base_MB"] = clientBase;
  state.counters["server_base_MB"] = serverBase;
}

}  // namespace

BENCHMARK(BM_CCMList)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_CCMListServerAnswer)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CCMBigCase)->Unit(benchmark::kMillisecond)->Iterations(3);
