// Refused rows: the reconcile data set and the effect of every action.
#include "TestData.h"

#include "platform/data/ReconcileDataSet.h"

using namespace data;
using namespace testdata;

namespace {

// Flags for a key column: sent for updates, used in the where clause and part of the key. ID of
// the root rows and SUB of the nested rows carry them.
constexpr uint16_t kKey = pfInUpdate | pfInWhere | pfInKey;

// Three root rows A, B and C, each with a null picture and a nested list. Only A has a nested row,
// keyed by SUB "S1" and linked by ID "A".
TDataPacket Packet() {
  TDataPacket p;
  p.Fields = {Def(QStringLiteral("ID"), TFieldType::ftString, 10, kKey),
              Def(QStringLiteral("NAME"), TFieldType::ftString, 20),
              Def(QStringLiteral("QTY"), TFieldType::ftInteger),
              Def(QStringLiteral("PIC"), TFieldType::ftBlob),
              Nested(QStringLiteral("qSub"), {Def(QStringLiteral("ID"), TFieldType::ftString, 10),
                                               Def(QStringLiteral("SUB"), TFieldType::ftString, 10, kKey)})};
  p.Rows = {Row({QStringLiteral("A"), QStringLiteral("a"), qlonglong(1), QVariant(), QVariant()},
                {{Row({QStringLiteral("A"), QStringLiteral("S1")})}}),
            Row({QStringLiteral("B"), QStringLiteral("b"), qlonglong(2), QVariant(), QVariant()}, {{}}),
            Row({QStringLiteral("C"), QStringLiteral("c"), qlonglong(3), QVariant(), QVariant()}, {{}})};
  return p;
}

// The key of a delta row (new value for insertions): column 0 of a case, 1 of a nested row.
QString KeyOf(const TDeltaRow& r, int col) {
  // Modifications and deletions are keyed by their old value, so a row refused as "B" is still
  // matched after the client changes its ID.
  return (r.Kind == TUpdateKind::ukInsert ? r.NewValues[col] : r.OldValues[col]).toString();
}

// Refuses the rows whose key is in refuse, sending current values for those in current.
struct Server {
  QMap<QString, QString> refuse;               // key -> message
  QMap<QString, QList<QVariant>> current;      // key -> current values
  bool rollBack = false;
  // Walks the delta depth first, checking each row before its nested rows. It lists an error for
  // every row whose key is refused, adding the current values when the test supplied them.
  TApplyResult operator()(const QString&, const TDelta& d, int) const {
    TApplyResult r;
    std::function<void(const std::vector<TDeltaRow>&, int)> walk = [&](const std::vector<TDeltaRow>& rows,
                                                                        int keyCol) {
      for (const TDeltaRow& row : rows) {
        const QString key = KeyOf(row, keyCol);
        if (refuse.contains(key)) {
          TApplyError e;
          e.RowId = row.RowId;
          e.ErrorCode = 1;
          e.Message = refuse[key];
          if (current.contains(key)) {
            e.HasCurrent = true;
            e.CurrentValues = current[key];
          }
          r.Errors.push_back(e);
        }
        for (const auto& list : row.Details) walk(list, 1);
      }
    };
    walk(d.Rows, 0);
    // The count is taken from the list, so a refused root row and a refused nested row count as
    // two.
    r.ErrorCount = static_cast<int>(r.Errors.size());
    // Rolls back only when asked and when at least one row was refused, so a clean apply reports
    // success even with rollBack set.
    r.RolledBack = rollBack && r.ErrorCount > 0;
    return r;
  }
};

struct Fixture {
  TFakeProvider provider;
  TClientDataSet ds;
  Server server;
  Fixture() {
    provider.packets[QStringLiteral("p")] = Packet();
    // The provider calls into server only at apply time, so tests may fill refuse and current
    // after the fixture is built.
    provider.onApply = [this](const QString& n, const TDelta& d, int m) { return server(n, d, m); };
    ds.SetName(QStringLiteral("cdList"));
    ds.SetRemoteServer(&provider);
    ds.SetProviderName(QStringLiteral("p"));
    // Fields are made from the same definitions the packet carries, before Open, so their order
    // matches the value lists: ID, NAME, QTY, PIC, qSub.
    for (const TFieldDef& d : Packet().Fields) CreateField(d, &ds)->SetDataSet(&ds);
    // This label is checked later to reach the reconcile data set's copy of the field.
    ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QString::fromUtf8("名稱"));
    ds.Open();
  }
  TField* F(const char* n) { return ds.FieldByName(QString::fromLatin1(n)); }
  void Modify(const char* id, const char* name) {
    // An ASSERT failure here only returns from Modify. The test goes on, and its later checks fail
    // instead.
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), QString::fromLatin1(id)));
    ds.Edit();
    F("NAME")->SetAsString(QString::fromLatin1(name));
    ds.Post();
  }
  QString NameOf(const char* id) {
    return ds.Lookup(QStringLiteral("ID"), QString::fromLatin1(id), QStringLiteral("NAME")).toString();
  }
};

// Values in the packet's field order, with the picture and the nested list left null.
QList<QVariant> Current(const char* id, const char* name, int qty) {
  return {QString::fromLatin1(id), QString::fromLatin1(name), qlonglong(qty), QVariant(), QVariant()};
}

}  // namespace

// The handler gets a read-only data set of the one refused row, named after the client data set.
// Its fields hold the old, new and current values.
TEST(Reconcile, TheHandlerSeesTheRefusedRow) {
  Fixture f;
  f.Modify("B", "mine");
  f.server.refuse[QStringLiteral("B")] = QString::fromUtf8("資料已被他人修改");
  f.server.current[QStringLiteral("B")] = Current("B", "theirs", 2);
  int calls = 0;
  f.ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError& e, TUpdateKind kind, TReconcileAction& action) {
    ++calls;
    EXPECT_EQ(rds->Name(), "cdList");
    EXPECT_EQ(e.Message(), QString::fromUtf8("資料已被他人修改"));
    EXPECT_EQ(e.ErrorCode(), 1);
    EXPECT_EQ(kind, TUpdateKind::ukModify);
    ASSERT_EQ(rds->FieldCount(), 5);
    TField* name = rds->FieldByName(QStringLiteral("NAME"));
    EXPECT_EQ(name->DisplayLabel(), QString::fromUtf8("名稱"));
    EXPECT_EQ(name->AsString(), "mine");
    EXPECT_EQ(name->OldValue(), QVariant(QStringLiteral("b")));
    EXPECT_EQ(name->NewValue(), QVariant(QStringLiteral("mine")));
    EXPECT_EQ(name->CurValue(), QVariant(QStringLiteral("theirs")));
    TField* qty = rds->FieldByName(QStringLiteral("QTY"));
    EXPECT_TRUE(VarIsUnassigned(qty->NewValue()));  // unchanged: not sent
    EXPECT_TRUE(VarIsUnassigned(qty->CurValue()));  // same as the old value
    EXPECT_EQ(qty->OldValue(), QVariant(qlonglong(2)));
    EXPECT_THROW(name->SetAsString(QStringLiteral("x")), EDatabaseError);  // not editable
    action = raSkip;
  };
  // ApplyUpdates returns the number of refused rows, here 1, after the handler has run.
  EXPECT_EQ(f.ds.ApplyUpdates(-1), 1);
  EXPECT_EQ(calls, 1);
}

// Each case refuses B, whose NAME went from "b" to "mine". It then checks the row, its old value
// and the log after the handler picks an action.
TEST(Reconcile, EveryActionHasItsEffect) {
  struct Case {
    const char* name;
    TReconcileAction action;
    bool current;          // the server sends current values
    const char* nameAfter;
    const char* oldAfter;
    int changesAfter;
  } cases[] = {
      {"skip keeps the change", raSkip, true, "mine", "b", 1},
      {"abort keeps the change", raAbort, true, "mine", "b", 1},
      {"cancel undoes it", raCancel, true, "b", "b", 0},
      {"refresh takes the server's row", raRefresh, true, "theirs", "theirs", 0},
      {"refresh without current values cancels", raRefresh, false, "b", "b", 0},
      {"merge keeps mine over the server's row", raMerge, true, "mine", "theirs", 1},
      {"merge without current values skips", raMerge, false, "mine", "b", 1},
      {"correct sends the correction next time", raCorrect, true, "fixed", "b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Modify("B", "mine");
    // C is modified too and never refused, so whatever the action, its change must be written and
    // leave the log.
    f.Modify("C", "accepted");
    f.server.refuse[QStringLiteral("B")] = QStringLiteral("refused");
    if (c.current) f.server.current[QStringLiteral("B")] = Current("B", "theirs", 20);
    f.ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError&, TUpdateKind, TReconcileAction& action) {
      // For correct, the handler writes a new value into the reconcile data set, and that value
      // replaces "mine" in the row.
      if (c.action == raCorrect) rds->FieldByName(QStringLiteral("NAME"))->SetNewValue(QStringLiteral("fixed"));
      action = c.action;
    };
    EXPECT_EQ(f.ds.ApplyUpdates(-1), 1);
    // changesAfter counts only B, since C was accepted. It is 1 when B stays in the log and 0 when
    // cancel or refresh removed it.
    EXPECT_EQ(f.ds.ChangeCount(), c.changesAfter);
    EXPECT_EQ(f.NameOf("C"), "accepted");
    ASSERT_TRUE(f.ds.Locate(QStringLiteral("ID"), QStringLiteral("B")));
    EXPECT_EQ(f.F("NAME")->AsString(), QString::fromLatin1(c.nameAfter));
    EXPECT_EQ(f.F("NAME")->OldValue(), QVariant(QString::fromLatin1(c.oldAfter)));
    // Refresh takes every server value, so QTY goes from 2 to the 20 sent as current.
    if (c.action == raRefresh && c.current) {
      EXPECT_EQ(f.F("QTY")->AsInteger(), 20);
    }
    if (c.action == raMerge && c.current) {
      EXPECT_EQ(f.F("QTY")->AsInteger(), 20);  // a field I did not change takes the server's value
      // Merge keeps the row modified so that "mine" is sent again, now against "theirs" as the old
      // value.
      EXPECT_EQ(f.ds.UpdateStatus(), usModified);
    }
    // What stays in the log is sent again, as it now stands.
    f.server.refuse.clear();
    // With nothing refused, a row left in the log goes out in one more delta carrying nameAfter as
    // new and oldAfter as old. After merge, for example, that is new "mine" and old "theirs". When
    // the log is empty, no delta is sent at all.
    const size_t sent = f.provider.deltas.size();
    EXPECT_EQ(f.ds.ApplyUpdates(-1), 0);
    if (c.changesAfter == 0) {
      EXPECT_EQ(f.provider.deltas.size(), sent);
    } else {
      ASSERT_EQ(f.provider.deltas.size(), sent + 1);
      const TDeltaRow& again = f.provider.deltas.back().Rows.at(0);
      EXPECT_EQ(again.NewValues[1], QVariant(QString::fromLatin1(c.nameAfter)));
      EXPECT_EQ(again.OldValues[1], QVariant(QString::fromLatin1(c.oldAfter)));
    }
  }
}

// Appends N and deletes A, and the server refuses both. N's insertion is refused as a duplicate,
// with the existing row sent as current values.
TEST(Reconcile, InsertionsAndDeletions) {
  Fixture f;
  f.ds.Append();
  f.F("ID")->SetAsString(QStringLiteral("N"));
  f.F("NAME")->SetAsString(QStringLiteral("new"));
  f.ds.Post();
  ASSERT_TRUE(f.ds.Locate(QStringLiteral("ID"), QStringLiteral("A")));
  f.ds.Delete();
  f.server.refuse[QStringLiteral("N")] = QStringLiteral("duplicate key");
  f.server.current[QStringLiteral("N")] = Current("N", "existing", 7);
  f.server.refuse[QStringLiteral("A")] = QStringLiteral("in use");
  QList<TUpdateKind> kinds;
  f.ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError&, TUpdateKind kind, TReconcileAction& action) {
    kinds << kind;
    TField* name = rds->FieldByName(QStringLiteral("NAME"));
    if (kind == TUpdateKind::ukInsert) {
      // An insertion has no old value, so OldValue is an invalid QVariant.
      EXPECT_FALSE(name->OldValue().isValid());
      EXPECT_EQ(name->NewValue(), QVariant(QStringLiteral("new")));
      EXPECT_EQ(name->CurValue(), QVariant(QStringLiteral("existing")));
      EXPECT_EQ(rds->FieldByName(QStringLiteral("ID"))->CurValue(), Unassigned());  // same key
      action = raMerge;  // becomes a change of the existing row
    } else {
      EXPECT_EQ(name->AsString(), "a");
      EXPECT_TRUE(VarIsUnassigned(name->NewValue()));
      EXPECT_TRUE(VarIsUnassigned(name->CurValue()));
      action = raCancel;  // the row comes back
    }
  };
  EXPECT_EQ(f.ds.ApplyUpdates(-1), 2);
  // A's deletion is reported first, since A is the first row and N was appended after C.
  EXPECT_EQ(kinds, QList<TUpdateKind>({TUpdateKind::ukDelete, TUpdateKind::ukInsert}));  // row order
  EXPECT_EQ(f.NameOf("A"), "a");
  ASSERT_TRUE(f.ds.Locate(QStringLiteral("ID"), QStringLiteral("N")));
  // Merging the refused insertion turns N into a change of the server's row. QTY becomes 7, NAME
  // keeps "new" over the old "existing", and it is the one change left, because A's deletion was
  // cancelled.
  EXPECT_EQ(f.ds.UpdateStatus(), usModified);
  EXPECT_EQ(f.F("QTY")->AsInteger(), 7);
  EXPECT_EQ(f.F("NAME")->OldValue(), QVariant(QStringLiteral("existing")));
  EXPECT_EQ(f.ds.ChangeCount(), 1);
}

// Rows go in the order A, B, C. A is refused first and its handler aborts, so C, also refused, is
// never shown to the handler.
TEST(Reconcile, AbortStopsAskingAndKeepsTheRest) {
  Fixture f;
  f.Modify("A", "1");
  f.Modify("B", "2");
  f.Modify("C", "3");
  f.server.refuse[QStringLiteral("A")] = QStringLiteral("x");
  f.server.refuse[QStringLiteral("C")] = QStringLiteral("y");
  int calls = 0;
  f.ds.OnReconcileError = [&](TClientDataSet*, EReconcileError&, TUpdateKind, TReconcileAction& action) {
    ++calls;
    action = raAbort;
  };
  // Both refusals count in the result, 2, though only one reached the handler. A and C stay in the
  // log.
  EXPECT_EQ(f.ds.ApplyUpdates(-1), 2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.ds.ChangeCount(), 2);  // B was accepted
}

// When the server rolls back, no change leaves the log, not even A's, which was not refused.
TEST(Reconcile, ARolledBackApplyClearsNothing) {
  Fixture f;
  f.Modify("A", "1");
  f.Modify("B", "2");
  f.server.refuse[QStringLiteral("B")] = QStringLiteral("x");
  f.server.rollBack = true;
  EXPECT_EQ(f.ds.ApplyUpdates(0), 1);  // no handler: skipped
  // The limit passed to ApplyUpdates reaches the provider unchanged, and the provider records it.
  EXPECT_EQ(f.provider.maxErrors.back(), 0);
  EXPECT_EQ(f.ds.ChangeCount(), 2);
  // A rollback with no error listed still makes ApplyUpdates return 1 and keep both changes.
  f.provider.onApply = [](const QString&, const TDelta&, int) {
    TApplyResult r;
    r.RolledBack = true;  // no error listed, yet nothing written
    return r;
  };
  EXPECT_EQ(f.ds.ApplyUpdates(0), 1);
  EXPECT_EQ(f.ds.ChangeCount(), 2);
}

// Applying from the nested data set sends through the root. The handler sees a reconcile data set
// named after the nested field, holding its two fields.
TEST(Reconcile, NestedRowsAreReconciledThroughTheRoot) {
  Fixture f;
  auto* sub = static_cast<TDataSetField*>(f.F("qSub"))->NestedDataSet();
  sub->Edit();
  sub->FieldByName(QStringLiteral("SUB"))->SetAsString(QStringLiteral("S1x"));
  sub->Post();
  f.Modify("A", "parent");
  f.server.refuse[QStringLiteral("S1")] = QStringLiteral("sub refused");
  QString seenName;
  f.ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError&, TUpdateKind, TReconcileAction& action) {
    seenName = rds->Name();
    EXPECT_EQ(rds->FieldCount(), 2);
    EXPECT_EQ(rds->FieldByName(QStringLiteral("SUB"))->OldValue(), QVariant(QStringLiteral("S1")));
    action = raCancel;
  };
  // Only S1's update is refused. The parent's change to A is written, and cancelling restores SUB
  // to "S1".
  EXPECT_EQ(sub->ApplyUpdates(0), 1);
  EXPECT_EQ(seenName, "qSub");
  EXPECT_EQ(f.ds.ChangeCount(), 0);  // the parent was accepted, the nested row cancelled
  ASSERT_TRUE(f.ds.Locate(QStringLiteral("ID"), QStringLiteral("A")));
  EXPECT_EQ(sub->FieldByName(QStringLiteral("SUB"))->AsString(), "S1");
}

// Refusing the parent holds back its nested insertion too, so both the change to A and the new S2
// row stay in the log.
TEST(Reconcile, NestedChangesOfARefusedRowStayInTheLog) {
  Fixture f;
  auto* sub = static_cast<TDataSetField*>(f.F("qSub"))->NestedDataSet();
  sub->Append();
  sub->FieldByName(QStringLiteral("SUB"))->SetAsString(QStringLiteral("S2"));
  sub->Post();
  EXPECT_EQ(sub->FieldByName(QStringLiteral("ID"))->AsString(), "A");  // link field from the key
  f.Modify("A", "parent");
  f.server.refuse[QStringLiteral("A")] = QStringLiteral("refused");
  EXPECT_EQ(f.ds.ApplyUpdates(-1), 1);
  EXPECT_EQ(f.ds.ChangeCount(), 2);
}

// SetNewValue on a reconcile field converts and checks like the field itself. Non-numeric text for
// QTY, any value for the nested field and any for the blob are refused, while "42" becomes 42.
TEST(Reconcile, CorrectionsAreCheckedByTheField) {
  Fixture f;
  f.Modify("B", "mine");
  f.server.refuse[QStringLiteral("B")] = QStringLiteral("x");
  f.ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError&, TUpdateKind, TReconcileAction& action) {
    EXPECT_THROW(rds->FieldByName(QStringLiteral("QTY"))->SetNewValue(QStringLiteral("abc")), EDatabaseError);
    EXPECT_THROW(rds->FieldByName(QStringLiteral("qSub"))->SetNewValue(QStringLiteral("abc")), EDatabaseError);
    EXPECT_THROW(rds->FieldByName(QStringLiteral("PIC"))->SetNewValue(QStringLiteral("abc")), EDatabaseError);
    rds->FieldByName(QStringLiteral("QTY"))->SetNewValue(QStringLiteral("42"));
    EXPECT_EQ(rds->FieldByName(QStringLiteral("QTY"))->NewValue(), QVariant(qlonglong(42)));
    action = raCorrect;
  };
  EXPECT_EQ(f.ds.ApplyUpdates(-1), 1);
  ASSERT_TRUE(f.ds.Locate(QStringLiteral("ID"), QStringLiteral("B")));
  // Correct writes the corrected QTY into the row and keeps the NAME change "mine".
  EXPECT_EQ(f.F("QTY")->AsInteger(), 42);
  EXPECT_EQ(f.F("NAME")->AsString(), "mine");
}

// The server refuses only the first apply, naming the last delta row, which is the appended
// insertion.
TEST(Reconcile, ACorrectedInsertionIsSentAgainAsAnInsertion) {
  Fixture f;
  f.ds.Append();
  f.F("ID")->SetAsString(QStringLiteral("A"));  // the key exists already
  f.F("NAME")->SetAsString(QStringLiteral("dup"));
  f.ds.Post();
  int round = 0;
  f.provider.onApply = [&](const QString&, const TDelta& d, int) {
    TApplyResult r;
    if (round++ == 0) {
      TApplyError e;
      e.RowId = d.Rows.back().RowId;
      e.Message = QStringLiteral("duplicate key");
      r.Errors.push_back(e);
      r.ErrorCount = 1;
    }
    return r;
  };
  f.ds.OnReconcileError = [&](TClientDataSet* rds, EReconcileError&, TUpdateKind kind, TReconcileAction& action) {
    EXPECT_EQ(kind, TUpdateKind::ukInsert);
    EXPECT_FALSE(rds->FieldByName(QStringLiteral("ID"))->OldValue().isValid());
    // The key changes from the duplicate "A" to "Z" before correct is chosen.
    rds->FieldByName(QStringLiteral("ID"))->SetNewValue(QStringLiteral("Z"));
    action = raCorrect;
  };
  EXPECT_EQ(f.ds.ApplyUpdates(-1), 1);
  // The row stays an insertion under its new key. The second apply sends it as an insertion and
  // empties the log.
  EXPECT_EQ(f.ds.UpdateStatus(), usInserted);
  EXPECT_EQ(f.F("ID")->AsString(), "Z");
  EXPECT_EQ(f.ds.ApplyUpdates(-1), 0);
  const TDeltaRow& again = f.provider.deltas.back().Rows.at(0);
  EXPECT_EQ(again.Kind, TUpdateKind::ukInsert);
  EXPECT_EQ(again.NewValues[0], QVariant(QStringLiteral("Z")));
  EXPECT_EQ(f.ds.ChangeCount(), 0);
}
