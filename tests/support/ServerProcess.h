#pragma once
// A real OrlimMSvr for tests: fresh data folder, ephemeral port on 127.0.0.1.
#include "tests/support/HangGuard.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ServerProcess {
 public:
  struct Options {
    QString updatesDir;     // empty: DATA/updates
    QStringList extraArgs;  // more of the server's command line (e.g. "--test-modules")
    // Most tests sign in with a bare Login and need the server to trust it; the tests of the
    // sign-in's proof turn this off.
    bool trustUnprovenSignIn = true;
    // Certificate files put into DATA/ca before the server starts.
    QStringList authorities;
    // The program to start in place of OrlimMSvr (benchmarks: a bare server beside it).
    QString program;
  };
  explicit ServerProcess(const Options& options);
  // Starts the server; `updatesDir` empty means DATA/updates. extraArgs go to the server's
  // command line too (e.g. "--test-modules"). Sign-ins without proof are trusted.
  explicit ServerProcess(const QString& updatesDir = {}, const QStringList& extraArgs = {})
      : ServerProcess(Options{updatesDir, extraArgs, true, {}, {}}) {}
  ~ServerProcess();

  int port() const { return port_; }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  QString declarationUrl() const { return baseUrl() + QStringLiteral("/OrlimMSvrISAPI.dll/bin"); }
  QString updateUrl() const { return baseUrl() + QStringLiteral("/RenovixISAPI.dll/bin"); }
  QString dataDir() const { return data_.path(); }
  QString updatesDir() const;
  bool running() const { return proc_->state() == QProcess::Running; }
  // Asks the server to stop (SIGTERM) and waits for it: its exit code, or -1 when it did not
  // end by itself (it crashed, or was killed after graceMs). A minute by default: a guard
  // against a server that never ends, not a judgement of how soon it does (a busy machine may
  // give it its turn seconds late); tests of promptness judge its CPU time (cpuSeconds).
  int stop(int graceMs = testsupport::kHangMs);

  // "OrlimMSvr admin --data DATA args..." beside the running server.
  struct AdminRun {
    int code = -1;
    QString out, err;
  };
  AdminRun admin(const QStringList& args) const;
  qint64 processId() const { return proc_->processId(); }
  // Registers a card user (kind "CDC" or "NHI") in the running server's database.
  void addCardUser(const QString& userId, const QString& userName, const QString& kind = QStringLiteral("CDC")) const;
  // The server's resident memory now and at its peak since start (or since resetPeak), in MiB.
  double residentMiB() const;
  // Of it, the anonymous memory (heaps, stacks; no file mapped), in MiB.
  double anonymousResidentMiB() const;
  double peakResidentMiB() const;
  void resetPeak() const;
  // The CPU time the server has taken so far, user and system, in seconds (/proc/PID/stat, in
  // the system's clock ticks): what it worked, however long it waited for a processor; -1 once
  // it has ended.
  double cpuSeconds() const;

 private:
  QTemporaryDir data_;
  QString updates_;
  std::unique_ptr<QProcess> proc_;
  int port_ = 0;
};
