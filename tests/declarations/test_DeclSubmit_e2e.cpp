// Submitting from the list and uploading attachments against a real OrlimMSvr: the list path
// checks the case as the server holds it (every message, the closing line, nothing changed),
// a complete case is submitted only when confirmed and its status, application date and
// cleared return reason are read back from the server, the bureau then accepts it and its
// receipt record is there; uploads at the size limit, and a refused or failed blob taking back
// only its own attachment row while the case's other pending changes stay.
#include "tests/declarations/DeclClient.h"

#include "declarations/uCGMAttsDialog.h"
#include "declarations/uDeclEditParts.h"
#include "declarations/uDeclStatus.h"
#include "declarations/uDeclSubmit.h"
#include "lib/uDialog.h"
#include "platform/text/DateTime.h"
#include "platform/text/Exception.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/ServerSuite.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace data;
using namespace decltest;

namespace {

class DeclSubmitE2E : public ServerSuite {
 protected:
};

QStringList Lines(std::initializer_list<const char*> l) {
  QStringList out;
  for (const char* s : l) out << U(s);
  return out;
}

TDateTime Day(int y, int m, int d) { return QDateToDateTime(QDate(y, m, d)); }

struct Destroy {
  void operator()(QObject* o) const {
    if (auto* t = dynamic_cast<ui::TwoPhase*>(o))
      ui::destroy(t);
    else
      delete o;
  }
};
template <class T>
using Owned = std::unique_ptr<T, Destroy>;

// A new case of the family (prefix "CGM" or "CHM") in "編輯中" with the place-name placeholder,
// as the window's new-case step stores it.
QString NewCase(TBaseGenCDS* list, const QString& prefix, int kind) {
  const QString key = NewKey();
  list->Append();
  list->FieldByName(prefix + U("ID"))->SetAsString(key);
  list->FieldByName(prefix + U("STATUS"))->SetAsString(decl::kStatusEditing);
  list->FieldByName(prefix + U("KIND"))->SetAsInteger(kind);
  list->FieldByName(prefix + U("NAME"))->SetAsString(U("場所名稱"));
  list->FieldByName(U("CGUSERID"))->SetAsString(kWang);
  list->Post();
  EXPECT_EQ(list->ApplyUpdates(0), 0);
  return key;
}

// One fire-prevention case as its editor holds it, with the blob data set linked to its
// attachments.
struct CGMCase {
  Owned<TCGMCDSEx> cds;
  TCGMManCDS* man;
  TCGMFire2CDS* drill;
  TCGMAttsCDSEx* atts;
  Owned<TCGMFilesCDS> files;
  QStringList* refused;
  QStringList* blobRefused;

  CGMCase(Client& c, const QString& key) : cds(ui::create<TCGMCDSEx>(c.cgm)), files(ui::create<TCGMFilesCDS>(c.cgm)) {
    man = ui::create<TCGMManCDS>(cds.get(), cds->qCGMMan);
    drill = ui::create<TCGMFire2CDS>(cds.get(), cds->qCGMFire2);
    atts = ui::create<TCGMAttsCDSEx>(cds.get(), cds->qCGMAtts);
    files->LinkToMaster(atts->NewDataSource(), {atts->CGMATTSGUID}, {files->CGMATTSGUID}, 0);
    refused = CollectRefusals(cds.get());
    blobRefused = CollectRefusals(files.get());
    cds->ParamCGMID->SetAsString(key);
    cds->Open();
  }
  TAttachmentStore Store() const {
    return {atts, atts->CGMATTSGUID, atts->CGMATTSNAME, atts->CGMFILESIZE, files.get(), files->CGMFILE};
  }
  // Everything the checks ask for, stored.
  void Complete() {
    cds->Edit();
    cds->S203->SetAsString(U("101"));
    cds->CGMNAME->SetAsString(U("澄岳影城"));
    cds->CGMADDR->SetAsString(U("澄岳市中正區成功街8號"));
    cds->FDATE->SetAsDateTime(Day(2024, 3, 1));
    cds->Post();
    man->Edit();
    man->UDATE->SetAsDateTime(Day(2024, 3, 1));
    man->UID->SetAsString(U("A123456789"));
    man->UNAME->SetAsString(U("李志明"));
    man->Post();
    drill->Edit();
    drill->TYEAR->SetAsInteger(2024);
    drill->TSEQ->SetAsString(U("上半年"));
    drill->TDATE->SetAsDateTime(Day(2024, 4, 1));
    drill->Post();
    ASSERT_EQ(cds->ApplyUpdates(0), 0) << refused->join(U("; ")).toStdString();
  }
};

struct CHMCase {
  Owned<TCHMCDSEx> cds;
  TCHMManCDS* man;
  TCHMAttsCDS* atts;
  Owned<TCHMFilesCDS> files;
  QStringList* refused;
  QStringList* blobRefused;

  CHMCase(Client& c, const QString& key) : cds(ui::create<TCHMCDSEx>(c.chm)), files(ui::create<TCHMFilesCDS>(c.chm)) {
    man = ui::create<TCHMManCDS>(cds.get(), cds->qCHMMan);
    atts = ui::create<TCHMAttsCDS>(cds.get(), cds->qCHMAtts);
    files->LinkToMaster(atts->NewDataSource(), {atts->CHMATTSGUID}, {files->CHMATTSGUID}, 0);
    refused = CollectRefusals(cds.get());
    blobRefused = CollectRefusals(files.get());
    cds->ParamCHMID->SetAsString(key);
    cds->Open();
  }
  TAttachmentStore Store() const {
    return {atts, atts->CHMATTSGUID, atts->CHMATTSNAME, atts->CHMFILESIZE, files.get(), files->CHMFILE};
  }
};

// A picker holding files of the given sizes (not pictures: their bytes go up unchanged).
struct Picker {
  QTemporaryDir dir;
  Owned<TFileUploadDialog> dialog;
  explicit Picker(TFileUploadDialog* d) : dialog(d) { dialog->BeforeExecute(); }
  QString add(const QString& name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray b(size, '\0');
    for (qint64 i = 0; i < size; i += 4093) b[i] = char('a' + i % 26);
    f.write(b);
    f.close();
    dialog->AddFile(path);
    return path;
  }
};

// The texts of the dialogs the seam showed, each answered with answers[i].
struct Seam {
  ui::ModalScript script;
  QStringList texts;
  void answer(std::initializer_list<int> answers) {
    for (int a : answers)
      script.then([this, a](const ui::ModalRequest& r) {
        auto* memo = r.dialog ? r.dialog->findChild<TevMemoEdit*>() : nullptr;
        texts << (memo ? memo->text() : r.text);
        return ui::ModalAnswer::of(a);
      });
  }
};

// The fire-prevention list positioned on aKey.
Owned<TCGMListCDSEx> CGMListOn(Client& c, const QString& key) {
  Owned<TCGMListCDSEx> list(ui::create<TCGMListCDSEx>(c.cgm));
  list->AddSqlParam(U("M.CGMSTATUS <> '已受理'"));
  list->Open();
  EXPECT_TRUE(list->Locate(U("CGMID"), key));
  return list;
}

Owned<TCHMListCDSEx> CHMListOn(Client& c, const QString& key) {
  Owned<TCHMListCDSEx> list(ui::create<TCHMListCDSEx>(c.chm));
  list->AddSqlParam(U("M.CHMSTATUS <> '已受理'"));
  list->Open();
  EXPECT_TRUE(list->Locate(U("CHMID"), key));
  return list;
}

TEST_F(DeclSubmitE2E, TheListPathChecksTheCaseAsTheServerHoldsItAndChangesNothing) {
  Client c(*server, kWang);
  Owned<TCGMListCDSEx> list(ui::create<TCGMListCDSEx>(c.cgm));
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  const QString key = NewCase(list.get(), U("CGM"), 1 | 2 | 4);
  {
    // An attachment row whose blob never arrived: the server knows no size for it.
    CGMCase e(c, key);
    e.atts->Append();
    e.atts->CGMATTSGUID->SetAsString(NewKey());
    e.atts->CGMATTSNAME->SetAsString(U("平面圖.pdf"));
    e.atts->CGMFILESIZE->SetAsInteger(123);  // never sent: the server's size stands
    e.atts->Post();
    ASSERT_EQ(e.cds->ApplyUpdates(0), 0) << e.refused->join(U("; ")).toStdString();
  }
  Owned<TCGMListCDSEx> view = CGMListOn(c, key);
  Seam seam;
  seam.answer({ui::mrOk});
  EXPECT_FALSE(CGMSubmitFromList(c.cgm, view.get()));
  ASSERT_EQ(seam.texts.size(), 1);
  EXPECT_EQ(seam.texts[0].split(U("\n")),
            Lines({"未輸入申請分隊", "未輸入場所地址", "未輸入任用日期", "未輸入身分證號", "未輸入姓名", "未輸入防護計畫書製定日期",
                   "未輸入年度", "未輸入期別", "未輸入組訓日期", "附件:平面圖.pdf上傳失敗,請刪除後重新上傳",
                   "請修正資料後再申請"}))
      << "the place name holds its placeholder; the attachment's size is the server's";
  EXPECT_TRUE(seam.script.unexpected().isEmpty());
  EXPECT_EQ(CGMListOn(c, key)->CGMSTATUS->AsString(), decl::kStatusEditing);
}

TEST_F(DeclSubmitE2E, ACompleteCaseIsSubmittedFromTheListAndTheBureauReceivesAndAcceptsIt) {
  Client c(*server, kWang);
  Owned<TCGMListCDSEx> list(ui::create<TCGMListCDSEx>(c.cgm));
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  const QString key = NewCase(list.get(), U("CGM"), 1 | 2 | 4);
  {
    CGMCase e(c, key);
    e.Complete();
    Picker p(TCGMAttsDialog::CreateByCGM(nullptr));
    p.add(U("平面圖.pdf"), 2000);
    UploadAttachments(e.Store(), p.dialog.get());
    ASSERT_TRUE(e.blobRefused->isEmpty()) << e.blobRefused->join(U("; ")).toStdString();
  }
  {
    // Answering no changes nothing.
    Owned<TCGMListCDSEx> view = CGMListOn(c, key);
    Seam seam;
    seam.answer({ui::mrCancel});
    EXPECT_FALSE(CGMSubmitFromList(c.cgm, view.get()));
    EXPECT_EQ(seam.texts, Lines({"確認正式申請本案件"}));
    EXPECT_EQ(CGMListOn(c, key)->CGMSTATUS->AsString(), decl::kStatusEditing);
  }
  Owned<TCGMListCDSEx> view = CGMListOn(c, key);
  Seam seam;
  seam.answer({ui::mrOk});
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_TRUE(CGMSubmitFromList(c.cgm, view.get()));
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_EQ(seam.texts, Lines({"確認正式申請本案件"}));

  Owned<TCGMListCDSEx> back = CGMListOn(c, key);
  EXPECT_EQ(back->CGMSTATUS->AsString(), decl::kStatusApplied);
  const QDateTime applied = DateTimeToQDateTime(back->CGADATE->AsDateTime());
  EXPECT_GE(applied, before);
  EXPECT_LE(applied, after);
  EXPECT_EQ(applied.time().msec(), 0) << "whole seconds";

  const AdminRun r = Admin(*server, {U("cgm"), U("accept"), key});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  Owned<TCGRCDS> receipt(ui::create<TCGRCDS>(c.cgm));
  receipt->ParamCGMID->SetAsString(key);
  receipt->Open();
  ASSERT_EQ(receipt->RecordCount(), 1);
  EXPECT_GT(receipt->CGRNO->AsInteger(), 0);
  EXPECT_EQ(receipt->CGADATE->AsDateTime(), back->CGADATE->AsDateTime());
  EXPECT_EQ(receipt->S203NAME->AsString(), U("中正分隊"));
}

TEST_F(DeclSubmitE2E, AReturnedHazardousMaterialsCaseSubmittedAgainLosesItsReturnReason) {
  Client c(*server, kWang);
  // The demo's returned case: a construction plan and an advance drill, with a reason.
  Owned<TCHMListCDSEx> list(ui::create<TCHMListCDSEx>(c.chm));
  list->AddSqlParam(U("M.CHMSTATUS <> '已受理'"));
  list->Open();
  ASSERT_TRUE(list->Locate(U("CHMSTATUS"), decl::kStatusReturned));
  const QString key = list->CHMID->AsString();
  ASSERT_FALSE(list->CHMRESULT->AsString().isEmpty());
  {
    CHMCase e(c, key);
    e.cds->Edit();
    e.cds->FDATE->SetAsDateTime(Day(2024, 3, 1));
    e.cds->LYEAR->SetAsInteger(2024);
    e.cds->LSEQ->SetAsString(U("下半年"));
    e.cds->TDATE->SetAsDateTime(Day(2024, 9, 9));
    e.cds->Post();
    ASSERT_EQ(e.cds->ApplyUpdates(0), 0) << e.refused->join(U("; ")).toStdString();
    if (e.atts->IsEmpty()) {
      Picker p(ui::create<TFileUploadDialog>(nullptr));
      p.add(U("計畫書.pdf"), 100);
      UploadAttachments(e.Store(), p.dialog.get());
    }
  }
  Owned<TCHMListCDSEx> view = CHMListOn(c, key);
  Seam seam;
  seam.answer({ui::mrOk});
  ASSERT_TRUE(CHMSubmitFromList(c.chm, view.get())) << seam.texts.join(U("|")).toStdString();
  Owned<TCHMListCDSEx> back = CHMListOn(c, key);
  EXPECT_EQ(back->CHMSTATUS->AsString(), decl::kStatusApplied);
  EXPECT_TRUE(back->CHMRESULT->IsNull());
}

TEST_F(DeclSubmitE2E, UploadsAtTheLimitGoUpWithTheCasesOtherPendingChanges) {
  Client c(*server, kWang);
  Owned<TCGMListCDSEx> list(ui::create<TCGMListCDSEx>(c.cgm));
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  const QString key = NewCase(list.get(), U("CGM"), 2);
  const qint64 limit = 16 * 1048576;
  {
    CGMCase e(c, key);
    e.cds->Edit();
    e.cds->CGMNAME->SetAsString(U("上傳時一併存檔"));
    e.cds->Post();
    Picker p(TCGMAttsDialog::CreateByCGM(nullptr));
    p.add(U("剛好.pdf"), limit);
    p.add(U("小檔.txt"), 10);
    UploadAttachments(e.Store(), p.dialog.get());
    EXPECT_TRUE(e.blobRefused->isEmpty()) << e.blobRefused->join(U("; ")).toStdString();
    EXPECT_FALSE(e.cds->CheckCanApply());
  }
  CGMCase back(c, key);
  EXPECT_EQ(back.cds->CGMNAME->AsString(), U("上傳時一併存檔"));
  ASSERT_EQ(back.atts->RecordCount(), 2);
  back.atts->First();
  EXPECT_EQ(back.atts->CGMATTSNAME->AsString(), U("剛好.pdf"));
  EXPECT_EQ(back.atts->CGMATTSSIZE->AsInteger(), limit);
  back.atts->Next();
  EXPECT_EQ(back.atts->CGMATTSNAME->AsString(), U("小檔.txt"));
  EXPECT_EQ(back.atts->CGMATTSSIZE->AsInteger(), 10);
}

TEST_F(DeclSubmitE2E, ARefusedBlobTakesBackOnlyItsOwnAttachmentRow) {
  Client c(*server, kWang);
  Owned<TCHMListCDSEx> list(ui::create<TCHMListCDSEx>(c.chm));
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  const QString key = NewCase(list.get(), U("CHM"), 2);
  CHMCase e(c, key);
  // A pending change of the case and an attachment row not yet sent.
  e.cds->Edit();
  e.cds->CHMMEMO->SetAsString(U("尚未存檔的說明"));
  e.cds->Post();
  e.atts->Append();
  e.atts->CHMATTSGUID->SetAsString(NewKey());
  e.atts->CHMATTSNAME->SetAsString(U("先前加入.pdf"));
  e.atts->Post();

  // A picker allowing more than the server takes: 8 megabytes and one byte are refused.
  Picker p(ui::create<TFileUploadDialog>(nullptr));
  p.dialog->FMaxFileSize = 9;
  p.add(U("太大.pdf"), 8 * 1048576 + 1);
  UploadAttachments(e.Store(), p.dialog.get());
  ASSERT_EQ(e.blobRefused->size(), 1);
  EXPECT_TRUE(e.blobRefused->first().contains(U("超過上限"))) << e.blobRefused->first().toStdString();

  EXPECT_FALSE(e.files->Active()) << "the blob data set is closed again";
  EXPECT_EQ(e.atts->RecordCount(), 1);
  EXPECT_EQ(e.atts->CHMATTSNAME->AsString(), U("先前加入.pdf"));
  EXPECT_EQ(e.cds->CHMMEMO->AsString(), U("尚未存檔的說明"));
  EXPECT_TRUE(e.cds->CheckCanApply()) << "the case's other pending changes stay pending";

  // A blob whose request fails: its row goes, the rest stays, the failure is raised.
  const QString url = c.channel.TargetURL;
  c.channel.TargetURL = U("http://127.0.0.1:9/OrlimMSvrISAPI.dll/bin");
  Picker q(ui::create<TFileUploadDialog>(nullptr));
  q.add(U("斷線.pdf"), 100);
  EXPECT_THROW(UploadAttachments(e.Store(), q.dialog.get()), std::exception);
  c.channel.TargetURL = url;
  EXPECT_FALSE(e.files->Active());
  EXPECT_EQ(e.atts->RecordCount(), 1);
  EXPECT_EQ(e.cds->CHMMEMO->AsString(), U("尚未存檔的說明"));

  // The pending changes still go up with the next save.
  ASSERT_EQ(e.cds->ApplyUpdates(0), 0) << e.refused->join(U("; ")).toStdString();
  CHMCase back(c, key);
  EXPECT_EQ(back.cds->CHMMEMO->AsString(), U("尚未存檔的說明"));
  EXPECT_EQ(back.atts->RecordCount(), 1);
}

}  // namespace

namespace {

TEST_F(DeclSubmitE2E, ASubmissionTheServerRefusesOrThatFailsLeavesNothingInTheList) {
  Client c(*server, kWang);
  Owned<TCGMListCDSEx> list(ui::create<TCGMListCDSEx>(c.cgm));
  list->AddSqlParam(U("1 = 0"));
  list->Open();
  const QString key = NewCase(list.get(), U("CGM"), 2);
  {
    CGMCase e(c, key);
    e.Complete();
    Picker p(TCGMAttsDialog::CreateByCGM(nullptr));
    p.add(U("平面圖.pdf"), 100);
    UploadAttachments(e.Store(), p.dialog.get());
  }
  // The list was read before the case changed again: the server refuses its row.
  Owned<TCGMListCDSEx> view = CGMListOn(c, key);
  auto refused = std::make_shared<QStringList>();
  view->ClientDataSet()->OnReconcileError = [refused](data::TClientDataSet*, data::EReconcileError& e,
                                                      data::TUpdateKind, data::TReconcileAction& action) {
    refused->append(e.Message());
    action = data::raSkip;  // left in the change log, as the reconcile dialog's skip leaves it
  };
  {
    CGMCase e(c, key);
    e.cds->Edit();
    e.cds->CGMADDR->SetAsString(U("澄岳市中正區成功街10號"));
    e.cds->Post();
    ASSERT_EQ(e.cds->ApplyUpdates(0), 0);
  }
  Seam seam;
  seam.answer({ui::mrOk});
  EXPECT_FALSE(CGMSubmitFromList(c.cgm, view.get()));
  EXPECT_EQ(refused->size(), 1);
  EXPECT_EQ(view->CGMSTATUS->AsString(), decl::kStatusEditing);
  EXPECT_TRUE(view->CGADATE->IsNull());
  EXPECT_EQ(view->ChangeCount(), 0) << "no submission waits for the list's next apply";

  // A request that fails: the same, and the failure reaches the caller.
  Owned<TCGMListCDSEx> fresh = CGMListOn(c, key);
  const QString url = c.channel.TargetURL;
  c.channel.TargetURL = U("http://127.0.0.1:9/OrlimMSvrISAPI.dll/bin");
  EXPECT_THROW(StampSubmitted(fresh.get(), fresh->CGMID, fresh->CGMSTATUS, fresh->CGADATE, fresh->CGMRESULT),
               std::exception);
  c.channel.TargetURL = url;
  EXPECT_EQ(fresh->CGMSTATUS->AsString(), decl::kStatusEditing);
  EXPECT_EQ(fresh->ChangeCount(), 0);
  EXPECT_EQ(CGMListOn(c, key)->CGMSTATUS->AsString(), decl::kStatusEditing);
}

}  // namespace
