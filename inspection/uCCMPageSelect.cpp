/*
 * Runs the page picker. The base dialog owns the chosen entries in FEntries and shows each as the
 * item of SelectListBox at the same index, so the two always have the same length and order. The
 * inspection dialog adds the catalogue grid, whose current row "加入>>" appends. AfterConstruction
 * runs the base step first, and that step calls the virtual CreateDataSets, so the connection and
 * cdCCMCode exist before the grid and the actions that read them are built.
 */
#include "inspection/uCCMPageSelect.h"

#include "platform/text/Exception.h"
#include "shell/uMain.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

void TBasePageSelectDialog::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  CreateDataSets();
  setKeyPreview(true);
  SetWidth(780);
  SetHeight(500);
}

void TBasePageSelectDialog::BeforeDestruction() {
  FEntries.clear();
  TAskConfirmDialog::BeforeDestruction();
}

bool TBasePageSelectDialog::CanFinish() { return !FEntries.empty(); }

void TBasePageSelectDialog::CreateDataSets() {
  // The connection is built over MainForm's message and channel, so without the main window no
  // data set can be made and the dialog stops with an exception.
  if (!MainForm) throw Exception(U("主視窗尚未建立,無法讀取表單目錄"));
  oCon = ui::create<TCCMRMDataSnapConnection>(this, MainForm->ROMessage.get(), MainForm->ROChannel.get());
}

void TBasePageSelectDialog::AddEntry(const QString& aText, std::unique_ptr<TPageSelectData> aData) {
  FEntries.push_back(std::move(aData));
  SelectListBox->addItem(aText);
}

void TBasePageSelectDialog::RemoveSelected(QObject*) {
  const int i = SelectListBox->currentRow();
  // A list can have a current row while no item is selected, so the row must be in range and its
  // item selected; otherwise nothing is removed.
  if (i < 0 || i >= Count() || !SelectListBox->currentItem()->isSelected()) return;
  FEntries.erase(FEntries.begin() + i);
  // takeItem detaches the item and leaves it to the caller, so it is deleted here, after the entry
  // at the same index, to keep both lists parallel.
  delete SelectListBox->takeItem(i);
}

void TCCMPageSelectDialog::CreateDataSets() {
  TBasePageSelectDialog::CreateDataSets();
  cdCCMCode = ui::create<TCCMCodeCDS>(oCon);
  // With CCMCODEID already hidden by the data set, hiding these five leaves CCMNAME as the only
  // column the grid shows.
  for (data::TField* f : {static_cast<data::TField*>(cdCCMCode->CCMDISP), static_cast<data::TField*>(cdCCMCode->CCMSUBDISP),
                          static_cast<data::TField*>(cdCCMCode->CCMVER), static_cast<data::TField*>(cdCCMCode->CCMDATE),
                          static_cast<data::TField*>(cdCCMCode->CCMMEMO)})
    f->SetVisible(false);
  cdCCMCode->Open();
}

void TCCMPageSelectDialog::AfterConstruction() {
  TBasePageSelectDialog::AfterConstruction();
  TevLayoutGroup* g = lcDialog->NewHoriGroup(avClient, ahClient, QString());
  Grid = g->NewGrid(avClient, ahClient, 0, 0);
  Grid->NewRecordView(cdCCMCode->NewDataSource(), true);
  // The third lambda keeps the action's enabled state current: adding needs an open catalogue with
  // at least one row.
  AcAdd = lcDialog->NewAction(
      U("加入>>"), [this](QObject* s) { AddSelected(s); },
      [this](QObject*) { AcAdd->setEnabled(cdCCMCode->Active() && !cdCCMCode->IsEmpty()); });
  AcRemove = lcDialog->NewAction(
      U("<<移除"), [this](QObject* s) { RemoveSelected(s); },
      [this](QObject*) {
        const QListWidgetItem* item = SelectListBox->currentItem();
        AcRemove->setEnabled(item && item->isSelected());
      });
  TevLayoutGroup* buttons = g->NewSubGroup(avCenter, ahLeft, QString(), false);
  buttons->NewButton(AcAdd, ahCenter, avTop)->setObjectName(QStringLiteral("bnAdd"));
  buttons->NewButton(AcRemove, ahCenter, avTop)->setObjectName(QStringLiteral("bnRemove"));
  TevLayoutGroup* chosen = g->NewSubGroup(avClient, ahClient, QString(), false);
  SelectListBox = chosen->NewListBox(avClient, ahClient);
  SelectListBox->setObjectName(QStringLiteral("SelectListBox"));
}

void TCCMPageSelectDialog::AddSelected(QObject*) {
  // A closed or empty catalogue has no current row to read CCMCODEID and CCMNAME from, so nothing
  // is added.
  if (!cdCCMCode->Active() || cdCCMCode->IsEmpty()) return;
  auto entry = std::make_unique<TPageSelectData>();
  entry->ID = cdCCMCode->CCMCODEID->AsInteger();
  AddEntry(cdCCMCode->CCMNAME->AsString(), std::move(entry));
}
