// Every data set of the inspection module and of the postal module against its listing,
// written out here by hand: provider, parameters, and each field in order with its type, size
// in code page 950 bytes, label, width, format and marks; the nested pages and attachments
// with the field that links them to their case; the case editor's two extensions. The server
// is held to the same fields by the end-to-end tests, which compare what each provider serves
// with what these classes declare.
#include "inspection/uCCMRM_CDS.h"
#include "inspection/uPostRM_CDS.h"
#include "tests/lib/FieldListing.h"

#include <gtest/gtest.h>

using namespace listing;
using data::TParamDataType;

namespace {

// Display formats: kDate shows a date alone, kStamp adds hours and minutes; CDATE, ADATE and the
// history dates use kStamp with width 16.
const char* const kDate = "yyyy/mm/dd";
const char* const kStamp = "yyyy/mm/dd hh:nn";

// Both return null, so every data set in this file is created without a connection and only what
// it declares is inspected.
TCCMRMDataSnapConnection* ccm() { return nullptr; }
TPostRMDataSnapConnection* post() { return nullptr; }

// Each row reads name, type with its size, label, display width, display format and marks, and the
// rows must appear in this order; the two Nested rows at the end carry the pages and the
// attachments.
const Rows kCase = {
    {"USERCCMID", Str(10), "自定編號", 0, "", 0},
    {"CCMID", Str(38), "", 0, "", Key | Required | Hidden},
    {"MID", Str(13), "證號", 0, "", 0},
    {"MNAME", Str(40), "姓名", 8, "", 0},
    {"MBIRTHDAY", Stamp, "出生日期", 10, kDate, 0},
    {"MBORN", Str(10), "出 生 地", 0, "", 0},
    {"MCADDR", Str(60), "通 訊 處", 0, "", 0},
    {"MHADDR", Str(60), "戶 籍 地", 0, "", 0},
    {"MTEL", Str(20), "電    話", 0, "", 0},
    {"MEMAIL", Str(30), " E-Mail ", 0, "", 0},
    {"MISMAIL", Str(1), "通知案件進度", 0, "", 0},
    {"MMOBIL", Str(12), "行動電話", 0, "", 0},
    {"SBMNAME", Str(60), "場所名稱", 0, "", 0},
    {"SBMADDR", Str(100), "地    址", 0, "", 0},
    {"BUFLOOR", Dec(3), "樓 層 別地上", 3, "##0", 0},
    {"BDFLOOR", Dec(3), "/地下", 3, "##0", 0},
    {"CCMFLOOR", Str(30), "申報場所樓層別", 0, "", 0},
    {"USELIC", Str(25), "使照字號", 0, "", 0},
    {"AREA", Dec(10, 3), "樓地板面積合計", 0, "", 0},
    {"USENAME", Str(60), "使照用途", 0, "", 0},
    {"USEREAL", Str(60), "實際用途", 0, "", 0},
    {"IDNO", Str(30), "營登、商登或公司登記證", 0, "", 0},
    {"SKIND", Str(10), "構造", 0, "", 0},
    {"IYEAR", Dec(4), "申報年度", 4, "", 0},
    {"ISEQ", Str(6), "期別", 0, "", 0},
    {"BDATE", Stamp, "檢修日期", 10, kDate, 0},
    {"EDATE", Stamp, "至", 10, kDate, 0},
    {"STATUS", Str(6), "檢修結果", 0, "", 0},
    {"FMETHOD", Memo, "案件說明", 60, "", 0},
    {"S103", Str(3), "申報分隊", 0, "", 0},
    {"IBSTATUS", Str(6), "", 0, "", Hidden},
    // 20, not 10: four digits and a name of up to eight characters
    {"IBUSERID", Str(20), "", 0, "", Hidden},
    {"IBRESULT", Memo, "受理結果", 10, "", 0},
    {"M1ED", Str(1), "", 0, "", Hidden},
    {"M2ED", Str(1), "", 0, "", Hidden},
    {"USERID", Str(10), "", 0, "", 0},
    {"USERNAME", Str(8), "", 0, "", NotSent},
    {"CDATE", Stamp, "申報日期", 16, kStamp, 0},
    {"ADATE", Stamp, "受理日期", 16, kStamp, 0},
    {"USERMAN", Str(8), "案件聯絡人", 0, "", 0},
    {"USERTEL", Str(18), "電話", 0, "", 0},
    {"ISHISTORY", Dec(1), "已歸檔", 0, "", Hidden},
    {"MCIDKIND", Str(8), "證別", 0, "", 0},
    {"MSEX", Str(2), "性別", 0, "", 0},
    {"USERMEMO", Memo, "使用者說明", 60, "", 0},
    {"ISSIM3", Dec(1), "", 0, "", 0},
    {"qCCMPage", Nested, "", 0, "", 0},
    {"qCCMATTS", Nested, "", 0, "", 0},
};

// CCMID links each page to its case, as the second test checks, while CCMPAGEGUID is the page's
// own key; CCMCODEID is the page's kind number, which the Ex variant looks up.
const Rows kPages = {
    {"CCMID", Str(38), "", 0, "", Required | Hidden},
    {"CCMCODEID", Dec(2), "", 0, "", Required | Hidden},
    {"CCMDATA", Memo, "", 10, "", Hidden},
    {"CCMPAGEGUID", Str(38), "鍵值", 0, "", Key | Required | Hidden},
    {"CCMPAGENOTE", Str(30), "區域-類型", 0, "", 0},
    {"CCMDISP", Dec(3), "", 0, "", NotSent | Hidden},
    {"CCMSUBDISP", Dec(1), "", 0, "", NotSent | Hidden},
};

// Same shape as kPages: CCMATTSID is the key, and CCMID, though hidden and not required, is the
// link to the case.
const Rows kAttachments = {
    {"CCMATTSID", Str(38), "檔號編號", 0, "", Key | Required | Hidden},
    {"CCMID", Str(38), "檢修案號", 0, "", Hidden},
    {"CCMSEQ", Dec(4), "序號", 0, "", Hidden},
    {"CCMATTSKIND", Str(2), "附件類別", 0, "", Hidden},
    {"FILENAME", Str(40), "檔名", 0, "", 0},
    // 10, not 3: the whole extension ("docx", "jpeg")
    {"EXT", Str(10), "副檔名", 6, "", 0},
    {"XSIZE", Dec(10), "", 0, "", NotSent | Hidden},
    {"YSIZE", Dec(10), "", 0, "", NotSent | Hidden},
};

// The case list repeats case fields under its own labels and widths, for example IBRESULT at width
// 40 instead of 10; each hidden identifier (IBSUBUSERID, IBUSERID, IBCOMPID, USERID) is paired
// with a NotSent name field under the same label.
const Rows kList = {
    {"USERCCMID", Str(10), "自定編號", 0, "", 0},
    {"CCMID", Str(38), "案件編號", 0, "", Key | Required | Hidden},
    {"IBSTATUS", Str(6), "案件狀態", 0, "", 0},
    {"IYEAR", Dec(4), "申報年度", 0, "", 0},
    {"ISEQ", Str(6), "期別", 0, "", 0},
    {"MNAME", Str(40), "管理權人", 8, "", 0},
    {"SBMNAME", Str(60), "場所名稱", 0, "", 0},
    {"SBMADDR", Str(100), "場所地址", 0, "", 0},
    {"S103NAME", Str(10), "申報分隊", 0, "", NotSent},
    {"STATUS", Str(6), "檢修結果", 0, "", 0},
    {"FMETHOD", Memo, "改善措施", 60, "", 0},
    {"BUFLOOR", Dec(3), "地上樓層", 3, "##0", 0},
    {"BDFLOOR", Dec(3), "地下樓層", 3, "##0", 0},
    {"CCMFLOOR", Str(30), "申報場所樓層別", 0, "", 0},
    {"CDATE", Stamp, "申報日期", 16, kStamp, 0},
    {"ADATE", Stamp, "受理日期", 16, kStamp, 0},
    {"IBRESULT", Memo, "受理結果", 40, "", 0},
    {"IBSUBUSERID", Str(10), "助理", 0, "", Hidden},
    {"IBSUBUSERNAME", Str(8), "助理", 0, "", NotSent},
    {"IBUSERID", Str(20), "專技人員", 0, "", Hidden},
    {"IBUSERNAME", Str(8), "專技人員", 0, "", NotSent},
    {"IBCOMPID", Str(8), "檢修公司", 0, "", Hidden},
    {"IBCOMPNAME", Str(40), "檢修公司", 0, "", NotSent},
    {"USERNAME", Str(8), "承辦人員", 0, "", NotSent},
    {"USERID", Str(10), "承辦人員", 0, "", Hidden},
    {"M1ED", Str(1), "承辦人員簽章", 0, "", Hidden},
    {"M2ED", Str(1), "專技人員簽章", 0, "", Hidden},
};

// Shared by TCCMFilesCDS and T_CCMFilesCDS: one key, then four blob fields, each of width 10.
const Rows kFiles = {
    {"CCMGUID", Str(38), "", 0, "", Key | Required},
    {"CCMFILE", Blob, "", 10, "", 0},
    {"CCMM1SIG", Blob, "", 10, "", 0},
    {"CCMM2SIG", Blob, "", 10, "", 0},
    {"CCMM3SIG", Blob, "", 10, "", 0},
};

const Rows kKindNames = {
    {"CCMCODEID", Dec(2), "", 0, "", Required},
    {"CCMNAME", Str(40), "概要表", 0, "", 0},
};

const Rows kAttachmentKinds = {
    {"CCMATTSKIND", Str(2), "類別", 0, "", Required},
    {"CCMATTSKINDNAME", Str(10), "附件類別", 0, "", 0},
};

// The key spans CCMID and BACKDATE, so one case may hold several rows, one per BACKDATE.
const Rows kHistory = {
    {"CCMID", Str(38), "", 0, "", Key | Required | Hidden},
    {"BACKDATE", Stamp, "退件日期", 16, kStamp, Key | Required},
    {"SENDDATE", Stamp, "申報日期", 16, kStamp, Required},
    {"BACKUSER", Str(8), "退件人員", 0, "", 0},
    {"BACKMEMO", Memo, "退件理由", 40, "", 0},
};

// CCMVER is Dec(3, 2) shown with "0.00", so a version of 1.5 shows as 1.50; it is the only field
// in this file marked EditAlike.
const Rows kCatalogue = {
    {"CCMCODEID", Dec(2), "編號", 0, "", Required | Hidden},
    {"CCMNAME", Str(40), "表名", 50, "", 0},
    {"CCMDISP", Dec(3), "序號", 0, "", Hidden},
    {"CCMSUBDISP", Dec(1), "子序號", 0, "", Hidden},
    {"CCMVER", Dec(3, 2), "版本", 0, "0.00", EditAlike},
    {"CCMDATE", Stamp, "更新日期", 10, kDate, 0},
    {"CCMMEMO", Memo, "備註", 30, "", 0},
};

// Rows are keyed by PAGEGUID and carry the kind in CCMCODEID; their values are held apart, in
// kCommonPageValues, under the same PAGEGUID.
const Rows kCommonPages = {
    {"PAGEGUID", Str(38), "", 0, "", Key | Required | Hidden},
    {"CCMCODEID", Dec(2), "", 0, "", Hidden},
    // the signed-in user's identifier, as wide as IBUSERID
    {"USERID", Str(20), "", 0, "", Hidden},
    {"PAGENAME", Str(60), "自定頁面", 0, "", 0},
    {"UDATE", Stamp, "更新日期", 10, kDate, NotSent | Hidden},
};

const Rows kCommonPageValues = {
    {"PAGEGUID", Str(38), "", 0, "", Key | Required},
    {"PAGEDATA", Memo, "", 10, "", 0},
};

// S103 is three characters wide, the same as the case's S103 field, and the list carries the
// matching S103NAME at width 10.
const Rows kSquads = {
    {"S103", Str(3), "分隊編號", 0, "", Required},
    {"S103NAME", Str(10), "分隊名稱", 11, "", 0},
    {"TEL", Str(8), "聯絡電話", 9, "", 0},
    {"ADDR", Str(40), "分隊地址", 0, "", 0},
};

// A nested detail of a case made for the purpose: the case, then the detail over its field.
template <class TDetail>
std::function<TServerGenCDS*(QObject*)> Detail(data::TDataSetField* TCCMCDS::*aField) {
  // Each call builds a fresh TCCMCDS, parents it to owner so that it is destroyed with owner, and
  // creates the detail over the parent's nested field chosen by the member pointer aField, e.g.
  // &TCCMCDS::qCCMPage.
  return [aField](QObject* owner) {
    auto* parent = ui::create<TCCMCDS>(ccm());
    parent->setParent(owner);
    return ui::create<TDetail>(static_cast<TBaseGenCDS*>(parent), parent->*aField);
  };
}

const TParamDataType kString = TParamDataType::ftString;

}  // namespace

TEST(InspectionListings, EveryDataSetDeclaresItsProviderParametersAndFieldsAsListed) {
  // Each entry names the class, how to make it, its provider, its parameters with their types, and
  // its rows; details have no provider or parameters of their own, since they are reached through
  // their case's nested field. TCCMHistoryCDS takes CCMID as ftFixedChar and TCCMCodeUserCDS takes
  // CCMCODEID as ftInteger, while the rest use ftString. The two Ex variants are their base rows
  // with one field inserted: a lookup CCMNAME placed by CCMCODEID, and a calculated DSIZE placed
  // by EXT.
  const Listed listed[] = {
      {"TCCMCDS", Top<TCCMCDS>(ccm), "pCCM", {{"CCMID", kString}}, kCase},
      {"TCCMPageCDS", Detail<TCCMPageCDS>(&TCCMCDS::qCCMPage), "", {}, kPages},
      {"TCCMATTSCDS", Detail<TCCMATTSCDS>(&TCCMCDS::qCCMATTS), "", {}, kAttachments},
      {"TS103CDS", Top<TCCMS103CDS>(ccm), "pS103", {}, kSquads},
      {"TCCMListCDS", Top<TCCMListCDS>(ccm), "pCCMList", {}, kList},
      {"TCCMFilesCDS", Top<TCCMFilesCDS>(ccm), "pCCMFiles", {{"CCMGUID", kString}}, kFiles},
      {"TCCMCodeExCDS", Top<TCCMCodeExCDS>(ccm), "pCCMCodeEx", {}, kKindNames},
      {"TCCMAttsKindCDS", Top<TCCMAttsKindCDS>(ccm), "pCCMAttsKind", {}, kAttachmentKinds},
      {"T_CCMFilesCDS", Top<T_CCMFilesCDS>(ccm), "p_CCMFiles", {{"CCMGUID", kString}}, kFiles},
      {"TCCMHistoryCDS", Top<TCCMHistoryCDS>(ccm), "pCCMHistory", {{"CCMID", TParamDataType::ftFixedChar}}, kHistory},
      {"TCCMCodeCDS", Top<TCCMCodeCDS>(ccm), "pCCMCode", {}, kCatalogue},
      {"TCCMCodeUserCDS", Top<TCCMCodeUserCDS>(ccm), "pCCMCodeUser", {{"CCMCODEID", TParamDataType::ftInteger}},
       kCommonPages},
      {"TCCMCodePageCDS", Top<TCCMCodePageCDS>(ccm), "pCCMCodePage", {{"PAGEGUID", kString}}, kCommonPageValues},
      {"TCCMPageCDSEx", Detail<TCCMPageCDSEx>(&TCCMCDS::qCCMPage), "", {},
       Inserted(kPages, "CCMCODEID", {"CCMNAME", Str(40), "概要表", 0, "", Looked})},
      {"TCCMAttsCDSEx", Detail<TCCMAttsCDSEx>(&TCCMCDS::qCCMATTS), "", {},
       Inserted(kAttachments, "EXT", {"DSIZE", Int, "檔案大小", 10, "##,###,##0", Calculated})},
      {"TPost1CDS", Top<TPost1CDS>(post), "pPost1", {}, {{"A1", Str(6), "縣市", 0, "", Required}}},
      {"TPost2CDS", Top<TPost2CDS>(post), "pPost2", {{"A1", kString}}, {{"A2", Str(6), "鄉鎮市區", 0, "", Required}}},
      {"TPost3CDS", Top<TPost3CDS>(post), "pPost3", {{"A1", kString}, {"A2", kString}},
       {{"A3", Str(16), "街、路", 0, "", Required}}},
      {"TPostLiCDS", Top<TPostLiCDS>(post), "pPostLi", {}, {{"B3", Str(8), "村里", 0, "", Required}}},
  };
  // A fresh owner per entry frees the case made by Detail before the next entry; SCOPED_TRACE tags
  // each failure with the class name, and both checks return a text of the differences that must
  // be empty.
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.label);
    QObject owner;
    TServerGenCDS* cds = l.make(&owner);
    EXPECT_EQ(ProviderDifferences(cds, l.provider, l.params), "");
    EXPECT_EQ(Differences(cds, l.rows), "");
  }
}

// Builds a case with the Ex pages detail and the plain attachments detail, as in the listing, but
// keeps the handles so their links and lookup can be inspected.
TEST(InspectionListings, PagesAndAttachmentsLinkToTheirCaseAndPagesLookUpTheirKindsName) {
  QObject owner;
  auto* cds = ui::create<TCCMCDS>(ccm());
  cds->setParent(&owner);
  auto* pages = ui::create<TCCMPageCDSEx>(static_cast<TBaseGenCDS*>(cds), cds->qCCMPage);
  auto* atts = ui::create<TCCMATTSCDS>(static_cast<TBaseGenCDS*>(cds), cds->qCCMATTS);
  const std::pair<data::TDataSetField*, TServerGenCDS*> details[] = {{cds->qCCMPage, pages}, {cds->qCCMATTS, atts}};
  for (const auto& [field, detail] : details) {
    SCOPED_TRACE(field->FieldName().toStdString());
    // Only fkData fields go to Links, so the lookup field of TCCMPageCDSEx takes no part; each
    // detail must link by exactly one pair, CCMID to CCMID.
    QList<data::TFieldDef> defs;
    for (data::TField* f : detail->ClientDataSet()->Fields())
      if (f->FieldKind() == data::fkData) defs << f->Def();
    EXPECT_EQ(field->Links(defs), (QList<std::pair<QString, QString>>{{QStringLiteral("CCMID"), QStringLiteral("CCMID")}}));
  }
  // The page's kind name is a lookup: the page's CCMCODEID is matched against CCMCODEID in
  // cdCCMCode, whose provider pCCMCodeEx serves the kKindNames rows, and CCMNAME is returned.
  EXPECT_EQ(pages->CCMPAGENAME->KeyFields(), QStringLiteral("CCMCODEID"));
  EXPECT_EQ(pages->CCMPAGENAME->LookupDataSet(), pages->cdCCMCode->ClientDataSet());
  EXPECT_EQ(pages->CCMPAGENAME->LookupKeyFields(), QStringLiteral("CCMCODEID"));
  EXPECT_EQ(pages->CCMPAGENAME->LookupResultField(), QStringLiteral("CCMNAME"));
  EXPECT_EQ(pages->cdCCMCode->ClientDataSet()->ProviderName(), QStringLiteral("pCCMCodeEx"));
}
