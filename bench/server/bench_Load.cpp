// OrlimMSvr under load and under attack, on the loopback network. Every figure is one run of
// the scenario; latencies are of whole calls as a client sees them (connecting included when
// a connection had to be made).
//
// BM_Clients200: 200 clients, each a user of its own on its own kept-alive connection (25 to a
//   client address), sign in, read a case list and sign out, 20 rounds each. Counters: errors, p50_ms, p99_ms,
//   max_ms, calls_per_s, listen_overflows (the kernel's count of connections the listen queue
//   dropped meanwhile).
// BM_SlowAndIdle64: 64 connections of one address held open (half idle, half sending their
//   request a byte a second, each opened again when the server closes it) while one client
//   signs in and out for twenty seconds (past the server's idle and request deadlines). Counters: signin_p99_ms, signin_max_ms, errors,
//   hostile_reopened (connections the server closed and the attacker opened again).
// BM_EmptyCalls/N: calls that do nothing (a log-out without a session) sent as fast as they
//   are answered over N connections (8, 64) to each of OrlimMSvr, bare_server (the same HTTP
//   layer and settings answering every call with a fixed reply) and plain_server (libmicrohttpd
//   alone, four threads answering in its handler with the same bytes) at the same time, in nine
//   rounds of 0.7 s. Counters: orlim_per_s, bare_per_s, plain_per_s, plain_ratio (OrlimMSvr over
//   plain; goal >= 0.7), bare_ratio (bare over plain), ratio (OrlimMSvr over bare; medians of
//   the rounds), and each server's CPU time per call, *_cpu_us.
// BM_BadShapes: sixteen attackers send the hostile requests of the robustness tests over and
//   over for five seconds (nulls, a zlib bomb, a delta of undeclared fields, a declared body
//   past the limit, a chunked body of a gigabyte, a list request with IN lists of 500 values
//   each) while a client signs in and out. Counters: server_peak_MB (resident, the
//   budget is 1024), attacks, refused (answered with an exception, cut off, or for the long
//   lists answered), signins_ok,
//   signin_errors, signin_p50_ms, signin_p99_ms.
// BM_ChallengeFlood/N: sign-in challenges asked for without sign-in from N addresses while a
//   card holder signs in with the certificate card (see the function).
// BM_LikeOnMemo: a LIKE over a 1 MiB memo read by sixteen clients while another user signs
//   in (see the function).
// BM_UpdateDownloads16, BM_MemoReads8, BM_Renders48: large replies and documents asked for at
//   once while sign-ins and 1 MiB uploads go on alongside (see the functions).
#include "CardFixture.h"
#include "bench/support/RunBenchmarks.h"
#include "platform/data/DataPacket.h"
#include "platform/remoting/RODataModule.h"
#include "platform/remoting/ROMessageCodec.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "tests/support/HostileMessages.h"
#include "tests/support/RawHttp.h"
#include "tests/support/Requests.h"
#include "tests/support/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::Request;

using Clock = std::chrono::steady_clock;
const char* const kPath = "/OrlimMSvrISAPI.dll/bin";
const QString kUsers[] = {QString::fromUtf8("6789王大明"), QString::fromUtf8("4321陳美玲"), QString::fromUtf8("0002林志豪")};

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

QByteArray login(const QUuid& client, const QString& user) {
  return Request(client, "CGService", "Login",
                 {{QStringLiteral("UserID"), ro::Value::ansi(user)}, {QStringLiteral("UserName"), ro::Value::wide(user.mid(4))}});
}

QByteArray caseList(const QUuid& client, const QString& where = QString::fromUtf8("M.STATUS = '編輯中'")) {
  const ro::Value param = ro::Value::complex(
      QStringLiteral("DataParam"), {{QStringLiteral("Name"), ro::Value::wide({})},
                                    {QStringLiteral("DataType"), ro::Value::integer(1)},
                                    {QStringLiteral("Value"), ro::Value::ansi(where)}});
  return Request(client, "ITestRM", "GetRecords",
                 {{QStringLiteral("ProviderName"), ro::Value::ansi(QStringLiteral("pTestList"))},
                  {QStringLiteral("Params"), ro::Value::array({param})}});
}

// One simulated client: a kept-alive connection from its own address, opened again when lost.
class Caller {
 public:
  Caller(int port, std::string source) : port_(port), source_(std::move(source)) {}
  // One call; its latency in ms, or -1 when it failed (no reply, or an exception when none
  // was expected).
  double call(const QByteArray& req, bool exceptionExpected = false) {
    const auto t0 = Clock::now();
    if (!c_ || !c_->connected()) c_ = std::make_unique<RawHttp>(port_, source_.c_str());
    QByteArray reply;
    if (c_->post(kPath, req, &reply, 30000) != 200) {
      c_.reset();
      return -1;
    }
    try {
      const ro::MessageData m = ro::DecodeMessage(reply);
      if ((m.kind == ro::MessageKind::Exception) != exceptionExpected) return -1;
    } catch (const std::exception&) {
      return -1;
    }
    return msSince(t0);
  }

 private:
  int port_;
  std::string source_;
  std::unique_ptr<RawHttp> c_;
};

// TcpExt ListenOverflows of /proc/net/netstat: connections a full listen queue dropped.
long long listenOverflows() {
  std::ifstream f("/proc/net/netstat");
  std::string names, values;
  while (std::getline(f, names) && std::getline(f, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "ListenOverflows") return std::stoll(value);
  }
  return 0;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

ServerProcess::Options testServer() {
  ServerProcess::Options o;
  o.extraArgs = {QStringLiteral("--test-modules")};
  return o;
}

void BM_Clients200(benchmark::State& state) {
  ServerProcess server(testServer());
  constexpr int kClients = 200, kRounds = 20;
  // A user of one's own for each client, as at a bureau: one user holds at most 16 sessions.
  std::vector<QString> users;
  for (int i = 0; i < kClients; ++i) {
    users.push_back(QStringLiteral("%1測試%2").arg(3000 + i).arg(i));
    server.addCardUser(users.back(), users.back().mid(4));
  }
  for (auto _ : state) {
    std::vector<std::vector<double>> lat(kClients);
    std::atomic<int> errors{0};
    const long long overflowsBefore = listenOverflows();
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
      threads.emplace_back([&, i] {
        Caller c(server.port(), "127.0.1." + std::to_string(1 + i / 25));
        const QString& user = users[size_t(i)];
        for (int r = 0; r < kRounds; ++r) {
          const QUuid id = QUuid::createUuid();
          for (const QByteArray& req : {login(id, user), caseList(id), Request(id, "CGService", "LogOut")}) {
            const double ms = c.call(req);
            if (ms < 0) ++errors;
            else lat[size_t(i)].push_back(ms);
          }
        }
      });
    for (auto& t : threads) t.join();
    const double seconds = msSince(t0) / 1000.0;
    std::vector<double> all;
    for (const auto& l : lat) all.insert(all.end(), l.begin(), l.end());
    state.counters["errors"] = errors.load();
    state.counters["p50_ms"] = percentile(all, 0.50);
    state.counters["p99_ms"] = percentile(all, 0.99);
    state.counters["max_ms"] = percentile(all, 1.0);
    state.counters["calls_per_s"] = double(all.size()) / seconds;
    state.counters["listen_overflows"] = double(listenOverflows() - overflowsBefore);
  }
}

void BM_SlowAndIdle64(benchmark::State& state) {
  ServerProcess server(testServer());
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::atomic<int> reopened{0};
    std::thread attacker([&] {
      constexpr int kHeld = 64;
      std::vector<std::unique_ptr<RawHttp>> held(kHeld);
      std::vector<int> sent(kHeld, 0);
      const QByteArray head = RawHttp::Head(kPath, 100);
      while (!stop) {
        for (int i = 0; i < kHeld; ++i) {
          RawHttp* h = held[size_t(i)].get();
          bool lost = !h || !h->connected();
          if (!lost) lost = i % 2 ? !h->send(head.mid(sent[size_t(i)]++ % head.size(), 1)) : h->closedWithin(0);
          if (lost) {
            if (held[size_t(i)]) ++reopened;
            held[size_t(i)] = std::make_unique<RawHttp>(server.port(), "127.0.3.1");
            sent[size_t(i)] = 0;
          }
        }
        for (int k = 0; k < 10 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Caller c(server.port(), "127.0.0.1");
    std::vector<double> lat;
    int errors = 0;
    const auto t0 = Clock::now();
    while (msSince(t0) < 20000) {
      const QUuid id = QUuid::createUuid();
      const double ms = c.call(login(id, kUsers[0]));
      if (ms < 0) ++errors;
      else lat.push_back(ms);
      if (c.call(Request(id, "CGService", "LogOut")) < 0) ++errors;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    attacker.join();
    state.counters["signin_p99_ms"] = percentile(lat, 0.99);
    state.counters["signin_max_ms"] = percentile(lat, 1.0);
    state.counters["signins"] = double(lat.size());
    state.counters["errors"] = errors;
    state.counters["hostile_reopened"] = reopened.load();
  }
}

// CPU time a process has used, in microseconds (user and system).
double cpuMicros(qint64 pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) * 1e6 / double(sysconf(_SC_CLK_TCK));
}

// Calls answered by each server in `ms` milliseconds, `clients` connections to each at the
// same time: whatever else the machine does weighs on all alike.
std::vector<double> emptyCalls(const std::vector<int>& ports, int clients, int ms) {
  std::vector<std::atomic<long long>> done(ports.size());
  std::vector<std::thread> threads;
  const QByteArray req = Request(QUuid::createUuid(), "CGService", "LogOut");
  for (int i = 0; i < clients * int(ports.size()); ++i)
    threads.emplace_back([&, i] {
      const size_t server = size_t(i) % ports.size();
      RawHttp c(ports[server]);
      const auto t0 = Clock::now();
      long long n = 0;
      while (msSince(t0) < ms && c.post(kPath, req) == 200) ++n;
      done[server] += n;
    });
  for (auto& t : threads) t.join();
  std::vector<double> perSecond;
  for (auto& d : done) perSecond.push_back(double(d.load()) * 1000.0 / ms);
  return perSecond;
}

// BM_EmptyCalls/N: N clients to each of OrlimMSvr, bare_server and plain_server at once.
void BM_EmptyCalls(benchmark::State& state) {
  const int clients = int(state.range(0));
  ServerProcess orlim(testServer());
  ServerProcess::Options bareOptions, plainOptions;
  bareOptions.program = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_server");
  plainOptions.program = QCoreApplication::applicationDirPath() + QStringLiteral("/plain_server");
  ServerProcess bare(bareOptions);
  ServerProcess plain(plainOptions);
  const std::vector<int> ports = {orlim.port(), bare.port(), plain.port()};
  const qint64 pids[] = {orlim.processId(), bare.processId(), plain.processId()};
  const char* const names[] = {"orlim", "bare", "plain"};
  for (auto _ : state) {
    emptyCalls(ports, clients, 300);  // warm all
    std::vector<double> perSecond[3], ratio, bareRatio, orlimOverBare;
    double cpu[3] = {}, calls[3] = {};
    for (int round = 0; round < 9; ++round) {
      double before[3];
      for (int k = 0; k < 3; ++k) before[k] = cpuMicros(pids[k]);
      const std::vector<double> r = emptyCalls(ports, clients, 700);
      for (int k = 0; k < 3; ++k) {
        cpu[k] += cpuMicros(pids[k]) - before[k];
        calls[k] += r[size_t(k)] * 0.7;
        perSecond[k].push_back(r[size_t(k)]);
      }
      ratio.push_back(r[0] / r[2]);
      bareRatio.push_back(r[1] / r[2]);
      orlimOverBare.push_back(r[0] / r[1]);
    }
    for (int k = 0; k < 3; ++k) {
      state.counters[std::string(names[k]) + "_per_s"] = percentile(perSecond[k], 0.5);
      state.counters[std::string(names[k]) + "_cpu_us"] = cpu[k] / calls[k];
    }
    state.counters["plain_ratio"] = percentile(ratio, 0.5);
    state.counters["bare_ratio"] = percentile(bareRatio, 0.5);
    state.counters["ratio"] = percentile(orlimOverBare, 0.5);
  }
}

void BM_BadShapes(benchmark::State& state) {
  ServerProcess server(testServer());
  // Shapes: 64 MiB of one-byte nulls (about 65 KB deflated), a zlib bomb of 256 MiB, a delta
  // of 65,535 undeclared fields and 1,000 empty rows from a signed-in client, a body declared
  // at 1 GiB.
  const data::TDelta wide = hostile::UndeclaredDelta(0xFFFF, 1000);
  const QUuid signedIn = QUuid::createUuid();
  Caller(server.port(), "127.0.0.1").call(login(signedIn, kUsers[0]));
  const QByteArray shapes[] = {
      hostile::DeflatedMessage(hostile::NullArrayBody(64u << 20)), hostile::DeflatedMessage(QByteArray(256 << 20, 'z')),
      Request(signedIn, "ITestRM", "ApplyUpdates",
              {{QStringLiteral("ProviderName"), ro::Value::ansi(QStringLiteral("pTest"))},
               {QStringLiteral("Delta"), ro::Value::binary(data::EncodeDelta(wide))},
               {QStringLiteral("MaxErrors"), ro::Value::integer(-1)}})};
  const QByteArray chunk = QByteArray::number(1 << 20, 16) + "\r\n" + QByteArray(1 << 20, 'c') + "\r\n";
  QStringList names, statuses;
  for (int v = 0; v < 500; ++v) {
    names << QStringLiteral("'名稱%1'").arg(v);
    statuses << QStringLiteral("'狀態%1'").arg(v);
  }
  const QByteArray longLists = caseList(
      signedIn, QStringLiteral("M.NAME IN (%1) AND M.STATUS NOT IN (%2)").arg(names.join(QLatin1Char(',')), statuses.join(QLatin1Char(','))));
  for (auto _ : state) {
    server.resetPeak();
    std::atomic<bool> stop{false};
    std::atomic<int> attacks{0}, refused{0};
    std::vector<std::thread> attackers;
    for (int i = 0; i < 16; ++i)
      attackers.emplace_back([&, i] {
        Caller c(server.port(), "127.0.4." + std::to_string(1 + i));
        for (int k = 0; !stop; ++k) {
          ++attacks;
          const int shape = k % 6;
          if (shape == 3) {  // a body declared at a gigabyte, never sent
            RawHttp raw(server.port(), ("127.0.4." + std::to_string(1 + i)).c_str());
            QByteArray reply;
            if (raw.send(RawHttp::Head(kPath, 1LL << 30)) && raw.read(&reply, 5000) == 200) ++refused;
          } else if (shape == 4) {  // a chunked body of a gigabyte: cut off at the request's limit
            RawHttp raw(server.port(), ("127.0.4." + std::to_string(1 + i)).c_str());
            int sent = 0;
            if (raw.send(RawHttp::Head(kPath, -1)))
              while (sent < 1024 && raw.send(chunk)) ++sent;
            if (sent < 1024) ++refused;
          } else if (shape == 5) {  // conditions at the grammar's limits, answered
            if (c.call(longLists) >= 0) ++refused;
          } else if (c.call(shapes[shape], true) >= 0) {
            ++refused;
          }
        }
      });
    Caller client(server.port(), "127.0.0.1");
    int ok = 0, failed = 0;
    std::vector<double> lat;
    const auto t0 = Clock::now();
    while (msSince(t0) < 5000) {
      const QUuid id = QUuid::createUuid();
      const double ms = client.call(login(id, kUsers[1]));
      if (ms >= 0 && client.call(Request(id, "CGService", "LogOut")) >= 0) {
        ++ok;
        lat.push_back(ms);
      } else {
        ++failed;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto& t : attackers) t.join();
    state.counters["server_peak_MB"] = server.peakResidentMiB();
    state.counters["attacks"] = attacks.load();
    state.counters["refused"] = refused.load();
    state.counters["signins_ok"] = ok;
    state.counters["signin_errors"] = failed;
    state.counters["signin_p50_ms"] = percentile(lat, 0.5);
    state.counters["signin_p99_ms"] = percentile(lat, 0.99);
  }
}

// ---------------------------------------------------------------------------------------
// Sign-in challenges and LIKE conditions under attack.

// A certificate card of the demo user 王大明 from an authority of its own, signing as the
// card does.
class TestCard {
 public:
  TestCard() {
    authority = cardtest::makeAuthority(dir_.path(), QStringLiteral("ca"));
    cardtest::CertSpec spec;
    spec.issuer = authority;
    spec.subject = QStringLiteral("/C=TW/CN=%1/serialNumber=00000000112233445566").arg(QString::fromUtf8("王大明"));
    spec.tail = QStringLiteral("6789");
    spec.notAfter = QStringLiteral("20991231235959Z");
    const QString der = cardtest::makeCertificate(dir_.path(), QStringLiteral("card"), spec);
    certificate = readAll(der);
    der_ = der;
  }
  QByteArray sign(const QByteArray& challenge) const {
    // what the card signs
    return cardtest::signWithKeyOf(der_, QByteArray("CGService.Login", 15) + '\0' + challenge);
  }
  QString authority;
  QByteArray certificate;

 private:
  static QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
  QString der_;
};

// One exchange over conn; the reply, or nothing when there was none or it was an exception.
std::optional<ro::MessageData> exchange(RawHttp& conn, const QByteArray& req) {
  QByteArray reply;
  if (conn.post(kPath, req, &reply, 30000) != 200) return std::nullopt;
  try {
    ro::MessageData m = ro::DecodeMessage(reply);
    if (m.kind == ro::MessageKind::Exception) return std::nullopt;
    return m;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// One certificate card sign-in from 127.0.0.1 as the client makes it, on a connection of its
// own: the challenge, the card's signature over it, Login with the certificate; then the
// log-out. The sign-in's latency in ms, or -1 when it failed.
double cardSignIn(int port, const TestCard& card) {
  const QUuid id = QUuid::createUuid();
  const auto t0 = Clock::now();
  RawHttp conn(port, "127.0.0.1");
  const auto challenge = exchange(conn, Request(id, "CGService", "LoginChallenge"));
  const ro::Value* bytes = challenge ? challenge->param(QStringLiteral("Result")) : nullptr;
  if (!bytes) return -1;
  const QByteArray login = Request(id, "CGService", "Login",
                                   {{QStringLiteral("UserID"), ro::Value::ansi(kUsers[0])},
                                    {QStringLiteral("UserName"), ro::Value::wide(kUsers[0].mid(4))},
                                    {QStringLiteral("Certificate"), ro::Value::binary(card.certificate)},
                                    {QStringLiteral("Signature"), ro::Value::binary(card.sign(bytes->toBytes()))}});
  if (!exchange(conn, login)) return -1;
  const double ms = msSince(t0);
  exchange(conn, Request(id, "CGService", "LogOut"));
  return ms;
}

// LoginChallenge calls without sign-in, each for a client identifier of its own, as fast as
// they are answered from `addresses` loopback addresses (127.0.0.2 on) over sixteen threads, for
// five seconds, while a card holder at 127.0.0.1 signs in with the certificate card again and
// again. Counters: challenges_given, challenges_refused, signins (good ones), signin_errors,
// signin_p50_ms, signin_p99_ms, signin_max_ms (goal: p99 < 1000), server_peak_MB (resident;
// goal: under --memory-mb, 1024).
void BM_ChallengeFlood(benchmark::State& state) {
  const int addresses = int(state.range(0));
  const TestCard card;
  ServerProcess::Options o;
  o.trustUnprovenSignIn = false;
  o.authorities = {card.authority};
  ServerProcess server(o);
  for (auto _ : state) {
    server.resetPeak();
    std::atomic<bool> stop{false};
    std::atomic<long long> given{0}, refused{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < std::min(16, addresses); ++t)
      flood.emplace_back([&, t] {
        std::vector<std::unique_ptr<Caller>> mine;
        for (int a = t; a < addresses; a += 16)
          mine.push_back(std::make_unique<Caller>(server.port(), "127.0.0." + std::to_string(2 + a)));
        for (size_t k = 0; !stop; ++k) {
          Caller& c = *mine[k % mine.size()];
          if (c.call(Request(QUuid::createUuid(), "CGService", "LoginChallenge")) >= 0) ++given;
          else ++refused;
        }
      });
    std::vector<double> lat;
    int errors = 0;
    const auto t0 = Clock::now();
    while (msSince(t0) < 5000) {
      const double ms = cardSignIn(server.port(), card);
      if (ms < 0) ++errors;
      else lat.push_back(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto& t : flood) t.join();
    state.counters["challenges_given"] = double(given.load());
    state.counters["challenges_refused"] = double(refused.load());
    state.counters["signins"] = double(lat.size());
    state.counters["signin_errors"] = errors;
    state.counters["signin_p50_ms"] = percentile(lat, 0.5);
    state.counters["signin_p99_ms"] = percentile(lat, 0.99);
    state.counters["signin_max_ms"] = percentile(lat, 1.0);
    state.counters["server_peak_MB"] = server.peakResidentMiB();
  }
}

// A case of the demo user 王大明 with a memo of 1 MiB of "a", written into the server's file.
void addMemoCase(const ServerProcess& server) {
  sqlite3* db = nullptr;
  sqlite3_open(QDir(server.dataDir()).filePath(QStringLiteral("orlim.db")).toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO CGM (CGMID, CGUSERID, CGMSTATUS, CGMNAME, CGMMEMO) VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
  const QByteArray values[] = {"{0C5E0D1A-0000-4000-8000-00000000ABCD}", kUsers[0].toUtf8(), QString::fromUtf8("編輯中").toUtf8(),
                               "memo", QByteArray(1 << 20, 'a')};
  for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
  sqlite3_step(st);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

QByteArray declarationList(const QUuid& client, const QString& where) {
  const ro::Value param = ro::Value::complex(
      QStringLiteral("DataParam"), {{QStringLiteral("Name"), ro::Value::wide({})},
                                    {QStringLiteral("DataType"), ro::Value::integer(1)},
                                    {QStringLiteral("Value"), ro::Value::ansi(where)}});
  return Request(client, "ICGMRM", "GetRecords",
                 {{QStringLiteral("ProviderName"), ro::Value::ansi(QStringLiteral("pCGMList"))},
                  {QStringLiteral("Params"), ro::Value::array({param})}});
}

// Sixteen clients of the user owning a case with a 1 MiB memo read their list over and over
// for five seconds with M.CGMMEMO LIKE '%aaa…b': every other time the longest pattern a memo
// may have (100 characters, answered: no row), else one of 10,000 characters (refused), while
// another user signs in and out. Counters: like_calls, like_p50_ms, like_max_ms (of the
// answered ones), like_errors (calls that failed otherwise), refused, signins, signin_errors,
// signin_p50_ms, signin_p99_ms (goal: < 1000), server_peak_MB (goal: under 1024).
void BM_LikeOnMemo(benchmark::State& state) {
  ServerProcess server;
  addMemoCase(server);
  const QString longest = QStringLiteral("M.CGMMEMO LIKE '%") + QString(99, QLatin1Char('a')) + QStringLiteral("b'");
  const QString tooLong = QStringLiteral("M.CGMMEMO LIKE '%") + QString(10000, QLatin1Char('a')) + QStringLiteral("b'");
  for (auto _ : state) {
    server.resetPeak();
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0}, likeErrors{0};
    std::vector<std::vector<double>> likeLat(16);
    std::vector<std::thread> readers;
    for (int i = 0; i < 16; ++i)
      readers.emplace_back([&, i] {
        Caller c(server.port(), "127.0.6." + std::to_string(1 + i));
        const QUuid id = QUuid::createUuid();
        c.call(login(id, kUsers[0]));
        const QByteArray answered = declarationList(id, longest), refusedShape = declarationList(id, tooLong);
        for (int k = 0; !stop; ++k) {
          if (k % 2) {
            if (c.call(refusedShape, true) >= 0) ++refused;
            else ++likeErrors;
          } else {
            const double ms = c.call(answered);
            if (ms < 0) ++likeErrors;
            else likeLat[size_t(i)].push_back(ms);
          }
        }
        c.call(Request(id, "CGService", "LogOut"));
      });
    Caller other(server.port(), "127.0.0.1");
    std::vector<double> lat;
    int errors = 0;
    const auto t0 = Clock::now();
    while (msSince(t0) < 5000) {
      const QUuid id = QUuid::createUuid();
      const double ms = other.call(login(id, kUsers[1]));
      if (ms < 0) ++errors;
      else lat.push_back(ms);
      other.call(Request(id, "CGService", "LogOut"));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto& t : readers) t.join();
    std::vector<double> all;
    for (const auto& l : likeLat) all.insert(all.end(), l.begin(), l.end());
    state.counters["like_calls"] = double(all.size());
    state.counters["like_p50_ms"] = percentile(all, 0.5);
    state.counters["like_max_ms"] = percentile(all, 1.0);
    state.counters["like_errors"] = likeErrors.load();
    state.counters["refused"] = refused.load();
    state.counters["signins"] = double(lat.size());
    state.counters["signin_errors"] = errors;
    state.counters["signin_p50_ms"] = percentile(lat, 0.5);
    state.counters["signin_p99_ms"] = percentile(lat, 0.99);
    state.counters["server_peak_MB"] = server.peakResidentMiB();
  }
}

// ---------------------------------------------------------------------------------------
// Connections and bodies that hold the server's room without using it.

// A legitimate client at 127.0.0.1 for the shapes below: each round opens a connection of
// its own (as a new client does), signs in, stores a row with a 1 MiB picture through the test
// module (random bytes: as large on the wire), and signs out. Latencies of sign-ins and of
// uploads; errors of either.
struct LegitimateRounds {
  explicit LegitimateRounds(qsizetype pictureBytes) : pictureBytes(pictureBytes) {}
  qsizetype pictureBytes;
  std::vector<double> signIns, uploads;
  int signInErrors = 0, uploadErrors = 0;

  void run(int port, int ms) {
    QByteArray picture(pictureBytes, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
    QList<data::TFieldDef> fields;
    const auto t0 = Clock::now();
    for (int round = 0; msSince(t0) < ms; ++round) {
      const QUuid id = QUuid::createUuid();
      Caller c(port, "127.0.0.1");
      const double signIn = c.call(login(id, kUsers[0]));
      if (signIn < 0) {
        ++signInErrors;
        continue;
      }
      signIns.push_back(signIn);
      ro::TROBinMessage m;
      m.ClientID = id;
      ro::TROHTTPChannel ch;
      ch.TargetURL = QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(kPath));
      ro::TRODataModuleClient module(&m, &ch, QStringLiteral("ITestRM"));
      try {
        if (fields.isEmpty())
          fields = module.GetRecords(QStringLiteral("pTest"), {ro::StringParam(QStringLiteral("ID"), QStringLiteral("-"))}).Fields;
        data::TDeltaRow row;
        row.RowId = 1;
        row.Kind = data::TUpdateKind::ukInsert;
        row.NewValues = QList<QVariant>(fields.size());
        row.Assigned = QBitArray(int(fields.size()), false);
        for (int f = 0; f < fields.size(); ++f) {
          if (fields[f].Name == QLatin1String("ID")) row.NewValues[f] = QUuid::createUuid().toString();
          else if (fields[f].Name == QLatin1String("PHOTO")) row.NewValues[f] = picture;
          else continue;
          row.Assigned.setBit(f);
        }
        const auto u0 = Clock::now();
        if (module.ApplyUpdates(QStringLiteral("pTest"), data::TDelta{fields, {row}}, 0).ErrorCount == 0)
          uploads.push_back(msSince(u0));
        else
          ++uploadErrors;
      } catch (const std::exception&) {
        ++uploadErrors;
      }
      c.call(Request(id, "CGService", "LogOut"));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void report(benchmark::State& state) const {
    state.counters["signins"] = double(signIns.size());
    state.counters["signin_errors"] = signInErrors;
    state.counters["signin_p99_ms"] = percentile(signIns, 0.99);
    state.counters["uploads"] = double(uploads.size());
    state.counters["upload_errors"] = uploadErrors;
    state.counters["upload_p99_ms"] = percentile(uploads, 0.99);
    state.counters["upload_MiB"] = double(pictureBytes) / (1 << 20);
  }
};

// BM_ReservedBodies: four connections from 127.0.0.2 declare bodies of 715 MiB in all and send
// a byte of them every 5 s, for ten seconds, beside the legitimate rounds above with pictures
// of 2 MiB (past what a small request may take from the budget's reserve). Counters:
// server_peak_MB (goal: under --memory-mb, 1024), signin_p99_ms and upload_p99_ms (goal:
// < 1000), their errors (goal: none).
void BM_ReservedBodies(benchmark::State& state) {
  ServerProcess server(testServer());
  for (auto _ : state) {
    server.resetPeak();
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
      std::vector<std::unique_ptr<RawHttp>> slow;
      for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<RawHttp>(server.port(), "127.0.0.2"));
        slow.back()->send(RawHttp::Head(kPath, (qint64(715) << 20) / 4) + "x");
      }
      while (!stop) {
        for (int k = 0; k < 50 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (auto& c : slow) c->send("x");
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    LegitimateRounds legit(2 << 20);
    legit.run(server.port(), 10000);
    stop = true;
    attacker.join();
    legit.report(state);
    state.counters["server_peak_MB"] = server.peakResidentMiB();
  }
}

// BM_IdleFromManyAddresses: 5,000 connections from 100 addresses (127.0.4.1 on, 50 each) held
// open without a request, each opened again when the server closes it, for fifteen seconds
// beside the legitimate rounds above; past the server's cap of 4,000 connections. Counters:
// signin_p99_ms (goal: < 1000), upload_p99_ms, their errors, held (connections open at the
// end), reopened, server_peak_MB.
void BM_IdleFromManyAddresses(benchmark::State& state) {
  constexpr int kHeld = 5000, kAddresses = 100;
  rlimit nofile{};
  getrlimit(RLIMIT_NOFILE, &nofile);
  if (nofile.rlim_cur < nofile.rlim_max) {
    nofile.rlim_cur = nofile.rlim_max;
    setrlimit(RLIMIT_NOFILE, &nofile);
  }
  if (nofile.rlim_cur < rlim_t(kHeld + 512)) {
    state.SkipWithError("too few descriptors allowed for 5000 connections");
    return;
  }
  ServerProcess server(testServer());
  for (auto _ : state) {
    server.resetPeak();
    std::atomic<bool> stop{false};
    std::atomic<long long> reopened{0};
    std::atomic<int> held{0};
    std::thread attacker([&] {
      std::vector<std::unique_ptr<RawHttp>> conns(kHeld);
      while (!stop) {
        int open = 0;
        for (int i = 0; i < kHeld && !stop; ++i) {
          auto& c = conns[size_t(i)];
          if (c && c->connected() && !c->closedWithin(0)) {
            ++open;
            continue;
          }
          if (c) ++reopened;
          c = std::make_unique<RawHttp>(server.port(), ("127.0.4." + std::to_string(1 + i % kAddresses)).c_str());
          ++open;
        }
        held = open;
        for (int k = 0; k < 5 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    LegitimateRounds legit(1 << 20);
    legit.run(server.port(), 15000);
    stop = true;
    attacker.join();
    legit.report(state);
    state.counters["held"] = held.load();
    state.counters["reopened"] = double(reopened.load());
    state.counters["server_peak_MB"] = server.peakResidentMiB();
  }
}

// ---- Replies and documents under load, with legitimate traffic alongside

// Legitimate traffic while an attack runs: one client at 127.0.0.1 signs in and out, another
// (127.0.0.9, the user 林志豪) stores a row with a 1 MiB picture through ITestRM, each again
// and again with a pause of 20 ms. Their latencies and failures.
class Alongside {
 public:
  explicit Alongside(const ServerProcess& server) : port_(server.port()) {
    signins_ = std::thread([this] {
      Caller c(port_, "127.0.0.1");
      while (!stop_) {
        const QUuid id = QUuid::createUuid();
        const double ms = c.call(login(id, kUsers[1]));
        if (ms < 0) ++signinErrors_;
        else signinMs_.push_back(ms);
        c.call(Request(id, "CGService", "LogOut"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    uploads_ = std::thread([this] {
      Caller c(port_, "127.0.0.9");
      const QUuid id = QUuid::createUuid();
      c.call(login(id, kUsers[2]));
      while (!stop_) {
        const double ms = c.call(upload(id));
        if (ms < 0) ++uploadErrors_;
        else uploadMs_.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      c.call(Request(id, "CGService", "LogOut"));
    });
  }
  // Stops the traffic and puts its counters into the state: signins, signin_errors,
  // signin_p99_ms, uploads, upload_errors, upload_p99_ms (goal of both p99: < 1000).
  void finish(benchmark::State& state) {
    stop_ = true;
    signins_.join();
    uploads_.join();
    state.counters["signins"] = double(signinMs_.size());
    state.counters["signin_errors"] = signinErrors_;
    state.counters["signin_p99_ms"] = percentile(signinMs_, 0.99);
    state.counters["uploads"] = double(uploadMs_.size());
    state.counters["upload_errors"] = uploadErrors_;
    state.counters["upload_p99_ms"] = percentile(uploadMs_, 0.99);
  }

 private:
  // An insert into pTest of a row with a 1 MiB picture.
  static QByteArray upload(const QUuid& client) {
    static const data::TDelta delta = [] {
      data::TDelta d;
      const char* names[] = {"ID", "NAME", "PHOTO"};
      const data::TFieldType types[] = {data::TFieldType::ftString, data::TFieldType::ftString, data::TFieldType::ftBlob};
      const int sizes[] = {38, 60, 0};
      for (int i = 0; i < 3; ++i) {
        data::TFieldDef f;
        f.Name = QString::fromLatin1(names[i]);
        f.DataType = types[i];
        f.Size = sizes[i];
        d.Fields.append(f);
      }
      return d;
    }();
    data::TDelta d = delta;
    data::TDeltaRow row;
    row.RowId = 1;
    row.Kind = data::TUpdateKind::ukInsert;
    QByteArray photo(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < photo.size(); ++i) photo[i] = char((i * 7919) >> 3);
    row.NewValues = {QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), QStringLiteral("upload"), photo};
    row.Assigned = QBitArray(3, true);
    d.Rows.push_back(std::move(row));
    return Request(client, "ITestRM", "ApplyUpdates",
                   {{QStringLiteral("ProviderName"), ro::Value::ansi(QStringLiteral("pTest"))},
                    {QStringLiteral("Delta"), ro::Value::binary(data::EncodeDelta(d))},
                    {QStringLiteral("MaxErrors"), ro::Value::integer(-1)}});
  }

  int port_;
  std::atomic<bool> stop_{false};
  std::thread signins_, uploads_;
  std::vector<double> signinMs_, uploadMs_;
  int signinErrors_ = 0, uploadErrors_ = 0;
};

// What the attack's calls came back with.
struct Tally {
  std::atomic<long long> whole{0}, busy{0}, refused{0}, failed{0};
  void count(const QByteArray& reply, bool ok) {
    if (!ok) {
      ++failed;
      return;
    }
    try {
      const ro::MessageData m = ro::DecodeMessage(reply);
      if (m.kind != ro::MessageKind::Exception) ++whole;
      else if (m.exceptionClass == QStringLiteral("EServerBusy")) ++busy;
      else ++refused;
    } catch (const std::exception&) {
      ++failed;
    }
  }
  void report(benchmark::State& state) const {
    state.counters["answered_whole"] = double(whole.load());
    state.counters["busy"] = double(busy.load());
    state.counters["refused"] = double(refused.load());
    state.counters["failed"] = double(failed.load());
  }
};

// Threads that each send `make(k)` over their own connection from 127.0.7.(1 + thread) until
// `ms` have passed; their answers tallied.
void attack(const ServerProcess& server, int threads, int ms, const char* path,
            const std::function<QByteArray(int thread, int k)>& make, Tally& tally) {
  std::vector<std::thread> all;
  const auto t0 = Clock::now();
  for (int t = 0; t < threads; ++t)
    all.emplace_back([&, t] {
      std::unique_ptr<RawHttp> c;
      for (int k = 0; msSince(t0) < ms; ++k) {
        if (!c || !c->connected()) c = std::make_unique<RawHttp>(server.port(), ("127.0.7." + std::to_string(1 + t)).c_str());
        QByteArray reply;
        const bool ok = c->post(path, make(t, k), &reply, 60000) == 200;
        if (!ok) c.reset();
        tally.count(reply, ok);
      }
    });
  for (auto& t : all) t.join();
}

// BM_UpdateDownloads16: sixteen clients without sign-in download an 83 MB file of the update
// folder for ten seconds, half of them whole (UpdateClient), half in chunks asked for at
// 64 MiB each (UpdateChunk), with sign-ins and 1 MiB uploads alongside. Counters: answered_whole,
// busy, refused, failed (no answer), server_peak_MB (goal: under --memory-mb, 1024), and
// Alongside's.
void BM_UpdateDownloads16(benchmark::State& state) {
  ServerProcess server(testServer());
  {
    QFile f(QDir(server.updatesDir()).filePath(QStringLiteral("big.bin")));
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < 83; ++i) {
      for (qsizetype k = 0; k < block.size(); ++k) block[k] = char((k * 2654435761u + i) >> 13);
      f.write(block);
    }
  }
  const char* const updates = "/RenovixISAPI.dll/bin";
  for (auto _ : state) {
    server.resetPeak();
    Tally tally;
    Alongside legit(server);
    attack(server, 16, 10000, updates,
           [](int t, int k) {
             const QString name = QStringLiteral("big.bin");
             if (t % 2 == 0)
               return Request(QUuid::createUuid(), "UpdateService", "UpdateClient", {{QStringLiteral("FileName"), ro::Value::wide(name)}});
             return Request(QUuid::createUuid(), "UpdateService", "UpdateChunk",
                            {{QStringLiteral("FileName"), ro::Value::wide(name)},
                             {QStringLiteral("StartPos"), ro::Value::integer((k % 80) << 20)},
                             {QStringLiteral("Count"), ro::Value::integer(64 << 20)}});
           },
           tally);
    legit.finish(state);
    tally.report(state);
    state.counters["server_peak_MB"] = server.peakResidentMiB();
  }
}

// A case of the demo user 王大明 with a memo of `bytes` "a", written into the server's file.
void addMemoCase(const ServerProcess& server, const char* id, qsizetype bytes) {
  sqlite3* db = nullptr;
  sqlite3_open(QDir(server.dataDir()).filePath(QStringLiteral("orlim.db")).toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO CGM (CGMID, CGUSERID, CGMSTATUS, CGMNAME, CGMMEMO) VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
  const QByteArray values[] = {id, kUsers[0].toUtf8(), QString::fromUtf8("編輯中").toUtf8(), "memo", QByteArray(bytes, 'a')};
  for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
  sqlite3_step(st);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// BM_MemoReads8: eight clients of 王大明 read his case with a 30 MB memo (pCGMList) for ten
// seconds, with sign-ins and 1 MiB uploads alongside. Counters as BM_UpdateDownloads16.
void BM_MemoReads8(benchmark::State& state) {
  ServerProcess server(testServer());
  const char* const id = "{0C5E0D1A-0000-4000-8000-0000000030DB}";
  addMemoCase(server, id, 30 << 20);
  const QByteArray read = [&] {
    const QUuid client = QUuid::createUuid();
    Caller(server.port(), "127.0.0.1").call(login(client, kUsers[0]));
    return declarationList(client, QStringLiteral("M.CGMID = '%1'").arg(QLatin1String(id)));
  }();
  for (auto _ : state) {
    server.resetPeak();
    Tally tally;
    Alongside legit(server);
    attack(server, 8, 10000, kPath, [&](int, int) { return read; }, tally);
    legit.finish(state);
    tally.report(state);
    state.counters["server_peak_MB"] = server.peakResidentMiB();
  }
}

// A case of 王大明 with all 61 page kinds, each page holding `lines` value lines.
QString addPagesCase(const ServerProcess& server, int lines) {
  const QString id = QStringLiteral("{B0000000-0000-4000-0070-000000004861}");
  sqlite3* db = nullptr;
  sqlite3_open(QDir(server.dataDir()).filePath(QStringLiteral("orlim.db")).toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  auto run = [db](const char* sql, const QList<QByteArray>& values) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (int i = 0; i < values.size(); ++i)
      sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
  };
  run("INSERT INTO CCM (CCMID, IBUSERID, IBSTATUS, SBMNAME) VALUES (?, ?, ?, ?)",
      {id.toUtf8(), kUsers[0].toUtf8(), QString::fromUtf8("編輯中").toUtf8(), QString::fromUtf8("澄岳大樓").toUtf8()});
  QStringList data;
  for (int k = 1; k <= lines; ++k) data << QString::fromUtf8("%1=外觀良好無異狀,第%1項").arg(k);
  const QByteArray pageData = (data.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
  for (int kind = 1; kind <= 61; ++kind)
    run("INSERT INTO CCMPAGE (CCMPAGEGUID, CCMID, CCMCODEID, CCMDATA, CCMPAGENOTE) VALUES (?, ?, ?, ?, ?)",
        {QStringLiteral("{B0000000-0000-4000-0071-%1}").arg(kind, 12, 10, QLatin1Char('0')).toUtf8(), id.toUtf8(),
         QByteArray::number(kind), pageData, QString::fromUtf8("1樓-區域").toUtf8()});
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return id;
}

// BM_Renders48: 48 clients of 王大明 ask for the declaration of his 61-page case (400 value
// lines a page, about a second to render) again and again for fifteen seconds, with sign-ins
// and 1 MiB uploads alongside. Counters as BM_UpdateDownloads16 (answered_whole: documents
// rendered; busy: refused by the render queue's bounds or as busy).
void BM_Renders48(benchmark::State& state) {
  ServerProcess server(testServer());
  const QString id = addPagesCase(server, 400);
  const QUuid client = QUuid::createUuid();
  Caller(server.port(), "127.0.0.1").call(login(client, kUsers[0]));
  const QByteArray print = Request(client, "CGService", "PrintCCM", {{QStringLiteral("CCMID"), ro::Value::wide(id)}});
  for (auto _ : state) {
    server.resetPeak();
    Tally tally;
    Alongside legit(server);
    attack(server, 48, 15000, kPath, [&](int, int) { return print; }, tally);
    legit.finish(state);
    tally.report(state);
    state.counters["server_peak_MB"] = server.peakResidentMiB();
  }
}

}  // namespace

BENCHMARK(BM_Clients200)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SlowAndIdle64)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EmptyCalls)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BadShapes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChallengeFlood)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LikeOnMemo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReservedBodies)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IdleFromManyAddresses)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UpdateDownloads16)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MemoReads8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Renders48)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return benchrun::runBenchmarks(argc, argv);
}
