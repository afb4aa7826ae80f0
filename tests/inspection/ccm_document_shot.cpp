// Not a test: writes the declaration of a sample inspection case (its cover and page 1 as an
// inspector fills it in) as the server renders it, for the documentation picture:
//   ccm_document_shot OUT.pdf [--preview] [KIND ...]
//   pdftoppm -r 80 -png -f 1 -l 2 OUT.pdf docs/ccm-declaration
// Page kinds named after the options follow page 1, with the sample values of CCMPageSamples.h
// where the kind has some and every editor holding its number otherwise.
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "inspection/uCCMKinds.h"
#include "inspection/uCCMReport.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/ui/Fonts.h"
#include "tests/inspection/CCMPrintSample.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ccm_document_shot OUT.pdf [--preview] [KIND ...]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  os::setUpRuntimeFolder();  // Qt then says nothing of a missing one
  ui::installFontConfig();
  QGuiApplication app(argc, argv);
  bool preview = false;
  TCCMPrintCase c = SampleCCMPrintCase();
  c.Pages.push_back({1, CCMPageTitle(1), QStringLiteral("一樓-辦公室"), SampleCCMPage01Values()});
  for (int i = 2; i < argc; ++i) {
    if (QLatin1String(argv[i]) == QLatin1String("--preview")) {
      preview = true;
      continue;
    }
    const int kind = QString::fromLocal8Bit(argv[i]).toInt();
    if (!IsCCMPageKind(kind)) {
      std::fprintf(stderr, "no page kind %s\n", argv[i]);
      return 2;
    }
    QString values = SampleCCMPageValues(kind);
    for (int seq = 1; values.isEmpty() && seq <= CCMPageKind(kind).EditorCount; ++seq)
      values += QStringLiteral("%1=%1\r\n").arg(seq);
    c.Pages.push_back({kind, CCMPageTitle(kind), QString(), values});
  }
  const QByteArray pdf =
      CCMDocumentPdf(c, preview ? TCCMDocumentKind::Preview : TCCMDocumentKind::Declaration);
  QFile f(QString::fromLocal8Bit(argv[1]));
  if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
