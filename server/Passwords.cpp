#include "server/Passwords.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace svr {
namespace {

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
  // One block of SHA-256 output is all we need.
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
  mac.addData(salt);
  mac.addData(QByteArray("\x00\x00\x00\x01", 4));
  QByteArray u = mac.result();
  QByteArray t = u;
  for (int i = 1; i < iterations; ++i) {
    mac.reset();
    mac.addData(u);
    u = mac.result();
    for (int k = 0; k < t.size(); ++k) t[k] = char(t[k] ^ u[k]);
  }
  return t;
}

}  // namespace

QString HashPassword(const QString& password, int iterations) {
  QByteArray salt(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
  const QByteArray hash = pbkdf2(password.toUtf8(), salt, iterations);
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool VerifyPassword(const QString& password, const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
  const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
  const QByteArray actual = pbkdf2(password.toUtf8(), salt, iterations);
  if (actual.size() != expected.size()) return false;
  unsigned char diff = 0;  // compare in constant time
  for (int i = 0; i < actual.size(); ++i) diff |= uchar(actual[i] ^ expected[i]);
  return diff == 0;
}

}  // namespace svr
