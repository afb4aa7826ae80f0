#pragma once
// A prepared report: the pages one layout pass made, as data, and the one way a page reaches a
// device. paintPage draws page n in the painter's device at the device's resolution, the
// paper's top-left corner at the painter's origin: the preview paints into an image, the
// printer and the PDF writer onto their pages. The page number and the page count are filled
// into texts that ask for them here, when the page is painted.
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>

#include <vector>

#include "platform/report/PageItem.h"
#include "platform/report/Stop.h"

class QPainter;

namespace report {

struct PreparedPage {
  int paperCode = 9;       // paper size code of the printing platform (9: A4)
  QSizeF paper;            // mm, as oriented (a landscape A4 is 297 x 210)
  bool landscape = false;
  QMarginsF margins;       // mm
  std::vector<PageItem> items;

  // The area inside the margins (mm from the paper's corner).
  QRectF usable() const {
    return QRectF(margins.left(), margins.top(), paper.width() - margins.left() - margins.right(),
                  paper.height() - margins.top() - margins.bottom());
  }
  // The page setup for a printer or PDF writer: this paper, no margins (the items are
  // placed from the paper's corner).
  QPageLayout pageLayout() const;
};

class PreparedReport {
 public:
  std::vector<PreparedPage> pages;

  int pageCount() const { return static_cast<int>(pages.size()); }
  // Paints page n (from 0); nothing for a page that does not exist. With a stop flag, raises
  // Stopped once it is set, before the next line of text (a text cut off at its box still
  // draws its hidden lines, thousands of them in a long one); the painter is left with the
  // state it came with.
  void paintPage(int n, QPainter& painter, const StopFlag* stop = nullptr) const;
};

}  // namespace report
