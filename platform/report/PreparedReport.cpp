/*
 * Paints prepared pages item by item, in list order, so later items cover earlier ones. paintPage
 * scales the painter from layout dots to the device's resolution, and every item is drawn in those
 * dots. Text items that hold page macros are planned again at paint time: the number and count are
 * filled in, the lines are broken again, and whether they fit is worked out afresh. Clipping is
 * set only where text or a picture could spill out. SavedState returns the painter to its earlier
 * state even when Stopped is thrown partway through a page.
 */
#include "platform/report/PreparedReport.h"

#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <limits>

#include "platform/report/Units.h"

namespace report {

namespace {

// Painting runs in layout dots (Units.h): one scale to the device, the same text everywhere.
QPointF dots(const QPointF& mm) { return mm * kLayoutDotsPerMm; }
// Top-left and size are scaled separately: a rect at (2, 3) mm of 10 x 5 mm becomes (2k, 3k) by
// (10k, 5k), where k is kLayoutDotsPerMm.
QRectF dots(const QRectF& mm) {
  return QRectF(mm.topLeft() * kLayoutDotsPerMm, mm.size() * kLayoutDotsPerMm);
}

QPen framePen(const Frame& f) {
  QPen pen(f.color);
  // The width is in report units, so it goes to mm and then to dots, and scales with the page like
  // the items do.
  pen.setWidthF(unitsToMm(f.width) * kLayoutDotsPerMm);
  pen.setCapStyle(Qt::SquareCap);  // the sides meet at the corners
  return pen;
}

void paintFrame(QPainter& p, const QRectF& r, const Frame& f) {
  // With no sides or no width nothing is drawn, not even a hairline.
  if (!f.sides || f.width <= 0) return;
  p.setPen(framePen(f));
  const QRectF d = dots(r);
  // All four sides are drawn as one rectangle with no brush, so a fill painted earlier stays
  // visible; any other set of sides is drawn line by line.
  if (f.sides == ftAll) {
    p.setBrush(Qt::NoBrush);
    p.drawRect(d);
    return;
  }
  if (f.sides & ftTop) p.drawLine(d.topLeft(), d.topRight());
  if (f.sides & ftBottom) p.drawLine(d.bottomLeft(), d.bottomRight());
  if (f.sides & ftLeft) p.drawLine(d.topLeft(), d.bottomLeft());
  if (f.sides & ftRight) p.drawLine(d.topRight(), d.bottomRight());
}

// The painter's state saved while it lives (when `save`), restored also as a report given up
// leaves through Stopped: the painter then ends with no state left saved.
class SavedState {
 public:
  // With save false nothing is saved or restored, which lets paintText clip only when it needs to.
  explicit SavedState(QPainter& p, bool save = true) : m_p(save ? &p : nullptr) {
    if (m_p) m_p->save();
  }
  ~SavedState() {
    if (m_p) m_p->restore();
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  QPainter* m_p;
};

// The box a text is drawn in, with the page number and count filled in.
struct TextPlan {
  QRectF rect;
  QStringList lines;
  bool fits;
};

// Without page macros the layout's rect, lines and fit are used as they are. With automatic width
// the text is not wrapped and the box takes the widest line plus a gap on each side; a centre span
// of left 10 and width 50 puts a 20 mm box at 10 + (50 - 20) / 2 = 25.
TextPlan planText(const PageItem& it, int page, int total, const StopFlag* stop) {
  TextPlan plan{it.rect, it.lines, it.fits};
  if (!it.pageMacros) return plan;
  const TextMetrics& m = metricsFor(it.font);
  const QString text = expandPageMacros(it.text, page, total);
  if (it.autoWidth) {
    plan.lines = m.breakLines(text, 0, Wrap::None);
    double w = 0;
    for (const QString& l : plan.lines) w = std::max(w, m.width(l));
    plan.rect.setWidth(w + 2 * textGapX());
    if (it.centreWidth > 0)
      plan.rect.moveLeft(it.centreLeft + (it.centreWidth - plan.rect.width()) / 2);
  } else {
    // No limit on the line count; the stop flag is checked while long texts are broken.
    plan.lines = m.breakLines(text, it.rect.width(), it.wrap, std::numeric_limits<int>::max(), nullptr, stop);
  }
  // Fit is checked again because the filled-in text can give more lines or wider ones.
  plan.fits = textFits(m, plan.lines, plan.rect);
  return plan;
}

void paintText(QPainter& p, const PageItem& it, int page, int total, const StopFlag* stop) {
  const TextPlan plan = planText(it, page, total, stop);
  const QRectF r = plan.rect;
  if (it.fill.isValid()) p.fillRect(dots(r), it.fill);
  if (!plan.lines.isEmpty()) {
    const TextMetrics& m = metricsFor(it.font);
    // Clipping costs (a PDF writes a clip path and its state again): only where text would
    // reach out of its box or its band.
    const bool clip = !plan.fits || !it.clip.isNull();
    // The saved state lives until the end of the line loop, so the text's clip is gone before the
    // frame is drawn.
    SavedState clipped(p, clip);
    // IntersectClip keeps any clip the caller already set; a band clip narrows the box further.
    if (clip) p.setClipRect(dots(it.clip.isNull() ? r : r.intersected(it.clip)), Qt::IntersectClip);
    p.setFont(m.font());
    p.setPen(it.font.color);
    // Total height of the lines, used for vertical alignment: a box 20 mm tall with 8 mm of text
    // starts the centred text 6 mm below its top, without the gap.
    const double textH = m.height(static_cast<int>(plan.lines.size()));
    double y = r.top() + textGapY();
    if (it.vAlign == vaBottom) y = r.bottom() - textGapY() - textH;
    else if (it.vAlign == vaCenter) y = r.top() + (r.height() - textH) / 2;
    for (const QString& line : plan.lines) {
      // Checked on each line, including lines the clip hides.
      checkStop(stop);
      double x = r.left() + textGapX();
      if (it.hAlign == haRight) x = r.right() - textGapX() - m.width(line);
      else if (it.hAlign == haCenter) x = r.left() + (r.width() - m.width(line)) / 2;
      // An empty line draws nothing but still advances by one pitch.
      if (!line.isEmpty()) p.drawText(dots(QPointF(x, y + m.baseline())), line);
      y += m.pitch();
    }
  }
  // The frame is clipped only to the band clip, never to its own box.
  if (!it.clip.isNull()) {
    p.save();
    p.setClipRect(dots(it.clip), Qt::IntersectClip);
  }
  paintFrame(p, r, it.frame);
  if (!it.clip.isNull()) p.restore();
}

void paintPicture(QPainter& p, const PageItem& it) {
  const QRectF r = it.rect;
  if (it.fill.isValid()) p.fillRect(dots(r), it.fill);
  if (!it.image.isNull()) {
    QSizeF size;
    if (!it.stretched) {
      // Unstretched pictures show one image pixel per report unit.
      size = QSizeF(unitsToMm(it.image.width()), unitsToMm(it.image.height()));
    } else if (it.keepAspect) {
      // The smaller ratio keeps the whole image in view: a 200 x 50 image in a 40 x 20 mm box
      // gives s = min(0.2, 0.4) = 0.2, so it is drawn at 40 x 10 mm.
      const double s = std::min(r.width() / it.image.width(), r.height() / it.image.height());
      size = QSizeF(it.image.width() * s, it.image.height() * s);
    } else {
      size = r.size();
    }
    QRectF target(r.topLeft(), size);
    if (it.center) target.moveCenter(r.center());
    p.save();
    // The target can be larger than the box (an unstretched picture), so it is clipped to the box.
    p.setClipRect(dots(it.clip.isNull() ? r : r.intersected(it.clip)), Qt::IntersectClip);
    p.drawImage(dots(target), it.image);
    p.restore();
  }
  paintFrame(p, r, it.frame);
}

void paintLine(QPainter& p, const PageItem& it) {
  // Lines use the frame's pen; a width of zero or less draws nothing.
  if (it.frame.width <= 0) return;
  p.setPen(framePen(it.frame));
  p.drawLine(dots(it.rect.topLeft()), dots(it.rect.bottomRight()));
}

}  // namespace

// QPageSize expects portrait sizes, so landscape paper is turned back. A size it cannot accept
// falls back to A4, and there are no margins because items are placed from the paper's corner.
QPageLayout PreparedPage::pageLayout() const {
  const QSizeF portrait = landscape ? paper.transposed() : paper;
  QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
  if (!size.isValid()) size = QPageSize(QPageSize::A4);
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PreparedReport::paintPage(int n, QPainter& painter, const StopFlag* stop) const {
  if (n < 0 || n >= pageCount()) return;
  const PreparedPage& page = pages[static_cast<size_t>(n)];
  const QPaintDevice* device = painter.device();
  SavedState saved(painter);
  // A device at twice kLayoutDpi draws each layout dot as two device pixels.
  painter.scale(device->logicalDpiX() / kLayoutDpi, device->logicalDpiY() / kLayoutDpi);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
  for (const PageItem& it : page.items) {
    switch (it.kind) {
      // Page numbers given to texts count from 1.
      case PageItem::Kind::Text: paintText(painter, it, n + 1, pageCount(), stop); break;
      case PageItem::Kind::Picture: paintPicture(painter, it); break;
      case PageItem::Kind::Line: paintLine(painter, it); break;
    }
  }
}

}  // namespace report
