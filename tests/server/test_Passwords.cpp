// Stored password hashes against digests worked out outside this code (Python's
// hashlib.pbkdf2_hmac), so that a hasher agreeing only with itself fails here.
#include "server/Passwords.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace svr;

namespace {

// One case to check: a password, given as UTF-8, and the text a store would hold for it, with the
// fields scheme, count, salt and digest separated by '$', salt and digest in hex.
struct Vector {
  const char* name;
  const char* password;  // UTF-8
  const char* stored;
};

// The counts differ from vector to vector (4096, 100000, 1000), so verifying all three shows that
// the count is read from each stored text and not assumed.
const Vector kVectors[] = {
    {"the published PBKDF2-HMAC-SHA256 vector",
     "password",
     "pbkdf2-sha256$4096$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    {"the demo user's password at the default count",
     "demo1234",
     "pbkdf2-sha256$100000$00112233445566778899aabbccddeeff$"
     "e4b52ca2ff16ebd0388796925f9bbbb6742b2cc013405c0ae828501e3e9b367e"},
    {"a Chinese password hashed as UTF-8",
     "消防安全",
     "pbkdf2-sha256$1000$a5a5a5a5a5a5a5a5$7de5022e11ac10953bfeb7e008ad40313cfb954c9e34b4e483607024e3ff1549"},
};

}  // namespace

// Each stored text must accept its own password and refuse the same password with one character
// appended, and refuse an empty password. A verifier that accepts anything, or one that ignores
// the password, fails here.
TEST(Passwords, KnownDigestsVerify) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const QString stored = QString::fromLatin1(v.stored);
    EXPECT_TRUE(VerifyPassword(QString::fromUtf8(v.password), stored));
    EXPECT_FALSE(VerifyPassword(QString::fromUtf8(v.password) + QLatin1Char('x'), stored));
    EXPECT_FALSE(VerifyPassword(QString(), stored));
  }
}

TEST(Passwords, TheStoredCountIsTheCountUsed) {
  // The digest of 999 rounds stored under the count 1000, and the reverse: neither verifies.
  EXPECT_FALSE(VerifyPassword(QStringLiteral("消防安全"),
                              QStringLiteral("pbkdf2-sha256$1000$a5a5a5a5a5a5a5a5$"
                                             "68f310f98318c7f321292e2c3c2d57935af0a51f9ec47d942543d410a9b5b67a")));
  EXPECT_FALSE(VerifyPassword(QStringLiteral("消防安全"),
                              QStringLiteral("pbkdf2-sha256$999$a5a5a5a5a5a5a5a5$"
                                             "7de5022e11ac10953bfeb7e008ad40313cfb954c9e34b4e483607024e3ff1549")));
}

// Two hashes of one password at one count must differ, and only a fresh salt per call gives that.
// The pattern fixes the salt at 16 bytes (32 hex digits) and the digest at 32 bytes (64 hex
// digits). Both hashes must still verify.
TEST(Passwords, NewHashesCarryTheirCountAndARandomSalt) {
  const QString a = HashPassword(QStringLiteral("demo1234"), 1000);
  const QString b = HashPassword(QStringLiteral("demo1234"), 1000);
  const QRegularExpression form(QStringLiteral("^pbkdf2-sha256\\$1000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
  EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword(QStringLiteral("demo1234"), a));
  EXPECT_TRUE(VerifyPassword(QStringLiteral("demo1234"), b));
}

// Each text breaks one rule of the form. In order: empty; no digest field; another scheme; a count
// of zero; a negative count; a count past the int range; an empty digest; a short digest; an empty
// salt; a salt that is not hex; a digest with trailing characters.
TEST(Passwords, MalformedStoredTextsNeverVerify) {
  const char* const malformed[] = {
      "",
      "pbkdf2-sha256$4096$73616c74",
      "pbkdf2-sha1$4096$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a",
      "pbkdf2-sha256$0$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a",
      "pbkdf2-sha256$-5$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a",
      "pbkdf2-sha256$99999999999$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a",
      "pbkdf2-sha256$4096$73616c74$",
      "pbkdf2-sha256$4096$73616c74$c5e478d5",
      "pbkdf2-sha256$4096$$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a",
      "pbkdf2-sha256$4096$73zz6c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a",
      "pbkdf2-sha256$4096$73616c74$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134aXX",
  };
  for (const char* s : malformed) EXPECT_FALSE(VerifyPassword(QStringLiteral("password"), QString::fromLatin1(s))) << s;
}
