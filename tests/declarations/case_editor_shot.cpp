// Pictures of the case editors for the documentation: a real OrlimMSvr with a new data folder,
// the main window signed in as the demo user 王大明, a case of each family made with every
// group its editor has (fire prevention: manager, plan and drill results; hazardous
// materials: supervisor, plan, drill and self-inspection), filled in and opened in its tab:
//   build/tests/declarations/case_editor_shot docs [--more]
// writes docs/cgm-editor.png and docs/chm-editor.png; with --more also the advance drill
// report with its support boxes (cgm-editor-advance.png) and a submitted case read-only
// (cgm-editor-readonly.png). Runs offscreen on a screen of 1680 x 860 at 96 DPI.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "declarations/uCGMFrame.h"
#include "declarations/uCGMQuery.h"
#include "declarations/uCHMFrame.h"
#include "declarations/uCHMQuery.h"
#include "declarations/uDeclStatus.h"
#include "platform/text/DateTime.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "tests/declarations/DeclWindowCase.h"
#include "tests/support/ShotScreen.h"
#include "tests/support/SignedInMainForm.h"

using decltest::OpenNewCase;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

TDateTime Day(int m, int d) { return QDateToDateTime(QDate(QDate::currentDate().year(), m, d)); }

void Set(TServerGenCDS* cds, const std::function<void()>& aChange) {
  cds->Edit();
  aChange();
  cds->Post();
}

void FillCGM(TCGMFrame* f) {
  Set(f->cdCGM, [&] {
    f->cdCGM->S203->SetAsString(U("101"));
    f->cdCGM->CGMADDR->SetAsString(U("澄岳市中正區中山路一段100號"));
    f->cdCGM->CGMMAN->SetAsString(U("王大明"));
    f->cdCGM->NOTEEMAIL->SetAsString(U("owner@example.com"));
    f->cdCGM->FDATE->SetAsDateTime(Day(3, 1));
    f->cdCGM->CGMMEMO->SetAsString(U("地下一樓至地上十二樓,營業面積約一萬平方公尺。"));
  });
  Set(f->cdCGMMan, [&] {
    f->cdCGMMan->UDATE->SetAsDateTime(Day(1, 5));
    f->cdCGMMan->UID->SetAsString(U("A123456789"));
    f->cdCGMMan->UNAME->SetAsString(U("李志明"));
    f->cdCGMMan->UJOBS->SetAsString(U("總務主管"));
    f->cdCGMMan->PASSDATE->SetAsDateTime(Day(1, 20));
    f->cdCGMMan->PASSID->SetAsString(U("澄消防字第1120001號"));
    f->cdCGMMan->TDATE->SetAsDateTime(Day(1, 10));
    f->cdCGMMan->TOFFICE->SetAsString(U("澄岳市政府消防局"));
  });
  Set(f->cdCGMFire2, [&] {
    f->cdCGMFire2->TYEAR->SetAsInteger(QDate::currentDate().year());
    f->cdCGMFire2->TSEQ->SetAsString(U("上半年"));
    f->cdCGMFire2->TDATE->SetAsDateTime(Day(4, 12));
    if (f->cdCGM->CGMKIND->AsInteger() & cgmDrill) {
      f->cdCGMFire2->TKIND->SetAsString(U("綜合演練"));
      f->cdCGMFire2->MKIND->SetAsString(U("全體人員之訓練"));
      f->cdCGMFire2->MANS->SetAsInteger(35);
    } else {
      f->cdCGMFire2->MANSUP->SetAsInteger(1);
    }
  });
  f->cdCGM->ApplyUpdates(0);
}

void FillCHM(TCHMFrame* f) {
  Set(f->cdCHM, [&] {
    f->cdCHM->S203->SetAsString(U("202"));
    f->cdCHM->CHMADDR->SetAsString(U("澄岳市北辰區自強路120號"));
    f->cdCHM->CHMMAN->SetAsString(U("陳大同"));
    f->cdCHM->FDATE->SetAsDateTime(Day(2, 15));
    f->cdCHM->LYEAR->SetAsInteger(QDate::currentDate().year());
    f->cdCHM->LSEQ->SetAsString(U("上半年"));
    f->cdCHM->TDATE->SetAsDateTime(Day(4, 20));
    f->cdCHM->LMONTH->SetAsString(U("05"));
    f->cdCHM->SDATE->SetAsDateTime(Day(5, 8));
    f->cdCHM->CHMMEMO->SetAsString(U("儲槽區每月自主檢查一次。"));
  });
  Set(f->cdCHMMan, [&] {
    f->cdCHMMan->UDATE->SetAsDateTime(Day(1, 5));
    f->cdCHMMan->UID->SetAsString(U("B223456789"));
    f->cdCHMMan->UNAME->SetAsString(U("林美華"));
    f->cdCHMMan->UJOBS->SetAsString(U("廠長"));
    f->cdCHMMan->TEL->SetAsString(U("02-2345-6789"));
    f->cdCHMMan->EMAIL->SetAsString(U("safety@example.com"));
    f->cdCHMMan->PASSDATE->SetAsDateTime(Day(1, 20));
    f->cdCHMMan->PASSID->SetAsString(U("危字第1120088號"));
  });
  f->cdCHM->ApplyUpdates(0);
}

// Reopens the current case's tab so that the screen shows what was stored.
void Reopen(TDeclQuery* w) {
  w->pcPage->closePage(w->pcPage->activePageIndex());
  w->AcEdit->execute();
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir tmp;
  setenv("QT_QPA_PLATFORM", testsupport::OffscreenPlatform(tmp, 1680, 860).constData(), 1);
  setenv("TZ", "Asia/Taipei", 1);
  ui::Application app(argc, argv);
  ui::setScriptRequired(true);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  const bool more = argc > 2 && QByteArray(argv[2]) == "--more";
  ServerProcess server;
  testsupport::MainFormPtr form = testsupport::SignIn(server);
  bool ok = true;

  form->bbCGMClick();
  OpenNewCase(CGMQuery, cgmManager | cgmPlan | cgmDrill, U("澄岳百貨公司"));
  FillCGM(static_cast<TCGMFrame*>(CaseFrameOf<TDeclCaseFrame>(CGMQuery->pcPage->activePage())));
  Reopen(CGMQuery);
  ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("cgm-editor.png")));
  if (more) {
    OpenNewCase(CGMQuery, cgmConstruction | cgmDrillAdvance, U("西山商場新建工程"));
    FillCGM(static_cast<TCGMFrame*>(CaseFrameOf<TDeclCaseFrame>(CGMQuery->pcPage->activePage())));
    Reopen(CGMQuery);
    ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("cgm-editor-advance.png")));
    CGMQuery->pcPage->setActivePage(CGMQuery->pcPage->page(0));
    if (CGMQuery->ListDataSet()->Locate(U("CGMNAME"), U("北辰國民小學"))) {
      CGMQuery->AcEdit->execute();
      ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("cgm-editor-readonly.png")));
    }
  }
  CGMQuery->Close();

  form->bbCHMClick();
  OpenNewCase(CHMQuery, chmSupervisor | chmPlan | chmDrill | chmSelfCheck, U("北辰化工廠第二廠"));
  FillCHM(static_cast<TCHMFrame*>(CaseFrameOf<TDeclCaseFrame>(CHMQuery->pcPage->activePage())));
  Reopen(CHMQuery);
  ok &= testsupport::Shot(form.get(), out.filePath(QStringLiteral("chm-editor.png")));
  CHMQuery->Close();

  form.reset();
  testsupport::ProcessPosted();
  return ok ? 0 : 1;
}
