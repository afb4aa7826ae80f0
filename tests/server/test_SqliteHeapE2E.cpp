// SQLite's own heap (an eighth of the server's budget) on an idle server: whatever was done
// before, large uploads, saves and reads, a case the server accepted is read whole and saved
// again on the first try, without a restart. What the database's connections keep between
// requests does not take the room that the largest row the server stores needs.
#include "tests/server/LargeCases.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace largecases;

namespace {

// The largest memo of this script (to about 1 % of `high`) that the case `key` takes: `low`
// characters are taken, `high` are refused as more than one read returns. The case keeps it.
qsizetype LargestMemo(Owner& owner, const QString& key, Script script, qsizetype low, qsizetype high) {
  while (high - low > high / 128) {
    const qsizetype mid = low + (high - low) / 2;
    const QStringList refused = owner.update(key, Memo(script, mid));
    if (refused.isEmpty()) {
      low = mid;
    } else {
      EXPECT_TRUE(AllSay(refused, kRowPastOneRead)) << mid << " characters: " << refused.join(U("; ")).toStdString();
      high = mid;
    }
  }
  EXPECT_EQ(owner.update(key, Memo(script, low)), QStringList()) << low << " characters";
  return low;
}

// The case read by its key and in the list, renamed (a save that carries the memo as read), and
// with `memoAgain` its memo saved again (a save that carries it twice, as read and as changed):
// each on the first try, and the reads whole.
void UsedAgain(Owner& owner, const QString& key, Script script, qsizetype memo, bool memoAgain, const std::string& after) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(after + ", round " + std::to_string(round));
    TDataPacket p;
    EXPECT_EQ(Refused([&] { p = owner.caseOf(key); }), "") << "the case";
    EXPECT_EQ(MemoIn(p, key).size(), memo) << "the case";
    EXPECT_EQ(Refused([&] { p = owner.list(QStringLiteral("M.CGMID = '%1'").arg(key)); }), "") << "the list";
    EXPECT_EQ(MemoIn(p, key).size(), memo) << "the list";
    EXPECT_EQ(owner.rename(key, U("更名") + QString::number(round)), QStringList()) << "renamed";
    if (memoAgain) {
      EXPECT_EQ(owner.update(key, Memo(script, memo)), QStringList()) << "its memo saved again";
    }
  }
}

// `clients` clients of kOwner read the case at once, each on a connection of its own; what they
// get does not matter here (busy, when SQLite's heap cannot hold them all), only what the
// connections keep afterwards.
void ReadAtOnce(const ServerProcess& server, const QString& key, int clients) {
  std::vector<std::unique_ptr<Owner>> owners;
  for (int i = 0; i < clients; ++i) owners.push_back(std::make_unique<Owner>(server));
  std::vector<std::thread> reads;
  for (auto& o : owners) reads.emplace_back([&o, &key] { Refused([&] { o->caseOf(key); }); });
  for (auto& t : reads) t.join();
}

}  // namespace

// Uploads fill the writer's pages first (a 16 MiB file passes through them); then a case with the
// largest memo the server takes, and under the defaults one of 40 MB, is stored and read by eight
// clients at once; eight clients reading another case of many attachment rows at once fill the
// pages of as many readers; then the first case is read and saved again.
TEST(SqliteHeap, ACaseAtTheRowLimitIsReadAndSavedAgainAfterUploadsAndReadsAtOnce) {
  const struct {
    const char* what;
    QStringList options;
    int uploads;     // of 16 MiB each
    int rows;        // attachment rows of the case read at once
    qsizetype memo;  // Latin letters; 0: the largest the server takes
    // The memo saved again fits one request: a memo of 40 MB does not, twice (README).
    bool memoAgain;
  } rows[] = {
      {"the smallest budget", kSmallBudget, 2, 16000, 0, true},
      {"default options", {}, 6, 0, 40'000'000, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ServerProcess server({}, r.options);
    Owner owner(server);
    for (int i = 0; i < r.uploads; ++i) ASSERT_EQ(owner.upload(16 << 20), "stored") << "upload " << i;
    const QString key = NewKey();
    ASSERT_EQ(owner.store(key, U("小")), QStringList());
    qsizetype memo = r.memo;
    if (memo > 0) {
      ASSERT_EQ(owner.update(key, Memo(Script::Latin, memo)), QStringList());
    } else {
      memo = LargestMemo(owner, key, Script::Latin, 1 << 20, 16 << 20);
    }
    ReadAtOnce(server, key, 8);
    if (r.rows > 0) {
      const QString lots = NewKey();
      ASSERT_EQ(owner.store(lots, U("小")), QStringList());
      ASSERT_EQ(owner.attach(lots, r.rows), QStringList());
      ReadAtOnce(server, lots, 8);
    }
    UsedAgain(owner, key, Script::Latin, memo, r.memoAgain, "a memo of " + std::to_string(memo) + " letters");
  }
}

// A case with the largest memo of Chinese text the server takes gets attachment rows, thousands
// at a time, until a save is refused as past what one read returns: after every save the
// writer has written more pages, and the case is read and saved again all the same.
TEST(SqliteHeap, ACaseAtTheRowLimitIsReadAndSavedAgainAfterEveryAttachmentSave) {
  ServerProcess server({}, kSmallBudget);
  Owner owner(server);
  const QString key = NewKey();
  ASSERT_EQ(owner.store(key, U("小")), QStringList());
  const qsizetype memo = LargestMemo(owner, key, Script::Chinese, 1 << 18, 6 << 20);
  int attached = 0;
  QStringList refused;
  while (attached < 30000 && refused.isEmpty()) {
    refused = owner.attach(key, 10000);
    if (refused.isEmpty()) attached += 10000;
    UsedAgain(owner, key, Script::Chinese, memo, true, std::to_string(attached) + " attachment rows");
  }
  if (!refused.isEmpty()) {
    EXPECT_TRUE(AllSay(refused, kCasePastOneRead)) << refused.join(U("; ")).toStdString();
  }
}
