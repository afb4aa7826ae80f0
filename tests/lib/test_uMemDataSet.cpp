// The in-memory data set: the record number, the field adders, parameters and the provider
// hooks.
#include "lib/uMemDataSet.h"

#include "tests/platform/data/TestData.h"

#include <gtest/gtest.h>

#include <memory>

using namespace data;

namespace {

// Decodes UTF-8 literals, since the field names and labels hold Chinese text.
QString U(const char* s) { return QString::fromUtf8(s); }

// Lets unique_ptr release the data set through ui::destroy instead of plain delete.
struct Destroy {
  void operator()(TMemDataSet* p) const { ui::destroy(p); }
};
using MemPtr = std::unique_ptr<TMemDataSet, Destroy>;

MemPtr NewMem() { return MemPtr(ui::create<TMemDataSet>(nullptr)); }

}  // namespace

TEST(MemDataSet, TheRecordNumberComesFirstAndNumbersEveryNewRecord) {
  MemPtr m = NewMem();
  ASSERT_EQ(m->FieldCount(), 1);
  EXPECT_EQ(m->Fields().first()->FieldName(), U("RecId"));
  EXPECT_EQ(m->Fields().first()->DisplayLabel(), U("資料序號"));
  TStringField* name = m->AddSField(U("FILENAME"), U("檔名"), 100);
  QStringList seenByHandler;
  // The handler reads RecId during each new record, so it sees the number already assigned: 1 to 4
  // in order.
  m->OnNewMemRecord = [&](TClientDataSet* ds) { seenByHandler << ds->FieldByName(U("RecId"))->AsString(); };
  m->Open();
  for (const char* n : {"a.pdf", "b.jpg", "c.doc"}) {
    m->Append();
    name->SetAsString(QString::fromLatin1(n));
    m->Post();
  }
  m->First();
  // Deleting record 1 and inserting gives number 4. Numbers are not reused. The insert lands
  // before record 2, so the column reads 4, 2, 3.
  m->Delete();
  m->Insert();
  // Only the automatic number is set here, and it must not count as an edit.
  EXPECT_FALSE(m->Modified());  // the number alone does not make the record modified
  name->SetAsString(U("d.xls"));
  m->Post();
  EXPECT_EQ(testdata::Column(*m, U("RecId")), QStringList({U("4"), U("2"), U("3")}));
  EXPECT_EQ(seenByHandler, QStringList({U("1"), U("2"), U("3"), U("4")}));
  // Opening a set that is already active keeps its rows.
  m->Open();  // already open: the rows stay
  EXPECT_EQ(m->RecordCount(), 3);
}

TEST(MemDataSet, FieldAddersApplyTheirSettings) {
  MemPtr m = NewMem();
  TStringField* s = m->AddSField(U("S"), U("字串"), 12);
  TWideStringField* w = m->AddWField(U("W"), U("寬字串"), 40, 25);
  TIntegerField* i0 = m->AddIField(U("I0"), U("整數"), 6, QString());
  TIntegerField* i1 = m->AddIField(U("I1"), U("整數"), 6, U("#,##0"));
  TFloatField* f = m->AddFField(U("F"), U("小數"), 8, U("0.00"));
  TDateTimeField* d = m->AddDField(U("D"), U("日期"));
  TSQLTimeStampField* q = m->AddQField(U("Q"), U("時間"));
  TMemoField* memo = m->AddMField(U("M"), U("備註"), 30);
  TGraphicField* g = m->AddGField(U("G"), U("圖片"));
  TBlobField* l = m->AddLField(U("L"), U("檔案"));
  TBooleanField* b = m->AddBField(U("B"), U("是否"));
  TIntegerField* c = m->CalIField(U("C"), U("計算"), 5, QString());

  EXPECT_EQ(s->Size(), 12);
  EXPECT_EQ(w->Size(), 40);
  EXPECT_EQ(w->DisplayWidth(), 25);
  EXPECT_TRUE(i0->DisplayFormat().isEmpty());
  EXPECT_EQ(i0->DisplayWidth(), 6);
  EXPECT_EQ(i1->DisplayFormat(), U("#,##0"));
  EXPECT_EQ(f->DisplayFormat(), U("0.00"));
  // Date and timestamp adders set the yyyy/mm/dd format without being asked. The date field also
  // gets display width 10.
  EXPECT_EQ(d->DisplayFormat(), U("yyyy/mm/dd"));
  EXPECT_EQ(d->DisplayWidth(), 10);
  EXPECT_EQ(q->DisplayFormat(), U("yyyy/mm/dd"));
  EXPECT_EQ(q->DataType(), TFieldType::ftSQLTimeStamp);
  EXPECT_EQ(memo->DisplayWidth(), 30);
  EXPECT_EQ(c->FieldKind(), fkCalculated);
  const QList<TField*> added{s, w, i0, i1, f, d, q, memo, g, l, b, c};
  for (int k = 0; k < added.size(); ++k) {
    // RecId holds index 0, so the twelve added fields take indexes 1 to 12 in the order they were
    // added.
    EXPECT_EQ(added[k]->Index(), k + 1);  // in order, after the record number
    EXPECT_EQ(added[k]->parent(), m.get());
    EXPECT_EQ(added[k]->FieldKind(), added[k] == c ? fkCalculated : fkData);
  }
  EXPECT_EQ(s->DisplayLabel(), U("字串"));

  // The calculated field doubles I0, so 21 gives 42 after Post.
  m->OnCalcFields = [&](TClientDataSet*) { c->SetAsInteger(i0->AsInteger() * 2); };
  m->Open();
  m->Append();
  i0->SetAsInteger(21);
  // The blob holds a zero byte, and both bytes must survive the round trip.
  l->SetAsBytes(QByteArray("\x00\x01", 2));
  m->Post();
  EXPECT_EQ(c->AsInteger(), 42);
  EXPECT_EQ(l->AsBytes().size(), 2);

  // Clearing the columns closes the set and drops every added field, while the record number field
  // stays.
  m->ClearColumns();
  EXPECT_FALSE(m->Active());
  ASSERT_EQ(m->FieldCount(), 1);
  EXPECT_EQ(m->Fields().first()->FieldName(), U("RecId"));
}

TEST(MemDataSet, ParametersAndDataSources) {
  MemPtr m = NewMem();
  m->Params().CreateParam(TParamDataType::ftString, U("KIND"))->SetAsString(U("甲"));
  // Parameter lookup ignores case: "kind" finds KIND. A missing name gives an empty value from
  // ParamValue, null from FindParam and an EDatabaseError from ParamByName.
  EXPECT_EQ(m->ParamValue(U("kind")), U("甲"));
  EXPECT_EQ(m->ParamValue(U("NONE")), QString());
  EXPECT_EQ(m->FindParam(U("NONE")), nullptr);
  EXPECT_THROW(m->ParamByName(U("NONE")), EDatabaseError);
  EXPECT_EQ(m->ParamByName(U("KIND"))->AsString(), U("甲"));

  // Each call makes a new source, owned by the data set and pointing at it.
  TDataSource* a = m->NewDataSource();
  TDataSource* b = m->NewDataSource();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->DataSet(), m.get());
  EXPECT_EQ(b->parent(), m.get());
}

TEST(MemDataSet, ProviderHooks) {
  MemPtr m = NewMem();
  TStringField* s = m->AddSField(U("S"), U("字串"), 10);
  m->Open();
  for (const char* v : {"a", "b", "c"}) {
    m->Append();
    s->SetAsString(QString::fromLatin1(v));
    m->Post();
  }
  EXPECT_EQ(m->RecNo(), 3);
  // On an open set PSReset moves to the first record: RecNo goes from 3 to 1.
  m->PSReset();
  EXPECT_EQ(m->RecNo(), 1);
  EXPECT_EQ(&m->PSGetParams(), &m->Params());

  TParams none;
  m->Params().CreateParam(TParamDataType::ftString, U("OLD"))->SetAsString(U("x"));
  // PSSetParams closes the set. An empty list keeps the old parameters, and a non-empty one
  // replaces the whole list: OLD is gone and integer 5 reads back as "5".
  m->PSSetParams(none);  // no parameters given: the old ones stay
  EXPECT_FALSE(m->Active());
  EXPECT_EQ(m->ParamValue(U("OLD")), U("x"));
  TParams given;
  given.CreateParam(TParamDataType::ftInteger, U("N"))->SetAsInteger(5);
  m->PSSetParams(given);
  EXPECT_EQ(m->Params().Count(), 1);
  EXPECT_EQ(m->ParamValue(U("N")), U("5"));
  m->PSReset();  // closed: nothing to do
  EXPECT_FALSE(m->Active());
}
