/*
 * Supplies the hazardous-materials parts to the generic case window: its connection, the list with
 * kind names, the new-case dialog, the editor class, the receipt and the submit step. The global
 * CHMQuery tracks the live window.
 */
#include "declarations/uCHMQuery.h"

#include "declarations/uCHMFrame.h"
#include "declarations/uDeclReceipt.h"
#include "declarations/uDeclSubmit.h"
#include "declarations/uCHMNewDialog.h"
#include "shell/uMain.h"

TCHMQuery* CHMQuery = nullptr;

TCHMQuery::TCHMQuery(ui::MdiFrame* AOwner)
    : TDeclQuery(AOwner, {QStringLiteral("保安監督申請案件"), QStringLiteral("CHM"), QStringLiteral("CHRDATE"),
                          QStringLiteral("資料未存檔, 是否存檔")}) {
  setObjectName(QStringLiteral("CHMQuery"));
}

TCHMQuery::~TCHMQuery() {
  // Cleared only while it still points here, so a different window is never unset.
  if (CHMQuery == this) CHMQuery = nullptr;
}

void TCHMQuery::AfterConstruction() {
  // Set before the base construction, so anything built during it can already reach this window
  // through CHMQuery.
  CHMQuery = this;
  TDeclQuery::AfterConstruction();
  gdCHM = Grid;
  gvCHM = GridView;
}

void TCHMQuery::BeforeDestruction() {
  TDeclQuery::BeforeDestruction();
  if (CHMQuery == this) CHMQuery = nullptr;
}

TBaseGenRODataSnapConnection* TCHMQuery::NewConnection() {
  oCon = ui::create<TCHMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  return oCon;
}

// Uses the oCon made by NewConnection, not the argument.
TBaseGenCDS* TCHMQuery::NewList(TBaseGenRODataSnapConnection*) {
  cdCHMList = ui::create<TCHMListCDSEx>(oCon);
  return cdCHMList;
}

bool TCHMQuery::ExecuteNewDialog(int& aKind) { return ExecuteKindDialog<TCHMNewDialog>(aKind); }

TControlClass TCHMQuery::EditorClass() const { return ControlClassOf<TCHMFrame>(); }

void TCHMQuery::ShowReceipt(const QString& aKey) { ShowCHMReceipt(this, oCon, aKey); }

bool TCHMQuery::SubmitCurrent() { return CHMSubmitFromList(oCon, cdCHMList); }
