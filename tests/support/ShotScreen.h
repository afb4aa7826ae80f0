#pragma once
// Pictures of the program's windows for the documentation, taken offscreen: a screen of a
// given size at 96 DPI, and a window grabbed into a PNG once its pending events ran.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

#include "platform/ui/Action.h"
#include "tests/support/SignedInMainForm.h"

namespace testsupport {

// The QT_QPA_PLATFORM value of an offscreen screen aWidth x aHeight pixels at 96 DPI; its
// description is written into aDir.
inline QByteArray OffscreenPlatform(const QTemporaryDir& aDir, int aWidth, int aHeight) {
  const QString path = aDir.filePath(QStringLiteral("screen.json"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return "offscreen";
  f.write(QStringLiteral("{\"screens\": [{\"name\": \"shot\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                         "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
              .arg(aWidth)
              .arg(aHeight)
              .toUtf8());
  return "offscreen:configfile=" + path.toLocal8Bit();
}

// Lets the posted events and the enable rules run, then saves aWindow as the PNG aPath and
// says so on standard output.
inline bool Shot(QWidget* aWindow, const QString& aPath) {
  for (int i = 0; i < 5; ++i) ProcessPosted();
  ui::Action::updateAll();
  ProcessPosted();
  const bool saved = aWindow->grab().save(aPath);
  std::printf("%s %s\n", saved ? "saved" : "failed", qPrintable(aPath));
  return saved;
}

}  // namespace testsupport
