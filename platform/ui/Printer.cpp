#include "platform/ui/Printer.h"

#include <dlfcn.h>

#include "platform/os/EmbeddedModule.h"
#include "platform/ui/print/PrintModule.h"

// The print module's bytes, carried inside the program (orlim_embed_module).
extern "C" const unsigned char orlim_print_module_start[];
extern "C" const unsigned char orlim_print_module_end[];

namespace ui {

namespace {

struct PrintModule {
  print::NewPrinter newPrinter = nullptr;
  print::DeletePrinter deletePrinter = nullptr;
  print::TakeChoice takeChoice = nullptr;
  print::Device device = nullptr;
  print::ExecDialog execDialog = nullptr;
  QString error;  // why it could not be loaded
};

// Loads the module once; error set when it cannot be loaded (Qt PrintSupport missing).
const PrintModule& printModule() {
  static const PrintModule loaded = [] {
    PrintModule m;
    void* so = os::loadEmbeddedModule(orlim_print_module_start, orlim_print_module_end, "orlim-print", &m.error);
    if (!so) return m;
    m.newPrinter = reinterpret_cast<print::NewPrinter>(dlsym(so, "orlimPrinterNew"));
    m.deletePrinter = reinterpret_cast<print::DeletePrinter>(dlsym(so, "orlimPrinterDelete"));
    m.takeChoice = reinterpret_cast<print::TakeChoice>(dlsym(so, "orlimPrinterTakeChoice"));
    m.device = reinterpret_cast<print::Device>(dlsym(so, "orlimPrinterDevice"));
    m.execDialog = reinterpret_cast<print::ExecDialog>(dlsym(so, "orlimPrintDialogExec"));
    if (!m.newPrinter || !m.deletePrinter || !m.takeChoice || !m.device || !m.execDialog)
      m.error = QStringLiteral("the print module lacks a function");
    return m;
  }();
  return loaded;
}

}  // namespace

// Such a printer was made by the module, so it is loaded.
void PrinterDeleter::operator()(QPrinter* p) const { printModule().deletePrinter(p); }

PrinterPtr newPrinter(const QString& docName, const QPageLayout& layout, int from, int to, QString* error) {
  const PrintModule& m = printModule();
  if (!m.error.isEmpty()) {
    if (error) *error = QStringLiteral("Qt PrintSupport: ") + m.error;
    return nullptr;
  }
  return PrinterPtr(m.newPrinter(docName, layout, from, to));
}

// The functions below are given printers made by newPrinter or by Qt PrintSupport directly:
// the module loads then too, unless it cannot be loaded at all.
PrinterChoice takeFullPageChoice(QPrinter* printer) {
  PrinterChoice c;
  if (printModule().error.isEmpty()) printModule().takeChoice(printer, &c);
  return c;
}

QPagedPaintDevice* printerDevice(QPrinter* printer) {
  return printModule().error.isEmpty() ? printModule().device(printer) : nullptr;
}

bool execPrintDialog(QPrinter* printer, int pageCount, const QString& caption) {
  return printModule().error.isEmpty() && printModule().execDialog(printer, pageCount, caption);
}

}  // namespace ui
