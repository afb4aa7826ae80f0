#include "platform/ui/Fonts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <cstdlib>

#include <fontconfig/fontconfig.h>

#include "FontsConf.h"
#include "platform/os/RuntimeFolder.h"

namespace ui {

const QString kKaiFamily = QStringLiteral("標楷體");
const QString kMingFamily = QStringLiteral("細明體");

int pointsToPixels(int points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

QFont screenFontPx(const QString& family, int pixels, bool bold) {
  QFont f(family);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QFont screenFont(const QString& family, int points, bool bold) {
  return screenFontPx(family, pointsToPixels(points), bold);
}

QString fontConfigText(const QString& baseConfig) {
  QString text = QString::fromUtf8(kOrlimFontsConf);
  text.replace(QStringLiteral("%BASE_CONFIG%"), baseConfig.toHtmlEscaped());
  return text;
}

QString installFontConfig() {
  static QString installed;
  if (!installed.isEmpty()) return installed;

  // The configuration in force so far becomes the base our rules extend.
  QString base = QString::fromLocal8Bit(qgetenv("FONTCONFIG_FILE"));
  if (base.isEmpty()) base = QStringLiteral("/etc/fonts/fonts.conf");
  const QString text = fontConfigText(base);
  const QByteArray bytes = text.toUtf8();

  // One file per content, so processes running at once share it and never see it half
  // written (QSaveFile renames a finished file into place). It lies in the user's runtime
  // folder (private to the user; a desktop session clears it when it ends) rather than in
  // the shared temporary folder, where it would stay behind.
  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
  // A program that calls this before its application object (as the tools and benchmarks
  // do) has its runtime folder set up here, so that Qt uses the same one without a word.
  os::setUpRuntimeFolder();
  QString folder = os::runtimeFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::tempPath();
  const QString path = QDir(folder).filePath(QStringLiteral("orlim-fonts-%1.conf").arg(hash));
  QFile existing(path);
  bool ok = existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes;
  existing.close();
  if (!ok) {
    QSaveFile out(path);
    ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
  }
  if (!ok) return QString();  // fonts fall back to the system's choice
  qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
  // Loads the configuration now from that file, also when fontconfig was started earlier.
  FcInitReinitialize();
  installed = path;
  return installed;
}

}  // namespace ui
