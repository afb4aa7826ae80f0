// Provider declarations, and the engine in-process on a fresh database for the cases the
// test module does not declare.
#include "server/Provider.h"

#include "server/Database.h"
#include "server/Dispatcher.h"
#include "server/SqlValues.h"
#include "tests/platform/text/PrintQString.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using data::TFieldType;
using namespace svr;

namespace {

// Converts UTF-8 literals to QString.
QString U(const char* s) { return QString::fromUtf8(s); }

// A valid writable parent, owned through USERID, with an auto-increment key that is also used in
// the where clause. Its detail qChild links the parent's ID to the child's PID. Its fields come
// out as ID, NAME, qChild, and the child's as ID, PID, TXT.
std::shared_ptr<Provider> parentWithChild() {
  auto child = std::make_shared<Provider>();
  child->name = U("pChild");
  child->table = U("C");
  child->key(U("ID"), TFieldType::ftString, 10);
  child->field(U("PID"), TFieldType::ftInteger);
  child->field(U("TXT"), TFieldType::ftString, 10);
  auto p = std::make_shared<Provider>();
  p->name = U("pParent");
  p->table = U("P");
  p->ownerColumn = U("USERID");
  // The key is declared through field() with explicit flags rather than key(). Clearing the flags,
  // as one case does, leaves the writable provider keyless.
  p->field(U("ID"), TFieldType::ftAutoInc, 0, data::pfInKey | data::pfInWhere);
  p->field(U("NAME"), TFieldType::ftString, 10);
  p->detail(U("qChild"), child, {{U("ID"), U("PID")}});
  p->param(U("ID"), U("ID"), TFieldType::ftInteger);
  return p;
}

}  // namespace

// Each case changes one part of a fresh copy of the valid declaration, so a throw can only come
// from that change.
TEST(Provider, DeclarationsAreChecked) {
  struct Case {
    const char* what;
    std::function<void(Provider&)> spoil;
  } const cases[] = {
      {"no owner, scope or shared mark", [](Provider& p) { p.ownerColumn.clear(); }},
      {"no table", [](Provider& p) { p.table.clear(); }},
      {"writable and shared", [](Provider& p) { p.shared = true; }},
      {"writable without a key", [](Provider& p) { p.fields[0].flags = data::pfInWhere; }},
      {"a detail that does not link the key",
       [](Provider& p) { p.details[0].links = {{U("NAME"), U("TXT")}}; }},
      {"a link to a missing field", [](Provider& p) { p.details[0].links = {{U("ID"), U("NOPE")}}; }},
      {"a detail without a key", [](Provider& p) { p.details[0].provider->fields[0].flags = 0; }},
      {"a field without column or expression", [](Provider& p) { p.fields[1].column.clear(); }},
  };
  // The untouched declaration must pass first; otherwise the throws below would prove nothing.
  EXPECT_NO_THROW(parentWithChild()->Validate());
  for (const Case& c : cases) {
    auto p = parentWithChild();
    c.spoil(*p);
    EXPECT_THROW(p->Validate(), std::logic_error) << c.what;
  }
}

// The parent is inserted with only NAME assigned, so its ID comes from AUTOINCREMENT, which is 1
// in the fresh table. The child's PID of 999 must be replaced by that generated key.
TEST(Provider, NestedRowsTakeAGeneratedParentKey) {
  QTemporaryDir dir;
  Database db(dir.path());
  RegisterSqlFunctions(db.handle());
  db.exec(U("CREATE TABLE P (ID INTEGER PRIMARY KEY AUTOINCREMENT, USERID TEXT NOT NULL, NAME TEXT);"
            "CREATE TABLE C (ID TEXT PRIMARY KEY, PID INTEGER NOT NULL REFERENCES P(ID), TXT TEXT);"));
  auto p = parentWithChild();
  p->Validate();
  const SessionUser user{U("U1"), U("使用者")};
  // Reading the empty tables still yields the field definitions a delta needs: ID, NAME and the
  // nested qChild with the child's three fields.
  const data::TDataPacket empty = FetchRecords(db, *p, {ro::IntegerParam(U("ID"), 1)}, user);
  const auto& defs = empty.Fields;
  ASSERT_EQ(defs.size(), 3);
  ASSERT_EQ(defs[2].Children.size(), 3);

  data::TDeltaRow parent;
  parent.RowId = 1;
  parent.Kind = data::TUpdateKind::ukInsert;
  parent.NewValues = {QVariant(), U("甲"), QVariant()};
  // Only bit 1 (NAME) is assigned. The ID and the detail slot stay unassigned, so the key is left
  // to the database.
  parent.Assigned = QBitArray(3);
  parent.Assigned.setBit(1);
  data::TDeltaRow child;
  child.RowId = 2;
  child.Kind = data::TUpdateKind::ukInsert;
  child.NewValues = {U("c1"), QVariant(qlonglong(999)), U("子")};  // a wrong link: replaced
  child.Assigned = QBitArray(3, true);
  // Details holds one list of rows for each detail field; here that is the one list for qChild.
  parent.Details = {{child}};
  const data::TApplyResult r = ApplyDelta(db, *p, data::TDelta{defs, {parent}}, 0, user);
  ASSERT_EQ(r.ErrorCount, 0) << r.Errors[0].Message.toStdString();

  const data::TDataPacket got = FetchRecords(db, *p, {ro::IntegerParam(U("ID"), 1)}, user);
  ASSERT_EQ(got.Rows.size(), 1u);
  EXPECT_EQ(got.Rows[0].Values[0].toLongLong(), 1);
  ASSERT_EQ(got.Rows[0].Details[0].size(), 1u);
  // Both the parent's key and the child's PID read back as 1, the generated value, not the 999
  // that was sent.
  EXPECT_EQ(got.Rows[0].Details[0][0].Values[1].toLongLong(), 1);
  EXPECT_EQ(got.Rows[0].Details[0][0].Values[2], QVariant(U("子")));
  // another user sees nothing of it
  EXPECT_TRUE(FetchRecords(db, *p, {ro::IntegerParam(U("ID"), 1)}, SessionUser{U("U2"), U("")}).Rows.empty());
}

// Field lists that do not match the provider throw EProviderError. The deltas carry no rows, so
// only the field list is judged.
TEST(Provider, DeltasThatDoNotFitAreRefusedWhole) {
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE P (ID INTEGER PRIMARY KEY AUTOINCREMENT, USERID TEXT NOT NULL, NAME TEXT);"
            "CREATE TABLE C (ID TEXT PRIMARY KEY, PID INTEGER NOT NULL, TXT TEXT);"));
  auto p = parentWithChild();
  const SessionUser user{U("U1"), U("")};
  const QList<data::TFieldDef> defs = FetchRecords(db, *p, {}, user).Fields;
  // Passes only if ApplyDelta throws a ServerError of class EProviderError whose message contains
  // the expected text.
  auto refused = [&](QList<data::TFieldDef> fields, const char* says) {
    try {
      ApplyDelta(db, *p, data::TDelta{fields, {}}, 0, user);
      ADD_FAILURE() << says;
    } catch (const ServerError& e) {
      EXPECT_EQ(e.className, U("EProviderError"));
      EXPECT_TRUE(e.message.contains(U(says))) << e.message.toStdString();
    }
  };
  QList<data::TFieldDef> unknown = defs;
  unknown[1].Name = U("SECRET");
  refused(unknown, "欄位「SECRET」不屬於資料集「pParent」");
  QList<data::TFieldDef> retyped = defs;
  retyped[1].DataType = TFieldType::ftInteger;
  refused(retyped, "的型別與資料集「pParent」不符");
  // defs.mid(1) drops the key field ID.
  refused(defs.mid(1), "變更資料缺少鍵值欄位「ID」");
  QList<data::TFieldDef> nested = defs;
  // A nested field list is checked against the child provider as well.
  nested[2].Children[0].Name = U("X");
  refused(nested, "欄位「X」不屬於資料集「pChild」");
}

TEST(Provider, FilesArriveExactlyWhetherWrittenInPlaceOrWithTheirRow) {
  // Files from 64 KiB are written into the stored row after it, the smaller ones with it; a
  // change of the key takes the file with the row too.
  QTemporaryDir dir;
  Database db(dir.path());
  db.exec(U("CREATE TABLE F (ID TEXT PRIMARY KEY, USERID TEXT NOT NULL, NAME TEXT, DATA BLOB, SIG BLOB);"));
  auto p = std::make_shared<Provider>();
  p->name = U("pFiles");
  p->table = U("F");
  p->ownerColumn = U("USERID");
  p->key(U("ID"), TFieldType::ftString, 10);
  p->field(U("NAME"), TFieldType::ftString, 4);
  p->field(U("DATA"), TFieldType::ftBlob, 0, data::pfInUpdate);
  p->field(U("SIG"), TFieldType::ftBlob, 0, data::pfInUpdate);
  p->param(U("ID"), U("ID"), TFieldType::ftString);
  p->Validate();
  const SessionUser user{U("U1"), U("")};
  const QList<data::TFieldDef> defs = FetchRecords(db, *p, {ro::StringParam(U("ID"), U("x"))}, user).Fields;
  // Makes n bytes from a seed. Each byte takes bits 16 to 23 of a running seed, so the different
  // seeds per size and role keep file, sig and other apart in the comparisons.
  auto bytes = [](qsizetype n, quint32 seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b) {
      seed = seed * 1103515245u + 12345u;
      c = char(seed >> 16);
    }
    return b;
  };
  // Gives the row's values for the id, or an empty list when no row has that id. The refusal and
  // key-move checks rely on the empty list.
  auto stored = [&](const QString& id) {
    const data::TDataPacket got = FetchRecords(db, *p, {ro::StringParam(U("ID"), id)}, user);
    return got.Rows.empty() ? QList<QVariant>() : got.Rows[0].Values;
  };
  // Every delta here carries a single row, so RowId is always 1.
  auto apply = [&](data::TDeltaRow row) {
    row.RowId = 1;
    return ApplyDelta(db, *p, data::TDelta{defs, {row}}, 0, user);
  };
  auto insert = [&](const QString& id, const QVariant& name, const QVariant& file, const QVariant& sig) {
    data::TDeltaRow r;
    r.Kind = data::TUpdateKind::ukInsert;
    r.NewValues = {id, name, file, sig};
    r.Assigned = QBitArray(4, true);
    return apply(r);
  };
  auto modify = [&](const QString& id, const QList<QVariant>& values, const QBitArray& assigned) {
    data::TDeltaRow r;
    r.Kind = data::TUpdateKind::ukModify;
    r.OldValues = {id, U("a"), QVariant(), QVariant()};  // as read: the name is compared
    r.NewValues = values;
    r.Assigned = assigned;
    return apply(r);
  };

  // The sizes straddle 64 KiB: 0 is an empty file, 65535 lies just below, 65536 is at the
  // threshold, and 3 << 19 (1.5 MiB) is well above. SIG is n / 2 + 70000 bytes, never under 70000,
  // so it always lies above the threshold even when DATA does not.
  const qsizetype sizes[] = {0, 65535, 65536, 3 << 19};
  for (qsizetype n : sizes) {
    SCOPED_TRACE(n);
    const QString id = U("i%1").arg(n);
    const QByteArray file = bytes(n, quint32(n) + 1), sig = bytes(n / 2 + 70000, quint32(n) + 2);
    ASSERT_EQ(insert(id, U("a"), file, sig).ErrorCount, 0);
    EXPECT_EQ(stored(id).value(2).toByteArray(), file);
    EXPECT_EQ(stored(id).value(3).toByteArray(), sig);

    const QByteArray other = bytes(n + 100, quint32(n) + 3);
    QBitArray onlyFile(4);
    onlyFile.setBit(2);
    // Only DATA is assigned. The null values for the other columns must not be written, so SIG
    // keeps its bytes.
    ASSERT_EQ(modify(id, {QVariant(), QVariant(), other, QVariant()}, onlyFile).ErrorCount, 0);
    EXPECT_EQ(stored(id).value(2).toByteArray(), other);
    EXPECT_EQ(stored(id).value(3).toByteArray(), sig) << "the other file stays";

    // a refused row writes no file
    QBitArray nameAndFile(4);
    nameAndFile.setBit(1);
    nameAndFile.setBit(2);
    // NAME is declared with size 4 and "too long" has 8 characters, so the row is refused. The
    // file must still be the one written before.
    EXPECT_EQ(modify(id, {QVariant(), U("too long"), file, QVariant()}, nameAndFile).ErrorCount, 1);
    EXPECT_EQ(stored(id).value(2).toByteArray(), other);
    EXPECT_EQ(insert(U("j%1").arg(n), U("too long"), file, sig).ErrorCount, 1);
    // An insert refused for the same reason leaves no row under the new key.
    EXPECT_TRUE(stored(U("j%1").arg(n)).isEmpty());

    // a new key with a new file
    QBitArray keyAndFile(4);
    keyAndFile.setBit(0);
    keyAndFile.setBit(2);
    const QString moved = U("m%1").arg(n);
    // The key and DATA change together. The old key must be gone, and the new row carries the new
    // file and the unassigned SIG.
    ASSERT_EQ(modify(id, {moved, QVariant(), file, QVariant()}, keyAndFile).ErrorCount, 0);
    EXPECT_TRUE(stored(id).isEmpty());
    EXPECT_EQ(stored(moved).value(2).toByteArray(), file);
    EXPECT_EQ(stored(moved).value(3).toByteArray(), sig);
  }
}

// The texts of the rows a list reads, nested rows included, are taken from the reply's memory
// before the packet holds them (twice each: the packet and its room to grow, the room to
// encode a large row with it):
// a budget that holds them is charged at least that much; one whose rest others hold is
// refused as busy, and one too small for them on its own as too large (no retry would help).
TEST(Provider, TheTextsOfTheRowsReadAreTakenFromTheReplysMemory) {
  QTemporaryDir dir;
  Database db(dir.path());
  RegisterSqlFunctions(db.handle());
  db.exec(U("CREATE TABLE M (ID INTEGER PRIMARY KEY, USERID TEXT NOT NULL, TXT TEXT);"
            "CREATE TABLE D (ID TEXT PRIMARY KEY, MID INTEGER NOT NULL, TXT TEXT);"));
  // Three master rows, each with a text of kRow (1 << 20) characters, and one nested row each with
  // a text of the same length: six texts in all.
  constexpr int64_t kRow = 1 << 20, kRows = 3;
  {
    Statement ins(db.handle(), U("INSERT INTO M (USERID, TXT) VALUES ('U1', ?)"));
    Statement nested(db.handle(), U("INSERT INTO D (ID, MID, TXT) VALUES (?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
      ins.reset();
      ins.bind(1, QString(kRow, QLatin1Char('x')));
      ins.step();
      nested.reset();
      nested.bind(1, QString::number(i + 1));
      nested.bind(2, i + 1);
      nested.bind(3, QString(kRow, QLatin1Char('y')));
      nested.step();
    }
  }
  auto detail = std::make_shared<Provider>();
  detail->name = U("pNested");
  detail->table = U("D");
  detail->key(U("ID"), TFieldType::ftString, 10);
  detail->field(U("MID"), TFieldType::ftInteger);
  detail->field(U("TXT"), TFieldType::ftMemo);
  auto p = std::make_shared<Provider>();
  p->name = U("pMemo");
  p->table = U("M");
  p->ownerColumn = U("USERID");
  p->orderBy = U("M.ID");
  p->field(U("ID"), TFieldType::ftInteger, 0, data::pfInKey | data::pfInWhere);
  p->field(U("TXT"), TFieldType::ftMemo);
  p->detail(U("qNested"), detail, {{U("ID"), U("MID")}});
  p->Validate();
  const SessionUser user{U("U1"), U("使用者")};
  // 64 kRow holds everything. With 56 kRow held by others only 8 kRow remain, which is refused as
  // busy. A budget of only 8 kRow is too small for the twelve kRow the texts are charged, so it is
  // refused as a server error.
  const struct {
    const char* what;
    int64_t budget;
    int64_t others;       // held by other requests
    const char* refused;  // the class of the refusal, or nullptr
  } rows[] = {
      {"room for every row", 64 * kRow, 0, nullptr},
      {"others hold all but room for the first rows", 64 * kRow, 56 * kRow, "EServerBusy"},
      {"a budget with room for the first rows only", 8 * kRow, 0, "EServerError"},
  };
  for (const auto& r : rows) {
    MemoryBudget budget(r.budget);
    // What other requests hold is charged to the budget before the read begins.
    budget.force(r.others);
    ReplyMemory memory(&budget, 64 * kRow);  // within what one request may take
    ReplyMemory::Held held(&memory);
    if (r.refused) {
      try {
        FetchRecordsEncoded(db, *p, {}, user, &held);
        ADD_FAILURE() << r.what << ": read whole";
      } catch (const ServerError& e) {
        EXPECT_EQ(e.className, U(r.refused)) << r.what;
      }
      continue;
    }
    const QByteArray packet = FetchRecordsEncoded(db, *p, {}, user, &held);
    // The packet holds all six texts, so it exceeds 6 kRow. The charge is at least 12 kRow, twice
    // each text, and the budget has been charged at least what this reply holds.
    EXPECT_GT(packet.size(), 2 * kRows * kRow) << r.what;
    EXPECT_GE(held.held(), 2 * 2 * kRows * kRow) << r.what;
    EXPECT_GE(budget.used(), held.held()) << r.what;
  }
}

// What a read by key of one row with its nested rows takes of the reply's memory is measured
// before the read happens (an apply stores no case its read could not return): the measure is at
// least what the read takes as it reads the rows, and at least the packet with the room to encode
// it, and not much more than the larger of the two, for rows of every shape.
TEST(Provider, TheMeasureOfAReadCoversWhatTheReadTakesAndLittleMore) {
  // Each shape is stored under its own id, 1 to 4. Its measure is taken from the row before the
  // read and is then compared with what the read takes and with the encoded packet.
  QTemporaryDir dir;
  Database db(dir.path());
  RegisterSqlFunctions(db.handle());
  db.exec(U("CREATE TABLE M (ID TEXT PRIMARY KEY, USERID TEXT NOT NULL, TXT TEXT, PIC BLOB);"
            "CREATE TABLE D (ID TEXT PRIMARY KEY, MID TEXT NOT NULL, TXT TEXT, N INTEGER, AMOUNT TEXT);"));
  auto detail = std::make_shared<Provider>();
  detail->name = U("pRows");
  detail->table = U("D");
  detail->key(U("ID"), TFieldType::ftString, 38);
  detail->field(U("MID"), TFieldType::ftString, 38);
  detail->field(U("TXT"), TFieldType::ftMemo);
  detail->field(U("N"), TFieldType::ftInteger);
  detail->field(U("AMOUNT"), TFieldType::ftFMTBcd).precision = 12;
  auto p = std::make_shared<Provider>();
  p->name = U("pCase");
  p->table = U("M");
  p->ownerColumn = U("USERID");
  p->param(U("ID"), U("ID"));
  p->key(U("ID"), TFieldType::ftString, 38);
  p->field(U("TXT"), TFieldType::ftMemo);
  p->field(U("PIC"), TFieldType::ftBlob, 0, data::pfInUpdate);
  p->detail(U("qRows"), detail, {{U("ID"), U("MID")}});
  p->Validate();
  const SessionUser user{U("U1"), U("使用者")};

  const struct {
    const char* what;
    QString text;       // the case's memo
    qsizetype file;     // bytes of its stored file
    int rows;           // nested rows
    QString rowText;    // each one's memo
  } shapes[] = {
      {"one large memo", QString(3 << 20, QChar(u'x')), 0, 0, {}},
      {"Chinese text in the case and in large nested rows", QString(500000, QChar(u'中')), 0, 5,
       QString(400000, QChar(u'中'))},
      {"twenty thousand small nested rows", U("短"), 0, 20000, U("第一項")},
      {"a stored file", U("附件"), 2 << 20, 3, U("x")},
  };
  int n = 0;
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.what);
    const QString id = QString::number(++n);
    // The rows of a shape go in within one transaction; the largest shape inserts twenty thousand
    // nested rows.
    inTransaction(db, [&] {
      Statement ins(db.handle(), U("INSERT INTO M (ID, USERID, TXT, PIC) VALUES (?, 'U1', ?, ?)"));
      ins.bind(1, id).bind(2, s.text).bind(3, s.file ? QVariant(QByteArray(s.file, 'f')) : QVariant());
      ins.step();
      Statement row(db.handle(), U("INSERT INTO D (ID, MID, TXT, N, AMOUNT) VALUES (?, ?, ?, ?, '1234.5')"));
      for (int i = 0; i < s.rows; ++i) {
        row.reset();
        row.bind(1, id + U("-%1").arg(i)).bind(2, id).bind(3, s.rowText).bind(4, i);
        row.step();
      }
    });
    Statement rowid(db.handle(), U("SELECT rowid FROM M WHERE ID = ?"));
    rowid.bind(1, id);
    ASSERT_TRUE(rowid.step());
    // ReadCost takes the row's rowid, not its ID, so the rowid is looked up first.
    const int64_t measured = ReadCost(db.handle(), *p, rowid.integer(0));

    // Budgets of 1 << 40 refuse nothing, so taken() reports the whole read.
    MemoryBudget budget(int64_t(1) << 40);
    ReplyMemory memory(&budget, int64_t(1) << 40);
    ReplyMemory::Held held(&memory);
    const QByteArray packet = FetchRecordsEncoded(db, *p, {ro::StringParam(U("ID"), id)}, user, &held);
    const int64_t read = memory.taken();
    // the packet as a result value, and the room to encode it into its message
    const int64_t encoded = packet.size() + 32 + EncodeMemory(packet.size() + 32);
    EXPECT_GE(measured, read);
    EXPECT_GE(measured, encoded);
    // For example, if the larger of the two is 10 MiB, the measure may be at most 11 MiB plus 64
    // KiB.
    EXPECT_LE(measured, std::max(read, encoded) + std::max(read, encoded) / 10 + (64 << 10));
  }
}
