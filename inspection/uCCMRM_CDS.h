#pragma once
// The data sets of the inspection declarations, served by the remote data module "ICCMRM":
// the connection, one case with its nested pages and attachment rows, the case list, the
// attachment contents (and those of archived cases), the page catalogue and kind names, the
// attachment kinds, the return history, the user's stored common pages, the squads; and the
// two extensions the case editor uses (the page kind's name looked up, the attachment's size).
//
// Every data set is made two-phase: ui::create<TCCMListCDS>(oCon) (owned by the connection),
// ui::create<TCCMPageCDS>(caseCDS, caseCDS->qCCMPage) for the nested details. Fields and
// parameters are public members named after them (CCMID, ParamCCMID).
//
// Two sizes differ from the ones the data sets were first declared with: IBUSERID (and the
// common pages' USERID) hold 20 bytes, for a user identifier of four digits and a name of up
// to eight characters, and EXT holds 10, for the whole of an extension such as "docx".
#include "declarations/uS103CDS.h"
#include "lib/uGenCDS.h"
#include "platform/data/Fields.h"

#include <QString>

class TCCMRMDataSnapConnection : public TBaseGenRODataSnapConnection {
 public:
  using TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection;
  // "ICCMRM".
  void InitServerName() override;
};

class TBaseCCMRMCDS : public TBaseGenCDS {
 public:
  // CreateByConnection: bound to aConnection, which owns the data set and ends it with itself.
  explicit TBaseCCMRMCDS(TCCMRMDataSnapConnection* aConnection);
  // CreateByCDS: on aCDS's connection, owned by aCDS.
  explicit TBaseCCMRMCDS(TBaseGenCDS* aCDS);
  // CreateByDataSetField: the nested rows of aDataSetField, owned by aParent.
  TBaseCCMRMCDS(TBaseGenCDS* aParent, data::TDataSetField* aDataSetField);
};

// The squads ("pS103") over this module's connection.
using TCCMS103CDS = TS103CDS<TBaseCCMRMCDS>;

// Bytes of the user identifier fields (see above).
constexpr int kCCMUserIdSize = 20;

// One case ("pCCM", parameter CCMID) with its pages (qCCMPage) and attachments (qCCMATTS).
class TCCMCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TParam* ParamCCMID = nullptr;
  data::TStringField* USERCCMID = nullptr;
  data::TStringField* CCMID = nullptr;
  data::TStringField* MID = nullptr;
  data::TStringField* MNAME = nullptr;
  data::TSQLTimeStampField* MBIRTHDAY = nullptr;
  data::TStringField* MBORN = nullptr;
  data::TStringField* MCADDR = nullptr;
  data::TStringField* MHADDR = nullptr;
  data::TStringField* MTEL = nullptr;
  data::TStringField* MEMAIL = nullptr;
  data::TStringField* MISMAIL = nullptr;
  data::TStringField* MMOBIL = nullptr;
  data::TStringField* SBMNAME = nullptr;
  data::TStringField* SBMADDR = nullptr;
  data::TFMTBCDField* BUFLOOR = nullptr;
  data::TFMTBCDField* BDFLOOR = nullptr;
  data::TStringField* CCMFLOOR = nullptr;
  data::TStringField* USELIC = nullptr;
  data::TFMTBCDField* AREA = nullptr;
  data::TStringField* USENAME = nullptr;
  data::TStringField* USEREAL = nullptr;
  data::TStringField* IDNO = nullptr;
  data::TStringField* SKIND = nullptr;
  data::TFMTBCDField* IYEAR = nullptr;
  data::TStringField* ISEQ = nullptr;
  data::TSQLTimeStampField* BDATE = nullptr;
  data::TSQLTimeStampField* EDATE = nullptr;
  data::TStringField* STATUS = nullptr;
  data::TMemoField* FMETHOD = nullptr;
  data::TStringField* S103 = nullptr;
  data::TStringField* IBSTATUS = nullptr;
  data::TStringField* IBUSERID = nullptr;
  data::TMemoField* IBRESULT = nullptr;
  data::TStringField* M1ED = nullptr;
  data::TStringField* M2ED = nullptr;
  data::TStringField* USERID = nullptr;
  data::TStringField* USERNAME = nullptr;
  data::TSQLTimeStampField* CDATE = nullptr;
  data::TSQLTimeStampField* ADATE = nullptr;
  data::TStringField* USERMAN = nullptr;
  data::TStringField* USERTEL = nullptr;
  data::TFMTBCDField* ISHISTORY = nullptr;
  data::TStringField* MCIDKIND = nullptr;
  data::TStringField* MSEX = nullptr;
  data::TMemoField* USERMEMO = nullptr;
  data::TFMTBCDField* ISSIM3 = nullptr;
  data::TDataSetField* qCCMPage = nullptr;
  data::TDataSetField* qCCMATTS = nullptr;
  void DefineDataSet() override;
};

// The pages of a case (nested in qCCMPage); key CCMPAGEGUID.
class TCCMPageCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TStringField* CCMID = nullptr;
  data::TFMTBCDField* CCMCODEID = nullptr;
  data::TMemoField* CCMDATA = nullptr;
  data::TStringField* CCMPAGEGUID = nullptr;
  data::TStringField* CCMPAGENOTE = nullptr;
  data::TFMTBCDField* CCMDISP = nullptr;     // never sent: the catalogue's order
  data::TFMTBCDField* CCMSUBDISP = nullptr;  // never sent
  void DefineDataSet() override;
};

// The attachment rows of a case (nested in qCCMATTS); the bytes live in TCCMFilesCDS.
class TCCMATTSCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TStringField* CCMATTSID = nullptr;
  data::TStringField* CCMID = nullptr;
  data::TFMTBCDField* CCMSEQ = nullptr;
  data::TStringField* CCMATTSKIND = nullptr;
  data::TStringField* FILENAME = nullptr;
  data::TStringField* EXT = nullptr;
  data::TFMTBCDField* XSIZE = nullptr;  // never sent: the stored file's size
  data::TFMTBCDField* YSIZE = nullptr;  // never sent
  void DefineDataSet() override;
};

// The case list ("pCCMList"); the window adds its WHERE text as the one unnamed parameter.
class TCCMListCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TStringField* USERCCMID = nullptr;
  data::TStringField* CCMID = nullptr;
  data::TStringField* IBSTATUS = nullptr;
  data::TFMTBCDField* IYEAR = nullptr;
  data::TStringField* ISEQ = nullptr;
  data::TStringField* MNAME = nullptr;
  data::TStringField* SBMNAME = nullptr;
  data::TStringField* SBMADDR = nullptr;
  data::TStringField* S103NAME = nullptr;
  data::TStringField* STATUS = nullptr;
  data::TMemoField* FMETHOD = nullptr;
  data::TFMTBCDField* BUFLOOR = nullptr;
  data::TFMTBCDField* BDFLOOR = nullptr;
  data::TStringField* CCMFLOOR = nullptr;
  data::TSQLTimeStampField* CDATE = nullptr;
  data::TSQLTimeStampField* ADATE = nullptr;
  data::TMemoField* IBRESULT = nullptr;
  data::TStringField* IBSUBUSERID = nullptr;
  data::TStringField* IBSUBUSERNAME = nullptr;
  data::TStringField* IBUSERID = nullptr;
  data::TStringField* IBUSERNAME = nullptr;
  data::TStringField* IBCOMPID = nullptr;
  data::TStringField* IBCOMPNAME = nullptr;
  data::TStringField* USERNAME = nullptr;
  data::TStringField* USERID = nullptr;
  data::TStringField* M1ED = nullptr;
  data::TStringField* M2ED = nullptr;
  void DefineDataSet() override;
};

// The bytes of one attachment ("pCCMFiles", parameter CCMGUID = the attachment's CCMATTSID).
class TCCMFilesCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TParam* ParamCCMGUID = nullptr;
  data::TStringField* CCMGUID = nullptr;
  data::TBlobField* CCMFILE = nullptr;
  data::TBlobField* CCMM1SIG = nullptr;
  data::TBlobField* CCMM2SIG = nullptr;
  data::TBlobField* CCMM3SIG = nullptr;
  void DefineDataSet() override;

 protected:
  void DefineFiles(const QString& aProvider);
};

// The same for the attachments of an archived case ("p_CCMFiles").
class T_CCMFilesCDS : public TCCMFilesCDS {
 public:
  using TCCMFilesCDS::TCCMFilesCDS;
  void DefineDataSet() override;
};

// The page kinds' names ("pCCMCodeEx").
class TCCMCodeExCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TFMTBCDField* CCMCODEID = nullptr;
  data::TStringField* CCMNAME = nullptr;
  void DefineDataSet() override;
};

// The attachment kinds ("pCCMAttsKind"), the filed document's kind first.
class TCCMAttsKindCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TStringField* CCMATTSKIND = nullptr;
  data::TStringField* CCMATTSKINDNAME = nullptr;
  void DefineDataSet() override;
};

// The return and cancellation records of a case ("pCCMHistory", fixed-character CCMID).
class TCCMHistoryCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TParam* ParamCCMID = nullptr;
  data::TStringField* CCMID = nullptr;
  data::TSQLTimeStampField* BACKDATE = nullptr;
  data::TSQLTimeStampField* SENDDATE = nullptr;
  data::TStringField* BACKUSER = nullptr;
  data::TMemoField* BACKMEMO = nullptr;
  void DefineDataSet() override;
};

// The page kind catalogue ("pCCMCode") that the page picker lists.
class TCCMCodeCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TFMTBCDField* CCMCODEID = nullptr;
  data::TStringField* CCMNAME = nullptr;
  data::TFMTBCDField* CCMDISP = nullptr;
  data::TFMTBCDField* CCMSUBDISP = nullptr;
  data::TFMTBCDField* CCMVER = nullptr;
  data::TSQLTimeStampField* CCMDATE = nullptr;
  data::TMemoField* CCMMEMO = nullptr;
  void DefineDataSet() override;
};

// The user's stored common pages of one kind ("pCCMCodeUser", integer CCMCODEID).
class TCCMCodeUserCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TParam* ParamCCMCODEID = nullptr;
  data::TStringField* PAGEGUID = nullptr;
  data::TFMTBCDField* CCMCODEID = nullptr;
  data::TStringField* USERID = nullptr;
  data::TStringField* PAGENAME = nullptr;
  data::TSQLTimeStampField* UDATE = nullptr;
  void DefineDataSet() override;
};

// The values of one stored common page ("pCCMCodePage", parameter PAGEGUID).
class TCCMCodePageCDS : public TBaseCCMRMCDS {
 public:
  using TBaseCCMRMCDS::TBaseCCMRMCDS;
  data::TParam* ParamPAGEGUID = nullptr;
  data::TStringField* PAGEGUID = nullptr;
  data::TMemoField* PAGEDATA = nullptr;
  void DefineDataSet() override;
};

// --- extensions of the case editor and the filing step ---------------------------------------

// The pages with their kind's name (CCMNAME, "概要表") looked up right after CCMCODEID; the
// kind names open when the pages open.
class TCCMPageCDSEx : public TCCMPageCDS {
 public:
  using TCCMPageCDS::TCCMPageCDS;
  TCCMCodeExCDS* cdCCMCode = nullptr;
  data::TStringField* CCMPAGENAME = nullptr;
  void DefineDataSet() override;
};

// The attachment rows with their size (DSIZE, "檔案大小") right after EXT: the larger of
// XSIZE and YSIZE, null counting as 0.
class TCCMAttsCDSEx : public TCCMATTSCDS {
 public:
  using TCCMATTSCDS::TCCMATTSCDS;
  data::TIntegerField* DSize = nullptr;
  void DefineDataSet() override;
  void CalcFields(data::TClientDataSet* DataSet);
};
