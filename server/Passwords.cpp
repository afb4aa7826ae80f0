/*
 * Hashes and checks passwords with OpenSSL's PBKDF2-HMAC-SHA256. HashPassword draws a fresh salt
 * and writes the record; VerifyPassword parses a record, refuses any malformed part, recomputes
 * the hash with the record's salt and count, and compares the two.
 */
#include "server/Passwords.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace svr {
namespace {

constexpr int kHashSize = 32;
constexpr int kSaltSize = 16;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
  const QByteArray pw = password.toUtf8();
  QByteArray out(kHashSize, Qt::Uninitialized);
  if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                        int(salt.size()), iterations, EVP_sha256(), kHashSize,
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

// Lower- or upper-case hexadecimal digits only, two a byte.
bool strictHex(const QString& text, QByteArray& out) {
  // Empty and odd-length texts and any non-hex character are refused, so fromHex only ever sees
  // whole pairs of hex digits.
  if (text.isEmpty() || text.size() % 2) return false;
  for (QChar c : text)
    if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
        !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
      return false;
  out = QByteArray::fromHex(text.toLatin1());
  return true;
}

}  // namespace

QString HashPassword(const QString& password, int iterations) {
  QByteArray salt(kSaltSize, Qt::Uninitialized);
  // A failed draw throws instead of hashing with an uninitialised salt.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
    throw std::runtime_error("no random bytes for a salt");
  // The count is written as given; a count outside 1000..10000000 gives a record that
  // VerifyPassword refuses.
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(iterations)
      .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(pbkdf2(password, salt, iterations).toHex()));
}

bool VerifyPassword(const QString& password, const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  // The bounds keep a stored record from making one check run an unbounded number of rounds.
  if (!ok || iterations < kMinIterations || iterations > kMaxIterations) return false;
  QByteArray salt, expected;
  if (!strictHex(parts[2], salt) || !strictHex(parts[3], expected) || expected.size() != kHashSize) return false;
  const QByteArray actual = pbkdf2(password, salt, iterations);
  // Both buffers hold exactly 32 bytes here, since the size was checked above, and CRYPTO_memcmp
  // takes the same time wherever they differ.
  return CRYPTO_memcmp(actual.constData(), expected.constData(), kHashSize) == 0;
}

}  // namespace svr
