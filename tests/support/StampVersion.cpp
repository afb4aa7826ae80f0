/*
 * Puts an executable copy of /bin/true at the path and, for a non-empty version, adds a section
 * .orlimver with objcopy. The section is written first to a temporary .ver file, which is then
 * removed.
 */
#include "tests/support/StampVersion.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

bool MakeVersionedFile(const QString& path, const QString& version) {
  // The old file is removed first because QFile::copy does not overwrite.
  QFile::remove(path);
  if (!QFile::copy(QStringLiteral("/bin/true"), path)) return false;
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (version.isEmpty()) return true;
  const QStringList parts = version.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  // The length is given explicitly so that the NUL belongs to the tag.
  QByteArray section("ORLMVER\0", 8);
  for (const QString& p : parts) {
    const uint v = p.toUInt();
    section.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
  }
  const QString sec = path + QStringLiteral(".ver");
  QFile f(sec);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(section);
  f.close();
  const int rc = QProcess::execute(QStringLiteral("objcopy"),
                                   {QStringLiteral("--add-section"), QStringLiteral(".orlimver=") + sec,
                                    QStringLiteral("--set-section-flags"),
                                    QStringLiteral(".orlimver=alloc,readonly"), path});
  QFile::remove(sec);
  return rc == 0;
}
