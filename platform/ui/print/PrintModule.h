#pragma once
// The functions of the print module (PrintModule.cpp), by these names (extern "C"); the
// program reaches them through platform/ui/Printer.h.
#include <QString>

class QPageLayout;
class QPagedPaintDevice;
class QPrinter;

namespace ui {
struct PrinterChoice;
}

namespace ui::print {

using NewPrinter = QPrinter* (*)(const QString& docName, const QPageLayout& layout, int from, int to);  // orlimPrinterNew
using DeletePrinter = void (*)(QPrinter*);                                   // orlimPrinterDelete
using TakeChoice = void (*)(QPrinter*, PrinterChoice* out);                  // orlimPrinterTakeChoice
using Device = QPagedPaintDevice* (*)(QPrinter*);                            // orlimPrinterDevice
using ExecDialog = bool (*)(QPrinter*, int pageCount, const QString& caption);  // orlimPrintDialogExec

}  // namespace ui::print
