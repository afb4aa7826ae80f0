#include "platform/report/preview/Printing.h"

#include <QCoreApplication>
#include <QPrinter>

#include "platform/report/Output.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/ui/ModalSeam.h"

namespace report {

bool printReport(const PreparedReport& report, QPrinter* printer, QString* error) {
  if (!printer) return false;
  printer->setFullPage(true);  // the items are placed from the paper's corner
  int from = 1, to = report.pageCount();
  if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
    from = printer->fromPage();
    to = std::min(to, printer->toPage() > 0 ? printer->toPage() : to);
  }
  std::vector<int> range;
  for (int n = from; n <= to; ++n) range.push_back(n - 1);
  // A device that cannot make copies itself gets each copy sent in turn.
  std::vector<int> pages;
  const int copies = printer->supportsMultipleCopies() ? 1 : std::max(1, printer->copyCount());
  for (int c = 0; c < copies; ++c) pages.insert(pages.end(), range.begin(), range.end());
  return paintPages(report, *printer, pages, error);
}

bool printWithDialog(const PreparedReport& report, const QString& title, QString* error) {
  if (report.pageCount() == 0) {
    if (error) *error = QCoreApplication::translate("report", "報表沒有可列印的頁面");
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(title);
  printer.setPageLayout(report.pages.front().pageLayout());
  printer.setFromTo(1, report.pageCount());
  if (!ui::printDialog(&printer, report.pageCount())) return false;
  return printReport(report, &printer, error);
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
