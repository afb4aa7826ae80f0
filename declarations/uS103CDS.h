#pragma once
// The fire-brigade squads (provider "pS103", no parameter), as every declaration module serves
// them. The declaration is written once here; each module instantiates it over its own data
// set base, so that each window fetches the squads through its own connection:
// TS103CDS<TBaseCGMRMCDS>, TS103CDS<TBaseCHMRMCDS>, TS103CDS<TBaseCCMRMCDS>.
#include "lib/uFieldDecl.h"
#include "lib/uGenCDS.h"

template <class TBase>
class TS103CDS : public TBase {
  static_assert(std::is_base_of_v<TBaseGenCDS, TBase>, "a data set base of a declaration module");

 public:
  using TBase::TBase;

  data::TStringField* S103 = nullptr;
  data::TStringField* S103NAME = nullptr;
  data::TStringField* TEL = nullptr;
  data::TStringField* ADDR = nullptr;

  void DefineDataSet() override {
    using namespace data;
    this->ClientDataSet()->SetProviderName(QStringLiteral("pS103"));
    S103 = DeclareField<TStringField>(this, QStringLiteral("S103"), 3).Label(QStringLiteral("分隊編號")).Required();
    S103NAME = DeclareField<TStringField>(this, QStringLiteral("S103NAME"), 10).Label(QStringLiteral("分隊名稱")).Width(11);
    TEL = DeclareField<TStringField>(this, QStringLiteral("TEL"), 8).Label(QStringLiteral("聯絡電話")).Width(9);
    ADDR = DeclareField<TStringField>(this, QStringLiteral("ADDR"), 40).Label(QStringLiteral("分隊地址"));
  }
};
