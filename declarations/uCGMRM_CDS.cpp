/*
 * Declares the fields, labels and server providers of the fire-prevention data sets, and the
 * calculated fields of their extended forms. The list, case, file, office and receipt sets name a
 * provider. The manager, drill and attachment sets name none; the case holds their rows in its
 * qCGMMan, qCGMFire2 and qCGMAtts fields. Each extended set hooks OnCalcFields to a CalcFields
 * that fills a calculated field from stored ones: the kind name from CGMKIND, or the shown file
 * size.
 */
#include "declarations/uCGMRM_CDS.h"

#include "declarations/uDeclKinds.h"
#include "lib/uFieldDecl.h"

using namespace data;

namespace {

// Turns the UTF-8 literals of labels and kind names into QString.
QString U(const char* s) { return QString::fromUtf8(s); }

// The date mask; the date-time mask below adds the time to it.
const QString kDateMask = QStringLiteral("yyyy/mm/dd");
const QString kDateTimeMask = QStringLiteral("yyyy/mm/dd hh:nn");

}  // namespace

void TCGMRMDataSnapConnection::InitServerName() { SetServerName(QStringLiteral("ICGMRM")); }

// Top-level sets take the connection; nested sets take their parent set and the dataset field that
// holds their rows.
TBaseCGMRMCDS::TBaseCGMRMCDS(TCGMRMDataSnapConnection* oCon) : TBaseGenCDS(oCon, nullptr) {}

TBaseCGMRMCDS::TBaseCGMRMCDS(TBaseGenCDS* aParent, TDataSetField* aDataSetField)
    : TBaseGenCDS(aParent, aDataSetField) {}

// The name of each kind bit, which KindNames combines for a whole kind value. FitKindNames counts
// the newlines of the result to size its label.
QString GetCGMKindName(int aKind) {
  static const TKindNames kNames = {
      {cgmManager, U("防火管理人")},     {cgmPlan, U("防護計畫")},
      {cgmDrill, U("自衛消防編組訓練")}, {cgmRetraining, U("防火管理人複訓")},
      {cgmConstruction, U("施工中防護計畫")}, {cgmDrillAdvance, U("事前自衛消防編組訓練")},
  };
  return KindNames(aKind, kNames);
}

void TCGMListCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCGMList"));
  // CGMID, 38 characters, is the key: required and hidden.
  CGMID = DeclareField<TStringField>(this, QStringLiteral("CGMID"), 38).Label(U("鍵號")).Key().Required().Hidden();
  CGMSTATUS = DeclareField<TStringField>(this, QStringLiteral("CGMSTATUS"), 6).Label(U("單況"));
  // CGMKIND holds the kind bits as a decimal; its readers take AsInteger.
  CGMKIND = DeclareField<TFMTBCDField>(this, QStringLiteral("CGMKIND")).Decimal(2).Label(U("申請類別"));
  CGADATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CGADATE"))
                .Label(U("申請日期")).Width(16).Format(kDateTimeMask);
  CGMNAME = DeclareField<TStringField>(this, QStringLiteral("CGMNAME"), 60).Label(U("場所名稱"));
  CGMADDR = DeclareField<TStringField>(this, QStringLiteral("CGMADDR"), 60).Label(U("場所地址"));
  CGMMAN = DeclareField<TStringField>(this, QStringLiteral("CGMMAN"), 8).Label(U("管理權人"));
  CGRDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CGRDATE"))
                .Label(U("收件日期")).Width(16).Format(kDateTimeMask);
  CGMMEMO = DeclareField<TMemoField>(this, QStringLiteral("CGMMEMO")).Label(U("案件說明")).Width(60);
  CGUSERID = DeclareField<TStringField>(this, QStringLiteral("CGUSERID"), 31).Hidden();
  CGMRESULT = DeclareField<TMemoField>(this, QStringLiteral("CGMRESULT")).Label(U("退件理由")).Width(10);
}

void TCGMCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCGM"));
  // The case is fetched by this parameter, which the editor sets from the list's key before it
  // opens the set.
  ParamCGMID = CreateStringParam(QStringLiteral("CGMID"), QString());
  CGMID = DeclareField<TStringField>(this, QStringLiteral("CGMID"), 38).Label(U("鍵號")).Key().Required().Hidden();
  CGMSTATUS = DeclareField<TStringField>(this, QStringLiteral("CGMSTATUS"), 6).Label(U("單況"));
  CGMKIND = DeclareField<TFMTBCDField>(this, QStringLiteral("CGMKIND")).Decimal(2).Label(U("申請類別"));
  CGADATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CGADATE"))
                .Label(U("申請日期")).Width(16).Format(kDateTimeMask);
  CGMNAME = DeclareField<TStringField>(this, QStringLiteral("CGMNAME"), 60).Label(U("場所名稱"));
  CGMADDR = DeclareField<TStringField>(this, QStringLiteral("CGMADDR"), 60).Label(U("場所地址"));
  CGMMAN = DeclareField<TStringField>(this, QStringLiteral("CGMMAN"), 8).Label(U("管理權人"));
  S203 = DeclareField<TStringField>(this, QStringLiteral("S203"), 3).Label(U("分隊")).Hidden();
  S203NAME = DeclareField<TStringField>(this, QStringLiteral("S203NAME"), 10).Label(U("分隊名稱")).NotSent();
  CGRDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CGRDATE"))
                .Label(U("收件日期")).Width(16).Format(kDateTimeMask);
  CGMMEMO = DeclareField<TMemoField>(this, QStringLiteral("CGMMEMO")).Label(U("案件說明")).Width(10);
  CGUSERID = DeclareField<TStringField>(this, QStringLiteral("CGUSERID"), 31).Hidden();
  FDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("FDATE"))
              .Label(U("防護計畫書製定日期")).Width(10).Format(kDateMask).Hidden();
  ISHISTORY = DeclareField<TFMTBCDField>(this, QStringLiteral("ISHISTORY")).Decimal(1).Label(U("已歸檔")).Hidden();
  NOTEEMAIL = DeclareField<TStringField>(this, QStringLiteral("NOTEEMAIL"), 60).Label(U("通知用email"));
  // These three dataset fields carry the nested manager, drill and attachment rows that the
  // editor's detail sets are made over.
  qCGMMan = DeclareField<TDataSetField>(this, QStringLiteral("qCGMMan"));
  qCGMFire2 = DeclareField<TDataSetField>(this, QStringLiteral("qCGMFire2"));
  qCGMAtts = DeclareField<TDataSetField>(this, QStringLiteral("qCGMAtts"));
}

void TCGMManCDS::DefineDataSet() {
  // Each nested set repeats CGMID as its required key.
  CGMID = DeclareField<TStringField>(this, QStringLiteral("CGMID"), 38).Label(U("鍵號")).Key().Required().Hidden();
  UDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("UDATE")).Label(U("任用日期")).Width(10).Format(kDateMask);
  UID = DeclareField<TStringField>(this, QStringLiteral("UID"), 10).Label(U("身分證號"));
  UNAME = DeclareField<TStringField>(this, QStringLiteral("UNAME"), 8).Label(U("姓名"));
  UJOBS = DeclareField<TStringField>(this, QStringLiteral("UJOBS"), 10).Label(U("職稱"));
  PASSDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("PASSDATE"))
                 .Label(U("證書日期")).Width(10).Format(kDateMask);
  TDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("TDATE")).Label(U("講習日期")).Width(10).Format(kDateMask);
  TOFFICE = DeclareField<TStringField>(this, QStringLiteral("TOFFICE"), 50).Label(U("講習機構"));
  PASSID = DeclareField<TStringField>(this, QStringLiteral("PASSID"), 25).Label(U("證書文號"));
  EMAIL = DeclareField<TStringField>(this, QStringLiteral("EMAIL"), 60).Label(U("電子郵件"));
}

void TCGMFire2CDS::DefineDataSet() {
  CGMID = DeclareField<TStringField>(this, QStringLiteral("CGMID"), 38).Label(U("鍵號")).Key().Required().Hidden();
  // TYEAR shows four digits through the 0000 format.
  TYEAR = DeclareField<TIntegerField>(this, QStringLiteral("TYEAR")).Label(U("年度")).Width(4).Format(QStringLiteral("0000")).Required();
  TSEQ = DeclareField<TStringField>(this, QStringLiteral("TSEQ"), 6).Label(U("期別")).Required();
  TDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("TDATE"))
              .Label(U("組訓日期")).Width(10).Format(kDateMask).Required();
  TKIND = DeclareField<TStringField>(this, QStringLiteral("TKIND"), 12).Label(U("內容"));
  MKIND = DeclareField<TStringField>(this, QStringLiteral("MKIND"), 16).Label(U("種類"));
  MANS = DeclareField<TFMTBCDField>(this, QStringLiteral("MANS")).Decimal(3).Label(U("人數"));
  // MANSUP and CARSUP are one-digit decimals that the editor binds to check boxes.
  MANSUP = DeclareField<TFMTBCDField>(this, QStringLiteral("MANSUP")).Decimal(1).Label(U("派員指導"));
  CARSUP = DeclareField<TFMTBCDField>(this, QStringLiteral("CARSUP")).Decimal(1).Label(U("消防車支援"));
}

void TCGMAttsCDS::DefineDataSet() {
  CGMATTSGUID = DeclareField<TStringField>(this, QStringLiteral("CGMATTSGUID"), 38)
                    .Label(U("鍵值")).Key().Required().Hidden();
  CGMID = DeclareField<TStringField>(this, QStringLiteral("CGMID"), 38).Label(U("父鍵值")).Hidden();
  CGMATTSNAME = DeclareField<TStringField>(this, QStringLiteral("CGMATTSNAME"), 60).Label(U("附件名稱"));
  // CGMFILESIZE and YSIZE are hidden; CGMATTSSIZE in the extended set shows one of the two.
  CGMFILESIZE = DeclareField<TIntegerField>(this, QStringLiteral("CGMFILESIZE"))
                    .Label(U("檔案大小")).Width(11).Format(QStringLiteral("###,###,##0")).NotSent().Hidden();
  YSIZE = DeclareField<TIntegerField>(this, QStringLiteral("YSIZE")).Width(10).NotSent().Hidden();
}

void TCGMFilesCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCGMFiles"));
  // The blob set has a key parameter of its own, besides its link to the attachment list.
  ParamCGMATTSGUID = CreateStringParam(QStringLiteral("CGMATTSGUID"), QString());
  CGMATTSGUID = DeclareField<TStringField>(this, QStringLiteral("CGMATTSGUID"), 38).Key().Required();
  CGMFILE = DeclareField<TBlobField>(this, QStringLiteral("CGMFILE")).Width(10);
}

void TFireTrainOfficeCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pFireTrainOffice"));
  FIRETRAINOFFICE = DeclareField<TStringField>(this, QStringLiteral("FIRETRAINOFFICE"), 50).Label(U("講習機構")).Required();
}

void TCGRCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pCGR"));
  // The receipt set is fetched by the case's CGMID.
  ParamCGMID = CreateStringParam(QStringLiteral("CGMID"), QString());
  CGRNO = DeclareField<TFMTBCDField>(this, QStringLiteral("CGRNO")).Decimal(7).Required();
  USERNAME = DeclareField<TStringField>(this, QStringLiteral("USERNAME"), 8);
  CGADATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CGADATE")).Width(34);
  CGRDATE = DeclareField<TSQLTimeStampField>(this, QStringLiteral("CGRDATE")).Width(34);
  S203NAME = DeclareField<TStringField>(this, QStringLiteral("S203NAME"), 10);
}

// --- extensions ---------------------------------------------------------------------------------

void TCGMListCDSEx::AfterConstruction() {
  TCGMListCDS::AfterConstruction();
  // The list adds its kind-name field after construction. The case set adds its own field in
  // AfterConstruction but hooks OnCalcFields in DefineDataSet. Both fill the field in CalcFields.
  CGMKINDNAME = AddKindNameField(this, CGMKIND, QStringLiteral("CGMKINDNAME"), 60, 20);
  ClientDataSet()->OnCalcFields = [this](TClientDataSet* ds) { CalcFields(ds); };
}

// For example, a CGMKIND holding cgmManager alone gives 防火管理人.
void TCGMListCDSEx::CalcFields(TClientDataSet*) { CGMKINDNAME->SetAsString(GetCGMKindName(CGMKIND->AsInteger())); }

void TCGMCDSEx::DefineDataSet() {
  TCGMCDS::DefineDataSet();
  ClientDataSet()->OnCalcFields = [this](TClientDataSet* ds) { CalcFields(ds); };
}

void TCGMCDSEx::AfterConstruction() {
  TCGMCDS::AfterConstruction();
  CGMKINDNAME = AddKindNameField(this, CGMKIND, QStringLiteral("CGMKINDNAME"), 60, 16);
}

void TCGMCDSEx::CalcFields(TClientDataSet*) { CGMKINDNAME->SetAsString(GetCGMKindName(CGMKIND->AsInteger())); }

void TCGMAttsCDSEx::DefineDataSet() {
  TCGMAttsCDS::DefineDataSet();
  CGMATTSSIZE = NewIntegerField(QStringLiteral("CGMATTSSIZE"), U("檔案大小"), QStringLiteral("##,###,##0"), 10, nullptr);
  ClientDataSet()->OnCalcFields = [this](TClientDataSet* ds) { CalcFields(ds); };
}

// Shows CGMFILESIZE when it is above zero and YSIZE otherwise. For example, CGMFILESIZE 0 with
// YSIZE 2048 shows 2048.
void TCGMAttsCDSEx::CalcFields(TClientDataSet*) {
  if (CGMFILESIZE->AsInteger() > 0)
    CGMATTSSIZE->SetValue(CGMFILESIZE->Value());
  else
    CGMATTSSIZE->SetValue(YSIZE->Value());
}
