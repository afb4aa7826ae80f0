// Password hashes of e-mail users: stored hashes computed outside the server verify, wrong
// passwords and damaged records do not, and new hashes verify.
#include <gtest/gtest.h>

#include "server/Passwords.h"

using svr::HashPassword;
using svr::VerifyPassword;

namespace {

// Computed with python3: hashlib.pbkdf2_hmac('sha256', password.encode('utf-8'),
// bytes.fromhex(salt), iterations).hex(); the first also with `openssl kdf ... PBKDF2`.
struct KnownAnswer {
  const char* password;
  const char* stored;
};
const KnownAnswer kKnown[] = {
    {"demo1234",
     "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$"
     "d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f"},
    {"密碼 Pässwörd",
     "pbkdf2-sha256$100000$a1b2c3d4e5f60718293a4b5c6d7e8f90$"
     "e16135d111dfefcbd6324336a29b955ca3dd7bbfdd94d12fb2c5ff5f9a675c49"},
};

}  // namespace

TEST(Passwords, StoredHashesComputedElsewhereVerify) {
  for (const KnownAnswer& k : kKnown) {
    const QString stored = QString::fromUtf8(k.stored);
    EXPECT_TRUE(VerifyPassword(QString::fromUtf8(k.password), stored)) << k.password;
    EXPECT_FALSE(VerifyPassword(QString::fromUtf8(k.password) + QLatin1Char('x'), stored)) << k.password;
    EXPECT_FALSE(VerifyPassword(QString(), stored)) << k.password;
  }
}

TEST(Passwords, DamagedRecordsNeverVerify) {
  const QString pw = QStringLiteral("demo1234");
  const char* const damaged[] = {
      "",
      "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff",  // no hash
      "pbkdf2-sha1$1000$00112233445566778899aabbccddeeff$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f",
      "pbkdf2-sha256$999$00112233445566778899aabbccddeeff$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f",
      "pbkdf2-sha256$0$00112233445566778899aabbccddeeff$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f",
      "pbkdf2-sha256$-1$00112233445566778899aabbccddeeff$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f",
      "pbkdf2-sha256$99999999999$00112233445566778899aabbccddeeff$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f",
      "pbkdf2-sha256$1000$$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f",  // no salt
      "pbkdf2-sha256$1000$0011zz33445566778899aabbccddeeff$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a2002f",
      "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$d099f7068b995ffa1baffc8bf9f80555661f0ce8d454dbed99c0b86a61a200",  // short
      "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$$",
  };
  for (const char* s : damaged) EXPECT_FALSE(VerifyPassword(pw, QString::fromLatin1(s))) << s;
}

TEST(Passwords, NewHashesVerifyAndDiffer) {
  const QString pw = QStringLiteral("新的密碼 abc");
  const QString a = HashPassword(pw, 1000);
  const QString b = HashPassword(pw, 1000);
  EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
  EXPECT_NE(a, b);  // a salt of its own each time
  EXPECT_TRUE(VerifyPassword(pw, a));
  EXPECT_TRUE(VerifyPassword(pw, b));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("新的密碼 abd"), a));
  EXPECT_TRUE(HashPassword(pw).startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
}
