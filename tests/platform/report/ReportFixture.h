#pragma once
// A small report built by hand for the layout tests: one A4 page with margins of 10 mm (usable
// 190 x 277 mm) and the Kai font of 12 points; bands and memos are given in millimetres.
#include <QRectF>
#include <QString>

#include <vector>

#include "platform/report/Band.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/Units.h"
#include "platform/report/View.h"

namespace reporttest {

// Heights of text in the Kai font of 12 points, as the layout counts them.
inline double em12() { return 12.0 * 25.4 / 72.0; }
inline double textHeight12(int lines) {
  return lines * em12() + (lines - 1) * report::unitsToMm(report::kLineSpacing) +
         2 * report::unitsToMm(report::kTextGapY);
}

struct ReportFixture {
  report::Report rep;
  report::ReportPage* page;
  double nextTop = 0;

  ReportFixture() : page(new report::ReportPage(&rep)) {
    page->setPaperSize(report::kPaperA4);
    page->setMargins(10, 10, 10, 10);
    report::FontSpec f;
    f.family = QStringLiteral("標楷體");
    f.size = 12;
    page->setFont(f);
  }

  report::Band* band(report::BandKind kind, double heightMm, bool stretched = true) {
    auto* b = new report::Band(kind, page);
    b->setTop(nextTop);
    b->setHeight(report::mmToUnits(heightMm));
    b->setStretched(stretched);
    nextTop += b->height();
    if (b->isDataBand()) b->setRowCount(1);
    return b;
  }

  report::MemoView* memo(report::Band* b, const QString& name, const QString& text, const QRectF& mm,
                         report::StretchMode mode = report::smActualHeight) {
    auto* m = new report::MemoView(b);
    m->setObjectName(name);
    m->setText(text);
    m->setLeft(report::mmToUnits(mm.left()));
    m->setTop(report::mmToUnits(mm.top()));
    m->setWidth(report::mmToUnits(mm.width()));
    m->setHeight(report::mmToUnits(mm.height()));
    m->setWordWrap(true);
    m->setWordBreak(true);
    m->setStretchMode(mode);
    return m;
  }

  const report::PreparedReport& prepare() { return *rep.prepare(); }
};

// The items of a prepared report made by the view of that name, page by page.
struct Found {
  int page;  // from 0
  const report::PageItem* item;
};
inline std::vector<Found> itemsNamed(const report::PreparedReport& r, const QString& name) {
  std::vector<Found> out;
  for (int p = 0; p < r.pageCount(); ++p)
    for (const report::PageItem& it : r.pages[static_cast<size_t>(p)].items)
      if (it.name == name) out.push_back({p, &it});
  return out;
}

}  // namespace reporttest
