/*
 * Defines the hazardous-materials data sets against the ICHMRM server. Each DefineDataSet names
 * its provider, creates its key parameter and declares fields with labels, widths and display
 * masks. The supervisor and attachment sets name no provider, because their rows arrive nested in
 * the case's qCHMMan and qCHMAtts fields. The archive blob set reuses the live one's fields. The
 * extension classes add a calculated CHMKINDNAME, refreshed for each row from the CHMKIND bits
 * through GetCHMKindName.
 */
#include "declarations/uCHMRM_CDS.h"

#include "declarations/uDeclKinds.h"
#include "lib/uFieldDecl.h"

using namespace data;

namespace {

// Turns the UTF-8 literals of labels and kind names into QString.
QString U(const char* s) { return QString::fromUtf8(s); }

// A date-only mask for single dates; the next one adds hours and minutes and is used for the
// application and receipt times.
const QString kDateMask = QStringLiteral("yyyy/mm/dd");
const QString kDateTimeMask = QStringLiteral("yyyy/mm/dd hh:nn");

}  // namespace

void TCHMRMDataSnapConnection::InitServerName() { SetServerName(QStringLiteral("ICHMRM")); }

// Connection-bound, with no data set field, so the set fetches through its own provider.
TBaseCHMRMCDS::TBaseCHMRMCDS(TCHMRMDataSnapConnection* oCon) : TBaseGenCDS(oCon, nullptr) {}

TBaseCHMRMCDS::TBaseCHMRMCDS(TBaseGenCDS* aParent, TDataSetField* aDataSetField)
    : TBaseGenCDS(aParent, aDataSetField) {}

QString GetCHMKindName(int aKind) {
  // Built once, on the first call; it maps each of the seven bits to its name, and KindNames
  // builds the text from the bits set in aKind.
  static const TKindNames kNames = {
      {chmSupervisor, U("保安監督人")},   {chmPlan, U("防災計畫")},
      {chmDrill, U("編組訓練")},          {chmSelfCheck, U("自主檢查")},
      {chmRetraining, U("保安監督人複訓")}, {chmConstruction, U("施工中防護計畫")},
      {chmDrillAdvance, U("事前編組訓練")},
  };
  return KindNames(aKind, kNames);
}

void TCHMListCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCHMList"));
  // A 38-character key, marked Key and Required, and Hidden so it stays out of the grid.
  CHMID = DeclareField<TStringField>(this, QStringLiteral("CHMID"), 38).Label(U("鍵號")).Key().Required().Hidden();
  CHMSTATUS = DeclareField<TStringField>(this, QStringLiteral("CHMSTATUS"), 6).Label(U("單況"));
  // Stored as a 3-digit decimal, but read with AsInteger wherever the bits are tested.
  CHMKIND = DeclareField<TFMTBCDField>(this, QStringLiteral("CHMKIND")).Decimal(3).Label(U("申請類別"));
  CHADATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CHADATE"))
                .Label(U("申請日期")).Width(16).Format(kDateTimeMask);
  CHMNAME = DeclareField<TStringField>(this, QStringLiteral("CHMNAME"), 60).Label(U("場所名稱"));
  CHMADDR = DeclareField<TStringField>(this, QStringLiteral("CHMADDR"), 60).Label(U("場所地址"));
  CHMMAN = DeclareField<TStringField>(this, QStringLiteral("CHMMAN"), 8).Label(U("管理權人"));
  CHRDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CHRDATE"))
                .Label(U("收件日期")).Width(16).Format(kDateTimeMask);
  CHMMEMO = DeclareField<TMemoField>(this, QStringLiteral("CHMMEMO")).Label(U("案件說明")).Width(60);
  CGUSERID = DeclareField<TStringField>(this, QStringLiteral("CGUSERID"), 31).Hidden();
  CHMRESULT = DeclareField<TMemoField>(this, QStringLiteral("CHMRESULT")).Label(U("退件理由")).Width(10);
}

void TCHMCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCHM"));
  // Starts empty; the editor sets it from the window's list before Open.
  ParamCHMID = CreateStringParam(QStringLiteral("CHMID"), QString());
  CHMID = DeclareField<TStringField>(this, QStringLiteral("CHMID"), 38).Label(U("鍵號")).Key().Required().Hidden();
  CHMSTATUS = DeclareField<TStringField>(this, QStringLiteral("CHMSTATUS"), 6).Label(U("單況"));
  CHMKIND = DeclareField<TFMTBCDField>(this, QStringLiteral("CHMKIND")).Decimal(3).Label(U("申請類別"));
  CHADATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CHADATE"))
                .Label(U("申請日期")).Width(16).Format(kDateTimeMask);
  CHMNAME = DeclareField<TStringField>(this, QStringLiteral("CHMNAME"), 60).Label(U("場所名稱"));
  CHMADDR = DeclareField<TStringField>(this, QStringLiteral("CHMADDR"), 60).Label(U("場所地址"));
  CHMMAN = DeclareField<TStringField>(this, QStringLiteral("CHMMAN"), 8).Label(U("管理權人"));
  // The hidden squad code; S203NAME holds the visible name, which the editor sets whenever S203
  // changes.
  S203 = DeclareField<TStringField>(this, QStringLiteral("S203"), 3).Label(U("分隊")).Hidden();
  S203NAME = DeclareField<TStringField>(this, QStringLiteral("S203NAME"), 10).Label(U("分隊名稱"));
  CHRDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CHRDATE"))
                .Label(U("收件日期")).Width(16).Format(kDateTimeMask);
  CHMMEMO = DeclareField<TMemoField>(this, QStringLiteral("CHMMEMO")).Label(U("案件說明")).Width(10);
  CGUSERID = DeclareField<TStringField>(this, QStringLiteral("CGUSERID"), 31).Hidden();
  FDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("FDATE")).Label(U("計畫日期")).Width(10).Format(kDateMask);
  LYEAR = DeclareField<TFMTBCDField>(this, QStringLiteral("LYEAR")).Decimal(4).Label(U("年度"));
  TDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("TDATE")).Label(U("組訓日期")).Width(10).Format(kDateMask);
  LSEQ = DeclareField<TStringField>(this, QStringLiteral("LSEQ"), 6).Label(U("期別"));
  SDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("SDATE")).Label(U("自主檢查")).Width(10).Format(kDateMask);
  LMONTH = DeclareField<TStringField>(this, QStringLiteral("LMONTH"), 2).Label(U("月份"));
  // A value of 1 marks an archived case, and the editor then reads attachments from the archive
  // provider.
  ISHISTORY = DeclareField<TFMTBCDField>(this, QStringLiteral("ISHISTORY")).Decimal(1).Label(U("已歸檔")).Hidden();
  // Nested data sets: their rows come with the case and are read through TCHMManCDS and
  // TCHMAttsCDS.
  qCHMMan = DeclareField<TDataSetField>(this, QStringLiteral("qCHMMan"));
  qCHMAtts = DeclareField<TDataSetField>(this, QStringLiteral("qCHMAtts"));
}

void TCHMManCDS::DefineDataSet() {
  // No provider is set, because the rows come from the parent's qCHMMan.
  CHMID = DeclareField<TStringField>(this, QStringLiteral("CHMID"), 38).Label(U("鍵號")).Key().Required().Hidden();
  UDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("UDATE")).Label(U("任用日期")).Width(10).Format(kDateMask);
  UID = DeclareField<TStringField>(this, QStringLiteral("UID"), 10).Label(U("身分證號"));
  UNAME = DeclareField<TStringField>(this, QStringLiteral("UNAME"), 8).Label(U("姓名"));
  UJOBS = DeclareField<TStringField>(this, QStringLiteral("UJOBS"), 10).Label(U("職稱"));
  PASSDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("PASSDATE"))
                 .Label(U("證書日期")).Width(10).Format(kDateMask);
  PASSID = DeclareField<TStringField>(this, QStringLiteral("PASSID"), 25).Label(U("證書文號"));
  EMAIL = DeclareField<TStringField>(this, QStringLiteral("EMAIL"), 60).Label(U("電子郵件"));
  TEL = DeclareField<TStringField>(this, QStringLiteral("TEL"), 14).Label(U("聯絡電話"));
  ADDR = DeclareField<TStringField>(this, QStringLiteral("ADDR"), 60).Label(U("聯絡地址"));
}

void TCHMAttsCDS::DefineDataSet() {
  CHMATTSGUID = DeclareField<TStringField>(this, QStringLiteral("CHMATTSGUID"), 38)
                    .Label(U("鍵值")).Key().Required().Hidden();
  CHMID = DeclareField<TStringField>(this, QStringLiteral("CHMID"), 38).Label(U("父鍵值")).Hidden();
  CHMATTSNAME = DeclareField<TStringField>(this, QStringLiteral("CHMATTSNAME"), 60).Label(U("附件名稱"));
  // NotSent keeps the size out of the updates that are applied.
  CHMFILESIZE = DeclareField<TIntegerField>(this, QStringLiteral("CHMFILESIZE"))
                    .Label(U("檔案大小")).Width(11).Format(QStringLiteral("###,###,##0")).NotSent();
}

void TCHMFilesCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCHMFiles"));
  ParamCHMATTSGUID = CreateStringParam(QStringLiteral("CHMATTSGUID"), QString());
  // The editor's master link matches this field to the current attachment's CHMATTSGUID.
  CHMATTSGUID = DeclareField<TStringField>(this, QStringLiteral("CHMATTSGUID"), 38).Key().Required();
  CHMFILE = DeclareField<TBlobField>(this, QStringLiteral("CHMFILE")).Width(10);
}

void TH_CHMFilesCDS::DefineDataSet() {
  // The base runs first and sets pCHMFiles, which the next line replaces; the parameter and the
  // fields stay the same.
  TCHMFilesCDS::DefineDataSet();
  ClientDataSet()->SetProviderName(QStringLiteral("pH_CHMFiles"));
}

void TCHRCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCHR"));
  ParamCHMID = CreateStringParam(QStringLiteral("CHMID"), QString());
  // The receipt number, up to 7 digits, is required in any returned row.
  CHRNO = DeclareField<TFMTBCDField>(this, QStringLiteral("CHRNO")).Decimal(7).Required();
  USERNAME = DeclareField<TStringField>(this, QStringLiteral("USERNAME"), 8);
  CHADATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CHADATE")).Width(34);
  CHRDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CHRDATE")).Width(34);
  S203NAME = DeclareField<TStringField>(this, QStringLiteral("S203NAME"), 10);
}

// --- extensions ---------------------------------------------------------------------------------

void TCHMListCDSEx::AfterConstruction() {
  // The base runs first; AddKindNameField is then handed CHMKIND, so that field must already
  // exist.
  TCHMListCDS::AfterConstruction();
  CHMKINDNAME = AddKindNameField(this, CHMKIND, QStringLiteral("CHMKINDNAME"), 100, 14);
  ClientDataSet()->OnCalcFields = [this](TClientDataSet* ds) { CalcFields(ds); };
}

// Runs for each row being calculated; a row whose plan and drill bits are both set shows both
// names.
void TCHMListCDSEx::CalcFields(TClientDataSet*) { CHMKINDNAME->SetAsString(GetCHMKindName(CHMKIND->AsInteger())); }

void TCHMCDSEx::DefineDataSet() {
  TCHMCDS::DefineDataSet();
  // Added after the base fields, so CHMKIND is already there to pass.
  CHMKINDNAME = AddKindNameField(this, CHMKIND, QStringLiteral("CHMKINDNAME"), 100, 16);
  ClientDataSet()->OnCalcFields = [this](TClientDataSet* ds) { CalcFields(ds); };
}

void TCHMCDSEx::CalcFields(TClientDataSet*) { CHMKINDNAME->SetAsString(GetCHMKindName(CHMKIND->AsInteger())); }
