// The server program as a service manager or a console starts it: no desktop session has
// named a runtime folder (XDG_RUNTIME_DIR).
#include "shell/CGLibrary_Intf.h"
#include "shell/uServerAddress.h"
#include "tests/server/SmallBudget.h"
#include "tests/support/ServerProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

TEST(ServerProgram, WithoutARuntimeFolderItMakesAPrivateOneAndSaysNothingOfIt) {
  QTemporaryDir data, temp;
  ASSERT_TRUE(data.isValid() && temp.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.insert(QStringLiteral("TMPDIR"), temp.path());
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  p.start(QStringLiteral(ORLIM_SERVER_BIN),
          {QStringLiteral("--data"), data.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
  QByteArray said;
  while (!said.contains("listening") && p.waitForReadyRead(20000)) said += p.readAll();
  ASSERT_TRUE(said.contains("listening")) << said.toStdString();
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  said += p.readAll();

  EXPECT_FALSE(said.contains("XDG_RUNTIME_DIR")) << said.toStdString();
  const QString own = QStringLiteral("orlim-%1").arg(::getuid());
  struct stat st = {};
  ASSERT_EQ(::lstat(QFile::encodeName(temp.filePath(own)).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // It leaves nothing else in the temporary folder (no font rules, no folder of Qt's).
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString(),
            own.toStdString());
}

// What the program says about its arguments, and with what status: the help asked for goes
// to standard output and succeeds; a wrong argument is answered with the usage and status 2.
TEST(ServerProgram, HelpSucceedsAndAWrongArgumentFails) {
  struct Case {
    QStringList args;
    int status;
    bool onOutput;  // the usage on standard output (else on standard error)
  };
  const Case cases[] = {
      {{QStringLiteral("--help")}, 0, true},
      {{QStringLiteral("-h")}, 0, true},
      {{QStringLiteral("--no-such-option"), QStringLiteral("1")}, 2, false},
      {{QStringLiteral("--workers")}, 2, false},
      {{QStringLiteral("--data"), QStringLiteral("x"), QStringLiteral("--workers"), QStringLiteral("0")}, 2, false},
      {{}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    QProcess p;
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p.start(QStringLiteral(ORLIM_SERVER_BIN), c.args);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.status);
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    EXPECT_TRUE((c.onOutput ? out : err).contains("usage: OrlimMSvr --data DIR")) << out.toStdString() << err.toStdString();
    EXPECT_FALSE((c.onOutput ? err : out).contains("usage:"));
  }
}

// A memory budget too small to keep (the program, SQLite and the connections leave requests too
// little to store the largest file a case takes) is refused at start, naming the smallest one
// the server keeps, before the server makes anything; the smallest one starts.
TEST(ServerProgram, ABudgetTooSmallToKeepIsRefusedNamingTheSmallest) {
  QTemporaryDir scratch;
  const QString data = scratch.filePath(QStringLiteral("data"));
  const int smallest = SmallBudgetMiB();
  for (const int mib : {64, smallest - 1}) {
    SCOPED_TRACE(mib);
    QProcess p;
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p.start(QStringLiteral(ORLIM_SERVER_BIN), {QStringLiteral("--data"), data, QStringLiteral("--listen"),
                                               QStringLiteral("127.0.0.1:0"), QStringLiteral("--memory-mb"),
                                               QString::number(mib)});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_EQ(p.readAllStandardError().toStdString(),
              QStringLiteral("OrlimMSvr: --memory-mb %1 is too small: the smallest budget the server keeps is %2 MiB "
                             "(the program, SQLite and the connections take their part first)\n")
                  .arg(mib)
                  .arg(smallest)
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(data)) << "the data folder was made";
  }
  ServerProcess server({}, SmallBudgetArgs());
  EXPECT_TRUE(server.running());
}

// An IPv6 address is written in brackets, [::1]:8099, as the client takes it in ORLIM_SERVER
// (it goes into a URL): the server takes it so too, listens there, and the client signs in
// through it.
TEST(ServerProgram, ListensOnAnIPv6AddressInBracketsWhereTheClientGoes) {
  const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 loopback{};
  loopback.sin6_family = AF_INET6;
  loopback.sin6_addr = in6addr_loopback;
  const bool ipv6 = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
  if (probe >= 0) ::close(probe);
  if (!ipv6) GTEST_SKIP() << "this machine has no IPv6 loopback address";

  ServerProcess server(QString(), {QStringLiteral("--listen"), QStringLiteral("[::1]:0")});
  ASSERT_GT(server.port(), 0);
  const QByteArray address = QStringLiteral("[::1]:%1").arg(server.port()).toUtf8();
  const QByteArray before = qgetenv("ORLIM_SERVER");
  qputenv("ORLIM_SERVER", address);
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  channel.TargetURL = ServerBaseURL() + QStringLiteral("/OrlimMSvrISAPI.dll/bin");  // as the client's main window
  before.isNull() ? qunsetenv("ORLIM_SERVER") : qputenv("ORLIM_SERVER", before);
  auto service = CGLibrary::CoCGService::Create(&message, &channel);
  const auto user = service->Login(QStringLiteral("4321陳美玲"), QStringLiteral("陳美玲"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->UserName(), QStringLiteral("陳美玲"));
  service->LogOut();
}
