// The records request and the updates request of a data module against a local OrlimMSvr.
//
// BM_GetRecords10k: 10,000 rows of 20 fields of the signed-in user (among 12,000) through
// GetRecords, decoded into a data packet, beside reading the same rows straight from the
// SQLite file with sqlite3 into values in the same run. Counters: remote_ms, direct_ms,
// ratio (remote over direct), packet_MB (encoded packet), client_heap_MB (heap the client
// holds once the reply is decoded: the packet bytes and the decoded rows), direct_heap_MB
// (heap the directly read rows hold), client_peak_MB and server_peak_MB (peak resident
// memory of this process and of the server process over the run).
//
// BM_OpenRows/N: a client data set opened over the connection on the N rows of the user
// (1,000, 10,000, 100,000; 2,000 rows of another user beside them) beside the same SELECT
// through the sqlite3 library in this process (each column into a value, as directRead) and
// through the sqlite3 shell (Debian's sqlite3; its process from start to exit, the rows
// written to /dev/null), in the same run. Counters: open_ms, direct_ms, ratio (open over
// direct), sqlite3_ms (the shell), shell_ratio (open over the shell).
//
// BM_Apply1000: 1,000 fetched rows, each with two fields changed, in one ApplyUpdates.
#include "platform/remoting/RODataModule.h"
#include "lib/uGenCDS.h"
#include "platform/data/ClientDataSet.h"
#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/TestModule.h"
#include "shell/CGLibrary_Intf.h"
#include "bench/server/ProcessMemory.h"
#include "tests/support/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

const QString kUser = QString::fromUtf8("6789王大明");
const QString kOther = QString::fromUtf8("4321陳美玲");
constexpr int kRows = 10000;

using benchmem::heapMiB;
using benchmem::peakMiB;
using benchmem::resetPeak;

QString dbPath(const ServerProcess& s) { return QDir(s.dataDir()).filePath(QStringLiteral("orlim.db")); }

// `rows` rows of the user and 2,000 of another, in the stored forms of their types.
void fill(const ServerProcess& server, int rows = kRows) {
  sqlite3* db = nullptr;
  sqlite3_open(dbPath(server).toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO TBENCH VALUES (?,?, ?,?,?,?,?,?,?,?, ?,?,?, ?,?, ?,?, ?,?,?, ?)",
                     -1, &st, nullptr);
  for (int i = 1; i <= rows + 2000; ++i) {
    const QByteArray user = (i <= rows ? kUser : kOther).toUtf8();
    int c = 1;
    sqlite3_bind_int(st, c++, i);
    sqlite3_bind_text(st, c++, user.constData(), -1, SQLITE_TRANSIENT);
    for (int s = 1; s <= 8; ++s) {
      const QByteArray t = QString::fromUtf8("臺北市信義區松仁路%1號%2樓").arg(i).arg(s).toUtf8();
      sqlite3_bind_text(st, c++, t.constData(), -1, SQLITE_TRANSIENT);
    }
    for (int k = 0; k < 3; ++k) sqlite3_bind_int(st, c++, i * 7 + k);
    for (int k = 0; k < 2; ++k) sqlite3_bind_double(st, c++, i / 8.0 + k);
    for (int k = 0; k < 2; ++k) {
      const QByteArray d = QByteArray::number(i * 13 + k) + ".25";
      sqlite3_bind_text(st, c++, d.constData(), -1, SQLITE_TRANSIENT);
    }
    for (int k = 0; k < 3; ++k) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "2023-%02d-%02d %02d:%02d:00.000", 1 + i % 12, 1 + i % 28, k * 3, i % 60);
      sqlite3_bind_text(st, c++, buf, -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_int(st, c++, i % 2);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

const char* const kSelect =
    "SELECT ID, S01, S02, S03, S04, S05, S06, S07, S08, I01, I02, I03, F01, F02, B01, B02,"
    " D01, D02, D03, L01 FROM TBENCH WHERE USERID = ?1 ORDER BY ID";

// The same rows straight from the file: every column into a value, row by row.
size_t directRead(sqlite3* db, std::vector<QList<QVariant>>& out, int rows = kRows) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
  const QByteArray user = kUser.toUtf8();
  sqlite3_bind_text(st, 1, user.constData(), -1, SQLITE_TRANSIENT);
  out.clear();
  out.reserve(size_t(rows));
  while (sqlite3_step(st) == SQLITE_ROW) {
    QList<QVariant> row;
    row.reserve(20);
    for (int c = 0; c < 20; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: row.append(QVariant(qlonglong(sqlite3_column_int64(st, c)))); break;
        case SQLITE_FLOAT: row.append(QVariant(sqlite3_column_double(st, c))); break;
        case SQLITE_NULL: row.append(QVariant()); break;
        default:
          row.append(QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                sqlite3_column_bytes(st, c))));
      }
    }
    out.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return out.size();
}

struct Session {
  ServerProcess server{{}, {QStringLiteral("--test-modules")}};
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  std::unique_ptr<ro::TRODataModuleClient> module;
  explicit Session(int rows = kRows) {
    channel.TargetURL = server.declarationUrl();
    CGLibrary::CoCGService::Create(&message, &channel)->Login(kUser, kUser.mid(4));
    module = std::make_unique<ro::TRODataModuleClient>(&message, &channel, QStringLiteral("ITestRM"));
    fill(server, rows);
  }
  ro::TRODataParams all() const { return {ro::StringParam({}, QStringLiteral("M.ID >= 0"))}; }
};

void BM_GetRecords10k(benchmark::State& state) {
  Session s;
  sqlite3* db = nullptr;
  sqlite3_open_v2(dbPath(s.server).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<QList<QVariant>> direct;
  directRead(db, direct);                           // warm the page cache
  (void)s.module->GetRecords(QStringLiteral("pBench"), s.all());  // and the connection

  const qint64 self = QCoreApplication::applicationPid();
  const qint64 serverPid = s.server.processId();
  resetPeak(self);
  resetPeak(serverPid);
  clock_type::duration remote{}, straight{}, fetched{};
  double clientHeap = 0, directHeap = 0, packetBytes = 0;
  for (auto _ : state) {
    direct.clear();
    direct.shrink_to_fit();
    double before = heapMiB();
    auto t0 = clock_type::now();
    clock_type::time_point t1;
    {
      const QByteArray bytes = s.module->GetRecordsBytes(QStringLiteral("pBench"), s.all());
      fetched += clock_type::now() - t0;
      const data::TDataPacket p = data::DecodePacket(bytes);
      t1 = clock_type::now();
      if (p.Rows.size() != size_t(kRows)) state.SkipWithError("wrong row count");
      packetBytes = double(bytes.size());
      clientHeap = std::max(clientHeap, heapMiB() - before);
      benchmark::DoNotOptimize(p);
    }
    before = heapMiB();
    if (directRead(db, direct) != size_t(kRows)) state.SkipWithError("wrong direct row count");
    auto t2 = clock_type::now();
    directHeap = std::max(directHeap, heapMiB() - before);
    remote += t1 - t0;
    straight += t2 - t1;
  }
  sqlite3_close(db);
  const double n = double(state.iterations());
  const double r = std::chrono::duration<double, std::milli>(remote).count() / n;
  const double d = std::chrono::duration<double, std::milli>(straight).count() / n;
  state.counters["remote_ms"] = r;
  state.counters["request_ms"] = std::chrono::duration<double, std::milli>(fetched).count() / n;
  state.counters["direct_ms"] = d;
  state.counters["ratio"] = r / d;
  state.counters["packet_MB"] = packetBytes / (1024.0 * 1024.0);
  state.counters["client_heap_MB"] = clientHeap;
  state.counters["direct_heap_MB"] = directHeap;
  state.counters["client_peak_MB"] = peakMiB(self);
  state.counters["server_peak_MB"] = peakMiB(serverPid);
}

// The server's resident memory while it answers 100,000 rows: its peak over the request less
// what it held before, beside the packet's size. Counters: packet_MB (encoded, before
// compression), reply_MB (as sent), growth_MB, growth_per_packet.
void BM_ServerPeak100k(benchmark::State& state) {
  constexpr int kMany = 100000;
  Session s(kMany);
  (void)s.module->GetRecordsBytes(QStringLiteral("pBench"), s.all());  // the database's pages in memory
  double packet = 0, growth = 0;
  for (auto _ : state) {
    s.server.resetPeak();
    const double before = s.server.residentMiB();
    const QByteArray bytes = s.module->GetRecordsBytes(QStringLiteral("pBench"), s.all());
    growth = std::max(growth, s.server.peakResidentMiB() - before);
    packet = double(bytes.size()) / (1024.0 * 1024.0);
    if (data::DecodePacket(bytes).Rows.size() != size_t(kMany)) state.SkipWithError("wrong row count");
  }
  state.counters["packet_MB"] = packet;
  state.counters["growth_MB"] = growth;
  state.counters["growth_per_packet"] = growth / packet;
}

void BM_Apply1000(benchmark::State& state) {
  Session s;
  data::TDataPacket p = s.module->GetRecords(
      QStringLiteral("pBench"), {ro::StringParam({}, QStringLiteral("M.ID >= 1 AND M.ID < 1001"))});
  if (p.Rows.size() != 1000u) {
    state.SkipWithError("wrong row count");
    return;
  }
  const int nf = int(p.Fields.size());
  int s01 = -1, i01 = -1;
  for (int i = 0; i < nf; ++i) {
    if (p.Fields[i].Name == QLatin1String("S01")) s01 = i;
    if (p.Fields[i].Name == QLatin1String("I01")) i01 = i;
  }
  int round = 0;
  for (auto _ : state) {
    ++round;
    data::TDelta delta;
    delta.Fields = p.Fields;
    for (size_t r = 0; r < p.Rows.size(); ++r) {
      data::TDeltaRow row;
      row.RowId = int(r) + 1;
      row.Kind = data::TUpdateKind::ukModify;
      row.OldValues = p.Rows[r].Values;
      row.NewValues = QList<QVariant>(nf);
      row.Assigned = QBitArray(nf);
      row.NewValues[s01] = QString::fromUtf8("第%1次修改的地址 %2").arg(round).arg(r);
      row.NewValues[i01] = qlonglong(round * 100000 + int(r));
      row.Assigned.setBit(s01);
      row.Assigned.setBit(i01);
      delta.Rows.push_back(std::move(row));
    }
    const data::TApplyResult res = s.module->ApplyUpdates(QStringLiteral("pBench"), delta, 0);
    if (res.ErrorCount != 0 || res.RolledBack) state.SkipWithError("rows refused");
    state.PauseTiming();
    for (size_t r = 0; r < p.Rows.size(); ++r) {
      p.Rows[r].Values[s01] = delta.Rows[r].NewValues[s01];
      p.Rows[r].Values[i01] = delta.Rows[r].NewValues[i01];
    }
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// The server's share of the same request, in this process and without HTTP: the dispatcher
// answers the request bytes (fetch, packet, message, compression).
void BM_ServerAnswer10k(benchmark::State& state) {
  Session s;
  svr::Database db(s.server.dataDir());
  svr::Sessions sessions;
  svr::Dispatcher dispatcher(sessions, true);
  svr::RegisterTestModule(dispatcher, db);
  const QUuid client = QUuid::createUuid();
  sessions.signIn(client, {kUser, kUser.mid(4)});
  ro::MessageData req;
  req.clientId = client;
  req.library = QStringLiteral("CGLibrary");
  req.interfaceName = QStringLiteral("ITestRM");
  req.operation = QStringLiteral("GetRecords");
  req.params = {{QStringLiteral("ProviderName"), ro::Value::ansi(QStringLiteral("pBench"))},
                {QStringLiteral("Params"), ro::EncodeDataParams(s.all())}};
  const QByteArray bytes = ro::EncodeMessage(req);
  for (auto _ : state) benchmark::DoNotOptimize(dispatcher.handle(bytes));
}

// The client's own road: a client data set opened over the remote data-module connection
// (records request, decode, rows and fields of the data set), beside the direct read.
class BenchConnection : public TBaseGenRODataSnapConnection {
 public:
  using TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection;
  void InitServerName() override { SetServerName(QStringLiteral("ITestRM")); }
};

void BM_OpenDataSet10k(benchmark::State& state) {
  Session s;
  sqlite3* db = nullptr;
  sqlite3_open_v2(dbPath(s.server).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  auto* conn = ui::create<BenchConnection>(nullptr, &s.message, &s.channel);
  std::vector<QList<QVariant>> direct;
  directRead(db, direct);
  clock_type::duration remote{}, straight{};
  for (auto _ : state) {
    auto t0 = clock_type::now();
    {
      data::TClientDataSet cds;
      cds.SetRemoteServer(conn);
      cds.SetProviderName(QStringLiteral("pBench"));
      cds.Params().CreateParam(data::TParamDataType::ftString, QString())->SetAsString(QStringLiteral("M.ID >= 0"));
      cds.Open();
      if (cds.RecordCount() != kRows) state.SkipWithError("wrong row count");
    }
    auto t1 = clock_type::now();
    if (directRead(db, direct) != size_t(kRows)) state.SkipWithError("wrong direct row count");
    auto t2 = clock_type::now();
    remote += t1 - t0;
    straight += t2 - t1;
  }
  ui::destroy(conn);
  sqlite3_close(db);
  const double n = double(state.iterations());
  const double r = std::chrono::duration<double, std::milli>(remote).count() / n;
  const double d = std::chrono::duration<double, std::milli>(straight).count() / n;
  state.counters["dataset_ms"] = r;
  state.counters["direct_ms"] = d;
  state.counters["ratio"] = r / d;
}

// The sqlite3 shell (Debian's sqlite3, found on PATH) run with args, output to /dev/null: its
// wall time in ms, or -1 when it could not run or failed.
double sqliteShellMs(const char* const* args) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto t0 = clock_type::now();
  const int rc = posix_spawnp(&pid, "sqlite3", &fa, nullptr, const_cast<char**>(args), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto t1 = clock_type::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The shell running the SELECT of the user's rows on the file.
double sqliteShellMs(const QString& file) {
  QByteArray sql(kSelect);
  sql.replace("?1", "'" + kUser.toUtf8() + "'");
  const QByteArray path = file.toUtf8();
  const char* args[] = {"sqlite3", "-readonly", path.constData(), sql.constData(), nullptr};
  return sqliteShellMs(args);
}

// Whether the shell runs at all; asked once, before any rows are made for it.
bool sqliteShellRuns() {
  static const bool runs = [] {
    const char* args[] = {"sqlite3", "-version", nullptr};
    return sqliteShellMs(args) >= 0;
  }();
  return runs;
}

constexpr const char* kNoShell = "the sqlite3 shell did not run (Debian package sqlite3)";


void BM_OpenRows(benchmark::State& state) {
  if (!sqliteShellRuns()) {
    state.SkipWithError(kNoShell);
    return;
  }
  const int rows = int(state.range(0));
  Session s(rows);
  auto* conn = ui::create<BenchConnection>(nullptr, &s.message, &s.channel);
  sqlite3* db = nullptr;
  sqlite3_open_v2(dbPath(s.server).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<QList<QVariant>> direct;
  directRead(db, direct, rows);
  auto open = [&] {
    data::TClientDataSet cds;
    cds.SetRemoteServer(conn);
    cds.SetProviderName(QStringLiteral("pBench"));
    cds.Params().CreateParam(data::TParamDataType::ftString, QString())->SetAsString(QStringLiteral("M.ID >= 0"));
    cds.Open();
    return cds.RecordCount();
  };
  open();  // the connection and the server's statement
  if (sqliteShellMs(dbPath(s.server)) < 0) {
    state.SkipWithError(kNoShell);
    ui::destroy(conn);
    sqlite3_close(db);
    return;
  }
  double opened = 0, shell = 0, straight = 0;
  for (auto _ : state) {
    auto t0 = clock_type::now();
    if (open() != rows) state.SkipWithError("wrong row count");
    auto t1 = clock_type::now();
    opened += std::chrono::duration<double, std::milli>(t1 - t0).count();
    shell += sqliteShellMs(dbPath(s.server));
    t0 = clock_type::now();
    if (directRead(db, direct, rows) != size_t(rows)) state.SkipWithError("wrong direct row count");
    straight += std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
  }
  ui::destroy(conn);
  sqlite3_close(db);
  const double n = double(state.iterations());
  state.counters["open_ms"] = opened / n;
  state.counters["direct_ms"] = straight / n;
  state.counters["ratio"] = opened / straight;
  state.counters["sqlite3_ms"] = shell / n;
  state.counters["shell_ratio"] = opened / shell;
}

BENCHMARK(BM_OpenRows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_OpenDataSet10k)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ServerAnswer10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GetRecords10k)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ServerPeak100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Apply1000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
