// What leaves the report layer, read back with poppler: PDF text, word positions, embedded
// fonts, paper sizes, frames; and the pictures of pages the preview shows, from the same
// paint path.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>

#include <climits>

#include "platform/report/Output.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/TextMetrics.h"
#include "tests/platform/report/PdfTools.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/platform/text/PrintQString.h"

using namespace report;
using namespace reporttest;

namespace {

// Dark enough to be ink, not paper.
bool ink(const QImage& img, double xMm, double yMm, double dpi) {
  const int x = static_cast<int>(xMm / 25.4 * dpi);
  const int y = static_cast<int>(yMm / 25.4 * dpi);
  return qGray(img.pixel(x, y)) < 160;
}

// A device that paints nothing and counts the texts drawn on it, one for each line of a memo;
// once `stopAfter` are drawn, it sets `stop`, as a server giving up the report would.
class CountingEngine : public QPaintEngine {
 public:
  CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {
    if (++texts == stopAfter && stop) stop->store(true);
  }
  Type type() const override { return QPaintEngine::User; }

  int texts = 0;
  int stopAfter = 0;
  StopFlag* stop = nullptr;
};

class CountingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable CountingEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 2480;  // A4 at 300 dpi
      case PdmHeight: return 3508;
      case PdmWidthMM: return 210;
      case PdmHeightMM: return 297;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 300;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
  }
};

struct PdfFixture : ReportFixture {
  QTemporaryDir dir;
  QString pdf = dir.filePath(QStringLiteral("out.pdf"));
  void write() {
    QString error;
    ASSERT_TRUE(writePdf(*rep.prepare(), pdf, QStringLiteral("測試報表"), &error)) << error.toStdString();
  }
};

}  // namespace

TEST(Pdf, TwoPagesWithTheirPageNumberFooterAndEveryTextReadBack) {
  PdfFixture f;
  Band* footer = f.band(BandKind::PageFooter, 6, false);
  MemoView* num = f.memo(footer, "num", "------ [PAGE#] / [TotalPages#] ------", QRectF(0, 0, 0, 0));
  num->setAutoWidth(true);
  num->setAlign(baCenter);
  Band* data = f.band(BandKind::MasterData, 150);
  auto* ds = new ListDataSet({QStringLiteral("NAME")}, &f.rep);
  ds->addRow({QStringLiteral("澄岳市中正區消防分隊")});
  ds->addRow({QStringLiteral("保安監督人複訓 [CGMNAME]")});
  data->setDataSet(ds);
  MemoView* m = f.memo(data, "name", QString(), QRectF(0, 0, 190, 10));
  m->setDataSet(ds);
  m->setDataField(QStringLiteral("NAME"));
  m->setAllowExpressions(false);
  f.write();

  EXPECT_EQ(pdftools::info(f.pdf, "Pages"), "2");
  EXPECT_EQ(pdftools::info(f.pdf, "Title"), "測試報表");
  const QString text = pdftools::text(f.pdf);
  EXPECT_TRUE(text.contains("------ 1 / 2 ------")) << text.toStdString();
  EXPECT_TRUE(text.contains("------ 2 / 2 ------"));
  EXPECT_TRUE(text.contains("澄岳市中正區消防分隊"));
  EXPECT_TRUE(text.contains("保安監督人複訓 [CGMNAME]"));
  // The footer's text is centred on the page: from its first dashes to its last, its middle
  // is the paper's.
  const auto dashes = pdftools::find(pdftools::words(f.pdf), "------");
  ASSERT_GE(dashes.size(), 2);
  EXPECT_EQ(dashes[0].page, 1);
  EXPECT_EQ(dashes[1].page, 1);
  EXPECT_NEAR((dashes[0].box.left() + dashes[1].box.right()) / 2, 105, 0.5);
  EXPECT_GT(dashes[0].box.top(), 277);  // at the foot of the page
}

TEST(Pdf, TheKaiAndMingFontsAreEmbeddedWithTheirUnicodeMaps) {
  PdfFixture f;
  Band* b = f.band(BandKind::ReportTitle, 20);
  f.memo(b, "kai", "標楷體的字", QRectF(0, 0, 90, 10));
  MemoView* ming = f.memo(b, "ming", "細明體的字", QRectF(100, 0, 90, 10));
  FontSpec mf = ming->font();
  mf.family = QStringLiteral("細明體");
  ming->setFont(mf);
  f.write();

  const QStringList fonts = pdftools::fonts(f.pdf);
  auto line = [&](const QString& name) {
    for (const QString& l : fonts)
      if (l.startsWith(name)) return l.simplified().split(' ');
    return QStringList();
  };
  // name type type encoding emb sub uni ...
  const QStringList kai = line("UKaiTW");
  const QStringList mingLine = line("UMingTW");
  ASSERT_FALSE(kai.isEmpty()) << fonts.join('\n').toStdString();
  ASSERT_FALSE(mingLine.isEmpty()) << fonts.join('\n').toStdString();
  EXPECT_EQ(kai.value(4), "yes");   // embedded
  EXPECT_EQ(kai.value(6), "yes");   // unicode map
  EXPECT_EQ(mingLine.value(4), "yes");
  const QString text = pdftools::text(f.pdf);
  EXPECT_TRUE(text.contains("標楷體的字"));
  EXPECT_TRUE(text.contains("細明體的字"));
}

TEST(Pdf, AlignmentPutsTheWordsWhereTheBoxSays) {
  PdfFixture f;
  Band* b = f.band(BandKind::ReportTitle, 30);
  MemoView* right = f.memo(b, "right", "編號：000123", QRectF(0, 12, 190, 5));
  right->setHAlign(haRight);
  MemoView* centre = f.memo(b, "centre", "受理單", QRectF(50, 0, 90, 10));
  centre->setHAlign(haCenter);
  MemoView* bottom = f.memo(b, "bottom", "底", QRectF(0, 20, 30, 10));
  bottom->setVAlign(vaBottom);
  f.write();

  const auto words = pdftools::words(f.pdf);
  const auto no = pdftools::find(words, "000123");
  ASSERT_EQ(no.size(), 1);
  EXPECT_NEAR(no[0].box.right(), 200 - textGapX(), 0.3);  // margin 10 + 190
  const auto mid = pdftools::find(words, "受理單");
  ASSERT_EQ(mid.size(), 1);
  EXPECT_NEAR(mid[0].box.center().x(), 10 + 50 + 45, 0.3);
  const auto low = pdftools::find(words, "底");
  ASSERT_EQ(low.size(), 1);
  EXPECT_GT(low[0].box.top(), 10 + 20 + 4);  // under the box's middle
  EXPECT_LT(low[0].box.bottom(), 10 + 30 + 0.3);
}

TEST(Pdf, EachPageKeepsItsPaperAndOrientation) {
  PdfFixture f;
  f.memo(f.band(BandKind::ReportTitle, 10), "p1", "直式", QRectF(0, 0, 100, 10));
  auto* second = new ReportPage(&f.rep);
  second->setOrientation(poLandscape);
  second->setPaperSize(kPaperA3);
  auto* b = new Band(BandKind::ReportTitle, second);
  b->setHeight(mmToUnits(10));
  f.memo(b, "p2", "橫式", QRectF(0, 0, 100, 10));
  f.write();

  EXPECT_TRUE(pdftools::info(f.pdf, "Page size", 1).endsWith("(A4)")) << pdftools::info(f.pdf, "Page size", 1).toStdString();
  const QString a3 = pdftools::info(f.pdf, "Page size", 2);
  EXPECT_TRUE(a3.startsWith("1191")) << a3.toStdString();  // 420 mm wide: landscape
  EXPECT_TRUE(a3.endsWith("(A3)")) << a3.toStdString();
}

TEST(Pdf, FramesAndPicturesShowInPopplersRenderingAndInThePreviewPicture) {
  PdfFixture f;
  Band* b = f.band(BandKind::ReportTitle, 60);
  MemoView* box = f.memo(b, "box", "框", QRectF(20, 20, 80, 20));
  Frame fr;
  fr.sides = ftAll;
  box->setFrame(fr);
  auto* pic = new PictureView(b);
  pic->setLeft(mmToUnits(120));
  pic->setWidth(mmToUnits(40));
  pic->setHeight(mmToUnits(40));
  pic->setStretched(true);
  QImage black(10, 10, QImage::Format_RGB32);
  black.fill(Qt::black);
  pic->setImage(black);
  f.write();

  const int dpi = 100;
  const QImage poppler = pdftools::render(f.pdf, 1, dpi);
  const QImage preview = renderPage(*f.rep.prepared(), 0, dpi);
  for (const QImage* img : {&poppler, &preview}) {
    ASSERT_FALSE(img->isNull());
    EXPECT_TRUE(ink(*img, 10 + 60, 10 + 20, dpi));   // top edge of the frame
    EXPECT_TRUE(ink(*img, 10 + 20, 10 + 30, dpi));   // left edge
    EXPECT_TRUE(ink(*img, 10 + 100, 10 + 30, dpi));  // right edge
    EXPECT_FALSE(ink(*img, 10 + 60, 10 + 35, dpi));  // inside, below the text
    EXPECT_TRUE(ink(*img, 10 + 140, 10 + 20, dpi));  // the picture
    EXPECT_FALSE(ink(*img, 10 + 170, 10 + 20, dpi)); // beside it
  }
}

TEST(Pdf, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  PdfFixture f;
  f.memo(f.band(BandKind::ReportTitle, 10), "t", "字", QRectF(0, 0, 100, 10));
  QString error;
  EXPECT_FALSE(writePdf(*f.rep.prepare(), "/nonexistent/dir/out.pdf", QString(), &error));
  EXPECT_TRUE(error.contains("/nonexistent/dir/out.pdf"));
  // A report with no pages writes nothing either.
  report::Report empty;
  const QString path = f.dir.filePath("empty.pdf");
  EXPECT_FALSE(writePdf(*empty.prepare(), path, QString(), &error));
  EXPECT_FALSE(QFile::exists(path));
  // Into memory, for a server that answers with the bytes.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(writePdf(*f.rep.prepared(), &buffer, QString(), &error));
  EXPECT_TRUE(buffer.data().startsWith("%PDF-"));
}

// A report given up from another thread (its stop flag set) stops: its layout before the next
// band, its painting before the next page, each raising Stopped; an unset flag changes nothing.
TEST(Pdf, AReportGivenUpStopsItsLayoutAndItsPainting) {
  PdfFixture f;
  Band* data = f.band(BandKind::MasterData, 10);
  data->setRowCount(200);  // some pages
  f.memo(data, "row", "字", QRectF(0, 0, 100, 10));
  StopFlag stop{false};
  const std::shared_ptr<const PreparedReport> prepared = f.rep.prepare(&stop);
  ASSERT_GT(prepared->pageCount(), 2);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(writePdf(*prepared, &buffer, QString(), nullptr, &stop));
  stop = true;
  EXPECT_THROW(f.rep.prepare(&stop), Stopped);
  QBuffer given;
  given.open(QIODevice::WriteOnly);
  EXPECT_THROW(writePdf(*prepared, &given, QString(), nullptr, &stop), Stopped);
}

namespace {

// Where a PDF writer writes; it sets `stop` as soon as the writer writes a page out (a content
// stream), which it does as it starts the next page.
class StoppingBuffer : public QBuffer {
 public:
  explicit StoppingBuffer(StopFlag& stop) : m_stop(stop) {}

 protected:
  qint64 writeData(const char* data, qint64 length) override {
    if (QByteArray::fromRawData(data, length).contains("stream")) m_stop = true;
    return QBuffer::writeData(data, length);
  }

 private:
  StopFlag& m_stop;
};

QStringList qtWarnings;
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) qtWarnings << message;
}

}  // namespace

// A PDF given up while it is painted is dropped as it is, not finished: finishing it would
// write out its pages and every glyph of its fonts, seconds for pages of thousands of different
// ideographs, for bytes nobody reads. Qt says nothing of it (a device destroyed while painted
// on, a painter ended with states saved).
TEST(Pdf, APdfGivenUpWhileItIsPaintedIsDroppedNotFinished) {
  PdfFixture f;
  Band* data = f.band(BandKind::MasterData, 10);
  data->setRowCount(60);  // three pages
  f.memo(data, "row", "字", QRectF(0, 0, 100, 10));
  const std::shared_ptr<const PreparedReport> prepared = f.rep.prepare();
  ASSERT_GT(prepared->pageCount(), 2);
  {
    StopFlag never{false};
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writePdf(*prepared, &whole, QString(), nullptr, &never));
    ASSERT_TRUE(whole.data().trimmed().endsWith("%%EOF")) << "a PDF finished ends so";
    ASSERT_TRUE(whole.data().contains("/FontFile")) << "and holds its fonts";
  }
  StopFlag stop{false};
  StoppingBuffer given(stop);
  given.open(QIODevice::WriteOnly);
  qtWarnings.clear();
  const QtMessageHandler before = qInstallMessageHandler(keepWarnings);
  EXPECT_THROW(writePdf(*prepared, &given, QString(), nullptr, &stop), Stopped);
  qInstallMessageHandler(before);
  EXPECT_TRUE(given.data().startsWith("%PDF-"));
  EXPECT_FALSE(given.data().contains("%%EOF")) << "the PDF given up was finished";
  EXPECT_FALSE(given.data().contains("/FontFile")) << "its fonts were written out";
  EXPECT_EQ(qtWarnings, QStringList());
}

// A text cut off at its band still draws its hidden lines, thousands in a long one: a page given
// up in the middle of them stops at the next line, and leaves the painter as it found it.
TEST(Pdf, APageGivenUpStopsPaintingAtItsNextLine) {
  PdfFixture f;
  QStringList lines;
  for (int i = 0; i < 400; ++i) lines << QStringLiteral("第%1行").arg(i + 1);
  f.memo(f.band(BandKind::MasterData, 50, false), "long", lines.join(u'\n'), QRectF(0, 0, 190, 50));
  const std::shared_ptr<const PreparedReport> prepared = f.rep.prepare();
  ASSERT_EQ(prepared->pageCount(), 1);
  CountingDevice all;
  {
    QPainter p(&all);
    prepared->paintPage(0, p);
  }
  ASSERT_EQ(all.engine.texts, 400) << "every line is drawn, the hidden ones too";

  StopFlag stop{false};
  CountingDevice given;
  given.engine.stop = &stop;
  given.engine.stopAfter = 10;
  QPainter p(&given);
  ASSERT_TRUE(p.worldTransform().isIdentity());
  EXPECT_THROW(prepared->paintPage(0, p, &stop), Stopped);
  EXPECT_EQ(given.engine.texts, 10);
  EXPECT_TRUE(p.worldTransform().isIdentity()) << "the page's scale is undone";
  EXPECT_FALSE(p.hasClipping()) << "the text's clip is undone";
}
