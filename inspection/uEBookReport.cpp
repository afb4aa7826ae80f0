#include "inspection/uEBookReport.h"

#include <QColor>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/report/Band.h"
#include "platform/report/ReportPage.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"
#include "platform/report/View.h"

namespace {

constexpr double kPixelsPerMm = 96.0 / 25.4;
// The screen's caption shading (EBookCaptionColor) half-way to white, for paper.
constexpr unsigned kPrintCaptionColor = 0xD2E4F7;
// Borders, in report units (a quarter of a millimetre is one unit).
constexpr double kBorderWidth = 0.75;
// A check box's glyph prints at this size, in a box two pixels wider on each side than the
// viewer's glyph label, so that it is not shrunk to nothing.
constexpr int kGlyphPoints = 10;
constexpr int kGlyphWiden = 2;

report::HAlign hAlignOf(TAlignment a) {
  switch (a) {
    case taRightJustify: return report::haRight;
    case taCenter: return report::haCenter;
    case taLeftJustify: break;
  }
  return report::haLeft;
}

report::VAlign vAlignOf(TTextLayout l) {
  switch (l) {
    case tlCenter: return report::vaCenter;
    case tlBottom: return report::vaBottom;
    case tlTop: break;
  }
  return report::vaTop;
}

// A bordered cell in print: at the cursor, exactly as wide and high as handed down.
TEBookRect cellRect(const TEBookElementCall& c) { return {c.X, c.Y, c.Width, c.Height}; }

}  // namespace

QString EBookPrintCheckGlyph(const QString& aValue) {
  return EBookIsTicked(aValue) ? QStringLiteral("■") : QStringLiteral("□");
}

report::FontSpec EBookPrintFont(const TEBookFont& aFont) {
  report::FontSpec s;
  s.family = aFont.Name;
  s.size = aFont.Size;
  if (aFont.Styles & TEBookFont::fsBold) s.style |= report::fsBold;
  if (aFont.Styles & TEBookFont::fsItalic) s.style |= report::fsItalic;
  if (aFont.Styles & TEBookFont::fsUnderline) s.style |= report::fsUnderline;
  if (aFont.Styles & TEBookFont::fsStrikeOut) s.style |= report::fsStrikeOut;
  return s;
}

double EBookFitPoints(const QString& aText, const report::FontSpec& aSpec, double aWidthMm,
                      double aHeightMm, bool aWrap, const report::StopFlag* aStop) {
  if (aText.isEmpty() || aSpec.size <= kEBookMinPrintPoints) return aSpec.size;
  const QRectF box(0, 0, aWidthMm, aHeightMm);
  // The sizes at which the text broken at words does not fit, though no word is wider than a
  // line: broken inside words too it makes the same lines (a word is cut only where it is wider
  // than a line), so they are not tried again.
  std::vector<double> tooTall;
  auto fits = [&](report::Wrap wrap) {
    report::FontSpec s = aSpec;
    for (; s.size > kEBookMinPrintPoints; s.size -= 1) {
      if (wrap == report::Wrap::WordsOrAnywhere && std::count(tooTall.begin(), tooTall.end(), s.size)) continue;
      const report::TextMetrics& m = report::metricsFor(s);
      bool over = false;
      const QStringList lines = m.breakLines(aText, aWidthMm, wrap, report::linesWithin(m, box), &over, aStop);
      if (report::textFits(m, lines, box)) return s.size;
      if (wrap == report::Wrap::Words && !over) tooTall.push_back(s.size);
    }
    return 0.0;
  };
  if (!aWrap) {
    const double points = fits(report::Wrap::None);
    return points > 0 ? points : kEBookMinPrintPoints;
  }
  // A size at which no word is cut comes first: in a narrow cell two rows high, "Q121" cut
  // into "Q12" and "1" at 12 points reads as two values, whole at 11 it reads as one.
  double points = fits(report::Wrap::Words);
  if (points <= 0) points = fits(report::Wrap::WordsOrAnywhere);
  return points > 0 ? points : kEBookMinPrintPoints;
}

double EBookTextHeight(const QString& aText, const report::FontSpec& aSpec, double aWidthMm, bool aWrap) {
  if (aText.isEmpty()) return 0;
  const report::TextMetrics& m = report::metricsFor(aSpec);
  const QStringList lines =
      m.breakLines(aText, aWidthMm, aWrap ? report::Wrap::WordsOrAnywhere : report::Wrap::None);
  return m.height(static_cast<int>(lines.size())) + 2 * report::textGapY();
}

// ---------------------------------------------------------------------------------------
// Metrics

int TEBookPrintMetrics::TextWidth(const QString& text, const TEBookFont& font) const {
  const double mm = report::metricsFor(EBookPrintFont(font)).width(text);
  return static_cast<int>(std::ceil(mm * kPixelsPerMm - 1e-6));
}

int TEBookPrintMetrics::TextHeight(const TEBookFont& font) const {
  return static_cast<int>(std::lround(report::metricsFor(EBookPrintFont(font)).em() * kPixelsPerMm));
}

const TEBookPrintMetrics& TEBookPrintMetrics::Instance() {
  static const TEBookPrintMetrics metrics;
  return metrics;
}

// ---------------------------------------------------------------------------------------
// Controller

TEBookRepControler::TEBookRepControler(const QString& aData)
    : TEBookPlacingControler(aData, TEBookPlaceMode::View) {
  SetReport(true);
}

const TEBookTextMetrics& TEBookRepControler::Metrics() const {
  return TEBookPrintMetrics::Instance();
}

void TEBookRepControler::Add(const TEBookElementCall& aCall, const TEBookRect& aRect,
                             const QString& aText, report::HAlign aHAlign,
                             report::VAlign aVAlign, bool aBordered) {
  TEBookPrintCell cell;
  cell.Element = aCall.Element;
  cell.Seq = aCall.Seq;
  cell.Rect = aRect;
  cell.Text = aText;
  cell.Font = GetFont();
  cell.HAlign = aHAlign;
  cell.VAlign = aVAlign;
  cell.Bordered = aBordered;
  FCells.push_back(std::move(cell));
}

void TEBookRepControler::MakeControl(const TEBookElementCall& aCall) {
  using report::haCenter;
  using report::haLeft;
  using report::vaCenter;
  using report::vaTop;
  switch (aCall.Element) {
    case TEBookElement::LabelText:
      Add(aCall, aCall.Place.Rect, aCall.Text, hAlignOf(aCall.Alignment),
          vAlignOf(aCall.TextLayout), false);
      // a caption as wide as its text stays on its line
      FCells.back().Wrap = aCall.Width != 0;
      return;
    case TEBookElement::Border:
      Add(aCall, cellRect(aCall), QString(), haCenter, vaCenter, true);
      return;
    case TEBookElement::BorderLabel:
      Add(aCall, cellRect(aCall), aCall.Text, haCenter, vaCenter, true);
      FCells.back().Shaded = true;
      return;
    case TEBookElement::FullEditText:
      Add(aCall, cellRect(aCall), aCall.Value, haLeft, vaCenter, true);
      return;
    case TEBookElement::EditText:
      // a blank inside running text, as on a printed form
      Add(aCall, aCall.Place.Rect, aCall.Value, haCenter, vaCenter, false);
      FCells.back().Underlined = true;
      return;
    case TEBookElement::CheckBox: {
      TEBookRect glyph = aCall.Place.Rect;
      glyph.Left -= kGlyphWiden;
      glyph.Width += 2 * kGlyphWiden;
      Add(aCall, glyph, EBookPrintCheckGlyph(aCall.Value), haCenter, vaCenter, false);
      FCells.back().Font.Size = kGlyphPoints;
      FCells.back().Wrap = false;
      Add(aCall, aCall.Place.Caption, aCall.Text, haLeft, vaCenter, false);
      FCells.back().Seq = 0;
      FCells.back().Wrap = false;
      return;
    }
    case TEBookElement::ComboBox:
    case TEBookElement::StringComboBox:
    case TEBookElement::ButtonEdit:
      Add(aCall, cellRect(aCall), aCall.Value, haCenter, vaCenter, true);
      return;
    case TEBookElement::Memo:
      Add(aCall, cellRect(aCall), EBookMemoLines(aCall.Value).join(QLatin1Char('\n')), haLeft,
          vaTop, true);
      return;
  }
}

namespace {

// A row's pieces may start a few pixels below its top (a caption 1, a field in running text
// 2): what starts this close above the end of a cell belongs to the next row.
constexpr int kRowInset = 3;

// Makes the row of cell aIndex aPixels higher. The row ends where the next row starts (the
// highest top from the cell's end on, kRowInset pixels allowed), or at the cell's end when
// nothing follows. Everything from there down moves down. Of what reaches into the row from
// the cell's top down, the cell itself, framed or shaded cells and cells reaching in from above
// grow by as much, so that borders still meet and the page's grid holds; the loose pieces of a
// line of running text (captions, blanks, check boxes) move down by half, to the middle of the
// row with the grown cell.
void GrowRow(std::vector<TEBookPrintCell>& aCells, size_t aIndex, int aPixels) {
  const TEBookRect cell = aCells[aIndex].Rect;
  const int end = cell.Top + cell.Height;
  int rowEnd = std::numeric_limits<int>::max();
  for (const TEBookPrintCell& c : aCells)
    if (c.Rect.Top >= end - kRowInset && c.Rect.Top > cell.Top) rowEnd = std::min(rowEnd, c.Rect.Top);
  rowEnd = rowEnd == std::numeric_limits<int>::max() ? end : std::max(rowEnd, end);
  for (size_t i = 0; i < aCells.size(); ++i) {
    TEBookPrintCell& c = aCells[i];
    if (c.Rect.Top >= rowEnd) {
      c.Rect.Top += aPixels;
    } else if (c.Rect.Top + c.Rect.Height > cell.Top) {
      const bool loose = i != aIndex && !c.Bordered && !c.Shaded && c.Rect.Top >= cell.Top - kRowInset;
      if (loose)
        c.Rect.Top += aPixels / 2;
      else
        c.Rect.Height += aPixels;
    }
  }
}

int BottomOf(const std::vector<TEBookPrintCell>& aCells) {
  int bottom = 0;
  for (const TEBookPrintCell& c : aCells) bottom = std::max(bottom, c.Rect.Top + c.Rect.Height);
  return bottom;
}

std::vector<int> CutLinesOf(const std::vector<TEBookPrintCell>& aCells) {
  std::vector<int> tops;
  tops.reserve(aCells.size());
  for (const TEBookPrintCell& c : aCells) tops.push_back(c.Rect.Top);
  std::sort(tops.begin(), tops.end());
  tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
  std::vector<int> cuts{0};
  for (const int y : tops) {
    if (y <= 0) continue;
    const bool across = std::any_of(aCells.begin(), aCells.end(), [y](const TEBookPrintCell& c) {
      return c.Rect.Top < y && c.Rect.Top + c.Rect.Height > y;
    });
    if (!across) cuts.push_back(y);
  }
  return cuts;
}

// The lines at which the printed page is cut into bands: those of CutLinesOf, less the line
// under a stretch that holds no editor (a title, a heading, column captions), so that it prints
// on the sheet of the first row under it; unless the joined stretch would be taller than
// aTallest. The page's bottom comes last.
std::vector<int> KeptTogether(const std::vector<TEBookPrintCell>& aCells, int aTallest) {
  std::vector<int> cuts = CutLinesOf(aCells);
  cuts.push_back(std::max(BottomOf(aCells), cuts.back()));
  auto holdsEditor = [&aCells](int y0, int y1) {
    return std::any_of(aCells.begin(), aCells.end(), [y0, y1](const TEBookPrintCell& c) {
      return c.Seq > 0 && c.Rect.Top >= y0 && c.Rect.Top < y1;
    });
  };
  std::vector<int> kept{cuts.front()};
  for (size_t i = 1; i + 1 < cuts.size(); ++i) {
    const bool alone = !holdsEditor(kept.back(), cuts[i]);
    if (alone && cuts[i + 1] - kept.back() <= aTallest) continue;  // joined with what follows
    kept.push_back(cuts[i]);
  }
  if (cuts.size() > 1) kept.push_back(cuts.back());
  return kept;
}

// The height of the stretch between two lines at which the page may be cut that holds aCell.
int BandHeightAt(const std::vector<TEBookPrintCell>& aCells, const TEBookRect& aCell) {
  std::vector<int> cuts = CutLinesOf(aCells);
  cuts.push_back(std::max(BottomOf(aCells), cuts.back()));
  const auto after = std::upper_bound(cuts.begin(), cuts.end(), aCell.Top);
  if (after == cuts.begin() || after == cuts.end()) return BottomOf(aCells);
  return *after - *(after - 1);
}

// Fits every text into its cell (see PrintedCells), growing a row no further than makes the
// stretch that holds it aTallest pixels high. A text that does not hold at the smallest size
// even so prints smaller still, down to kEBookLeastPrintPoints.
std::vector<TEBookPrintCell> FitCells(std::vector<TEBookPrintCell> cells, int aTallest,
                                      const report::StopFlag* aStop = nullptr) {
  // Rows grow from the top down: a row grown already may hold the next text without growing.
  std::vector<size_t> order(cells.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&cells](size_t a, size_t b) {
    return cells[a].Rect.Top + cells[a].Rect.Height < cells[b].Rect.Top + cells[b].Rect.Height;
  });
  for (const size_t i : order) {
    report::checkStop(aStop);
    TEBookPrintCell& c = cells[i];
    const report::FontSpec font = EBookPrintFont(c.Font);
    if (c.Text.isEmpty() || c.Rect.Width <= 0 || c.Rect.Height <= 0) {
      c.Points = font.size;
      continue;
    }
    const double width = report::unitsToMm(c.Rect.Width);
    c.Points = EBookFitPoints(c.Text, font, width, report::unitsToMm(c.Rect.Height), c.Wrap, aStop);
    if (c.Points > kEBookMinPrintPoints || !c.Wrap) continue;
    // At the smallest size: does it hold? If not, the row grows by what it lacks.
    report::FontSpec small = font;
    small.size = c.Points;
    // What the cell lacks in height (units) to hold the text at `small`, counted no further
    // than `room` units past the cell: the lines of a long text are broken only as far as
    // they could be shown.
    auto lacking = [&](int room) {
      const report::TextMetrics& m = report::metricsFor(small);
      auto lackingFor = [&](qsizetype lines) {
        const double needed = report::mmToUnits(m.height(static_cast<int>(lines)) + 2 * report::textGapY());
        return static_cast<int>(std::ceil(needed - c.Rect.Height - 1e-6));
      };
      int most = kEBookAnyHeight;
      if (room != kEBookAnyHeight) {
        most = m.linesWithin(report::unitsToMm(c.Rect.Height + room) - 2 * report::textGapY());
        while (most > 0 && lackingFor(most) > room) --most;
        while (lackingFor(most + 1) <= room) ++most;
      }
      return lackingFor(m.breakLines(c.Text, width, report::Wrap::WordsOrAnywhere, most, nullptr, aStop).size());
    };
    if (lacking(0) <= 0) continue;
    const int room = aTallest == kEBookAnyHeight ? kEBookAnyHeight : std::max(0, aTallest - BandHeightAt(cells, c.Rect));
    const int lack = lacking(room);
    const int more = std::min(lack, room);
    if (more > 0) GrowRow(cells, i, more);
    // Grown by `more`, the cell lacks that much less for the same lines.
    for (int left = lack - more; left > 0 && small.size > kEBookLeastPrintPoints; left = lacking(0)) small.size -= 0.5;
    c.Points = small.size;
  }
  return cells;
}

}  // namespace

std::vector<TEBookPrintCell> TEBookRepControler::PrintedCells(int aTallest) const {
  return FitCells(FCells, aTallest);
}

int TEBookRepControler::Bottom() const { return BottomOf(PrintedCells()); }

std::vector<int> TEBookRepControler::CutLines(int aTallest) const {
  return KeptTogether(PrintedCells(aTallest), aTallest);
}

void TEBookRepControler::AddToReportPage(report::ReportPage* aPage, double aLeft,
                                         const report::StopFlag* aStop) const {
  // The height a band may take: the sheet's, less what prints on every sheet.
  double tallest = report::mmToUnits(aPage->usableHeight());
  double order = 0;
  for (const auto& b : aPage->bands()) {
    order = std::max(order, b->top() + b->height());
    switch (b->kind()) {
      case report::BandKind::PageHeader:
      case report::BandKind::PageFooter:
      case report::BandKind::ColumnHeader:
      case report::BandKind::ColumnFooter:
        tallest -= b->height();
        break;
      default:
        break;
    }
  }
  const int limit = std::max(nCellHeight, static_cast<int>(std::floor(tallest)));
  const std::vector<TEBookPrintCell> cells = FitCells(FCells, limit, aStop);
  const std::vector<int> cuts = KeptTogether(cells, limit);
  const report::Frame border{report::ftAll, kBorderWidth, QColor(0, 0, 0)};
  const report::Frame underline{report::ftBottom, kBorderWidth, QColor(0, 0, 0)};
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const int y0 = cuts[i];
    const int y1 = cuts[i + 1];
    if (y1 <= y0) continue;
    auto* band = new report::Band(report::BandKind::Data, aPage);
    band->setRowCount(1);
    band->setTop(order);
    band->setHeight(y1 - y0);
    order += y1 - y0;
    for (const TEBookPrintCell& c : cells) {
      if (c.Rect.Top < y0 || c.Rect.Top >= y1 || c.Rect.Width <= 0 || c.Rect.Height <= 0) continue;
      if (c.Text.isEmpty() && !c.Bordered && !c.Underlined && !c.Shaded) continue;
      auto* m = new report::MemoView(band);
      m->setLeft(aLeft + c.Rect.Left);
      m->setTop(c.Rect.Top - y0);
      m->setWidth(c.Rect.Width);
      m->setHeight(c.Rect.Height);
      m->setAllowExpressions(false);
      m->setText(c.Text);
      m->setHAlign(c.HAlign);
      m->setVAlign(c.VAlign);
      m->setWordWrap(c.Wrap);
      m->setWordBreak(true);
      report::FontSpec font = EBookPrintFont(c.Font);
      font.size = c.Points;
      m->setFont(font);
      if (c.Bordered) m->setFrame(border);
      if (c.Underlined) m->setFrame(underline);
      if (c.Shaded) m->setFill(QColor(static_cast<QRgb>(kPrintCaptionColor)));
    }
  }
}
