// The report layer's cost: a 200-page report of rows (Chinese text, a memo that wraps to one to
// three lines, framed cells, a page-number footer) laid out and written as PDF, beside a plain
// loop that writes the same rows with QPdfWriter: it measures each row's wrapped memo, draws the
// four cells with drawText and their frames, and starts a new page when the next row does not
// fit. Both write into memory. At the end the ratio of the two times and the file sizes are
// printed (goal: the report layer at most 2x the plain loop).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <cstdio>

#include "bench/support/RunBenchmarks.h"
#include "platform/report/Band.h"
#include "platform/report/DataSet.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"
#include "platform/report/View.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/ui/Fonts.h"

namespace {

// Page count both PDFs aim at; rowsForPages finds how many rows the report layer fits in it.
constexpr int kPages = 200;

// Reasons of different lengths, picked by row number modulo 5, so the memo column wraps to a
// varying number of lines.
const char* const kReasons[] = {
    "資料不全",
    "消防安全設備檢修申報書之設備種類與現場不符，請重新檢查後再行申報",
    "管理權人姓名與身分證號碼不符，請更正後重新送出；另請補附最新之使用執照影本及平面圖說",
    "附件照片模糊不清",
    "場所地址與建築物使用執照記載不一致，請確認門牌號碼，並附上戶政事務所門牌證明文件後再行申報以利審核",
};

// Row i's four cell texts: a two-digit month 1 + i % 12 and day 1 + i % 28 (row 30 gives month 07,
// day 03), a place numbered i, a user numbered i % 97 and reason i % 5.
QStringList rowOf(int i) {
  return {QStringLiteral("2024/%1/%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
          QStringLiteral("澄岳市第%1號大樓").arg(i),
          QStringLiteral("承辦人%1").arg(i % 97),
          QString::fromUtf8(kReasons[i % 5])};
}

// Columns: left and width (mm) of the four cells; rows at least 6 mm high.
struct Column { double left, width; };
// The columns touch one another and span 190 mm, which is the A4 width of 210 mm less 10 mm on
// each side.
const Column kCols[] = {{0, 25}, {25, 50}, {75, 25}, {100, 90}};
constexpr double kRowMm = 6;

// The same family and 10 pt size as plainPdf's font, so both outputs lay out comparable text.
report::FontSpec font() { return report::FontSpec{QStringLiteral("標楷體"), 10, 0, QColor(0, 0, 0)}; }

// --- the report layer ----------------------------------------------------------------------

struct LayerReport {
  report::Report rep;
  report::ListDataSet* rows = nullptr;
  // Builds one page holding a header band of four titled cells, a stretched data band of four
  // cells bound to rows, and a footer with the page number; the rows are added before the bands.
  explicit LayerReport(int count) {
    auto* page = new report::ReportPage(&rep);
    page->setMargins(17, 10, 10, 10);
    page->setFont(font());
    report::Style cell;
    cell.name = QStringLiteral("cell");
    cell.font = font();
    cell.frame.sides = report::ftAll;
    rep.styles().add(cell);
    // Field names in rowOf's order: date, name, user, reason.
    rows = new report::ListDataSet({"D", "N", "U", "R"}, &rep);
    for (int i = 0; i < count; ++i) rows->addRow(rowOf(i));

    auto* head = new report::Band(report::BandKind::ColumnHeader, page);
    head->setHeight(report::mmToUnits(kRowMm));
    auto* data = new report::Band(report::BandKind::MasterData, page);
    data->setTop(1);
    data->setHeight(report::mmToUnits(kRowMm));
    data->setStretched(true);
    data->setDataSet(rows);
    const char* titles[] = {"退件日期", "場所名稱", "退件人員", "退件理由"};
    const char* fields[] = {"D", "N", "U", "R"};
    // Each column gets two memo views with the same position, size and style: band 0 is the fixed
    // title in the header, band 1 is the data field in the rows.
    for (int c = 0; c < 4; ++c) {
      for (int band = 0; band < 2; ++band) {
        auto* m = new report::MemoView(band == 0 ? head : data);
        m->applyStyle(cell);
        m->setLeft(report::mmToUnits(kCols[c].left));
        m->setWidth(report::mmToUnits(kCols[c].width));
        m->setHeight(report::mmToUnits(kRowMm));
        m->setWordBreak(true);
        m->setAllowExpressions(false);
        m->setVAlign(report::vaCenter);
        if (band == 0) {
          m->setText(QString::fromUtf8(titles[c]));
          m->setHAlign(report::haCenter);
        } else {
          m->setDataSet(rows);
          m->setDataField(QString::fromLatin1(fields[c]));
          // Lets a data cell take the height of its wrapped text, which plainPdf matches by
          // measuring with boundingRect.
          m->setStretchMode(report::smActualHeight);
        }
      }
    }
    auto* foot = new report::Band(report::BandKind::PageFooter, page);
    foot->setTop(2);
    foot->setHeight(report::mmToUnits(1));
    auto* num = new report::MemoView(foot);
    num->setAutoWidth(true);
    num->setAlign(report::baCenter);
    // The plain loop's footer carries only the page number, not the total.
    num->setText(QStringLiteral("------ [PAGE#] / [TotalPages#] ------"));
  }
};

// The number of rows that fill exactly kPages pages.
int rowsForPages() {
  // Lays out 60 rows per page, 12000 rows, and counts the rows on the first 200 prepared pages by
  // their place-name cell, the only text that begins with that prefix; the pageCount check covers
  // a layout of fewer pages.
  LayerReport probe(kPages * 60);
  const auto prepared = probe.rep.prepare();
  int rows = 0;
  for (int p = 0; p < kPages && p < prepared->pageCount(); ++p)
    for (const report::PageItem& it : prepared->pages[static_cast<size_t>(p)].items)
      if (it.text.startsWith(QStringLiteral("澄岳市第"))) ++rows;
  return rows;
}

// Computed once on first use and shared by every benchmark, so the layer and the plain loop write
// the same number of rows, even if their page counts differ.
int& rowCount() {
  static int n = rowsForPages();
  return n;
}

// --- the plain loop --------------------------------------------------------------------------

int plainPdf(QIODevice* out, int count) {
  // A4 portrait with no page margins at 1200 dpi, so every position below is millimetres times
  // dpm, about 47.24 dots per mm.
  QPdfWriter w(out);
  w.setResolution(1200);
  w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  QPainter p(&w);
  const double dpm = 1200 / 25.4;
  QFont f(QStringLiteral("標楷體"));
  // 10 pt at 1200 dpi: 10 × 1200 / 72 is 166.67, rounded to 167 pixels.
  f.setPixelSize(static_cast<int>(10 * 1200 / 72.0 + 0.5));
  p.setFont(f);
  const QFontMetricsF fm(f);
  QPen pen(Qt::black);
  pen.setWidthF(0.2646 * dpm);
  p.setPen(pen);
  // Top 17 mm and left 10 mm; rows must end 286 mm down, 10 mm margin plus 1 mm footer above the
  // 297 mm page bottom.
  const double left = 10 * dpm, top = 17 * dpm, bottom = (297 - 10 - 1) * dpm;
  const double rowH = kRowMm * dpm;
  // Padding of 0.53 mm between a cell's frame and its text on every side.
  const double gap = 0.53 * dpm;
  // TextWrapAnywhere breaks lines between any characters, which Chinese text without spaces needs.
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;
  int pages = 1;
  auto header = [&](double y) {
    const char* titles[] = {"退件日期", "場所名稱", "退件人員", "退件理由"};
    for (int c = 0; c < 4; ++c) {
      const QRectF r(left + kCols[c].left * dpm, y, kCols[c].width * dpm, rowH);
      p.drawText(r, Qt::AlignCenter, QString::fromUtf8(titles[c]));
      p.drawRect(r);
    }
    return y + rowH;
  };
  auto footer = [&] {
    p.drawText(QRectF(0, bottom, 210 * dpm, 5 * dpm), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("------ %1 ------").arg(pages));
  };
  double y = header(top);
  for (int i = 0; i < count; ++i) {
    const QStringList row = rowOf(i);
    double h = rowH;
    // The row height is the tallest wrapped cell plus padding, never under 6 mm; each cell is
    // measured in its column width less padding, with a height that does not limit it.
    for (int c = 0; c < 4; ++c) {
      const QRectF inner(0, 0, kCols[c].width * dpm - 2 * gap, 1e6);
      h = std::max(h, fm.boundingRect(inner, flags, row[c]).height() + 2 * gap);
    }
    // A row that would cross the bottom goes whole to the next page, after this page's footer and
    // a new header.
    if (y + h > bottom) {
      footer();
      w.newPage();
      ++pages;
      y = header(top);
    }
    for (int c = 0; c < 4; ++c) {
      const QRectF r(left + kCols[c].left * dpm, y, kCols[c].width * dpm, h);
      p.drawText(r.adjusted(gap, gap, -gap, -gap), flags, row[c]);
      p.drawRect(r);
    }
    y += h;
  }
  footer();
  return pages;
}

// --- timings ---------------------------------------------------------------------------------

struct Totals {
  // seconds and runs add up over every timed run; bytes and pages keep the last run's values for
  // main's summary.
  double seconds = 0;
  long runs = 0;
  qint64 bytes = 0;
  int pages = 0;
};
// Filled by the two PDF benchmarks and read in main once all benchmarks are done.
Totals g_layer, g_plain;

// Only the call to run is timed, and it writes into a fresh in-memory buffer each iteration;
// pages/s is a rate counter, so the library divides pages × iterations by the elapsed time.
template <class F>
void timed(benchmark::State& state, Totals& t, F&& run) {
  for (auto _ : state) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    const auto start = std::chrono::steady_clock::now();
    t.pages = run(&buf);
    t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++t.runs;
    t.bytes = buf.size();
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(t.pages) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
  state.counters["pages"] = t.pages;
  state.counters["bytes"] = static_cast<double>(t.bytes);
}

void BM_ReportLayerPdf(benchmark::State& state) {
  const int rows = rowCount();
  // Building the report and adding the rows fall inside the timed call, as plainPdf also starts
  // from nothing each time.
  timed(state, g_layer, [rows](QIODevice* out) {
    LayerReport r(rows);
    const auto prepared = r.rep.prepare();
    report::writePdf(*prepared, out, QString());
    return prepared->pageCount();
  });
}
// MinTime(3) keeps each running for at least 3 seconds, which gives main several runs to average.
BENCHMARK(BM_ReportLayerPdf)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_PlainPdfWriterLoop(benchmark::State& state) {
  const int rows = rowCount();
  timed(state, g_plain, [rows](QIODevice* out) { return plainPdf(out, rows); });
}
BENCHMARK(BM_PlainPdfWriterLoop)->Unit(benchmark::kMillisecond)->MinTime(3);

// The layout pass alone, and the painting alone, for where the time goes.
void BM_LayoutOnly(benchmark::State& state) {
  LayerReport r(rowCount());
  // The report is built once, and only the layout pass is timed.
  for (auto _ : state) benchmark::DoNotOptimize(r.rep.prepare()->pageCount());
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMillisecond);

void BM_PaintOnly(benchmark::State& state) {
  LayerReport r(rowCount());
  // Prepared once, so each iteration only writes the same pages as PDF.
  const auto prepared = r.rep.prepare();
  for (auto _ : state) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    report::writePdf(*prepared, &buf, QString());
  }
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QGuiApplication starts, so the benchmarks need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  os::setUpRuntimeFolder();  // Qt then says nothing of a missing one
  ui::installFontConfig();
  QGuiApplication app(argc, argv);
  const int status = benchrun::runBenchmarks(argc, argv);
  // The summary is printed only when both PDF benchmarks ran, since a filter can leave one out;
  // the ratio is the mean layer time over the mean plain time.
  if (g_layer.runs && g_plain.runs) {
    const double layer = g_layer.seconds / g_layer.runs;
    const double plain = g_plain.seconds / g_plain.runs;
    std::printf("\nrows %d: report layer %d pages in %.0f ms (%.0f pages/s, %lld bytes); "
                "plain loop %d pages in %.0f ms (%.0f pages/s, %lld bytes); ratio %.2f\n",
                rowCount(), g_layer.pages, layer * 1000, g_layer.pages / layer,
                static_cast<long long>(g_layer.bytes), g_plain.pages, plain * 1000,
                g_plain.pages / plain, static_cast<long long>(g_plain.bytes), layer / plain);
  }
  return status;
}
