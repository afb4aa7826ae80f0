// Pictures of the inspection case editor for the documentation, against a real OrlimMSvr with
// its demo data (offscreen):
//   editor_shot docs/ccm-editor.png docs/ccm-address.png [PAGE.png]
// The first shows 王大明's case being edited with a few pages added from the picker; the
// second the address entry with its lists filled from the postal module; the third, when
// asked for, the editing dialog of the case's first page.
#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

#include "inspection/uAddrDialog.h"
#include "inspection/uCCMDialogs.h"
#include "inspection/uCCMFrame.h"
#include "lib/uLayOutGrid.h"
#include "tests/inspection/EditorSession.h"

namespace {

bool Save(QWidget* w, const QString& out) {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  const QPixmap shot = w->grab();
  const bool saved = shot.save(out);
  std::printf("%s %s %dx%d\n", saved ? "saved" : "failed", qPrintable(out), shot.width(), shot.height());
  return saved;
}

void AddPage(TCCMFrame* f, int kind, const QString& note, const QString& values) {
  f->cdCCMPage->Append();
  f->cdCCMPage->CCMCODEID->SetAsInteger(kind);
  f->cdCCMPage->CCMPAGENOTE->SetAsString(note);
  f->cdCCMPage->CCMDATA->SetAsString(values);
  f->cdCCMPage->Post();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("TZ", "Asia/Taipei", 1);
  QCoreApplication::setApplicationName(QStringLiteral("OrlimCln"));
  ui::Application app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: editor_shot EDITOR.png ADDRESS.png [PAGE.png]\n");
    return 2;
  }
  ccmtest::Session s;
  SetGridViewStyleSheet(MainWindowGridStyleSheet());

  auto* pc = new TevPageControl;
  pc->resize(1180, 720);
  widgets::TabSheet* sheet = ShowTabSheetByID(pc, QStringLiteral("案件:澄岳商業大樓"),
                                              QStringLiteral("{0C5E0D1A-0000-4000-8000-000000000101}"),
                                              ControlClassOf<TCCMFrame>());
  auto* f = sheet->findChild<TCCMFrame*>();
  AddPage(f, 13, QStringLiteral("地下一樓-停車場"), QString());
  AddPage(f, 15, QStringLiteral("全棟"), QString());
  f->cdCCMPage->First();
  pc->show();
  ui::Application::instance()->idle();
  const bool editor = Save(pc, QString::fromLocal8Bit(argv[1]));

  TAddrDialog::ClearRemembered();
  auto* d = ui::create<TAddrDialog>(nullptr);
  d->eA01->setText(QStringLiteral("澄岳市"));
  d->eA02->setText(QStringLiteral("北辰區"));
  d->eA05->showPopup();
  d->eA05->hidePopup();
  d->eA05->setText(QStringLiteral("光明路"));
  d->eA07->setText(QStringLiteral("3"));
  d->eA09->setText(QStringLiteral("5"));
  d->eA10->setText(QStringLiteral("2"));
  d->eA11->setText(QStringLiteral("1"));
  d->show();
  ui::Application::instance()->idle();
  const bool address = Save(d, QString::fromLocal8Bit(argv[2]));
  ui::destroy(d);
  bool page = true;
  if (argc > 3) {
    f->cdCCMPage->First();
    auto* dlg = ui::create<TCCMPageEditDialog>(f);
    dlg->show();
    ui::Application::instance()->idle();
    page = Save(dlg, QString::fromLocal8Bit(argv[3]));
    ui::destroy(dlg);
  }
  delete pc;
  return editor && address && page ? 0 : 1;
}
