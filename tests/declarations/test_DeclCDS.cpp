// The declaration data sets on their own (no server): kind names, the calculated fields of the
// window-level extensions, where the extensions put them, the drill record's required fields
// and its 16-byte category, and status comparison as code page 950 text.
#include "declarations/uCGMRM_CDS.h"
#include "declarations/uCHMRM_CDS.h"
#include "declarations/uDeclStatus.h"
#include "platform/data/DataErrors.h"

#include <gtest/gtest.h>

#include <QString>

using namespace data;

namespace {

// Each test builds a data set with ui::create on a null connection and parents it to a local
// QObject, so Qt deletes it when the test ends. CreateDataSet then gives an in-memory table: rows
// go in through Append, field setters and Post, and the calculated fields are read back row by
// row. The kind-name functions of both families are checked against one shared table. U turns the
// UTF-8 literals into QString so that every expected text compares directly with field values.
QString U(const char* s) { return QString::fromUtf8(s); }

struct KindCase {
  const char* label;
  int kind;
  const char* cgm;
  const char* chm;
};

// Each case pairs a kind bit mask with the text each family must give. Names are joined with line
// feeds in ascending bit order, so 48 = 16 + 32 gives the bit-16 name and then the bit-32 name.
// With 130 = 128 + 2, only bit 2 names anything.
const KindCase kKinds[] = {
    {"no kind gives empty text", 0, "", ""},
    {"manager and drill results", 5, "防火管理人\n自衛消防編組訓練", "保安監督人\n編組訓練"},
    {"bit 8: re-training in one family, self-inspection in the other", 8, "防火管理人複訓", "自主檢查"},
    {"bit 16: construction plan in one, re-training in the other", 16, "施工中防護計畫", "保安監督人複訓"},
    {"advance drill and construction", 48, "施工中防護計畫\n事前自衛消防編組訓練", "保安監督人複訓\n施工中防護計畫"},
    {"bit 64 exists only for hazardous materials", 64, "", "事前編組訓練"},
    {"every bit, ascending, no trailing line feed", 127,
     "防火管理人\n防護計畫\n自衛消防編組訓練\n防火管理人複訓\n施工中防護計畫\n事前自衛消防編組訓練",
     "保安監督人\n防災計畫\n編組訓練\n自主檢查\n保安監督人複訓\n施工中防護計畫\n事前編組訓練"},
    {"bits beyond the families are ignored", 128 + 2, "防護計畫", "防災計畫"},
};

TEST(DeclarationKinds, NamesOfEveryKindInAscendingBitOrder) {
  for (const KindCase& c : kKinds) {
    // SCOPED_TRACE tags any failure with the case label, because the loop runs every case inside
    // one test.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(GetCGMKindName(c.kind), U(c.cgm));
    EXPECT_EQ(GetCHMKindName(c.kind), U(c.chm));
  }
}

TEST(DeclarationExtensions, KindNameStandsRightAfterTheHiddenKindWithItsLabel) {
  QObject owner;
  // A null connection is enough here, since only the field layout built at construction is checked
  // and nothing reaches a server.
  auto* list = ui::create<TCGMListCDSEx>(static_cast<TCGMRMDataSnapConnection*>(nullptr));
  list->setParent(&owner);
  auto* chm = ui::create<TCHMCDSEx>(static_cast<TCHMRMDataSnapConnection*>(nullptr));
  chm->setParent(&owner);
  struct {
    TServerGenCDS* cds;
    TField* kind;
    TField* name;
    // size and width are the expected Size and DisplayWidth of the kind-name field: 60/20 for the
    // list extension and 100/16 for the hazardous-materials one.
    int size, width;
  } rows[] = {
      {list, list->CGMKIND, list->CGMKINDNAME, 60, 20},
      {chm, chm->CHMKIND, chm->CHMKINDNAME, 100, 16},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name->FieldName().toStdString());
    // The name must sit directly after the kind field, so a kind field at index k puts the name at
    // k + 1.
    EXPECT_EQ(r.name->Index(), r.kind->Index() + 1);
    EXPECT_TRUE(r.name->Calculated());
    EXPECT_FALSE(r.kind->Visible());
    EXPECT_EQ(r.name->DisplayLabel(), U("申請類別"));
    EXPECT_EQ(r.name->Size(), r.size);
    EXPECT_EQ(r.name->DisplayWidth(), r.width);
  }
}

TEST(DeclarationExtensions, KindNamesFollowTheRowsKind) {
  QObject owner;
  auto* list = ui::create<TCGMListCDSEx>(static_cast<TCGMRMDataSnapConnection*>(nullptr));
  list->setParent(&owner);
  list->CreateDataSet();
  // Kinds 5, 0 and 32 give two names, an empty name and one name. CGMID is set from the kind so
  // that every row has its own key.
  for (int kind : {5, 0, 32}) {
    list->Append();
    list->CGMID->SetAsString(QString::number(kind));
    list->CGMKIND->SetAsInteger(kind);
    list->Post();
  }
  // This fourth row leaves CGMKIND null, and its name must come out as an empty QString, the same
  // as kind 0.
  list->Append();
  list->CGMID->SetAsString(U("null"));
  list->Post();
  list->First();
  QStringList names;
  for (; !list->Eof(); list->Next()) names << list->CGMKINDNAME->AsString();
  EXPECT_EQ(names, (QStringList{U("防火管理人\n自衛消防編組訓練"), QString(), U("事前自衛消防編組訓練"), QString()}));
}

TEST(DeclarationExtensions, AttachmentSizeIsTheRecordedSizeOrElseYSize) {
  QObject owner;
  auto* atts = ui::create<TCGMAttsCDSEx>(static_cast<TCGMRMDataSnapConnection*>(nullptr));
  atts->setParent(&owner);
  // The calculated size field must be the last field of the underlying client data set.
  EXPECT_EQ(atts->CGMATTSSIZE->Index(), atts->ClientDataSet()->FieldCount() - 1);
  EXPECT_EQ(atts->CGMATTSSIZE->DisplayLabel(), U("檔案大小"));
  EXPECT_EQ(atts->CGMATTSSIZE->DisplayFormat(), QStringLiteral("##,###,##0"));
  atts->CreateDataSet();
  struct {
    const char* label;
    QVariant fileSize, ySize, shown;
  } cases[] = {
      {"recorded size above 0 wins", 2048, 10, 2048},
      {"recorded size 0 shows YSIZE", 0, 777, 777},
      {"no recorded size shows YSIZE", QVariant(), 1234567, 1234567},
      {"negative recorded size shows YSIZE", -1, 5, 5},
      {"neither gives nothing", QVariant(), QVariant(), QVariant()},
  };
  int n = 0;
  for (const auto& c : cases) {
    atts->Append();
    // ++n keys the rows "1" to "5" so that no two posts share a CGMATTSGUID.
    atts->CGMATTSGUID->SetAsString(QString::number(++n));
    atts->CGMFILESIZE->SetValue(c.fileSize);
    atts->YSIZE->SetValue(c.ySize);
    atts->Post();
  }
  atts->First();
  // The read-back walks the rows in the order the cases were appended, one Next per case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(atts->CGMATTSSIZE->IsNull(), c.shown.isNull());
    // AsInteger is compared only when a value is expected, because the null case is already
    // covered by IsNull.
    if (!c.shown.isNull()) {
      EXPECT_EQ(atts->CGMATTSSIZE->AsInteger(), c.shown.toInt());
    }
    atts->Next();
  }
  // The last row has no sizes. Setting YSIZE while the row is still in edit must update the
  // calculated field, shown through ##,###,##0 as 1234567 → "1,234,567".
  atts->Last();
  atts->Edit();
  atts->YSIZE->SetAsInteger(1234567);
  EXPECT_EQ(atts->CGMATTSSIZE->DisplayText(), QStringLiteral("1,234,567"));
}

TEST(DrillRecord, CategoryHoldsTheLongestChoiceWhole) {
  QObject owner;
  auto* drill = ui::create<TCGMFire2CDS>(static_cast<TCGMRMDataSnapConnection*>(nullptr));
  drill->setParent(&owner);
  drill->CreateDataSet();
  // These are the category choices, of seven and eight characters. Each one must read back exactly
  // as written after Post, with none of it cut off.
  for (const char* choice : {"白天之人員之訓練", "夜間之人員之訓練", "全體人員之訓練"}) {
    drill->Append();
    drill->CGMID->SetAsString(U(choice));
    // Year, half-year and date are filled because Post refuses a row without them, as the next
    // test shows.
    drill->TYEAR->SetAsInteger(2023);
    drill->TSEQ->SetAsString(U("上半年"));
    drill->TDATE->SetAsDateTime(45000);
    drill->MKIND->SetAsString(U(choice));
    drill->Post();
    EXPECT_EQ(drill->MKIND->AsString(), U(choice));
  }
}

TEST(DrillRecord, YearHalfYearAndDateAreRequired) {
  QObject owner;
  auto* drill = ui::create<TCGMFire2CDS>(static_cast<TCGMRMDataSnapConnection*>(nullptr));
  drill->setParent(&owner);
  drill->CreateDataSet();
  struct {
    const char* missing;
    const char* label;
  } cases[] = {{"TYEAR", "年度"}, {"TSEQ", "期別"}, {"TDATE", "組訓日期"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    drill->Append();
    drill->CGMID->SetAsString(U("{K}"));
    drill->TYEAR->SetAsInteger(2023);
    drill->TSEQ->SetAsString(U("上半年"));
    drill->TDATE->SetAsDateTime(45000);
    // All three fields are filled first and only the named one is cleared, so the error can name
    // only that field.
    drill->FieldByName(QString::fromLatin1(c.missing))->Clear();
    try {
      drill->Post();
      // ADD_FAILURE is reached only if Post did not throw.
      ADD_FAILURE() << "posted without " << c.missing;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Field '%1' must have a value").arg(U(c.label)));
    }
    // Cancel drops the refused appended row, so the next case starts again from browse.
    drill->Cancel();
  }
}

TEST(CaseStatus, ComparedAsCodePage950TextOfTheField) {
  QObject owner;
  auto* list = ui::create<TCHMListCDS>(static_cast<TCHMRMDataSnapConnection*>(nullptr));
  list->setParent(&owner);
  list->CreateDataSet();
  struct {
    const char* status;
    bool allowsChange, hasReceipt;
  } cases[] = {
      {"編輯中", true, false}, {"申請中", false, false}, {"已收件", false, true},
      {"已受理", false, true}, {"已退件", true, false},  {"", false, false},
      {"編輯", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    list->Append();
    // Appending "x" keeps the empty-status case's key non-empty and different from the others.
    list->CHMID->SetAsString(U(c.status) + U("x"));
    // An empty status text leaves CHMSTATUS null instead of writing an empty string.
    if (*c.status) list->CHMSTATUS->SetAsString(U(c.status));
    list->Post();
    EXPECT_EQ(decl::StatusAllowsChange(list->CHMSTATUS), c.allowsChange);
    EXPECT_EQ(decl::StatusHasReceipt(list->CHMSTATUS), c.hasReceipt);
  }
  // A null field must be answered with false, not dereferenced.
  EXPECT_FALSE(decl::StatusIs(nullptr, decl::kStatusEditing));
}

}  // namespace
