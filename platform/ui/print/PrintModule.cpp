// Qt PrintSupport behind platform/ui/Printer.h: built as a module of its own and carried
// inside the program.
#include "platform/ui/print/PrintModule.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/ui/Printer.h"

// C linkage and default visibility keep each function's plain name visible, so the program's dlsym
// lookups find it in the loaded module.
#define ORLIM_EXPORT extern "C" __attribute__((visibility("default")))

ORLIM_EXPORT QPrinter* orlimPrinterNew(const QString& docName, const QPageLayout& layout, int from, int to) {
  // The printer is allocated here and freed only by orlimPrinterDelete, so it is created and
  // deleted on the module's side.
  auto* printer = new QPrinter(QPrinter::HighResolution);
  printer->setDocName(docName);
  printer->setPageLayout(layout);
  printer->setFromTo(from, to);
  return printer;
}

ORLIM_EXPORT void orlimPrinterDelete(QPrinter* printer) { delete printer; }

ORLIM_EXPORT void orlimPrinterTakeChoice(QPrinter* printer, ui::PrinterChoice* out) {
  printer->setFullPage(true);  // the items are placed from the paper's corner
  // Only an explicit page-range choice sets pageRange; fromPage and toPage are copied whatever the
  // range.
  out->pageRange = printer->printRange() == QPrinter::PageRange;
  out->fromPage = printer->fromPage();
  out->toPage = printer->toPage();
  out->multipleCopies = printer->supportsMultipleCopies();
  out->copies = printer->copyCount();
}

// The conversion from QPrinter needs QPrinter's full type, which only the module has.
ORLIM_EXPORT QPagedPaintDevice* orlimPrinterDevice(QPrinter* printer) { return printer; }

ORLIM_EXPORT bool orlimPrintDialogExec(QPrinter* printer, int pageCount, const QString& caption) {
  QPrintDialog dlg(printer);
  if (!caption.isEmpty()) dlg.setWindowTitle(caption);
  // With a page count of 5 the dialog's range is limited to 1..5; with 0 the page-range option is
  // turned off.
  if (pageCount > 0) dlg.setMinMax(1, pageCount);
  dlg.setOption(QAbstractPrintDialog::PrintPageRange, pageCount > 0);
  return dlg.exec() == QDialog::Accepted;
}
