#include "tests/support/ServerProcess.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

ServerProcess::ServerProcess(const QString& updatesDir, const QStringList& extraArgs)
    : updates_(updatesDir), proc_(std::make_unique<QProcess>()) {
  if (!data_.isValid()) throw std::runtime_error("no temporary folder");
  QStringList args{QStringLiteral("--data"), data_.path(), QStringLiteral("--listen"),
                   QStringLiteral("127.0.0.1:0")};
  if (!updates_.isEmpty()) args << QStringLiteral("--updates") << updates_;
  args << extraArgs;
  proc_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc_->start(QStringLiteral(ORLIM_SERVER_BIN), args);
  if (!proc_->waitForStarted(10000)) throw std::runtime_error("OrlimMSvr did not start");
  QByteArray line;
  while (!line.contains('\n')) {
    if (!proc_->waitForReadyRead(20000)) throw std::runtime_error("OrlimMSvr said nothing");
    line += proc_->readAllStandardOutput();
  }
  const auto m = QRegularExpression(QStringLiteral(":(\\d+)\\s")).match(QString::fromUtf8(line));
  if (!m.hasMatch()) throw std::runtime_error("OrlimMSvr did not report its port");
  port_ = m.captured(1).toInt();
}

ServerProcess::~ServerProcess() {
  proc_->terminate();
  if (!proc_->waitForFinished(10000)) {
    proc_->kill();
    proc_->waitForFinished(5000);
  }
}

QString ServerProcess::updatesDir() const {
  return updates_.isEmpty() ? QDir(data_.path()).filePath(QStringLiteral("updates")) : updates_;
}

ServerProcess::AdminRun ServerProcess::admin(const QStringList& args) const {
  QProcess p;
  p.start(QStringLiteral(ORLIM_SERVER_BIN), QStringList{QStringLiteral("admin"), QStringLiteral("--data"), data_.path()} + args);
  AdminRun r;
  if (!p.waitForFinished(30000)) {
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
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
  return 0;
}
}  // namespace

double ServerProcess::residentMiB() const { return statusMiB(processId(), "VmRSS:"); }
double ServerProcess::peakResidentMiB() const { return statusMiB(processId(), "VmHWM:"); }
void ServerProcess::resetPeak() const {
  std::ofstream f("/proc/" + std::to_string(processId()) + "/clear_refs");
  f << "5";
}
