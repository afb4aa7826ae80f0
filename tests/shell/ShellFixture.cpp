/*
 * Builds what the shell tests run against: version-stamped copies of built modules, the card
 * middleware placed in a program folder, one certificate authority per process, SoftHSM2 card
 * tokens, copies of the client program started with a chosen environment, and a remote-call probe
 * of the server's sessions. InstallMiddleware relies on StampedCopy, which writes to a pid-named
 * temporary file and renames it into place, so parallel test processes sharing a folder see either
 * the old file or the new one. CardServer and MakeCertificateCard both go through CardAuthority,
 * so servers and cards in one test program agree on the issuer.
 */
#include "ShellFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <stdexcept>

#include "CardFixture.h"
#include "platform/os/FileVersion.h"
#include "platform/os/ProgramPath.h"
#include "platform/remoting/ROBinMessage.h"
#include "platform/remoting/ROHTTPChannel.h"
#include "platform/remoting/ROMessageCodec.h"
#include "shell/uAutoUpdate.h"

namespace shelltest {

// Paths come from build-time macros; the two module paths are delegated to the card fixture, so
// both test sets load the same built files.
QString clientProgram() { return QStringLiteral(ORLIM_CLIENT_BIN); }
QString updaterProgram() { return QStringLiteral(ORLIM_UPDATER_BIN); }
QString hiSecureModule() { return cardtest::hiSecurePath(); }
QString softHsmModule() { return cardtest::softHsmModulePath(); }

void StampedCopy(const QString& source, const QString& path, const QString& version) {
  // The process id in the name keeps two processes stamping the same path off one part file; a
  // leftover is removed first because QFile::copy does not overwrite.
  const QString temp = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
  QFile::remove(temp);
  if (!QFile::copy(source, temp)) throw std::runtime_error("cannot copy " + source.toStdString());
  QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  if (!version.isEmpty()) {
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 4) throw std::runtime_error("not a four-part version");
    QByteArray section("ORLMVER\0", 8);
    for (const QString& p : parts) {
      const uint v = p.toUInt();
      section.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    const QString sec = temp + QStringLiteral(".ver");
    QFile f(sec);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the version section");
    f.write(section);
    f.close();
    // Copies that already carry a version (our own builds) get it replaced.
    const bool hadOne = !os::fileVersionString(temp).isEmpty();
    QStringList args;
    // objcopy will not add a section that already exists, so an existing .orlimver is updated; a
    // new one is added and flagged alloc,readonly.
    if (hadOne) args << QStringLiteral("--update-section") << QStringLiteral(".orlimver=") + sec;
    else
      args << QStringLiteral("--add-section") << QStringLiteral(".orlimver=") + sec
           << QStringLiteral("--set-section-flags") << QStringLiteral(".orlimver=alloc,readonly");
    args << temp;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("objcopy"), args);
    // Taking longer than kHangMs counts as failure; channels are merged so the exception carries
    // objcopy's output, and the section file is removed either way.
    const bool ok = p.waitForFinished(kHangMs) && p.exitCode() == 0;
    QFile::remove(sec);
    if (!ok) throw std::runtime_error("objcopy failed: " + p.readAll().toStdString());
  }
  // POSIX rename replaces an existing target in one step, which QFile::rename refuses to do; this
  // is the step that keeps readers from seeing a half-written file.
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
    throw std::runtime_error("cannot put " + path.toStdString() + " in place");
}

void InstallMiddleware(const QString& folder) {
  // folder must end with "/", since file names are appended directly.
  const QString hs = folder + QString::fromLatin1(kHiSecureFileName);
  // A copy from an earlier build carries the same version: it goes too.
  if (os::fileVersionString(hs) != QLatin1String(kHiSecureVersion) ||
      QFileInfo(hs).lastModified() < QFileInfo(hiSecureModule()).lastModified())
    StampedCopy(hiSecureModule(), hs, QString::fromLatin1(kHiSecureVersion));
  // This module is checked by version only: a copy whose stamp matches is kept even if the built
  // file is newer.
  const QString p11 = folder + QString::fromLatin1(kHiCOSFileName);
  if (os::fileVersionString(p11) != QLatin1String(kHiCOSVersion))
    StampedCopy(softHsmModule(), p11, QString::fromLatin1(kHiCOSVersion));
}

QString CardAuthority() {
  // Function-local statics: the folder and authority are made on the first call and shared by
  // every later caller until the process exits.
  static QTemporaryDir dir;
  static const QString pem = cardtest::makeAuthority(dir.path(), QStringLiteral("test-ca"));
  return pem;
}

// The server's only trusted authority is CardAuthority's PEM; --test-modules is passed through as
// an extra argument.
ServerProcess::Options CardServer(bool trustUnproven) {
  ServerProcess::Options o;
  o.extraArgs = {QStringLiteral("--test-modules")};
  o.trustUnprovenSignIn = trustUnproven;
  o.authorities = {CardAuthority()};
  return o;
}

void MakeCertificateCard(const QString& dir, const QString& name, const QString& tail, const QString& type,
                         const QString& issuer) {
  cardtest::CertSpec spec;
  spec.type = type;
  // Only the CN varies with name; the serialNumber part is the same for every card made here.
  spec.subject = QStringLiteral("/C=TW/CN=%1/serialNumber=00000000112233445566").arg(name);
  spec.tail = tail;
  spec.notBefore = QStringLiteral("20240101000000Z");
  spec.notAfter = QStringLiteral("20991231235959Z");
  spec.issuer = issuer.isEmpty() ? CardAuthority() : issuer;
  const QString cert = cardtest::makeCertificate(dir, QStringLiteral("signature"), spec);
  // The token is created under dir/hsm, protected by kCardPin and holding just the certificate
  // made above.
  cardtest::SoftHsm hsm(dir + QStringLiteral("/hsm"));
  hsm.addToken(QStringLiteral("card"), QString::fromLatin1(kCardPin), {cert});
}

// dir is a member built before this body runs, so its validity can be checked first; the copy gets
// owner-only rights.
InstalledClient::InstalledClient(const QString& name) {
  if (!dir.isValid()) throw std::runtime_error("no temporary folder");
  folder = dir.path() + QLatin1Char('/');
  exe = folder + name;
  if (!QFile::copy(clientProgram(), exe)) throw std::runtime_error("cannot copy the client");
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString InstalledClient::title() const { return os::defaultTitle(exe); }

// The environment is layered: the system's, then ORLIM_SERVER and the offscreen platform, then
// extra, whose entries win on clashes. Stderr goes to this process's stderr while stdout stays
// readable from the returned QProcess.
std::unique_ptr<QProcess> InstalledClient::start(const QString& server, const QStringList& args,
                                                 const QProcessEnvironment& extra) const {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ORLIM_SERVER"), server);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(extra);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(exe, args);
  if (!p->waitForStarted(kHangMs)) throw std::runtime_error("the client did not start");
  return p;
}

// The reply to a call that only a signed-in client may make decides the state: ENotLogin means no
// session for client, any other server exception or a normal return means one exists, and any
// other remoting exception means the server was not reached. The server-exception handler comes
// first so it is tried before the general one.
SessionState ProbeSession(const QString& declarationUrl, const QUuid& client) {
  ro::TROBinMessage message;
  message.ClientID = client;
  ro::TROHTTPChannel channel;
  channel.TargetURL = declarationUrl;
  ro::MessageData request;
  request.library = QStringLiteral("CGLibrary");
  request.interfaceName = QStringLiteral("CGService");
  request.operation = QStringLiteral("SessionProbe");  // served to nobody; needs a session
  try {
    message.Invoke(channel, QStringLiteral("CGLibrary"), request);
  } catch (const ro::EROServerException& e) {
    return e.ServerClassName() == QLatin1String("ENotLogin") ? SessionState::NotSignedIn : SessionState::SignedIn;
  } catch (const ro::EROException&) {
    return SessionState::Unreachable;
  }
  return SessionState::SignedIn;
}

// The condition is tested before the clock: with timeoutMs 0 and cond false, it is tested, 50 ms
// pass, it is tested again, and only then does false come back. Events run between tests so
// signals and timers can make it true.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents();
    QThread::msleep(50);
  }
  return true;
}

// A missing or unreadable file reads as empty, the same as an empty file.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace shelltest
