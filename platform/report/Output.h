#pragma once
// A prepared report leaves through paintPage only: onto the pages of a paged device (the PDF
// writer here, the printer in the preview's library) or into pictures of its pages.
#include <QImage>
#include <QString>

#include <vector>

#include "platform/report/PreparedReport.h"
#include "platform/report/Stop.h"

class QIODevice;
class QPagedPaintDevice;

namespace report {

// Paints the pages of the list (numbers from 0, in the list's order; numbers without a page are
// passed over) onto a paged device that is not yet painting, each page with its own paper.
// False, with a message in error, when the device cannot be painted on or no page is left.
// With a stop flag, painting raises Stopped once it is set, at the next page or the next line
// of text; the painter ends as the exception leaves (a device finishes what it was given).
bool paintPages(const PreparedReport& report, QPagedPaintDevice& device,
                const std::vector<int>& pages, QString* error = nullptr, const StopFlag* stop = nullptr);
// Every page, in order.
std::vector<int> allPages(const PreparedReport& report);

// The whole report as a PDF with its fonts embedded (the subsets its texts use). With a stop
// flag, raises Stopped once it is set, at the next page or line painted; the PDF given up is
// dropped as it is, not finished (`out` then holds its beginning only): finishing it would take
// a second or two more where its pages hold thousands of different ideographs.
bool writePdf(const PreparedReport& report, QIODevice* out, const QString& title,
              QString* error = nullptr, const StopFlag* stop = nullptr);
bool writePdf(const PreparedReport& report, const QString& fileName, const QString& title,
              QString* error = nullptr);

// Page n at the given resolution on white paper (a null image for a page that does not exist).
QImage renderPage(const PreparedReport& report, int n, double dpi);

}  // namespace report
