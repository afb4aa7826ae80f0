#include "declarations/uCGMFrame.h"

#include "declarations/uCGMQuery.h"
#include "shell/uMain.h"

void TCGMFrame::AfterConstruction() {
  TDeclCaseFrame::AfterConstruction();
  TakeCaseKey(CGMQuery ? CGMQuery->cdCGMList : nullptr, QStringLiteral("CGMID"));
  oCon = ui::create<TCGMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdCGM = ui::create<TCGMCDSEx>(oCon);
  cdCGM->ParamCGMID->SetAsString(CaseKeyToOpen());
  cdCGMMan = ui::create<TCGMManCDS>(cdCGM, cdCGM->qCGMMan);
  cdCGMFire2 = ui::create<TCGMFire2CDS>(cdCGM, cdCGM->qCGMFire2);
  cdCGMAtts = ui::create<TCGMAttsCDSEx>(cdCGM, cdCGM->qCGMAtts);
  cdCGM->Open();
  ShowCase(cdCGM, cdCGM->CGMSTATUS, cdCGM->CGMNAME, QStringLiteral("申請案件"),
           {{QStringLiteral("防火管理人"), cdCGMMan}, {QStringLiteral("自衛消防編組訓練"), cdCGMFire2}}, cdCGMAtts);
}
