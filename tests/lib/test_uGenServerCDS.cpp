// The server data set over local data and an in-memory provider: field and lookup
// factories, condition parameters, master/detail linking, the children's guard and
// deletion order, bookmarks, the update log, ownership.
#include "tests/lib/DataFieldHelper.h"
#include "lib/uGenServerCDS.h"

#include "platform/text/Codec950.h"
#include "platform/text/DateTime.h"
#include "tests/platform/data/TestData.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>

using namespace data;
using namespace testdata;

namespace {

// Converts a UTF-8 literal to QString for the labels and values below.
QString U(const char* s) { return QString::fromUtf8(s); }

// A nested level: the rows of a case's qDetail field.
class TDetailCDS : public TServerGenCDS {
 public:
  using TServerGenCDS::TServerGenCDS;
  TStringField* MASTERID = nullptr;
  TIntegerField* SEQ = nullptr;
  TStringField* ITEM = nullptr;
  void DefineDataSet() override {
    MASTERID = DataField<TStringField>(this, U("MASTERID"), 38);
    SEQ = DataField<TIntegerField>(this, U("SEQ"));
    ITEM = DataField<TStringField>(this, U("ITEM"), 40);
    // A required ITEM lets a test make a post raise by leaving it empty.
    ITEM->SetRequired(true);
    ITEM->SetDisplayLabel(U("項目"));
  }
};

// A case with a few typed fields and one nested level.
class TCaseCDS : public TServerGenCDS {
 public:
  using TServerGenCDS::TServerGenCDS;
  TStringField* ID = nullptr;
  TStringField* NAME = nullptr;
  TIntegerField* QTY = nullptr;
  TDateTimeField* ADATE = nullptr;
  TBlobField* PHOTO = nullptr;
  TBooleanField* DONE = nullptr;
  TDataSetField* qDetail = nullptr;
  TDetailCDS* Details = nullptr;
  // Counts calls of DefineDataSet, so a test can check that construction ran it exactly once.
  int defined = 0;
  void DefineDataSet() override {
    ++defined;
    ClientDataSet()->SetProviderName(U("pTest"));
    CreateStringParam(U("ID"), QString());
    ID = DataField<TStringField>(this, U("ID"), 38);
    // The key is set through flags after creation, instead of in the DataField call.
    ID->SetProviderFlags(pfInKey | pfInWhere | pfInUpdate);
    NAME = DataField<TStringField>(this, U("NAME"), 60);
    NAME->SetDisplayLabel(U("名稱"));
    QTY = DataField<TIntegerField>(this, U("QTY"));
    QTY->SetDisplayLabel(U("數量"));
    ADATE = DataField<TDateTimeField>(this, U("ADATE"));
    ADATE->SetDisplayLabel(U("日期"));
    PHOTO = DataField<TBlobField>(this, U("PHOTO"));
    DONE = DataField<TBooleanField>(this, U("DONE"));
    DONE->SetDisplayLabel(U("完成"));
    qDetail = DataField<TDataSetField>(this, U("qDetail"));
    // Details follow the case by MASTERID = ID; LocalCase relies on this to fill MASTERID.
    qDetail->SetLinkFields(U("ID"), U("MASTERID"));
    Details = ui::create<TDetailCDS>(this, qDetail);
  }
};

// A plain list with no fields of its own; the tests add them.
class TListCDS : public TServerGenCDS {
 public:
  using TServerGenCDS::TServerGenCDS;
  // Defines nothing, so a test starts with an empty field list and adds the fields it needs.
  void DefineDataSet() override {}
};

struct Destroy {
  // Frees a data set through ui::destroy, so Owned handles can own objects made by ui::create.
  void operator()(TServerGenCDS* p) const { ui::destroy(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Destroy>;

// A case opened on local data with one record and its three detail rows.
Owned<TCaseCDS> LocalCase() {
  // With no parent, the returned handle is the data set's only owner.
  Owned<TCaseCDS> c(ui::create<TCaseCDS>(nullptr));
  // Local data with no provider: the rows exist only in memory.
  c->CreateDataSet();
  c->Append();
  c->ID->SetAsString(U("{A}"));
  c->NAME->SetAsString(U("台北大樓"));
  c->Post();
  for (int i = 1; i <= 3; ++i) {
    c->Details->Append();
    c->Details->SEQ->SetAsInteger(i);
    // The items read "item 1" to "item 3", the values later tests collect.
    c->Details->ITEM->SetAsString(QStringLiteral("item %1").arg(i));
    c->Details->Post();
  }
  return c;
}

QStringList ParamTexts(TServerGenCDS& ds) {
  QStringList out;
  for (int i = 0; i < ds.Params().Count(); ++i) {
    const TParam* p = ds.Params()[i];
    // Condition parameters are unnamed input string parameters; the helper checks that and returns
    // their texts in order.
    EXPECT_TRUE(p->Name().isEmpty());
    EXPECT_EQ(p->DataType(), TParamDataType::ftString);
    EXPECT_EQ(p->ParamType(), ptInput);
    out << p->AsString();
  }
  return out;
}

}  // namespace

TEST(ServerGenCDS, DefineDataSetRunsOnceWhenConstructionIsWhole) {
  Owned<TCaseCDS> c(ui::create<TCaseCDS>(nullptr));
  EXPECT_EQ(c->defined, 1);
  EXPECT_EQ(c->ClientDataSet()->ProviderName(), U("pTest"));
  // Seven fields: the six scalar ones and the nested qDetail.
  EXPECT_EQ(c->ClientDataSet()->FieldCount(), 7);
  ASSERT_EQ(c->Childs().Count(), 1);
  EXPECT_EQ(c->Childs().Items(0), c->Details);
  EXPECT_EQ(c->Details->ClientDataSet()->DataSetField(), c->qDetail);
  // The nested level and the client data set are both owned by the case object.
  EXPECT_EQ(c->Details->parent(), c.get());
  EXPECT_EQ(c->ClientDataSet()->parent(), c.get());
  EXPECT_FALSE(c->ClientDataSet()->OnReconcileError);  // only data module data sets log
}

TEST(ServerGenCDS, FieldFactoriesMakeCalculatedFieldsWithTheirSettings) {
  Owned<TListCDS> c(ui::create<TListCDS>(nullptr));
  TStringField* a = DataField<TStringField>(c.get(), U("A"), 10);
  TStringField* b = DataField<TStringField>(c.get(), U("B"), 10);

  // A size of 0 takes the width, 20, as the size; S60 keeps its size of 60 and a width of 16, and
  // it goes right after A, while a null position appends the field.
  TStringField* s0 = c->NewStringField(U("S0"), U("短"), 20, nullptr, 0);
  TStringField* s60 = c->NewStringField(U("S60"), U("長"), 16, a, 60);
  EXPECT_EQ(s0->Size(), 20);
  EXPECT_EQ(s0->DisplayWidth(), 20);  // the default width of a string field is its size
  EXPECT_EQ(s60->Size(), 60);
  EXPECT_EQ(s60->DisplayWidth(), 16);
  EXPECT_EQ(s60->Index(), a->Index() + 1);  // right after its column
  EXPECT_EQ(s0->Index(), c->ClientDataSet()->FieldCount() - 1);  // last

  struct Wide {
    int width, size, expectWidth, expectSize;
  } wides[] = {{30, 10, 100, 10}, {60, 10, 120, 10}, {30, 0, 30, 30}};
  for (const Wide& w : wides) {
    TWideStringField* f = c->NewWideStringField(QStringLiteral("W%1_%2").arg(w.width).arg(w.size), U("寬"),
                                                w.width, nullptr, w.size);
    EXPECT_EQ(f->DisplayWidth(), w.expectWidth) << w.width << " " << w.size;
    EXPECT_EQ(f->Size(), w.expectSize);
  }

  // The display format and width are passed through, and the field is placed right after B.
  TIntegerField* i = c->NewIntegerField(U("I"), U("整數"), U("#,##0"), 8, b);
  EXPECT_EQ(i->DisplayFormat(), U("#,##0"));
  EXPECT_EQ(i->DisplayWidth(), 8);
  EXPECT_EQ(i->Index(), b->Index() + 1);
  TFloatField* fl = c->NewFloatField(U("F"), U("小數"), U("0.00"), 9, nullptr);
  EXPECT_EQ(fl->DisplayFormat(), U("0.00"));
  TDateTimeField* d = c->NewDateField(U("D"), U("日期"), nullptr);
  EXPECT_EQ(d->DisplayFormat(), U("yyyy/mm/dd"));
  EXPECT_EQ(d->DisplayWidth(), 10);
  TDateTimeField* dh = c->NewDateHHNNField(U("DH"), U("時間"), nullptr);
  EXPECT_EQ(dh->DisplayFormat(), U("yyyy/mm/dd hh:nn"));
  EXPECT_EQ(dh->DisplayWidth(), 16);
  TBooleanField* bo = c->NewBooleanField(U("BO"), U("是否"), nullptr);

  TStringField* cs = c->NewCalcSField(U("CS"), U("計算字串"), 12, a);
  EXPECT_EQ(cs->Size(), 12);
  EXPECT_EQ(cs->Index(), a->Index() + 1);
  TIntegerField* ci = c->NewCalcIField(U("CI"), U("計算整數"), 7, QString(), nullptr);
  EXPECT_TRUE(ci->DisplayFormat().isEmpty());
  EXPECT_EQ(ci->DisplayWidth(), 7);
  TFloatField* cf = c->NewCalcFField(U("CF"), U("計算小數"), 7, U("0.0"), nullptr);
  EXPECT_EQ(cf->DisplayFormat(), U("0.0"));
  TDateTimeField* cd = c->NewCalcDField(U("CD"), U("計算日期"), nullptr);
  EXPECT_EQ(cd->DisplayFormat(), U("yyyy/mm/dd"));
  TBooleanField* cb = c->NewCalcBField(U("CB"), U("計算是否"), nullptr);

  // Every factory-made field is calculated, lives on this client data set, is owned by the data
  // set object and has a label.
  for (TField* f : QList<TField*>{s0, s60, i, fl, d, dh, bo, cs, ci, cf, cd, cb}) {
    EXPECT_EQ(f->FieldKind(), fkCalculated) << f->FieldName().toStdString();
    EXPECT_EQ(f->DataSet(), c->ClientDataSet());
    EXPECT_EQ(f->parent(), c.get());
    EXPECT_FALSE(f->DisplayLabel().isEmpty());
  }

  // Calculated fields are computed by OnCalcFields for each record.
  c->ClientDataSet()->OnCalcFields = [&](TClientDataSet*) { cs->SetAsString(a->AsString() + U("!")); };
  // Fields are made before the data set opens, as the last check requires.
  c->CreateDataSet();
  c->Append();
  a->SetAsString(U("甲"));
  c->Post();
  // OnCalcFields ran on post, turning A's "甲" into "甲!".
  EXPECT_EQ(cs->AsString(), U("甲!"));
  // Fields cannot be made on an open data set.
  EXPECT_THROW(c->NewStringField(U("LATE"), U("晚"), 5, nullptr, 0), EDatabaseError);
}

// Each lookup factory copies the result field's label, width, size and formats, and places the new
// field right after its last key field.
TEST(ServerGenCDS, LookupFactoriesTakeTheResultFieldsSettings) {
  Owned<TListCDS> kinds(ui::create<TListCDS>(nullptr));
  TStringField* kKind = DataField<TStringField>(kinds.get(), U("KIND"), 1);
  TStringField* kSub = DataField<TStringField>(kinds.get(), U("SUB"), 2);
  TStringField* kPart = DataField<TStringField>(kinds.get(), U("PART"), 2);
  TStringField* kName = DataField<TStringField>(kinds.get(), U("KINDNAME"), 20);
  kName->SetDisplayLabel(U("類別"));
  kName->SetDisplayWidth(12);
  TStringField* kName2 = DataField<TStringField>(kinds.get(), U("SUBNAME"), 8);
  TMemoField* kNote = DataField<TMemoField>(kinds.get(), U("NOTE"));
  kNote->SetDisplayWidth(30);
  TIntegerField* kRank = DataField<TIntegerField>(kinds.get(), U("RANK"));
  kRank->SetDisplayFormat(U("000"));
  TFloatField* kRate = DataField<TFloatField>(kinds.get(), U("RATE"));
  kRate->SetDisplayFormat(U("0.0%"));
  auto* kFee = DataField<TFMTBCDField>(kinds.get(), U("FEE"));
  kFee->SetPrecision(10);
  kFee->SetSize(2);
  kFee->SetMaxValue(U("999"));
  kFee->SetMinValue(U("0"));

  Owned<TListCDS> cases(ui::create<TListCDS>(nullptr));
  TStringField* id = DataField<TStringField>(cases.get(), U("ID"), 5);
  TStringField* kind = DataField<TStringField>(cases.get(), U("KIND"), 1);
  TStringField* sub = DataField<TStringField>(cases.get(), U("SUB"), 2);
  TStringField* part = DataField<TStringField>(cases.get(), U("PART"), 2);
  DataField<TStringField>(cases.get(), U("LAST"), 2);

  TStringField* name = cases->NewLookupField(kinds.get(), kind, kKind, kName);
  EXPECT_EQ(name->FieldName(), U("KINDNAME"));
  EXPECT_EQ(name->DisplayLabel(), U("類別"));
  EXPECT_EQ(name->DisplayWidth(), 12);
  EXPECT_EQ(name->Size(), 20);
  EXPECT_EQ(name->FieldKind(), fkLookup);
  EXPECT_EQ(name->Index(), kind->Index() + 1);
  EXPECT_EQ(name->LookupDataSet(), kinds->ClientDataSet());
  EXPECT_EQ(name->KeyFields(), U("KIND"));
  EXPECT_EQ(name->LookupKeyFields(), U("KIND"));
  EXPECT_EQ(name->LookupResultField(), U("KINDNAME"));

  // Two keys are joined with semicolons on both sides, and the field goes after SUB.
  TStringField* two = cases->NewLookup2Field(kinds.get(), kind, sub, kKind, kSub, kName2);
  EXPECT_EQ(two->FieldName(), U("SUBNAME"));
  EXPECT_EQ(two->Size(), 8);
  EXPECT_EQ(two->KeyFields(), U("KIND;SUB"));
  EXPECT_EQ(two->LookupKeyFields(), U("KIND;SUB"));
  EXPECT_EQ(two->Index(), sub->Index() + 1);
  TStringField* three = cases->NewLookup3Field(kinds.get(), kind, sub, part, kKind, kSub, kPart, kNote);
  EXPECT_EQ(three->KeyFields(), U("KIND;SUB;PART"));
  EXPECT_EQ(three->LookupKeyFields(), U("KIND;SUB;PART"));
  EXPECT_EQ(three->Size(), 30);  // a memo result gives its display width
  EXPECT_EQ(three->Index(), part->Index() + 1);
  TIntegerField* rank = cases->NewLookupIntegerField(kinds.get(), kind, kKind, kRank);
  EXPECT_EQ(rank->DisplayFormat(), U("000"));
  TFloatField* rate = cases->NewLookupFloatField(kinds.get(), kind, kKind, kRate);
  EXPECT_EQ(rate->DisplayFormat(), U("0.0%"));
  // A BCD result passes on its precision, scale and range.
  TFMTBCDField* fee = cases->NewLookupFmtBCDField(kinds.get(), kind, kKind, kFee);
  EXPECT_EQ(fee->Precision(), 10);
  EXPECT_EQ(fee->Size(), 2);
  EXPECT_EQ(fee->MaxValue(), U("999"));
  EXPECT_EQ(fee->MinValue(), U("0"));

  // The reverse direction: a field of the cases looking up in the kinds.
  TStringField* back = kinds->GenLookupField(id, kKind, kKind, U("BACK"));
  EXPECT_EQ(back->DataSet(), cases->ClientDataSet());
  EXPECT_EQ(back->FieldName(), U("BACK"));
  EXPECT_EQ(back->Index(), id->Index() + 1);
  EXPECT_EQ(back->LookupDataSet(), kinds->ClientDataSet());
  EXPECT_EQ(back->parent(), kinds.get());

  kinds->CreateDataSet();
  kinds->Append();
  kKind->SetAsString(U("A"));
  kSub->SetAsString(U("01"));
  kPart->SetAsString(U("x"));
  kName->SetAsString(U("甲類場所"));
  kName2->SetAsString(U("甲一"));
  kNote->SetAsString(U("備註"));
  kRank->SetAsInteger(7);
  kinds->Post();
  // Lookups resolve only once both data sets are open and hold rows.
  cases->CreateDataSet();
  cases->Append();
  kind->SetAsString(U("A"));
  sub->SetAsString(U("01"));
  part->SetAsString(U("x"));
  cases->Post();
  EXPECT_EQ(name->AsString(), U("甲類場所"));
  EXPECT_EQ(two->AsString(), U("甲一"));
  EXPECT_EQ(three->AsString(), U("備註"));
  // RANK was set to 7 on the kind row and is read back through the lookup.
  EXPECT_EQ(rank->AsInteger(), 7);
}

TEST(ServerGenCDS, ConditionParameters) {
  Owned<TListCDS> c(ui::create<TListCDS>(nullptr));
  // Clearing, empty texts, a date range of 0 to 0, and in-lists made only of blanks and commas all
  // add no parameter.
  c->SetParamCondition(QString());
  EXPECT_EQ(c->Params().Count(), 0);
  c->AddSqlParam(QString());
  EXPECT_EQ(c->Params().Count(), 0);
  c->QueryBetweenDate(U("M.ADATE"), 0, 0);
  EXPECT_EQ(c->Params().Count(), 0);
  c->AddSQLInLike(U("M.NAME"), QString());
  c->AddSQLInLike(U("M.NAME"), U(" , ,"));
  c->AddSQLWhereLike(U("M.NAME"), QString());
  EXPECT_EQ(c->Params().Count(), 0);

  c->QueryBetweenDate(U("M.ADATE"), 0, EncodeDate(2023, 11, 24));
  // A start of 0 gives only an upper bound; the end day plus one is exclusive, so 2023/11/24 gives
  // < '2023/11/25'.
  EXPECT_EQ(ParamTexts(*c), QStringList({U("M.ADATE < '2023/11/25'")}));
  // A new condition first clears every parameter, then adds its own text.
  c->SetParamCondition(U("M.STATUS = '編輯中'"));
  EXPECT_EQ(ParamTexts(*c), QStringList({U("M.STATUS = '編輯中'")}));  // cleared first
  // The same day at both ends gives >= that day and < the next, here crossing into 2024/01/01.
  c->QueryBetweenDate(U("M.ADATE"), EncodeDate(2023, 12, 31), EncodeDate(2023, 12, 31));
  c->AddSQLInLike(U("M.NAME"), U("a,b"));
  // A single quote inside an item is doubled.
  c->AddSQLInLike(U("M.NAME"), U("O'Neil"));
  // Double quotes keep the space inside 台北 市, and the empty items add nothing.
  c->AddSQLInLike(U("M.NAME"), U("\"台北 市\" ,,新北,"));  // empty items pass over
  // The pattern is used as given, with its underscore written as [_] so it matches only itself;
  // this clause begins with a space.
  c->AddSQLWhereLike(U("M.NAME"), U("%台北_1%"));
  EXPECT_EQ(ParamTexts(*c), QStringList({
                                U("M.STATUS = '編輯中'"),
                                U("M.ADATE >= '2023/12/31'"),
                                U("M.ADATE < '2024/01/01'"),
                                U("(M.NAME LIKE '%a%' OR M.NAME LIKE '%b%')"),
                                U("(M.NAME LIKE '%O''Neil%')"),
                                U("(M.NAME LIKE '%台北 市%' OR M.NAME LIKE '%新北%')"),
                                U(" M.NAME LIKE '%台北[_]1%'"),
                            }));
  c->SetParamCondition(QString());
  // Clearing also drops the condition parameters added since.
  EXPECT_EQ(c->Params().Count(), 0);

  TParam* s = c->CreateStringParam(U("ID"), U("{X}"));
  TParam* n = c->CreateIntegerParam(U("N"), 42);
  EXPECT_EQ(s->DataType(), TParamDataType::ftString);
  EXPECT_EQ(s->AsString(), U("{X}"));
  EXPECT_EQ(n->DataType(), TParamDataType::ftInteger);
  EXPECT_EQ(n->AsInteger(), 42);
  // ParamByName finds "N" by the lower-case name too.
  EXPECT_EQ(c->Params().ParamByName(U("n")), n);
}

TEST(ServerGenCDS, LinkToMasterAndTheDataSource) {
  Owned<TCaseCDS> master(ui::create<TCaseCDS>(nullptr));
  Owned<TListCDS> notes(ui::create<TListCDS>(nullptr));
  TStringField* a = DataField<TStringField>(notes.get(), U("A"), 38);
  TStringField* b = DataField<TStringField>(notes.get(), U("B"), 60);
  TDataSource* ds = master->NewDataSource();
  // A second call returns the same source, owned by the master.
  EXPECT_EQ(master->NewDataSource(), ds);
  EXPECT_EQ(ds->DataSet(), master->ClientDataSet());
  EXPECT_EQ(ds->parent(), master.get());
  notes->LinkToMaster(ds, {master->ID, master->NAME}, {a, b}, 0);
  EXPECT_EQ(notes->ClientDataSet()->MasterSource(), ds);
  EXPECT_EQ(notes->ClientDataSet()->MasterFields(), U("ID;NAME"));
  // The master fields are joined by semicolons, and the detail fields become the index, in the
  // order given.
  EXPECT_EQ(notes->ClientDataSet()->IndexFieldNames(), U("A;B"));
  EXPECT_EQ(notes->PacketRecords(), 0);
}

TEST(ServerGenCDS, DeletingAMasterDeletesItsNestedRowsFirst) {
  Owned<TCaseCDS> c = LocalCase();
  ASSERT_EQ(c->Details->RecordCount(), 3);
  QStringList order;
  c->Details->ClientDataSet()->BeforeDelete = [&](TClientDataSet* ds) {
    order << ds->FieldByName(U("ITEM"))->AsString();
  };
  c->ClientDataSet()->BeforeDelete = [&](TClientDataSet*) {
    order << U("master with %1 rows left").arg(c->Details->RecordCount());
  };
  c->Delete();
  // The three details are deleted before the master's own BeforeDelete, which sees 0 rows left;
  // their order among themselves is not fixed, hence the sort.
  ASSERT_EQ(order.size(), 4);
  EXPECT_EQ(order.last(), U("master with 0 rows left"));
  order.removeLast();
  order.sort();
  EXPECT_EQ(order, QStringList({U("item 1"), U("item 2"), U("item 3")}));
  EXPECT_TRUE(c->IsEmpty());
}

TEST(ServerGenCDS, ForceDeleteChildsCoversDeletesStartedElsewhere) {
  Owned<TCaseCDS> c = LocalCase();
  // From here on, deleting the case directly on its client data set also removes its nested rows.
  c->ForceDeleteChilds();
  c->Append();
  c->ID->SetAsString(U("{B}"));
  c->Post();
  c->Details->Append();
  c->Details->ITEM->SetAsString(U("b"));
  c->Details->Post();
  // Back on case {A}, the one holding three detail rows.
  c->First();
  int deleted = 0;
  c->Details->ClientDataSet()->AfterDelete = [&](TClientDataSet*) { ++deleted; };
  c->ClientDataSet()->Delete();  // as a grid or a navigator would
  // Only case {A}'s three rows are deleted; case {B} keeps its row.
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(c->RecordCount(), 1);
  EXPECT_EQ(c->ID->AsString(), U("{B}"));
  EXPECT_EQ(c->Details->RecordCount(), 1);  // the other case's rows stay
}

TEST(ServerGenCDS, TheChildrensControlsAreHeldBackAndAlwaysRestored) {
  Owned<TCaseCDS> c = LocalCase();
  TClientDataSet* det = c->Details->ClientDataSet();
  bool heldDuringCancel = false;
  // Records whether the detail's controls are still held back while the master's cancel is being
  // handled.
  c->ClientDataSet()->AfterCancel = [&](TClientDataSet*) { heldDuringCancel = det->ControlsDisabled(); };
  c->Edit();
  c->NAME->SetAsString(U("改"));
  c->Cancel();
  EXPECT_TRUE(heldDuringCancel);
  EXPECT_FALSE(det->ControlsDisabled());
  EXPECT_FALSE(c->ClientDataSet()->ControlsDisabled());  // the data set's own are left alone

  // A post that raises (a required field left empty) still restores the children.
  c->Details->Append();
  // ITEM is required and empty, so the post raises and the row is then cancelled.
  EXPECT_THROW(c->Details->Post(), EDatabaseError);
  c->Details->Cancel();
  c->Edit();
  // A master post that raises still gives the children their controls back.
  c->ClientDataSet()->BeforePost = [](TClientDataSet*) { throw EDatabaseError(U("不可存檔")); };
  EXPECT_THROW(c->Post(), EDatabaseError);
  EXPECT_FALSE(det->ControlsDisabled());
  c->ClientDataSet()->BeforePost = nullptr;
  c->Cancel();

  // Post in browse state does nothing at all.
  bool posted = false;
  // Post in browse state never reaches BeforePost.
  c->ClientDataSet()->BeforePost = [&](TClientDataSet*) { posted = true; };
  c->Post();
  EXPECT_FALSE(posted);
}

TEST(ServerGenCDS, CheckCanApplyBookmarksAndTheUpdateLog) {
  TFakeProvider provider;
  // The fake provider serves the packet named pTest: six scalar columns and the nested qDetail.
  provider.packets[U("pTest")].Fields = {Def(U("ID"), TFieldType::ftString, 38, pfInKey | pfInWhere | pfInUpdate),
                                         Def(U("NAME"), TFieldType::ftString, 60),
                                         Def(U("QTY"), TFieldType::ftInteger),
                                         Def(U("ADATE"), TFieldType::ftDateTime),
                                         Def(U("PHOTO"), TFieldType::ftBlob),
                                         Def(U("DONE"), TFieldType::ftBoolean),
                                         Nested(U("qDetail"), {Def(U("MASTERID"), TFieldType::ftString, 38),
                                                               Def(U("SEQ"), TFieldType::ftInteger),
                                                               Def(U("ITEM"), TFieldType::ftString, 40)})};
  for (const char* id : {"{1}", "{2}", "{3}"})
    provider.packets[U("pTest")].Rows.push_back(
        Row({QString::fromLatin1(id), U("舊名"), QVariant(), EncodeDate(2023, 11, 24), QByteArray("x"), false, QVariant()},
            {{}}));
  Owned<TCaseCDS> c(ui::create<TCaseCDS>(nullptr));
  c->ClientDataSet()->SetRemoteServer(&provider);
  c->Open();
  ASSERT_EQ(c->RecordCount(), 3);
  // Nothing is edited or logged yet, so there is nothing to apply and the log is empty.
  EXPECT_FALSE(c->CheckCanApply());
  EXPECT_EQ(c->UpdateLog(), QString());

  c->Next();
  c->PushBookmark();
  c->Last();
  // There is one bookmark slot, so {3} replaces {2}, and PopBookmark then returns to {3}.
  c->PushBookmark();  // one slot: replaces the first
  c->First();
  c->PopBookmark();
  EXPECT_EQ(c->ID->AsString(), U("{3}"));
  c->First();
  c->SetBookmark(c->Bookmark());
  EXPECT_EQ(c->ID->AsString(), U("{1}"));

  c->Edit();
  // A record in edit state already counts as something to apply.
  EXPECT_TRUE(c->CheckCanApply());
  c->NAME->SetAsString(U("新名"));
  c->QTY->SetAsInteger(3);
  c->ADATE->Clear();
  c->PHOTO->SetAsBytes("changed");
  c->DONE->SetAsBoolean(true);
  // Display labels, 空白 for null, dates as yyyy/mm/dd and booleans as False/True; the PHOTO change
  // does not appear.
  EXPECT_EQ(c->UpdateLog(), U("名稱:舊名->新名\r\n數量:空白->3\r\n日期:2023/11/24->空白\r\n完成:False->True\r\n"));
  c->Post();
  EXPECT_TRUE(c->CheckCanApply());
  EXPECT_EQ(c->ChangeCount(), 1);

  // Apply posts the record being edited first, and a child applies its root.
  c->Next();
  c->Edit();
  c->NAME->SetAsString(U("第二筆"));
  // Applying the nested level applies from the root, first posting the record still being edited:
  // one delta of two rows, sent with a maxErrors of 0.
  EXPECT_EQ(c->Details->ApplyUpdates(0), 0);
  ASSERT_EQ(provider.deltas.size(), 1u);
  EXPECT_EQ(provider.deltas[0].Rows.size(), 2u);
  EXPECT_EQ(provider.maxErrors[0], 0);
  EXPECT_EQ(c->ChangeCount(), 0);
  EXPECT_FALSE(c->CheckCanApply());
}

TEST(ServerGenCDS, OwnershipOfChildrenFieldsAndDataModules) {
  QPointer<TDetailCDS> child;
  QPointer<TClientDataSet> cds;
  QPointer<TField> field;
  {
    Owned<TCaseCDS> c = LocalCase();
    child = c->Details;
    cds = c->ClientDataSet();
    field = c->NAME;
  }
  // Destroying the case freed its nested level, its client data set and its fields.
  EXPECT_TRUE(child.isNull());
  EXPECT_TRUE(cds.isNull());
  EXPECT_TRUE(field.isNull());

  TDataModule module;
  auto* c = ui::create<TCaseCDS>(&module);
  // In a data module the client data set belongs to the module, and only the top level gets the
  // logging handler.
  EXPECT_EQ(c->ClientDataSet()->parent(), &module);
  EXPECT_TRUE(c->ClientDataSet()->OnReconcileError);  // logs refused rows
  EXPECT_FALSE(c->Details->ClientDataSet()->OnReconcileError);
  cds = c->ClientDataSet();
  c->CreateDataSet();
  delete c;
  // The module keeps it, closed and without this object's fields or handler.
  ASSERT_FALSE(cds.isNull());  // the module keeps it, closed and without this object's fields
  EXPECT_FALSE(cds->Active());
  EXPECT_EQ(cds->FieldCount(), 0);
  EXPECT_FALSE(cds->OnReconcileError);
}

TEST(ServerGenCDS, FieldValueTextReadsEachKind) {
  Owned<TListCDS> c(ui::create<TListCDS>(nullptr));
  auto* d = DataField<TDateTimeField>(c.get(), U("D"));
  auto* day = DataField<TDateField>(c.get(), U("DAY"));
  auto* fl = DataField<TFloatField>(c.get(), U("F"));
  auto* b = DataField<TBooleanField>(c.get(), U("B"));
  auto* blob = DataField<TBlobField>(c.get(), U("L"));
  auto* bcd = DataField<TBCDField>(c.get(), U("M"));
  // Null gives an empty text; a time of day adds the time with seconds, while midnight gives the
  // date alone.
  EXPECT_EQ(FieldValueText(d, QVariant()), QString());
  EXPECT_EQ(FieldValueText(d, EncodeDateTime(2023, 11, 24, 9, 5, 7, 0)), U("2023/11/24 09:05:07"));
  EXPECT_EQ(FieldValueText(d, EncodeDate(2023, 11, 24)), U("2023/11/24"));
  EXPECT_EQ(FieldValueText(day, EncodeDate(2023, 1, 2)), U("2023/01/02"));
  EXPECT_EQ(FieldValueText(fl, 2.5), U("2.5"));
  EXPECT_EQ(FieldValueText(b, true), U("True"));
  b->SetDisplayValues(U("是;否"));
  // Custom display values replace True and False.
  EXPECT_EQ(FieldValueText(b, false), U("否"));
  // Blob bytes are decoded as code page 950.
  EXPECT_EQ(FieldValueText(blob, cp950::encode(U("中文"))), U("中文"));
  EXPECT_EQ(FieldValueText(bcd, U("-12.50")), U("-12.50"));
}
