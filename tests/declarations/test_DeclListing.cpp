// Every data set of the fire-prevention and hazardous-materials families against its listing,
// written out here by hand: provider, parameters, and each field in order with its type, size
// in code page 950 bytes, label, width, format and marks; the nested details with the field
// that links them to their case; the window-level extensions with their calculated fields.
// The server is held to the same fields by the end-to-end tests, which compare what each
// provider serves with what these classes declare.
#include "declarations/uCGMRM_CDS.h"
#include "declarations/uCHMRM_CDS.h"
#include "tests/lib/FieldListing.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

using namespace listing;
using data::TParamDataType;

namespace {

// Date fields show as a date alone; the stamps of the list and case rows below use kStamp, which
// adds hours and minutes.
const char* const kDate = "yyyy/mm/dd";
const char* const kStamp = "yyyy/mm/dd hh:nn";

// Both return null, so every data set in this file is built with no connection and only what it
// declares is compared.
TCGMRMDataSnapConnection* cgm() { return nullptr; }
TCHMRMDataSnapConnection* chm() { return nullptr; }

// One row per field in declared order: name, type with size, label, display width, display format
// and marks; the comparison takes the order as part of the listing.
const Rows kCGMList = {
    {"CGMID", Str(38), "鍵號", 0, "", Key | Required | Hidden},
    {"CGMSTATUS", Str(6), "單況", 0, "", 0},
    {"CGMKIND", Dec(2), "申請類別", 0, "", 0},
    {"CGADATE", Stamp, "申請日期", 16, kStamp, 0},
    {"CGMNAME", Str(60), "場所名稱", 0, "", 0},
    {"CGMADDR", Str(60), "場所地址", 0, "", 0},
    {"CGMMAN", Str(8), "管理權人", 0, "", 0},
    {"CGRDATE", Stamp, "收件日期", 16, kStamp, 0},
    {"CGMMEMO", Memo, "案件說明", 60, "", 0},
    {"CGUSERID", Str(31), "", 0, "", Hidden},
    {"CGMRESULT", Memo, "退件理由", 10, "", 0},
};

const Rows kCHMList = {
    {"CHMID", Str(38), "鍵號", 0, "", Key | Required | Hidden},
    {"CHMSTATUS", Str(6), "單況", 0, "", 0},
    {"CHMKIND", Dec(3), "申請類別", 0, "", 0},
    {"CHADATE", Stamp, "申請日期", 16, kStamp, 0},
    {"CHMNAME", Str(60), "場所名稱", 0, "", 0},
    {"CHMADDR", Str(60), "場所地址", 0, "", 0},
    {"CHMMAN", Str(8), "管理權人", 0, "", 0},
    {"CHRDATE", Stamp, "收件日期", 16, kStamp, 0},
    {"CHMMEMO", Memo, "案件說明", 60, "", 0},
    {"CGUSERID", Str(31), "", 0, "", Hidden},
    {"CHMRESULT", Memo, "退件理由", 10, "", 0},
};

// The case repeats the list's first seven fields, adds its own, and ends with one Nested field per
// detail; those names are the members Detail and the link test reach through &TCGMCDS::qCGMMan and
// the others.
const Rows kCGMCase = {
    {"CGMID", Str(38), "鍵號", 0, "", Key | Required | Hidden},
    {"CGMSTATUS", Str(6), "單況", 0, "", 0},
    {"CGMKIND", Dec(2), "申請類別", 0, "", 0},
    {"CGADATE", Stamp, "申請日期", 16, kStamp, 0},
    {"CGMNAME", Str(60), "場所名稱", 0, "", 0},
    {"CGMADDR", Str(60), "場所地址", 0, "", 0},
    {"CGMMAN", Str(8), "管理權人", 0, "", 0},
    {"S203", Str(3), "分隊", 0, "", Hidden},
    {"S203NAME", Str(10), "分隊名稱", 0, "", NotSent},
    {"CGRDATE", Stamp, "收件日期", 16, kStamp, 0},
    {"CGMMEMO", Memo, "案件說明", 10, "", 0},
    {"CGUSERID", Str(31), "", 0, "", Hidden},
    {"FDATE", Stamp, "防護計畫書製定日期", 10, kDate, Hidden},
    {"ISHISTORY", Dec(1), "已歸檔", 0, "", Hidden},
    {"NOTEEMAIL", Str(60), "通知用email", 0, "", 0},
    {"qCGMMan", Nested, "", 0, "", 0},
    {"qCGMFire2", Nested, "", 0, "", 0},
    {"qCGMAtts", Nested, "", 0, "", 0},
};

// The hazardous-materials case has two nested details, against three for the fire-prevention case,
// and carries the planning, training and self-check dates in its own row.
const Rows kCHMCase = {
    {"CHMID", Str(38), "鍵號", 0, "", Key | Required | Hidden},
    {"CHMSTATUS", Str(6), "單況", 0, "", 0},
    {"CHMKIND", Dec(3), "申請類別", 0, "", 0},
    {"CHADATE", Stamp, "申請日期", 16, kStamp, 0},
    {"CHMNAME", Str(60), "場所名稱", 0, "", 0},
    {"CHMADDR", Str(60), "場所地址", 0, "", 0},
    {"CHMMAN", Str(8), "管理權人", 0, "", 0},
    {"S203", Str(3), "分隊", 0, "", Hidden},
    {"S203NAME", Str(10), "分隊名稱", 0, "", 0},
    {"CHRDATE", Stamp, "收件日期", 16, kStamp, 0},
    {"CHMMEMO", Memo, "案件說明", 10, "", 0},
    {"CGUSERID", Str(31), "", 0, "", Hidden},
    {"FDATE", Stamp, "計畫日期", 10, kDate, 0},
    {"LYEAR", Dec(4), "年度", 0, "", 0},
    {"TDATE", Stamp, "組訓日期", 10, kDate, 0},
    {"LSEQ", Str(6), "期別", 0, "", 0},
    {"SDATE", Stamp, "自主檢查", 10, kDate, 0},
    {"LMONTH", Str(2), "月份", 0, "", 0},
    {"ISHISTORY", Dec(1), "已歸檔", 0, "", Hidden},
    {"qCHMMan", Nested, "", 0, "", 0},
    {"qCHMAtts", Nested, "", 0, "", 0},
};

const Rows kCGMMan = {
    {"CGMID", Str(38), "鍵號", 0, "", Key | Required | Hidden},
    {"UDATE", Stamp, "任用日期", 10, kDate, 0},
    {"UID", Str(10), "身分證號", 0, "", 0},
    {"UNAME", Str(8), "姓名", 0, "", 0},
    {"UJOBS", Str(10), "職稱", 0, "", 0},
    {"PASSDATE", Stamp, "證書日期", 10, kDate, 0},
    {"TDATE", Stamp, "講習日期", 10, kDate, 0},
    {"TOFFICE", Str(50), "講習機構", 0, "", 0},
    {"PASSID", Str(25), "證書文號", 0, "", 0},
    {"EMAIL", Str(60), "電子郵件", 0, "", 0},
};

const Rows kCHMMan = {
    {"CHMID", Str(38), "鍵號", 0, "", Key | Required | Hidden},
    {"UDATE", Stamp, "任用日期", 10, kDate, 0},
    {"UID", Str(10), "身分證號", 0, "", 0},
    {"UNAME", Str(8), "姓名", 0, "", 0},
    {"UJOBS", Str(10), "職稱", 0, "", 0},
    {"PASSDATE", Stamp, "證書日期", 10, kDate, 0},
    {"PASSID", Str(25), "證書文號", 0, "", 0},
    {"EMAIL", Str(60), "電子郵件", 0, "", 0},
    {"TEL", Str(14), "聯絡電話", 0, "", 0},
    {"ADDR", Str(60), "聯絡地址", 0, "", 0},
};

// TYEAR is the only Int field shown with a four-digit "0000" format; the year, period and training
// date are all Required.
const Rows kCGMFire2 = {
    {"CGMID", Str(38), "鍵號", 0, "", Key | Required | Hidden},
    {"TYEAR", Int, "年度", 4, "0000", Required},
    {"TSEQ", Str(6), "期別", 0, "", Required},
    {"TDATE", Stamp, "組訓日期", 10, kDate, Required},
    {"TKIND", Str(12), "內容", 0, "", 0},
    // 16, not 14: the longest of its choices, "白天之人員之訓練", is 16 bytes
    {"MKIND", Str(16), "種類", 0, "", 0},
    {"MANS", Dec(3), "人數", 0, "", 0},
    {"MANSUP", Dec(1), "派員指導", 0, "", 0},
    {"CARSUP", Dec(1), "消防車支援", 0, "", 0},
};

// The two size fields are marked NotSent, and the extension at the end of the table inserts its
// calculated CGMATTSSIZE right after YSIZE.
const Rows kCGMAtts = {
    {"CGMATTSGUID", Str(38), "鍵值", 0, "", Key | Required | Hidden},
    {"CGMID", Str(38), "父鍵值", 0, "", Hidden},
    {"CGMATTSNAME", Str(60), "附件名稱", 0, "", 0},
    {"CGMFILESIZE", Int, "檔案大小", 11, "###,###,##0", NotSent | Hidden},
    {"YSIZE", Int, "", 10, "", NotSent | Hidden},
};

const Rows kCHMAtts = {
    {"CHMATTSGUID", Str(38), "鍵值", 0, "", Key | Required | Hidden},
    {"CHMID", Str(38), "父鍵值", 0, "", Hidden},
    {"CHMATTSNAME", Str(60), "附件名稱", 0, "", 0},
    {"CHMFILESIZE", Int, "檔案大小", 11, "###,###,##0", NotSent},
};

// Both file sets list just a key and the Blob; the same rows serve TCHMFilesCDS and
// TH_CHMFilesCDS, which differ only in provider.
const Rows kCGMFiles = {
    {"CGMATTSGUID", Str(38), "", 0, "", Key | Required},
    {"CGMFILE", Blob, "", 10, "", 0},
};

const Rows kCHMFiles = {
    {"CHMATTSGUID", Str(38), "", 0, "", Key | Required},
    {"CHMFILE", Blob, "", 10, "", 0},
};

const Rows kTrainingOffices = {
    {"FIRETRAINOFFICE", Str(50), "講習機構", 0, "", Required},
};

const Rows kSquads = {
    {"S103", Str(3), "分隊編號", 0, "", Required},
    {"S103NAME", Str(10), "分隊名稱", 11, "", 0},
    {"TEL", Str(8), "聯絡電話", 9, "", 0},
    {"ADDR", Str(40), "分隊地址", 0, "", 0},
};

// The receipt rows carry no labels, and both stamps have width 34 with no format.
const Rows kCGR = {
    {"CGRNO", Dec(7), "", 0, "", Required},
    {"USERNAME", Str(8), "", 0, "", 0},
    {"CGADATE", Stamp, "", 34, "", 0},
    {"CGRDATE", Stamp, "", 34, "", 0},
    {"S203NAME", Str(10), "", 0, "", 0},
};

const Rows kCHR = {
    {"CHRNO", Dec(7), "", 0, "", Required},
    {"USERNAME", Str(8), "", 0, "", 0},
    {"CHADATE", Stamp, "", 34, "", 0},
    {"CHRDATE", Stamp, "", 34, "", 0},
    {"S203NAME", Str(10), "", 0, "", 0},
};

// The kind names of the extensions: labelled like the kind, right after it, which is hidden.
Rows WithKindName(const Rows& aRows, const char* aKind, const char* aName, int aSize, int aWidth) {
  // For kCGMList this marks CGMKIND Hidden and puts a Calculated CGMKINDNAME, Str(60), width 20,
  // directly after it, so every later field moves down by one place.
  return Inserted(HiddenToo(aRows, aKind), aKind, {aName, Str(aSize), "申請類別", aWidth, "", Calculated});
}

// A nested detail of a case made for the purpose: the case, then the detail over its field.
template <class TCase, class TDetail, class C>
std::function<TServerGenCDS*(QObject*)> Detail(C* (*aCon)(), data::TDataSetField* TCase::*aField) {
  // The case is parented to owner and the detail to the case, so deleting owner frees both;
  // parent->*aField selects the nested field the detail is built over, and C is deduced from aCon.
  return [aCon, aField](QObject* owner) {
    auto* parent = ui::create<TCase>(aCon());
    parent->setParent(owner);
    return ui::create<TDetail>(parent, parent->*aField);
  };
}

// The only parameter type in the listings: each keyed provider takes one string parameter, named
// after the key it looks up.
const TParamDataType kString = TParamDataType::ftString;

}  // namespace

TEST(DeclarationListings, EveryDataSetDeclaresItsProviderParametersAndFieldsAsListed) {
  // Each entry holds a label, a factory, the provider name, the parameters and the expected rows;
  // nested details carry an empty provider, and TS103CDS is checked once over each family's base
  // with the same kSquads rows.
  const Listed listed[] = {
      {"TCGMListCDS", Top<TCGMListCDS>(cgm), "pCGMList", {}, kCGMList},
      {"TCHMListCDS", Top<TCHMListCDS>(chm), "pCHMList", {}, kCHMList},
      {"TCGMCDS", Top<TCGMCDS>(cgm), "pCGM", {{"CGMID", kString}}, kCGMCase},
      {"TCHMCDS", Top<TCHMCDS>(chm), "pCHM", {{"CHMID", kString}}, kCHMCase},
      {"TCGMManCDS", Detail<TCGMCDS, TCGMManCDS>(cgm, &TCGMCDS::qCGMMan), "", {}, kCGMMan},
      {"TCHMManCDS", Detail<TCHMCDS, TCHMManCDS>(chm, &TCHMCDS::qCHMMan), "", {}, kCHMMan},
      {"TCGMFire2CDS", Detail<TCGMCDS, TCGMFire2CDS>(cgm, &TCGMCDS::qCGMFire2), "", {}, kCGMFire2},
      {"TCGMAttsCDS", Detail<TCGMCDS, TCGMAttsCDS>(cgm, &TCGMCDS::qCGMAtts), "", {}, kCGMAtts},
      {"TCHMAttsCDS", Detail<TCHMCDS, TCHMAttsCDS>(chm, &TCHMCDS::qCHMAtts), "", {}, kCHMAtts},
      {"TCGMFilesCDS", Top<TCGMFilesCDS>(cgm), "pCGMFiles", {{"CGMATTSGUID", kString}}, kCGMFiles},
      {"TCHMFilesCDS", Top<TCHMFilesCDS>(chm), "pCHMFiles", {{"CHMATTSGUID", kString}}, kCHMFiles},
      {"TH_CHMFilesCDS", Top<TH_CHMFilesCDS>(chm), "pH_CHMFiles", {{"CHMATTSGUID", kString}}, kCHMFiles},
      {"TFireTrainOfficeCDS", Top<TFireTrainOfficeCDS>(cgm), "pFireTrainOffice", {}, kTrainingOffices},
      {"TS103CDS of ICGMRM", Top<TS103CDS<TBaseCGMRMCDS>>(cgm), "pS103", {}, kSquads},
      {"TS103CDS of ICHMRM", Top<TS103CDS<TBaseCHMRMCDS>>(chm), "pS103", {}, kSquads},
      {"TCGRCDS", Top<TCGRCDS>(cgm), "pCGR", {{"CGMID", kString}}, kCGR},
      {"TCHRCDS", Top<TCHRCDS>(chm), "pCHR", {{"CHMID", kString}}, kCHR},
      {"TCGMListCDSEx", Top<TCGMListCDSEx>(cgm), "pCGMList", {},
       WithKindName(kCGMList, "CGMKIND", "CGMKINDNAME", 60, 20)},
      {"TCGMCDSEx", Top<TCGMCDSEx>(cgm), "pCGM", {{"CGMID", kString}},
       WithKindName(kCGMCase, "CGMKIND", "CGMKINDNAME", 60, 16)},
      {"TCHMListCDSEx", Top<TCHMListCDSEx>(chm), "pCHMList", {},
       WithKindName(kCHMList, "CHMKIND", "CHMKINDNAME", 100, 14)},
      {"TCHMCDSEx", Top<TCHMCDSEx>(chm), "pCHM", {{"CHMID", kString}},
       WithKindName(kCHMCase, "CHMKIND", "CHMKINDNAME", 100, 16)},
      {"TCGMAttsCDSEx", Detail<TCGMCDS, TCGMAttsCDSEx>(cgm, &TCGMCDS::qCGMAtts), "", {},
       Inserted(kCGMAtts, "YSIZE", {"CGMATTSSIZE", Int, "檔案大小", 10, "##,###,##0", Calculated})},
  };
  // The owner lives for one pass only, so the data sets made for an entry are gone before the next
  // entry is built.
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.label);
    QObject owner;
    TServerGenCDS* cds = l.make(&owner);
    // Both helpers give an empty text on a match, so a failure prints the differences themselves
    // under the entry's label.
    EXPECT_EQ(ProviderDifferences(cds, l.provider, l.params), "");
    EXPECT_EQ(Differences(cds, l.rows), "");
  }
}

// Both cases are parented to one owner, and each detail is parented to its case, so all of them go
// when the test ends.
TEST(DeclarationListings, NestedDetailsLinkToTheirCaseByItsKey) {
  QObject owner;
  auto* fire = ui::create<TCGMCDS>(cgm());
  auto* hazard = ui::create<TCHMCDS>(chm());
  fire->setParent(&owner);
  hazard->setParent(&owner);
  struct {
    const char* key;
    data::TDataSetField* field;
    TServerGenCDS* detail;
  } const details[] = {
      {"CGMID", fire->qCGMMan, ui::create<TCGMManCDS>(fire, fire->qCGMMan)},
      {"CGMID", fire->qCGMFire2, ui::create<TCGMFire2CDS>(fire, fire->qCGMFire2)},
      {"CGMID", fire->qCGMAtts, ui::create<TCGMAttsCDS>(fire, fire->qCGMAtts)},
      {"CHMID", hazard->qCHMMan, ui::create<TCHMManCDS>(hazard, hazard->qCHMMan)},
      {"CHMID", hazard->qCHMAtts, ui::create<TCHMAttsCDS>(hazard, hazard->qCHMAtts)},
  };
  // The detail's client fields are turned into definitions, and the nested field must link exactly
  // one pair: the case key to the field of the same name in the detail.
  for (const auto& d : details) {
    SCOPED_TRACE(d.field->FieldName().toStdString());
    QList<data::TFieldDef> defs;
    for (data::TField* f : d.detail->ClientDataSet()->Fields()) defs << f->Def();
    const QString key = QString::fromLatin1(d.key);
    EXPECT_EQ(d.field->Links(defs), (QList<std::pair<QString, QString>>{{key, key}}));
  }
}
