#include "declarations/uCHMFrame.h"

#include "declarations/uCHMQuery.h"
#include "shell/uMain.h"

void TCHMFrame::AfterConstruction() {
  TDeclCaseFrame::AfterConstruction();
  TakeCaseKey(CHMQuery ? CHMQuery->cdCHMList : nullptr, QStringLiteral("CHMID"));
  oCon = ui::create<TCHMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdCHM = ui::create<TCHMCDSEx>(oCon);
  cdCHM->ParamCHMID->SetAsString(CaseKeyToOpen());
  cdCHMMan = ui::create<TCHMManCDS>(cdCHM, cdCHM->qCHMMan);
  cdCHMAtts = ui::create<TCHMAttsCDS>(cdCHM, cdCHM->qCHMAtts);
  cdCHM->Open();
  ShowCase(cdCHM, cdCHM->CHMSTATUS, cdCHM->CHMNAME, QStringLiteral("保安監督申請案件"),
           {{QStringLiteral("保安監督人"), cdCHMMan}}, cdCHMAtts);
}
