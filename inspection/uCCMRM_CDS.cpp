/*
 * Declares the fields and parameters of every inspection data set, each in its own DefineDataSet,
 * through small helpers that fix a field kind's width, mask and precision and return a declaration
 * the caller chains Label, Width, Key, Required, Hidden and NotSent onto. A top-level data set
 * names its provider and creates its parameters before its fields. The pages and attachment rows
 * name no provider, because their rows come through the case's qCCMPage and qCCMATTS fields. The
 * two Ex classes run their base definition first and then add a looked-up kind name or a
 * calculated size.
 */
#include "inspection/uCCMRM_CDS.h"

#include "lib/uFieldDecl.h"

#include <algorithm>

using namespace data;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// yyyy/mm/dd has 10 characters and yyyy/mm/dd hh:nn has 16, the widths Date and DateTime set
// below.
const QString kDateMask = QStringLiteral("yyyy/mm/dd");
const QString kDateTimeMask = QStringLiteral("yyyy/mm/dd hh:nn");

// Field names are plain ASCII, so fromLatin1 is enough; the labels go through U because they are
// UTF-8 literals.
TFieldDecl<TStringField> Text(TServerGenCDS* aCDS, const char* aName, int aSize) {
  return DeclareField<TStringField>(aCDS, QString::fromLatin1(aName), aSize);
}
// aDigits is the precision and aScale the digits after the point, so AREA's (10, 3) holds 7
// integer digits and 3 decimals, and a scale of 0 gives whole numbers.
TFieldDecl<TFMTBCDField> Decimal(TServerGenCDS* aCDS, const char* aName, int aDigits, int aScale = 0) {
  return DeclareField<TFMTBCDField>(aCDS, QString::fromLatin1(aName)).Decimal(aDigits, aScale);
}
TFieldDecl<TSQLTimeStampField> Date(TServerGenCDS* aCDS, const char* aName) {
  return DeclareField<TSQLTimeStampField>(aCDS, QString::fromLatin1(aName)).Width(10).Format(kDateMask);
}
TFieldDecl<TSQLTimeStampField> DateTime(TServerGenCDS* aCDS, const char* aName) {
  return DeclareField<TSQLTimeStampField>(aCDS, QString::fromLatin1(aName)).Width(16).Format(kDateTimeMask);
}
TFieldDecl<TMemoField> Memo(TServerGenCDS* aCDS, const char* aName) {
  return DeclareField<TMemoField>(aCDS, QString::fromLatin1(aName));
}
TFieldDecl<TBlobField> Blob(TServerGenCDS* aCDS, const char* aName) {
  return DeclareField<TBlobField>(aCDS, QString::fromLatin1(aName)).Width(10);
}
// A 38-character key: in-key, required, hidden.
TFieldDecl<TStringField> Key(TServerGenCDS* aCDS, const char* aName) {
  // Every key made here has the same size, 38, as the case, page and file identifiers declared
  // elsewhere with Text(..., 38).
  return Text(aCDS, aName, 38).Key().Required().Hidden();
}

}  // namespace

void TCCMRMDataSnapConnection::InitServerName() { SetServerName(QStringLiteral("ICCMRM")); }

TBaseCCMRMCDS::TBaseCCMRMCDS(TCCMRMDataSnapConnection* aConnection) : TBaseGenCDS(aConnection, nullptr) {}

TBaseCCMRMCDS::TBaseCCMRMCDS(TBaseGenCDS* aCDS) : TBaseGenCDS(aCDS) {}

TBaseCCMRMCDS::TBaseCCMRMCDS(TBaseGenCDS* aParent, TDataSetField* aDataSetField)
    : TBaseGenCDS(aParent, aDataSetField) {}

// The provider and parameter come first, then the case fields; the two dataset fields last carry
// the nested page and attachment rows.
void TCCMCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCM"));
  ParamCCMID = CreateStringParam(QStringLiteral("CCMID"), QString());
  USERCCMID = Text(this, "USERCCMID", 10).Label(U("自定編號"));
  CCMID = Key(this, "CCMID");
  MID = Text(this, "MID", 13).Label(U("證號"));
  MNAME = Text(this, "MNAME", 40).Label(U("姓名")).Width(8);
  MBIRTHDAY = Date(this, "MBIRTHDAY").Label(U("出生日期"));
  MBORN = Text(this, "MBORN", 10).Label(U("出 生 地"));
  MCADDR = Text(this, "MCADDR", 60).Label(U("通 訊 處"));
  MHADDR = Text(this, "MHADDR", 60).Label(U("戶 籍 地"));
  MTEL = Text(this, "MTEL", 20).Label(U("電    話"));
  MEMAIL = Text(this, "MEMAIL", 30).Label(U(" E-Mail "));
  // MISMAIL is a one-character flag, like M1ED and M2ED below.
  MISMAIL = Text(this, "MISMAIL", 1).Label(U("通知案件進度"));
  MMOBIL = Text(this, "MMOBIL", 12).Label(U("行動電話"));
  SBMNAME = Text(this, "SBMNAME", 60).Label(U("場所名稱"));
  SBMADDR = Text(this, "SBMADDR", 100).Label(U("地    址"));
  BUFLOOR = Decimal(this, "BUFLOOR", 3).Label(U("樓 層 別地上")).Width(3).Format(QStringLiteral("##0"));
  BDFLOOR = Decimal(this, "BDFLOOR", 3).Label(U("/地下")).Width(3).Format(QStringLiteral("##0"));
  CCMFLOOR = Text(this, "CCMFLOOR", 30).Label(U("申報場所樓層別"));
  USELIC = Text(this, "USELIC", 25).Label(U("使照字號"));
  AREA = Decimal(this, "AREA", 10, 3).Label(U("樓地板面積合計"));
  USENAME = Text(this, "USENAME", 60).Label(U("使照用途"));
  USEREAL = Text(this, "USEREAL", 60).Label(U("實際用途"));
  IDNO = Text(this, "IDNO", 30).Label(U("營登、商登或公司登記證"));
  SKIND = Text(this, "SKIND", 10).Label(U("構造"));
  IYEAR = Decimal(this, "IYEAR", 4).Label(U("申報年度")).Width(4);
  ISEQ = Text(this, "ISEQ", 6).Label(U("期別"));
  BDATE = Date(this, "BDATE").Label(U("檢修日期"));
  EDATE = Date(this, "EDATE").Label(U("至"));
  STATUS = Text(this, "STATUS", 6).Label(U("檢修結果"));
  FMETHOD = Memo(this, "FMETHOD").Label(U("案件說明")).Width(60);
  S103 = Text(this, "S103", 3).Label(U("申報分隊"));
  IBSTATUS = Text(this, "IBSTATUS", 6).Hidden();
  // kCCMUserIdSize is shared with the list's IBUSERID and the common pages' USERID, so all three
  // keep one size.
  IBUSERID = Text(this, "IBUSERID", kCCMUserIdSize).Hidden();
  IBRESULT = Memo(this, "IBRESULT").Label(U("受理結果")).Width(10);
  M1ED = Text(this, "M1ED", 1).Hidden();
  M2ED = Text(this, "M2ED", 1).Hidden();
  USERID = Text(this, "USERID", 10);
  // Declared NotSent like the other display-only names, so only USERID is sent with changes.
  USERNAME = Text(this, "USERNAME", 8).NotSent();
  CDATE = DateTime(this, "CDATE").Label(U("申報日期"));
  ADATE = DateTime(this, "ADATE").Label(U("受理日期"));
  USERMAN = Text(this, "USERMAN", 8).Label(U("案件聯絡人"));
  USERTEL = Text(this, "USERTEL", 18).Label(U("電話"));
  ISHISTORY = Decimal(this, "ISHISTORY", 1).Label(U("已歸檔")).Hidden();
  MCIDKIND = Text(this, "MCIDKIND", 8).Label(U("證別"));
  MSEX = Text(this, "MSEX", 2).Label(U("性別"));
  USERMEMO = Memo(this, "USERMEMO").Label(U("使用者說明")).Width(60);
  ISSIM3 = Decimal(this, "ISSIM3", 1);
  qCCMPage = DeclareField<TDataSetField>(this, QStringLiteral("qCCMPage"));
  qCCMATTS = DeclareField<TDataSetField>(this, QStringLiteral("qCCMATTS"));
}

void TCCMPageCDS::DefineDataSet() {
  // Both keys are Required, so every page row must carry its case and its kind before it can be
  // posted.
  CCMID = Text(this, "CCMID", 38).Required().Hidden();
  CCMCODEID = Decimal(this, "CCMCODEID", 2).Required().Hidden();
  CCMDATA = Memo(this, "CCMDATA").Width(10).Hidden();
  CCMPAGEGUID = Key(this, "CCMPAGEGUID").Label(U("鍵值"));
  CCMPAGENOTE = Text(this, "CCMPAGENOTE", 30).Label(U("區域-類型"));
  // CCMDISP and CCMSUBDISP are NotSent, so ordering values read with the rows are never written
  // back.
  CCMDISP = Decimal(this, "CCMDISP", 3).NotSent().Hidden();
  CCMSUBDISP = Decimal(this, "CCMSUBDISP", 1).NotSent().Hidden();
}

void TCCMATTSCDS::DefineDataSet() {
  CCMATTSID = Key(this, "CCMATTSID").Label(U("檔號編號"));
  CCMID = Text(this, "CCMID", 38).Label(U("檢修案號")).Hidden();
  CCMSEQ = Decimal(this, "CCMSEQ", 4).Label(U("序號")).Hidden();
  CCMATTSKIND = Text(this, "CCMATTSKIND", 2).Label(U("附件類別")).Hidden();
  FILENAME = Text(this, "FILENAME", 40).Label(U("檔名"));
  EXT = Text(this, "EXT", 10).Label(U("副檔名")).Width(6);
  // The sizes are NotSent; TCCMAttsCDSEx derives DSIZE from them.
  XSIZE = Decimal(this, "XSIZE", 10).NotSent().Hidden();
  YSIZE = Decimal(this, "YSIZE", 10).NotSent().Hidden();
}

// Each person and the company appear twice: a hidden identifier and a visible NotSent name, so
// only the identifiers are sent with changes.
void TCCMListCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCMList"));
  USERCCMID = Text(this, "USERCCMID", 10).Label(U("自定編號"));
  CCMID = Key(this, "CCMID").Label(U("案件編號"));
  IBSTATUS = Text(this, "IBSTATUS", 6).Label(U("案件狀態"));
  IYEAR = Decimal(this, "IYEAR", 4).Label(U("申報年度"));
  ISEQ = Text(this, "ISEQ", 6).Label(U("期別"));
  MNAME = Text(this, "MNAME", 40).Label(U("管理權人")).Width(8);
  SBMNAME = Text(this, "SBMNAME", 60).Label(U("場所名稱"));
  SBMADDR = Text(this, "SBMADDR", 100).Label(U("場所地址"));
  S103NAME = Text(this, "S103NAME", 10).Label(U("申報分隊")).NotSent();
  STATUS = Text(this, "STATUS", 6).Label(U("檢修結果"));
  FMETHOD = Memo(this, "FMETHOD").Label(U("改善措施")).Width(60);
  BUFLOOR = Decimal(this, "BUFLOOR", 3).Label(U("地上樓層")).Width(3).Format(QStringLiteral("##0"));
  BDFLOOR = Decimal(this, "BDFLOOR", 3).Label(U("地下樓層")).Width(3).Format(QStringLiteral("##0"));
  CCMFLOOR = Text(this, "CCMFLOOR", 30).Label(U("申報場所樓層別"));
  CDATE = DateTime(this, "CDATE").Label(U("申報日期"));
  ADATE = DateTime(this, "ADATE").Label(U("受理日期"));
  IBRESULT = Memo(this, "IBRESULT").Label(U("受理結果")).Width(40);
  IBSUBUSERID = Text(this, "IBSUBUSERID", 10).Label(U("助理")).Hidden();
  IBSUBUSERNAME = Text(this, "IBSUBUSERNAME", 8).Label(U("助理")).NotSent();
  IBUSERID = Text(this, "IBUSERID", kCCMUserIdSize).Label(U("專技人員")).Hidden();
  IBUSERNAME = Text(this, "IBUSERNAME", 8).Label(U("專技人員")).NotSent();
  IBCOMPID = Text(this, "IBCOMPID", 8).Label(U("檢修公司")).Hidden();
  IBCOMPNAME = Text(this, "IBCOMPNAME", 40).Label(U("檢修公司")).NotSent();
  USERNAME = Text(this, "USERNAME", 8).Label(U("承辦人員")).NotSent();
  USERID = Text(this, "USERID", 10).Label(U("承辦人員")).Hidden();
  M1ED = Text(this, "M1ED", 1).Label(U("承辦人員簽章")).Hidden();
  M2ED = Text(this, "M2ED", 1).Label(U("專技人員簽章")).Hidden();
}

// One field list for both file providers; the subclasses differ only in the provider name passed
// here.
void TCCMFilesCDS::DefineFiles(const QString& aProvider) {
  ClientDataSet()->SetProviderName(aProvider);
  ParamCCMGUID = CreateStringParam(QStringLiteral("CCMGUID"), QString());
  // CCMGUID is the key and is Required, and ParamCCMGUID selects the row to fetch.
  CCMGUID = Text(this, "CCMGUID", 38).Key().Required();
  CCMFILE = Blob(this, "CCMFILE");
  CCMM1SIG = Blob(this, "CCMM1SIG");
  CCMM2SIG = Blob(this, "CCMM2SIG");
  CCMM3SIG = Blob(this, "CCMM3SIG");
}

void TCCMFilesCDS::DefineDataSet() { DefineFiles(QStringLiteral("pCCMFiles")); }

void T_CCMFilesCDS::DefineDataSet() { DefineFiles(QStringLiteral("p_CCMFiles")); }

void TCCMCodeExCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCMCodeEx"));
  CCMCODEID = Decimal(this, "CCMCODEID", 2).Required();
  CCMNAME = Text(this, "CCMNAME", 40).Label(U("概要表"));
}

void TCCMAttsKindCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCMAttsKind"));
  CCMATTSKIND = Text(this, "CCMATTSKIND", 2).Label(U("類別")).Required();
  CCMATTSKINDNAME = Text(this, "CCMATTSKINDNAME", 10).Label(U("附件類別"));
}

void TCCMHistoryCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCMHistory"));
  ParamCCMID = CreateStringParam(QStringLiteral("CCMID"), QString());
  // The parameter is fixed-character rather than the default string type, matching the
  // 38-character CCMID key.
  ParamCCMID->SetDataType(TParamDataType::ftFixedChar);
  CCMID = Key(this, "CCMID");
  // CCMID and BACKDATE both carry Key, so a case's records are told apart by their return date.
  BACKDATE = DateTime(this, "BACKDATE").Label(U("退件日期")).Key().Required();
  SENDDATE = DateTime(this, "SENDDATE").Label(U("申報日期")).Required();
  BACKUSER = Text(this, "BACKUSER", 8).Label(U("退件人員"));
  BACKMEMO = Memo(this, "BACKMEMO").Label(U("退件理由")).Width(40);
}

void TCCMCodeCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCMCode"));
  CCMCODEID = Decimal(this, "CCMCODEID", 2).Label(U("編號")).Required().Hidden();
  CCMNAME = Text(this, "CCMNAME", 40).Label(U("表名")).Width(50);
  CCMDISP = Decimal(this, "CCMDISP", 3).Label(U("序號")).Hidden();
  CCMSUBDISP = Decimal(this, "CCMSUBDISP", 1).Label(U("子序號")).Hidden();
  // Precision 3 with scale 2 allows values up to 9.99, shown with two decimals both in display and
  // while editing.
  CCMVER = Decimal(this, "CCMVER", 3, 2).Label(U("版本")).Format(QStringLiteral("0.00")).EditFormat(QStringLiteral("0.00"));
  CCMDATE = Date(this, "CCMDATE").Label(U("更新日期"));
  CCMMEMO = Memo(this, "CCMMEMO").Label(U("備註")).Width(30);
}

void TCCMCodeUserCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCMCodeUser"));
  // The kind is chosen by an integer parameter, starting at 0, rather than a string one.
  ParamCCMCODEID = CreateIntegerParam(QStringLiteral("CCMCODEID"), 0);
  PAGEGUID = Key(this, "PAGEGUID");
  CCMCODEID = Decimal(this, "CCMCODEID", 2).Hidden();
  USERID = Text(this, "USERID", kCCMUserIdSize).Hidden();
  PAGENAME = Text(this, "PAGENAME", 60).Label(U("自定頁面"));
  UDATE = Date(this, "UDATE").Label(U("更新日期")).NotSent().Hidden();
}

void TCCMCodePageCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCCMCodePage"));
  ParamPAGEGUID = CreateStringParam(QStringLiteral("PAGEGUID"), QString());
  PAGEGUID = Text(this, "PAGEGUID", 38).Key().Required();
  PAGEDATA = Memo(this, "PAGEDATA").Width(10);
}

void TCCMPageCDSEx::DefineDataSet() {
  // The base fields come first because the lookup below refers to CCMCODEID.
  TCCMPageCDS::DefineDataSet();
  // The cast selects the constructor that puts the kind names on this data set's connection and
  // makes this data set their owner.
  cdCCMCode = ui::create<TCCMCodeExCDS>(static_cast<TBaseGenCDS*>(this));
  // Matches the page's CCMCODEID against the catalogue's CCMCODEID and shows that row's CCMNAME; a
  // page with kind 3 shows the name of catalogue row 3.
  CCMPAGENAME = NewLookupField(cdCCMCode, CCMCODEID, cdCCMCode->CCMCODEID, cdCCMCode->CCMNAME);
  // Opening the names before the pages gives the lookup rows on the first fetch, and the Active
  // check keeps a reopening of the pages from fetching the names again.
  ClientDataSet()->BeforeOpen = [this](TClientDataSet*) {
    if (!cdCCMCode->Active()) cdCCMCode->Open();
  };
}

void TCCMAttsCDSEx::DefineDataSet() {
  TCCMATTSCDS::DefineDataSet();
  // Passing EXT places the calculated field right after it; the mask shows thousands separators,
  // so 1234567 reads 1,234,567.
  DSize = NewIntegerField(QStringLiteral("DSIZE"), U("檔案大小"), QStringLiteral("##,###,##0"), 10, EXT);
  ClientDataSet()->OnCalcFields = [this](TClientDataSet* ds) { CalcFields(ds); };
}

void TCCMAttsCDSEx::CalcFields(TClientDataSet*) {
  // The larger of the two stored sizes; XSIZE 2048 with YSIZE 4096 gives 4096.
  DSize->SetAsLargeInt(std::max(XSIZE->AsLargeInt(), YSIZE->AsLargeInt()));
}
