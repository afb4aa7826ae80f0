// Lays out an inspection page kind with the editing (or, with --view, the viewing)
// controller offscreen, fills a few cells as a user would, and saves a picture of the whole
// page for the documentation:
//   QT_QPA_PLATFORM=offscreen ccm_shot 1 docs/ccm-page01-edit.png
// Kinds 1, 22, 26, 46, 52 and 59 come with sample values (the pictures under docs/); others
// show empty.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#include "inspection/uCCMBook.h"
#include "inspection/uEBookFrame.h"
#include "platform/ui/Application.h"
#include "tests/inspection/CCMPageSamples.h"

namespace {

// Values as an inspector enters them on a page, and one more typed into editor TypedSeq
// once the page is on screen. Kinds without a sample show empty.
struct Sample {
  QString Values;
  int TypedSeq = 0;
  QString Typed;
};

Sample SampleOf(int aKind) {
  switch (aKind) {
    case 1:  // the extinguisher page
      return {SampleCCMPage01Values(), 262, QStringLiteral("游標卡尺")};
    case 26:  // the fire alarm circuits: number, name, detector counts, bells, call points, result
      return {QStringLiteral(
                  "1=1\r\n2=一樓大廳\r\n3=4\r\n9=2\r\n20=1\r\n21=1\r\n22=○\r\n"
                  "23=2\r\n24=一樓店鋪\r\n25=6\r\n42=1\r\n43=1\r\n44=○\r\n"
                  "45=3\r\n46=二樓辦公室\r\n47=8\r\n53=3\r\n64=1\r\n65=1\r\n66=Ｘ\r\n"
                  "67=4\r\n68=地下室停車場\r\n71=2\r\n75=5\r\n86=1\r\n87=1\r\n88=○\r\n"
                  "551=\"二樓辦公室探測器一只動作不良\",已更換\r\n"),
              89, QStringLiteral("5")};
    case 59:  // the extinguisher page with action editors: kinds A to G, judgment, defect, action
      return {SampleCCMPageValues(59), 39, QStringLiteral("位置不當")};
    default:
      return {SampleCCMPageValues(aKind), 0, QString()};
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QCoreApplication::setApplicationName(QStringLiteral("OrlimCln"));
  ui::Application app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: ccm_shot KIND OUT.png [--view]\n");
    return 2;
  }
  const int kind = QString::fromLocal8Bit(argv[1]).toInt();
  const QString out = QString::fromLocal8Bit(argv[2]);
  const bool view = argc > 3 && QLatin1String(argv[3]) == QLatin1String("--view");

  const Sample sample = SampleOf(kind);
  const QString& values = sample.Values;
  std::unique_ptr<TEBookWidgetControler> c;
  if (view)
    c = std::make_unique<TEBookVieControler>(values);
  else
    c = std::make_unique<TEBookEdtControler>(values);
  c->LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(c->EBookFrame());
  QWidget* canvas = c->EBookFrame()->ScrollBox()->Canvas();
  window.resize(canvas->minimumWidth() + 4, canvas->minimumHeight() + 4);
  window.show();
  // Typed as a user would: written back to the value lines at once.
  for (QWidget* w : c->EBookFrame()->ScrollBox()->Controls()) {
    if (view) break;
    if (auto* e = qobject_cast<QLineEdit*>(w); e && sample.TypedSeq > 0 && EBookTag(w) == sample.TypedSeq)
      e->setText(sample.Typed);
  }
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  const QPixmap shot = window.grab();
  const bool saved = shot.save(out);
  std::printf("%s %s %dx%d\n", saved ? "saved" : "failed", qPrintable(out), shot.width(), shot.height());
  return saved ? 0 : 1;
}
