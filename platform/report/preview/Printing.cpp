/*
 * Turns a prepared report into printed pages. printWithDialog refuses an empty report and makes a
 * printer from the first page's layout. It then runs the print dialog and hands over to
 * printReport, which expands the chosen range and copies into 0-based page indexes for paintPages.
 * showPreview runs PreviewWindow modally.
 */
#include "platform/report/preview/Printing.h"

#include <QCoreApplication>

#include "platform/report/Output.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/Printer.h"

namespace report {

bool printReport(const PreparedReport& report, QPrinter* printer, QString* error) {
  QPagedPaintDevice* device = printer ? ui::printerDevice(printer) : nullptr;
  if (!device) return false;
  // The items are placed from the paper's corner.
  const ui::PrinterChoice choice = ui::takeFullPageChoice(printer);
  int from = 1, to = report.pageCount();
  // A from page of 2 with a to page of 0 prints 2 to the end; a to page past the end is capped.
  if (choice.pageRange && choice.fromPage > 0) {
    from = choice.fromPage;
    to = std::min(to, choice.toPage > 0 ? choice.toPage : to);
  }
  std::vector<int> range;
  for (int n = from; n <= to; ++n) range.push_back(n - 1);
  // A device that cannot make copies itself gets each copy sent in turn.
  std::vector<int> pages;
  // When the device makes copies itself, one pass is sent; otherwise 3 copies of pages 0 and 1
  // send 0,1,0,1,0,1.
  const int copies = choice.multipleCopies ? 1 : std::max(1, choice.copies);
  for (int c = 0; c < copies; ++c) pages.insert(pages.end(), range.begin(), range.end());
  return paintPages(report, *device, pages, error);
}

bool printWithDialog(const PreparedReport& report, const QString& title, QString* error) {
  if (report.pageCount() == 0) {
    if (error) *error = QCoreApplication::translate("report", "報表沒有可列印的頁面");
    return false;
  }
  ui::PrinterPtr printer = ui::newPrinter(title, report.pages.front().pageLayout(), 1, report.pageCount(), error);
  if (!printer) return false;
  // A cancelled dialog returns false with error left untouched.
  if (!ui::printDialog(printer.get(), report.pageCount())) return false;
  return printReport(report, printer.get(), error);
}

int showPreview(Report& report, QWidget* owner) {
  return showPreview(report.prepare(), report.previewOptions(), report.title(), owner);
}

int showPreview(std::shared_ptr<const PreparedReport> prepared, const PreviewOptions& options,
                const QString& title, QWidget* owner) {
  PreviewWindow window(std::move(prepared), options, title, owner);
  return window.ShowModal();
}

}  // namespace report
