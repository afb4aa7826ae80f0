// Pictures of the case windows for the documentation: a real OrlimMSvr with a new data
// folder (the demo cases), the main window signed in as the demo user 王大明, each case
// window opened from the menu with the list on the demo cases and one case in a tab, and the
// main window rendered into a PNG:
//   build/tests/shell/case_windows_shot docs [--more]
// writes docs/ccm-window.png, docs/cgm-window.png and docs/chm-window.png; with --more also
// case tabs and the new-case dialogs (ccm-tab.png, chm-tab.png, cgm-new.png, chm-new.png). Runs offscreen on a screen of
// 1760 x 860 at 96 DPI; needs no display.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "declarations/uCGMQuery.h"
#include "declarations/uCHMQuery.h"
#include "inspection/uCCMForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "tests/support/ShotScreen.h"
#include "tests/support/SignedInMainForm.h"

namespace {

// Narrows the main window until the list's last visible column ends at the grid's right
// edge: the picture shows whole columns only (the others are reached by scrolling).
void FitToColumns(TMainForm* form, QTableView* grid) {
  for (int i = 0; i < 5; ++i) testsupport::ProcessPosted();
  const int viewport = grid->viewport()->width();
  int fit = 0;
  for (int i = 0; i < grid->horizontalHeader()->count(); ++i) {
    if (grid->horizontalHeader()->isSectionHidden(i)) continue;
    const int right = grid->horizontalHeader()->sectionViewportPosition(i) + grid->horizontalHeader()->sectionSize(i);
    if (right <= viewport) fit = std::max(fit, right);
  }
  if (fit <= 0) return;
  form->setWindowState(Qt::WindowNoState);
  form->setGeometry(0, 0, form->width() - (viewport - fit), form->height());
}

// Opens the case named aName in its tab, then returns to the list.
void OpenInTab(TDeclQuery* w, const QString& aName) {
  if (!w->ListDataSet()->Locate(w->Texts().Prefix + QStringLiteral("NAME"), aName)) return;
  w->AcEdit->execute();
  w->pcPage->setActivePage(w->pcPage->page(0));
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir tmp;
  setenv("QT_QPA_PLATFORM", testsupport::OffscreenPlatform(tmp, 1760, 860).constData(), 1);
  setenv("TZ", "Asia/Taipei", 1);
  ui::Application app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  const bool more = argc > 2 && QByteArray(argv[2]) == "--more";
  ServerProcess server;
  testsupport::MainFormPtr form = testsupport::SignIn(server);
  bool ok = true;

  form->dxBarButton1Click();
  CCMForm->edSBMName->setText(QStringLiteral("%"));  // every case, the accepted one too
  CCMForm->AcReload->execute();
  if (CCMForm->cdCCMList->Locate(QStringLiteral("SBMNAME"), QStringLiteral("澄岳商業大樓"))) {
    CCMForm->AcEdit->execute();
    CCMForm->pcCCM->setActivePage(CCMForm->pcCCM->page(0));
  }
  FitToColumns(form.get(), CCMForm->GridView);
  ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("ccm-window.png")));
  if (more) {
    CCMForm->pcCCM->setActivePage(CCMForm->pcCCM->page(1));
    ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("ccm-tab.png")));
  }
  CCMForm->Close();
  form->setWindowState(Qt::WindowMaximized);

  form->bbCGMClick();
  OpenInTab(CGMQuery, QStringLiteral("西山商場新建工程"));
  FitToColumns(form.get(), CGMQuery->GridView);
  ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("cgm-window.png")));
  if (more) {
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest& r) {
      for (int i = 0; i < 5; ++i) testsupport::ProcessPosted();
      r.dialog->grab().save(out.filePath(QStringLiteral("cgm-new.png")));
      return ui::ModalAnswer::of(ui::mrCancel);
    });
    CGMQuery->AcNew->execute();
  }
  CGMQuery->Close();
  form->setWindowState(Qt::WindowMaximized);

  form->bbCHMClick();
  OpenInTab(CHMQuery, QStringLiteral("北辰化工廠"));
  FitToColumns(form.get(), CHMQuery->GridView);
  ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("chm-window.png")));
  if (more) {
    CHMQuery->pcPage->setActivePage(CHMQuery->pcPage->page(1));
    ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("chm-tab.png")));
    ui::ModalScript script;
    script.then([&](const ui::ModalRequest& r) {
      for (int i = 0; i < 5; ++i) testsupport::ProcessPosted();
      r.dialog->grab().save(out.filePath(QStringLiteral("chm-new.png")));
      return ui::ModalAnswer::of(ui::mrCancel);
    });
    CHMQuery->AcNew->execute();
  }
  CHMQuery->Close();

  form.reset();
  testsupport::ProcessPosted();
  return ok ? 0 : 1;
}
