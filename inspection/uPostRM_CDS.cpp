/*
 * Binds each postal data set to its provider on the "IPostRM" server and declares its one
 * required, labelled name field; the district and road sets also create the empty string
 * parameters that narrow their lists to a county and district.
 */
#include "inspection/uPostRM_CDS.h"

#include "lib/uFieldDecl.h"

using namespace data;

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

// Every name field goes through here, so each is required and carries its given size and label.
TFieldDecl<TStringField> PlaceName(TServerGenCDS* aCDS, const char* aName, int aSize, const char* aLabel) {
  return DeclareField<TStringField>(aCDS, QString::fromLatin1(aName), aSize).Label(U(aLabel)).Required();
}
}  // namespace

void TPostRMDataSnapConnection::InitServerName() { SetServerName(QStringLiteral("IPostRM")); }

void TPost1CDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pPost1"));
  A1 = PlaceName(this, "A1", 6, "縣市");
}

void TPost2CDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pPost2"));
  ParamA1 = CreateStringParam(QStringLiteral("A1"), QString());
  A2 = PlaceName(this, "A2", 6, "鄉鎮市區");
}

void TPost3CDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pPost3"));
  ParamA1 = CreateStringParam(QStringLiteral("A1"), QString());
  ParamA2 = CreateStringParam(QStringLiteral("A2"), QString());
  A3 = PlaceName(this, "A3", 16, "街、路");
}

void TPostLiCDS::DefineDataSet() {
  ClientDataSet()->SetProviderName(QStringLiteral("pPostLi"));
  B3 = PlaceName(this, "B3", 8, "村里");
}
