// Large values against a real OrlimMSvr, stored and read the way a client does: what the
// server agrees to store, the reads by the case and by the list return, alone on an idle
// server; what no read could return is refused when it is stored, with a message of its own;
// and a list past what one reply may take is refused as too large, not as busy.
#include "tests/platform/text/PrintQString.h"
#include "tests/server/DeltaLevel.h"
#include "tests/server/SignedInModule.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using data::TDataPacket;
using deltatest::Level;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString L(const char* s) { return QString::fromLatin1(s); }

const QString kOwner = U("6789王大明");

// kOwner's fire-prevention cases, stored through the case provider and read through the case
// and the list provider.
class Owner {
 public:
  explicit Owner(const ServerProcess& server) : module_(server, kOwner, L("ICGMRM")) {}

  TDataPacket caseOf(const QString& key) { return module_->GetRecords(L("pCGM"), {ro::StringParam(L("CGMID"), key)}); }
  // The list under a condition; by default as the case window first reads it (every case not
  // yet accepted, the seeded ones among them).
  TDataPacket list(const QString& where = U("M.CGMSTATUS <> '已受理'")) {
    return module_->GetRecords(L("pCGMList"), {ro::StringParam({}, where)});
  }
  // A new case in editing with a memo of `bytes` letters; the messages of the refused rows.
  QStringList store(const QString& key, qsizetype bytes) {
    const Level top{caseOf(key).Fields};
    data::TDelta d;
    d.Fields = top.defs;
    d.Rows = {top.insert(1, {{"CGMID", key}, {"CGMSTATUS", U("編輯中")}, {"CGMMEMO", QString(bytes, QLatin1Char('a'))}})};
    QStringList refused;
    for (const auto& e : module_->ApplyUpdates(L("pCGM"), d, -1).Errors) refused << e.Message;
    return refused;
  }

 private:
  SignedInModule module_;
};

QString NewKey() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// The memo's length in the row of `key` in the packet, or -1 when the packet has no such row.
qsizetype MemoIn(const TDataPacket& p, const QString& key) {
  const Level level{p.Fields};
  for (const auto& row : p.Rows)
    if (level.value(row, "CGMID").toString() == key) return level.value(row, "CGMMEMO").toString().size();
  return -1;
}

}  // namespace

TEST(LargeValues, WhatTheServerStoresTheCaseAndTheListReturnAndWhatNoReadCouldReturnIsNotStored) {
  const struct {
    const char* what;
    QStringList options;
    qsizetype memo;
    bool stored;
  } rows[] = {
      {"default options: a memo of 32 MB", {}, 32'000'000, true},
      {"default options: a memo of 50 MB, more than one reply may take", {}, 50'000'000, false},
      {"a budget of 128 MiB: a memo of 6 MB", {U("--memory-mb"), U("128")}, 6'000'000, true},
      {"a budget of 128 MiB: a memo of 12 MB, more than SQLite's share", {U("--memory-mb"), U("128")}, 12'000'000, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ServerProcess server({}, r.options);
    Owner owner(server);
    const QString key = NewKey();
    const QStringList refused = owner.store(key, r.memo);
    if (!r.stored) {
      EXPECT_EQ(refused.size(), 1) << "stored";
      for (const QString& m : refused) EXPECT_TRUE(m.contains(U("超過伺服器一次能讀回的"))) << m.toStdString();
      EXPECT_EQ(owner.caseOf(key).Rows.size(), 0);
      EXPECT_EQ(MemoIn(owner.list(), key), -1);
      continue;
    }
    EXPECT_EQ(refused, QStringList());
    if (!refused.isEmpty()) continue;
    for (int round = 0; round < 2; ++round) {  // and again: nothing of the first read is held
      for (const char* read : {"the case", "the list"}) {
        try {
          const TDataPacket p = read == std::string("the case") ? owner.caseOf(key) : owner.list();
          EXPECT_EQ(MemoIn(p, key), r.memo) << read;
        } catch (const Exception& e) {
          ADD_FAILURE() << read << " (round " << round << "): " << e.ClassName().toStdString() << ": "
                        << e.Message().toStdString();
        }
      }
    }
  }
}

// Three cases of 7 MB memos, each within what one read returns, listed together are past what
// one reply may take under a 128 MiB budget: the list is refused as too large, with its own
// message (a retry would not help), and a narrower list comes.
TEST(LargeValues, AListPastWhatOneReplyMayTakeIsRefusedAsTooLargeNotBusy) {
  ServerProcess server({}, {U("--memory-mb"), U("128")});
  Owner owner(server);
  QStringList keys;
  for (int i = 0; i < 3; ++i) {
    keys << NewKey();
    ASSERT_EQ(owner.store(keys.back(), 7'000'000), QStringList());
  }
  for (int round = 0; round < 2; ++round) {
    try {
      owner.list();
      ADD_FAILURE() << "the list of three came";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName().toStdString(), "EServerError");
      EXPECT_EQ(e.Message(), U("回覆的資料超過伺服器一次能送出的大小,請縮小範圍後再試"));
    }
  }
  EXPECT_EQ(MemoIn(owner.list(QStringLiteral("M.CGMID = '%1'").arg(keys[1])), keys[1]), 7'000'000);
}
