// Renovix.exe UPDATE_SERVICE_URL PROGRAM_FILE_NAME
// Started by the client when its program file is out of date; the program file lives in the
// updater's own folder.
#include "apps/Renovix/uRenovix.h"
#include "lib/uLogWriter.h"
#include "platform/os/ProgramPath.h"
#include "platform/os/RuntimeFolder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  // The client's lock lies in the runtime folder, and the client started again keeps using
  // the same one.
  os::setUpRuntimeFolder();
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: Renovix.exe UPDATE_SERVICE_URL PROGRAM_FILE_NAME\n");
    return rrUsage;
  }
  const int waitMs = qEnvironmentVariableIsSet("ORLIM_UPDATE_WAIT_MS")
                         ? qEnvironmentVariableIntValue("ORLIM_UPDATE_WAIT_MS")
                         : 30000;
  QString error;
  const TRenovixResult r = RunUpdate(args[1], args[2], os::programFolder(), waitMs, error);
  if (r != rrUpdated) {
    std::fprintf(stderr, "Renovix: %s\n", error.toUtf8().constData());
    AppendTextLog(QStringLiteral("Renovix.log"), error, true);
  }
  return r;
}
