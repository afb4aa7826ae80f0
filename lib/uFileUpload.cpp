#include "lib/uFileUpload.h"

#include <QFileInfo>

#include <new>
#include <optional>

#include "lib/uFileUtil.h"
#include "lib/uPictureFile.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/text/Exception.h"

namespace {

constexpr qint64 kMegabyte = 1048576;

// The extension as the list keeps it: lower case, "jpeg" as "jpg", "tiff" as "tif".
QString listExt(const QString& aPath) {
  const QString ext = FileExtNoDot(aPath).toLower();
  if (ext == QLatin1String("jpeg")) return QStringLiteral("jpg");
  if (ext == QLatin1String("tiff")) return QStringLiteral("tif");
  return ext;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TFileUploadDialog::TFileUploadDialog(QWidget* AOwner) : TAskConfirmDialog(AOwner) {}

void TFileUploadDialog::CreateBottomControls() {
  cbMaxWidth = lgBottom->NewCheckBox(QStringLiteral("圖檔最大長寬限制") + QString::number(kMaxPictureSide), ahLeft,
                                     avCenter);
  cbMaxWidth->setObjectName(QStringLiteral("cbMaxWidth"));
  cbMaxWidth->setChecked(true);
}

void TFileUploadDialog::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  OnlyOneFile = false;
  MaxFileNameLength = 60;
  ExcludeExt = {QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bin"), QStringLiteral("dll"),
                QStringLiteral("lnk"), QStringLiteral("bat"), QStringLiteral("zip"), QStringLiteral("rar"),
                QStringLiteral("arj"), QStringLiteral("lha"), QStringLiteral("uc2"), QStringLiteral("ace"),
                QStringLiteral("tar"), QStringLiteral("7z")};

  FinishAction()->setText(QStringLiteral("確認上傳"));
  SetHeight(500);
  SetWidth(720);

  OpenDialog.multiSelect = true;
  OpenDialog.mustExist = true;
  cdFiles = ui::create<TMemDataSet>(this);
  cdFiles->SetName(QStringLiteral("cdFiles"));
  // The record number stays out of the grid: the file name is the first column.
  cdFiles->Fields().first()->SetVisible(false);
  fFileName = cdFiles->AddSField(QStringLiteral("FILENAME"), QStringLiteral("檔名"), 60);
  // Ten bytes: four would cut "docx" to "doc" but "html5" or "mpeg4" in the middle.
  FFile_Ext = cdFiles->AddSField(QStringLiteral("FILE_EXT"), QStringLiteral("副檔名"), 10);
  // Shown as wide as its label, as with four bytes, so that the grid still fits the dialog.
  FFile_Ext->SetDisplayWidth(6);
  fBlobFile = cdFiles->AddLField(QStringLiteral("BLOBFILE"), QStringLiteral("附件"));
  fBlobFile->SetVisible(false);
  AddFileFields();
  dsMem = cdFiles->NewDataSource();

  TevLayoutGroup* main = lcDialog->Group();
  main->SetCaption(QStringLiteral("附件上傳"));
  TevLayoutGroup* buttons = lcDialog->ButtonGroup();
  AcDelete = lcDialog->NewAction(
      QStringLiteral("刪除"), [this](QObject*) { cdFiles->Delete(); },
      [this](QObject*) { AcDelete->setEnabled(cdFiles->Active() && !cdFiles->IsEmpty()); });
  buttons->NewButton(AcDelete, ahLeft, avTop)->setObjectName(QStringLiteral("bnDelete"));
  AddButtons();
  AcAdd = lcDialog->NewAction(QStringLiteral("新增"), [this](QObject* s) { AcAddExecute(s); }, nullptr);
  buttons->NewButton(AcAdd, ahRight, avTop)->setObjectName(QStringLiteral("bnAdd"));

  TevLayoutGroup* gridGroup = main->NewSubHoriGroup(avClient, ahClient, QString(), false);
  Grid = gridGroup->NewGrid(avClient, ahClient, 0, 0);
  Grid->setObjectName(QStringLiteral("Grid"));
  HintGroup = main->NewSubHoriGroup(avBottom, ahClient, QString(), false);
  HintGroup->NewLabelBlue(avCenter, ahLeft, GetHintText(), 0, 0)->setObjectName(QStringLiteral("lbHint"));
  setActiveControl(Grid);
}

void TFileUploadDialog::BeforeExecute() {
  if (!GridView) {
    GridView = Grid->NewRecordEdit(dsMem);
    GridView->ColumnReadOnly(FFile_Ext);
    GridView->AutoWidth();
  }
  cdFiles->Open();
}

bool TFileUploadDialog::CanFinish() {
  SetHintMessage(cdFiles->Active() && !cdFiles->IsEmpty() ? QString() : QStringLiteral("請按新增鈕加入檔案"));
  return HintMessage().isEmpty();
}

bool TFileUploadDialog::Execute() {
  if (!OnlyOneFile) return TAskConfirmDialog::Execute();
  BeforeExecute();
  AcAddExecute(nullptr);
  if (cdFiles->IsEmpty()) {
    AfterCancel();
    return false;
  }
  AfterConfirm();
  return true;
}

void TFileUploadDialog::AcAddExecute(QObject*) {
  for (const QString& path : ui::openFileDialog(OpenDialog)) AddFile(path);
}

void TFileUploadDialog::AddFile(const QString& aPath) {
  const QString name = FileNameWithoutExt(aPath);
  QString ext = listExt(aPath);
  if (ExcludeExt.contains(ext)) throw Exception(QStringLiteral("系統禁止上傳:") + ext);

  const qint64 limit = qint64(FMaxFileSize) * kMegabyte;
  auto tooLarge = [&] {
    ShowMessageMemo(QStringLiteral("檔案:") + aPath + QStringLiteral("大於上傳限制") + QString::number(FMaxFileSize) +
                    QStringLiteral("M,取消上傳"));
  };
  QByteArray blob;
  if (const std::optional<image::Kind> kind = PictureKindOfExt(ext)) {
    // A picture's limit applies to what it becomes: a large bitmap may make a small JPEG.
    blob = PictureToUpload(aPath, *kind, ext);
  } else {
    // Its size on disk decides before anything is read.
    if (QFileInfo(aPath).size() > limit) return tooLarge();
    blob = ReadFileBytes(aPath);
  }
  if (blob.size() > limit) return tooLarge();

  // The row is made only now that its content is at hand; should filling it fail all the
  // same, it is cancelled rather than left half made.
  cdFiles->Append();
  try {
    fFileName->SetAsString(StripInvalidFileChars(name));
    FFile_Ext->SetAsString(ext);
    fBlobFile->SetAsBytes(blob);
    cdFiles->Post();
  } catch (...) {
    cdFiles->Cancel();
    throw;
  }
  AfterAddFile();
}

QByteArray TFileUploadDialog::PictureToUpload(const QString& aPath, image::Kind aKind, QString& aExt) {
  const QByteArray bytes = ReadFileBytes(aPath);
  try {
    // The header first: a picture announcing more pixels than can be handled is refused here,
    // before anything is decoded, and goes as it is.
    const std::optional<image::Info> info = ProbePicture(aPath, bytes, aKind);
    if (!info) return bytes;  // a variant the picture layer does not read
    if (aKind == image::Kind::Tiff && info->pages > 1) return bytes;  // re-encoding keeps one page
    const int side = cbMaxWidth->isChecked() ? kMaxPictureSide : 0;
    const std::optional<image::Image> picture = DecodePictureToSide(aPath, bytes, aKind, *info, side);
    if (!picture) return bytes;
    const image::Kind out = aKind == image::Kind::Bitmap ? image::Kind::Jpeg : aKind;
    const QByteArray written = EncodePicture(*picture, out);
    // Only now: a bitmap that could not be written as JPEG keeps "bmp".
    if (aKind == image::Kind::Bitmap) aExt = QStringLiteral("jpg");
    return written;
  } catch (const Exception&) {
    // Not a picture of its extension's kind, damaged, cut short, or too many pixels (the
    // refusals of uPictureFile): it cannot be processed and goes as it is.
  } catch (const image::ImageError&) {
    // Scaling or writing failed: the same.
  } catch (const std::bad_alloc&) {
  }
  return bytes;
}

QString TFileUploadDialog::GetFileName() const {
  // Without an extension the dot goes again in MakeValidFileName: "readme", not "readme.".
  return MakeValidFileName(fFileName->AsString() + QLatin1Char('.') + FFile_Ext->AsString(), MaxFileNameLength);
}

void TFileUploadDialog::DisableMaxFileOption() {
  cbMaxWidth->setChecked(false);
  cbMaxWidth->LayoutItem->setVisible(false);
}

// ---------------------------------------------------------------------------------------

TFileUploadWithImageComboDialog::TFileUploadWithImageComboDialog(TevEditRepositoryImageComboBoxItem* aKind)
    : TFileUploadDialog(nullptr), FHideKind(aKind == nullptr), erKind(aKind) {}

void TFileUploadWithImageComboDialog::AddFileFields() {
  TFileUploadDialog::AddFileFields();
  fKindName = cdFiles->AddSField(QStringLiteral("KINDNAME"), QStringLiteral("類別"), 14);
  fKindName->SetIndex(fFileName->Index() + 1);  // the second column
  fKindName->SetVisible(!FHideKind);
}

void TFileUploadWithImageComboDialog::AddButtons() {
  TevLayoutGroup* buttons = lcDialog->ButtonGroup();
  edKind = buttons->NewImageComboBox(avTop, ahRight, QStringLiteral("附件類別"), fKindName->Size());
  edKind->setObjectName(QStringLiteral("edKind"));
  if (erKind) edKind->setItems(erKind->Items);
  edKind->LayoutItem->setVisible(!FHideKind);
}

void TFileUploadWithImageComboDialog::BeforeExecute() {
  TFileUploadDialog::BeforeExecute();
  if (!FHideKind && erKind)
    if (widgets::GridColumn* c = GridView->GetColumn(fKindName)) c->setComboItems(erKind->Items);
}

void TFileUploadWithImageComboDialog::AfterAddFile() {
  const QVariant kind = edKind->editValue();
  if (!kind.isValid() || kind.toString().isEmpty()) return;
  cdFiles->Edit();
  fKindName->SetAsString(kind.toString());
  cdFiles->Post();
}

bool TFileUploadWithImageComboDialog::DoFinish() {
  if (FHideKind) return true;
  cdFiles->First();
  while (!cdFiles->Eof()) {
    if (fKindName->AsString().isEmpty()) {
      ShowMessageMemo(QStringLiteral("請輸入附件類別:") + fFileName->AsString());
      return false;
    }
    cdFiles->Next();
  }
  return true;
}

// ---------------------------------------------------------------------------------------

void CopyBlobField(data::TBlobField* aDest, data::TBlobField* aSource) { aDest->SetAsBytes(aSource->AsBytes()); }
