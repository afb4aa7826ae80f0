// Not a test: writes the receipt of a demo fire-prevention case as PDF, for the documentation
// picture (pdftoppm -r 80 -png receipt.pdf docs/receipt-cgm).
//   receipt_shot OUT.pdf
#include <QApplication>
#include <QObject>

#include <cstdio>

#include "lib/uCodeRep.h"
#include "platform/ui/Application.h"
#include "tests/declarations/ReceiptSample.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: receipt_shot OUT.pdf\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);
  const TCGMReceiptData d = SampleCGMReceipt();
  QObject owner;
  TCodeRep* rep = ui::create<TCodeRep>(&owner);
  LayoutCGMReceipt(rep, d, ReceiptWatermark());
  QString error;
  if (!rep->ExportPdf(QString::fromLocal8Bit(argv[1]), &error)) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
