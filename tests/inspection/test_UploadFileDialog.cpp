// The upload dialog of the inspection case editor with real files: its screen, the list,
// and what ProcessFile makes of each kind of file: bitmaps by their depth, the halving of
// pictures above 1,048,576 bytes step by step, the size limit at the exact byte, and the
// refusals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

#include "inspection/uUploadFileDialog.h"
#include "platform/image/Picture.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/image/ImageFixtures.h"

namespace {

// Deleter for the Dialog pointer: it passes the dialog to ui::destroy instead of using plain
// delete, so each dialog a test gets from ui::create is released when its Dialog goes out of
// scope.
struct Destroy {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};
using Dialog = std::unique_ptr<TUploadFileDialog, Destroy>;
// Each call builds a new dialog, so settings such as AllowAnyFile, AllowAnySize or the checkbox
// state never carry over from one test to the next.
Dialog dialog() { return Dialog(ui::create<TUploadFileDialog>()); }

// One megabyte in bytes (1024 * 1024): the threshold the halving tests probe at the exact byte,
// and the unit of the upload limit (8 * kMB = 8,388,608).
constexpr qsizetype kMB = 1048576;

// Copies image::Bytes into a QByteArray so encoder output can be written to disk and compared with
// what ProcessFile returns.
QByteArray qbytes(const image::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// Encodes img as a JPEG at the given quality. Quality 100 yields the file over 8 MB below, and
// quality 10 yields the coarse file that grows when it is encoded again.
QByteArray jpegOf(const image::Image& img, int quality) {
  image::EncodeOptions o;
  o.jpegQuality = quality;
  return qbytes(image::encode(image::Kind::Jpeg, img, o));
}

// Decodes the bytes the dialog returned, so tests check sizes, pixels and palette rather than
// exact encoder output.
image::Image decoded(image::Kind kind, const QByteArray& b) {
  return image::decode(kind, reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
}

// The temporary directory and its files are removed when a Folder goes out of scope. write uses
// EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void.
struct Folder {
  QTemporaryDir dir;
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

// Reads a stored sample next to the image test data. A failed open is reported and yields empty
// bytes.
QByteArray sample(const char* name) {
  QFile f(QStringLiteral(ORLIM_TEST_DATA "/../platform/image/files/") + QString::fromLatin1(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// One halving pass as reported through OnHalved: the new width and height and the size of the
// picture written at that size.
struct Step {
  int w, h;
  qsizetype bytes;
};

// ProcessFile with every halving pass recorded.
struct Processed {
  QString name;
  QByteArray bytes;
  std::vector<Step> steps;
};
// ProcessFile takes the name by reference and may rewrite it (exact.jpeg comes back as exact.jpg),
// so p.name is passed and read afterwards.
Processed process(TUploadFileDialog& d, const QString& path) {
  Processed p;
  p.name = path;
  d.OnHalved = [&p](int w, int h, qsizetype bytes) { p.steps.push_back({w, h, bytes}); };
  p.bytes = d.ProcessFile(p.name);
  // Clears the hook because the lambda captures the local p by reference, and that reference would
  // dangle once process returns.
  d.OnHalved = nullptr;
  return p;
}

}  // namespace

// Pins the designed screen and the defaults later tests rely on: the box is checked, the limit is
// 8 MB, and neither AllowAnySize nor AllowAnyFile is set.
TEST(UploadFileDialog, TheScreenAsDesigned) {
  Dialog d = dialog();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("新增"));
  EXPECT_EQ(d->width(), 594);  // the client area
  EXPECT_EQ(d->height(), 468);
  EXPECT_TRUE(d->fixedBorder());
  EXPECT_TRUE(d->centerOnScreen());
  EXPECT_EQ(QFontInfo(d->font()).family(), QStringLiteral("AR PL UKai TW"));
  EXPECT_EQ(QFontInfo(d->font()).pixelSize(), 16);
  EXPECT_EQ(d->dxLayoutGroup1->Caption(), QStringLiteral("使用說明"));
  EXPECT_EQ(d->dxLayoutGroup2->Caption(), QStringLiteral("檔案上傳"));
  const QStringList memo = {
      QStringLiteral("1.基於系統使用上的效率，上傳檔案最大為8M,請勿在文件內貼圖，所有圖請使用"),
      QStringLiteral("  附件分開上傳,並於文件中指明參考的附件名稱"),
      QStringLiteral("2.禁止上傳執行檔|*.exe;*.com;*.bin;*.dll;*.lnk;*.bat"),
      QStringLiteral("3.禁止上傳壓縮檔|*.zip;*.rar;*.arj;*.lha;*.uc2;*.ace;*.tar，請各別上傳"),
      QStringLiteral("4.禁止上傳dwg檔，請輸出成dwf檔後上傳(請參考使用教學及禁止上傳理由)"),
      QStringLiteral("5.為增加系統效率，點陣圖一律轉為壓縮格式圖檔(jpg)"),
      QStringLiteral("6.如果自動降低解析度會使您的圖檔無法辨識文字，請不要勾選自動降低解析度"),
      QStringLiteral("7.檔案可以多選，請在目錄中先更改檔名為中文註解後再一起上傳"),
  };
  // The memo must match line by line, including the two-space continuation of item 1, joined with
  // single newlines.
  EXPECT_EQ(d->edMemo->text(), memo.join(QLatin1Char('\n')));
  EXPECT_TRUE(d->edMemo->isReadOnly());
  EXPECT_EQ(d->edMemo->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(d->edMemo->height(), 140);
  EXPECT_EQ(d->cbAutoSize->text(), QStringLiteral("圖片檔案大於1024K自動降低解析度"));
  EXPECT_TRUE(d->cbAutoSize->isChecked());
  EXPECT_EQ(d->cbAutoSize->width(), 275);
  EXPECT_EQ(d->cxButton1->text(), QStringLiteral("新增"));
  EXPECT_EQ(d->cxButton2->text(), QStringLiteral("刪除"));
  EXPECT_EQ(d->bnCancel->text(), QStringLiteral("取消"));
  EXPECT_TRUE(d->bnCancel->isDefault());
  EXPECT_EQ(d->bnOK->text(), QStringLiteral("確認上傳"));
  EXPECT_EQ(d->AllowMaxSizeM, 8);
  EXPECT_FALSE(d->AllowAnySize);
  EXPECT_FALSE(d->AllowAnyFile);
}

// AcNewExecute asks once for several existing files with no filter, then filters the chosen names
// itself.
TEST(UploadFileDialog, TheListTakesEachFileOnceAndNoProgramArchiveOrDrawing) {
  Dialog d = dialog();
  const QString dir = QStringLiteral("/cases/");
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::OpenFile);
    EXPECT_TRUE(r.file.multiSelect);
    EXPECT_TRUE(r.file.mustExist);
    EXPECT_TRUE(r.file.filter.isEmpty());
    // Of these seven, setup.EXE, plan.dwg and pack.Zip are refused by extension whatever their
    // case, and 報告.PDF matches 報告.pdf ignoring case. That leaves three entries, listed in sorted
    // order.
    return ui::ModalAnswer::choose({dir + "報告.pdf", dir + "照片.JPG", dir + "setup.EXE", dir + "plan.dwg",
                                    dir + "pack.Zip", dir + "報告.PDF", dir + "A.doc"});
  });
  d->AcNewExecute(nullptr);
  QStringList listed;
  for (int i = 0; i < d->lbFiles->count(); ++i) listed << d->lbFiles->item(i)->text();
  EXPECT_EQ(listed, (QStringList{dir + "A.doc", dir + "報告.pdf", dir + "照片.JPG"}));  // sorted
  // One request in all shows that no message box was raised for the dropped names.
  EXPECT_EQ(script.requests().size(), 1);  // skipped files are dropped without a word

  // The same again: nothing new.
  script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({dir + "a.DOC"}); });
  d->AcNewExecute(nullptr);
  EXPECT_EQ(d->lbFiles->count(), 3);

  // Any file when allowed.
  d->AllowAnyFile = true;
  script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({dir + "setup.EXE"}); });
  d->AcNewExecute(nullptr);
  EXPECT_EQ(d->lbFiles->count(), 4);

  // Deleting takes the selected entries; nothing selected, nothing to delete.
  d->AcDelUpdate(nullptr);
  EXPECT_FALSE(d->AcDel->isEnabled());
  d->lbFiles->item(0)->setSelected(true);
  d->lbFiles->item(2)->setSelected(true);
  d->AcDelUpdate(nullptr);
  EXPECT_TRUE(d->AcDel->isEnabled());
  // Removing entries 0 and 2 of four leaves 2, and AcApply stays enabled until the list is empty.
  d->AcDelExecute(nullptr);
  EXPECT_EQ(d->lbFiles->count(), 2);
  d->AcApplyUpdate(nullptr);
  EXPECT_TRUE(d->AcApply->isEnabled());
  d->lbFiles->clear();
  d->AcApplyUpdate(nullptr);
  EXPECT_FALSE(d->AcApply->isEnabled());
}

// The scripted handler runs while Execute is modal. Return on the list box ends with mrCancel
// because bnCancel is the default button, and a click on bnOK ends with mrOk. Execute returns true
// only in the second case.
TEST(UploadFileDialog, EnterCancelsAndTheConfirmButtonClosesWithOk) {
  for (bool confirm : {false, true}) {
    Dialog d = dialog();
    d->lbFiles->addItem(QStringLiteral("/cases/a.pdf"));
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest& r) {
      if (confirm) {
        // Children are found by object name, so the widgets must keep the names bnOK and lbFiles.
        r.dialog->findChild<TevButton*>(QStringLiteral("bnOK"))->click();
      } else {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(r.dialog->findChild<TevListBox*>(QStringLiteral("lbFiles")), &enter);
      }
      // keep() gives no scripted result, so the click or the key press alone decides how the
      // dialog closes.
      return ui::ModalAnswer::keep();
    });
    EXPECT_EQ(d->Execute(), confirm);
    EXPECT_EQ(d->modalResult(), confirm ? ui::mrOk : ui::mrCancel);
  }
}

TEST(UploadFileDialog, BitmapsBecomeJpegOrTiffByTheirDepthWithOrWithoutTheBox) {
  fixtures::Bmp trueColour;
  trueColour.width = 40;
  trueColour.height = 30;
  // x*6 reaches at most 234 and y*8 at most 232 for 40 x 30, so each channel stays within a byte.
  trueColour.pixel = [](int x, int y) { return uint32_t(0xFF000000u | (x * 6) << 16 | (y * 8) << 8 | 0x80); };
  fixtures::Bmp colours256 = trueColour;
  colours256.bpp = 8;
  // Palette entry i has red i and blue 255 - i, so entry 11 is (11, 0, 244), as checked below.
  for (uint32_t i = 0; i < 256; ++i) colours256.palette.push_back(i << 16 | (255 - i));
  // The pixel at (5, 2) is (5 + 2*3) % 256 = 11, which the TIFF must still hold at row(2)[5].
  colours256.pixel = [](int x, int y) { return uint32_t((x + y * 3) % 256); };
  Folder f;
  // Both states of the box give the same result: the bitmap's depth alone chooses JPEG or TIFF.
  for (bool box : {true, false}) {
    Dialog d = dialog();
    d->cbAutoSize->setChecked(box);
    Processed jpeg = process(*d, f.write(QStringLiteral("掃描.bmp"), qbytes(trueColour.bytes())));
    EXPECT_TRUE(jpeg.name.endsWith(QStringLiteral("/掃描.jpg")));
    EXPECT_EQ(QImage::fromData(jpeg.bytes, "jpeg").size(), QSize(40, 30));

    Processed tiff = process(*d, f.write(QStringLiteral("圖說.BMP"), qbytes(colours256.bytes())));
    EXPECT_TRUE(tiff.name.endsWith(QStringLiteral("/圖說.tif")));
    const image::Image back = decoded(image::Kind::Tiff, tiff.bytes);
    EXPECT_EQ(back.format, image::PixelFormat::Indexed);
    EXPECT_EQ(back.row(2)[5], 11);
    EXPECT_EQ(back.palette[11], (image::Color{11, 0, 244}));
  }
}

TEST(UploadFileDialog, AJpegOfExactlyOneMegabyteGoesAsItIsOneByteMoreIsHalved) {
  const image::Bytes photo = image::encode(image::Kind::Jpeg, fixtures::photo(1200, 900, 24));
  Folder f;
  Dialog d = dialog();
  // ASSERT stops the test if padding misses the target, because the exact boundary is what is
  // being checked.
  const QByteArray exact = qbytes(fixtures::padJpeg(photo, size_t(kMB)));
  ASSERT_EQ(exact.size(), kMB);
  // At exactly 1,048,576 bytes the file is returned unchanged with no pass, and only its extension
  // is renamed to .jpg.
  Processed a = process(*d, f.write(QStringLiteral("exact.jpeg"), exact));
  EXPECT_EQ(a.bytes, exact);
  EXPECT_TRUE(a.name.endsWith(QStringLiteral("/exact.jpg")));
  EXPECT_TRUE(a.steps.empty());

  const QByteArray over = qbytes(fixtures::padJpeg(photo, size_t(kMB) + 1));
  ASSERT_EQ(over.size(), kMB + 1);
  // One byte over gives one pass, 1200 x 900 to 600 x 450, which is enough to get under kMB.
  Processed b = process(*d, f.write(QStringLiteral("over.jpg"), over));
  ASSERT_EQ(b.steps.size(), 1u);
  EXPECT_EQ(b.steps[0].w, 600);
  EXPECT_EQ(b.steps[0].h, 450);
  EXPECT_LE(b.bytes.size(), kMB);
  EXPECT_EQ(QImage::fromData(b.bytes, "jpeg").size(), QSize(600, 450));
}

TEST(UploadFileDialog, ANineMegabyteJpegIsRefusedOrHalvedStepByStep) {
  // Noise in 2 x 2 blocks: halving keeps it noisy once, so it takes two passes.
  const QByteArray nine = jpegOf(fixtures::blockNoise(3200, 2400, 2), 100);
  ASSERT_GT(nine.size(), 8 * kMB);
  Folder f;
  const QString path = f.write(QStringLiteral("工地.jpg"), nine);
  Dialog d = dialog();

  // With the box unchecked, a file over the limit is refused with one message and empty bytes.
  d->cbAutoSize->setChecked(false);
  ui::ModalScript script;
  QString said;
  script.then([&](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::MessageBox);
    said = r.text;
    return ui::ModalAnswer::of(ui::mrOk);
  });
  Processed refused = process(*d, path);
  EXPECT_TRUE(refused.bytes.isEmpty());
  EXPECT_EQ(said, QStringLiteral("檔案:") + path + QStringLiteral("大於上傳限制(8MB),取消上傳"));

  d->cbAutoSize->setChecked(true);
  // With the box checked, the same file is halved instead of refused. pending() == 0 at the end
  // shows that the single scripted reply went to the refusal and the halving run raised no
  // message.
  Processed halved = process(*d, path);
  // Each pass halves both sides (whole-number division) and writes the picture again; the
  // passes go on exactly while the file is above 1,048,576 bytes.
  ASSERT_GE(halved.steps.size(), 2u);
  // The trace goes 3200 x 2400 to 1600 x 1200, then 800 x 600 and so on. Every pass but the last
  // is above kMB, and the returned bytes are those of the last pass.
  int w = 3200, h = 2400;
  for (size_t i = 0; i < halved.steps.size(); ++i) {
    w /= 2;
    h /= 2;
    EXPECT_EQ(halved.steps[i].w, w) << i;
    EXPECT_EQ(halved.steps[i].h, h) << i;
    if (i + 1 < halved.steps.size()) {
      EXPECT_GT(halved.steps[i].bytes, kMB) << i;
    }
  }
  EXPECT_LE(halved.steps.back().bytes, kMB);
  EXPECT_EQ(halved.bytes.size(), halved.steps.back().bytes);
  EXPECT_EQ(QImage::fromData(halved.bytes, "jpeg").size(), QSize(w, h));
  EXPECT_EQ(script.pending(), 0);
}

// HalvePicture shrinks the image in place and writes it into stream: 101 x 51 becomes 50 x 25
// under integer division, for JPEG, PNG and TIFF alike.
TEST(UploadFileDialog, HalvePictureHalvesEachSideByWholeNumberDivision) {
  Dialog d = dialog();
  for (image::Kind kind : {image::Kind::Jpeg, image::Kind::Png, image::Kind::Tiff}) {
    image::Image picture = fixtures::photo(101, 51);
    QByteArray stream;
    d->HalvePicture(picture, kind, stream);
    EXPECT_EQ(picture.width, 50);
    EXPECT_EQ(picture.height, 25);
    const image::Image back = decoded(kind, stream);
    EXPECT_EQ(back.width, 50);
    EXPECT_EQ(back.height, 25);
  }
}

TEST(UploadFileDialog, HalvingStopsAtOnePixelAndWhenAPassNoLongerShrinksTheFile) {
  Folder f;
  Dialog d = dialog();
  // Noise lines 4 and 2 pixels high: one pass at most, then a side would be one pixel.
  for (int height : {4, 2}) {
    // A 500,000-pixel-wide strip of pseudo-random bytes keeps the PNG above 2 MB. A strip 4 high
    // allows one pass to 250000 x 2 even though that is still above kMB, because the next pass
    // would leave one pixel. A strip 2 high gets no pass at all.
    image::Image strip = image::makeImage(500000, height, image::PixelFormat::Rgb);
    uint32_t s = 9;
    // A linear congruential sequence from seed 9; taking its top byte fills the strip
    // deterministically.
    for (uint8_t& p : strip.pixels) p = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
    const QByteArray png = qbytes(image::encode(image::Kind::Png, strip));
    ASSERT_GT(png.size(), 2 * kMB);
    Processed p = process(*d, f.write(QStringLiteral("strip.png"), png));
    const image::Image back = decoded(image::Kind::Png, p.bytes);
    if (height == 4) {
      ASSERT_EQ(p.steps.size(), 1u);
      EXPECT_GT(p.steps[0].bytes, kMB);  // still too large, yet no further pass
      EXPECT_EQ(back.width, 250000);
      EXPECT_EQ(back.height, 2);
    } else {
      EXPECT_TRUE(p.steps.empty());
      EXPECT_EQ(p.bytes, png);
    }
  }
  // A coarse JPEG: halved and written at the usual quality it grows; the first pass is
  // undone and the file goes as it came.
  const QByteArray coarse = jpegOf(fixtures::blockNoise(4000, 3000, 2), 10);
  ASSERT_GT(coarse.size(), kMB);
  // The single recorded pass is at least as large as the original, so the original bytes are
  // returned.
  Processed p = process(*d, f.write(QStringLiteral("coarse.jpg"), coarse));
  ASSERT_EQ(p.steps.size(), 1u);
  EXPECT_GE(p.steps[0].bytes, coarse.size());
  EXPECT_EQ(p.bytes, coarse);
}

TEST(UploadFileDialog, OtherFilesGoByteForByteAndTheLimitHoldsAtTheExactByte) {
  Folder f;
  Dialog d = dialog();
  // A GIF is not converted or halved: its bytes and name come back as given.
  const QByteArray gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
  Processed a = process(*d, f.write(QStringLiteral("logo.gif"), gif));
  EXPECT_EQ(a.bytes, gif);
  EXPECT_TRUE(a.name.endsWith(QStringLiteral("/logo.gif")));

  // 8 * kMB = 8,388,608 bytes is accepted; one byte more is refused.
  const QByteArray exact(8 * kMB, 'x');
  EXPECT_EQ(process(*d, f.write(QStringLiteral("exact.pdf"), exact)).bytes.size(), 8 * kMB);
  ui::ModalScript script;
  // The queued reply answers the refusal message, and pending() == 0 afterwards shows that exactly
  // one message was shown.
  script.answer(ui::mrOk);
  EXPECT_TRUE(process(*d, f.write(QStringLiteral("over.pdf"), exact + "x")).bytes.isEmpty());
  EXPECT_EQ(script.pending(), 0);
  // Without the limit.
  d->AllowAnySize = true;
  EXPECT_EQ(process(*d, f.write(QStringLiteral("over2.pdf"), exact + "x")).bytes.size(), 8 * kMB + 1);
  d->AllowAnySize = false;

  // 64 GB on disk taking no room: refused by its size on disk, never read.
  const QString huge = f.dir.filePath(QStringLiteral("disk.iso"));
  {
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    // qint64(64) << 30 = 68,719,476,736 bytes. resize sets this length without writing any data,
    // so the refusal must come from the length on disk.
    ASSERT_TRUE(h.resize(qint64(64) << 30));
  }
  script.answer(ui::mrOk);
  EXPECT_TRUE(process(*d, huge).bytes.isEmpty());
  EXPECT_EQ(script.pending(), 0);
}

TEST(UploadFileDialog, PicturesThatCannotBeHalvedWhole) {
  Folder f;
  Dialog d = dialog();
  // Several pages: halving would keep the first only, so the file goes whole.
  QByteArray pages = sample("multipage.tif");
  pages.append(QByteArray(2 * kMB, '\0'));
  Processed p = process(*d, f.write(QStringLiteral("pages.tiff"), pages));
  EXPECT_EQ(p.bytes, pages);
  EXPECT_TRUE(p.steps.empty());
  EXPECT_TRUE(p.name.endsWith(QStringLiteral("/pages.tif")));

  // A true-colour bitmap too wide for a JPEG stays a bitmap, bytes and name.
  fixtures::Bmp wide;
  // JPEG dimensions cannot exceed 65535, so a 70000-pixel-wide true-colour bitmap keeps its bytes
  // and its .bmp name.
  wide.width = 70000;
  wide.height = 1;
  const QByteArray bmp = qbytes(wide.bytes());
  Processed b = process(*d, f.write(QStringLiteral("wide.bmp"), bmp));
  EXPECT_EQ(b.bytes, bmp);
  EXPECT_TRUE(b.name.endsWith(QStringLiteral("/wide.bmp")));
}

TEST(UploadFileDialog, FilesThatLieAboutTheirKindRaiseAndReturnNothing) {
  Folder f;
  Dialog d = dialog();
  const QByteArray png = qbytes(image::encode(image::Kind::Png, fixtures::photo(64, 64)));
  fixtures::Bmp bmp;
  const QByteArray cutBmp = qbytes(bmp.bytes()).left(60);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;
  };
  // Each case has content that does not match its extension or is cut short. The exception message
  // is built as 檔案: plus the path, a newline, the reason and ,取消上傳.
  const Case cases[] = {
      {"letter.jpg", "Dear applicant", "內容不是JPEG圖檔"},
      {"half.png", png.left(png.size() / 2), "PNG圖檔已損壞或不完整"},
      {"cut.bmp", cutBmp, "BMP圖檔已損壞或不完整"},
      {"plan.tif", "%PDF-1.4", "內容不是TIFF圖檔"},
  };
  for (const Case& c : cases) {
    QString path = f.write(QString::fromUtf8(c.name), c.bytes);
    // The path is copied before the call so the test can check that a failure leaves the name
    // ProcessFile received unchanged.
    const QString asked = path;
    try {
      d->ProcessFile(path);
      // Reached only if ProcessFile returns without throwing.
      ADD_FAILURE() << c.name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("檔案:") + asked + QLatin1Char('\n') + QString::fromUtf8(c.reason) +
                                 QStringLiteral(",取消上傳"));
    }
    EXPECT_EQ(path, asked);  // the name is left as it was
  }
  QDir(f.dir.path()).mkdir(QStringLiteral("folder.pdf"));
  QString folder = f.dir.filePath(QStringLiteral("folder.pdf"));
  // A directory named like a PDF also makes ProcessFile throw.
  EXPECT_THROW(d->ProcessFile(folder), Exception);
}
