#pragma once
// Helpers of the sign-in and program tests: stamped copies of modules, the card middleware
// in a program folder, the demo certificate card, copies of the client program, and a probe
// of the server's sessions.
#include <QProcess>
#include <QWidget>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include "platform/ui/Form.h"
#include "platform/ui/ModalSeam.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shelltest {

// The built programs and modules (paths fixed by the build).
QString clientProgram();
QString updaterProgram();
QString hiSecureModule();
QString softHsmModule();

// Makes `path` a copy of `source` carrying `version` ("a.b.c.d"; empty: none) in its version
// section. The copy replaces `path` in one step, so processes sharing a folder never see half
// a file. Throws std::runtime_error on failure.
void StampedCopy(const QString& source, const QString& path, const QString& version);

// Puts the middleware into folder (ending with "/") at exactly the versions the client
// requires: the built HiSecure.dll and SoftHSM2 as HiCOSPKCS11.dll. Files already there at
// those versions are left alone, unless the middleware there is older than the built one.
void InstallMiddleware(const QString& folder);

// The certificate authority that issues the test cards, made once for the test program
// (its certificate, PEM).
QString CardAuthority();

// A server that trusts CardAuthority for certificate card sign-ins, with the test data module;
// trustUnproven: it also accepts sign-ins without proof (health-insurance card, access token).
ServerProcess::Options CardServer(bool trustUnproven = true);

// A SoftHSM2 token "card" in dir holding a certificate card of holder `name` whose identifier
// tail is `tail`, valid from 2024 to 2099, with its signing key; PIN 123456. `type` is the card
// type's identifier (the citizen card by default); `issuer` the authority that issued it
// (CardAuthority unless given). Points SOFTHSM2_CONF at it for this process and the processes
// it starts.
void MakeCertificateCard(const QString& dir, const QString& name, const QString& tail,
                         const QString& type = QStringLiteral("2.16.886.1.100.3.1.1"),
                         const QString& issuer = QString());
constexpr const char* kCardPin = "123456";

// A copy of the client program under `name` in a folder of its own.
struct InstalledClient {
  explicit InstalledClient(const QString& name);
  QTemporaryDir dir;
  QString folder;  // ends with "/"
  QString exe;
  QString title() const;  // its default title
  // Starts it with the arguments, ORLIM_SERVER set to `server`, the variables of `env` and
  // the rest of this process's environment.
  std::unique_ptr<QProcess> start(const QString& server, const QStringList& args = {},
                                  const QProcessEnvironment& env = {}) const;
};

// Whether the server holds a session for `client`: asks for an operation that needs one.
enum class SessionState { SignedIn, NotSignedIn, Unreachable };
SessionState ProbeSession(const QString& declarationUrl, const QUuid& client);

// Waits up to timeoutMs for cond, letting events run; true when it held.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs);

using testsupport::kHangMs;

QByteArray ReadFile(const QString& path);

// The named widget of the dialog a script is answering. When the dialog lacks it (another
// dialog came first, say the message that a card cannot be read because another program holds
// the reader) the test fails with what came, and the script gets a stand-in that goes with the
// next turn of the event loop, so it never touches a widget that is not there.
template <class T = QWidget>
T* find(const ui::ModalRequest& r, const char* name) {
  if (T* w = r.dialog ? r.dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr) return w;
  ADD_FAILURE() << "no " << name << " where the script expected it; came: \"" << r.caption.toStdString()
                << "\" " << r.text.toStdString();
  T* standIn = new T;
  standIn->deleteLater();
  return standIn;
}

}  // namespace shelltest
