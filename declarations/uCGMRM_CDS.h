#pragma once
// The data sets of the fire-prevention management declarations (the CGM family), served by
// the remote data module "ICGMRM": the connection, the case list, one case with its nested
// manager, drill and attachment records, the attachment blobs, the training institutions,
// the fire-brigade squads and the receipt record; the window-level extensions with their
// calculated fields; the declaration kinds and their names.
//
// Every data set is made two-phase: ui::create<TCGMListCDS>(oCon) (owned by the connection),
// ui::create<TCGMManCDS>(parentCDS, parentCDS->qCGMMan) for the nested details. The fields
// are public members named after them; the key parameters ParamCGMID, ParamCGMATTSGUID.
#include "declarations/uS103CDS.h"
#include "lib/uGenCDS.h"
#include "platform/data/Fields.h"

#include <QString>

class TCGMRMDataSnapConnection : public TBaseGenRODataSnapConnection {
 public:
  using TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection;
  // "ICGMRM".
  void InitServerName() override;
};

class TBaseCGMRMCDS : public TBaseGenCDS {
 public:
  // CreateByConnection: bound to oCon, which owns the data set and ends it with itself.
  explicit TBaseCGMRMCDS(TCGMRMDataSnapConnection* oCon);
  // CreateByDataSetField: the nested rows of aDataSetField, owned by aParent.
  TBaseCGMRMCDS(TBaseGenCDS* aParent, data::TDataSetField* aDataSetField);
};

// Bits of CGMKIND.
enum TCGMKind : int {
  cgmManager = 1,        // 防火管理人
  cgmPlan = 2,           // 防護計畫
  cgmDrill = 4,          // 自衛消防編組訓練 (results report)
  cgmRetraining = 8,     // 防火管理人複訓
  cgmConstruction = 16,  // 施工中防護計畫
  cgmDrillAdvance = 32,  // 事前自衛消防編組訓練
};

// The names of the kinds set in aKind, in ascending bit order, one a line (LF between them,
// none before the first or after the last); 0 gives empty text.
QString GetCGMKindName(int aKind);

// The case list ("pCGMList"); the window adds its WHERE text as the one unnamed parameter.
class TCGMListCDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TStringField* CGMID = nullptr;
  data::TStringField* CGMSTATUS = nullptr;
  data::TFMTBCDField* CGMKIND = nullptr;
  data::TSQLTimeStampField* CGADATE = nullptr;
  data::TStringField* CGMNAME = nullptr;
  data::TStringField* CGMADDR = nullptr;
  data::TStringField* CGMMAN = nullptr;
  data::TSQLTimeStampField* CGRDATE = nullptr;
  data::TMemoField* CGMMEMO = nullptr;
  data::TStringField* CGUSERID = nullptr;
  data::TMemoField* CGMRESULT = nullptr;
  void DefineDataSet() override;
};

class TCGMManCDS;
class TCGMFire2CDS;
class TCGMAttsCDS;

// One case ("pCGM", parameter CGMID) with its nested records.
class TCGMCDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TParam* ParamCGMID = nullptr;
  data::TStringField* CGMID = nullptr;
  data::TStringField* CGMSTATUS = nullptr;
  data::TFMTBCDField* CGMKIND = nullptr;
  data::TSQLTimeStampField* CGADATE = nullptr;
  data::TStringField* CGMNAME = nullptr;
  data::TStringField* CGMADDR = nullptr;
  data::TStringField* CGMMAN = nullptr;
  data::TStringField* S203 = nullptr;
  data::TStringField* S203NAME = nullptr;  // never sent: the server names the squad
  data::TSQLTimeStampField* CGRDATE = nullptr;
  data::TMemoField* CGMMEMO = nullptr;
  data::TStringField* CGUSERID = nullptr;
  data::TSQLTimeStampField* FDATE = nullptr;
  data::TFMTBCDField* ISHISTORY = nullptr;
  data::TStringField* NOTEEMAIL = nullptr;
  data::TDataSetField* qCGMMan = nullptr;
  data::TDataSetField* qCGMFire2 = nullptr;
  data::TDataSetField* qCGMAtts = nullptr;
  void DefineDataSet() override;
};

// The fire-prevention manager of a case (nested in qCGMMan); at most one row.
class TCGMManCDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TStringField* CGMID = nullptr;
  data::TSQLTimeStampField* UDATE = nullptr;
  data::TStringField* UID = nullptr;
  data::TStringField* UNAME = nullptr;
  data::TStringField* UJOBS = nullptr;
  data::TSQLTimeStampField* PASSDATE = nullptr;
  data::TSQLTimeStampField* TDATE = nullptr;
  data::TStringField* TOFFICE = nullptr;
  data::TStringField* PASSID = nullptr;
  data::TStringField* EMAIL = nullptr;
  void DefineDataSet() override;
};

// The self-defence fire-brigade drill of a case (nested in qCGMFire2); at most one row.
class TCGMFire2CDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TStringField* CGMID = nullptr;
  data::TIntegerField* TYEAR = nullptr;
  data::TStringField* TSEQ = nullptr;
  data::TSQLTimeStampField* TDATE = nullptr;
  data::TStringField* TKIND = nullptr;
  // 16 bytes: "白天之人員之訓練" and "夜間之人員之訓練" are eight characters each.
  data::TStringField* MKIND = nullptr;
  data::TFMTBCDField* MANS = nullptr;
  data::TFMTBCDField* MANSUP = nullptr;
  data::TFMTBCDField* CARSUP = nullptr;
  void DefineDataSet() override;
};

// The attachment rows of a case (nested in qCGMAtts); the bytes live in TCGMFilesCDS.
class TCGMAttsCDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TStringField* CGMATTSGUID = nullptr;
  data::TStringField* CGMID = nullptr;
  data::TStringField* CGMATTSNAME = nullptr;
  data::TIntegerField* CGMFILESIZE = nullptr;  // never sent: the server reads the blob's size
  data::TIntegerField* YSIZE = nullptr;
  void DefineDataSet() override;
};

// The bytes of one attachment ("pCGMFiles", parameter CGMATTSGUID).
class TCGMFilesCDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TParam* ParamCGMATTSGUID = nullptr;
  data::TStringField* CGMATTSGUID = nullptr;
  data::TBlobField* CGMFILE = nullptr;
  void DefineDataSet() override;
};

// The training institutions of the fire-prevention manager ("pFireTrainOffice").
class TFireTrainOfficeCDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TStringField* FIRETRAINOFFICE = nullptr;
  void DefineDataSet() override;
};

// The receipt record of a case ("pCGR", parameter CGMID); empty until the bureau registers it.
class TCGRCDS : public TBaseCGMRMCDS {
 public:
  using TBaseCGMRMCDS::TBaseCGMRMCDS;
  data::TParam* ParamCGMID = nullptr;
  data::TFMTBCDField* CGRNO = nullptr;
  data::TStringField* USERNAME = nullptr;
  data::TSQLTimeStampField* CGADATE = nullptr;
  data::TSQLTimeStampField* CGRDATE = nullptr;
  data::TStringField* S203NAME = nullptr;
  void DefineDataSet() override;
};

// --- window-level extensions --------------------------------------------------------------

// The list with the kind names (CGMKINDNAME) in place of the hidden kind bits.
class TCGMListCDSEx : public TCGMListCDS {
 public:
  using TCGMListCDS::TCGMListCDS;
  data::TStringField* CGMKINDNAME = nullptr;
  void AfterConstruction() override;
  void CalcFields(data::TClientDataSet* DataSet);
};

// The case with the kind names (CGMKINDNAME) in place of the hidden kind bits.
class TCGMCDSEx : public TCGMCDS {
 public:
  using TCGMCDS::TCGMCDS;
  data::TStringField* CGMKINDNAME = nullptr;
  void DefineDataSet() override;
  void AfterConstruction() override;
  void CalcFields(data::TClientDataSet* DataSet);
};

// The attachment rows with the size shown (CGMATTSSIZE): CGMFILESIZE when above 0, else YSIZE.
class TCGMAttsCDSEx : public TCGMAttsCDS {
 public:
  using TCGMAttsCDS::TCGMAttsCDS;
  data::TIntegerField* CGMATTSSIZE = nullptr;
  void DefineDataSet() override;
  void CalcFields(data::TClientDataSet* DataSet);
};
