// The case editors of both families in their tabs of the case windows, opened from a
// signed-in main window against a real OrlimMSvr: the groups each kind shows, editors or
// read-only texts by the case's status, the year lists, the support boxes and their question,
// saving, uploads at the size limits with the picker's message, opening and deleting
// attachments, every submit-check message and the closing line, a case submitted from its
// editor and read back from the server, accepted by the bureau and its receipt printed; and
// the three mends: a refused submission keeps its tab and its case as it was, the list's
// submission stores an open editor's changes first and closes its tab, and a refused blob
// takes back only its own row (uDeclEditParts, tested in test_DeclSubmit_e2e.cpp).
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>

#include "declarations/uCGMAttsDialog.h"
#include "declarations/uCGMFrame.h"
#include "declarations/uCGMQuery.h"
#include "declarations/uCHMFrame.h"
#include "declarations/uCHMQuery.h"
#include "declarations/uDeclStatus.h"
#include "lib/RecError.h"
#include "lib/uDataSetLink.h"
#include "lib/uFileUtil.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/text/DateTime.h"
#include "platform/ui/ModalSeam.h"
#include "tests/declarations/DeclClient.h"
#include "tests/declarations/DeclWindowCase.h"
#include "tests/platform/report/PdfTools.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/support/ServerSuite.h"
#include "tests/support/SignedInMainForm.h"

using namespace decltest;
using testsupport::ProcessPosted;

namespace {

// Packs UTF-8 literals into a QStringList for comparing captions, field names and messages.
QStringList Lines(std::initializer_list<const char*> l) {
  QStringList out;
  for (const char* s : l) out << U(s);
  return out;
}

// Turns a calendar date into the TDateTime that the field setters take.
TDateTime Day(int y, int m, int d) { return QDateToDateTime(QDate(y, m, d)); }

// Wraps aChange in Edit and Post, so the assignments in it land on the current record and are
// posted as one change. aChange should only assign fields.
void Set(TServerGenCDS* cds, const std::function<void()>& aChange) {
  cds->Edit();
  aChange();
  cds->Post();
}

// The captions of the groups of an editor's screen, in the order they were made.
void CollectGroups(widgets::LayoutGroup* g, QStringList& out) {
  // Walks depth-first, adding a group's caption before the captions of its subgroups. Groups
  // without a caption are left out, but their children are still visited.
  for (widgets::LayoutElement* e : g->children())
    if (auto* sub = qobject_cast<widgets::LayoutGroup*>(e)) {
      if (!sub->caption().isEmpty()) out << sub->caption();
      CollectGroups(sub, out);
    }
}
// A frame without a layout control yields an empty list.
QStringList Groups(QWidget* frame) {
  QStringList out;
  if (auto* lc = frame->findChild<TevLayOutControl*>()) CollectGroups(lc->Root(), out);
  return out;
}

// The editors of a frame bound to the fields of aCDS, by field name, in the order made.
QList<widgets::Editor*> EditorsOn(QWidget* frame, TServerGenCDS* aCDS) {
  QList<widgets::Editor*> out;
  // Editors are matched to aCDS by comparing their data source with this one.
  widgets::BoundSource* source = EditSourceOf(aCDS->NewDataSource());
  for (QWidget* w : frame->findChildren<QWidget*>())
    if (auto* e = dynamic_cast<widgets::Editor*>(w); e && e->dataSource() == source && e->editorWidget() == w) out << e;
  return out;
}
QStringList FieldsOn(QWidget* frame, TServerGenCDS* aCDS) {
  QStringList out;
  // A field bound twice appears twice. For example, LYEAR shows up in both the drill group and the
  // self-inspection group of a CHM case of kinds 4|8.
  for (widgets::Editor* e : EditorsOn(frame, aCDS)) out << e->dataField();
  return out;
}
// Returns the first editor bound to aField, or nullptr when no editor is bound to it.
widgets::Editor* EditorOf(QWidget* frame, TServerGenCDS* aCDS, const QString& aField) {
  for (widgets::Editor* e : EditorsOn(frame, aCDS))
    if (e->dataField() == aField) return e;
  return nullptr;
}

// Types aText into an editor as an input method commits it, then leaves the editor (its
// value goes to the field).
void TypeText(QLineEdit* aEdit, const QString& aText) {
  // Delivers the text as an input method commit instead of key presses. postEditValue then moves
  // the editor's text into its field, as leaving the editor does.
  QInputMethodEvent ev;
  ev.setCommitString(aText);
  QCoreApplication::sendEvent(aEdit, &ev);
  widgets::Editor::of(aEdit)->postEditValue();
}

// The captions of the buttons an editor shows.
QStringList Buttons(QWidget* frame) {
  QStringList out;
  for (TevButton* b : frame->findChildren<TevButton*>()) out << b->text();
  // Sorted, so the comparisons do not depend on the order in which the buttons were made. The
  // expected lists are written in sorted order.
  out.sort();
  return out;
}

// The text of the dialog a modal request shows (a question or the message box).
QString TextOf(const ui::ModalRequest& r) {
  // Falls back to the request's own text when the dialog has no memo.
  auto* memo = r.dialog ? r.dialog->findChild<TevMemoEdit*>() : nullptr;
  return memo ? memo->text() : r.text;
}

// Answers the next request with aResult and records its text.
ui::ModalHandler Answer(int aResult, QStringList* aSeen) {
  // Keeps the pointer, so the list behind aSeen must outlive the script that holds this handler.
  return [aResult, aSeen](const ui::ModalRequest& r) {
    aSeen->append(TextOf(r));
    return ui::ModalAnswer::of(aResult);
  };
}

// Files of given sizes in a folder of their own.
struct Files {
  QTemporaryDir dir;
  // Writes size bytes of fill, so the content can be checked later, as the 'q' attachment is. The
  // files go away with the temporary folder.
  QString make(const QString& name, qint64 size, char fill = 'x') {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, fill));
    return path;
  }
};

class DeclFrameE2E : public ServerSuite {
 protected:
  void SetUp() override {
    // Each test signs in afresh as kWang, and stops here if the sign-in left no user info.
    form = testsupport::SignIn(*server, kWang);
    ASSERT_TRUE(form->UserInfo);
  }
  void TearDown() override {
    // Drops the main form, then processes posted events, so deferred work finishes before the next
    // test.
    form.reset();
    ProcessPosted();
  }

  TCGMFrame* OpenCGM(int aKind, const QString& aName = U("場所名稱")) {
    // Opens the fire-prevention window, then makes a new case of kind aKind named aName in its own
    // tab. The cast gives nullptr when that tab is not a TCGMFrame.
    form->bbCGMClick();
    return qobject_cast<TCGMFrame*>(OpenNewCase(CGMQuery, aKind, aName));
  }
  TCHMFrame* OpenCHM(int aKind, const QString& aName = U("場所名稱")) {
    form->bbCHMClick();
    return qobject_cast<TCHMFrame*>(OpenNewCase(CHMQuery, aKind, aName));
  }
  // The editor of the demo case named aName (the list shows accepted cases with the box).
  TDeclCaseFrame* OpenDemo(TDeclQuery* w, const QString& aName) {
    // Searches first with the closed box cleared, then ticks it and reloads, because accepted
    // cases are listed only with the box ticked. Returns nullptr when the name is found in neither
    // list.
    w->edIsClosed->setChecked(false);
    w->AcReload->execute();
    if (!w->ListDataSet()->Locate(w->Texts().Prefix + U("NAME"), aName)) {
      w->edIsClosed->setChecked(true);
      w->AcReload->execute();
      if (!w->ListDataSet()->Locate(w->Texts().Prefix + U("NAME"), aName)) return nullptr;
    }
    // AcEdit opens the located row in a tab, and the frame is taken from the page that then
    // becomes active.
    w->AcEdit->execute();
    return CaseFrameOf<TDeclCaseFrame>(w->pcPage->activePage());
  }

  // Everything the fire-prevention checks ask for, stored, with one attachment.
  void CompleteCGM(TCGMFrame* f) {
    // Fills what the fire-prevention checks require: the squad code, the address and the plan date
    // on the case.
    Set(f->cdCGM, [&] {
      f->cdCGM->S203->SetAsString(U("101"));
      f->cdCGM->CGMADDR->SetAsString(U("澄岳市中正區成功街8號"));
      f->cdCGM->FDATE->SetAsDateTime(Day(2024, 3, 1));
    });
    // Fills the manager's appointment date, identity number and name on the nested manager record.
    Set(f->cdCGMMan, [&] {
      f->cdCGMMan->UDATE->SetAsDateTime(Day(2024, 3, 1));
      f->cdCGMMan->UID->SetAsString(U("A123456789"));
      f->cdCGMMan->UNAME->SetAsString(U("李志明"));
    });
    // Fills the drill's year, period and date on the nested drill record.
    Set(f->cdCGMFire2, [&] {
      f->cdCGMFire2->TYEAR->SetAsInteger(2024);
      f->cdCGMFire2->TSEQ->SetAsString(U("上半年"));
      f->cdCGMFire2->TDATE->SetAsDateTime(Day(2024, 4, 1));
    });
    // Stores before uploading. A failed ASSERT here returns from this helper only, though the
    // failure is still recorded for the test.
    ASSERT_EQ(f->AcSaveExecute(nullptr), 0);
    // One 3000-byte file, well under either family's limit, so the checks find an attachment.
    Upload(f->AcAddFiles, files.make(U("平面圖.pdf"), 3000));
  }
  void CompleteCHM(TCHMFrame* f) {
    Set(f->cdCHM, [&] {
      f->cdCHM->S203->SetAsString(U("201"));
      f->cdCHM->CHMADDR->SetAsString(U("澄岳市北辰區自強路120號"));
      f->cdCHM->FDATE->SetAsDateTime(Day(2024, 3, 1));
    });
    Set(f->cdCHMMan, [&] {
      f->cdCHMMan->UDATE->SetAsDateTime(Day(2024, 3, 1));
      f->cdCHMMan->UID->SetAsString(U("B223456789"));
      f->cdCHMMan->UNAME->SetAsString(U("林美華"));
    });
    // The squad name is filled from code 201 once the case record is posted, and is checked before
    // the save.
    EXPECT_EQ(f->cdCHM->S203NAME->AsString(), U("北辰分隊")) << "the squad's name goes with its code";
    ASSERT_EQ(f->AcSaveExecute(nullptr), 0);
    Upload(f->AcAddFiles, files.make(U("計畫書.pdf"), 3000));
  }
  // Runs an editor's "新增" with the picker taking aPaths (and confirming when it holds any);
  // the texts of the messages shown meanwhile.
  QStringList Upload(QAction* aAdd, const QStringList& aPaths) {
    QStringList seen;
    ui::ModalScript script;
    // The first request must be the picker. It is fed every path, then confirmed only if it kept
    // at least one file; otherwise it is cancelled, so nothing is uploaded.
    script.then([&](const ui::ModalRequest& r) {
      auto* picker = dynamic_cast<TFileUploadDialog*>(r.dialog);
      EXPECT_TRUE(picker);
      if (!picker) return ui::ModalAnswer::of(ui::mrCancel);
      // Records the picker's class name and limit in the fixture, so tests can check them once
      // Upload returns.
      picked = picker->metaObject()->className();
      pickerLimit = picker->FMaxFileSize;
      for (const QString& p : aPaths) picker->AddFile(p);
      return ui::ModalAnswer::of(picker->cdFiles->IsEmpty() ? ui::mrCancel : ui::mrOk);
    });
    // Queues one OK answer for each path, which covers a refusal message per file. The texts of
    // those messages are collected in seen.
    for (int i = 0; i < aPaths.size(); ++i) script.then(Answer(ui::mrOk, &seen));
    aAdd->trigger();
    return seen;
  }
  QStringList Upload(QAction* aAdd, const QString& aPath) { return Upload(aAdd, QStringList{aPath}); }

  testsupport::MainFormPtr form;
  Files files;
  QString picked;
  int pickerLimit = 0;
};

// kind is a bit set, so a row can combine groups: 1 | 2 | 4 = 7 shows the manager, plan and drill
// groups together.
struct CGMKindRow {
  const char* label;
  int kind;
  QStringList groups;
  QStringList drill;  // the drill's fields, in the order shown
};

TEST_F(DeclFrameE2E, FirePreventionGroupsFollowTheKinds) {
  // The two captions that every fire-prevention screen starts with.
  const QStringList head = Lines({"申請案件", "案件說明"});
  const CGMKindRow rows[] = {
      {"appointment", 1, head + Lines({"防火管理人", "附件"}), {}},
      {"re-training shows the manager too", 8, head + Lines({"防火管理人", "附件"}), {}},
      {"plan", 2, head + Lines({"消防防護計畫", "附件"}), {}},
      {"plan during construction", 16, head + Lines({"消防防護計畫", "附件"}), {}},
      {"drill results: content, category and head-count", 4, head + Lines({"自衛消防編組訓練", "附件"}),
       Lines({"TYEAR", "TSEQ", "TDATE", "TKIND", "MKIND", "MANS"})},
      {"advance drill: the two support boxes instead", 32, head + Lines({"自衛消防編組訓練", "附件"}),
       Lines({"TYEAR", "TSEQ", "TDATE", "MANSUP", "CARSUP"})},
      {"every group at once", 1 | 2 | 4, head + Lines({"防火管理人", "消防防護計畫", "自衛消防編組訓練", "附件"}),
       Lines({"TYEAR", "TSEQ", "TDATE", "TKIND", "MKIND", "MANS"})},
  };
  for (const CGMKindRow& r : rows) {
    SCOPED_TRACE(r.label);
    TCGMFrame* f = OpenCGM(r.kind);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->CanModify);
    EXPECT_EQ(Groups(f), r.groups);
    EXPECT_EQ(FieldsOn(f, f->cdCGMFire2), r.drill);
    // The car-support box exists only when bit 32 is set.
    EXPECT_EQ(f->edCars != nullptr, (r.kind & 32) != 0);
    // The manager's fields are checked only for kinds that include bit 1.
    if (r.kind & 1) {
      EXPECT_EQ(FieldsOn(f, f->cdCGMMan),
                Lines({"UDATE", "UID", "UNAME", "UJOBS", "PASSDATE", "PASSID", "TDATE", "TOFFICE"}));
    }
    // Sorted captions. A fire-prevention editor offers a submit button of its own.
    EXPECT_EQ(Buttons(f), Lines({"刪除", "新增", "暫存", "查看檔案", "送出申請"}));
  }
}

struct CHMKindRow {
  const char* label;
  int kind;
  QStringList groups;
  QStringList caseFields;  // the case's fields after the head (name, address, holder)
};

TEST_F(DeclFrameE2E, HazardousMaterialsGroupsFollowTheKinds) {
  // The case fields that every hazardous-materials screen starts with. The rows add only what
  // follows them.
  const QStringList head = Lines({"S203", "CHMKINDNAME", "CHMNAME", "CHMADDR", "CHMMAN"});
  const CHMKindRow rows[] = {
      {"supervisor", 1, Lines({"保安監督申請案件", "保安監督人", "附件", "案件說明"}), head + Lines({"CHMMEMO"})},
      {"supervisor re-training", 16, Lines({"保安監督申請案件", "保安監督人", "附件", "案件說明"}), head + Lines({"CHMMEMO"})},
      {"plan", 2, Lines({"保安監督申請案件", "防災計畫", "附件", "案件說明"}), head + Lines({"FDATE", "CHMMEMO"})},
      {"plan during construction", 32, Lines({"保安監督申請案件", "防災計畫", "附件", "案件說明"}),
       head + Lines({"FDATE", "CHMMEMO"})},
      {"drill results", 4, Lines({"保安監督申請案件", "編組訓練", "附件", "案件說明"}),
       head + Lines({"LYEAR", "LSEQ", "TDATE", "CHMMEMO"})},
      {"advance drill", 64, Lines({"保安監督申請案件", "編組訓練", "附件", "案件說明"}),
       head + Lines({"LYEAR", "LSEQ", "TDATE", "CHMMEMO"})},
      {"self-inspection", 8, Lines({"保安監督申請案件", "自主檢查", "附件", "案件說明"}),
       head + Lines({"LYEAR", "LMONTH", "SDATE", "CHMMEMO"})},
      {"drill and self-inspection show the year twice", 4 | 8,
       Lines({"保安監督申請案件", "編組訓練", "自主檢查", "附件", "案件說明"}),
       head + Lines({"LYEAR", "LSEQ", "TDATE", "LYEAR", "LMONTH", "SDATE", "CHMMEMO"})},
  };
  for (const CHMKindRow& r : rows) {
    SCOPED_TRACE(r.label);
    TCHMFrame* f = OpenCHM(r.kind);
    ASSERT_TRUE(f);
    EXPECT_EQ(Groups(f), r.groups);
    EXPECT_EQ(FieldsOn(f, f->cdCHM), r.caseFields);
    // Supervisor rows (bit 1 or 16) also check the nested person's fields.
    if (r.kind & (1 | 16)) {
      EXPECT_EQ(FieldsOn(f, f->cdCHMMan), Lines({"UDATE", "UID", "UNAME", "UJOBS", "TEL", "EMAIL", "PASSDATE", "PASSID"}))
          << "no address";
    }
    EXPECT_EQ(Buttons(f), Lines({"刪除", "存  檔", "新增", "查看檔案"})) << "no submit button";
    // A fixed note sends the user to the list window's apply command instead.
    auto* note = f->findChild<TevLabel*>(U("lbSubmitNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), U("申報案件請使用外部的【案件申請】功能"));
  }
}

TEST_F(DeclFrameE2E, SubmittedReceivedAndAcceptedCasesOpenReadOnlyAndReturnedOnesEditable) {
  struct Row {
    const char* name;
    bool editable;
    const char* squad;  // the read-only squad label
  };
  // Five demo cases per family. The first three open read-only and the last two can still be
  // edited.
  const Row cgm[] = {{"北辰國民小學", false, "分隊:北辰分隊"}, {"湖濱大飯店", false, nullptr},
                     {"南嶺醫院", false, nullptr}, {"西山商場新建工程", true, nullptr},
                     {"澄岳百貨公司", true, nullptr}};
  const Row chm[] = {{"北辰化工廠", false, "分隊:光明分隊"}, {"東湖油料倉儲", false, nullptr},
                     {"南嶺塗料廠", false, nullptr}, {"西山液化石油氣分裝場", true, nullptr},
                     {"澄岳加油站", true, nullptr}};
  form->bbCGMClick();
  form->bbCHMClick();
  // One loop serves both windows, each paired with its own rows.
  for (auto [w, rows] : {std::pair{static_cast<TDeclQuery*>(CGMQuery), cgm}, std::pair{static_cast<TDeclQuery*>(CHMQuery), chm}}) {
    for (int i = 0; i < 5; ++i) {
      const Row& r = rows[i];
      SCOPED_TRACE(r.name);
      auto* f = qobject_cast<TDeclCaseFrame*>(OpenDemo(w, U(r.name)));
      ASSERT_TRUE(f);
      EXPECT_EQ(f->CanModify, r.editable);
      // Read-only: no editor takes input, and the only command is "查看檔案".
      int editable = 0;
      for (QWidget* x : f->findChildren<QWidget*>()) {
        auto* e = dynamic_cast<widgets::Editor*>(x);
        if (!e || e->editorWidget() != x) continue;
        if (auto* t = qobject_cast<QLineEdit*>(x); t && t->isReadOnly()) continue;
        if (auto* m = qobject_cast<widgets::MemoEdit*>(x); m && m->isReadOnly()) continue;
        if (qobject_cast<QLabel*>(x)) continue;
        ++editable;
      }
      if (r.editable) {
        // An editable case shows more than five input editors and more than the one view button.
        EXPECT_GT(editable, 5);
        EXPECT_GT(Buttons(f).size(), 1);
      } else {
        EXPECT_EQ(editable, 0);
        EXPECT_EQ(Buttons(f), Lines({"查看檔案"}));
      }
      if (r.squad) {
        auto* squad = f->findChild<TevLabel*>(U("lbSquad"));
        ASSERT_TRUE(squad);
        EXPECT_EQ(squad->text(), U(r.squad));
      }
    }
  }
}

TEST_F(DeclFrameE2E, YearCombosOfferLastThisAndNextYear) {
  const int y = QDate::currentDate().year();
  const QStringList years{QString::number(y - 1), QString::number(y), QString::number(y + 1)};
  // Lists a combo's entries. An editor that is not a combo gives an empty list, so the comparison
  // fails instead of crashing.
  auto items = [](widgets::Editor* e) {
    QStringList out;
    auto* c = dynamic_cast<QComboBox*>(e);
    for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
    return out;
  };
  TCGMFrame* f = OpenCGM(4);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->GetYearList(), years.join(u','));
  EXPECT_EQ(items(EditorOf(f, f->cdCGMFire2, U("TYEAR"))), years);
  EXPECT_EQ(items(EditorOf(f, f->cdCGMFire2, U("TSEQ"))), Lines({"上半年", "下半年"}));
  EXPECT_EQ(items(EditorOf(f, f->cdCGMFire2, U("TKIND"))), Lines({"滅火訓練", "通報訓練", "避難引導訓練", "綜合演練"}));
  // Kinds 4 | 8 put an LYEAR combo in both the drill group and the self-inspection group.
  TCHMFrame* h = OpenCHM(4 | 8);
  ASSERT_TRUE(h);
  int yearCombos = 0;
  for (widgets::Editor* e : EditorsOn(h, h->cdCHM))
    if (e->dataField() == U("LYEAR")) {
      ++yearCombos;
      EXPECT_EQ(items(e), years);
    }
  EXPECT_EQ(yearCombos, 2);
  EXPECT_EQ(items(EditorOf(h, h->cdCHM, U("LMONTH"))).size(), 12);
  // A year chosen in one combo shows in the other: one field.
  Set(h->cdCHM, [&] { h->cdCHM->LYEAR->SetAsInteger(y + 1); });
  for (widgets::Editor* e : EditorsOn(h, h->cdCHM))
    if (e->dataField() == U("LYEAR")) {
      EXPECT_EQ(dynamic_cast<QComboBox*>(e)->currentText(), QString::number(y + 1));
    }
}

TEST_F(DeclFrameE2E, ASupportBoxTickedAsksAndNoLeavesItsFieldAsItWas) {
  // Kind 32, the advance drill, is the only kind that has the two support boxes.
  TCGMFrame* f = OpenCGM(32);
  ASSERT_TRUE(f && f->edCars && f->edMans);
  // Makes the main form the active window, so the mouse clicks below reach the boxes as a user's
  // would.
  QApplication::setActiveWindow(form.get());
  ProcessPosted();
  QStringList seen;
  auto click = [](QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center()); };
  {
    ui::ModalScript script;
    // Cancelling the question leaves the box unticked and the bound field null.
    script.then(Answer(ui::mrCancel, &seen));
    click(f->edCars);
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(seen, Lines({"已向轄區分隊協調人車支援情形 ?"}));
  EXPECT_FALSE(f->edCars->isChecked());
  EXPECT_TRUE(f->cdCGMFire2->MANSUP->IsNull()) << "the field keeps its value";
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    // Confirming ticks the box, and CARSUP becomes 1.
    click(f->edMans);
  }
  EXPECT_TRUE(f->edMans->isChecked());
  EXPECT_EQ(f->cdCGMFire2->CARSUP->AsInteger(), 1);
  {
    ui::ModalScript script;  // clearing asks nothing
    click(f->edMans);
    EXPECT_TRUE(script.requests().isEmpty());
  }
  // Unticking writes 0 without asking anything.
  EXPECT_EQ(f->cdCGMFire2->CARSUP->AsInteger(), 0);
  // Only the two ticks asked the question.
  EXPECT_EQ(seen.size(), 2);
}

TEST_F(DeclFrameE2E, UploadsAtTheSizeLimitsWithThePickersMessage) {
  struct Row {
    const char* family;
    qint64 limit;
    const char* picker;
  };
  // Fire prevention allows 16 MiB through its own picker. Hazardous materials allows 8 MiB through
  // the generic picker.
  for (const Row& r : {Row{"CGM", 16 * 1048576, "TCGMAttsDialog"}, Row{"CHM", 8 * 1048576, "TFileUploadDialog"}}) {
    SCOPED_TRACE(r.family);
    const bool fire = QString::fromLatin1(r.family) == U("CGM");
    TDeclCaseFrame* f = fire ? static_cast<TDeclCaseFrame*>(OpenCGM(2)) : static_cast<TDeclCaseFrame*>(OpenCHM(2));
    ASSERT_TRUE(f);
    QAction* add = fire ? static_cast<TCGMFrame*>(f)->AcAddFiles : static_cast<TCHMFrame*>(f)->AcAddFiles;
    const QString atLimit = files.make(U("剛好.pdf"), r.limit);
    const QString over = files.make(U("超過.pdf"), r.limit + 1);
    // The file at the limit is kept. The file one byte over draws exactly one refusal message.
    const QStringList seen = Upload(add, {atLimit, over});
    EXPECT_EQ(picked, U(r.picker));
    // The picker holds its limit in megabytes: 16777216 / 1048576 = 16, and 8388608 / 1048576 = 8.
    EXPECT_EQ(pickerLimit, r.limit / 1048576);
    EXPECT_EQ(seen, QStringList{U("檔案:") + over + U("大於上傳限制") + QString::number(r.limit / 1048576) +
                                U("M,取消上傳")});
    // Read back from the server: one attachment of exactly the limit.
    Client c(*server, kWang);
    TBaseGenCDS* atts = nullptr;
    TBaseGenCDS* cds = nullptr;
    if (fire) {
      auto* one = ui::create<TCGMCDSEx>(c.cgm);
      atts = ui::create<TCGMAttsCDSEx>(one, one->qCGMAtts);
      one->ParamCGMID->SetAsString(f->CaseKey());
      cds = one;
    } else {
      auto* one = ui::create<TCHMCDSEx>(c.chm);
      atts = ui::create<TCHMAttsCDS>(one, one->qCHMAtts);
      one->ParamCHMID->SetAsString(f->CaseKey());
      cds = one;
    }
    cds->Open();
    // Exactly one stored row, with the name of the file at the limit and its full byte count.
    ASSERT_EQ(atts->RecordCount(), 1);
    EXPECT_EQ(atts->FieldByName(fire ? U("CGMATTSNAME") : U("CHMATTSNAME"))->AsString(), U("剛好.pdf"));
    EXPECT_EQ(atts->FieldByName(fire ? U("CGMATTSSIZE") : U("CHMFILESIZE"))->AsInteger(), r.limit);
  }
}

TEST_F(DeclFrameE2E, AnAttachmentOpensAsATemporaryFileAndIsDeletedWithTheNextSave) {
  TCHMFrame* f = OpenCHM(1);
  ASSERT_TRUE(f);
  // 40 bytes of 'q', so the opened copy can be compared byte for byte.
  Upload(f->AcAddFiles, files.make(U("說明.txt"), 40, 'q'));
  ASSERT_EQ(f->cdCHMAtts->RecordCount(), 1);
  {
    ui::ModalScript script;
    QString opened;
    // Opening a file arrives as a ShellOpen request that carries the path in its text. A default
    // answer lets the call return.
    script.then([&](const ui::ModalRequest& r) {
      EXPECT_EQ(r.kind, ui::ModalRequest::Kind::ShellOpen);
      opened = r.text;
      return ui::ModalAnswer();
    });
    // updateAll refreshes the actions' enabled state before it is checked.
    ui::Action::updateAll();
    ASSERT_TRUE(f->AcViewFile->isEnabled());
    f->AcViewFile->trigger();
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << opened.toStdString();
    EXPECT_EQ(file.readAll(), QByteArray(40, 'q'));
    EXPECT_TRUE(opened.endsWith(U("/說明.txt")));
    // The dataset that fetched the blob is closed again once the file is written.
    EXPECT_FALSE(f->cdCHMFiles->Active());
  }
  {
    ui::ModalScript script;
    QStringList seen;
    script.then(Answer(ui::mrOk, &seen));
    // Deleting asks for confirmation first.
    f->AcDelete->trigger();
    EXPECT_EQ(seen, Lines({"刪除本筆資料 ?"}));
  }
  EXPECT_TRUE(f->cdCHMAtts->IsEmpty());
  ui::Action::updateAll();
  EXPECT_FALSE(f->AcViewFile->isEnabled());
  EXPECT_TRUE(f->AcSave->isEnabled()) << "the deletion waits for the save";
  // Until the save, the server still holds the row: 1 before the save and 0 after.
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CHMATTS WHERE CHMID = ?"), f->CaseKey()), 1);
  f->AcSave->trigger();
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CHMATTS WHERE CHMID = ?"), f->CaseKey()), 0);
  ui::Action::updateAll();
  EXPECT_FALSE(f->AcSave->isEnabled());
}

TEST_F(DeclFrameE2E, EverySubmitCheckMessageInOrderClosedByTheFixLine) {
  // From the fire-prevention editor: the case as the editor holds it.
  TCGMFrame* f = OpenCGM(1 | 2 | 4);
  ASSERT_TRUE(f);
  QStringList seen;
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    // Submitting a blank case gives one message. Each failed check is a line of it, and the
    // closing line comes last.
    f->AcSubmit->trigger();
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].split(u'\n'),
            Lines({"未輸入申請分隊", "未輸入場所地址", "未輸入任用日期", "未輸入身分證號", "未輸入姓名",
                   "未輸入防護計畫書製定日期", "未輸入年度", "未輸入期別", "未輸入組訓日期", "未有任何上傳附件",
                   "請修正資料後再申請"}));
  ProcessPosted();
  // The list page plus the editor's tab.
  EXPECT_EQ(CGMQuery->pcPage->pageCount(), 2) << "the tab stays";

  // From the hazardous-materials list: the case as the server holds it.
  TCHMFrame* h = OpenCHM(1 | 2 | 4 | 8);
  ASSERT_TRUE(h);
  const QString key = h->CaseKey();
  // Goes back to the list page and selects the new case, so AcApply acts on it.
  CHMQuery->pcPage->setActivePage(CHMQuery->pcPage->page(0));
  ASSERT_TRUE(CHMQuery->ListDataSet()->Locate(U("CHMID"), key));
  seen.clear();
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    ui::Action::updateAll();
    ASSERT_TRUE(CHMQuery->AcApply->isEnabled());
    CHMQuery->AcApply->trigger();
  }
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].split(u'\n'),
            Lines({"未輸入申請分隊", "未輸入場所地址", "未輸入任用日期", "未輸入身分證號", "未輸入姓名", "未輸入計畫日期",
                   "未輸入申請年度", "未輸入期別", "未輸入組訓日期", "未輸入月份", "未輸入自主檢查", "未有任何上傳附件",
                   "請修正資料後再申請"}));
  // The refused case keeps its editing status.
  EXPECT_EQ(CHMQuery->ListField(U("STATUS"))->AsString(), decl::kStatusEditing);
}

TEST_F(DeclFrameE2E, ACaseSubmittedFromItsEditorIsStoredItsTabClosesAndItsReceiptPrints) {
  TCGMFrame* f = OpenCGM(1 | 2 | 4);
  ASSERT_TRUE(f);
  const QString key = f->CaseKey();
  // The place name typed into its editor, the rest filled in and stored.
  auto* name = dynamic_cast<QLineEdit*>(EditorOf(f, f->cdCGM, U("CGMNAME")));
  ASSERT_TRUE(name);
  name->setFocus();
  name->selectAll();
  TypeText(name, U("澄岳影城"));
  CompleteCGM(f);
  EXPECT_EQ(f->cdCGM->CGMNAME->AsString(), U("澄岳影城"));

  QStringList seen;
  // Leaves one second of slack below, so a stored time within the same second still falls inside
  // the window.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    f->AcSubmit->trigger();
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_EQ(seen, Lines({"確認正式申請本案件"}));
  ProcessPosted();
  // Submitting closes the editor's tab and returns to the list page.
  EXPECT_EQ(CGMQuery->pcPage->pageCount(), 1) << "the window closed the tab";
  EXPECT_EQ(CGMQuery->pcPage->activePageIndex(), 0);
  ASSERT_TRUE(CGMQuery->ListDataSet()->Locate(U("CGMID"), key));
  EXPECT_EQ(CGMQuery->cdCGMList->CGMSTATUS->AsString(), decl::kStatusApplied);

  // Read back with a connection of another client.
  Client c(*server, kWang);
  // This list's SQL parameter leaves out accepted cases, so the newly applied case must be in it.
  auto* list = ui::create<TCGMListCDS>(c.cgm);
  list->AddSqlParam(U("M.CGMSTATUS <> '已受理'"));
  list->Open();
  ASSERT_TRUE(list->Locate(U("CGMID"), key));
  EXPECT_EQ(list->CGMSTATUS->AsString(), decl::kStatusApplied);
  EXPECT_EQ(list->CGMNAME->AsString(), U("澄岳影城"));
  const QDateTime applied = DateTimeToQDateTime(list->CGADATE->AsDateTime());
  EXPECT_GE(applied, before);
  EXPECT_LE(applied, after);

  // The bureau accepts it; the list shows it with the box ticked, and its receipt prints.
  const AdminRun r = Admin(*server, {U("cgm"), U("accept"), key});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // Accepted cases appear only with the box ticked.
  CGMQuery->edIsClosed->setChecked(true);
  CGMQuery->AcReload->trigger();
  ASSERT_TRUE(CGMQuery->ListDataSet()->Locate(U("CGMID"), key));
  EXPECT_EQ(CGMQuery->cdCGMList->CGMSTATUS->AsString(), decl::kStatusAccepted);
  const QString printed = files.dir.filePath(U("receipt.pdf"));
  {
    ui::ModalScript script;
    // The first request is the preview window. Printing from it raises a second request for the
    // printer, which is routed to a PDF file.
    script.then([](const ui::ModalRequest& q) {
      auto* w = dynamic_cast<report::PreviewWindow*>(q.dialog);
      EXPECT_TRUE(w);
      if (w) {
        EXPECT_TRUE(w->print());
      }
      return ui::ModalAnswer::of(ui::mrClose);
    });
    script.then([printed](const ui::ModalRequest& q) {
      q.printer->setOutputFormat(QPrinter::PdfFormat);
      q.printer->setOutputFileName(printed);
      return ui::ModalAnswer::of(ui::mrOk);
    });
    ui::Action::updateAll();
    ASSERT_TRUE(CGMQuery->AcReceipt->isEnabled());
    CGMQuery->AcReceipt->trigger();
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  // The receipt is checked through the text extracted from the printed PDF.
  const QString text = pdftools::text(printed, false);
  EXPECT_TRUE(text.contains(U("澄岳影城"))) << text.toStdString();
  EXPECT_TRUE(text.contains(U("李志明")));
  EXPECT_TRUE(text.contains(U("編號：")));
}

TEST_F(DeclFrameE2E, ASubmissionTheServerRefusesKeepsTheTabAndTheCaseAsItWas) {
  TCGMFrame* f = OpenCGM(2);
  ASSERT_TRUE(f);
  const QString key = f->CaseKey();
  // The case is complete and stored, so the checks pass and only the server refuses.
  CompleteCGM(f);
  // Another client changes the case after the editor read it: the editor's row is stale.
  {
    Client c(*server, kWang);
    auto* other = ui::create<TCGMCDS>(c.cgm);
    other->ParamCGMID->SetAsString(key);
    other->Open();
    // Changes the address from another connection and stores it, so the editor's copy of the row
    // no longer matches the server's.
    Set(other, [&] { other->CGMADDR->SetAsString(U("澄岳市中正區成功街10號")); });
    ASSERT_EQ(other->ApplyUpdates(0), 0);
  }
  QStringList seen;
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));  // the confirmation
    // The refused update opens the reconcile dialog, which is left with cancel.
    script.then([&](const ui::ModalRequest& r) {  // the reconcile dialog: leave it
      EXPECT_TRUE(dynamic_cast<TReconcileErrorForm*>(r.dialog));
      return ui::ModalAnswer::of(ui::mrCancel);
    });
    f->AcSubmit->trigger();
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(seen, Lines({"確認正式申請本案件"}));
  ProcessPosted();
  EXPECT_EQ(CGMQuery->pcPage->pageCount(), 2) << "the tab stays open";
  EXPECT_EQ(CaseFrameOf<TDeclCaseFrame>(CGMQuery->pcPage->page(1)), f);
  // The status and the application date stay as they were before the submit.
  EXPECT_EQ(f->cdCGM->CGMSTATUS->AsString(), decl::kStatusEditing);
  EXPECT_TRUE(f->cdCGM->CGADATE->IsNull());
  EXPECT_EQ(f->cdCGM->ChangeCount(), 0) << "no submission waits for a later save";
  // The server still holds the case in editing status.
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CGM WHERE CGMID = ? AND CGMSTATUS = '編輯中'"), key), 1);
}

TEST_F(DeclFrameE2E, TheListsSubmissionStoresAnOpenEditorsChangesFirstAndClosesItsTab) {
  TCHMFrame* f = OpenCHM(1 | 2);
  ASSERT_TRUE(f);
  const QString key = f->CaseKey();
  CompleteCHM(f);
  // An incomplete case: the checks refuse; the editor's pending change is stored and its tab
  // stays for the corrections.
  Set(f->cdCHM, [&] {
    f->cdCHM->CHMMEMO->SetAsString(U("分頁中尚未存檔"));
    f->cdCHM->FDATE->Clear();
  });
  CHMQuery->pcPage->setActivePage(CHMQuery->pcPage->page(0));
  ASSERT_TRUE(CHMQuery->ListDataSet()->Locate(U("CHMID"), key));
  QStringList seen;
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    // Applying from the list stores the editor's changes first. The checks then find only the
    // missing plan date.
    CHMQuery->AcApply->trigger();
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(seen, Lines({"未輸入計畫日期\n請修正資料後再申請"}));
  EXPECT_EQ(CHMQuery->pcPage->pageCount(), 2);
  EXPECT_FALSE(f->cdCHM->CheckCanApply()) << "the editor's changes were stored first";
  // The memo typed in the tab reached the server even though the submission was refused.
  EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM CHM WHERE CHMID = ? AND CHMMEMO = '分頁中尚未存檔'"), key), 1);

  // Complete now, with a pending change again: stored, submitted, and the tab is gone, so no
  // editor is left to store over the submitted case.
  Set(f->cdCHM, [&] {
    f->cdCHM->FDATE->SetAsDateTime(Day(2024, 5, 5));
    f->cdCHM->CHMMEMO->SetAsString(U("送出前的最後修改"));
  });
  ASSERT_TRUE(CHMQuery->ListDataSet()->Locate(U("CHMID"), key));
  seen.clear();
  {
    ui::ModalScript script;
    script.then(Answer(ui::mrOk, &seen));
    CHMQuery->AcApply->trigger();
    EXPECT_TRUE(script.unexpected().isEmpty());
  }
  EXPECT_EQ(seen, Lines({"確認正式申請本案件"}));
  ProcessPosted();
  // A successful submission closes the case's tab, and no tab for the key remains.
  EXPECT_EQ(CHMQuery->pcPage->pageCount(), 1);
  EXPECT_EQ(FindCaseTab<TDeclCaseFrame>(CHMQuery->pcPage, key), nullptr);
  // The server holds both the applied status and the last memo, so the pending change was stored
  // before the submission.
  EXPECT_EQ(CountRows(*server,
                      U("SELECT COUNT(*) FROM CHM WHERE CHMID = ? AND CHMSTATUS = '申請中' AND CHMMEMO = '送出前的最後修改'"),
                      key),
            1);
  ASSERT_TRUE(CHMQuery->ListDataSet()->Locate(U("CHMID"), key));
  EXPECT_EQ(CHMQuery->cdCHMList->CHMSTATUS->AsString(), decl::kStatusApplied);
}

// The case name typed and the editor closed at once, as the user does it (the input method
// commits the text; a tab's close button takes no focus, so the editor still holds it): the
// tab asks its family's question and stores on yes; the window stores without asking.
TEST_F(DeclFrameE2E, ANameStillBeingTypedIsStoredWhenItsTabOrWindowCloses) {
  const struct {
    const char* name;
    bool fire;
    bool tab;
    QStringList asked;
  } rows[] = {
      {"fire prevention, the tab", true, true, Lines({"資料未上傳, 是否上傳"})},
      {"hazardous materials, the tab", false, true, Lines({"資料未存檔, 是否存檔"})},
      {"fire prevention, the window", true, false, {}},
      {"hazardous materials, the window", false, false, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TDeclCaseFrame* f = r.fire ? static_cast<TDeclCaseFrame*>(OpenCGM(1)) : static_cast<TDeclCaseFrame*>(OpenCHM(1));
    ASSERT_TRUE(f);
    TDeclQuery* w = r.fire ? static_cast<TDeclQuery*>(CGMQuery) : static_cast<TDeclQuery*>(CHMQuery);
    const QString key = f->CaseKey();
    // Each row's name differs by the first four letters of its label.
    const QString typed = U("打字後直接關閉") + QString::fromLatin1(r.name).left(4);
    auto* edit = dynamic_cast<QLineEdit*>(EditorOf(f, f->CaseDataSet(), w->Texts().Prefix + U("NAME")));
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->selectAll();
    // Commits the text without leaving the editor, so the field has not yet received it.
    QInputMethodEvent ev;
    ev.setCommitString(typed);
    QCoreApplication::sendEvent(edit, &ev);
    QStringList seen;
    {
      ui::ModalScript script;
      script.then(Answer(ui::mrOk, &seen));
      if (r.tab) {
        QToolButton* close = nullptr;
        // The close button is found by its orlimClose property among the visible tool buttons. The
        // last one found is clicked.
        for (QToolButton* b : w->pcPage->findChildren<QToolButton*>())
          if (b->property("orlimClose").toBool() && !b->isHidden()) close = b;
        ASSERT_TRUE(close);
        QTest::mouseClick(close, Qt::LeftButton);
      } else {
        EXPECT_TRUE(w->Close());
      }
      ProcessPosted();
    }
    EXPECT_EQ(seen, r.asked);
    // %1 fills the table and both column prefixes: for CGM the query reads FROM CGM WHERE CGMID =
    // ? AND CGMNAME = the typed name.
    EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM %1 WHERE %1ID = ? AND %1NAME = '%2'").arg(w->Texts().Prefix, typed),
                        key),
              1);
  }
}

// Every tab counts, not only the first or the last: names typed in two tabs are both stored
// when the window closes (fire prevention) and at the program's end (hazardous materials).
TEST_F(DeclFrameE2E, EveryTabsTypedNameIsStoredWhenTheWindowOrTheProgramEnds) {
  // Fire prevention ends by closing its window. Hazardous materials ends by destroying the main
  // form, as at the program's end.
  for (const bool fire : {true, false}) {
    SCOPED_TRACE(fire ? "fire prevention, the window's close" : "hazardous materials, the program's end");
    QStringList keys;
    for (int i = 1; i <= 2; ++i) {
      TDeclCaseFrame* f = fire ? static_cast<TDeclCaseFrame*>(OpenCGM(1)) : static_cast<TDeclCaseFrame*>(OpenCHM(1));
      ASSERT_TRUE(f);
      TDeclQuery* w = fire ? static_cast<TDeclQuery*>(CGMQuery) : static_cast<TDeclQuery*>(CHMQuery);
      auto* edit = dynamic_cast<QLineEdit*>(EditorOf(f, f->CaseDataSet(), w->Texts().Prefix + U("NAME")));
      ASSERT_TRUE(edit);
      edit->setFocus();
      edit->selectAll();
      QInputMethodEvent ev;
      // Each tab gets its own name, "…1" and "…2", so both can be found separately afterwards.
      ev.setCommitString(U("兩個分頁之%1").arg(i));
      QCoreApplication::sendEvent(edit, &ev);
      keys << f->CaseKey();
    }
    const QString prefix = fire ? U("CGM") : U("CHM");
    {
      ui::ModalScript script;  // nothing is asked
      if (fire)
        EXPECT_TRUE(CGMQuery->Close());
      else
        form.reset();
      ProcessPosted();
      EXPECT_TRUE(script.requests().isEmpty());
    }
    for (int i = 1; i <= 2; ++i)
      EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM %1 WHERE %1ID = ? AND %1NAME = '%2'").arg(prefix, U("兩個分頁之%1").arg(i)),
                          keys[i - 1]),
                1)
          << i;
  }
}

// A date typed key by key into an empty date editor, as a user types it ("防護計畫書製定日期"
// was the one seen): the first key offers saving, and the saved date is the one typed, read
// back from the server; the case's own dates and a nested record's alike.
TEST_F(DeclFrameE2E, ADateTypedKeyByKeyIsSavedAndReadBack) {
  const struct {
    const char* name;
    bool fire;
    const char* table;  // where the date is stored
    const char* field;
    const char* typed;
  } rows[] = {
      {"fire prevention, the plan's date", true, "CGM", "FDATE", "20261213"},
      {"fire prevention, the manager's appointment", true, "CGMMAN", "UDATE", "2026/12/14"},
      {"hazardous materials, the plan's date", false, "CHM", "FDATE", "2026/12/15"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TDeclCaseFrame* f = r.fire ? static_cast<TDeclCaseFrame*>(OpenCGM(1 | 2)) : static_cast<TDeclCaseFrame*>(OpenCHM(2));
    ASSERT_TRUE(f);
    TServerGenCDS* cds = f->CaseDataSet();
    // Rows for a MAN table take the nested manager dataset instead of the case's.
    if (QByteArray(r.table).endsWith("MAN"))
      cds = r.fire ? static_cast<TServerGenCDS*>(static_cast<TCGMFrame*>(f)->cdCGMMan)
                   : static_cast<TServerGenCDS*>(static_cast<TCHMFrame*>(f)->cdCHMMan);
    QAction* save = r.fire ? static_cast<TCGMFrame*>(f)->AcSave : static_cast<TCHMFrame*>(f)->AcSave;
    auto* date = dynamic_cast<widgets::DateEdit*>(EditorOf(f, cds, U(r.field)));
    ASSERT_TRUE(date);
    // The date starts empty, and nothing is pending to save.
    ASSERT_TRUE(date->isNull());
    ui::Action::updateAll();
    ASSERT_FALSE(save->isEnabled());
    date->setFocus();
    const QString typed = QString::fromLatin1(r.typed);
    // Only the first key is typed here, to show that it alone makes the case pending.
    QTest::keyClicks(date, typed.left(1));
    ui::Action::updateAll();
    EXPECT_TRUE(save->isEnabled()) << "the first key is a change";
    QTest::keyClicks(date, typed.mid(1));
    // "暫存" clicked: the editor is left, its date goes to the field, the case is saved.
    auto* button = f->findChildren<TevButton*>().value(0);
    for (TevButton* b : f->findChildren<TevButton*>())
      if (b->text() == save->text()) button = b;
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ui::Action::updateAll();
    EXPECT_FALSE(save->isEnabled());
    // Builds the ISO form: "2026/12/14" loses its slashes to become "20261214", then is cut into
    // "2026-12-14"; "20261213" gives "2026-12-13".
    const QString day = QString::fromLatin1(r.typed).remove(QLatin1Char('/'));
    const QString iso = day.left(4) + QLatin1Char('-') + day.mid(4, 2) + QLatin1Char('-') + day.mid(6, 2);
    const QString prefix = r.fire ? U("CGM") : U("CHM");
    // Compares the first ten characters, so a time part stored after the date does not matter.
    EXPECT_EQ(CountRows(*server,
                        U("SELECT COUNT(*) FROM %1 WHERE %2ID = ? AND substr(%3, 1, 10) = '%4'")
                            .arg(QString::fromLatin1(r.table), prefix, QString::fromLatin1(r.field), iso),
                        f->CaseKey()),
              1);
    EXPECT_EQ(date->text(), QString(iso).replace(QLatin1Char('-'), QLatin1Char('/'))) << "shown as the system writes dates";
  }
}

TEST_F(DeclFrameE2E, SavingIsOfferedOnlyWithPendingChanges) {
  for (bool fire : {true, false}) {
    SCOPED_TRACE(fire ? "fire prevention" : "hazardous materials");
    TDeclCaseFrame* f = fire ? static_cast<TDeclCaseFrame*>(OpenCGM(1)) : static_cast<TDeclCaseFrame*>(OpenCHM(1));
    ASSERT_TRUE(f);
    QAction* save = fire ? static_cast<TCGMFrame*>(f)->AcSave : static_cast<TCHMFrame*>(f)->AcSave;
    // The nested manager record of either family.
    TServerGenCDS* man = fire ? static_cast<TServerGenCDS*>(static_cast<TCGMFrame*>(f)->cdCGMMan)
                              : static_cast<TServerGenCDS*>(static_cast<TCHMFrame*>(f)->cdCHMMan);
    ui::Action::updateAll();
    EXPECT_FALSE(save->isEnabled());
    // Typing into the manager's identity number is a pending change of the nested record.
    auto* uid = dynamic_cast<QLineEdit*>(EditorOf(f, man, U("UID")));
    ASSERT_TRUE(uid);
    uid->setFocus();
    TypeText(uid, U("C123456789"));
    ui::Action::updateAll();
    EXPECT_TRUE(save->isEnabled());
    // Triggering save stores the change and disables saving again.
    save->trigger();
    ui::Action::updateAll();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(CountRows(*server, U("SELECT COUNT(*) FROM %1MAN WHERE %1ID = ? AND UID = 'C123456789'")
                                     .arg(fire ? U("CGM") : U("CHM")),
                        f->CaseKey()),
              1);
  }
}

}  // namespace
