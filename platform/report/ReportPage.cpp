/*
 * Holds a page's paper, orientation and margins. The stored size is always oriented: choosing a
 * paper applies the current orientation, and turning the page swaps the stored width and height.
 */
#include "platform/report/ReportPage.h"

#include "platform/report/Band.h"
#include "platform/report/Parts.h"
#include "platform/report/Report.h"

namespace report {

// Each lookup is a linear search of the table; kPaperCustom and any other unknown code give A4.
QSizeF paperSizeOf(int code) {
  struct Paper { int code; double w, h; };
  // Portrait sizes in millimetres of the paper codes reports use.
  static const Paper table[] = {
      {1, 215.9, 279.4},   // Letter
      {2, 215.9, 279.4},   // Letter small
      {3, 279.4, 431.8},   // Tabloid
      {4, 431.8, 279.4},   // Ledger
      {5, 215.9, 355.6},   // Legal
      {6, 139.7, 215.9},   // Statement
      {7, 184.15, 266.7},  // Executive
      {8, 297.0, 420.0},   // A3
      {9, 210.0, 297.0},   // A4
      {10, 210.0, 297.0},  // A4 small
      {11, 148.0, 210.0},  // A5
      {12, 257.0, 364.0},  // B4 (JIS)
      {13, 182.0, 257.0},  // B5 (JIS)
  };
  for (const Paper& p : table)
    if (p.code == code) return QSizeF(p.w, p.h);
  return QSizeF(210.0, 297.0);
}

// A new page starts as portrait A4 with 10 mm margins.
ReportPage::ReportPage(Report* report) : QObject(report), m_paper(paperSizeOf(kPaperA4)) {}

Report* ReportPage::report() const { return static_cast<Report*>(parent()); }

void ReportPage::setPaperSize(int code) {
  m_paperCode = code;
  const QSizeF s = paperSizeOf(code);
  // The current orientation is applied, so a landscape page set to A5 becomes 210 x 148 mm.
  m_paper = m_orientation == poLandscape ? s.transposed() : s;
}

void ReportPage::setCustomPaper(double widthMm, double heightMm) {
  m_paperCode = kPaperCustom;
  m_paper = QSizeF(widthMm, heightMm);
}

void ReportPage::setOrientation(Orientation o) {
  // Only a real change swaps the size, so setting the same orientation twice does not swap it
  // back; custom paper is swapped as well.
  if (o == m_orientation) return;
  m_orientation = o;
  m_paper.transpose();
}

void ReportPage::setMargins(double top, double left, double right, double bottom) {
  m_top = top;
  m_left = left;
  m_right = right;
  m_bottom = bottom;
}

QList<Band*> ReportPage::bands() const { return partsOf<Band>(*this); }

}  // namespace report
