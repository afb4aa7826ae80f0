// The receipts of both families against a real OrlimMSvr: cases made and submitted by the
// client, received by "OrlimMSvr admin", their receipts fetched, laid out, written as PDF and
// read back with poppler (every text, the title centred, the number right-aligned, the bottom
// row at 240 mm, frames, the watermark on one family only); the preview and printing to a PDF
// printer; and the message when a case has no receipt record, now in both families.
#include "tests/declarations/DeclClient.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <QPlainTextEdit>

#include "declarations/uDeclReceipt.h"
#include "declarations/uDeclStatus.h"
#include "lib/uCodeRep.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/text/DateTime.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/report/PdfTools.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/ServerSuite.h"

using namespace decltest;

namespace {

class ReceiptE2E : public ServerSuite {
 protected:
  QTemporaryDir dir;
};

// Submits a case through its family's list as the window does: status and application date.
template <class List>
void Submit(List* list, const QString& keyField, const QString& key) {
  list->AddSqlParam(keyField + U(" = '") + key + U("'"));
  list->Open();
  list->Edit();
  list->FieldByName(keyField.left(2) + U("MSTATUS"))->SetAsString(decl::kStatusApplied);
  list->FieldByName(keyField.left(2) + U("ADATE"))->SetAsDateTime(EncodeDateTime(2024, 6, 3, 14, 5, 0, 0));
  list->Post();
  EXPECT_EQ(list->ApplyUpdates(0), 0);
  ui::destroy(list);
}

struct CGMCase {
  int kind = 2 | 4;
  bool manager = true;
  bool toffice = true;
  bool drill = true;
};

QString NewCGMCase(Client& c, const CGMCase& k) {
  const QString key = NewKey();
  auto* cds = ui::create<TCGMCDS>(c.cgm);
  auto* man = ui::create<TCGMManCDS>(cds, cds->qCGMMan);
  auto* drill = ui::create<TCGMFire2CDS>(cds, cds->qCGMFire2);
  cds->ParamCGMID->SetAsString(key);
  cds->Open();
  cds->Append();
  cds->CGMID->SetAsString(key);
  cds->CGMSTATUS->SetAsString(decl::kStatusEditing);
  cds->CGMKIND->SetAsInteger(k.kind);
  cds->CGUSERID->SetAsString(kWang);
  cds->CGMNAME->SetAsString(U("澄岳商業大樓"));
  cds->CGMADDR->SetAsString(U("澄岳市中正區光明路一段88號"));
  cds->CGMMAN->SetAsString(U("王大明"));
  cds->S203->SetAsString(U("202"));
  cds->Post();
  if (k.manager) {
    man->Append();
    man->UDATE->SetAsDateTime(EncodeDateTime(2024, 1, 2, 0, 0, 0, 0));
    man->UID->SetAsString(U("A123456789"));
    man->UNAME->SetAsString(U("李小華"));
    man->UJOBS->SetAsString(U("總務主任"));
    man->PASSDATE->SetAsDateTime(EncodeDateTime(2023, 12, 1, 0, 0, 0, 0));
    man->PASSID->SetAsString(U("澄消防字第1120001號"));
    if (k.toffice) man->TOFFICE->SetAsString(U("澄岳市防火管理協會"));
    man->Post();
  }
  if (k.drill) {
    drill->Append();
    drill->TYEAR->SetAsInteger(2024);
    drill->TSEQ->SetAsString(U("上半年"));
    drill->TDATE->SetAsDateTime(EncodeDateTime(2024, 5, 20, 0, 0, 0, 0));
    drill->Post();
  }
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  ui::destroy(cds);
  Submit(ui::create<TCGMListCDS>(c.cgm), U("CGMID"), key);
  return key;
}

// A submitted hazardous-materials case of aKind; its supervisor record is made for the
// supervisor kinds, or whatever the kind with aSupervisorRecord.
QString NewCHMCase(Client& c, int kind, bool aSupervisorRecord = false) {
  const QString key = NewKey();
  auto* cds = ui::create<TCHMCDS>(c.chm);
  auto* man = ui::create<TCHMManCDS>(cds, cds->qCHMMan);
  cds->ParamCHMID->SetAsString(key);
  cds->Open();
  cds->Append();
  cds->CHMID->SetAsString(key);
  cds->CHMSTATUS->SetAsString(decl::kStatusEditing);
  cds->CHMKIND->SetAsInteger(kind);
  cds->CGUSERID->SetAsString(kWang);
  cds->CHMNAME->SetAsString(U("澄岳化工廠"));
  cds->CHMADDR->SetAsString(U("澄岳市工業區一路2號"));
  cds->CHMMAN->SetAsString(U("陳美玲"));
  cds->S203->SetAsString(U("202"));
  cds->FDATE->SetAsDateTime(EncodeDateTime(2024, 3, 1, 9, 15, 0, 0));
  cds->LYEAR->SetAsInteger(2024);
  cds->SDATE->SetAsDateTime(EncodeDateTime(2024, 4, 30, 0, 0, 0, 0));
  cds->LMONTH->SetAsString(U("04"));
  cds->Post();
  if (aSupervisorRecord || (kind & (chmSupervisor | chmRetraining))) {
    man->Append();
    man->UNAME->SetAsString(U("林監督"));
    man->Post();
  }
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  ui::destroy(cds);
  Submit(ui::create<TCHMListCDS>(c.chm), U("CHMID"), key);
  return key;
}

void Receive(const ServerProcess& server, const char* family, const QString& key) {
  const AdminRun r = Admin(server, {U(family), U("receive"), key, U("--officer"), U("王承辦")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
}

QString PdfOf(TCodeRep* rep, const QString& path) {
  QString error;
  EXPECT_TRUE(rep->ExportPdf(path, &error)) << error.toStdString();
  return path;
}

bool Ink(const QImage& img, double xMm, double yMm, int dpi) {
  return qGray(img.pixel(static_cast<int>(xMm / 25.4 * dpi), static_cast<int>(yMm / 25.4 * dpi))) < 160;
}

// The data sets living under an owner.
int DataSetsOf(const QObject& owner) {
  int n = 0;
  for (QObject* o : owner.findChildren<QObject*>()) n += dynamic_cast<TBaseGenCDS*>(o) != nullptr;
  return n;
}

// The message box of a missing receipt: the program's box captioned "請確認" with the text.
ui::ModalHandler ExpectNoReceiptMessage() {
  return [](const ui::ModalRequest& r) {
    EXPECT_EQ(r.kind, ui::ModalRequest::Kind::Dialog);
    EXPECT_EQ(r.caption, U("請確認"));
    auto* memo = r.dialog ? r.dialog->findChild<QPlainTextEdit*>(U("MsgLabel")) : nullptr;
    EXPECT_TRUE(memo && memo->toPlainText() == kNoReceiptMessage);
    return ui::ModalAnswer::of(ui::mrOk);
  };
}

}  // namespace

TEST_F(ReceiptE2E, FirePreventionReceiptReadBackFromItsPdf) {
  Client c(*server, kWang);
  const QString key = NewCGMCase(c, CGMCase{});
  Receive(*server, "cgm", key);
  auto* rec = ui::create<TCGRCDS>(c.cgm);
  rec->ParamCGMID->SetAsString(key);
  rec->Open();
  const QString number = ReceiptNumberText(rec->CGRNO->AsLargeInt());
  const QString received = rec->CGRDATE->DisplayText();
  ui::destroy(rec);
  // The application date is the server's, stamped at submission.
  auto* stored = ui::create<TCGMCDS>(c.cgm);
  stored->ParamCGMID->SetAsString(key);
  stored->Open();
  const QString applied = stored->CGADATE->DisplayText();
  ui::destroy(stored);
  EXPECT_EQ(applied.size(), 16) << "yyyy/mm/dd hh:nn";

  QObject window;
  TCodeRep* rep = NewCGMReceipt(&window, c.cgm, key);
  ASSERT_NE(rep, nullptr);
  const QString pdf = PdfOf(rep, dir.filePath("cgm.pdf"));
  EXPECT_EQ(pdftools::info(pdf, "Pages"), "1");
  // Every text (a label on two lines reads back as its lines), the plan date with its hours and
  // minutes, the received date in the default form.
  const QString text = pdftools::text(pdf, false).remove(' ').remove('\n');
  for (const char* t : {"澄岳市政府消防局辦理防火管理制度申報受理單", "受", "理", "場所名稱", "澄岳商業大樓", "場", "所", "地", "址",
                        "澄岳市中正區光明路一段88號", "管理權人", "王大明", "防火管理人", "任用日期", "2024/01/02",
                        "姓名", "李小華", "職稱", "總務主任", "證書日期", "2023/12/01", "證書文號",
                        "澄消防字第1120001號", "講習機構", "澄岳市防火管理協會", "防護計畫書", "核備日期",
                        "組訓", "組訓日期", "2024/05/20", "年度", "2024", "期別", "上半年",
                        "請落實執行每半年一次之自衛消防編組演練。", "受理日期", "受理單位", "光明分隊", "受理人員",
                        "王承辦"})
    EXPECT_TRUE(text.contains(U(t))) << t;
  EXPECT_TRUE(text.contains(number)) << number.toStdString();
  EXPECT_TRUE(text.contains(U("核備日期") + QString(applied).remove(' '))) << applied.toStdString();
  EXPECT_TRUE(text.contains(QString(received).remove(' '))) << received.toStdString();
  EXPECT_EQ(received.size(), 19) << "yyyy/mm/dd hh:nn:ss";

  // Positions: the title centred at the top, the number against the right edge, the bottom row
  // at 240 mm (the page's margins are 10 left and 17 top).
  const auto words = pdftools::words(pdf);
  const auto title = pdftools::find(words, U("申報受理單"));
  ASSERT_EQ(title.size(), 1);
  EXPECT_NEAR(title[0].box.center().x(), 105, 0.5);
  EXPECT_NEAR(title[0].box.top(), 17 + 5, 1.5);
  const auto no = pdftools::find(words, number.mid(3));
  ASSERT_EQ(no.size(), 1);
  EXPECT_NEAR(no[0].box.right(), 200 - report::textGapX(), 0.3);
  const auto bottom = pdftools::find(words, U("受理人員"));
  ASSERT_EQ(bottom.size(), 1);
  EXPECT_NEAR(bottom[0].box.center().y(), 17 + 240 + 8.5, 1.0);
  EXPECT_NEAR(bottom[0].box.center().x(), 10 + 116 + 11.5, 0.5);

  // The frames of the bottom row and the watermark picture.
  const QImage page = pdftools::render(pdf, 1, 100);
  EXPECT_TRUE(Ink(page, 10 + 100, 17 + 240, 100));       // the row's top edge
  EXPECT_TRUE(Ink(page, 10 + 100, 17 + 257, 100));       // its bottom edge
  EXPECT_TRUE(Ink(page, 10 + 58, 17 + 250, 100));        // between date and squad
  EXPECT_FALSE(Ink(page, 10 + 100, 17 + 262, 100));      // under it: paper
  EXPECT_EQ(pdftools::imageCount(pdf), 1);
  ui::destroy(rep);
}

TEST_F(ReceiptE2E, HazardousMaterialsReceiptHasNoWatermarkAndPrintsThePlanDate) {
  Client c(*server, kWang);
  const QString key = NewCHMCase(c, chmPlan | chmSelfCheck);
  Receive(*server, "chm", key);
  QObject window;
  TCodeRep* rep = NewCHMReceipt(&window, c.chm, key);
  ASSERT_NE(rep, nullptr);
  const QString pdf = PdfOf(rep, dir.filePath("chm.pdf"));
  const QString text = pdftools::text(pdf, false).remove(' ').remove('\n');
  for (const char* t : {"澄岳市政府消防局辦理保安監督制度申報受理單", "場所", "名稱", "澄岳化工廠", "地址",
                        "澄岳市工業區一路2號", "管理", "權人", "陳美玲", "防災計畫書", "核備日期", "2024/03/01",
                        "自主檢查", "檢查日期", "2024/04/30", "年度", "2024", "月份", "04", "受理日期", "受理單位",
                        "光明分隊", "受理人員", "王承辦"})
    EXPECT_TRUE(text.contains(U(t))) << t;
  EXPECT_FALSE(text.contains(U("09:15"))) << "the plan date without its time";
  EXPECT_FALSE(text.contains(U("保安監督人"))) << "no supervisor kind";
  EXPECT_FALSE(text.contains(U("編組訓練")));
  EXPECT_EQ(pdftools::imageCount(pdf), 0);
  ui::destroy(rep);
}

// Each kind of a hazardous-materials case and the blocks its receipt prints, read back from a
// receipt of a case made through the server: the supervisor block for the appointment and the
// re-training alike, and for no other kind even with a supervisor record on the case.
TEST_F(ReceiptE2E, HazardousMaterialsBlocksFollowEachKind) {
  Client c(*server, kWang);
  const char* const headers[] = {"保安監督人", "防災計畫書", "編組訓練", "自主檢查"};
  const struct {
    const char* name;
    int kind;
    QList<bool> printed;  // per header, in order
  } rows[] = {
      {"supervisor appointment", chmSupervisor, {true, false, false, false}},
      {"supervisor re-training", chmRetraining, {true, false, false, false}},
      {"disaster-prevention plan, neither supervisor kind", chmPlan, {false, true, false, false}},
      {"protection plan during construction", chmConstruction, {false, true, false, false}},
      {"drill results report", chmDrill, {false, false, true, false}},
      {"drill advance report", chmDrillAdvance, {false, false, true, false}},
      {"self-inspection", chmSelfCheck, {false, false, false, true}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const QString key = NewCHMCase(c, r.kind, true);
    Receive(*server, "chm", key);
    QObject window;
    TCodeRep* rep = NewCHMReceipt(&window, c.chm, key);
    ASSERT_NE(rep, nullptr);
    const QString text = pdftools::text(PdfOf(rep, dir.filePath("kind.pdf")), false).remove(' ').remove('\n');
    for (int i = 0; i < 4; ++i) EXPECT_EQ(text.contains(U(headers[i])), r.printed[i]) << headers[i];
    EXPECT_EQ(text.contains(U("林監督")), r.printed[0]) << "the supervisor's name only in the block";
    ui::destroy(rep);
  }
}

TEST_F(ReceiptE2E, ConstructionAndAdvanceKindsPrintNoPlanOrDrillBlock) {
  Client c(*server, kWang);
  struct Case {
    const char* name;
    int kind;
    const char* absent;
    const char* present;
  };
  const Case cases[] = {
      {"protection plan during construction alone", cgmConstruction, "防護計畫書", "防火管理人"},
      {"drill advance report alone", cgmDrillAdvance, "組訓日期", "防火管理人"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CGMCase spec;
    spec.kind = k.kind;
    const QString key = NewCGMCase(c, spec);
    Receive(*server, "cgm", key);
    QObject window;
    TCodeRep* rep = NewCGMReceipt(&window, c.cgm, key);
    ASSERT_NE(rep, nullptr);
    const QString text = pdftools::text(PdfOf(rep, dir.filePath("kind.pdf")), false).remove(' ');
    EXPECT_FALSE(text.contains(U(k.absent)));
    EXPECT_TRUE(text.contains(U(k.present))) << "the manager record prints whatever the kind";
    ui::destroy(rep);
  }
}

TEST_F(ReceiptE2E, ACaseWithoutReceiptRecordIsToldInBothFamilies) {
  Client c(*server, kWang);
  CGMCase spec;
  const QString cgm = NewCGMCase(c, spec);  // submitted, not received: no receipt record
  const QString chm = NewCHMCase(c, chmPlan);
  QObject window;
  const int before = DataSetsOf(c.window);
  ui::ModalScript script;
  script.then(ExpectNoReceiptMessage());
  script.then(ExpectNoReceiptMessage());
  script.then(ExpectNoReceiptMessage());
  EXPECT_EQ(NewCGMReceipt(&window, c.cgm, cgm), nullptr);
  EXPECT_EQ(NewCHMReceipt(&window, c.chm, chm), nullptr);
  ShowCGMReceipt(&window, c.cgm, NewKey());  // no such case either
  EXPECT_EQ(script.requests().size(), 3);
  EXPECT_TRUE(script.unexpected().isEmpty());
  EXPECT_TRUE(window.findChildren<TCodeRep*>().isEmpty());
  EXPECT_EQ(DataSetsOf(c.window), before) << "the step's data sets are freed";
}

TEST_F(ReceiptE2E, TheReceiptActionPreviewsAndPrintsToAPdfPrinter) {
  Client c(*server, kWang);
  const QString key = NewCGMCase(c, CGMCase{});
  Receive(*server, "cgm", key);
  const QString printed = dir.filePath("printed.pdf");
  QObject window;
  ui::ModalScript script;
  script.then([](const ui::ModalRequest& r) {
    auto* w = dynamic_cast<report::PreviewWindow*>(r.dialog);
    EXPECT_NE(w, nullptr);
    if (!w) return ui::ModalAnswer::of(ui::mrCancel);
    EXPECT_EQ(w->pageCount(), 1);
    EXPECT_TRUE(w->isMaximized());
    EXPECT_TRUE(w->print());
    return ui::ModalAnswer::of(ui::mrClose);
  });
  script.then([printed](const ui::ModalRequest& r) {
    r.printer->setOutputFormat(QPrinter::PdfFormat);
    r.printer->setOutputFileName(printed);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  ShowCGMReceipt(&window, c.cgm, key);
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join('\n').toStdString();
  EXPECT_TRUE(window.findChildren<TCodeRep*>().isEmpty()) << "freed when the preview closed";
  EXPECT_TRUE(pdftools::text(printed, false).contains(U("澄岳商業大樓")));
  EXPECT_EQ(pdftools::imageCount(printed), 1);
}
