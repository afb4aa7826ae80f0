/*
 * Fire-prevention case window built on TDeclQuery. It supplies the connection, the list, the
 * new-case dialog, the editor class, the receipt and the submission from the list. CGMQuery is set
 * when construction finishes, and is cleared in BeforeDestruction and in the destructor, in both
 * only while it still points here.
 */
#include "declarations/uCGMQuery.h"

#include <QCoreApplication>

#include "declarations/uCGMFrame.h"
#include "declarations/uDeclReceipt.h"
#include "declarations/uDeclSubmit.h"
#include "declarations/uCGMNewDialog.h"
#include "shell/uMain.h"

TCGMQuery* CGMQuery = nullptr;

TCGMQuery::TCGMQuery(ui::MdiFrame* AOwner)
    : TDeclQuery(AOwner, {QStringLiteral("申請案件"), QStringLiteral("CGM"), QStringLiteral("CGRDATE"),
                          QStringLiteral("資料未上傳, 是否上傳")}) {
  setObjectName(QStringLiteral("CGMQuery"));
}

TCGMQuery::~TCGMQuery() {
  if (CGMQuery == this) CGMQuery = nullptr;
}

void TCGMQuery::AfterConstruction() {
  CGMQuery = this;
  TDeclQuery::AfterConstruction();
  gdCGM = Grid;
  gvCGM = GridView;
}

void TCGMQuery::BeforeDestruction() {
  TDeclQuery::BeforeDestruction();
  if (CGMQuery == this) CGMQuery = nullptr;
}

TBaseGenRODataSnapConnection* TCGMQuery::NewConnection() {
  oCon = ui::create<TCGMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  return oCon;
}

TBaseGenCDS* TCGMQuery::NewList(TBaseGenRODataSnapConnection*) {
  cdCGMList = ui::create<TCGMListCDSEx>(oCon);
  return cdCGMList;
}

bool TCGMQuery::ExecuteNewDialog(int& aKind) { return ExecuteKindDialog<TCGMNewDialog>(aKind); }

TControlClass TCGMQuery::EditorClass() const { return ControlClassOf<TCGMFrame>(); }

bool TCGMQuery::event(QEvent* e) {
  // Only kCaseSubmittedEvent is handled here; every other event goes to TDeclQuery.
  if (e->type() != kCaseSubmittedEvent) return TDeclQuery::event(e);
  WMCaseSubmitted();
  return true;
}

void TCGMQuery::WMCaseSubmitted() {
  // The active index is read before switching to page 0, which changes it. Index 0 is the list
  // page, so nothing is closed when the list was active. deleteLater frees the removed tab once
  // control returns to the event loop.
  const int index = pcPage->activePageIndex();
  pcPage->setActivePage(pcPage->page(0));
  if (index > 0) {
    QWidget* page = pcPage->page(index);
    pcPage->removeTab(index);
    page->deleteLater();
  }
  if (CGMQuery) CGMQuery->AcReloadExecute(nullptr);
}

void PostCaseSubmitted() {
  // postEvent delivers the event later, so the submitting editor finishes its step before its tab
  // is deleted.
  if (CGMQuery) QCoreApplication::postEvent(CGMQuery, new QEvent(kCaseSubmittedEvent));
}

void TCGMQuery::ShowReceipt(const QString& aKey) { ShowCGMReceipt(this, oCon, aKey); }

bool TCGMQuery::SubmitCurrent() { return CGMSubmitFromList(oCon, cdCGMList); }
