// The change log: net effects, counts, reverting, merging and the delta an apply sends.
#include "TestData.h"

using namespace data;
using namespace testdata;

namespace {

// Flags for the ID field: it is sent, compared and used as the key. The delta test checks that all
// three bits arrive on field 0.
constexpr uint16_t kKey = pfInUpdate | pfInWhere | pfInKey;

// Builds three fetched rows, A, B and C. Row C has nulls in NOTE, SHOWN and AMT, so an insert or
// edit can be told apart from fetched null values.
TDataPacket Packet() {
  TDataPacket p;
  p.Fields = {Def(QStringLiteral("ID"), TFieldType::ftString, 10, kKey),
              Def(QStringLiteral("NAME"), TFieldType::ftString, 20),
              Def(QStringLiteral("NOTE"), TFieldType::ftMemo, 0, pfInUpdate),      // not compared
              Def(QStringLiteral("SHOWN"), TFieldType::ftString, 10, 0),           // not sent
              Def(QStringLiteral("AMT"), TFieldType::ftFMTBcd, 0)};
  // With a scale of 2 set here, the later post of "1.50" to AMT equals the fetched "1.5" and is
  // not logged as a change.
  p.Fields[4].Precision = 10;
  p.Fields[4].Scale = 2;
  p.Rows = {Row({QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("na"), QStringLiteral("sa"), QStringLiteral("1.5")}),
            Row({QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("nb"), QStringLiteral("sb"), QStringLiteral("2")}),
            Row({QStringLiteral("C"), QStringLiteral("c"), QVariant(), QVariant(), QVariant()})};
  return p;
}

// Each Log opens a fresh data set on its own fake provider, so every case starts from rows A, B, C
// and an empty log. The packet must be registered under "p" before Open, because GetRecords throws
// for an unknown provider name.
struct Log {
  TFakeProvider provider;
  TClientDataSet ds;
  Log() {
    provider.packets[QStringLiteral("p")] = Packet();
    ds.SetRemoteServer(&provider);
    ds.SetProviderName(QStringLiteral("p"));
    ds.Open();
  }
  TField* F(const char* name) { return ds.FieldByName(QString::fromLatin1(name)); }
  // ASSERT_TRUE inside a void helper returns only from Go, not from the test. If the locate fails,
  // later steps act on whatever record is current.
  void Go(const char* id) { ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), QString::fromLatin1(id))); }
  void SetName(const char* id, const char* name) {
    Go(id);
    ds.Edit();
    F("NAME")->SetAsString(QString::fromLatin1(name));
    ds.Post();
  }
  void Add(const char* id) {
    ds.Append();
    F("ID")->SetAsString(QString::fromLatin1(id));
    ds.Post();
  }
  void Remove(const char* id) {
    Go(id);
    ds.Delete();
  }
  // The delta the next apply sends (accepted by the provider).
  TDelta Sent() {
    // The delta count is taken first so the next line can require exactly one call to reach the
    // provider. The empty fallback keeps a failed call from indexing an empty vector.
    const size_t before = provider.deltas.size();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(provider.deltas.size(), before + 1);
    return provider.deltas.empty() ? TDelta{} : provider.deltas.back();
  }
};

// Makes one token per delta row: I, D or M followed by the ID. An insert takes its ID from
// NewValues because it has no old values. For example, an insert of Y gives "IY".
QString Kinds(const TDelta& d) {
  QString s;
  for (const TDeltaRow& r : d.Rows) {
    const int id = Col(d.Fields, QStringLiteral("ID"));
    const QVariant key = r.Kind == TUpdateKind::ukInsert ? r.NewValues[id] : r.OldValues[id];
    s += (r.Kind == TUpdateKind::ukInsert ? "I" : r.Kind == TUpdateKind::ukDelete ? "D" : "M") + key.toString() + " ";
  }
  return s.trimmed();
}

}  // namespace

// In the last case the steps run C, A, Y, but the expected delta lists MA, DC, IY, which is the
// rows' own order.
TEST(ChangeLog, KeepsTheNetEffectOfEachRow) {
  struct Case {
    const char* name;
    std::function<void(Log&)> steps;
    int changes;
    const char* delta;  // what the apply sends
  } cases[] = {
      {"insert then delete leaves nothing", [](Log& l) { l.Add("X"); l.Remove("X"); }, 0, ""},
      {"insert then modify stays an insert", [](Log& l) { l.Add("X"); l.SetName("X", "x"); }, 1, "IX"},
      {"modify twice is one modification", [](Log& l) { l.SetName("A", "1"); l.SetName("A", "2"); }, 1, "MA"},
      {"modify then delete deletes the original", [](Log& l) { l.SetName("B", "1"); l.Remove("B"); }, 1, "DB"},
      {"posting unchanged values logs nothing", [](Log& l) { l.SetName("A", "a"); }, 0, ""},
      {"changing back to the original leaves nothing", [](Log& l) { l.SetName("A", "x"); l.SetName("A", "a"); }, 0, ""},
      {"one entry per changed row", [](Log& l) { l.Remove("C"); l.SetName("A", "z"); l.Add("Y"); }, 3, "MA DC IY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log l;
    c.steps(l);
    EXPECT_EQ(l.ds.ChangeCount(), c.changes);
    // With an empty log, the apply returns 0 and never calls the provider, so no delta is
    // recorded.
    if (c.changes == 0) {
      EXPECT_EQ(l.ds.ApplyUpdates(0), 0);
      EXPECT_TRUE(l.provider.deltas.empty());  // nothing to send: no call
    } else {
      EXPECT_EQ(Kinds(l.Sent()), QString::fromLatin1(c.delta));
      // An apply the provider accepts empties the log.
      EXPECT_EQ(l.ds.ChangeCount(), 0);
    }
  }
}

// After two edits of the same row, OldValue is still the fetched "a". CurValue stays unassigned
// because nothing was reported back from the provider.
TEST(ChangeLog, ModifiedKeepsTheOriginalValues) {
  Log l;
  l.SetName("A", "first");
  l.SetName("A", "second");
  EXPECT_EQ(l.ds.UpdateStatus(), usModified);
  EXPECT_EQ(l.F("NAME")->OldValue(), QVariant(QStringLiteral("a")));
  EXPECT_EQ(l.F("NAME")->NewValue(), QVariant(QStringLiteral("second")));
  EXPECT_TRUE(VarIsUnassigned(l.F("NAME")->CurValue()));
  const TDelta d = l.Sent();
  ASSERT_EQ(d.Rows.size(), 1u);
  const int name = Col(d.Fields, QStringLiteral("NAME"));
  EXPECT_EQ(d.Rows[0].OldValues[name], QVariant(QStringLiteral("a")));
  EXPECT_EQ(d.Rows[0].NewValues[name], QVariant(QStringLiteral("second")));
  // Once applied, the posted values become the row's originals and the row counts as unmodified.
  EXPECT_EQ(l.F("NAME")->OldValue(), QVariant(QStringLiteral("second")));  // applied
  EXPECT_EQ(l.ds.UpdateStatus(), usUnmodified);
}

TEST(ChangeLog, DeltaAssignsOnlyWhatTheFlagsAllow) {
  Log l;
  l.Go("A");
  l.ds.Edit();
  l.F("NAME")->SetAsString(QStringLiteral("n"));
  l.F("NOTE")->SetAsString(QStringLiteral("note"));
  l.F("SHOWN")->SetAsString(QStringLiteral("display only"));
  l.F("AMT")->SetAsString(QStringLiteral("1.50"));  // equal to the original: not assigned
  l.ds.Post();
  l.Add("N");
  const TDelta d = l.Sent();
  // The delta carries every field, SHOWN included, even though SHOWN's flags are 0.
  ASSERT_EQ(d.Fields.size(), 5);
  EXPECT_EQ(d.Fields[0].Flags & kKey, kKey);
  EXPECT_EQ(d.Fields[3].Flags, 0);
  ASSERT_EQ(d.Rows.size(), 2u);
  const TDeltaRow& m = d.Rows[0];
  EXPECT_EQ(m.Kind, TUpdateKind::ukModify);
  // Assigned holds one bit per field. ID was not changed, so it is not assigned. NOTE is assigned
  // although it is not compared.
  EXPECT_EQ(m.Assigned.size(), 5);
  EXPECT_FALSE(m.Assigned.testBit(0));
  EXPECT_TRUE(m.Assigned.testBit(1));
  EXPECT_TRUE(m.Assigned.testBit(2));
  EXPECT_FALSE(m.Assigned.testBit(3));  // not sent
  EXPECT_FALSE(m.Assigned.testBit(4));
  // The row as fetched, whatever the flags of text fields: the provider decides what it compares.
  EXPECT_EQ(m.OldValues, QList<QVariant>({QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("na"),
                                          QStringLiteral("sa"), QStringLiteral("1.5")}));
  const TDeltaRow& i = d.Rows[1];
  EXPECT_EQ(i.Kind, TUpdateKind::ukInsert);
  EXPECT_TRUE(i.Assigned.testBit(0));
  EXPECT_FALSE(i.Assigned.testBit(1));  // null: not set
  // Each delta row has its own RowId, which is what ties a row to any error the provider reports
  // for it.
  EXPECT_NE(i.RowId, m.RowId);
  EXPECT_TRUE(i.OldValues.isEmpty());  // nothing was fetched
}

// A file the provider neither locates rows by nor compares goes back as null, not as read:
// only a file it compares is worth sending twice.
TEST(ChangeLog, AFileTheProviderDoesNotCompareIsNotSentBackAsItWasRead) {
  // Both blob columns hold the same 4096 bytes. Only SEEN, the one with pfInWhere, should come
  // back in OldValues.
  const QByteArray file(4096, 'f');
  // Fields made from the packet, and fields declared before opening (which compare by default).
  for (const bool declared : {false, true}) {
    SCOPED_TRACE(declared);
    TFakeProvider provider;
    TDataPacket p;
    p.Fields = {Def(QStringLiteral("ID"), TFieldType::ftString, 10, kKey),
                Def(QStringLiteral("NAME"), TFieldType::ftString, 20, pfInUpdate),
                Def(QStringLiteral("FILE"), TFieldType::ftBlob, 0, pfInUpdate),
                Def(QStringLiteral("SEEN"), TFieldType::ftBlob, 0, pfInUpdate | pfInWhere)};
    p.Rows = {Row({QStringLiteral("A"), QStringLiteral("a"), file, file}),
              Row({QStringLiteral("B"), QStringLiteral("b"), file, file})};
    provider.packets[QStringLiteral("p")] = p;
    TClientDataSet ds;
    if (declared) {
      for (const TFieldDef& d : p.Fields) {
        // Declared fields are created before Open: blob types as TBlobField, all others as
        // TStringField.
        TField* f = d.DataType == TFieldType::ftBlob ? static_cast<TField*>(new TBlobField(&ds)) : new TStringField(&ds);
        f->SetFieldName(d.Name);
        f->SetDataSet(&ds);
      }
    }
    ds.SetRemoteServer(&provider);
    ds.SetProviderName(QStringLiteral("p"));
    ds.Open();
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("FILE"))->SetAsBytes(QByteArray(10, 'g'));
    ds.Post();
    ds.Next();
    ds.Delete();
    // One apply sends a modify of A and a delete of B. The loop below expects both rows to follow
    // the same old-value rule.
    ASSERT_EQ(ds.ApplyUpdates(-1), 0);
    ASSERT_EQ(provider.deltas.size(), 1u);
    const TDelta& d = provider.deltas.back();
    ASSERT_EQ(d.Rows.size(), 2u);
    for (const TDeltaRow& r : d.Rows) {
      SCOPED_TRACE(int(r.Kind));
      EXPECT_EQ(r.OldValues[0], QVariant(r.Kind == TUpdateKind::ukModify ? QStringLiteral("A") : QStringLiteral("B")));
      EXPECT_FALSE(r.OldValues[2].isValid());
      EXPECT_EQ(r.OldValues[3].toByteArray(), file);
    }
    // The new file value is sent as posted, even though its old value went back as null.
    EXPECT_EQ(d.Rows[0].NewValues[2].toByteArray(), QByteArray(10, 'g'));
  }
}

// Each case reverts only the current record, which is the second change. A's earlier edit stays in
// the log.
TEST(ChangeLog, RevertRecordUndoesOneRow) {
  struct Case {
    const char* name;
    std::function<void(Log&)> change;
    QStringList after;
  } cases[] = {
      {"modified row", [](Log& l) { l.SetName("B", "x"); }, {"a", "b", "c"}},
      {"inserted row", [](Log& l) { l.Add("X"); }, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log l;
    l.SetName("A", "keep");
    c.change(l);
    l.ds.RevertRecord();
    EXPECT_EQ(l.ds.ChangeCount(), 1);
    QStringList names = Column(l.ds, QStringLiteral("NAME"));
    EXPECT_EQ(names.size(), 3);
    // Row A holds "keep", so it is overwritten here. The comparison then checks only B, C and the
    // row count.
    names[0] = QStringLiteral("a");
    EXPECT_EQ(names, c.after);
  }
}

TEST(ChangeLog, CancelUpdatesRestoresTheFetchedRows) {
  Log l;
  l.SetName("A", "x");
  l.Remove("B");
  l.Add("X");
  l.Go("C");
  l.ds.Edit();
  l.F("NAME")->SetAsString(QStringLiteral("pending"));
  // Cancelling drops the posted changes and also the edit still in progress.
  l.ds.CancelUpdates();
  EXPECT_EQ(l.ds.State(), dsBrowse);
  EXPECT_EQ(l.ds.ChangeCount(), 0);
  EXPECT_EQ(Column(l.ds, QStringLiteral("NAME")), QStringList({"a", "b", "c"}));
}

// Merging accepts the changes locally without a provider call. B stays deleted, X stays inserted,
// and A's edited value becomes its original.
TEST(ChangeLog, MergeChangeLogAcceptsLocally) {
  Log l;
  l.SetName("A", "x");
  l.Remove("B");
  l.Add("X");
  l.ds.MergeChangeLog();
  EXPECT_EQ(l.ds.ChangeCount(), 0);
  EXPECT_EQ(Column(l.ds, QStringLiteral("ID")), QStringList({"A", "C", "X"}));
  l.Go("A");
  EXPECT_EQ(l.F("NAME")->OldValue(), QVariant(QStringLiteral("x")));
  EXPECT_EQ(l.ds.ApplyUpdates(0), 0);
  EXPECT_TRUE(l.provider.deltas.empty());
}

TEST(ChangeLog, ApplyPostsThePendingEditFirst) {
  Log l;
  l.Go("B");
  l.ds.Edit();
  l.F("NAME")->SetAsString(QStringLiteral("typed"));
  // Sent must post the edit before building the delta, or "MB" would not be sent.
  EXPECT_EQ(l.ds.ChangeCount(), 0);  // not posted yet
  const TDelta d = l.Sent();
  EXPECT_EQ(Kinds(d), "MB");
  EXPECT_EQ(l.ds.State(), dsBrowse);
  // Sent passes -1 as the error limit, and the provider receives it unchanged.
  EXPECT_EQ(l.provider.maxErrors.back(), -1);
}

TEST(ChangeLog, ProviderFailureKeepsTheLog) {
  Log l;
  l.SetName("A", "x");
  // The provider throws in place of returning a result. The test expects the exception to reach
  // the caller and the change log to stay intact.
  l.provider.onApply = [](const QString&, const TDelta&, int) -> TApplyResult {
    throw Exception(QString::fromUtf8("伺服器已登出,請重新登入"));
  };
  EXPECT_THROW(l.ds.ApplyUpdates(0), Exception);
  EXPECT_EQ(l.ds.ChangeCount(), 1);
  // Clearing onApply restores the default of accepting every row, so the same kept change is sent
  // again.
  l.provider.onApply = nullptr;
  EXPECT_EQ(Kinds(l.Sent()), "MA");
}

// A data set created without a provider still logs its changes, but ApplyUpdates throws
// EDatabaseError.
TEST(ChangeLog, LocalDataSetsKeepALogButCannotApply) {
  TClientDataSet ds;
  auto* f = new TStringField(&ds);
  f->SetFieldName(QStringLiteral("K"));
  f->SetDataSet(&ds);
  ds.CreateDataSet();
  ds.Append();
  f->SetAsString(QStringLiteral("x"));
  ds.Post();
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_THROW(ds.ApplyUpdates(0), EDatabaseError);
  // EmptyDataSet clears the rows and the change log together.
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.ChangeCount(), 0);
}
