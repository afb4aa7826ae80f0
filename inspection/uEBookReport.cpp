#include "inspection/uEBookReport.h"

#include <QColor>
#include <QRectF>

#include <algorithm>
#include <cmath>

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
                      double aHeightMm, bool aWrap) {
  if (aText.isEmpty() || aSpec.size <= kEBookMinPrintPoints) return aSpec.size;
  const QRectF box(0, 0, aWidthMm, aHeightMm);
  auto fits = [&](report::Wrap wrap) {
    report::FontSpec s = aSpec;
    for (; s.size > kEBookMinPrintPoints; s.size -= 1) {
      const report::TextMetrics& m = report::metricsFor(s);
      if (report::textFits(m, m.breakLines(aText, aWidthMm, wrap), box)) return s.size;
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

int TEBookRepControler::Bottom() const {
  int bottom = 0;
  for (const TEBookPrintCell& c : FCells) bottom = std::max(bottom, c.Rect.Top + c.Rect.Height);
  return bottom;
}

std::vector<int> TEBookRepControler::CutLines() const {
  std::vector<int> tops;
  tops.reserve(FCells.size());
  for (const TEBookPrintCell& c : FCells) tops.push_back(c.Rect.Top);
  std::sort(tops.begin(), tops.end());
  tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
  std::vector<int> cuts{0};
  for (const int y : tops) {
    if (y <= 0) continue;
    const bool across = std::any_of(FCells.begin(), FCells.end(), [y](const TEBookPrintCell& c) {
      return c.Rect.Top < y && c.Rect.Top + c.Rect.Height > y;
    });
    if (!across) cuts.push_back(y);
  }
  return cuts;
}

void TEBookRepControler::AddToReportPage(report::ReportPage* aPage, double aLeft) const {
  std::vector<int> cuts = CutLines();
  cuts.push_back(std::max(Bottom(), cuts.back()));
  double order = 0;
  for (const auto& b : aPage->bands()) order = std::max(order, b->top() + b->height());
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
    for (const TEBookPrintCell& c : FCells) {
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
      font.size = EBookFitPoints(c.Text, font, report::unitsToMm(c.Rect.Width),
                                 report::unitsToMm(c.Rect.Height), c.Wrap);
      m->setFont(font);
      if (c.Bordered) m->setFrame(border);
      if (c.Underlined) m->setFrame(underline);
      if (c.Shaded) m->setFill(QColor(static_cast<QRgb>(kPrintCaptionColor)));
    }
  }
}
