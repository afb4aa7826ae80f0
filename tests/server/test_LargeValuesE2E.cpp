// Large values against a real OrlimMSvr, stored and read the way a client does: what the
// server agrees to store, the reads by the case and by the list return, alone on an idle
// server; what no read could return is refused when it is stored, with a message of its own,
// whether a row grows past one read or a case with its nested rows does; a save that no
// longer matches what is stored is answered as such, however large; a list past what one
// reply may take is refused as too large, not as busy; and a case that opens also prints, or
// its print is refused with a message of its own.
#include "tests/server/LargeCases.h"

#include <gtest/gtest.h>

#include <string>

using data::TDataPacket;
using data::TDeltaRow;
using deltatest::Level;
using namespace largecases;

TEST(LargeValues, WhatTheServerStoresTheCaseAndTheListReturnAndWhatNoReadCouldReturnIsNotStored) {
  enum class Save { Insert, Update };
  const struct {
    const char* what;
    QStringList options;
    Save save;
    Script script;
    qsizetype memo;  // characters
    bool stored;
  } rows[] = {
      {"default options: a memo of 32 MB", {}, Save::Insert, Script::Latin, 32'000'000, true},
      {"default options: a memo of 50 MB, more than one reply may take", {}, Save::Insert, Script::Latin, 50'000'000, false},
      {"default options: a small case updated to a memo of 50 MB", {}, Save::Update, Script::Latin, 50'000'000, false},
      {"default options: 5,000,000 Chinese characters (15 MB as stored)", {}, Save::Insert, Script::Chinese, 5'000'000, true},
      {"default options: 17,000,000 Chinese characters (51 MB as stored, 34 MB in the message)", {}, Save::Insert,
       Script::Chinese, 17'000'000, false},
      {"the smallest budget: a memo of 6 MB", kSmallBudget, Save::Insert, Script::Latin, 6'000'000, true},
      {"the smallest budget: a memo of 12 MB, more than SQLite's share", kSmallBudget, Save::Insert, Script::Latin,
       12'000'000, false},
      {"the smallest budget: a small case updated to 3,000,000 Chinese characters (9 MB as stored)", kSmallBudget,
       Save::Update, Script::Chinese, 3'000'000, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ServerProcess server({}, r.options);
    Owner owner(server);
    const QString key = NewKey(), memo = Memo(r.script, r.memo), small = U("小");
    QStringList refused;
    if (r.save == Save::Insert) {
      refused = owner.store(key, memo);
    } else {
      ASSERT_EQ(owner.store(key, small), QStringList());
      refused = owner.update(key, memo);
    }
    // What a read gives back: nothing of a refused insert, the small memo of a refused update.
    const QString expected = r.stored ? memo : r.save == Save::Update ? small : QString();
    if (!r.stored) {
      EXPECT_TRUE(AllSay(refused, kRowPastOneRead)) << refused.join(U("; ")).toStdString();
    } else {
      EXPECT_EQ(refused, QStringList());
    }
    for (int round = 0; round < 2; ++round) {  // and again: nothing of the first read is held
      for (const char* read : {"the case", "the list"}) {
        try {
          const TDataPacket p = read == std::string("the case") ? owner.caseOf(key) : owner.list();
          EXPECT_TRUE(MemoIn(p, key) == expected) << read << ": " << MemoIn(p, key).size() << " characters";
        } catch (const Exception& e) {
          ADD_FAILURE() << read << " (round " << round << "): " << e.ClassName().toStdString() << ": "
                        << e.Message().toStdString();
        }
      }
    }
  }
}

// A save whose old values no longer match the stored row (here: only its key) is answered that
// the row changed since it was read, or, when its new memo is past what one read returns, with
// that refusal; never busy and never with a read's message, however large the stored row, which
// stays as it was. The row's current values come with the answer (a reconcile refreshes from
// them): what the request took for the save it sent is free by then.
TEST(LargeValues, AStaleSaveOfALargeRowIsAnsweredAsStaleOrTooLargeNeverBusy) {
  const struct {
    const char* what;
    QStringList options;
    qsizetype stored, sent;  // letters
  } rows[] = {
      {"the smallest budget: 4 MiB stored, 4.5 MiB sent", kSmallBudget, 4 << 20, 9 << 19},
      {"the smallest budget: 5.75 MiB stored, 12 MiB sent", kSmallBudget, 23 << 18, 12 << 20},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ServerProcess server({}, r.options);
    Owner owner(server);
    const QString key = NewKey();
    const QString stored = RandomText(r.stored, 1), sent = RandomText(r.sent, 2);
    ASSERT_EQ(owner.store(key, stored), QStringList());
    for (int round = 0; round < 2; ++round) {
      QStringList current;
      const QStringList refused = owner.updateStale({key}, sent, &current);
      ASSERT_EQ(refused.size(), 1) << "round " << round;
      EXPECT_TRUE(refused[0].startsWith(kChangedSinceRead) || refused[0].contains(kRowPastOneRead))
          << "round " << round << ": " << refused[0].toStdString();
      if (refused[0].startsWith(kChangedSinceRead)) {
        EXPECT_TRUE(current.value(0) == stored) << "round " << round << ": current values of " << current.value(0).size() << " letters";
      }
    }
    EXPECT_TRUE(MemoIn(owner.caseOf(key), key) == stored);
  }
}

// Two cases refused as stale in one save, whose current values together are past what one reply
// may take (each alone is not): the save is answered with both refusals, without the current
// values, rather than refused as too large or busy after it was applied.
TEST(LargeValues, StaleRowsWhoseCurrentValuesPassOneReplyAreAnsweredWithoutThem) {
  ServerProcess server({}, {U("--request-mb"), U("16")});
  Owner owner(server);
  const QStringList keys = {NewKey(), NewKey()};
  const QString stored = Memo(Script::Latin, 2 << 20);
  for (const QString& key : keys) ASSERT_EQ(owner.store(key, stored), QStringList());
  QStringList current;
  QStringList refused = owner.updateStale({keys[0]}, U("改"), &current);
  ASSERT_EQ(refused.size(), 1);
  EXPECT_TRUE(current.value(0) == stored) << "one case alone: its current values come";
  refused = owner.updateStale(keys, U("改"), &current);
  ASSERT_EQ(refused.size(), 2) << refused.join(U("; ")).toStdString();
  for (const QString& m : refused) EXPECT_TRUE(m.startsWith(kChangedSinceRead)) << m.toStdString();
  EXPECT_EQ(current, QStringList({QString(), QString()}));
}

// Seven cases of 6 MB memos, each within what one read returns, listed together are past what
// one reply may take under the smallest budget: the list is refused as too large, with its own
// message (a retry would not help), and a narrower list comes.
TEST(LargeValues, AListPastWhatOneReplyMayTakeIsRefusedAsTooLargeNotBusy) {
  ServerProcess server({}, kSmallBudget);
  Owner owner(server);
  QStringList keys;
  for (int i = 0; i < 7; ++i) {
    keys << NewKey();
    ASSERT_EQ(owner.store(keys.back(), Memo(Script::Latin, 6'000'000)), QStringList());
  }
  for (int round = 0; round < 2; ++round) {
    try {
      owner.list();
      ADD_FAILURE() << "the list of seven came";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ClassName().toStdString(), "EServerError");
      EXPECT_EQ(e.Message(), U("回覆的資料超過伺服器一次能送出的大小,請縮小範圍後再試"));
    }
  }
  EXPECT_EQ(MemoIn(owner.list(QStringLiteral("M.CGMID = '%1'").arg(keys[1])), keys[1]).size(), 6'000'000);
}

// A case near what one read returns gets attachment rows until one more save would leave it past
// that: the save is refused with its own message and stores nothing, and the case opens after
// every save. (Under a request limit of 32 MiB a case of 7 MB is near it.)
TEST(LargeValues, AttachmentRowsThatWouldLeaveACaseUnreadableAreRefused) {
  ServerProcess server({}, {U("--request-mb"), U("32")});
  Owner owner(server);
  const QString key = NewKey();
  ASSERT_EQ(owner.store(key, Memo(Script::Latin, 6'900'000)), QStringList());
  int attached = 0;
  QStringList refused;
  for (int save = 0; save < 20 && refused.isEmpty(); ++save) {
    refused = owner.attach(key, 500);
    if (refused.isEmpty()) attached += 500;
    TDataPacket p;
    EXPECT_EQ(Refused([&] { p = owner.caseOf(key); }), "") << "after " << attached << " attachment rows";
    if (!p.Rows.empty()) {
      EXPECT_EQ(p.Rows[0].Details.back().size(), size_t(attached)) << "the case's attachment rows";
    }
  }
  EXPECT_TRUE(AllSay(refused, kCasePastOneRead)) << attached << " attachment rows stored; "
                                                 << refused.join(U("; ")).toStdString();
}

namespace {

// A page's stored values: lines of `characters` Chinese characters each, for the page's first
// editors, `bytes` bytes as stored in all (about).
QString PageData(qsizetype bytes) {
  constexpr qsizetype kLine = 2000;  // characters of one value
  QStringList lines;
  for (int k = 1; k * kLine * 3 <= bytes; ++k) lines << QStringLiteral("%1=").arg(k) + Memo(Script::Chinese, kLine);
  return lines.join(U("\r\n")) + U("\r\n");
}

const std::string kPrintTooLarge = "EServerError: 案件內容過多,伺服器無法產生文件,請減少頁面內容後再試";

}  // namespace

// Pages saved six at a time toward 56 MiB of text: each save is stored or refused with its own
// message, what was stored before stays, the case holds about as much text as one row may, and
// the case as stored opens, and prints or its print is refused with its own message, on every
// try. A memo of the case saved through the list (whose rows hold no pages) is refused the same
// way: a case is measured as the case provider reads it.
TEST(LargeValues, AnInspectionCaseSavedPageByPageOpensAndPrintsOrIsRefusedItsOwnWay) {
  ServerProcess server;
  Inspector owner(server);
  const QString key = NewKey();
  ASSERT_EQ(owner.newCase(key), QStringList());
  const QString page = PageData((qsizetype(56) << 20) / 61);
  int stored = 0;
  QStringList refused;
  for (int first = 1; first <= 61 && refused.isEmpty(); first += 6) {
    QList<int> kinds;
    for (int k = first; k < first + 6 && k <= 61; ++k) kinds << k;
    refused = owner.addPages(key, kinds, page);
    if (refused.isEmpty()) stored += int(kinds.size());
  }
  if (!refused.isEmpty()) {
    EXPECT_TRUE(AllSay(refused, kCasePastOneRead)) << refused.join(U("; ")).toStdString();
  }
  // The pages together hold about what one row may (46 MiB): the room to encode a reply is
  // counted once for the whole case, not once for each of its large pages.
  EXPECT_GE(stored * page.toUtf8().size(), qsizetype(40) << 20) << stored << " pages stored";
  refused = owner.methodFromList(key, Memo(Script::Latin, 4 << 20));
  EXPECT_TRUE(AllSay(refused, kCasePastOneRead)) << refused.join(U("; ")).toStdString();
  for (int round = 0; round < 3; ++round) {
    TDataPacket p;
    EXPECT_EQ(Refused([&] { p = owner.caseOf(key); }), "") << "round " << round;
    if (!p.Rows.empty()) {
      EXPECT_EQ(p.Rows[0].Details[0].size(), size_t(stored)) << "the case's pages";
    }
    const std::string printed = owner.print(key);
    EXPECT_TRUE(printed == "pdf" || printed == kPrintTooLarge) << "round " << round << ": " << printed;
  }
}

// Under the smallest budget, cases of one page and of every page: each is stored or refused with
// its own message (past what one read returns, or past what one request may take), and what is stored opens and prints, or its print is refused with its own
// message; a page of 2 MiB (of some 700,000 characters) prints.
TEST(LargeValues, OnASmallBudgetACaseThatOpensPrintsOrIsRefusedItsOwnWay) {
  const struct {
    const char* what;
    int pages;
    qsizetype pageBytes;
    bool prints;  // must print
  } rows[] = {
      {"a page of 2 MiB", 1, 2 << 20, true},
      {"a page of 5 MiB", 1, 5 << 20, false},
      {"61 pages of 96 KiB", 61, 96 << 10, false},
      {"61 pages of 560 KiB", 61, 560 << 10, false},
  };
  ServerProcess server({}, kSmallBudget);
  Inspector owner(server);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const QString key = NewKey();
    ASSERT_EQ(owner.newCase(key), QStringList());
    QList<int> kinds;
    for (int k = 1; k <= r.pages; ++k) kinds << k;
    const QStringList refused = owner.addPages(key, kinds, PageData(r.pageBytes));
    if (!refused.isEmpty()) {
      EXPECT_FALSE(r.prints) << refused.join(U("; ")).toStdString();
      EXPECT_TRUE(AllSay(refused, kCasePastOneRead) || AllSay(refused, kRowPastOneRead) ||
                  AllSay(refused, kRequestPastLimit))
          << refused.join(U("; ")).toStdString();
      continue;
    }
    for (int round = 0; round < 1; ++round) {
      EXPECT_EQ(Refused([&] { owner.caseOf(key); }), "") << "round " << round;
      const std::string printed = owner.print(key);
      if (r.prints) {
        EXPECT_EQ(printed, "pdf") << "round " << round;
      } else {
        EXPECT_TRUE(printed == "pdf" || printed == kPrintTooLarge) << "round " << round << ": " << printed;
      }
    }
  }
}
