#pragma once
// The postal lists of the address entry, served by the remote data module "IPostRM": the
// counties and cities, the districts of a county, the roads of a district and the villages.
// Every data set belongs to its connection (made with ui::create<TPost1CDS>(oCon)).
#include "lib/uGenCDS.h"
#include "platform/data/Fields.h"

class TPostRMDataSnapConnection : public TBaseGenRODataSnapConnection {
 public:
  using TBaseGenRODataSnapConnection::TBaseGenRODataSnapConnection;
  // "IPostRM".
  void InitServerName() override;
};

class TBasePostRMCDS : public TBaseGenCDS {
 public:
  // CreateByConnection: owned by oCon.
  explicit TBasePostRMCDS(TPostRMDataSnapConnection* oCon) : TBaseGenCDS(oCon, nullptr) {}
};

// "pPost1": the counties and cities.
class TPost1CDS : public TBasePostRMCDS {
 public:
  using TBasePostRMCDS::TBasePostRMCDS;
  data::TStringField* A1 = nullptr;
  void DefineDataSet() override;
};

// "pPost2": the districts of the county ParamA1.
class TPost2CDS : public TBasePostRMCDS {
 public:
  using TBasePostRMCDS::TBasePostRMCDS;
  data::TParam* ParamA1 = nullptr;
  data::TStringField* A2 = nullptr;
  void DefineDataSet() override;
};

// "pPost3": the roads of the district ParamA2 of the county ParamA1.
class TPost3CDS : public TBasePostRMCDS {
 public:
  using TBasePostRMCDS::TBasePostRMCDS;
  data::TParam* ParamA1 = nullptr;
  data::TParam* ParamA2 = nullptr;
  data::TStringField* A3 = nullptr;
  void DefineDataSet() override;
};

// "pPostLi": the villages; the caller adds the condition (A1 and A2) as the parameter.
class TPostLiCDS : public TBasePostRMCDS {
 public:
  using TBasePostRMCDS::TBasePostRMCDS;
  data::TStringField* B3 = nullptr;
  void DefineDataSet() override;
};
