// The layout pass, checked by numbers: where bands print, how they stretch and break over
// pages, how texts wrap, and the second pass for the page count.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTextLayout>

#include <algorithm>
#include <limits>

#include <zlib.h>

#include "platform/report/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/TextMetrics.h"
#include "tests/platform/report/ReportFixture.h"
#include "tests/platform/text/PrintQString.h"

using namespace report;
using namespace reporttest;

namespace {

// All positions are compared in millimetres on the paper, so 10 is the top margin of the fixture's
// page.
constexpr double kTol = 0.02;  // mm

// The rows hold the texts "1" to "rows" in column N. A count of 0 gives a data set with no rows.
ListDataSet* numbered(QObject* owner, int rows) {
  auto* ds = new ListDataSet({QStringLiteral("N")}, owner);
  for (int i = 1; i <= rows; ++i) ds->addRow({QString::number(i)});
  return ds;
}

// The memo has no text of its own, so each printed line is the current row's N value. This is what
// lets the tests read a row's number back from its item.
MemoView* fieldMemo(ReportFixture& f, Band* b, const QString& name, DataSet* ds, const QRectF& mm) {
  MemoView* m = f.memo(b, name, QString(), mm);
  m->setDataSet(ds);
  m->setDataField(QStringLiteral("N"));
  return m;
}

}  // namespace

// --- where bands print ------------------------------------------------------------------

TEST(BandPlacement, TitleOnceHeaderAndFooterOnEveryPageRowsBreakAtTheFooter) {
  ReportFixture f;
  // The footer is defined first but still prints at the bottom of each page, 10 + 277 − 10 = 277,
  // so definition order does not decide print order for this kind.
  Band* footer = f.band(BandKind::PageFooter, 10, false);
  f.memo(footer, "footer", "頁尾", QRectF(0, 0, 190, 10));
  Band* title = f.band(BandKind::ReportTitle, 20);
  f.memo(title, "title", "標題", QRectF(0, 0, 190, 20));
  Band* header = f.band(BandKind::PageHeader, 10);
  f.memo(header, "header", "頁首", QRectF(0, 0, 190, 10));
  Band* data = f.band(BandKind::MasterData, 10);
  data->setDataSet(numbered(&f.rep, 60));
  fieldMemo(f, data, "row", data->dataSet(), QRectF(0, 0, 190, 10));

  const PreparedReport& r = f.prepare();
  // Page 1: title 10..30, header 30..40, rows 40..270 (23 rows; the footer takes 267..277 of
  // the usable area, 277..287 on the paper). Page 2: header 10..20, 25 rows. Page 3: 12 rows.
  ASSERT_EQ(r.pageCount(), 3);
  const auto titles = itemsNamed(r, "title");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_NEAR(titles[0].item->rect.top(), 10, kTol);
  const auto headers = itemsNamed(r, "header");
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_NEAR(headers[0].item->rect.top(), 30, kTol);
  EXPECT_NEAR(headers[1].item->rect.top(), 10, kTol);
  const auto footers = itemsNamed(r, "footer");
  ASSERT_EQ(footers.size(), 3u);
  // The footer is unstretched and keeps its 10 mm, so it sits at the same place on each of the
  // three pages.
  for (const Found& ft : footers) EXPECT_NEAR(ft.item->rect.top(), 277, kTol);

  const auto rows = itemsNamed(r, "row");
  ASSERT_EQ(rows.size(), 60u);
  EXPECT_NEAR(rows[0].item->rect.top(), 40, kTol);
  // rows[22] is the 23rd row, the last to fit on page 1 (40 + 23 × 10 = 270); one more would end
  // at 280, past the footer's top.
  EXPECT_EQ(rows[22].page, 0);
  EXPECT_EQ(rows[23].page, 1);
  // On later pages the title is gone, so the first row follows the header directly at 10 + 10 =
  // 20.
  EXPECT_NEAR(rows[23].item->rect.top(), 20, kTol);
  EXPECT_EQ(rows[47].page, 1);
  EXPECT_EQ(rows[48].page, 2);
  // The message prints the row's number, so a failing row can be identified.
  for (const Found& row : rows) EXPECT_LE(row.item->rect.bottom(), 277 + kTol) << row.item->lines.value(0).toStdString();
}

TEST(BandPlacement, TitleUnderThePageHeaderWhenAskedAndColumnBandsAroundTheData) {
  ReportFixture f;
  // With this off, the page header prints first at 10, and the 20 mm title follows at 20..40.
  f.page->setTitleBeforeHeader(false);
  f.memo(f.band(BandKind::ReportTitle, 20), "title", "標題", QRectF(0, 0, 190, 20));
  f.memo(f.band(BandKind::PageHeader, 10), "header", "頁首", QRectF(0, 0, 190, 10));
  f.memo(f.band(BandKind::ColumnHeader, 5), "colhead", "欄", QRectF(0, 0, 190, 5));
  Band* data = f.band(BandKind::MasterData, 100);
  data->setDataSet(numbered(&f.rep, 3));
  fieldMemo(f, data, "row", data->dataSet(), QRectF(0, 0, 190, 100));
  f.memo(f.band(BandKind::ColumnFooter, 5), "colfoot", "欄尾", QRectF(0, 0, 190, 5));
  f.memo(f.band(BandKind::ReportSummary, 8), "summary", "合計", QRectF(0, 0, 190, 8));

  const PreparedReport& r = f.prepare();
  ASSERT_EQ(r.pageCount(), 2);
  EXPECT_NEAR(itemsNamed(r, "header")[0].item->rect.top(), 10, kTol);
  EXPECT_NEAR(itemsNamed(r, "title")[0].item->rect.top(), 20, kTol);
  const auto colheads = itemsNamed(r, "colhead");
  ASSERT_EQ(colheads.size(), 2u);
  // The column header follows the title on page 1 (40..45). On page 2 it follows the header
  // (20..25), since the title prints only once.
  EXPECT_NEAR(colheads[0].item->rect.top(), 40, kTol);
  EXPECT_NEAR(colheads[1].item->rect.top(), 20, kTol);
  // Two rows of 100 fit under 45 on page 1 (up to 245, the column footer keeps 5 of 277);
  // the third goes on, then the summary and the column footer right under the data.
  const auto rows = itemsNamed(r, "row");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].page, 0);
  EXPECT_EQ(rows[2].page, 1);
  const auto colfoots = itemsNamed(r, "colfoot");
  ASSERT_EQ(colfoots.size(), 2u);
  // The column footer on page 1 starts right under the second row at 45 + 2 × 100 = 245, not at
  // the page's bottom.
  EXPECT_NEAR(colfoots[0].item->rect.top(), 245, kTol);
  const auto summary = itemsNamed(r, "summary");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].page, 1);
  // On page 2 the third row fills 25..125, so the summary starts at 125 and ends at 133.
  EXPECT_NEAR(summary[0].item->rect.top(), 125, kTol);
  // The column footer on the last page comes after the summary, at 125 + 8 = 133.
  EXPECT_NEAR(colfoots[1].item->rect.top(), 133, kTol);
}

TEST(BandPlacement, AReportOfNoRowsPrintsItsHeaderAndFooterOnce) {
  ReportFixture f;
  // This is a data header band, not a page header; the test shows it still prints with an empty
  // data set.
  f.memo(f.band(BandKind::Header, 8), "head", "標題列", QRectF(0, 0, 190, 8));
  Band* data = f.band(BandKind::MasterData, 5);
  data->setDataSet(numbered(&f.rep, 0));
  fieldMemo(f, data, "row", data->dataSet(), QRectF(0, 0, 190, 5));
  f.memo(f.band(BandKind::Footer, 8), "foot", "共 0 筆", QRectF(0, 0, 190, 8));

  const PreparedReport& r = f.prepare();
  ASSERT_EQ(r.pageCount(), 1);
  ASSERT_EQ(itemsNamed(r, "head").size(), 1u);
  EXPECT_TRUE(itemsNamed(r, "row").empty());
  ASSERT_EQ(itemsNamed(r, "foot").size(), 1u);
  // With no rows between them, the footer starts where the 8 mm header ends: 10 + 8 = 18.
  EXPECT_NEAR(itemsNamed(r, "foot")[0].item->rect.top(), 18, kTol);
}

namespace {
// Detail rows of the current master row: masters 1..3 have 2, 0 and 1 details.
class DetailOf : public DataSet {
 public:
  // The detail count is re-read from the master's current row on every call. The layout must
  // therefore move the master to its row before it iterates the details.
  DetailOf(ListDataSet* master, QObject* owner) : DataSet(owner), m_master(master) {}
  // First rewinds to the first detail, so each master starts its details from ".1".
  void First() override { m_pos = 0; }
  void Next() override { ++m_pos; }
  void Prior() override { --m_pos; }
  bool Eof() const override { return m_pos >= count(); }
  int RecordCount() const override { return count(); }
  // The text joins the master's number and the 1-based detail position, so master 1 at position 1
  // gives "1.2".
  QString FieldText(const QString&) const override {
    return m_master->FieldText(QStringLiteral("N")) + QLatin1Char('.') + QString::number(m_pos + 1);
  }

 private:
  int count() const {
    const int n = m_master->FieldText(QStringLiteral("N")).toInt();
    // Masters 1 and 3 have 2 and 1 details. Any other value, master 2 included, has none, so Eof
    // is true right after First.
    return n == 1 ? 2 : n == 3 ? 1 : 0;
  }
  ListDataSet* m_master;
  int m_pos = 0;
};
}  // namespace

TEST(BandPlacement, DetailsFollowTheirMasterAndAnEmptyDetailPrintsNoHeader) {
  ReportFixture f;
  Band* master = f.band(BandKind::MasterData, 6);
  auto* masters = numbered(&f.rep, 3);
  master->setDataSet(masters);
  fieldMemo(f, master, "master", masters, QRectF(0, 0, 190, 6));
  // The header band is defined between the master and the detail bands. The expected order shows
  // it prints before each master's details and only when there are some.
  f.memo(f.band(BandKind::Header, 4), "dethead", "明細", QRectF(0, 0, 190, 4));
  Band* detail = f.band(BandKind::DetailData, 5);
  auto* details = new DetailOf(masters, &f.rep);
  detail->setDataSet(details);
  fieldMemo(f, detail, "detail", details, QRectF(0, 0, 190, 5));

  const PreparedReport& r = f.prepare();
  std::vector<QString> order;
  for (const PageItem& it : r.pages[0].items) order.push_back(it.name + ":" + it.lines.value(0));
  const std::vector<QString> expected = {
      "master:1", "dethead:明細", "detail:1.1", "detail:1.2", "master:2",
      "master:3", "dethead:明細", "detail:3.1"};
  // Master 2 is followed directly by master 3: no "dethead" and no detail line for it.
  EXPECT_EQ(order, expected);
}

TEST(BandPlacement, AChildPrintsRightAfterEachPrintingOfItsParent) {
  ReportFixture f;
  Band* data = f.band(BandKind::MasterData, 6);
  data->setDataSet(numbered(&f.rep, 2));
  fieldMemo(f, data, "row", data->dataSet(), QRectF(0, 0, 190, 6));
  Band* child = f.band(BandKind::Child, 5);
  // The child band was placed by the fixture like any band, but linking it here makes it print
  // after each row instead of in its own turn.
  data->setChild(child);
  f.memo(child, "child", "附註", QRectF(0, 0, 190, 5));

  const PreparedReport& r = f.prepare();
  const auto children = itemsNamed(r, "child");
  ASSERT_EQ(children.size(), 2u);
  // Each row is 6 mm and each child 5 mm, so row 1 fills 10..16, child 16..21, row 2 21..27 and
  // child 27..32.
  EXPECT_NEAR(children[0].item->rect.top(), 16, kTol);
  EXPECT_NEAR(itemsNamed(r, "row")[1].item->rect.top(), 21, kTol);
  EXPECT_NEAR(children[1].item->rect.top(), 27, kTol);
}

TEST(BandPlacement, AGroupHeaderPrintsWhenItsConditionChangesAndItsFooterClosesTheGroup) {
  ReportFixture f;
  auto* ds = new ListDataSet({QStringLiteral("G"), QStringLiteral("N")}, &f.rep);
  ds->addRow({"甲", "1"});
  ds->addRow({"甲", "2"});
  ds->addRow({"乙", "3"});
  Band* gh = f.band(BandKind::GroupHeader, 5);
  // The group breaks when this value differs from the one at the last header. The lambda reads the
  // data set's current row, so it is evaluated as the rows advance.
  gh->condition = [ds] { return ds->FieldText(QStringLiteral("G")); };
  // The header's memo is bound to G, so each printed header shows the value of its group.
  MemoView* ghm = f.memo(gh, "group", QString(), QRectF(0, 0, 190, 5));
  ghm->setDataSet(ds);
  ghm->setDataField(QStringLiteral("G"));
  Band* data = f.band(BandKind::MasterData, 5);
  data->setDataSet(ds);
  fieldMemo(f, data, "row", ds, QRectF(0, 0, 190, 5));
  f.memo(f.band(BandKind::GroupFooter, 5), "end", "小計", QRectF(0, 0, 190, 5));

  const PreparedReport& r = f.prepare();
  std::vector<QString> order;
  for (const PageItem& it : r.pages[0].items) order.push_back(it.name + ":" + it.lines.value(0));
  // The footer also closes the last group when the data ends, not only when the value changes.
  const std::vector<QString> expected = {"group:甲", "row:1", "row:2", "end:小計",
                                         "group:乙", "row:3", "end:小計"};
  EXPECT_EQ(order, expected);
}

TEST(BandPlacement, EveryPageOfTheDefinitionStartsAPrintedPageWithItsOwnPaper) {
  ReportFixture f;
  f.memo(f.band(BandKind::ReportTitle, 10), "p1", "直式", QRectF(0, 0, 100, 10));
  // A second page of the definition is added without the fixture helper, so its band keeps the
  // default top. Its paper, orientation and margins are its own.
  auto* second = new ReportPage(&f.rep);
  second->setOrientation(poLandscape);
  second->setPaperSize(kPaperA4);
  second->setMargins(10, 14, 13, 10);
  auto* b = new Band(BandKind::ReportTitle, second);
  b->setHeight(mmToUnits(10));
  b->setStretched(true);
  f.memo(b, "p2", "橫式", QRectF(0, 0, 100, 10));

  const PreparedReport& r = f.prepare();
  ASSERT_EQ(r.pageCount(), 2);
  EXPECT_EQ(r.pages[0].paper, QSizeF(210, 297));
  EXPECT_FALSE(r.pages[0].landscape);
  EXPECT_EQ(r.pages[1].paper, QSizeF(297, 210));
  EXPECT_TRUE(r.pages[1].landscape);
  // A landscape A4 is 297 mm wide, and the side margins of 14 and 13 mm leave 297 − 27 = 270.
  EXPECT_NEAR(r.pages[1].usable().width(), 270, kTol);
  // A view at left 0 in the band lands at the 14 mm left margin of the second page.
  EXPECT_NEAR(itemsNamed(r, "p2")[0].item->rect.left(), 14, kTol);
}

// --- stretching ---------------------------------------------------------------------------

namespace {
// Twenty ideographs: three lines in a box 40 mm wide (nine a line).
const QString kLong = QStringLiteral("消防安全設備檢修申報受理單位名稱地址電話");
}  // namespace

TEST(Stretching, ARowGrowsTogetherAndWhatLiesBelowMovesDown) {
  ReportFixture f;
  Band* b = f.band(BandKind::ReportTitle, 10);
  // The text needs three lines at 9 a line (9 + 9 + 2), more than the 10 mm box holds.
  f.memo(b, "long", kLong, QRectF(0, 0, 40, 10));
  // This view is set not to stretch, yet it is in the same row as the long memo and the test
  // expects it to take the grown height.
  f.memo(b, "beside", "旁邊", QRectF(40, 0, 60, 10), smDontStretch);
  f.memo(b, "below", "下一列", QRectF(0, 10, 100, 10));
  f.memo(b, "tall", "高", QRectF(100, 0, 20, 5), smMaxHeight);
  Band* next = f.band(BandKind::ReportTitle, 5);
  f.memo(next, "next", "下一區段", QRectF(0, 0, 100, 5));

  const PreparedReport& r = f.prepare();
  // em12 is 12 × 25.4 / 72 ≈ 4.23 mm, so three lines already take about 12.7 mm before spacing and
  // gaps. That is more than 10, which the next line asserts.
  const double grown = textHeight12(3);
  ASSERT_GT(grown, 10);
  const PageItem& longItem = *itemsNamed(r, "long")[0].item;
  EXPECT_EQ(longItem.lines.size(), 3);
  EXPECT_NEAR(longItem.rect.height(), grown, kTol);
  EXPECT_NEAR(itemsNamed(r, "beside")[0].item->rect.height(), grown, kTol);
  const PageItem& below = *itemsNamed(r, "below")[0].item;
  // The band starts at the 10 mm margin, and the row below began 10 mm into it. It moves down by
  // grown − 10, to 10 + 10 + (grown − 10) = 10 + grown.
  EXPECT_NEAR(below.rect.top(), 10 + grown, kTol);
  // Moving down does not stretch the row below; it keeps its 10 mm.
  EXPECT_NEAR(below.rect.height(), 10, kTol);
  // The band ends under the moved row; the maximum-height view reaches its bottom; the next
  // band starts there.
  EXPECT_NEAR(itemsNamed(r, "tall")[0].item->rect.bottom(), below.rect.bottom(), kTol);
  EXPECT_NEAR(itemsNamed(r, "next")[0].item->rect.top(), below.rect.bottom(), kTol);
}

TEST(Stretching, AnUnstretchedBandKeepsItsHeightAndCutsOffWhatDoesNotFit) {
  ReportFixture f;
  // With stretching off, the band keeps 10 mm whatever its views need.
  Band* b = f.band(BandKind::ReportTitle, 10, false);
  f.memo(b, "long", kLong, QRectF(0, 0, 40, 10));
  // This view starts 8 mm into the band and is 10 mm tall, so on the paper it spans 18..28 and
  // passes the band's bottom at 20.
  f.memo(b, "below", "下一列", QRectF(0, 8, 100, 10));
  f.memo(f.band(BandKind::ReportTitle, 5), "next", "下一區段", QRectF(0, 0, 100, 5));

  const PreparedReport& r = f.prepare();
  EXPECT_NEAR(itemsNamed(r, "long")[0].item->rect.height(), 10, kTol);
  const PageItem& below = *itemsNamed(r, "below")[0].item;
  // It reaches past the band's bottom (10..20 on the paper): cut off there.
  EXPECT_NEAR(below.clip.bottom(), 20, kTol);
  // The next band starts at the unstretched band's bottom, 10 + 10 = 20.
  EXPECT_NEAR(itemsNamed(r, "next")[0].item->rect.top(), 20, kTol);
}

TEST(Stretching, ABandTallerThanAPageIsCutOffAtTheBottomOfTheDataArea) {
  ReportFixture f;
  f.memo(f.band(BandKind::PageFooter, 10, false), "footer", "頁尾", QRectF(0, 0, 190, 10));
  Band* data = f.band(BandKind::MasterData, 10);
  data->setDataSet(numbered(&f.rep, 1));
  fieldMemo(f, data, "first", data->dataSet(), QRectF(0, 0, 190, 10));
  // The summary's text is 3000 copies of one character, far more lines than a 190 mm wide box can
  // hold on one page.
  f.memo(f.band(BandKind::ReportSummary, 10), "huge", QString(3000, QChar(0x5B57)), QRectF(0, 0, 190, 10));

  const PreparedReport& r = f.prepare();
  // The single row fills 10..20 on page 1; the summary cannot fit there, so it opens page 2.
  ASSERT_EQ(r.pageCount(), 2);  // it goes to a page of its own, and is cut off there
  const auto huge = itemsNamed(r, "huge");
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_EQ(huge[0].page, 1);
  EXPECT_GT(huge[0].item->rect.bottom(), 277);
  // The item keeps its full stretched rectangle, but its clip stops at 277, the top of the 10 mm
  // page footer.
  EXPECT_NEAR(huge[0].item->clip.bottom(), 277, kTol);
}

// --- wrapping -----------------------------------------------------------------------------

TEST(Wrapping, LongWordsBreakInsideWhenAskedAndLineFeedsAlwaysBreak) {
  const TextMetrics& m = metricsFor(FontSpec{QStringLiteral("標楷體"), 12, 0, QColor(0, 0, 0)});
  const QString word = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const double box = 20;
  // The box is 20 mm, but the text must fit inside it less a gap on each side; the same bound is
  // used below.
  const QStringList inside = m.breakLines(word, box, Wrap::WordsOrAnywhere);
  EXPECT_GT(inside.size(), 1);
  // Joining the pieces gives back the word, so the break neither drops nor adds a character.
  EXPECT_EQ(inside.join(QString()), word);
  // The 1e-6 absorbs rounding in the width measurement.
  for (const QString& line : inside) EXPECT_LE(m.width(line), box - 2 * textGapX() + 1e-6) << line.toStdString();
  // In word mode a single word wider than the box stays whole on one line.
  EXPECT_EQ(m.breakLines(word, box, Wrap::Words), QStringList{word});
  // Even with no wrapping, "\r\n" and "\n" both break. The two line feeds in a row give an empty
  // line.
  EXPECT_EQ(m.breakLines(QStringLiteral("甲\r\n乙\n\n丙"), 100, Wrap::None),
            (QStringList{"甲", "乙", "", "丙"}));
  // A text that fits keeps its inner blank and stays one line.
  EXPECT_EQ(m.breakLines(QStringLiteral("one two"), 1000, Wrap::Words), QStringList{"one two"});
}

namespace {

// The lines of a text as one QTextLayout of each whole paragraph breaks them, trailing blanks
// dropped, a paragraph that holds in the box kept as it is.
QStringList wholeLayoutLines(const TextMetrics& m, const QString& text, double box, Wrap wrap) {
  QStringList out;
  // Widths are compared against the box less a gap on each side, matching the bound that
  // breakLines is tested against.
  const double inner = box - 2 * textGapX();
  // The text is copied because replace works in place and the argument is a const reference. CRLF
  // is folded first so that "\r" never ends up inside a line.
  for (const QString& para : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
    // Empty paragraphs and ones that fit are kept unbroken, so an empty line stays empty and a
    // short one keeps trailing blanks.
    if (para.isEmpty() || m.width(para) <= inner) {
      out << para;
      continue;
    }
    QTextLayout tl(para, m.font());
    QTextOption opt;
    // Any mode other than Words maps to breaking at word boundaries or anywhere. Only Words and
    // WordsOrAnywhere are used with this function here.
    opt.setWrapMode(wrap == Wrap::Words ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(opt);
    tl.beginLayout();
    for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
      // The line width is given in layout units, so the inner width in millimetres is scaled by
      // the layout's dots per millimetre.
      line.setLineWidth(inner * kLayoutDotsPerMm);
      QString l = para.mid(line.textStart(), line.textLength());
      while (!l.isEmpty() && l.back().isSpace()) l.chop(1);
      out << l;
    }
    tl.endLayout();
  }
  return out;
}

}  // namespace

// Long paragraphs are broken a part at a time (a word of many lines broken whole by Qt takes
// time by the square of its length): the lines are those of one layout of each whole paragraph,
// and asked for no more than `most`, the first most + 1 of them, with whether a word was left
// wider than the box.
TEST(Wrapping, LongParagraphsBreakAsOneLayoutOfTheWholeParagraphDoes) {
  const TextMetrics& m = metricsFor(FontSpec{QStringLiteral("標楷體"), 9, 0, QColor(0, 0, 0)});
  QString words;  // words of 1 to 40 letters, a few of them wider than the box
  // Word i has 1 + (i × 7) % 40 letters; for example, i = 5 gives 36 copies of "f". The longer
  // ones are wider than the 30 mm box at 9 points.
  for (int i = 0; words.size() < 6000; ++i) words += QString(1 + (i * 7) % 40, QChar(u'a' + i % 26)) + u' ';
  QString mixed;  // ideographs, digits and letters, blanks now and then
  // The number changes on each piece, so the digits vary in width from piece to piece.
  for (int i = 0; mixed.size() < 6000; ++i) mixed += QStringLiteral("檢修%1設備abc ").arg(i);
  const struct {
    const char* what;
    QString text;
    Wrap wrap;
  } rows[] = {
      {"ideographs", QString(5000, QChar(0x4E2D)), Wrap::WordsOrAnywhere},
      {"one word of 5,000 letters, cut", QString(5000, QChar(u'x')), Wrap::WordsOrAnywhere},
      {"one word of 5,000 letters, whole", QString(5000, QChar(u'x')), Wrap::Words},
      {"words, some wider than the box, cut", words, Wrap::WordsOrAnywhere},
      {"words, some wider than the box, whole", words, Wrap::Words},
      {"ideographs and words in paragraphs", mixed + QStringLiteral("\r\n\r\n") + mixed, Wrap::WordsOrAnywhere},
  };
  const double box = 30;  // mm
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The reference breaks each whole paragraph in one layout, the slow path that the tested code
    // must agree with.
    const QStringList whole = wholeLayoutLines(m, r.text, box, r.wrap);
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_EQ(m.breakLines(r.text, box, r.wrap), whole);
    // 0 asks for a single line. 38 reaches past the point where a part-at-a-time break would stop.
    for (const int most : {0, 1, 7, 38}) {
      bool over = false;
      const QStringList some = m.breakLines(r.text, box, r.wrap, most, &over);
      // The first most + 1 lines are checked, capped at the count of lines so the end is never
      // passed.
      const bool wider = std::any_of(whole.begin(), whole.begin() + std::min<qsizetype>(most + 1, whole.size()),
                                     [&](const QString& l) { return m.width(l) > box - 2 * textGapX(); });
      EXPECT_EQ(over, wider) << most;
      if (wider && r.wrap == Wrap::Words) {
        // a word wider than the box may end the lines, cut short
        ASSERT_FALSE(some.isEmpty());
        // Only the last returned line may differ from the reference, since it is where a too-wide
        // word was cut short.
        EXPECT_EQ(some.mid(0, some.size() - 1), whole.mid(0, some.size() - 1)) << most;
        EXPECT_GT(m.width(some.back()), box - 2 * textGapX()) << most;
      } else {
        // Without such a word, the capped result is exactly the reference's first most + 1 lines.
        EXPECT_EQ(some, whole.mid(0, most + 1)) << most;
      }
    }
  }
}

// A report given up (Stop.h) stops breaking a long text into lines, whether it is one paragraph
// of many lines or many short paragraphs: a flag set raises Stopped; a flag not set changes no
// line.
TEST(Wrapping, ATextGivenUpStopsBreakingAndAFlagNotSetChangesNoLine) {
  const TextMetrics& m = metricsFor(FontSpec{QStringLiteral("標楷體"), 9, 0, QColor(0, 0, 0)});
  QString paragraphs;
  // Two thousand short paragraphs check that the flag is also read between paragraphs, not only
  // inside a long one.
  for (int i = 0; i < 2000; ++i) paragraphs += QStringLiteral("甲乙\n");
  const struct {
    const char* what;
    QString text;
  } rows[] = {{"one paragraph", QString(20000, QChar(0x4E2D))}, {"many paragraphs", paragraphs}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The int maximum puts no cap on the number of lines, so both calls break the whole text.
    const int all = std::numeric_limits<int>::max();
    StopFlag stop{false};
    // With the flag present but false, the lines equal those of the call without a flag.
    EXPECT_EQ(m.breakLines(r.text, 30, Wrap::WordsOrAnywhere, all, nullptr, &stop),
              m.breakLines(r.text, 30, Wrap::WordsOrAnywhere));
    // The flag is set before the call, so the break must stop and throw without finishing.
    stop = true;
    EXPECT_THROW(m.breakLines(r.text, 30, Wrap::WordsOrAnywhere, all, nullptr, &stop), Stopped);
  }
}

// --- page numbers ---------------------------------------------------------------------------

TEST(PageCount, AWrappedTextThatHoldsThePageCountIsMeasuredWithTheRealCount) {
  ReportFixture f;
  // A 200 mm row fits once on a 277 mm page (10..210; a second would end at 410), so 12 rows give
  // 12 pages.
  Band* data = f.band(BandKind::MasterData, 200);
  data->setDataSet(numbered(&f.rep, 12));
  const TextMetrics& m = metricsFor(f.page->font());
  // Wide enough for "1/1", too narrow for "1/12".
  const double width = m.width(QStringLiteral("1/1")) + 2 * textGapX() + 0.05;
  ASSERT_GT(m.width(QStringLiteral("1/12")), width - 2 * textGapX());
  // The box is 3 mm tall, so the memo must grow to hold the two lines.
  f.memo(data, "count", "[PAGE#]/[TotalPages#]", QRectF(0, 0, width, 3));

  const PreparedReport& r = f.prepare();
  ASSERT_EQ(r.pageCount(), 12);
  const auto counts = itemsNamed(r, "count");
  ASSERT_EQ(counts.size(), 12u);
  EXPECT_TRUE(counts[0].item->pageMacros);
  EXPECT_EQ(counts[0].item->lines.size(), 2);
  // Joining the lines gives the text expanded with page 1 and a count of 12, broken into two lines
  // because it holds "12".
  EXPECT_EQ(counts[0].item->lines.join(QString()), "1/12");
  // Its height is that of two 12-point lines with their spacing and gaps, showing the item was
  // measured after the count was known.
  EXPECT_NEAR(counts[0].item->rect.height(), textHeight12(2), kTol);
}

TEST(PageCount, BracketsOtherThanTheTwoMacrosStayAsTheyAre) {
  EXPECT_EQ(expandPageMacros(QStringLiteral("------ [PAGE#] / [TotalPages#] ------"), 3, 12),
            QStringLiteral("------ 3 / 12 ------"));
  // The macro names are matched without regard to case, and an unknown bracketed name passes
  // through unchanged.
  EXPECT_EQ(expandPageMacros(QStringLiteral("[page#][TOTALPAGES#] [CGMNAME]"), 1, 2),
            QStringLiteral("12 [CGMNAME]"));
  EXPECT_FALSE(hasPageMacros(QStringLiteral("[CGMNAME]")));
}

// --- pictures --------------------------------------------------------------------------------

TEST(Pictures, AMissingOrUnreadablePictureLeavesItsBoxEmpty) {
  ReportFixture f;
  Band* b = f.band(BandKind::ReportTitle, 30);
  auto* pic = new PictureView(b);
  pic->setObjectName(QStringLiteral("pic"));
  pic->setWidth(mmToUnits(30));
  pic->setHeight(mmToUnits(30));
  // A picture that reads, then ones that do not: each leaves no picture behind.
  QImage dot(3, 2, QImage::Format_RGB32);
  dot.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(dot.save(&buffer, "PNG"));
  EXPECT_TRUE(pic->loadFromData(png));
  EXPECT_EQ(pic->image().size(), QSize(3, 2));
  EXPECT_EQ(pic->image().pixelColor(1, 1), QColor(Qt::red));
  // Half of the file's bytes must fail and leave a null image.
  EXPECT_FALSE(pic->loadFromData(png.left(png.size() / 2)));  // cut short
  EXPECT_TRUE(pic->image().isNull());
  // A header that announces 1048576 x 1048576 pixels, its checksum made right.
  QByteArray huge = png;
  // In a PNG, an 8-byte signature and the chunk length are followed by the "IHDR" type at offset
  // 12. The width and height then take 4 bytes each from offset 16.
  huge.replace(16, 8, QByteArray("\x00\x10\x00\x00\x00\x10\x00\x00", 8));
  // The chunk's CRC covers its type and its 13 data bytes, 17 bytes from offset 12. It is stored
  // big-endian right after them, at 12 + 17 = 29.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17);
  const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
  huge.replace(29, 4, QByteArray(crcBytes, 4));
  // With the checksum right, only the announced size can make this load fail.
  EXPECT_FALSE(pic->loadFromData(huge));
  EXPECT_FALSE(pic->loadFromData(QByteArray("not a picture")));
  EXPECT_FALSE(pic->loadFromFile(QStringLiteral("/nonexistent/watermark.png")));
  const PreparedReport& r = f.prepare();
  const auto items = itemsNamed(r, "pic");
  ASSERT_EQ(items.size(), 1u);
  // After the failed loads, the printed item holds no picture, but its box keeps its 30 mm height.
  EXPECT_TRUE(items[0].item->image.isNull());
  EXPECT_NEAR(items[0].item->rect.height(), 30, kTol);
}

// --- a definition that never ends ----------------------------------------------------------

namespace {
class Endless : public DataSet {
 public:
  using DataSet::DataSet;
  void First() override {}
  void Next() override {}
  void Prior() override {}
  // Eof is never true and Next never moves, so the data alone never ends.
  bool Eof() const override { return false; }
  int RecordCount() const override { return 1; }
  QString FieldText(const QString&) const override { return QStringLiteral("x"); }
};
}  // namespace

TEST(Guards, ADataSetThatNeverEndsStopsWithAnError) {
  ReportFixture f;
  // A band of 0 mm never fills a page, so no page break ends the loop either; prepare must throw
  // instead of running forever.
  Band* data = f.band(BandKind::MasterData, 0);
  data->setDataSet(new Endless(&f.rep));
  EXPECT_THROW(f.prepare(), std::exception);
}
