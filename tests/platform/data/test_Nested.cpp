// Nested data sets: rows that follow their parent, travel in the root's change log and get
// their parent's key.
#include "TestData.h"

using namespace data;
using namespace testdata;

namespace {

constexpr uint16_t kKey = pfInUpdate | pfInWhere | pfInKey;

// CCMID links a page to its case and is required but not a key. PAGEID is the page key.
QList<TFieldDef> PageDefs() {
  return {Def(QStringLiteral("CCMID"), TFieldType::ftString, 38, pfInUpdate | pfInWhere | pfRequired),
          Def(QStringLiteral("PAGEID"), TFieldType::ftString, 38, kKey | pfRequired),
          Def(QStringLiteral("NOTE"), TFieldType::ftString, 30)};
}

// K1 has three pages and one attachment, and K2 has none. Each row's second list holds one entry
// per nested field, qPage first, then qAtts.
TDataPacket CasePacket() {
  TDataPacket p;
  p.Fields = {Def(QStringLiteral("CCMID"), TFieldType::ftString, 38, kKey | pfRequired),
              Def(QStringLiteral("NAME"), TFieldType::ftString, 40),
              Nested(QStringLiteral("qPage"), PageDefs()),
              Nested(QStringLiteral("qAtts"), {Def(QStringLiteral("ATTID"), TFieldType::ftString, 38, kKey),
                                                Def(QStringLiteral("CCMID"), TFieldType::ftString, 38)})};
  p.Rows = {Row({QStringLiteral("K1"), QStringLiteral("one"), QVariant(), QVariant()},
                {{Row({QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("a")}),
                  Row({QStringLiteral("K1"), QStringLiteral("P2"), QStringLiteral("b")}),
                  Row({QStringLiteral("K1"), QStringLiteral("P3"), QStringLiteral("c")})},
                 {Row({QStringLiteral("T1"), QStringLiteral("K1")})}}),
            Row({QStringLiteral("K2"), QStringLiteral("two"), QVariant(), QVariant()}, {{}, {}})};
  return p;
}

// A case data set with declared fields and a declared nested page data set.
struct Case {
  TFakeProvider provider;
  TClientDataSet cases;
  TDataSetField* qPage;
  TDataSetField* qAtts;
  TClientDataSet* pages;
  // Both levels declare their fields before opening. pages is owned by cases and tied to qPage,
  // while qAtts gets no declared data set and makes one on demand.
  Case() {
    provider.packets[QStringLiteral("pCCM")] = CasePacket();
    cases.SetName(QStringLiteral("cdCCM"));
    cases.SetRemoteServer(&provider);
    cases.SetProviderName(QStringLiteral("pCCM"));
    for (const TFieldDef& d : CasePacket().Fields) {
      TField* f = CreateField(d, &cases);
      f->SetDataSet(&cases);
    }
    qPage = static_cast<TDataSetField*>(cases.FieldByName(QStringLiteral("qPage")));
    qAtts = static_cast<TDataSetField*>(cases.FieldByName(QStringLiteral("qAtts")));
    pages = new TClientDataSet(&cases);
    pages->SetName(QStringLiteral("cdCCMPage"));
    for (const TFieldDef& d : PageDefs()) {
      TField* f = CreateField(d, pages);
      f->SetDataSet(pages);
    }
    pages->SetDataSetField(qPage);
  }
  QString Page(const char* name) { return pages->FieldByName(QString::fromLatin1(name))->AsString(); }
};

}  // namespace

TEST(NestedDataSets, FollowTheParentRecord) {
  Case c;
  c.cases.Open();
  EXPECT_TRUE(c.pages->Active());
  EXPECT_EQ(c.pages->ParentDataSet(), &c.cases);
  EXPECT_EQ(c.pages->RootDataSet(), &c.cases);
  EXPECT_EQ(Column(*c.pages, QStringLiteral("PAGEID")), QStringList({"P1", "P2", "P3"}));
  // K2 has no pages.
  c.cases.Next();
  EXPECT_TRUE(c.pages->IsEmpty());
  c.cases.First();
  EXPECT_EQ(c.pages->RecordCount(), 3);
  EXPECT_EQ(c.Page("PAGEID"), "P1");
  // A nested data set made on demand takes its fields from the packet.
  TClientDataSet* atts = c.qAtts->NestedDataSet();
  EXPECT_TRUE(atts->Active());
  EXPECT_EQ(atts->FieldByName(QStringLiteral("ATTID"))->AsString(), "T1");
  // Later calls return the same nested data set.
  EXPECT_EQ(c.qAtts->NestedDataSet(), atts);
  c.cases.Close();
  EXPECT_FALSE(c.pages->Active());
  // A nested data set cannot open on its own while its parent is closed.
  EXPECT_THROW(c.pages->Open(), EDatabaseError);
}

TEST(NestedDataSets, ChangesTravelInTheRootLog) {
  Case c;
  c.cases.Open();
  // Next moves to P2, and later Last moves to P3.
  c.pages->Next();
  c.pages->Edit();
  c.pages->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("changed"));
  c.pages->Post();
  c.pages->Last();
  c.pages->Delete();
  // Nested changes live in the root's log, so both data sets count the same two changes while the
  // root record itself stays unmodified.
  EXPECT_EQ(c.cases.ChangeCount(), 2);
  EXPECT_EQ(c.pages->ChangeCount(), 2);
  EXPECT_EQ(c.cases.UpdateStatus(), usUnmodified);
  // Applying the nested data set applies the root.
  EXPECT_EQ(c.pages->ApplyUpdates(0), 0);
  ASSERT_EQ(c.provider.deltas.size(), 1u);
  const TDelta& d = c.provider.deltas[0];
  ASSERT_EQ(d.Rows.size(), 1u);
  // The single delta row is parent K1 as a modification with no assigned fields. Its Details hold
  // one list per nested field.
  const TDeltaRow& parent = d.Rows[0];
  EXPECT_EQ(parent.Kind, TUpdateKind::ukModify);
  EXPECT_EQ(parent.Assigned.count(true), 0);  // only carries its pages
  EXPECT_EQ(parent.OldValues[0], QVariant(QStringLiteral("K1")));
  ASSERT_EQ(parent.Details.size(), 2u);
  ASSERT_EQ(parent.Details[0].size(), 2u);
  EXPECT_TRUE(parent.Details[1].empty());
  EXPECT_EQ(parent.Details[0][0].Kind, TUpdateKind::ukModify);
  EXPECT_EQ(parent.Details[0][1].Kind, TUpdateKind::ukDelete);
  // The deletion carries P3 as its old key, at index 1 of the page fields.
  EXPECT_EQ(parent.Details[0][1].OldValues[1], QVariant(QStringLiteral("P3")));
  // The delta's field list keeps qPage's three child definitions with their flags.
  EXPECT_EQ(d.Fields[2].Children.size(), 3);
  EXPECT_EQ(d.Fields[2].Children[1].Flags & kKey, kKey);
  EXPECT_EQ(c.cases.ChangeCount(), 0);
  // After applying, the log is empty and the deleted page stays gone.
  EXPECT_EQ(c.pages->RecordCount(), 2);
}

TEST(NestedDataSets, InsertedRowsTakeTheParentKey) {
  Case c;
  c.cases.Open();
  c.cases.Next();  // K2
  c.pages->Append();
  EXPECT_EQ(c.Page("CCMID"), "K2");  // filled before OnNewRecord
  // The filled link does not count as a user change.
  EXPECT_FALSE(c.pages->Modified());
  c.pages->FieldByName(QStringLiteral("PAGEID"))->SetAsString(QStringLiteral("P9"));
  // Clearing the link before Post shows that Post fills it again from the parent.
  c.pages->FieldByName(QStringLiteral("CCMID"))->Clear();
  c.pages->Post();  // a cleared link field is filled again
  EXPECT_EQ(c.Page("CCMID"), "K2");
  // The page insertion is one change in the root's log.
  EXPECT_EQ(c.cases.ChangeCount(), 1);
}

TEST(NestedDataSets, RowsOfANewParentGetItsKeyWhenItIsPosted) {
  Case c;
  c.cases.Open();
  c.cases.Append();
  EXPECT_TRUE(c.pages->IsEmpty());
  c.pages->Append();
  EXPECT_TRUE(c.pages->FieldByName(QStringLiteral("CCMID"))->IsNull());  // the parent has no key yet
  c.pages->FieldByName(QStringLiteral("PAGEID"))->SetAsString(QStringLiteral("N1"));
  c.pages->FieldByName(QStringLiteral("CCMID"))->SetAsString(QStringLiteral("placeholder"));
  c.pages->FieldByName(QStringLiteral("CCMID"))->Clear();
  // The cleared required link has no parent key to take yet, so Post is refused.
  EXPECT_THROW(c.pages->Post(), EDatabaseError);  // required and still unknown
  c.pages->Cancel();
  c.pages->Append();
  c.pages->FieldByName(QStringLiteral("PAGEID"))->SetAsString(QStringLiteral("N1"));
  // Without the requirement the page posts with a null link, and posting the parent with key NEW
  // then fills it.
  c.pages->FieldByName(QStringLiteral("CCMID"))->SetRequired(false);
  c.pages->Post();
  c.cases.FieldByName(QStringLiteral("CCMID"))->SetAsString(QStringLiteral("NEW"));
  c.cases.Post();
  EXPECT_EQ(c.Page("CCMID"), "NEW");
  // Two changes: the new case and its page.
  EXPECT_EQ(c.cases.ChangeCount(), 2);
  c.cases.ApplyUpdates(0);
  const TDelta& d = c.provider.deltas.back();
  ASSERT_EQ(d.Rows.size(), 1u);
  EXPECT_EQ(d.Rows[0].Kind, TUpdateKind::ukInsert);
  ASSERT_EQ(d.Rows[0].Details[0].size(), 1u);
  EXPECT_EQ(d.Rows[0].Details[0][0].Kind, TUpdateKind::ukInsert);
  // The delta carries the new parent with its page inside, and the page holds the parent key.
  EXPECT_EQ(d.Rows[0].Details[0][0].NewValues[0], QVariant(QStringLiteral("NEW")));
}

// Cancelling a new parent removes its posted nested rows with it, leaves no change and returns the
// cursor to K1.
TEST(NestedDataSets, CancellingANewParentDropsItsNestedRows) {
  Case c;
  c.cases.Open();
  c.cases.Append();
  c.cases.FieldByName(QStringLiteral("CCMID"))->SetAsString(QStringLiteral("X"));
  c.pages->Append();
  c.pages->FieldByName(QStringLiteral("PAGEID"))->SetAsString(QStringLiteral("N1"));
  c.pages->Post();
  EXPECT_EQ(c.pages->RecordCount(), 1);
  c.cases.Cancel();
  EXPECT_EQ(c.cases.ChangeCount(), 0);
  EXPECT_EQ(c.cases.RecordCount(), 2);
  EXPECT_EQ(c.pages->RecordCount(), 3);  // back on K1
}

TEST(NestedDataSets, DeletingTheNestedRowsFirstThenTheParent) {
  Case c;
  // BeforeDelete removes K1's pages before the parent goes, so the log holds three page deletions
  // plus the case deletion: four changes.
  c.cases.BeforeDelete = [&](TClientDataSet*) {
    while (!c.pages->IsEmpty()) c.pages->Delete();
  };
  c.cases.Open();
  c.cases.Delete();
  EXPECT_EQ(c.cases.ChangeCount(), 4);
  // After the delete the cursor is on K2.
  EXPECT_EQ(c.cases.FieldByName(QStringLiteral("CCMID"))->AsString(), "K2");
  c.cases.ApplyUpdates(0);
  const TDelta& d = c.provider.deltas.back();
  ASSERT_EQ(d.Rows.size(), 1u);
  EXPECT_EQ(d.Rows[0].Kind, TUpdateKind::ukDelete);
  // The one delete row carries its three page deletions.
  EXPECT_EQ(d.Rows[0].Details[0].size(), 3u);
  EXPECT_EQ(c.cases.RecordCount(), 1);
  EXPECT_EQ(c.cases.ChangeCount(), 0);
}

// CancelUpdates on the nested data set cancels the whole root log, including the case's NAME edit.
TEST(NestedDataSets, CancelUpdatesOnANestedSetUndoesTheRoot) {
  Case c;
  c.cases.Open();
  c.cases.Edit();
  c.cases.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
  c.cases.Post();
  c.pages->Delete();
  c.pages->CancelUpdates();
  EXPECT_EQ(c.cases.ChangeCount(), 0);
  EXPECT_EQ(c.cases.FieldByName(QStringLiteral("NAME"))->AsString(), "one");
  EXPECT_EQ(c.pages->RecordCount(), 3);
}

// Scrolling the parent posts the pending page edit instead of dropping it, so the edit is still
// there on return and counts as one change.
TEST(NestedDataSets, ParentScrollPostsTheNestedEdit) {
  Case c;
  c.cases.Open();
  c.pages->Edit();
  c.pages->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("typed"));
  c.cases.Next();
  EXPECT_EQ(c.pages->State(), dsBrowse);
  c.cases.First();
  EXPECT_EQ(c.Page("NOTE"), "typed");
  EXPECT_EQ(c.cases.ChangeCount(), 1);
}

TEST(NestedDataSets, InsertWithoutParentRecordIsRefused) {
  Case c;
  TDataPacket empty = CasePacket();
  empty.Rows.clear();
  c.provider.packets[QStringLiteral("pCCM")] = empty;
  c.cases.Open();
  try {
    c.pages->Append();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Cannot insert a detail record without a master record");
  }
}

TEST(NestedDataSets, OrderAndBoundControlsFollowTheParent) {
  Case c;
  // Pages are ordered by NOTE within each parent.
  c.pages->SetIndexFieldNames(QStringLiteral("NOTE"));
  int changes = 0;
  TDataSource src;
  src.SetDataSet(c.pages);
  src.OnDataChange = [&](TDataSource*, TField*) { ++changes; };
  c.cases.Open();
  c.pages->Last();
  c.pages->Edit();
  // 0 first sorts before a and b, so the edited P3 moves to the top.
  c.pages->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("0 first"));
  c.pages->Post();
  EXPECT_EQ(c.pages->RecNo(), 1);  // took its place in the order
  EXPECT_EQ(Column(*c.pages, QStringLiteral("PAGEID")), QStringList({"P3", "P1", "P2"}));
  changes = 0;
  c.cases.Next();
  EXPECT_GT(changes, 0);  // the nested data set's controls heard of the new parent record
  EXPECT_TRUE(c.pages->IsEmpty());
  // With both levels disabled, moving the parent sends no data events, and enabling both then
  // sends exactly one.
  c.cases.DisableControls();
  c.pages->DisableControls();
  changes = 0;
  c.cases.First();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(c.pages->RecordCount(), 3);
  c.pages->EnableControls();
  c.cases.EnableControls();
  EXPECT_EQ(changes, 1);
}

TEST(NestedDataSets, EmptyingTheNestedRowsOfOneParent) {
  Case c;
  c.cases.Open();
  // Emptying deletes K1's three pages one by one, giving three changes in the root's log.
  c.pages->EmptyDataSet();
  EXPECT_TRUE(c.pages->IsEmpty());
  EXPECT_EQ(c.cases.ChangeCount(), 3);
  c.pages->RevertRecord();  // nothing current: nothing happens
  c.cases.CancelUpdates();
  // CancelUpdates on the root brings the three pages back.
  EXPECT_EQ(c.pages->RecordCount(), 3);
}

TEST(NestedDataSets, NamedLinkFieldsReplaceTheNameRule) {
  // Both levels call their key ID; the nested rows point to the parent through MASTERID.
  TFakeProvider provider;
  TDataPacket p;
  p.Fields = {Def(QStringLiteral("ID"), TFieldType::ftString, 10, kKey),
              Nested(QStringLiteral("qD"), {Def(QStringLiteral("ID"), TFieldType::ftString, 10, kKey),
                                             Def(QStringLiteral("MASTERID"), TFieldType::ftString, 10)})};
  p.Rows = {Row({QStringLiteral("M1"), QVariant()}, {{}})};
  provider.packets[QStringLiteral("p")] = p;
  TClientDataSet ds;
  ds.SetRemoteServer(&provider);
  ds.SetProviderName(QStringLiteral("p"));
  ds.Open();
  auto* qD = static_cast<TDataSetField*>(ds.FieldByName(QStringLiteral("qD")));
  // No nested data set was declared, so one is made on demand.
  TClientDataSet* d = qD->NestedDataSet();
  d->Append();
  EXPECT_EQ(d->FieldByName(QStringLiteral("ID"))->AsString(), "M1");  // the name rule does not fit here
  EXPECT_TRUE(d->FieldByName(QStringLiteral("MASTERID"))->IsNull());
  d->Cancel();
  // SetLinkFields names the parent field and the nested field it fills, replacing the rule that
  // fills the same-named field.
  qD->SetLinkFields(QStringLiteral("ID"), QStringLiteral("MASTERID"));
  d->Append();
  EXPECT_TRUE(d->FieldByName(QStringLiteral("ID"))->IsNull());  // left for the server
  EXPECT_EQ(d->FieldByName(QStringLiteral("MASTERID"))->AsString(), "M1");
}
