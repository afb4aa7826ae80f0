#pragma once
// What the case editors of the two families share: the year list of their year combos, the
// question of the fire-prevention support boxes, and the attachment steps (uploading the
// files of the picker, opening a stored attachment).
#include <QList>
#include <QString>

class TFileUploadDialog;
class TServerGenCDS;
class TevAction;
class TevLayOutControl;
class TevLayoutGroup;
class TevRecordGridView;
namespace data {
class TBlobField;
class TField;
}  // namespace data
namespace widgets {
class BoundField;
enum class AlignH;
}

// Last year, this year and next year as comma text ("2022,2023,2024" in 2023).
QString GetYearList();
QString GetYearList(int aYear);

// Asked when a support box ("派員指導", "消防車支援") has just been ticked; false on no.
inline const QString kSupportQuestion = QStringLiteral("已向轄區分隊協調人車支援情形 ?");
bool AskSupportConfirmed();

// The editors' view of aField of aCDS; aLC takes aCDS as the data source of the data-bound
// editors placed next, so a call in a factory's argument list binds that editor.
widgets::BoundField* BindTo(TevLayOutControl* aLC, TServerGenCDS* aCDS, data::TField* aField);

// The squad of a case that may no longer be changed: the label of aS203 ("分隊"), ":" and the
// name (aSquadName) of the squad of aSquads whose aSquadKey equals aS203; nothing when no
// squad has that code.
void NewSquadLabel(TevLayoutGroup* aGroup, data::TField* aS203, TServerGenCDS* aSquads, data::TField* aSquadKey,
                   data::TField* aSquadName);

// The group "附件" in aParent, aligned aHorz and filling the height: "刪除" at the left and
// "新增" at the right while the case may be changed, "查看檔案" at the right, and under them a
// grid over aAtts, whose view is returned.
TevRecordGridView* NewAttachmentGroup(TevLayoutGroup* aParent, widgets::AlignH aHorz, bool aCanModify,
                                      TevAction* aDelete, TevAction* aAdd, TevAction* aView, TServerGenCDS* aAtts);

// True when one of aSets is open with pending changes (an edit in progress or a change log).
bool AnyPending(const QList<TServerGenCDS*>& aSets);

// An attachment list and the data set of its blobs, linked to it as its detail on the
// attachment key (a blob row appended takes the current attachment's key).
struct TAttachmentStore {
  TServerGenCDS* Atts = nullptr;  // nested in the case: applying it applies the whole case
  data::TField* Key = nullptr;    // the attachment key
  data::TField* Name = nullptr;   // the attachment's name
  data::TField* Size = nullptr;   // the byte size the client records for its own checks
  TServerGenCDS* Files = nullptr;
  data::TBlobField* Blob = nullptr;
};

// Uploads every file of a confirmed picker, in its order. For each: an attachment row with a
// new key, the picker's (edited) name and the size of its bytes; then the bytes go to the
// server as a blob row of that key. When the blob is refused or its request fails, only that
// attachment row is taken back (every other pending change of the case stays) and the file
// can be added anew; otherwise the attachment list is applied, which sends the case with
// every other pending change. The blob data set is closed after each file, whatever
// happened. A failed request ends the loop and is raised.
void UploadAttachments(const TAttachmentStore& aStore, TFileUploadDialog* aDialog);

// Fetches the blob of the current attachment and opens it as a temporary file named after
// the attachment, with its default program; the blob data set is closed again. An
// attachment whose bytes the server no longer has is refused with a message instead of
// opening an empty file.
void ViewAttachment(const TAttachmentStore& aStore);
// The same with a blob data set of its own (aFiles, its parameter already set), freed
// afterwards: the archived attachments of a hazardous-materials case.
void ViewArchivedAttachment(TServerGenCDS* aFiles, data::TBlobField* aBlob, const QString& aName);
