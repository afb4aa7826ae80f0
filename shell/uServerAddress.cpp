#include "shell/uServerAddress.h"

#include <QtGlobal>

const char* const kDefaultServerHost = "127.0.0.1:8099";

QString ServerHost() {
  const QString env = qEnvironmentVariable("ORLIM_SERVER").trimmed();
  return env.isEmpty() ? QString::fromLatin1(kDefaultServerHost) : env;
}

QString ServerBaseURL() { return QStringLiteral("http://") + ServerHost(); }
