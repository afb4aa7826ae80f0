// The attachment picker with real files of every kind: what lands in the list (name,
// extension, the bytes to upload), what is refused and with which words, the size limit at
// the exact byte, the picture rules, the hints and the kind check. Stored pictures are read
// back with Qt's own decoders where Qt has one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <iterator>
#include <memory>

#include "lib/uFileUpload.h"
#include "platform/data/Fields.h"
#include "platform/image/Picture.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/image/ImageFixtures.h"

namespace {

struct Destroy {
  void operator()(ui::Dialog* d) const { ui::destroy(d); }
};
template <class T>
using Owned = std::unique_ptr<T, Destroy>;

QByteArray qbytes(const image::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

QByteArray encoded(image::Kind kind, int w, int h) { return qbytes(image::encode(kind, fixtures::photo(w, h, 8))); }

// A folder of test files.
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

// A picker ready to take files, as Execute leaves it before the dialog shows.
Owned<TFileUploadDialog> picker() {
  Owned<TFileUploadDialog> d(ui::create<TFileUploadDialog>(nullptr));
  d->BeforeExecute();
  return d;
}

// The text of the message memo that ShowMessageMemo shows.
QString memoText(const ui::ModalRequest& r) {
  auto* memo = r.dialog ? r.dialog->findChild<TevMemoEdit*>(QStringLiteral("MsgLabel")) : nullptr;
  return memo ? memo->text() : QString();
}

// Adds a file expecting a refusal; the message raised.
QString refusal(TFileUploadDialog& d, const QString& path) {
  try {
    d.AddFile(path);
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("(accepted)");
}

// The last row: its name, extension and bytes.
struct Row {
  QString name, ext;
  QByteArray blob;
};
Row lastRow(TFileUploadDialog& d) {
  d.cdFiles->Last();
  return {d.fFileName->AsString(), d.FFile_Ext->AsString(), d.fBlobFile->AsBytes()};
}

QSize sizeOf(const QByteArray& blob) { return QImage::fromData(blob).size(); }

}  // namespace

TEST(FileUpload, LookOfThePicker) {
  Owned<TFileUploadDialog> d(ui::create<TFileUploadDialog>(nullptr));
  EXPECT_EQ(d->Width(), 720);
  EXPECT_EQ(d->Height(), 500);
  EXPECT_EQ(d->FMaxFileSize, 8);
  EXPECT_EQ(d->MaxFileNameLength, 60);
  EXPECT_FALSE(d->OnlyOneFile);
  EXPECT_EQ(d->findChild<TevButton*>(QStringLiteral("bnFinish"))->text(), QStringLiteral("確認上傳"));
  EXPECT_EQ(d->cbMaxWidth->text(), QStringLiteral("圖檔最大長寬限制2048"));
  EXPECT_TRUE(d->cbMaxWidth->isChecked());
  EXPECT_EQ(d->lcDialog->Group()->Caption(), QStringLiteral("附件上傳"));
  EXPECT_EQ(d->findChild<TevLabel*>(QStringLiteral("lbHint"))->text(), QStringLiteral("檔名可自由編輯修改。"));
  EXPECT_EQ(d->findChild<TevButton*>(QStringLiteral("bnDelete"))->text(), QStringLiteral("刪除"));
  EXPECT_EQ(d->findChild<TevButton*>(QStringLiteral("bnAdd"))->text(), QStringLiteral("新增"));
  // The list: name editable, extension of 10 bytes and read-only in the grid, blob hidden.
  EXPECT_EQ(d->fFileName->Size(), 60);
  EXPECT_EQ(d->fFileName->DisplayLabel(), QStringLiteral("檔名"));
  EXPECT_EQ(d->FFile_Ext->Size(), 10);
  EXPECT_EQ(d->FFile_Ext->DisplayLabel(), QStringLiteral("副檔名"));
  EXPECT_FALSE(d->fBlobFile->Visible());
  d->BeforeExecute();
  ASSERT_TRUE(d->GridView);
  EXPECT_FALSE(d->GridView->GetColumn(d->FFile_Ext)->editable());
  EXPECT_TRUE(d->GridView->GetColumn(d->fFileName)->editable());
  EXPECT_EQ(d->GridView->GetColumn(d->fBlobFile), nullptr);
  ASSERT_FALSE(d->GridView->columns().isEmpty());
  EXPECT_EQ(d->GridView->columns().first()->fieldName(), QStringLiteral("FILENAME"));
  d->DisableMaxFileOption();
  EXPECT_FALSE(d->cbMaxWidth->isChecked());
  EXPECT_FALSE(d->cbMaxWidth->LayoutItem->visible());
}

TEST(FileUpload, ForbiddenTypesAreRefusedWithTheirExtension) {
  Folder f;
  auto d = picker();
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"setup.EXE", "系統禁止上傳:exe"}, {"pack.Zip", "系統禁止上傳:zip"}, {"a.7z", "系統禁止上傳:7z"},
      {"run.bat", "系統禁止上傳:bat"},   {"x.lnk", "系統禁止上傳:lnk"},   {"old.tar", "系統禁止上傳:tar"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(*d, f.write(c.name, "MZ")), QString::fromUtf8(c.message)) << c.name;
  EXPECT_TRUE(d->cdFiles->IsEmpty());
  // Not forbidden: no extension at all, and archive-like names that are not in the list.
  d->AddFile(f.write(QStringLiteral("readme"), "text"));
  EXPECT_EQ(lastRow(*d).ext, QString());
  EXPECT_EQ(d->GetFileName(), QStringLiteral("readme"));
  d->AddFile(f.write(QStringLiteral("a.gz"), "gz"));
  EXPECT_EQ(d->cdFiles->RecordCount(), 2);
}

TEST(FileUpload, AForbiddenFileStopsTheRestOfTheChoice) {
  Folder f;
  auto d = picker();
  const QString a = f.write(QStringLiteral("a.pdf"), "%PDF-1.4"), bad = f.write(QStringLiteral("b.exe"), "MZ"),
                c = f.write(QStringLiteral("c.pdf"), "%PDF-1.4");
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::OpenFile);
    EXPECT_TRUE(r.file.multiSelect);
    EXPECT_TRUE(r.file.mustExist);
    return ui::ModalAnswer::choose({a, bad, c});
  });
  EXPECT_THROW(d->AcAddExecute(nullptr), Exception);
  EXPECT_EQ(d->cdFiles->RecordCount(), 1);
  EXPECT_EQ(lastRow(*d).name, QStringLiteral("a"));
}

TEST(FileUpload, SizeLimitHoldsAtTheExactByte) {
  Folder f;
  auto d = picker();
  const qint64 limit = 8 * 1048576;
  const QString exact = f.write(QStringLiteral("exact.pdf"), QByteArray(limit, 'x'));
  const QString over = f.write(QStringLiteral("over.pdf"), QByteArray(limit + 1, 'x'));
  d->AddFile(exact);
  EXPECT_EQ(lastRow(*d).blob.size(), limit);
  ui::ModalScript script;
  QString said;
  script.then([&](const ui::ModalRequest& r) {
    said = memoText(r);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  d->AddFile(over);
  EXPECT_EQ(said, QStringLiteral("檔案:") + over + QStringLiteral("大於上傳限制8M,取消上傳"));
  EXPECT_EQ(d->cdFiles->RecordCount(), 1);
  EXPECT_EQ(d->cdFiles->State(), data::dsBrowse);
}

TEST(FileUpload, AFileThatIsNoPictureIsMeasuredOnDiskBeforeItIsRead) {
  Folder f;
  auto d = picker();
  // 64 GB on disk that take no room (a sparse file): reading it would take minutes and all
  // the memory there is.
  const QString huge = f.dir.filePath(QStringLiteral("backup.iso"));
  {
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    ASSERT_TRUE(h.resize(qint64(64) << 30));
  }
  ui::ModalScript script;
  QString said;
  script.then([&](const ui::ModalRequest& r) {
    said = memoText(r);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  d->AddFile(huge);
  EXPECT_EQ(said, QStringLiteral("檔案:") + huge + QStringLiteral("大於上傳限制8M,取消上傳"));
  EXPECT_TRUE(d->cdFiles->IsEmpty());
}

TEST(FileUpload, SixteenMegabyteLimitOfASubclass) {
  struct Sixteen : TFileUploadDialog {
    Sixteen() { FMaxFileSize = 16; }
  };
  Folder f;
  Owned<Sixteen> d(ui::create<Sixteen>());
  d->BeforeExecute();
  d->AddFile(f.write(QStringLiteral("big.pdf"), QByteArray(16 * 1048576, 'x')));
  EXPECT_EQ(d->cdFiles->RecordCount(), 1);
}

TEST(FileUpload, PicturesAreScaledToTheLongerSideAndAlwaysReEncoded) {
  Folder f;
  auto d = picker();
  struct Case {
    const char* name;
    int w, h;
    bool box;
    QSize stored;
  };
  const Case cases[] = {
      {"camera.jpg", 4000, 3000, true, {2048, 1536}},
      {"camera-kept.jpg", 4000, 3000, false, {4000, 3000}},
      {"square.jpg", 3000, 3000, true, {2048, 2048}},
      {"tall.jpg", 1000, 5000, true, {409, 2048}},
      // 2048 x (1 x 2048 div 5000) would be 2048 x 0: at least one pixel.
      {"strip.jpg", 5000, 1, true, {2048, 1}},
      {"small.jpg", 300, 200, true, {300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray original = encoded(image::Kind::Jpeg, c.w, c.h);
    d->cbMaxWidth->setChecked(c.box);
    d->AddFile(f.write(QString::fromUtf8(c.name), original));
    const Row row = lastRow(*d);
    EXPECT_EQ(row.ext, QStringLiteral("jpg"));
    EXPECT_EQ(sizeOf(row.blob), c.stored);
    EXPECT_NE(row.blob, original);  // re-encoded even when the size stays
  }
}

TEST(FileUpload, ACameraPortraitIsStoredUpright) {
  // Stored lying (4000 x 3000) with the camera's note to turn it a quarter clockwise: written
  // again without that note, it must be turned already, and scaled by its upright sides.
  const image::Bytes lying = image::encode(image::Kind::Jpeg, fixtures::photo(4000, 3000, 8));
  Folder f;
  auto d = picker();
  d->AddFile(f.write(QStringLiteral("portrait.jpg"), qbytes(fixtures::withExifOrientation(lying, 6))));
  EXPECT_EQ(sizeOf(lastRow(*d).blob), QSize(1536, 2048));
}

TEST(FileUpload, ExtensionsAndKindsAsStored) {
  Folder f;
  auto d = picker();
  fixtures::Bmp bmp;
  bmp.width = 64;
  bmp.height = 48;
  bmp.pixel = [](int x, int y) { return uint32_t(0xFF000000u | (x * 4) << 16 | (y * 5) << 8 | 0x40); };
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* ext;
    const char* qtFormat;  // how Qt reads the stored bytes ("" for TIFF: Qt has no reader here)
  };
  const Case cases[] = {
      {"scan.BMP", qbytes(bmp.bytes()), "jpg", "jpeg"},
      {"photo.JPEG", encoded(image::Kind::Jpeg, 64, 48), "jpg", "jpeg"},
      {"plan.TIFF", encoded(image::Kind::Tiff, 64, 48), "tif", ""},
      {"chart.Png", encoded(image::Kind::Png, 64, 48), "png", "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d->AddFile(f.write(QString::fromUtf8(c.name), c.bytes));
    const Row row = lastRow(*d);
    EXPECT_EQ(row.ext, QString::fromUtf8(c.ext));
    if (*c.qtFormat) {
      const QImage back = QImage::fromData(row.blob, c.qtFormat);
      EXPECT_EQ(back.size(), QSize(64, 48));
    } else {
      EXPECT_EQ(image::decode(image::Kind::Tiff, reinterpret_cast<const uint8_t*>(row.blob.constData()),
                              size_t(row.blob.size()))
                    .width,
                64);
    }
  }
  // Extensions of up to ten bytes are kept whole.
  d->AddFile(f.write(QStringLiteral("clip.mpeg4"), "...."));
  EXPECT_EQ(lastRow(*d).ext, QStringLiteral("mpeg4"));
  EXPECT_EQ(d->GetFileName(), QStringLiteral("clip.mpeg4"));
  // The name without its extension, without the characters file names cannot hold.
  d->AddFile(f.write(QStringLiteral("報告?第\"一\"|版.pdf"), "%PDF"));
  EXPECT_EQ(lastRow(*d).name, QStringLiteral("報告第一版"));
  EXPECT_EQ(d->GetFileName(), QStringLiteral("報告第一版.pdf"));
}

TEST(FileUpload, ABitmapThatCannotBecomeJpegKeepsItsBytesAndItsExtension) {
  // 70000 pixels wide: more than a JPEG can hold. Unscaled, the JPEG cannot be written, and
  // the bitmap goes as it is, named .bmp (it once went as BMP bytes named .jpg).
  fixtures::Bmp wide;
  wide.width = 70000;
  wide.height = 1;
  wide.pixel = [](int x, int) { return uint32_t(0xFF000000u | (x & 255)); };
  const QByteArray bytes = qbytes(wide.bytes());
  Folder f;
  auto d = picker();
  d->cbMaxWidth->setChecked(false);
  d->AddFile(f.write(QStringLiteral("wide.bmp"), bytes));
  Row row = lastRow(*d);
  EXPECT_EQ(row.ext, QStringLiteral("bmp"));
  EXPECT_EQ(row.blob, bytes);
  // Scaled to 2048 it fits a JPEG.
  d->cbMaxWidth->setChecked(true);
  d->AddFile(f.write(QStringLiteral("wide2.bmp"), bytes));
  row = lastRow(*d);
  EXPECT_EQ(row.ext, QStringLiteral("jpg"));
  EXPECT_EQ(sizeOf(row.blob), QSize(2048, 1));
}

TEST(FileUpload, MultiPageTiffGoesWholeAndBlackAndWhiteKeepsItsFaxCompression) {
  Folder f;
  auto d = picker();
  QFile multi(QStringLiteral(ORLIM_TEST_DATA) + QStringLiteral("/../platform/image/files/multipage.tif"));
  ASSERT_TRUE(multi.open(QIODevice::ReadOnly));
  QByteArray twoPages = multi.readAll();
  d->AddFile(f.write(QStringLiteral("pages.tif"), twoPages));
  EXPECT_EQ(lastRow(*d).blob, twoPages);

  // The same picture limit at the exact byte: padding after the pages is kept as it is.
  const qint64 limit = 8 * 1048576;
  QByteArray padded = twoPages;
  padded.append(QByteArray(limit - padded.size(), '\0'));
  d->AddFile(f.write(QStringLiteral("exact.tif"), padded));
  EXPECT_EQ(lastRow(*d).blob.size(), limit);
  padded.append('\0');
  ui::ModalScript script;
  script.answer(ui::mrOk);
  d->AddFile(f.write(QStringLiteral("over.tif"), padded));
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(d->cdFiles->RecordCount(), 2);

  QFile g4(QStringLiteral(ORLIM_TEST_DATA) + QStringLiteral("/../platform/image/files/g4.tif"));
  ASSERT_TRUE(g4.open(QIODevice::ReadOnly));
  d->AddFile(f.write(QStringLiteral("fax.tif"), g4.readAll()));
  const QByteArray stored = lastRow(*d).blob;
  const image::Image back =
      image::decode(image::Kind::Tiff, reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size()));
  EXPECT_TRUE(back.bilevel);
  EXPECT_EQ(back.tiffCompression, 4);
}

// A picture that cannot be processed is stored unchanged, under its own extension: one that
// lies about its kind, one cut short or damaged, one whose header announces more pixels than
// can be handled (stored without being decoded), an empty one.
TEST(FileUpload, PicturesThatCannotBeProcessedAreStoredUnchanged) {
  Folder f;
  auto d = picker();
  const QByteArray png = encoded(image::Kind::Png, 64, 64);
  const QByteArray jpeg = encoded(image::Kind::Jpeg, 64, 64);
  fixtures::Bmp bmp;
  QByteArray tall = qbytes(bmp.bytes());
  tall[22] = '\xFF';  // height 0x7FFFFFFF
  tall[23] = '\xFF';
  tall[24] = '\xFF';
  tall[25] = '\x7F';
  QByteArray hostileTiff = qbytes(fixtures::Tiff::grey(4, 4).bytes());
  hostileTiff[8] = '\xFF';  // 65535 directory entries
  hostileTiff[9] = '\xFF';
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* ext;
  };
  const Case cases[] = {
      {"letter.jpg", "Dear applicant, please find attached", "jpg"},
      {"screenshot.jpg", png, "jpg"},  // a PNG named .jpg
      {"half.png", png.left(png.size() / 2), "png"},
      {"cut.jpg", jpeg.left(jpeg.size() - 40), "jpg"},
      {"hostile.tif", hostileTiff, "tif"},
      {"tall.bmp", tall, "bmp"},  // the pixel guard: never decoded
      {"empty.png", "", "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ModalScript script;  // nothing is said
    d->AddFile(f.write(QString::fromUtf8(c.name), c.bytes));
    EXPECT_TRUE(script.requests().isEmpty());
    const Row row = lastRow(*d);
    EXPECT_EQ(row.name, QString::fromUtf8(c.name).section(QLatin1Char('.'), 0, 0));
    EXPECT_EQ(row.ext, QString::fromUtf8(c.ext));
    EXPECT_EQ(row.blob, c.bytes);
  }
  EXPECT_EQ(d->cdFiles->RecordCount(), int(std::size(cases)));
  EXPECT_EQ(d->cdFiles->State(), data::dsBrowse);
}

// Several files chosen at once, the two in the middle pictures that cannot be processed: every
// one is stored, the good ones re-encoded, the others as they are.
TEST(FileUpload, AMixedChoiceStoresEveryFileInItsOrder) {
  Folder f;
  auto d = picker();
  const QByteArray png = encoded(image::Kind::Png, 64, 48);
  const QByteArray jpeg = encoded(image::Kind::Jpeg, 3000, 1000);
  const QString good = f.write(QStringLiteral("site.jpg"), jpeg), named = f.write(QStringLiteral("phone.jpg"), png),
                cut = f.write(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2)),
                pdf = f.write(QStringLiteral("report.pdf"), "%PDF-1.4");
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({good, named, cut, pdf}); });
  d->AcAddExecute(nullptr);
  EXPECT_EQ(script.requests().size(), 1) << "no message besides the open dialog";
  ASSERT_EQ(d->cdFiles->RecordCount(), 4);
  QStringList names;
  for (d->cdFiles->First(); !d->cdFiles->Eof(); d->cdFiles->Next())
    names << d->fFileName->AsString() + QLatin1Char('.') + d->FFile_Ext->AsString();
  EXPECT_EQ(names, QStringList({"site.jpg", "phone.jpg", "cut.jpg", "report.pdf"}));
  d->cdFiles->First();
  EXPECT_EQ(sizeOf(d->fBlobFile->AsBytes()), QSize(2048, 682)) << "the good picture is scaled";
  d->cdFiles->Next();
  EXPECT_EQ(d->fBlobFile->AsBytes(), png);
  d->cdFiles->Next();
  EXPECT_EQ(d->fBlobFile->AsBytes(), jpeg.left(jpeg.size() / 2));
  d->cdFiles->Next();
  EXPECT_EQ(d->fBlobFile->AsBytes(), QByteArray("%PDF-1.4"));
}

TEST(FileUpload, AFileThatCannotBeReadLeavesNoHalfMadeRow) {
  Folder f;
  auto d = picker();
  d->AddFile(f.write(QStringLiteral("kept.pdf"), "%PDF"));
  // A folder under a file's name: it exists, has a size, and cannot be read as a file.
  ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("minutes.pdf")));
  const QString folder = f.dir.filePath(QStringLiteral("minutes.pdf"));
  EXPECT_EQ(refusal(*d, folder), QStringLiteral("無法讀取檔案:") + folder);
  ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("photo.jpg")));
  const QString pictureFolder = f.dir.filePath(QStringLiteral("photo.jpg"));
  EXPECT_EQ(refusal(*d, pictureFolder), QStringLiteral("無法讀取檔案:") + pictureFolder);
  EXPECT_EQ(d->cdFiles->State(), data::dsBrowse);
  EXPECT_EQ(d->cdFiles->RecordCount(), 1);
  // The list goes on working.
  d->AddFile(f.write(QStringLiteral("next.pdf"), "%PDF"));
  EXPECT_EQ(d->cdFiles->RecordCount(), 2);
}

TEST(FileUpload, HintsAndTheConfirmRule) {
  Folder f;
  auto d = picker();
  EXPECT_FALSE(d->CanFinish());
  EXPECT_EQ(d->HintMessage(), QStringLiteral("請按新增鈕加入檔案"));
  d->AddFile(f.write(QStringLiteral("a.pdf"), "%PDF"));
  EXPECT_TRUE(d->CanFinish());
  EXPECT_EQ(d->HintMessage(), QString());
  d->cdFiles->Delete();
  EXPECT_FALSE(d->CanFinish());
  EXPECT_EQ(d->HintMessage(), QStringLiteral("請按新增鈕加入檔案"));
}

TEST(FileUpload, ExecuteShowsTheListAndTheCallerWalksIt) {
  Folder f;
  const QString a = f.write(QStringLiteral("a.pdf"), "%PDF-a"), b = f.write(QStringLiteral("b.png"), encoded(image::Kind::Png, 8, 8));
  Owned<TFileUploadDialog> d(ui::create<TFileUploadDialog>(nullptr));
  ui::ModalScript script;
  bool confirmEnabledBefore = true;
  script.then([&](const ui::ModalRequest& r) {
    auto* add = r.dialog->findChild<TevButton*>(QStringLiteral("bnAdd"));
    auto* finish = r.dialog->findChild<TevButton*>(QStringLiteral("bnFinish"));
    confirmEnabledBefore = finish->isEnabled();
    add->click();  // answered by the open dialog below
    ui::Action::updateAll(r.dialog);
    EXPECT_TRUE(finish->isEnabled());
    finish->click();
    return ui::ModalAnswer::keep();
  });
  script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({a, b}); });
  ASSERT_TRUE(d->Execute());
  EXPECT_FALSE(confirmEnabledBefore);
  EXPECT_TRUE(script.unexpected().isEmpty());
  QStringList names;
  for (d->cdFiles->First(); !d->cdFiles->Eof(); d->cdFiles->Next()) names << d->GetFileName();
  EXPECT_EQ(names, (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.png")}));

  // CopyBlobField moves the content into the caller's own data set.
  TMemDataSet* upload = ui::create<TMemDataSet>(nullptr);
  data::TBlobField* target = upload->AddLField(QStringLiteral("CGMFILE"), QStringLiteral("檔案"));
  upload->Open();
  upload->Append();
  d->cdFiles->First();
  CopyBlobField(target, d->fBlobFile);
  upload->Post();
  EXPECT_EQ(target->AsBytes(), QByteArray("%PDF-a"));
  ui::destroy(upload);
}

TEST(FileUpload, OnlyOneFileRunsTheOpenDialogWithoutThePicker) {
  Folder f;
  for (bool choose : {true, false}) {
    Owned<TFileUploadDialog> d(ui::create<TFileUploadDialog>(nullptr));
    d->OnlyOneFile = true;
    ui::ModalScript script;
    const QString a = f.write(QStringLiteral("only.pdf"), "%PDF");
    script.then([&](const ui::ModalRequest& r) {
      EXPECT_EQ(r.kind, ui::ModalRequest::Kind::OpenFile);
      return choose ? ui::ModalAnswer::choose({a}) : ui::ModalAnswer::of(ui::mrCancel);
    });
    EXPECT_EQ(d->Execute(), choose);
    EXPECT_EQ(script.requests().size(), 1);
    EXPECT_EQ(d->cdFiles->RecordCount(), choose ? 1 : 0);
  }
}

TEST(FileUpload, KindsAreTakenFromTheSelectorAndRequiredToFinish) {
  auto* kinds = new TevEditRepositoryImageComboBoxItem();
  kinds->Items = {{QStringLiteral("消防安全設備圖說"), QStringLiteral("1"), -1},
                  {QStringLiteral("現場照片"), QStringLiteral("2"), -1}};
  Folder f;
  Owned<TFileUploadWithImageComboDialog> d(ui::create<TFileUploadWithImageComboDialog>(kinds));
  d->BeforeExecute();
  ASSERT_TRUE(d->fKindName);
  EXPECT_EQ(d->fKindName->Size(), 14);
  EXPECT_EQ(d->fKindName->DisplayLabel(), QStringLiteral("類別"));
  EXPECT_TRUE(d->fKindName->Visible());
  ASSERT_GE(d->GridView->columns().size(), 2);
  EXPECT_EQ(d->GridView->columns()[1]->fieldName(), QStringLiteral("KINDNAME"));
  EXPECT_TRUE(d->KindSelector()->LayoutItem->visible());
  EXPECT_EQ(d->KindSelector()->LayoutItem->caption(), QStringLiteral("附件類別"));

  // No kind chosen: the row comes without one.
  d->AddFile(f.write(QStringLiteral("plan.pdf"), "%PDF"));
  EXPECT_EQ(d->fKindName->AsString(), QString());
  // A kind chosen: every new row takes it.
  d->KindSelector()->setEditValue(QStringLiteral("2"));
  d->AddFile(f.write(QStringLiteral("site.pdf"), "%PDF"));
  EXPECT_EQ(d->fKindName->AsString(), QStringLiteral("2"));
  // The grid shows the kind by its description.
  const int kindColumn = d->GridView->GetColumn(d->fKindName)->index();
  EXPECT_EQ(d->GridView->displayText(1, kindColumn), QStringLiteral("現場照片"));

  // Finishing stops at the first row without a kind and stays there.
  ui::ModalScript script;
  QString said;
  script.then([&](const ui::ModalRequest& r) {
    said = memoText(r);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  EXPECT_FALSE(d->DoFinish());
  EXPECT_EQ(said, QStringLiteral("請輸入附件類別:plan"));
  EXPECT_EQ(d->fFileName->AsString(), QStringLiteral("plan"));
  d->cdFiles->Edit();
  d->fKindName->SetAsString(QStringLiteral("1"));
  d->cdFiles->Post();
  EXPECT_TRUE(d->DoFinish());
  delete kinds;
}

TEST(FileUpload, WithoutKindsNothingAboutKindsShowsOrIsChecked) {
  struct Attachments : TFileUploadWithImageComboDialog {
    Attachments() : TFileUploadWithImageComboDialog(nullptr) { FMaxFileSize = 16; }
    QString GetHintText() override { return QStringLiteral("自訂說明"); }
  };
  Folder f;
  Owned<Attachments> d(ui::create<Attachments>());
  d->BeforeExecute();
  EXPECT_EQ(d->FMaxFileSize, 16);
  EXPECT_FALSE(d->fKindName->Visible());
  EXPECT_EQ(d->GridView->GetColumn(d->fKindName), nullptr);
  EXPECT_FALSE(d->KindSelector()->LayoutItem->visible());
  EXPECT_EQ(d->findChild<TevLabel*>(QStringLiteral("lbHint"))->text(), QStringLiteral("自訂說明"));
  d->AddFile(f.write(QStringLiteral("a.pdf"), "%PDF"));
  EXPECT_TRUE(d->DoFinish());
}
