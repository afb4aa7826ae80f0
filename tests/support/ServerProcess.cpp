#include "tests/support/ServerProcess.h"

#include "tests/support/ProcStat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

ServerProcess::ServerProcess(const Options& options)
    : updates_(options.updatesDir), proc_(std::make_unique<QProcess>()) {
  if (!data_.isValid()) throw std::runtime_error("no temporary folder");
  // Certificates are copied before the server starts so that they are in DATA/ca when it starts;
  // QFile::copy does not overwrite, so two files with the same name fail here.
  if (!options.authorities.isEmpty()) {
    const QDir ca(QDir(data_.path()).filePath(QStringLiteral("ca")));
    QDir().mkpath(ca.path());
    for (const QString& file : options.authorities)
      if (!QFile::copy(file, ca.filePath(QFileInfo(file).fileName())))
        throw std::runtime_error("cannot copy " + file.toStdString());
  }
  // Port 0 lets the system choose a free port, which the server then reports on its standard
  // output.
  QStringList args{QStringLiteral("--data"), data_.path(), QStringLiteral("--listen"),
                   QStringLiteral("127.0.0.1:0")};
  if (!updates_.isEmpty()) args << QStringLiteral("--updates") << updates_;
  if (options.trustUnprovenSignIn) args << QStringLiteral("--trust-unproven-sign-in");
  args << options.extraArgs;
  // Standard error goes straight to the test's own, while standard output is kept back for reading
  // the port line.
  proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A test program that crashes takes its server with it, instead of leaving it to hold the
  // test runner's output open.
  proc_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  proc_->start(options.program.isEmpty() ? QStringLiteral(ORLIM_SERVER_BIN) : options.program, args);
  if (!proc_->waitForStarted(testsupport::kHangMs)) throw std::runtime_error("OrlimMSvr did not start");
  QByteArray line;
  // Output may arrive in pieces, so reads accumulate until at least one full line is present, each
  // read bounded by the hang limit.
  while (!line.contains('\n')) {
    if (!proc_->waitForReadyRead(testsupport::kHangMs)) throw std::runtime_error("OrlimMSvr said nothing");
    line += proc_->readAllStandardOutput();
  }
  const auto m = QRegularExpression(QStringLiteral(":(\\d+)\\s")).match(QString::fromUtf8(line));
  if (!m.hasMatch()) throw std::runtime_error("OrlimMSvr did not report its port");
  port_ = m.captured(1).toInt();
}

ServerProcess::~ServerProcess() { stop(); }

int ServerProcess::stop(int graceMs) {
  // A server that has already ended is not signalled; its earlier exit is reported, with -1 for a
  // crash. This lets the destructor call stop again after a test has stopped it.
  if (proc_->state() == QProcess::NotRunning)
    return proc_->exitStatus() == QProcess::NormalExit ? proc_->exitCode() : -1;
  proc_->terminate();
  if (!proc_->waitForFinished(graceMs)) {
    proc_->kill();
    // After kill, the wait is bounded, and -1 is returned whether or not the wait succeeds.
    proc_->waitForFinished(5000);
    return -1;
  }
  return proc_->exitStatus() == QProcess::NormalExit ? proc_->exitCode() : -1;
}

QString ServerProcess::updatesDir() const {
  // When no folder was passed, the folder reported is DATA/updates, and the server was started
  // without --updates.
  return updates_.isEmpty() ? QDir(data_.path()).filePath(QStringLiteral("updates")) : updates_;
}

void ServerProcess::addCardUser(const QString& userId, const QString& userName, const QString& kind) const {
  sqlite3* db = nullptr;
  const QByteArray path = QDir(data_.path()).filePath(QStringLiteral("orlim.db")).toUtf8();
  // A failed open may still leave a handle, which is closed before throwing.
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open the server's database");
  }
  // The server may hold the database's lock, so a write waits up to 5 s instead of failing at once
  // as busy.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  const char* sql = "INSERT INTO USERS (USERID, USERNAME, KIND) VALUES (?, ?, ?)";
  bool ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
  // These encoded copies must outlive the binds; SQLITE_TRANSIENT makes SQLite copy them as well.
  const QByteArray values[] = {userId.toUtf8(), userName.toUtf8(), kind.toUtf8()};
  for (int i = 0; ok && i < 3; ++i)
    ok = sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT) == SQLITE_OK;
  // Each step runs only when the one before it succeeded; finalize and close run either way,
  // before any throw.
  ok = ok && sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (!ok) throw std::runtime_error("cannot add the user");
}

ServerProcess::AdminRun ServerProcess::admin(const QStringList& args) const {
  QProcess p;
  // This always runs the built server binary, even when the server was started from
  // Options::program.
  p.start(QStringLiteral(ORLIM_SERVER_BIN), QStringList{QStringLiteral("admin"), QStringLiteral("--data"), data_.path()} + args);
  AdminRun r;
  // On a timeout the child is killed, and the default result comes back: code -1 with empty
  // output.
  if (!p.waitForFinished(testsupport::kHangMs)) {
    p.kill();
    p.waitForFinished(5000);
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

namespace {
// A "Vm...:" line of /proc/PID/status in MiB.
double statusMiB(qint64 pid, const char* key) {
  // /proc status values are in kB: "VmRSS:   20480 kB" parses as 20480 (stod skips the spaces and
  // stops at " kB") and gives 20 MiB. A missing key or an unreadable file gives 0.
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
  return 0;
}
}  // namespace

double ServerProcess::residentMiB() const { return statusMiB(processId(), "VmRSS:"); }
double ServerProcess::anonymousResidentMiB() const { return statusMiB(processId(), "RssAnon:"); }
double ServerProcess::peakResidentMiB() const { return statusMiB(processId(), "VmHWM:"); }
void ServerProcess::resetPeak() const {
  std::ofstream f("/proc/" + std::to_string(processId()) + "/clear_refs");
  // Writing 5 to clear_refs makes the kernel reset the peak resident size, so peakResidentMiB then
  // counts from this call.
  f << "5";
}

double ServerProcess::cpuSeconds() const {
  return testsupport::cpuSecondsOfStat(QStringLiteral("/proc/%1/stat").arg(processId()));
}
