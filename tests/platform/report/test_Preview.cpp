// The print preview offscreen, and printing through the print dialog of the modal seam to a
// PDF printer, read back with poppler.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>

#include "platform/report/DataSet.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/preview/Printing.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/report/PdfTools.h"
#include "tests/platform/report/ReportFixture.h"

using namespace report;
using namespace reporttest;

namespace {

// Three pages: one row of 200 mm a page, each with its number.
struct ThreePages : ReportFixture {
  ThreePages() {
    Band* data = band(BandKind::MasterData, 200);
    auto* ds = new ListDataSet({QStringLiteral("N")}, &rep);
    for (const char* n : {"第一頁的列", "第二頁的列", "第三頁的列"}) ds->addRow({QString::fromUtf8(n)});
    data->setDataSet(ds);
    MemoView* m = memo(data, "row", QString(), QRectF(0, 0, 190, 10));
    m->setDataSet(ds);
    m->setDataField(QStringLiteral("N"));
    rep.setTitle(QStringLiteral("三頁"));
    rep.previewOptions().maximized = true;
    rep.previewOptions().zoomMode = ZoomMode::PageWidth;
  }
};

// Answers the print dialog by printing to a PDF file, with the page range given (0: all).
ui::ModalHandler printTo(const QString& pdf, int from = 0, int to = 0) {
  return [pdf, from, to](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::Print);
    EXPECT_EQ(r.pageCount, 3);
    r.printer->setOutputFormat(QPrinter::PdfFormat);
    r.printer->setOutputFileName(pdf);
    if (from > 0) {
      r.printer->setPrintRange(QPrinter::PageRange);
      r.printer->setFromTo(from, to);
    }
    return ui::ModalAnswer::of(ui::mrOk);
  };
}

}  // namespace

TEST(Preview, OpensMaximisedAtThePageWidthAndPagesThrough) {
  ThreePages f;
  ui::ModalScript script;
  script.then([](const ui::ModalRequest& r) {
    auto* w = dynamic_cast<PreviewWindow*>(r.dialog);
    EXPECT_NE(w, nullptr);
    if (!w) return ui::ModalAnswer::of(ui::mrCancel);
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->pageCount(), 3);
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_EQ(w->windowTitle(), "預覽列印 - 三頁");
    // Fitted to the width: the page picture fills the room beside the scroll bar.
    auto* scroll = w->findChild<QScrollArea*>();
    const int room = scroll->viewport()->width();
    EXPECT_EQ(w->zoomMode(), ZoomMode::PageWidth);
    EXPECT_GT(w->pageImage().width(), room * 8 / 10);
    EXPECT_LE(w->pageImage().width(), room);
    EXPECT_FALSE(w->priorAction()->isEnabled());
    w->nextAction()->trigger();
    EXPECT_EQ(w->currentPage(), 1);
    w->lastPage();
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_FALSE(w->nextAction()->isEnabled());
    w->nextPage();  // stays on the last page
    EXPECT_EQ(w->currentPage(), 2);
    w->setZoom(1.0);
    EXPECT_NEAR(w->pageImage().width(), 210 / 25.4 * 96, 1);
    return ui::ModalAnswer::of(ui::mrClose);
  });
  EXPECT_EQ(showPreview(f.rep), ui::mrClose);
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();
}

TEST(Preview, PrintsThroughTheSystemDialogToAPdfPrinter) {
  ThreePages f;
  QTemporaryDir dir;
  const QString all = dir.filePath("all.pdf");
  const QString range = dir.filePath("range.pdf");
  ui::ModalScript script;
  script.then([](const ui::ModalRequest& r) {
    auto* w = dynamic_cast<PreviewWindow*>(r.dialog);
    EXPECT_TRUE(w && w->print());
    EXPECT_TRUE(w && w->print());
    EXPECT_FALSE(w && w->print());  // cancelled: nothing printed, nothing said
    return ui::ModalAnswer::of(ui::mrClose);
  });
  script.then(printTo(all));
  script.then(printTo(range, 2, 3));
  script.answer(ui::mrCancel);
  showPreview(f.rep);
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();

  EXPECT_EQ(pdftools::info(all, "Pages"), "3");
  const QString text = pdftools::text(all);
  EXPECT_TRUE(text.contains("第一頁的列"));
  EXPECT_TRUE(text.contains("第三頁的列"));
  EXPECT_TRUE(pdftools::info(all, "Page size", 1).endsWith("(A4)"));
  // The rows sit where the layout put them: the printer's margins do not move them.
  const auto first = pdftools::find(pdftools::words(all), "第一頁的列");
  ASSERT_EQ(first.size(), 1);
  EXPECT_NEAR(first[0].box.left(), 10 + textGapX(), 0.3);

  EXPECT_EQ(pdftools::info(range, "Pages"), "2");
  EXPECT_FALSE(pdftools::text(range).contains("第一頁的列"));
  EXPECT_TRUE(pdftools::text(range).contains("第二頁的列"));
}

TEST(Preview, SavesAsPdfThroughTheSaveDialog) {
  ThreePages f;
  QTemporaryDir dir;
  const QString chosen = dir.filePath("saved");  // the extension is added
  ui::ModalScript script;
  script.then([](const ui::ModalRequest& r) {
    auto* w = dynamic_cast<PreviewWindow*>(r.dialog);
    EXPECT_TRUE(w && w->savePdf());
    return ui::ModalAnswer::of(ui::mrClose);
  });
  script.then([chosen](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::SaveFile);
    EXPECT_EQ(r.file.filter, "PDF檔 (*.pdf)|*.pdf");
    EXPECT_EQ(r.file.fileName, "三頁.pdf");
    return ui::ModalAnswer::choose({chosen});
  });
  showPreview(f.rep);
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();
  EXPECT_EQ(pdftools::info(chosen + ".pdf", "Pages"), "3");
}
