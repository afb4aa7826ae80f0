#include "platform/ui/Fonts.h"

#include <cmath>
#include <cstdlib>

#include <fontconfig/fontconfig.h>

#include "FontsConf.h"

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

namespace {

// Takes the <include> elements (and the blanks after them) out of rules: the configuration
// they name is loaded already. Plain text search: the program's start compiles no pattern.
void removeIncludes(QString& rules) {
  const QString open = QStringLiteral("<include"), close = QStringLiteral("</include>");
  for (qsizetype at; (at = rules.indexOf(open)) >= 0;) {
    const qsizetype end = rules.indexOf(close, at);
    if (end < 0) break;
    qsizetype next = end + close.size();
    while (next < rules.size() && rules.at(next).isSpace()) ++next;
    rules.remove(at, next - at);
  }
}

}  // namespace

QString installFontConfig() {
  static QString installed;
  if (!installed.isEmpty()) return installed;

  // The configuration in force (FONTCONFIG_FILE, else the system's) is loaded once, as the
  // first font look-up would load it, and the project's rules are added to it from memory:
  // no file of our own, and the system's configuration is not read a second time.
  QString base = QString::fromLocal8Bit(qgetenv("FONTCONFIG_FILE"));
  if (base.isEmpty()) base = QStringLiteral("/etc/fonts/fonts.conf");
  if (!FcInit()) return QString();  // fonts fall back to the system's choice
  FcConfig* config = FcConfigGetCurrent();
  // Our rules live in memory only: a rescan that reloads the files would drop them.
  FcConfigSetRescanInterval(config, 0);
  QString rules = fontConfigText(base);
  removeIncludes(rules);
  const QByteArray bytes = rules.toUtf8();
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(bytes.constData()), FcTrue))
    return QString();
  installed = base;
  return installed;
}

}  // namespace ui
