// The core tables: the users who may sign in.
#include "server/Database.h"
#include "server/Modules.h"
#include "server/Passwords.h"

namespace svr {

namespace {

// USERID is what the client sends to Login: the last four characters of the holder's
// national ID followed by the holder's name (certificate and health-insurance cards), or a
// card identifier; e-mail users sign in by EMAIL and password.
constexpr const char* kUsers = R"SQL(
CREATE TABLE IF NOT EXISTS USERS (
  USERID   TEXT PRIMARY KEY,
  USERNAME TEXT NOT NULL,
  KIND     TEXT NOT NULL CHECK (KIND IN ('CDC','NHI','MAIL')),
  EMAIL    TEXT UNIQUE,
  PWHASH   TEXT
);
)SQL";

struct SeedUser {
  const char* id;
  const char* name;
  const char* kind;
  const char* email;
  const char* password;
};

// Demo users. The certificate-card user matches the demo card that the run script makes.
const SeedUser kDemoUsers[] = {
    {"6789王大明", "王大明", "CDC", nullptr, nullptr},
    {"4321陳美玲", "陳美玲", "NHI", nullptr, nullptr},
    {"0002林志豪", "林志豪", "CDC", nullptr, nullptr},
    {"MAIL0001", "張雅婷", "MAIL", "demo@orlim.example", "demo1234"},
};

void addDemoUsers(Database& db) {
  Statement ins(db.handle(), QStringLiteral(
                                 "INSERT OR IGNORE INTO USERS (USERID, USERNAME, KIND, EMAIL, PWHASH) VALUES (?,?,?,?,?)"));
  for (const SeedUser& u : kDemoUsers) {
    ins.reset();
    ins.bind(1, QString::fromUtf8(u.id)).bind(2, QString::fromUtf8(u.name))
        .bind(3, QString::fromLatin1(u.kind))
        .bind(4, u.email ? QVariant(QString::fromUtf8(u.email)) : QVariant())
        .bind(5, u.password ? QVariant(HashPassword(QString::fromUtf8(u.password))) : QVariant());
    ins.step();
  }
}

}  // namespace

ServerPart CorePart() {
  ServerPart p;
  p.schema.name = QStringLiteral("CORE");
  p.schema.migrations = {{QString::fromUtf8(kUsers), {}}};
  p.schema.demo = addDemoUsers;
  return p;
}

}  // namespace svr
