// Lays out an inspection page kind with the editing (or, with --view, the viewing)
// controller offscreen, fills a few cells as a user would, and saves a picture of the whole
// page for the documentation:
//   QT_QPA_PLATFORM=offscreen ccm_shot 1 docs/ccm-page01-edit.png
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

  // Values as an inspector enters them on the extinguisher page.
  const QString values = QStringLiteral(
      "1=○\r\n2=○\r\n6=○\r\n9=○\r\n10=○\r\n14=○\r\n17=○\r\n22=Ｘ\r\n"
      "23=步行距離逾20公尺\r\n24=增設一具\r\n25=○\r\n30=○\r\n33=○\r\n38=○\r\n"
      "41=○\r\n46=○\r\n257=\"三樓滅火器一具已送廠檢修\",下次檢修時複查\r\n"
      "258=磅秤\r\n259=KS-200\r\n260=2024/01/05\r\n261=大同\r\n");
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
    if (auto* e = qobject_cast<QLineEdit*>(w); e && EBookTag(w) == 262)
      e->setText(QStringLiteral("游標卡尺"));
  }
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  const QPixmap shot = window.grab();
  const bool saved = shot.save(out);
  std::printf("%s %s %dx%d\n", saved ? "saved" : "failed", qPrintable(out), shot.width(), shot.height());
  return saved ? 0 : 1;
}
