/*
 * Helpers shared by the case editors: the text of the year combos, the support-box question,
 * binding an editor to a field, the squad label, the attachment group, and the attachment upload
 * and viewing steps. Uploading works file by file through a TAttachmentStore. An attachment row is
 * posted in the nested list, and its blob row is then applied on its own. The list, which carries
 * the whole case, is applied only when the blob is accepted. Viewing opens the blob data set for
 * the current attachment, and a local guard closes or frees it when done, including when opening
 * fails.
 */
#include "declarations/uDeclEditParts.h"

#include <QDate>

#include "lib/uDataSetLink.h"
#include "lib/uDialog.h"
#include "lib/uLayOut.h"
#include "lib/uFileUpload.h"
#include "lib/uFileUtil.h"
#include "lib/uGUID.h"
#include "lib/uGenServerCDS.h"
#include "platform/data/Fields.h"
#include "platform/text/Exception.h"

QString GetYearList(int aYear) {
  // No range check is made on aYear; 0 gives "-1,0,1".
  return QStringLiteral("%1,%2,%3").arg(aYear - 1).arg(aYear).arg(aYear + 1);
}

QString GetYearList() { return GetYearList(QDate::currentDate().year()); }

bool AskSupportConfirmed() { return AskConfirm(kSupportQuestion, true, QStringLiteral("請確認")); }

widgets::BoundField* BindTo(TevLayOutControl* aLC, TServerGenCDS* aCDS, data::TField* aField) {
  aLC->DataSource = EditSourceOf(aCDS->NewDataSource());
  return EditFieldOf(aCDS->NewDataSource(), aField);
}

void NewSquadLabel(TevLayoutGroup* aGroup, data::TField* aS203, TServerGenCDS* aSquads, data::TField* aSquadKey,
                   data::TField* aSquadName) {
  const QString code = aS203->AsString();
  // An empty code, or a code no squad of aSquads has, adds no label. A successful Locate moves
  // aSquads to the matching row, so aSquadName then reads that squad's name.
  if (code.isEmpty() || !aSquads->Locate(aSquadKey->FieldName(), code)) return;
  aGroup->NewLabel(avCenter, ahLeft, aS203->DisplayLabel() + QLatin1Char(':') + aSquadName->AsString(), 0, 0)
      ->setObjectName(QStringLiteral("lbSquad"));
}

TevRecordGridView* NewAttachmentGroup(TevLayoutGroup* aParent, widgets::AlignH aHorz, bool aCanModify,
                                      TevAction* aDelete, TevAction* aAdd, TevAction* aView, TServerGenCDS* aAtts) {
  TevLayoutGroup* g = aParent->NewSubGroup(avClient, aHorz, QStringLiteral("附件"), false);
  TevLayoutGroup* buttons = g->NewSubHoriGroup(avTop, ahClient, QString(), false);
  // A case that may not be changed gets only the view button; delete sits at the left, and add and
  // view sit at the right.
  if (aCanModify) {
    buttons->NewButton(aDelete, ahLeft, avTop);
    buttons->NewButton(aAdd, ahRight, avTop);
  }
  buttons->NewButton(aView, ahRight, avTop);
  TevGrid* grid = g->NewGrid(avClient, ahClient, 0, 0);
  grid->setObjectName(QStringLiteral("gdAtts"));
  return grid->NewRecordView(aAtts->NewDataSource(), true);
}

bool AnyPending(const QList<TServerGenCDS*>& aSets) {
  for (TServerGenCDS* c : aSets)
    if (c->Active() && c->CheckCanApply()) return true;
  return false;
}

namespace {

// Opens the blob of aBlob's current row as a temporary file named aName.
void OpenBlob(TServerGenCDS* aFiles, data::TBlobField* aBlob, const QString& aName) {
  // A blob data set with no row for the key and a null blob both raise, so no empty temporary file
  // is made.
  if (aFiles->IsEmpty() || aBlob->IsNull()) throw Exception(QStringLiteral("伺服器上找不到附件檔案:") + aName);
  OpenBlobAsTempFile(aBlob, aName);
}

// Takes back the attachment row of aKey, which this upload added: only its own change.
void RevertAddedAttachment(const TAttachmentStore& aStore, const QString& aKey) {
  // RevertRecord undoes only the located row's change; when no row has aKey, nothing is reverted.
  if (aStore.Atts->Locate(aStore.Key->FieldName(), aKey)) aStore.Atts->ClientDataSet()->RevertRecord();
}

// One file of the picker: its attachment row and its blob.
void UploadOne(const TAttachmentStore& aStore, TFileUploadDialog* aDialog) {
  // Each file gets a fresh key, so two files with the same name still get separate attachment
  // rows.
  const QString key = NewGUIDString();
  aStore.Atts->Append();
  aStore.Key->SetAsString(key);
  aStore.Name->SetAsString(aDialog->GetFileName());
  // The recorded size is the byte count of the picker's current blob, cast to int.
  aStore.Size->SetAsInteger(int(aDialog->fBlobFile->AsBytes().size()));
  // The row is only posted into the case's change log here. The blob is applied first, so a
  // refused blob never leaves an attachment row on the server.
  aStore.Atts->Post();

  int refused = 0;
  try {
    // The blob set is the detail of the list on the key, so the row appended next takes the key of
    // the attachment row just posted.
    aStore.Files->Open();
    aStore.Files->Append();
    CopyBlobField(aStore.Blob, aDialog->fBlobFile);
    aStore.Files->Post();
    // The blob set is applied alone with zero errors allowed; the returned count is the number of
    // refused rows.
    refused = aStore.Files->ApplyUpdates(0);
  } catch (...) {
    // On any exception the blob set is closed and the new attachment row taken back before the
    // exception goes on, which ends the caller's loop.
    aStore.Files->Close();
    RevertAddedAttachment(aStore, key);
    throw;
  }
  aStore.Files->Close();
  // A refused blob drops only this attachment row and returns normally, so the loop goes on with
  // the next file.
  if (refused > 0) {
    RevertAddedAttachment(aStore, key);
    return;
  }
  // Applying the nested list sends the whole case, including any other pending edit of it.
  aStore.Atts->ApplyUpdates(0);
}

}  // namespace

void UploadAttachments(const TAttachmentStore& aStore, TFileUploadDialog* aDialog) {
  TMemDataSet* files = aDialog->cdFiles;
  // UploadOne runs once per row of cdFiles, first to last; an exception from it stops the
  // remaining files.
  for (files->First(); !files->Eof(); files->Next()) UploadOne(aStore, aDialog);
}

void ViewAttachment(const TAttachmentStore& aStore) {
  const QString name = aStore.Name->AsString();
  aStore.Files->Open();
  // The guard closes the blob set on every exit, including when OpenBlob throws.
  struct CloseAtEnd {
    TServerGenCDS* cds;
    ~CloseAtEnd() { cds->Close(); }
  } closeAtEnd{aStore.Files};
  OpenBlob(aStore.Files, aStore.Blob, name);
}

void ViewArchivedAttachment(TServerGenCDS* aFiles, data::TBlobField* aBlob, const QString& aName) {
  // The guard destroys aFiles on every exit, even when Open or OpenBlob throws, so the caller must
  // not touch aFiles after this call.
  struct FreeAtEnd {
    TServerGenCDS* cds;
    ~FreeAtEnd() { ui::destroy(cds); }
  } freeAtEnd{aFiles};
  aFiles->Open();
  OpenBlob(aFiles, aBlob, aName);
}
