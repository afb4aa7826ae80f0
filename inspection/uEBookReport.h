#pragma once
// The inspection book in print: the report controller lays a page description out in report
// mode (IsReport) and paints every element onto report pages (platform/report) instead of
// making controls. It places elements exactly as the viewing controller does (row pitch 25,
// the same cursor and the same editor numbers), so a page prints the way it is viewed:
// bordered captions shaded, editors as bordered cells holding their stored values, check
// boxes as a box glyph ("■" ticked, "□" not) and their caption.
//
// In print, cells that follow one another share their borders exactly: a bordered cell is
// drawn at the cursor, nWidth x h, without the screen's left correction and extra pixel,
// which exist only so that controls on screen overlap their neighbours' borders.
//
// A text that does not hold in its cell at its font is printed smaller (down to
// kEBookMinPrintPoints), wrapping at words and, where a word is wider than the cell, inside
// it. Where even that does not hold it, the cell's row grows until it does: the cells that end
// on the row's lower line, and those that reach across it, grow by as much, and everything
// below moves down, so the page keeps its grid and nothing a holder entered is cut off. (A row
// grows no taller than a sheet holds; a text that needs more prints smaller still, down to
// kEBookLeastPrintPoints: past that, some 1000 characters in the narrowest cell, it is cut.)
//
// A title, a section heading or a row of column captions is never the last thing on a sheet:
// the stretch of the page without editors stays with the rows that follow it.
//
// Positions are the engine's pixels, which are the report layer's units (96 to the inch): a
// page 675 pixels wide prints 178.6 mm wide. Qt Gui only (the report layer): the server
// renders with it.
#include <QString>

#include <limits>
#include <vector>

#include "inspection/uEBook.h"
#include "inspection/uEBookPlace.h"
#include "platform/report/PageItem.h"
#include "platform/report/Stop.h"
#include "platform/report/Style.h"

namespace report {
class ReportPage;
}  // namespace report

// The smallest font a text is shrunk to so that it holds in its cell; past it, the cell's row
// grows instead.
constexpr int kEBookMinPrintPoints = 6;
// The smallest font of all: only a text that would make a row taller than a sheet prints below
// kEBookMinPrintPoints, in its row grown as far as a sheet allows.
constexpr double kEBookLeastPrintPoints = 2;
// No limit to the height of a band.
constexpr int kEBookAnyHeight = std::numeric_limits<int>::max();

// One thing the report controller prints: a caption, a value or a box.
struct TEBookPrintCell {
  TEBookElement Element = TEBookElement::LabelText;
  int Seq = 0;        // the editor's number; 0 for captions, borders and a check box's caption
  TEBookRect Rect;    // pixels from the page's top-left corner
  QString Text;       // what prints in it
  TEBookFont Font;    // the page font in force when the element was made
  report::HAlign HAlign = report::haLeft;
  report::VAlign VAlign = report::vaCenter;
  bool Bordered = false;  // framed on all four sides
  bool Underlined = false;  // a blank to fill in: a line under it
  bool Shaded = false;    // a caption's background
  bool Wrap = true;       // may wrap (a caption without border keeps its one line)
  double Points = 0;      // the size the text prints at (PrintedCells); 0 before
};

// The glyph of a printed check box.
QString EBookPrintCheckGlyph(const QString& aValue);

// The page font as the report layer's font.
report::FontSpec EBookPrintFont(const TEBookFont& aFont);

class TEBookRepControler : public TEBookPlacingControler {
 public:
  // aData: the page's stored values.
  explicit TEBookRepControler(const QString& aData = QString());

  // The cells as the page lays them out, where the viewer puts them.
  const std::vector<TEBookPrintCell>& Cells() const { return FCells; }
  // The cells as they print: each text at the size that holds it in its cell (Points), and rows
  // grown where even the smallest size does not, so far that no stretch of the page that cannot
  // be cut is taller than aTallest pixels.
  std::vector<TEBookPrintCell> PrintedCells(int aTallest = kEBookAnyHeight) const;
  // The bottom of the lowest printed cell, in pixels (0 for an empty page).
  int Bottom() const;

  // Puts the laid-out page on aPage as a run of data bands, aLeft units from the left margin.
  // The page is cut into bands between rows, never through a cell, so the report's layout
  // moves a band that does not fit under the previous ones to the next printed page whole.
  // Each cell becomes a memo of the band at its font, shrunk where its text needs it. No band is
  // taller than what a sheet of aPage holds. With a stop flag, raises report::Stopped once it
  // is set, at the next cell or within the fitting of one (a cell's long text is broken into
  // lines at several sizes).
  void AddToReportPage(report::ReportPage* aPage, double aLeft, const report::StopFlag* aStop = nullptr) const;

  // The horizontal lines at which the printed page is cut into bands (pixels, rising, 0 first,
  // the page's bottom last): the tops of printed cells that no other cell reaches across, less
  // the line under a stretch without an editor (a title, a section heading, column captions),
  // which is kept with the stretch that follows, unless that makes a band taller than aTallest.
  std::vector<int> CutLines(int aTallest = kEBookAnyHeight) const;

 protected:
  const TEBookTextMetrics& Metrics() const override;
  void MakeControl(const TEBookElementCall& aCall) override;

 private:
  void Add(const TEBookElementCall& aCall, const TEBookRect& aRect, const QString& aText,
           report::HAlign aHAlign, report::VAlign aVAlign, bool aBordered);

  std::vector<TEBookPrintCell> FCells;
};

// Captions measured the way the report layer measures them, in pixels (96 to the inch).
class TEBookPrintMetrics : public TEBookTextMetrics {
 public:
  int TextWidth(const QString& text, const TEBookFont& font) const override;
  int TextHeight(const TEBookFont& font) const override;
  static const TEBookPrintMetrics& Instance();
};

// The largest font size from aSpec's down to kEBookMinPrintPoints at which aText, wrapped at
// words when aWrap, holds in a box of aWidthMm by aHeightMm; failing that, the largest at
// which it holds wrapped inside words too; kEBookMinPrintPoints when none does. With a stop
// flag, raises report::Stopped once it is set.
double EBookFitPoints(const QString& aText, const report::FontSpec& aSpec, double aWidthMm,
                      double aHeightMm, bool aWrap, const report::StopFlag* aStop = nullptr);

// The height in millimetres a text needs at aSpec's size in a box aWidthMm wide, wrapped at
// words and inside them when aWrap (one line per line feed otherwise), its gaps included.
double EBookTextHeight(const QString& aText, const report::FontSpec& aSpec, double aWidthMm, bool aWrap);
