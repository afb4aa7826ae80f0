// The attachments of an inspection case in the editor against a real OrlimMSvr: files added
// through the upload dialog, their numbers and names, the kinds of the context menu, the filed
// declaration document, and opening a stored file.
#include "inspection/uUploadFileDialog.h"
#include "platform/ui/MessageBox.h"
#include "tests/inspection/CCMEditorFixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace ccmtest;

namespace {

void Write(const QString& aPath, const QByteArray& aBytes) {
  QFile f(aPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aBytes);
}

// The attachment rows as "sequence kind name.ext size", in the data set's order.
QStringList Rows(TCCMFrame* f) {
  QStringList rows;
  data::TClientDataSet* ds = f->cdCCMAtts->ClientDataSet();
  for (int i = 0; i < ds->RecordCount(); ++i)
    rows << QStringLiteral("%1 %2 %3.%4 %5")
                .arg(ds->RecordValue(i, f->cdCCMAtts->CCMSEQ).toString(),
                     ds->RecordValue(i, f->cdCCMAtts->CCMATTSKIND).toString(),
                     ds->RecordValue(i, f->cdCCMAtts->FILENAME).toString(),
                     ds->RecordValue(i, f->cdCCMAtts->EXT).toString(),
                     ds->RecordValue(i, f->cdCCMAtts->XSIZE).toString());
  return rows;
}

// The upload dialog: the files chosen in its open dialog, then "確認上傳".
ui::ModalScript& Upload(ui::ModalScript& aScript, const QStringList& aFiles) {
  aScript.then([](const ui::ModalRequest& r) {
    QTest::mouseClick(r.dialog->findChild<QWidget*>(QStringLiteral("cxButton1")), Qt::LeftButton);
    ui::Application::instance()->idle();
    QTest::mouseClick(r.dialog->findChild<QWidget*>(QStringLiteral("bnOK")), Qt::LeftButton);
    return ui::ModalAnswer::keep();
  });
  aScript.then([aFiles](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::OpenFile);
    return ui::ModalAnswer::choose(aFiles);
  });
  return aScript;
}

}  // namespace

TEST_F(EditorTest, FilesAreAddedAfterTheLargestNumberWithTheirWholeExtension) {
  QTemporaryDir dir;
  Write(dir.filePath("report.docx"), QByteArray("PK\x03\x04 a document"));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir.filePath("plan.jpeg"), "JPEG"));
  Write(dir.filePath("huge.pdf"), QByteArray(9 * 1024 * 1024, 'x'));
  Write(dir.filePath("notes.txt"), QByteArray("注意事項"));

  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  ASSERT_EQ(Rows(f), (QStringList{U("1 31 一樓平面圖.png 69")}));
  EXPECT_EQ(f->nCCMSeq, 1);
  ui::ModalScript script;
  Upload(script, {dir.filePath("report.docx"), dir.filePath("huge.pdf"), dir.filePath("plan.jpeg"),
                  dir.filePath("notes.txt")})
      .then([](const ui::ModalRequest& r) {
        // the file above the size limit is refused with the upload dialog's message
        EXPECT_EQ(r.kind, ui::ModalRequest::Kind::MessageBox);
        EXPECT_TRUE(r.text.contains(QStringLiteral("huge.pdf"))) << r.text.toStdString();
        return ui::ModalAnswer::of(ui::mrOk);
      });
  ASSERT_TRUE(Run(f, U("附件"), U("新增")));
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('|').toStdString();
  EXPECT_EQ(f->cdCCM->ChangeCount(), 0);
  EXPECT_TRUE(MainForm->StatusBar->HintText().isEmpty());
  // in the upload list's order (by name); the picture comes back as .jpg, the document keeps
  // the four letters of its extension
  const QStringList rows = Rows(f);
  ASSERT_EQ(rows.size(), 4) << rows.join('|').toStdString();
  EXPECT_EQ(rows[1], U("2  notes.txt 12"));
  EXPECT_TRUE(rows[2].startsWith(U("3  plan.jpg "))) << rows[2].toStdString();
  EXPECT_EQ(rows[3], U("4  report.docx 15"));

  TCCMFrame* again = Reopen(kEditingCase);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->nCCMSeq, 4);
  EXPECT_EQ(Rows(again), rows);
  // the stored document opens under its own extension with its own bytes
  ASSERT_TRUE(again->cdCCMAtts->Locate(QStringLiteral("CCMSEQ"), 4));
  ASSERT_TRUE(Enabled(again, U("附件"), U("查看檔案")));
  ui::ModalScript open;
  QString opened;
  open.then([&](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::ShellOpen);
    opened = r.text;
    return ui::ModalAnswer::of(ui::mrOk);
  });
  ASSERT_TRUE(Run(again, U("附件"), U("查看檔案")));
  EXPECT_TRUE(opened.endsWith(again->cdCCMAtts->CCMATTSID->AsString() + U("-report.docx"))) << opened.toStdString();
  QFile stored(opened);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), QByteArray("PK\x03\x04 a document"));
}

// A file the server refuses (here one larger than it takes, which the dialog let through):
// "上傳失敗" is raised, no attachment row stays for it and nothing waits to be uploaded with
// the case; the file chosen before it is stored, the one after it is not processed.
TEST_F(EditorTest, AFileTheServerRefusesIsReportedAndLeavesNoAttachment) {
  QTemporaryDir dir;
  Write(dir.filePath("a.txt"), QByteArray("first"));
  Write(dir.filePath("b.pdf"), QByteArray(8 * 1048576 + 1, 'x'));
  Write(dir.filePath("c.txt"), QByteArray("third"));
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  const QStringList before = Rows(f);
  QStringList seen;
  ui::ModalScript script;
  script
      .then([](const ui::ModalRequest& r) {
        auto* dialog = dynamic_cast<TUploadFileDialog*>(r.dialog);
        EXPECT_TRUE(dialog);
        if (dialog) dialog->AllowAnySize = true;
        QTest::mouseClick(r.dialog->findChild<QWidget*>(QStringLiteral("cxButton1")), Qt::LeftButton);
        ui::Application::instance()->idle();
        QTest::mouseClick(r.dialog->findChild<QWidget*>(QStringLiteral("bnOK")), Qt::LeftButton);
        return ui::ModalAnswer::keep();
      })
      .then([&](const ui::ModalRequest&) {
        return ui::ModalAnswer::choose({dir.filePath("a.txt"), dir.filePath("b.pdf"), dir.filePath("c.txt")});
      })
      .then([&](const ui::ModalRequest& r) {  // the refused row
        seen << QString::fromLatin1(r.dialog ? r.dialog->metaObject()->className() : "(none)");
        return ui::ModalAnswer::of(ui::mrCancel);
      });
  try {
    Run(f, U("附件"), U("新增"));
  } catch (const Exception& e) {
    seen << e.Message();
  }
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('|').toStdString();
  EXPECT_EQ(seen, (QStringList{U("TReconcileErrorForm"), U("檔案:") + dir.filePath("b.pdf") + U("上傳失敗")}));
  EXPECT_EQ(Rows(f), before + QStringList{U("2  a.txt 5")});
  EXPECT_EQ(f->cdCCMAtts->ClientDataSet()->State(), data::dsBrowse);
  EXPECT_FALSE(f->CanUpload()) << "nothing waits to be uploaded";
  EXPECT_EQ(Rows(Reopen(kEditingCase)), before + QStringList{U("2  a.txt 5")});
}

TEST_F(EditorTest, KindsFromTheContextMenuNotForTheFiledDocument) {
  TCCMFrame* f = Open(kReturnedCase);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->CanModify);
  ASSERT_EQ(Rows(f).size(), 2);
  QStringList captions;
  for (QAction* a : f->KindCommands()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{U("平面圖"), U("設備照片"), U("檢修紀錄"), U("其他附件")}));
  auto kind = [&](int i) { return qobject_cast<ui::Action*>(f->KindCommands()[i])->execute(); };
  // the filed document (0) keeps its kind and cannot be opened before acceptance
  ASSERT_TRUE(f->cdCCMAtts->Locate(QStringLiteral("CCMSEQ"), 0));
  kind(1);
  EXPECT_EQ(f->cdCCMAtts->CCMATTSKIND->AsString(), QStringLiteral("00"));
  EXPECT_EQ(f->CCMATTSKINDNAME->AsString(), U("申報書"));
  EXPECT_FALSE(Enabled(f, U("附件"), U("查看檔案")));
  ASSERT_TRUE(f->cdCCMAtts->Locate(QStringLiteral("CCMSEQ"), 1));
  EXPECT_TRUE(Enabled(f, U("附件"), U("查看檔案")));
  kind(1);
  EXPECT_EQ(f->cdCCMAtts->CCMATTSKIND->AsString(), QStringLiteral("32"));
  EXPECT_EQ(f->CCMATTSKINDNAME->AsString(), U("設備照片"));
  EXPECT_GT(f->cdCCM->ChangeCount(), 0);  // nothing applied
  ASSERT_TRUE(Run(f, QString(), U("上  傳")));
  TCCMFrame* again = Reopen(kReturnedCase);
  EXPECT_EQ(Rows(again)[1].section(QLatin1Char(' '), 1, 1), QStringLiteral("32"));
  EXPECT_EQ(Rows(again)[0].section(QLatin1Char(' '), 1, 1), QStringLiteral("00"));
}

TEST_F(EditorTest, TheFiledDocumentOpensOnceAccepted) {
  // In every status that has a filed document: it opens once the case is accepted only, the
  // other attachments always.
  const struct {
    QString key;
    bool opens;
  } rows[] = {{kFiledCase, false}, {kAwaitingCase, false}, {kReturnedCase, false}, {kAcceptedCase, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key.toStdString());
    TCCMFrame* g = Open(r.key);
    ASSERT_TRUE(g);
    ASSERT_TRUE(g->cdCCMAtts->Locate(QStringLiteral("CCMSEQ"), 0));
    EXPECT_EQ(Enabled(g, U("附件"), U("查看檔案")), r.opens);
    ASSERT_TRUE(g->cdCCMAtts->Locate(QStringLiteral("CCMSEQ"), 1));
    EXPECT_TRUE(Enabled(g, U("附件"), U("查看檔案")));
  }
  TCCMFrame* f = Open(kAcceptedCase);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->cdCCMAtts->Locate(QStringLiteral("CCMSEQ"), 0));
  ASSERT_TRUE(Enabled(f, U("附件"), U("查看檔案")));
  ui::ModalScript open;
  QString opened;
  open.then([&](const ui::ModalRequest& r) {
    opened = r.text;
    return ui::ModalAnswer::of(ui::mrOk);
  });
  ASSERT_TRUE(Run(f, U("附件"), U("查看檔案")));
  QFile stored(opened);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_TRUE(stored.readAll().startsWith("%PDF-1.4"));
  EXPECT_TRUE(opened.endsWith(U("-檢修申報申請書.pdf")));
}

TEST_F(EditorTest, DeletingAPageOrAnAttachmentAsksAndWaitsForTheUpload) {
  TCCMFrame* f = Open(kEditingCase);
  ASSERT_TRUE(f);
  ui::ModalScript script;
  script.answer(ui::mrCancel).answer(ui::mrOk).answer(ui::mrOk);
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("刪除")));
  EXPECT_EQ(f->cdCCMPage->RecordCount(), 3);
  ASSERT_TRUE(Run(f, U("消防設備檢查表"), U("刪除")));
  EXPECT_EQ(f->cdCCMPage->RecordCount(), 2);
  ASSERT_TRUE(Run(f, U("附件"), U("刪除")));
  EXPECT_TRUE(f->cdCCMAtts->IsEmpty());
  EXPECT_FALSE(Enabled(f, U("附件"), U("刪除")));
  EXPECT_FALSE(Enabled(f, U("附件"), U("查看檔案")));
  ASSERT_TRUE(Run(f, QString(), U("上  傳")));
  TCCMFrame* again = Reopen(kEditingCase);
  EXPECT_EQ(again->cdCCMPage->RecordCount(), 2);
  EXPECT_TRUE(again->cdCCMAtts->IsEmpty());
  EXPECT_EQ(again->nCCMSeq, 0);
}
