#pragma once
// A page of a report definition: its paper, orientation, margins (millimetres), the font its
// views start from and its bands. Each page of the definition starts a new printed page and
// goes on over as many printed pages as its data needs.
#include <QList>
#include <QObject>
#include <QSizeF>

#include "platform/report/Style.h"

namespace report {

class Band;
class Report;

enum Orientation { poPortrait, poLandscape };

// Paper size codes of the printing platform.
constexpr int kPaperLetter = 1;
constexpr int kPaperA3 = 8;
constexpr int kPaperA4 = 9;
constexpr int kPaperCustom = 256;

// The portrait size (mm) of a paper code; A4 for a code without a known size.
QSizeF paperSizeOf(int code);

class ReportPage : public QObject {
 public:
  explicit ReportPage(Report* report);
  Report* report() const;

  int paperSize() const { return m_paperCode; }
  // A paper of the table; the width and height follow the orientation.
  void setPaperSize(int code);
  // A paper of the given size (code kPaperCustom); the orientation is left as it is.
  void setCustomPaper(double widthMm, double heightMm);
  double paperWidth() const { return m_paper.width(); }    // mm, as oriented
  double paperHeight() const { return m_paper.height(); }  // mm, as oriented
  Orientation orientation() const { return m_orientation; }
  // Turning the page swaps its paper's width and height.
  void setOrientation(Orientation o);

  double leftMargin() const { return m_left; }
  double topMargin() const { return m_top; }
  double rightMargin() const { return m_right; }
  double bottomMargin() const { return m_bottom; }
  void setMargins(double top, double left, double right, double bottom);
  double usableWidth() const { return paperWidth() - m_left - m_right; }
  double usableHeight() const { return paperHeight() - m_top - m_bottom; }

  const FontSpec& font() const { return m_font; }
  void setFont(const FontSpec& f) { m_font = f; }

  // On the first page the title prints above the page header (else under it).
  bool titleBeforeHeader() const { return m_titleFirst; }
  void setTitleBeforeHeader(bool on) { m_titleFirst = on; }

  // The bands in the order they were made.
  QList<Band*> bands() const;

 private:
  int m_paperCode = kPaperA4;
  QSizeF m_paper;
  Orientation m_orientation = poPortrait;
  double m_left = 10, m_top = 10, m_right = 10, m_bottom = 10;
  FontSpec m_font;
  bool m_titleFirst = true;
};

}  // namespace report
