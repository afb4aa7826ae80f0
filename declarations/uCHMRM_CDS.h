#pragma once
// The data sets of the hazardous-materials security supervision declarations (the CHM
// family), served by the remote data module "ICHMRM": the connection, the case list, one case
// with its nested supervisor and attachment records, the attachment blobs (live and archived),
// the fire-brigade squads and the receipt record; the window-level extensions with their
// calculated fields; the declaration kinds and their names.
//
// Twin of uCGMRM_CDS.h. The drill and the self-inspection live in the case record itself
// (LYEAR, LSEQ, TDATE, LMONTH, SDATE); the squad name S203NAME is sent like any field.
#include "declarations/uS103CDS.h"
#include "lib/uGenCDS.h"
#include "platform/data/Fields.h"

#include <QString>

class TCHMRMDataSnapConnection : public TBaseGenRODataSnapConnection {
 public:
  using TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection;
  // "ICHMRM".
  void InitServerName() override;
};

class TBaseCHMRMCDS : public TBaseGenCDS {
 public:
  // CreateByConnection: bound to oCon, which owns the data set and ends it with itself.
  explicit TBaseCHMRMCDS(TCHMRMDataSnapConnection* oCon);
  // CreateByDataSetField: the nested rows of aDataSetField, owned by aParent.
  TBaseCHMRMCDS(TBaseGenCDS* aParent, data::TDataSetField* aDataSetField);
};

// Bits of CHMKIND.
enum TCHMKind : int {
  chmSupervisor = 1,     // 保安監督人
  chmPlan = 2,           // 防災計畫
  chmDrill = 4,          // 編組訓練 (results report)
  chmSelfCheck = 8,      // 自主檢查
  chmRetraining = 16,    // 保安監督人複訓
  chmConstruction = 32,  // 施工中防護計畫
  chmDrillAdvance = 64,  // 事前編組訓練
};

// The names of the kinds set in aKind, in ascending bit order, one a line (LF between them,
// none before the first or after the last); 0 gives empty text.
QString GetCHMKindName(int aKind);

// The case list ("pCHMList"); the window adds its WHERE text as the one unnamed parameter.
class TCHMListCDS : public TBaseCHMRMCDS {
 public:
  using TBaseCHMRMCDS::TBaseCHMRMCDS;
  data::TStringField* CHMID = nullptr;
  data::TStringField* CHMSTATUS = nullptr;
  data::TFMTBCDField* CHMKIND = nullptr;
  data::TSQLTimeStampField* CHADATE = nullptr;
  data::TStringField* CHMNAME = nullptr;
  data::TStringField* CHMADDR = nullptr;
  data::TStringField* CHMMAN = nullptr;
  data::TSQLTimeStampField* CHRDATE = nullptr;
  data::TMemoField* CHMMEMO = nullptr;
  data::TStringField* CGUSERID = nullptr;
  data::TMemoField* CHMRESULT = nullptr;
  void DefineDataSet() override;
};

// One case ("pCHM", parameter CHMID) with its nested records.
class TCHMCDS : public TBaseCHMRMCDS {
 public:
  using TBaseCHMRMCDS::TBaseCHMRMCDS;
  data::TParam* ParamCHMID = nullptr;
  data::TStringField* CHMID = nullptr;
  data::TStringField* CHMSTATUS = nullptr;
  data::TFMTBCDField* CHMKIND = nullptr;
  data::TSQLTimeStampField* CHADATE = nullptr;
  data::TStringField* CHMNAME = nullptr;
  data::TStringField* CHMADDR = nullptr;
  data::TStringField* CHMMAN = nullptr;
  data::TStringField* S203 = nullptr;
  data::TStringField* S203NAME = nullptr;
  data::TSQLTimeStampField* CHRDATE = nullptr;
  data::TMemoField* CHMMEMO = nullptr;
  data::TStringField* CGUSERID = nullptr;
  data::TSQLTimeStampField* FDATE = nullptr;
  data::TFMTBCDField* LYEAR = nullptr;
  data::TSQLTimeStampField* TDATE = nullptr;
  data::TStringField* LSEQ = nullptr;
  data::TSQLTimeStampField* SDATE = nullptr;
  data::TStringField* LMONTH = nullptr;
  data::TFMTBCDField* ISHISTORY = nullptr;
  data::TDataSetField* qCHMMan = nullptr;
  data::TDataSetField* qCHMAtts = nullptr;
  void DefineDataSet() override;
};

// The security supervisor of a case (nested in qCHMMan); at most one row.
class TCHMManCDS : public TBaseCHMRMCDS {
 public:
  using TBaseCHMRMCDS::TBaseCHMRMCDS;
  data::TStringField* CHMID = nullptr;
  data::TSQLTimeStampField* UDATE = nullptr;
  data::TStringField* UID = nullptr;
  data::TStringField* UNAME = nullptr;
  data::TStringField* UJOBS = nullptr;
  data::TSQLTimeStampField* PASSDATE = nullptr;
  data::TStringField* PASSID = nullptr;
  data::TStringField* EMAIL = nullptr;
  data::TStringField* TEL = nullptr;
  data::TStringField* ADDR = nullptr;
  void DefineDataSet() override;
};

// The attachment rows of a case (nested in qCHMAtts); the bytes live in TCHMFilesCDS.
class TCHMAttsCDS : public TBaseCHMRMCDS {
 public:
  using TBaseCHMRMCDS::TBaseCHMRMCDS;
  data::TStringField* CHMATTSGUID = nullptr;
  data::TStringField* CHMID = nullptr;
  data::TStringField* CHMATTSNAME = nullptr;
  data::TIntegerField* CHMFILESIZE = nullptr;  // never sent: the server reads the blob's size
  void DefineDataSet() override;
};

// The bytes of one attachment ("pCHMFiles", parameter CHMATTSGUID).
class TCHMFilesCDS : public TBaseCHMRMCDS {
 public:
  using TBaseCHMRMCDS::TBaseCHMRMCDS;
  data::TParam* ParamCHMATTSGUID = nullptr;
  data::TStringField* CHMATTSGUID = nullptr;
  data::TBlobField* CHMFILE = nullptr;
  void DefineDataSet() override;
};

// The bytes of one attachment of an archived case ("pH_CHMFiles", parameter CHMATTSGUID).
class TH_CHMFilesCDS : public TCHMFilesCDS {
 public:
  using TCHMFilesCDS::TCHMFilesCDS;
  void DefineDataSet() override;
};

// The receipt record of a case ("pCHR", parameter CHMID); empty until the bureau registers it.
class TCHRCDS : public TBaseCHMRMCDS {
 public:
  using TBaseCHMRMCDS::TBaseCHMRMCDS;
  data::TParam* ParamCHMID = nullptr;
  data::TFMTBCDField* CHRNO = nullptr;
  data::TStringField* USERNAME = nullptr;
  data::TSQLTimeStampField* CHADATE = nullptr;
  data::TSQLTimeStampField* CHRDATE = nullptr;
  data::TStringField* S203NAME = nullptr;
  void DefineDataSet() override;
};

// --- window-level extensions --------------------------------------------------------------

// The list with the kind names (CHMKINDNAME) in place of the hidden kind bits.
class TCHMListCDSEx : public TCHMListCDS {
 public:
  using TCHMListCDS::TCHMListCDS;
  data::TStringField* CHMKINDNAME = nullptr;
  void AfterConstruction() override;
  void CalcFields(data::TClientDataSet* DataSet);
};

// The case with the kind names (CHMKINDNAME) in place of the hidden kind bits.
class TCHMCDSEx : public TCHMCDS {
 public:
  using TCHMCDS::TCHMCDS;
  data::TStringField* CHMKINDNAME = nullptr;
  void DefineDataSet() override;
  void CalcFields(data::TClientDataSet* DataSet);
};
