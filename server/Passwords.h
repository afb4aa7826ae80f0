#pragma once
// Password hashes of e-mail users: PBKDF2-HMAC-SHA256 with a random salt, stored as
// "pbkdf2-sha256$ITERATIONS$SALT_HEX$HASH_HEX".
#include <QString>

namespace svr {

QString HashPassword(const QString& password, int iterations = 100000);
bool VerifyPassword(const QString& password, const QString& stored);

}  // namespace svr
