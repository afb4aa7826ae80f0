#pragma once
// Printers (Qt PrintSupport) for the print dialog and the report layer. Qt PrintSupport is
// loaded when the first printer is made, from a module carried inside the program
// (print/PrintModule.cpp): the program's start neither loads nor binds it.
#include <QString>

#include <memory>

class QPageLayout;
class QPagedPaintDevice;
class QPrinter;

namespace ui {

struct PrinterDeleter {
  void operator()(QPrinter* p) const;
};
using PrinterPtr = std::unique_ptr<QPrinter, PrinterDeleter>;

// A high-resolution printer for docName, laid out as layout, its page range from..to. Null
// when Qt PrintSupport cannot be loaded (error, when given, says why).
PrinterPtr newPrinter(const QString& docName, const QPageLayout& layout, int from, int to,
                      QString* error = nullptr);

// What the user chose in the print dialog.
struct PrinterChoice {
  bool pageRange = false;  // a page range rather than all pages
  int fromPage = 0;
  int toPage = 0;
  bool multipleCopies = false;  // the device makes the copies itself
  int copies = 1;
};

// The choice held by printer, which is then set to print from the paper's corner.
PrinterChoice takeFullPageChoice(QPrinter* printer);

// The device to paint the pages onto.
QPagedPaintDevice* printerDevice(QPrinter* printer);

// The system's print dialog over printer (used by ui::printDialog).
bool execPrintDialog(QPrinter* printer, int pageCount, const QString& caption);

}  // namespace ui
