#pragma once
// Measuring and breaking the text of a memo. Everything is measured with the font at the
// layout resolution (Units.h), so the lines a memo breaks into are the same whatever device
// paints them; widths and heights are returned in millimetres.
//
// A memo's text sits kTextGapX inside its left and right edges and kTextGapY inside its top
// and bottom edges; lines follow one another one em plus kLineSpacing apart (the two fonts of
// the reports draw their ideographs inside the em square, so an em is a line's height).
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/report/Stop.h"
#include "platform/report/Style.h"

namespace report {

constexpr double kTextGapX = 2.0;     // report units
constexpr double kTextGapY = 1.0;     // report units
constexpr double kLineSpacing = 2.0;  // report units

enum class Wrap {
  None,             // one line per line feed
  Words,            // at blanks and between ideographs; an over-long word runs past the edge
  WordsOrAnywhere,  // as Words, and inside a word that is wider than the line
};

// The font of a spec at the layout resolution, after the project's font mapping is in place.
QFont layoutFont(const FontSpec& spec);

class TextMetrics {
 public:
  explicit TextMetrics(const FontSpec& spec);
  ~TextMetrics();
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;

  const QFont& font() const { return m_font; }
  double em() const { return m_em; }
  double pitch() const;                        // from one line's top to the next one's
  double baseline() const { return m_baseline; }  // from a line's top to its baseline
  double width(const QString& line) const;
  // The height of n lines of text, gaps not included (0 for none).
  double height(int lines) const;
  // The lines of text in a box of the given width between its gaps (mm); line feeds (LF,
  // CR LF or CR) always break; trailing blanks of a wrapped line are dropped.
  QStringList breakLines(const QString& text, double boxWidth, Wrap wrap) const;
  // The same lines, but no more than `most` + 1 of them: enough to tell whether the text needs
  // more than `most`, without breaking the whole of a long text (a paragraph is broken a part
  // at a time, as far as the lines asked for reach). `over`, when given, is false when every
  // line is known to stay within the box's width, true when one may not: a word wider than a
  // line was kept whole, or the lines were not broken (Wrap::None) and are not measured. Where
  // a word wider than a line is met before the lines asked for, the lines end with it, cut
  // short: the text does not fit the box's width, whatever follows.
  // With a stop flag, raises Stopped once it is set, at the next paragraph or the next part of
  // one (a few lines): a text of millions of characters takes seconds to break.
  QStringList breakLines(const QString& text, double boxWidth, Wrap wrap, int most, bool* over = nullptr,
                         const StopFlag* stop = nullptr) const;
  // The most lines whose height is within `height` (mm); INT_MAX for no limit (height +inf).
  int linesWithin(double height) const;

 private:
  QFont m_font;
  struct Private;
  std::unique_ptr<Private> d;
  double m_em = 0;
  double m_baseline = 0;
};

// The metrics of a font, made once per thread and kept (reports use a handful of fonts).
const TextMetrics& metricsFor(const FontSpec& spec);

// Whether lines of the font stay inside a box (mm) between its gaps. Lines that breakLines
// made with `over` false are known to stay within its width, and are not measured again.
bool textFits(const TextMetrics& m, const QStringList& lines, const QRectF& box, bool over = true);
// The most lines of the font that stay within a box's height between its gaps: breakLines
// need not break a text further than one more to tell whether it fits.
int linesWithin(const TextMetrics& m, const QRectF& box);

// The text gaps in millimetres.
double textGapX();
double textGapY();

// Page macros: "[PAGE#]" becomes the page number and "[TotalPages#]" the page count; other
// text in brackets stays as it is. The names compare without regard to case.
bool hasPageMacros(const QString& text);
bool hasTotalPagesMacro(const QString& text);
QString expandPageMacros(const QString& text, int page, int total);

}  // namespace report
