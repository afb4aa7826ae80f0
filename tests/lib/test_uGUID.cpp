/*
 * Checks 200 rounds of NewGUIDString and NewGUIDHex against their upper-case patterns (38
 * characters with braces and dashes, 32 hex digits without), then checks that every text differs
 * and that NewGUID gives a non-null random-version QUuid.
 */
#include "lib/uGUID.h"

#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

TEST(uGUID, FormsAndUniqueness) {
  const QRegularExpression withBraces(
      QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
  const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32}$"));
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString s = NewGUIDString();
    EXPECT_EQ(s.size(), 38);
    EXPECT_TRUE(withBraces.match(s).hasMatch()) << s.toStdString();
    const QString h = NewGUIDHex();
    EXPECT_TRUE(hex.match(h).hasMatch()) << h.toStdString();
    seen.insert(s);
    seen.insert(h);
  }
  // Each of the 200 passes adds two texts, so any repeat leaves the set below 400.
  EXPECT_EQ(seen.size(), 400);
  const QUuid g = NewGUID();
  EXPECT_FALSE(g.isNull());
  EXPECT_EQ(g.version(), QUuid::Random);
}
