#include "platform/report/Layout.h"

#include <QCoreApplication>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/report/Band.h"
#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/Units.h"
#include "platform/report/View.h"
#include "platform/text/Exception.h"

namespace report {

namespace {

// A data band with the bands that belong to it.
struct Node {
  Band* band = nullptr;  // null: headers and footers without a data band, printed once
  std::vector<Band*> headers, footers;
  std::vector<Band*> groupHeaders;  // outer to inner
  std::vector<Band*> groupFooters;  // inner to outer (as they stand under the data band)
  std::deque<Node> details;         // a deque keeps references to its nodes as it grows
};

// The bands of one page of the definition, sorted by where they print.
struct Structure {
  std::vector<Band*> titles, summaries, pageHeaders, pageFooters, columnHeaders, columnFooters;
  std::deque<Node> body;
};

Structure structureOf(const ReportPage& page) {
  QList<Band*> bands = page.bands();
  std::stable_sort(bands.begin(), bands.end(),
                   [](const Band* a, const Band* b) { return a->top() < b->top(); });
  Structure s;
  std::vector<Band*> headers, groupHeaders;
  Node* master = nullptr;
  Node* detail = nullptr;
  Node* last = nullptr;  // the data band the next footer belongs to
  auto newNode = [&](std::deque<Node>& into, Band* b) -> Node* {
    into.emplace_back();
    Node* n = &into.back();
    n->band = b;
    n->headers.swap(headers);
    n->groupHeaders.swap(groupHeaders);
    return n;
  };
  for (Band* b : bands) {
    switch (b->kind()) {
      case BandKind::ReportTitle: s.titles.push_back(b); break;
      case BandKind::ReportSummary: s.summaries.push_back(b); break;
      case BandKind::PageHeader: s.pageHeaders.push_back(b); break;
      case BandKind::PageFooter: s.pageFooters.push_back(b); break;
      case BandKind::ColumnHeader: s.columnHeaders.push_back(b); break;
      case BandKind::ColumnFooter: s.columnFooters.push_back(b); break;
      case BandKind::Child: break;  // prints with its parent
      case BandKind::Header: headers.push_back(b); break;
      case BandKind::GroupHeader: groupHeaders.push_back(b); break;
      case BandKind::Data:
      case BandKind::MasterData:
        master = last = newNode(s.body, b);
        detail = nullptr;
        break;
      case BandKind::DetailData:
        detail = last = newNode(master ? master->details : s.body, b);
        if (!master) master = detail;
        break;
      case BandKind::SubDetailData:
        last = newNode(detail ? detail->details : master ? master->details : s.body, b);
        break;
      case BandKind::Footer:
        if (last) last->footers.push_back(b);
        else newNode(s.body, nullptr)->footers.push_back(b);
        break;
      case BandKind::GroupFooter:
        if (last) last->groupFooters.push_back(b);
        else newNode(s.body, nullptr)->footers.push_back(b);
        break;
    }
  }
  if (!headers.empty() || !groupHeaders.empty()) {
    Node* n = newNode(s.body, nullptr);
    n->headers.insert(n->headers.end(), n->groupHeaders.begin(), n->groupHeaders.end());
    n->groupHeaders.clear();
  }
  return s;
}

bool sameRow(const QRectF& a, const QRectF& b) {
  return std::abs(a.top() - b.top()) < kMmEpsilon && std::abs(a.height() - b.height()) < kMmEpsilon;
}

// A band's items for one printing, band-relative (mm), and its height.
struct Arranged {
  std::vector<PageItem> items;
  double height = 0;
};

class Engine {
 public:
  Engine(const Report& report, int totalPages, const StopFlag* stop)
      : m_report(report), m_total(totalPages), m_stop(stop) {}

  PreparedReport run() {
    for (ReportPage* page : m_report.pages()) {
      m_page = page;
      Structure s = structureOf(*page);
      m_s = &s;
      startPage(true);
      for (Node& n : s.body) printNode(n, true);
      for (Band* b : s.summaries) place(b);
      finishPage();
      m_s = nullptr;
    }
    return std::move(m_out);
  }

  bool totalUsed() const { return m_totalUsed; }

 private:
  // --- pages ------------------------------------------------------------------------------

  void startPage(bool firstOfDefinition) {
    if (static_cast<int>(m_out.pages.size()) >= kMaxPages)
      throw Exception(QCoreApplication::translate("report", "報表超過 %1 頁，無法產生").arg(kMaxPages));
    PreparedPage pp;
    pp.paperCode = m_page->paperSize();
    pp.paper = QSizeF(m_page->paperWidth(), m_page->paperHeight());
    pp.landscape = m_page->orientation() == poLandscape;
    pp.margins = QMarginsF(m_page->leftMargin(), m_page->topMargin(), m_page->rightMargin(),
                           m_page->bottomMargin());
    m_out.pages.push_back(std::move(pp));
    m_y = 0;
    m_hasBody = false;

    // The page footers and column footers keep their room at the bottom.
    m_footers.clear();
    double footerHeight = 0;
    for (Band* b : m_s->pageFooters) {
      m_footers.push_back(arrange(b));
      footerHeight += m_footers.back().height;
    }
    double columnFooters = 0;
    for (Band* b : m_s->columnFooters) columnFooters += arrange(b).height;
    m_bodyBottom = std::max(0.0, m_page->usableHeight() - footerHeight - columnFooters);

    if (firstOfDefinition && m_page->titleBeforeHeader())
      for (Band* b : m_s->titles) placeAt(b, arrange(b));
    for (Band* b : m_s->pageHeaders) placeAt(b, arrange(b));
    if (firstOfDefinition && !m_page->titleBeforeHeader())
      for (Band* b : m_s->titles) placeAt(b, arrange(b));
    for (Band* b : m_s->columnHeaders) placeAt(b, arrange(b));
    for (Node* n : m_open)
      for (Band* h : n->headers)
        if (h->reprintOnNewPage()) placeAt(h, arrange(h));
  }

  void finishPage() {
    for (Band* b : m_s->columnFooters) placeAt(b, arrange(b));
    double y = m_page->usableHeight();
    for (const Arranged& a : m_footers) y -= a.height;
    // Nothing follows the page footers on the page: their views may reach into the bottom
    // margin, not off the paper.
    const double paperBottom = m_page->paperHeight() - m_page->topMargin();
    for (size_t i = 0; i < m_footers.size(); ++i) {
      const double h = m_footers[i].height;
      put(std::move(m_footers[i]), y, paperBottom, false);
      y += h;
    }
  }

  // --- bands ------------------------------------------------------------------------------

  Arranged arrange(Band* band) {
    PrintContext ctx;
    ctx.page = static_cast<int>(m_out.pages.size());
    ctx.totalPages = m_total;
    ctx.bandWidth = m_page->usableWidth();
    ctx.totalUsed = &m_totalUsed;
    ctx.stop = m_stop;

    const QList<View*> views = band->views();
    std::vector<ViewPiece> pieces;
    pieces.reserve(static_cast<size_t>(views.size()));
    for (View* v : views) pieces.push_back(v->piece(ctx));

    Arranged a;
    a.height = unitsToMm(band->height());
    const size_t n = pieces.size();
    std::vector<double> grow(n, 0.0), shift(n, 0.0);
    if (band->stretched()) {
      for (size_t i = 0; i < n; ++i)
        if (pieces[i].stretch == smActualHeight)
          grow[i] = std::max(0.0, pieces[i].needed - pieces[i].item.rect.height());
      // The texts of a row grow together.
      std::vector<double> rowGrow = grow;
      for (size_t i = 0; i < n; ++i) {
        if (pieces[i].item.kind != PageItem::Kind::Text) continue;
        for (size_t j = 0; j < n; ++j)
          if (grow[j] > 0 && pieces[j].item.kind == PageItem::Kind::Text &&
              sameRow(pieces[i].item.rect, pieces[j].item.rect))
            rowGrow[i] = std::max(rowGrow[i], grow[j]);
      }
      // Views move down by what grew above them; going down the band in order of tops, every
      // view above one has had its own move worked out first.
      std::vector<size_t> order(n);
      for (size_t i = 0; i < n; ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return pieces[x].item.rect.top() < pieces[y].item.rect.top();
      });
      for (size_t oi = 0; oi < n; ++oi) {
        const size_t i = order[oi];
        for (size_t oj = 0; oj < oi; ++oj) {
          const size_t j = order[oj];
          if (pieces[j].item.rect.bottom() <= pieces[i].item.rect.top() + kMmEpsilon)
            shift[i] = std::max(shift[i], shift[j] + rowGrow[j]);
        }
      }
      for (size_t i = 0; i < n; ++i) {
        QRectF& r = pieces[i].item.rect;
        r.translate(0, shift[i]);
        r.setHeight(r.height() + rowGrow[i]);
        a.height = std::max(a.height, r.bottom());
      }
    }
    for (ViewPiece& p : pieces) {
      if (p.stretch == smMaxHeight && p.item.rect.bottom() < a.height)
        p.item.rect.setBottom(a.height);
      a.items.push_back(std::move(p.item));
    }
    return a;
  }

  // Puts a band's items on the current page at y; what reaches past the band's bottom (or
  // past limit, or with atBand false past limit only) is cut off.
  void put(Arranged&& a, double y, double limit, bool atBand = true) {
    PreparedPage& page = m_out.pages.back();
    const QRectF usable = page.usable();
    const double dx = usable.left();
    const double dy = usable.top() + y;
    const double bottom = atBand ? std::min(y + a.height, limit) : limit;
    const double clipBottom = usable.top() + bottom;
    page.items.reserve(page.items.size() + a.items.size());
    for (PageItem& it : a.items) {
      it.rect.translate(dx, dy);
      it.centreLeft += dx;
      // Only what reaches past the band (or the data area) needs cutting off.
      if (it.rect.bottom() > clipBottom + kMmEpsilon || it.rect.top() < usable.top() + y - kMmEpsilon)
        it.clip = QRectF(0, dy, page.paper.width(), std::max(0.0, clipBottom - dy));
      page.items.push_back(std::move(it));
    }
  }

  // Places a band at the running position without looking for room (page headers, titles).
  void placeAt(Band* band, Arranged a) {
    const double h = a.height;
    put(std::move(a), m_y, m_bodyBottom);
    m_y += h;
    placeChild(band, 0);
  }

  // Places a band of the data area, going to a new page when it does not fit.
  void place(Band* band, int depth = 0) {
    checkStop(m_stop);
    Arranged a = arrange(band);
    if (m_y + a.height > m_bodyBottom + kMmEpsilon && m_hasBody) {
      finishPage();
      startPage(false);
      a = arrange(band);  // the page number has changed
    }
    const double h = a.height;
    put(std::move(a), m_y, m_bodyBottom);
    m_y = std::min(m_y + h, m_bodyBottom);
    m_hasBody = true;
    placeChild(band, depth);
  }

  void placeChild(Band* band, int depth) {
    // A chain of children cannot loop through the factories; a band set up by hand might.
    if (Band* c = band->child(); c && c != band && depth < 64) place(c, depth + 1);
  }

  // --- data ---------------------------------------------------------------------------------

  void printNode(Node& n, bool topLevel) {
    if (!n.band) {
      for (Band* b : n.headers) place(b);
      for (Band* b : n.footers) place(b);
      return;
    }
    DataSet* ds = n.band->dataSet();
    int row = 0;
    const int rows = n.band->rowCount();
    if (ds) {
      ds->BeginWalk();
      ds->First();
    }
    auto atEnd = [&] { return ds ? ds->Eof() : row >= rows; };
    if (atEnd() && !topLevel) {
      if (ds) ds->EndWalk();
      return;
    }
    for (Band* b : n.headers) place(b);
    m_open.push_back(&n);

    std::vector<QString> groupValues(n.groupHeaders.size());
    bool first = true;
    while (!atEnd()) {
      printGroupBreaks(n, groupValues, first);
      first = false;
      place(n.band);
      for (Node& d : n.details) printNode(d, false);
      if (ds) ds->Next();
      ++row;
      // Zero-height bands make no pages; a data set that never ends must still stop.
      if (row >= kMaxRecords)
        throw Exception(QCoreApplication::translate("report", "報表資料超過 %1 筆，無法產生").arg(kMaxRecords));
    }
    if (!first)
      for (Band* b : n.groupFooters) place(b);
    m_open.pop_back();
    for (Band* b : n.footers) place(b);
    if (ds) ds->EndWalk();
  }

  // Before a record: closes the groups whose condition changed (inner footers first) and
  // opens them again with their headers.
  void printGroupBreaks(Node& n, std::vector<QString>& values, bool first) {
    const size_t levels = n.groupHeaders.size();
    size_t changed = levels;
    for (size_t k = 0; k < levels; ++k) {
      Band* gh = n.groupHeaders[k];
      const QString v = gh->condition ? gh->condition() : QString();
      if ((first || v != values[k]) && changed == levels && (first || gh->condition)) changed = k;
      values[k] = v;
    }
    if (changed == levels) return;
    if (!first) {
      // Footers stand inner to outer: footer i closes group levels - 1 - i.
      for (size_t i = 0; i < n.groupFooters.size(); ++i) {
        const size_t level = levels > i ? levels - 1 - i : 0;
        if (level >= changed) place(n.groupFooters[i]);
      }
    }
    for (size_t k = changed; k < levels; ++k) place(n.groupHeaders[k]);
  }

  const Report& m_report;
  const int m_total;
  const StopFlag* const m_stop;
  bool m_totalUsed = false;
  PreparedReport m_out;
  ReportPage* m_page = nullptr;
  Structure* m_s = nullptr;
  std::vector<Arranged> m_footers;
  std::vector<Node*> m_open;  // data bands whose records are being printed
  double m_y = 0;             // mm from the top of the usable area
  double m_bodyBottom = 0;    // mm from the top of the usable area
  bool m_hasBody = false;
};

}  // namespace

PreparedReport layoutReport(const Report& report, const StopFlag* stop) {
  Engine first(report, 0, stop);
  PreparedReport out = first.run();
  if (!first.totalUsed()) return out;
  // The page count changed heights: lay out again with the count known, until it holds.
  for (int pass = 0; pass < 2; ++pass) {
    const int total = out.pageCount();
    Engine next(report, total, stop);
    out = next.run();
    if (out.pageCount() == total) break;
  }
  return out;
}

}  // namespace report
