#pragma once
// The upload dialog of the inspection case editor. The user lists the files to attach; the
// editor then asks ProcessFile for the bytes of each. Program files, archives and drawings
// are left out of the list by their extension; pictures are re-encoded (a true-colour bitmap
// as JPEG, any other bitmap as TIFF) and, while the shrink box is ticked, halved until the
// file takes at most 1,048,576 bytes; a result above the size limit (8 MB) is refused with a
// message and comes back empty.
//
// The dialog stands alone: it knows nothing of the case's data sets; the editor stores what
// ProcessFile returns. A file whose content is not what its extension claims, or whose
// header announces more pixels than can be handled, raises the user's message (uPictureFile)
// before anything is returned.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include "lib/uLayOut.h"
#include "platform/image/Picture.h"
#include "platform/ui/Form.h"

class TUploadFileDialog : public ui::Dialog {
  Q_OBJECT
 public:
  explicit TUploadFileDialog(QWidget* AOwner = nullptr);
  void AfterConstruction() override;

  // The screen: "使用說明" over the list of files of "檔案上傳", the shrink box, and the
  // row of "取消" (also Enter) and "確認上傳".
  TevLayOutControl* lcDialog = nullptr;
  TevLayoutGroup* dxLayoutGroup1 = nullptr;  // "使用說明"
  TevLayoutGroup* dxLayoutGroup2 = nullptr;  // "檔案上傳"
  TevLayoutGroup* lcDialogGroup1 = nullptr;  // the add and delete buttons
  TevLayoutGroup* lcDialogGroup2 = nullptr;  // the shrink box
  TevLayoutGroup* lcDialogGroup3 = nullptr;  // cancel and confirm
  TevMemoEdit* edMemo = nullptr;
  TevButton* cxButton1 = nullptr;  // 新增
  TevButton* cxButton2 = nullptr;  // 刪除
  TevListBox* lbFiles = nullptr;
  // "圖片檔案大於1024K自動降低解析度", ticked.
  TevCheckBox* cbAutoSize = nullptr;
  TevButton* bnCancel = nullptr;
  TevButton* bnOK = nullptr;
  TevAction* AcApply = nullptr;
  TevAction* AcNew = nullptr;
  TevAction* AcDel = nullptr;

  // Size limit in units of 1,048,576 bytes; AllowAnySize skips it, AllowAnyFile skips the
  // extension test.
  int AllowMaxSizeM = 8;
  bool AllowAnySize = false;
  bool AllowAnyFile = false;

  // Shows the dialog; true when it closed with OK.
  bool Execute();

  // The bytes to upload for the file cFile (a full path): empty when refused for its size
  // (after the message). cFile may come back with the extension of what the bytes now are
  // (".jpg", ".png", ".tif"). Raises for a file that cannot be read or is not the picture
  // its name says.
  QByteArray ProcessFile(QString& cFile);

  void AcNewExecute(QObject* Sender);
  void AcDelExecute(QObject* Sender);
  void AcDelUpdate(QObject* Sender);
  void AcApplyExecute(QObject* Sender);
  void AcApplyUpdate(QObject* Sender);

  // The steps of ProcessFile.
  // The bytes of a file (raises when it cannot be read).
  QByteArray LoadFileStream(const QString& fileName);
  // A picture file's bytes re-encoded and halved as the box says; cFile takes the extension
  // of the kind it ends in.
  QByteArray ShrinkPicture(QString& cFile, image::Kind kind);
  // The bitmap in stream written again as JPEG (true colour) or TIFF (every other depth);
  // gives the kind now held. A bitmap that cannot be written so stays as it is (and the
  // kind stays Bitmap). Raises image::ImageError when the bitmap cannot be read.
  image::Kind ConvertBitmap(QByteArray& stream);
  // The picture halved (whole-number division of each side) and written into stream in
  // aKind.
  void HalvePicture(image::Image& picture, image::Kind aKind, QByteArray& stream);

  // The size above which the halving starts, and which it aims for.
  static constexpr qsizetype kShrinkAbove = 1048576;

  // After each halving pass: the picture's new width and height and the bytes it took (also
  // for a last pass that is undone because the file did not get smaller). The editor can
  // show progress with it.
  std::function<void(int width, int height, qsizetype bytes)> OnHalved;

 protected:
  bool FormKeyDown(QKeyEvent* event) override;

  // Extensions left out of the list: lower case, with the dot.
  QStringList ExcludeExt;

 private:
  // The halving passes of ShrinkPicture, for a kind that can be written: each halves the
  // picture and writes it again while the stream is above kShrinkAbove.
  void HalveToLimit(const QString& cFile, image::Kind kind, const image::Info& info, QByteArray& stream);

  // The options of the open dialog: several files, path and files must exist.
  ui::FileDialogOptions OpenDialog1;
  TevAction* AcCancel = nullptr;
};
