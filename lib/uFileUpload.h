#pragma once
// The attachment picker. Files are picked with the desktop's open dialog, refused when
// their type is forbidden, and collected in an in-memory list whose names stay editable:
// pictures re-encoded (bitmaps become JPEG) and, while the box is ticked, scaled down to at
// most 2048 pixels on the longer side; files above the size limit are dropped with a
// message. The caller then walks cdFiles and uploads each row (GetFileName, the blob).
// TFileUploadWithImageComboDialog adds an attachment kind to every file.
//
// A picture that cannot be processed is stored unchanged, byte for byte under its own
// extension: one that lies about its kind (a PNG named .jpg, a .jpg holding text), one cut
// short or damaged, one that cannot be re-encoded, and one whose header announces more
// pixels than can be handled (it is never decoded). A TIFF of several pages is kept whole. A
// forbidden type stops the files chosen after it.
#include <QString>
#include <QStringList>

#include "lib/uDialog.h"
#include "lib/uMemDataSet.h"
#include "platform/image/Image.h"
#include "platform/ui/ModalSeam.h"

namespace data {
class TBlobField;
class TDataSource;
class TStringField;
}  // namespace data

class TFileUploadDialog : public TAskConfirmDialog {
  Q_OBJECT
 public:
  explicit TFileUploadDialog(QWidget* AOwner = nullptr);
  void AfterConstruction() override;

  // Megabytes (8 unless a subclass sets another value in its constructor).
  int FMaxFileSize = 8;
  bool OnlyOneFile = false;
  int MaxFileNameLength = 60;
  // "圖檔最大長寬限制2048": ticked, pictures are scaled to at most 2048 on the longer side.
  TevCheckBox* cbMaxWidth = nullptr;

  data::TStringField* fFileName = nullptr;
  data::TStringField* FFile_Ext = nullptr;
  data::TBlobField* fBlobFile = nullptr;
  TMemDataSet* cdFiles = nullptr;
  TevRecordGridEdit* GridView = nullptr;

  // True when the list holds files to upload. With OnlyOneFile no dialog shows: the open
  // dialog runs at once.
  bool Execute() override;
  // The current row's name, "." and extension, made a valid file name of at most
  // MaxFileNameLength bytes ("name" when the extension is empty).
  QString GetFileName() const;
  // Unticks cbMaxWidth and hides it.
  void DisableMaxFileOption();

  // The "新增" button: the open dialog, then AddFile for each chosen file in order. An
  // exception stops the remaining files; those already added stay.
  void AcAddExecute(QObject* Sender);
  // Adds one file (a full path) to the list, or raises: "系統禁止上傳:" + extension for a
  // forbidden type, "無法讀取檔案:" + path for a file that cannot be read. A file above the
  // size limit (its size on disk for files that are not pictures, the re-encoded size for
  // pictures) is not added: ShowMessageMemo says so.
  void AddFile(const QString& aPath);

  bool CanFinish() override;
  void BeforeExecute() override;
  void CreateBottomControls() override;

  // The largest side of a scaled picture.
  static constexpr int kMaxPictureSide = 2048;

 protected:
  // After a file was added to the list (empty here).
  virtual void AfterAddFile() {}
  // During construction, before the data source exists: more fields for cdFiles.
  virtual void AddFileFields() {}
  // During construction, in the button row between "刪除" and "新增".
  virtual void AddButtons() {}
  // The blue text under the grid.
  virtual QString GetHintText() { return QStringLiteral("檔名可自由編輯修改。"); }

  data::TDataSource* dsMem = nullptr;
  TevGrid* Grid = nullptr;
  TevLayoutGroup* HintGroup = nullptr;
  // Forbidden extensions, lower case, without dot.
  QStringList ExcludeExt;

 private:
  // The bytes to upload for a picture file: re-encoded (a bitmap as JPEG, aExt then "jpg")
  // and scaled as cbMaxWidth says; the file's own bytes when it cannot be processed (see the
  // top of this file) or is a TIFF of several pages. Raises only when the file cannot be read.
  QByteArray PictureToUpload(const QString& aPath, image::Kind aKind, QString& aExt);

  // The options of the open dialog: several files, path and files must exist.
  ui::FileDialogOptions OpenDialog;
  TevAction* AcDelete = nullptr;
  TevAction* AcAdd = nullptr;
};

class TFileUploadWithImageComboDialog : public TFileUploadDialog {
  Q_OBJECT
 public:
  // aKind: the kinds to choose from; null hides everything about kinds.
  explicit TFileUploadWithImageComboDialog(TevEditRepositoryImageComboBoxItem* aKind);

  data::TStringField* fKindName = nullptr;

  void BeforeExecute() override;
  // With kinds: refuses to finish while a row has no kind ("請輸入附件類別:" + its name, the
  // list stays on that row).
  bool DoFinish() override;
  // The "附件類別" selector of the button row.
  TevImageComboBox* KindSelector() const { return edKind; }

 protected:
  void AfterAddFile() override;
  void AddFileFields() override;
  void AddButtons() override;

  bool FHideKind = false;

 private:
  TevEditRepositoryImageComboBoxItem* erKind = nullptr;
  TevImageComboBox* edKind = nullptr;
};

// Copies the content of blob field aSource into blob field aDest (of the current records).
void CopyBlobField(data::TBlobField* aDest, data::TBlobField* aSource);
