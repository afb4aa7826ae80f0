// The submit checks of both families on cases made in memory: every message for the cases
// that need it, in the order of the checks, the fields taken as they stand or trimmed, the
// kinds that call for each check; then the outcome: the problems with the closing line in the
// shared message box, or the confirmation question of a complete case.
#include "declarations/uDeclSubmit.h"

#include "declarations/uCGMRM_CDS.h"
#include "declarations/uCHMRM_CDS.h"
#include "lib/uDialog.h"
#include "platform/ui/ModalSeam.h"
#include "platform/text/DateTime.h"
#include "tests/platform/text/PrintQString.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Builds an expected message list from UTF-8 literals, in the order given.
QStringList Lines(std::initializer_list<const char*> l) {
  QStringList out;
  for (const char* s : l) out << U(s);
  return out;
}

TDateTime Day(int y, int m, int d) { return QDateToDateTime(QDate(y, m, d)); }

// A fire-prevention case in memory: one case row, an empty manager and drill, no attachment.
struct CGMCase {
  // Declared first; the constructor reparents cds to it, so the data set is freed together with
  // the test's case object.
  QObject owner;
  // A null connection: the case lives only in memory, which is why the constructor calls
  // CreateDataSet instead of Open.
  TCGMCDS* cds = ui::create<TCGMCDS>(static_cast<TCGMRMDataSnapConnection*>(nullptr));
  TCGMManCDS* man = ui::create<TCGMManCDS>(cds, cds->qCGMMan);
  TCGMFire2CDS* drill = ui::create<TCGMFire2CDS>(cds, cds->qCGMFire2);
  TCGMAttsCDS* atts = ui::create<TCGMAttsCDS>(cds, cds->qCGMAtts);

  // Posts one case row with a fixed key and the kind bits. Every other field stays null, and man
  // and drill hold no row, so any check the kind calls for can fail.
  explicit CGMCase(int kind) {
    cds->setParent(&owner);
    cds->CreateDataSet();
    cds->Append();
    cds->CGMID->SetAsString(U("{00000000-0000-4000-8000-000000000001}"));
    cds->CGMKIND->SetAsInteger(kind);
    cds->Post();
  }
  // Everything each check asks for, with one attachment of 10 bytes.
  void Complete() {
    set(cds, [&] {
      cds->S203->SetAsString(U("101"));
      cds->CGMNAME->SetAsString(U("澄岳百貨公司"));
      cds->CGMADDR->SetAsString(U("澄岳市中正區中山路一段100號"));
      cds->FDATE->SetAsDateTime(Day(2023, 3, 1));
    });
    set(man, [&] {
      man->UDATE->SetAsDateTime(Day(2023, 1, 5));
      man->UID->SetAsString(U("A123456789"));
      man->UNAME->SetAsString(U("王大明"));
    });
    set(drill, [&] {
      drill->TYEAR->SetAsInteger(2023);
      drill->TSEQ->SetAsString(U("上半年"));
      drill->TDATE->SetAsDateTime(Day(2023, 4, 1));
    });
    // A positive size counts as uploaded. The rows below show that 0 and -1 count as failed.
    attach(U("平面圖.pdf"), 10);
  }
  void attach(const QString& name, int size) {
    atts->Append();
    atts->CGMATTSGUID->SetAsString(name);
    atts->CGMATTSNAME->SetAsString(name);
    atts->CGMFILESIZE->SetAsInteger(size);
    atts->Post();
  }
  // Edits the single row of cds (inserting it when there is none).
  static void set(TServerGenCDS* c, const std::function<void()>& change) {
    // Edit, change and Post run as one step, so each lambda's changes are posted together. For man
    // and drill, which start empty, this is where their single row comes from.
    c->Edit();
    change();
    c->Post();
  }
  // The messages come in the order of the checks; an empty list means the case can be submitted.
  QStringList checks() { return CGMSubmitChecks(cds, man, drill, atts); }
};

struct CHMCase {
  QObject owner;
  TCHMCDS* cds = ui::create<TCHMCDS>(static_cast<TCHMRMDataSnapConnection*>(nullptr));
  TCHMManCDS* man = ui::create<TCHMManCDS>(cds, cds->qCHMMan);
  TCHMAttsCDS* atts = ui::create<TCHMAttsCDS>(cds, cds->qCHMAtts);

  explicit CHMCase(int kind) {
    cds->setParent(&owner);
    cds->CreateDataSet();
    cds->Append();
    cds->CHMID->SetAsString(U("{00000000-0000-4000-8000-000000000002}"));
    cds->CHMKIND->SetAsInteger(kind);
    cds->Post();
  }
  // Borrows CGMCase::set, which takes any TServerGenCDS. S203NAME must be filled here, because a
  // squad code without its name counts as no squad.
  void Complete() {
    CGMCase::set(cds, [&] {
      cds->S203->SetAsString(U("201"));
      cds->S203NAME->SetAsString(U("北辰分隊"));
      cds->CHMNAME->SetAsString(U("北辰化工廠"));
      cds->CHMADDR->SetAsString(U("澄岳市北辰區自強路120號"));
      cds->FDATE->SetAsDateTime(Day(2023, 3, 1));
      cds->LYEAR->SetAsInteger(2023);
      cds->LSEQ->SetAsString(U("上半年"));
      cds->TDATE->SetAsDateTime(Day(2023, 4, 1));
      cds->LMONTH->SetAsString(U("05"));
      cds->SDATE->SetAsDateTime(Day(2023, 5, 2));
    });
    CGMCase::set(man, [&] {
      man->UDATE->SetAsDateTime(Day(2023, 1, 5));
      man->UID->SetAsString(U("B223456789"));
      man->UNAME->SetAsString(U("陳美玲"));
    });
    attach(U("計畫書.pdf"), 10);
  }
  void attach(const QString& name, int size) {
    atts->Append();
    atts->CHMATTSGUID->SetAsString(name);
    atts->CHMATTSNAME->SetAsString(name);
    atts->CHMFILESIZE->SetAsInteger(size);
    atts->Post();
  }
  // This family has no drill data set: year, half-year, drill date, month and self-inspection date
  // all sit on the case row.
  QStringList checks() { return CHMSubmitChecks(cds, man, atts); }
};

// One table row: a label for the trace, the kind bits, whether to start from a complete case, a
// change applied after that, and the exact expected list.
struct CGMCheckCase {
  const char* label;
  int kind;
  bool complete;  // start from a complete case
  std::function<void(CGMCase&)> change;
  QStringList expected;
};

TEST(SubmitChecks, FirePreventionMessagesInTheOrderOfTheChecks) {
  const CGMCheckCase cases[] = {
      {"an empty case of manager, plan and drill lacks everything, in order", 1 | 2 | 4, false, nullptr,
       Lines({"未輸入申請分隊", "未輸入場所名稱", "未輸入場所地址", "未輸入任用日期", "未輸入身分證號", "未輸入姓名",
              "未輸入防護計畫書製定日期", "未輸入年度", "未輸入期別", "未輸入組訓日期", "未有任何上傳附件"})},
      {"a complete case has no problem", 1 | 2 | 4, true, nullptr, {}},
      {"re-training only (8) asks nothing of an empty manager record", 8, false, nullptr,
       Lines({"未輸入申請分隊", "未輸入場所名稱", "未輸入場所地址", "未有任何上傳附件"})},
      {"the construction plan (16) needs the plan date", 16, true,
       [](CGMCase& c) { CGMCase::set(c.cds, [&] { c.cds->FDATE->Clear(); }); }, Lines({"未輸入防護計畫書製定日期"})},
      {"the advance drill report (32) asks nothing of the drill", 32, false,
       [](CGMCase& c) {
         // Kind 32 starts empty and is given only squad, name, address and one attachment. The
         // empty result shows that nothing is asked of the drill or the manager.
         CGMCase::set(c.cds, [&] {
           c.cds->S203->SetAsString(U("101"));
           c.cds->CGMNAME->SetAsString(U("甲"));
           c.cds->CGMADDR->SetAsString(U("乙"));
         });
         c.attach(U("a.pdf"), 1);
       },
       {}},
      {"a drill year of 2000 is refused", 4, true,
       [](CGMCase& c) { CGMCase::set(c.drill, [&] { c.drill->TYEAR->SetAsInteger(2000); }); }, Lines({"未輸入年度"})},
      {"a drill year of 2001 passes", 4, true,
       [](CGMCase& c) { CGMCase::set(c.drill, [&] { c.drill->TYEAR->SetAsInteger(2001); }); }, {}},
      {"name, address and half-year of blanks pass: they are not trimmed", 1 | 4, true,
       [](CGMCase& c) {
         // Blank name, address and half-year are accepted, while the manager's identity number and
         // name below are trimmed and refused.
         CGMCase::set(c.cds, [&] {
           c.cds->CGMNAME->SetAsString(U("  "));
           c.cds->CGMADDR->SetAsString(U(" "));
         });
         CGMCase::set(c.drill, [&] { c.drill->TSEQ->SetAsString(U(" ")); });
       },
       {}},
      {"an identity number and a name of blanks are missing: they are trimmed", 1, true,
       [](CGMCase& c) {
         CGMCase::set(c.man, [&] {
           c.man->UID->SetAsString(U("   "));
           c.man->UNAME->SetAsString(U(" "));
         });
       },
       Lines({"未輸入身分證號", "未輸入姓名"})},
      {"two attachments of size 0 give two lines in list order; -1 counts as failed too", 2, true,
       [](CGMCase& c) {
         // Complete already added a 10-byte attachment, which passes. Only the 0-byte and the -1
         // rows are reported, each with its own name.
         c.attach(U("乙.jpg"), 0);
         c.attach(U("丙.jpg"), -1);
       },
       Lines({"附件:乙.jpg上傳失敗,請刪除後重新上傳", "附件:丙.jpg上傳失敗,請刪除後重新上傳"})},
  };
  // Each row gets a fresh case: kind, then Complete when asked, then the change. The whole ordered
  // list is compared, so an extra, a missing or a reordered message all fail.
  for (const CGMCheckCase& k : cases) {
    SCOPED_TRACE(k.label);
    CGMCase c(k.kind);
    if (k.complete) c.Complete();
    if (k.change) k.change(c);
    EXPECT_EQ(c.checks(), k.expected);
  }
}

struct CHMCheckCase {
  const char* label;
  int kind;
  bool complete;
  std::function<void(CHMCase&)> change;
  QStringList expected;
};

TEST(SubmitChecks, HazardousMaterialsMessagesInTheOrderOfTheChecks) {
  const CHMCheckCase cases[] = {
      {"an empty case of every kind lacks everything, in order", 1 | 2 | 4 | 8, false, nullptr,
       Lines({"未輸入申請分隊", "未輸入場所名稱", "未輸入場所地址", "未輸入任用日期", "未輸入身分證號", "未輸入姓名",
              "未輸入計畫日期", "未輸入申請年度", "未輸入期別", "未輸入組訓日期", "未輸入月份", "未輸入自主檢查",
              "未有任何上傳附件"})},
      {"a complete case has no problem", 1 | 2 | 4 | 8, true, nullptr, {}},
      {"supervisor re-training (16) asks for the supervisor", 16, true,
       [](CHMCase& c) {
         // Kind 16 is not the manager kind 1, yet clearing the three supervisor fields brings back
         // all three manager messages.
         CGMCase::set(c.man, [&] {
           c.man->UDATE->Clear();
           c.man->UID->Clear();
           c.man->UNAME->Clear();
         });
       },
       Lines({"未輸入任用日期", "未輸入身分證號", "未輸入姓名"})},
      {"a squad code without its name is no squad", 1, true,
       [](CHMCase& c) { CGMCase::set(c.cds, [&] { c.cds->S203NAME->Clear(); }); }, Lines({"未輸入申請分隊"})},
      {"name and address of blanks are missing: they are trimmed", 1, true,
       [](CHMCase& c) {
         // Unlike the fire-prevention family, name and address are trimmed here, so blanks count
         // as missing.
         CGMCase::set(c.cds, [&] {
           c.cds->CHMNAME->SetAsString(U("  "));
           c.cds->CHMADDR->SetAsString(U(" "));
         });
       },
       Lines({"未輸入場所名稱", "未輸入場所地址"})},
      {"the construction plan (32) needs the plan date", 32, true,
       [](CHMCase& c) { CGMCase::set(c.cds, [&] { c.cds->FDATE->Clear(); }); }, Lines({"未輸入計畫日期"})},
      {"the advance drill (64) needs year, half-year and date", 64, true,
       [](CHMCase& c) {
         CGMCase::set(c.cds, [&] {
           c.cds->LYEAR->Clear();
           c.cds->LSEQ->Clear();
           c.cds->TDATE->Clear();
         });
       },
       Lines({"未輸入申請年度", "未輸入期別", "未輸入組訓日期"})},
      {"self-inspection alone (8) needs year, month and date, not the drill's half-year", 8, true,
       [](CHMCase& c) {
         // LSEQ and TDATE are cleared as well, yet kind 8 reports only year, month and
         // self-inspection date, so the drill's half-year check is not part of it.
         CGMCase::set(c.cds, [&] {
           c.cds->LYEAR->Clear();
           c.cds->LMONTH->Clear();
           c.cds->SDATE->Clear();
           c.cds->LSEQ->Clear();
           c.cds->TDATE->Clear();
         });
       },
       Lines({"未輸入申請年度", "未輸入月份", "未輸入自主檢查"})},
      {"two attachments of size 0 give two lines in list order", 2, true,
       [](CHMCase& c) {
         c.attach(U("甲.png"), 0);
         c.attach(U("乙.png"), 0);
       },
       Lines({"附件:甲.png上傳失敗,請刪除後重新上傳", "附件:乙.png上傳失敗,請刪除後重新上傳"})},
  };
  // Same procedure as the fire-prevention table: fresh case, optional Complete, change, then a
  // comparison of the whole list.
  for (const CHMCheckCase& k : cases) {
    SCOPED_TRACE(k.label);
    CHMCase c(k.kind);
    if (k.complete) c.Complete();
    if (k.change) k.change(c);
    EXPECT_EQ(c.checks(), k.expected);
  }
}

// Kind 2 on an empty case gives four lines first (squad, name, address, plan date). There is no
// "no attachment" line because rows exist, so mid(4) leaves just the failed uploads.
TEST(SubmitChecks, TheAttachmentListStaysOnItsRow) {
  CGMCase c(2);
  c.attach(U("甲"), 0);
  c.attach(U("乙"), 5);
  c.attach(U("丙"), 0);
  // Puts the cursor on the middle attachment before the checks walk the list.
  ASSERT_TRUE(c.atts->Locate(U("CGMATTSNAME"), U("乙")));
  EXPECT_EQ(c.checks().mid(4), Lines({"附件:甲上傳失敗,請刪除後重新上傳", "附件:丙上傳失敗,請刪除後重新上傳"}));
  // The cursor is back on 乙 afterwards, so running the checks does not move an editor's current
  // attachment row.
  EXPECT_EQ(c.atts->CGMATTSNAME->AsString(), U("乙"));
}

// What a question dialog of the seam showed.
struct Seen {
  QString text, caption;
  bool focusOnConfirm = false;
};

// Reads what the dialog showed and answers it with aResult. A TAskDialog yields its memo text, its
// group caption and whether the confirm button has focus; any other dialog yields its memo text
// and its window title.
ui::ModalHandler Record(Seen* aSeen, int aResult) {
  return [aSeen, aResult](const ui::ModalRequest& r) {
    if (auto* d = dynamic_cast<TAskDialog*>(r.dialog)) {
      aSeen->text = d->MessageMemo()->text();
      aSeen->caption = d->MessageMemo()->LayoutItem->parentGroup()->caption();
      aSeen->focusOnConfirm = d->focusWidget() == d->ConfirmButton();
    } else if (r.dialog) {
      auto* memo = r.dialog->findChild<TevMemoEdit*>();
      aSeen->text = memo ? memo->text() : QString();
      aSeen->caption = r.dialog->windowTitle();
    }
    return ui::ModalAnswer::of(aResult);
  };
}

// The problems, joined with the closing line, go into one message box. ConfirmSubmit returns
// false, and one request shows that no question follows.
TEST(SubmitOutcome, ProblemsAreShownWithTheClosingLineAndNothingIsAsked) {
  ui::ModalScript script;
  Seen seen;
  script.then(Record(&seen, ui::mrOk));
  EXPECT_FALSE(ConfirmSubmit(Lines({"未輸入申請分隊", "未有任何上傳附件"})));
  EXPECT_EQ(seen.text, U("未輸入申請分隊\n未有任何上傳附件\n請修正資料後再申請"));
  EXPECT_EQ(seen.caption, U("請確認"));
  EXPECT_EQ(script.requests().size(), 1);
  EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST(SubmitOutcome, ACompleteCaseIsSubmittedOnlyWhenConfirmed) {
  // Both answers get the same question text, caption and focus on confirm.
  for (int answer : {int(ui::mrOk), int(ui::mrCancel)}) {
    SCOPED_TRACE(answer);
    ui::ModalScript script;
    Seen seen;
    script.then(Record(&seen, answer));
    // True only when the answer is mrOk; cancelling returns false.
    EXPECT_EQ(ConfirmSubmit({}), answer == ui::mrOk);
    EXPECT_EQ(seen.text, U("確認正式申請本案件"));
    EXPECT_EQ(seen.caption, U("請確認"));
    EXPECT_TRUE(seen.focusOnConfirm);
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
}

}  // namespace
