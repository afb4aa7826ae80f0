/*
 * Shows the return history of one case in a dialog and prints it. AfterConstruction sizes the
 * dialog to the screen, opens the history data set for the case given to the constructor, and lays
 * out the grid, the print action and the grid's export button. NewPrintout builds a report in code
 * from the fields of that same data set, so the grid and the printout show the same rows.
 * CCMShowHistory creates the dialog, runs it modally and frees it.
 */
#include "inspection/uCCMHistory.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "lib/uCodeRep.h"
#include "lib/uLayOutGrid.h"
#include "shell/uMain.h"

THistoryDialog::THistoryDialog(QWidget* AOwner, const QString& aCCMID) : TEvDialog(AOwner), FCCMID(aCCMID) {}

void THistoryDialog::AfterConstruction() {
  TEvDialog::AfterConstruction();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the size falls back to 1024 x 800, so the dialog then takes exactly
  // the largest size the next two lines allow.
  const QSize size = screen ? screen->size() : QSize(1024, 800);
  SetHeight(std::min(size.height(), 800));
  SetWidth(std::min(size.width(), 1024));

  oCon = ui::create<TCCMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
  cdCCMHistory = ui::create<TCCMHistoryCDS>(oCon);
  // The case parameter has to be set before Open, so that the rows loaded are the history of this
  // case only.
  cdCCMHistory->ParamCCMID->SetAsString(FCCMID);
  cdCCMHistory->Open();

  lcDialog->Group()->SetCaption(QStringLiteral("退件記錄"));
  TevLayoutGroup* buttons = lcDialog->ButtonGroup();
  AcPrint = lcDialog->NewAction(QStringLiteral("印表"), [this](QObject* s) { AcPrintExecute(s); },
                                [this](QObject*) { AcPrint->setEnabled(!cdCCMHistory->IsEmpty()); });
  buttons->NewButton(AcPrint, ahRight, avTop);
  Grid = lcDialog->Group()->NewGrid(avClient, ahClient, 0, 0);
  GridView = Grid->NewRecordView(cdCCMHistory->NewDataSource(), true);
  GridView->NewSaveXlsButton(buttons);
  GridView->AutoMemoWidth();
}

TCodeRep* THistoryDialog::NewPrintout() {
  TCodeRep* rep = ui::create<TCodeRep>(this);
  rep->AddStyle(QStringLiteral("1"), 10, 0, true);
  TCodeReportPage* page = rep->NewA4PortraitPage();
  report::Band* title = page->NewTitleBand(5);
  report::Band* data = page->NewMasterDataBand(rep->NewDataSet(cdCCMHistory->ClientDataSet()));
  // Each entry places the column's title cell (the field's display label) and its data cell at the
  // same left and width, so header and data line up; the widths add up to 20 + 20 + 16 + 134 = 190
  // mm.
  const struct {
    data::TField* field;
    double left, width;
    report::HAlign align;
    report::VAlign valign;
  } cells[] = {
      {cdCCMHistory->BACKDATE, 0, 20, report::haCenter, report::vaCenter},
      {cdCCMHistory->SENDDATE, 20, 20, report::haCenter, report::vaCenter},
      {cdCCMHistory->BACKUSER, 40, 16, report::haCenter, report::vaCenter},
      {cdCCMHistory->BACKMEMO, 56, 134, report::haLeft, report::vaTop},
  };
  for (const auto& c : cells) {
    NewTextMemo(title, QStringLiteral("1"), c.field->DisplayLabel(), c.left, 0, c.width, 5, report::haCenter,
                report::vaCenter, report::smDontStretch);
    // the row's cells grow together to the tallest of them
    NewFieldMemo(data, QStringLiteral("1"), c.field, c.left, 0, c.width, 5, c.align, c.valign,
                 report::smActualHeight);
  }
  return rep;
}

void THistoryDialog::AcPrintExecute(QObject*) {
  // NewPrintout leaves ownership with the caller; holding the report in ui::Owned frees it once
  // the preview returns.
  ui::Owned<TCodeRep> rep(NewPrintout());
  rep->ShowReport();
}

void CCMShowHistory(QWidget* aOwner, const QString& aCCMID) {
  ui::Owned<THistoryDialog> dlg(ui::create<THistoryDialog>(aOwner, aCCMID));
  dlg->Execute();
}
