#pragma once
// Password hashes of e-mail users: PBKDF2-HMAC-SHA256 (OpenSSL) with a random salt of 16
// bytes, stored as "pbkdf2-sha256$ITERATIONS$SALT_HEX$HASH_HEX" (a hash of 32 bytes).
#include <QString>

namespace svr {

QString HashPassword(const QString& password, int iterations = 100000);
// True when the password gives the stored hash; a record that is not of the form above, or
// whose count lies outside 1000..10000000, never verifies.
bool VerifyPassword(const QString& password, const QString& stored);

}  // namespace svr
