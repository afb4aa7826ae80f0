#include "inspection/uUploadFileDialog.h"

#include <QFileInfo>
#include <QKeyEvent>

#include <new>
#include <optional>

#include "lib/uFileUtil.h"
#include "lib/uPictureFile.h"
#include "platform/image/Scale.h"
#include "platform/text/Exception.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MessageBox.h"

namespace {

// A path in the sorted list. The order is the desktop list box's, whatever the client's
// locale: letters before Chinese, letter case ignored. (Qt's own order follows the locale,
// which puts Chinese first in Traditional Chinese.)
class PathItem : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  bool operator<(const QListWidgetItem& other) const override {
    return text().compare(other.text(), Qt::CaseInsensitive) < 0;
  }
};

// The client area of the screen as designed.
constexpr int kClientWidth = 594;
constexpr int kClientHeight = 468;

// The extension with its dot, in lower case; empty for none.
QString lowerExtWithDot(const QString& aPath) {
  const QString ext = FileExtNoDot(aPath);
  return ext.isEmpty() ? QString() : QLatin1Char('.') + ext.toLower();
}

// aPath with its extension replaced by aExt (with its dot).
QString changeExt(const QString& aPath, const QString& aExt) {
  const QString ext = FileExtNoDot(aPath);
  return (ext.isEmpty() ? aPath : aPath.left(aPath.size() - ext.size() - 1)) + aExt;
}

const char* extOf(image::Kind kind) {
  switch (kind) {
    case image::Kind::Jpeg: return ".jpg";
    case image::Kind::Png: return ".png";
    case image::Kind::Tiff: return ".tif";
    case image::Kind::Bitmap: return ".bmp";
  }
  return "";
}

const QStringList& memoLines() {
  static const QStringList lines = {
      QStringLiteral("1.基於系統使用上的效率，上傳檔案最大為8M,請勿在文件內貼圖，所有圖請使用"),
      QStringLiteral("  附件分開上傳,並於文件中指明參考的附件名稱"),
      QStringLiteral("2.禁止上傳執行檔|*.exe;*.com;*.bin;*.dll;*.lnk;*.bat"),
      QStringLiteral("3.禁止上傳壓縮檔|*.zip;*.rar;*.arj;*.lha;*.uc2;*.ace;*.tar，請各別上傳"),
      QStringLiteral("4.禁止上傳dwg檔，請輸出成dwf檔後上傳(請參考使用教學及禁止上傳理由)"),
      QStringLiteral("5.為增加系統效率，點陣圖一律轉為壓縮格式圖檔(jpg)"),
      QStringLiteral("6.如果自動降低解析度會使您的圖檔無法辨識文字，請不要勾選自動降低解析度"),
      QStringLiteral("7.檔案可以多選，請在目錄中先更改檔名為中文註解後再一起上傳"),
  };
  return lines;
}

}  // namespace

TUploadFileDialog::TUploadFileDialog(QWidget* AOwner) : ui::Dialog(AOwner) {}

void TUploadFileDialog::AfterConstruction() {
  ui::Dialog::AfterConstruction();
  ExcludeExt = {QStringLiteral(".exe"), QStringLiteral(".com"), QStringLiteral(".bin"), QStringLiteral(".dll"),
                QStringLiteral(".lnk"), QStringLiteral(".bat"), QStringLiteral(".zip"), QStringLiteral(".rar"),
                QStringLiteral(".arj"), QStringLiteral(".lha"), QStringLiteral(".uc2"), QStringLiteral(".ace"),
                QStringLiteral(".tar"), QStringLiteral(".dwg")};
  AllowMaxSizeM = 8;
  AllowAnySize = false;
  AllowAnyFile = false;

  setKeyPreview(true);
  setFixedBorder(true);
  setCenterOnScreen(true);
  setFont(ui::screenFontPx(ui::kKaiFamily, 16));
  SetWidth(kClientWidth + 2 * ui::kDialogFrame);
  SetHeight(kClientHeight + 2 * ui::kDialogFrame + ui::kDialogCaption);
  OpenDialog1.multiSelect = true;
  OpenDialog1.mustExist = true;

  lcDialog = TevLayOutControl::CreateByOwner(this);
  lcDialog->setObjectName(QStringLiteral("lcDialog"));
  AcApply = lcDialog->NewAction(
      QStringLiteral("確認上傳"), [this](QObject* s) { AcApplyExecute(s); }, [this](QObject* s) { AcApplyUpdate(s); });
  AcNew = lcDialog->NewAction(QStringLiteral("新增"), [this](QObject* s) { AcNewExecute(s); }, nullptr);
  AcDel = lcDialog->NewAction(
      QStringLiteral("刪除"), [this](QObject* s) { AcDelExecute(s); }, [this](QObject* s) { AcDelUpdate(s); });
  AcCancel = lcDialog->NewAction(QStringLiteral("取消"), [this](QObject*) { setModalResult(ui::mrCancel); }, nullptr);
  setWindowTitle(AcNew->text());

  dxLayoutGroup1 = lcDialog->NewGroup(avTop, ahClient, QStringLiteral("使用說明"));
  edMemo = dxLayoutGroup1->NewMemoEdit(avTop, ahClient, QString());
  edMemo->setObjectName(QStringLiteral("edMemo"));
  edMemo->setReadOnly(true);
  edMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  edMemo->setFocusPolicy(Qt::NoFocus);
  edMemo->setFixedHeight(140);
  edMemo->setText(memoLines().join(QLatin1Char('\n')));

  dxLayoutGroup2 = lcDialog->NewGroup(avClient, ahClient, QStringLiteral("檔案上傳"));
  lcDialogGroup1 = dxLayoutGroup2->NewSubHoriGroup(avTop, ahClient, QString(), false);
  cxButton2 = lcDialogGroup1->NewButton(AcDel, ahLeft, avTop);
  cxButton2->setObjectName(QStringLiteral("cxButton2"));
  cxButton1 = lcDialogGroup1->NewButton(AcNew, ahRight, avTop);
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  lbFiles = dxLayoutGroup2->NewListBox(avClient, ahClient);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbFiles->setSortingEnabled(true);

  lcDialogGroup2 = lcDialog->NewHoriGroup(avBottom, ahClient, QString());
  cbAutoSize = lcDialogGroup2->NewCheckBox(QStringLiteral("圖片檔案大於1024K自動降低解析度"), ahLeft, avTop);
  cbAutoSize->setObjectName(QStringLiteral("cbAutoSize"));
  cbAutoSize->resize(275, cbAutoSize->height());
  cbAutoSize->setChecked(true);

  lcDialogGroup3 = lcDialog->NewHoriGroup(avBottom, ahClient, QString());
  bnCancel = lcDialogGroup3->NewButton(AcCancel, ahLeft, avTop);
  bnCancel->setObjectName(QStringLiteral("bnCancel"));
  bnCancel->setDefault(true);
  bnOK = lcDialogGroup3->NewButton(AcApply, ahRight, avTop);
  bnOK->setObjectName(QStringLiteral("bnOK"));
}

bool TUploadFileDialog::FormKeyDown(QKeyEvent* event) {
  // "取消" is the default button: Enter cancels.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    bnCancel->Click();
    return true;
  }
  return ui::Dialog::FormKeyDown(event);
}

bool TUploadFileDialog::Execute() { return ShowModal() == ui::mrOk; }

// --- the list -------------------------------------------------------------------------------

void TUploadFileDialog::AcNewExecute(QObject*) {
  for (const QString& path : ui::openFileDialog(OpenDialog1)) {
    // The list box's exact search ignores letter case.
    if (!lbFiles->findItems(path, Qt::MatchFixedString).isEmpty()) continue;
    if (!AllowAnyFile && ExcludeExt.contains(lowerExtWithDot(path))) continue;
    lbFiles->addItem(new PathItem(path));
  }
}

void TUploadFileDialog::AcDelExecute(QObject*) { qDeleteAll(lbFiles->selectedItems()); }

void TUploadFileDialog::AcDelUpdate(QObject*) { AcDel->setEnabled(!lbFiles->selectedItems().isEmpty()); }

void TUploadFileDialog::AcApplyExecute(QObject*) { setModalResult(ui::mrOk); }

void TUploadFileDialog::AcApplyUpdate(QObject*) { AcApply->setEnabled(lbFiles->count() > 0); }

// --- processing ---------------------------------------------------------------------------------

QByteArray TUploadFileDialog::ProcessFile(QString& cFile) {
  const QString ext = lowerExtWithDot(cFile);
  const qint64 limit = qint64(AllowMaxSizeM) * 1048576;
  auto refuse = [&] {
    ui::showMessage(QStringLiteral("檔案:") + cFile + QStringLiteral("大於上傳限制(") + QString::number(AllowMaxSizeM) +
                    QStringLiteral("MB),取消上傳"));
    return QByteArray();
  };
  const std::optional<image::Kind> kind = PictureKindOfExt(ext.mid(1));
  QByteArray stream;
  if (kind) {
    stream = ShrinkPicture(cFile, *kind);
  } else {
    // Its size on disk decides before anything is read.
    if (!AllowAnySize && QFileInfo(cFile).size() > limit) return refuse();
    stream = LoadFileStream(cFile);
  }
  // The limit applies to the result: a large bitmap whose re-encoded form is small passes.
  if (!AllowAnySize && stream.size() > limit) return refuse();
  return stream;
}

QByteArray TUploadFileDialog::LoadFileStream(const QString& fileName) { return ReadFileBytes(fileName); }

QByteArray TUploadFileDialog::ShrinkPicture(QString& cFile, image::Kind kind) {
  QByteArray stream = LoadFileStream(cFile);
  const std::optional<image::Info> info = ProbePicture(cFile, stream, kind);
  const bool halve = cbAutoSize->isChecked() && info &&
                     // Halving keeps only the first page of a TIFF: one of several pages goes whole.
                     !(kind == image::Kind::Tiff && info->pages > 1);
  if (kind == image::Kind::Bitmap && info) {
    try {
      kind = ConvertBitmap(stream);
    } catch (const image::ImageError& e) {
      throw Exception(PictureRefusedMessage(cFile, QString::fromUtf8(e.what())));
    }
  } else if (!(halve && stream.size() > kShrinkAbove)) {
    // Sent as it is, once the whole content has proved to be what the name says. The
    // smallest size is enough for that: every byte of the file is read all the same.
    image::DecodeOptions check;
    check.minWidth = check.minHeight = 1;
    DecodePicture(cFile, stream, kind, check);
  }

  if (halve && kind != image::Kind::Bitmap && stream.size() > kShrinkAbove) HalveToLimit(cFile, kind, *info, stream);
  // The name follows what the bytes now are, and only once they are.
  if (kind != image::Kind::Bitmap) cFile = changeExt(cFile, QString::fromLatin1(extOf(kind)));
  return stream;
}

void TUploadFileDialog::HalveToLimit(const QString& cFile, image::Kind kind, const image::Info& info,
                                     QByteArray& stream) {
  // A JPEG is decoded straight at the size of the first pass (n/8 scaling), which saves most
  // of that pass's time and memory.
  image::DecodeOptions reduced;
  if (kind == image::Kind::Jpeg) {
    reduced.minWidth = info.width / 2;
    reduced.minHeight = info.height / 2;
  }
  std::optional<image::Image> picture = DecodePicture(cFile, stream, kind, reduced);
  if (!picture) return;
  int w = info.width, h = info.height;  // the size the picture stands for
  try {
    // Stop before a side would shrink to one pixel, or once a pass no longer makes the file
    // smaller; the size limit decides on what is left.
    while (stream.size() > kShrinkAbove && w / 2 > 1 && h / 2 > 1) {
      const QByteArray before = stream;
      if (picture->width == w && picture->height == h) {
        HalvePicture(*picture, kind, stream);
      } else {  // decoded at a reduced size: brought to exactly half
        *picture = image::resize(*picture, w / 2, h / 2);
        stream = EncodePicture(*picture, kind);
      }
      w /= 2;
      h /= 2;
      if (OnHalved) OnHalved(w, h, stream.size());
      if (stream.size() >= before.size()) {
        stream = before;
        return;
      }
    }
  } catch (const image::ImageError&) {
    // Halving failed (scaling or writing): what was reached so far goes.
  } catch (const std::bad_alloc&) {
  }
}

image::Kind TUploadFileDialog::ConvertBitmap(QByteArray& stream) {
  const image::Image bitmap =
      image::decode(image::Kind::Bitmap, reinterpret_cast<const uint8_t*>(stream.constData()), size_t(stream.size()));
  const image::Kind target = bitmap.depth() == image::ColorDepth::TrueColor ? image::Kind::Jpeg : image::Kind::Tiff;
  try {
    stream = EncodePicture(bitmap, target);
  } catch (const image::ImageError&) {
    return image::Kind::Bitmap;  // it cannot be written so (a JPEG has at most 65500 a side)
  }
  return target;
}

void TUploadFileDialog::HalvePicture(image::Image& picture, image::Kind aKind, QByteArray& stream) {
  picture = image::resize(picture, picture.width / 2, picture.height / 2);
  stream = EncodePicture(picture, aKind);
}
