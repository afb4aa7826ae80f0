// Not a test: writes the declaration of a sample inspection case (its cover and page 1 as an
// inspector fills it in) as the server renders it, for the documentation picture:
//   ccm_document_shot OUT.pdf [--preview]
//   pdftoppm -r 60 -png -f 1 -l 2 OUT.pdf docs/ccm-declaration
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "inspection/uCCMKinds.h"
#include "inspection/uCCMReport.h"
#include "platform/ui/Fonts.h"
#include "tests/inspection/CCMPrintSample.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ccm_document_shot OUT.pdf [--preview]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::installFontConfig();
  QGuiApplication app(argc, argv);
  const bool preview = argc > 2 && QLatin1String(argv[2]) == QLatin1String("--preview");
  TCCMPrintCase c = SampleCCMPrintCase();
  c.Pages.push_back({1, CCMPageTitle(1), QStringLiteral("一樓-辦公室"), SampleCCMPage01Values()});
  const QByteArray pdf =
      CCMDocumentPdf(c, preview ? TCCMDocumentKind::Preview : TCCMDocumentKind::Declaration);
  QFile f(QString::fromLocal8Bit(argv[1]));
  if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
