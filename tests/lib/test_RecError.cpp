// The reconcile dialog over reconcile data sets made here: columns and actions by the kind
// of change and the current values, the two filters, the texts of each action, typed
// corrections (checked against the field's type), and the answers of every way out.
#include "lib/RecError.h"

#include "platform/data/ReconcileDataSet.h"
#include "platform/text/DateTime.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/data/TestData.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace data;
using namespace testdata;

namespace {

// Reads each literal as UTF-8, the encoding the non-ASCII texts in these tests are written in.
QString U(const char* s) { return QString::fromUtf8(s); }

// The text a new-value or current-value cell shows when that column has nothing for the field, as
// the expectations below use it.
const QString kUnchanged = U("<未異動>");

// The columns of the refused rows: a key, text, a number, a date, a memo, bytes, a
// read-only text and nested rows.
QList<TFieldDef> Defs() {
  // CODE is made read-only here, so it appears in the grid but never accepts a correction, as the
  // corrections test checks.
  TFieldDef ro = Def(U("CODE"), TFieldType::ftString, 4);
  ro.Flags |= pfReadOnly;
  // The order of these definitions must match Col, because the tests index value lists and
  // unfiltered grid rows by Col.
  return {Def(U("ID"), TFieldType::ftString, 38, pfInKey | pfInWhere | pfInUpdate),
          Def(U("NAME"), TFieldType::ftString, 10),
          Def(U("QTY"), TFieldType::ftInteger),
          Def(U("ADATE"), TFieldType::ftDateTime),
          Def(U("MEMO"), TFieldType::ftMemo),
          Def(U("PHOTO"), TFieldType::ftBlob),
          ro,
          Nested(U("qDetail"), {Def(U("X"), TFieldType::ftInteger)})};
}

// cCount (8) sizes the value lists and the Assigned bits in Refused::make.
enum Col { cID, cNAME, cQTY, cADATE, cMEMO, cPHOTO, cCODE, cDETAIL, cCount };

// Holds one old value per column in Col order. The date shows as 2023/11/24 in the grid, and the
// null nested value shows as the placeholder the first test expects.
const QList<QVariant> kOld{U("{1}"), U("原名"), 1LL, EncodeDate(2023, 11, 24), U("舊備註"),
                           QByteArray("old"), U("A1"), QVariant()};

// A refused row; assigned: the columns the client sent, with their new values.
struct Refused {
  TUpdateKind kind = TUpdateKind::ukModify;
  // Keyed by Col; each entry sets that column's new value and its Assigned bit.
  QMap<int, QVariant> sent;
  QList<QVariant> current;  // empty: the server sent none
  std::unique_ptr<TReconcileDataSet> rds;
  std::unique_ptr<TClientDataSet> labels;

  // Builds the reconcile data set for this row. The data set and its label source are kept in the
  // struct, so the returned pointer stays valid while the Refused lives and make() is not called
  // again.
  TReconcileDataSet* make() {
    TDeltaRow row;
    row.Kind = kind;
    // An insertion has no old values, so all cCount entries are null.
    row.OldValues = kind == TUpdateKind::ukInsert ? QList<QVariant>(cCount) : kOld;
    row.NewValues = QList<QVariant>(cCount);
    row.Assigned = QBitArray(cCount);
    // shown is the record as the client had it: the old values overlaid with what it sent, so NAME
    // shows the sent name rather than the old one.
    QList<QVariant> shown = row.OldValues;
    for (auto it = sent.begin(); it != sent.end(); ++it) {
      row.NewValues[it.key()] = it.value();
      row.Assigned.setBit(it.key());
      shown[it.key()] = it.value();
    }
    // A data set that shows the level gives the labels.
    labels = std::make_unique<TClientDataSet>();
    // Every column gets a field in labels, but only NAME and QTY get display labels. The grid
    // therefore shows the others by field name, for example ADATE and PHOTO.
    for (const TFieldDef& d : Defs()) {
      TField* f = CreateField(d, labels.get());
      f->SetDataSet(labels.get());
    }
    labels->FieldByName(U("NAME"))->SetDisplayLabel(U("名稱"));
    labels->FieldByName(U("QTY"))->SetDisplayLabel(U("數量"));
    // A deletion sends nothing, so it is shown with its old values. When current is empty, the
    // conflicts filter is disabled, as the insertion test shows.
    rds = std::make_unique<TReconcileDataSet>(U("cdCase"), Defs(), labels.get(), kind,
                                              kind == TUpdateKind::ukDelete ? kOld : shown, row, current);
    return rds.get();
  }
};

// What the script saw of the dialog.
struct Seen {
  QString caption, updateType, message;
  QStringList actions;
  QStringList headers;
  QList<QStringList> rows;  // the grid rows under the headers
  bool conflictsEnabled = false, conflictsChecked = false, changedEnabled = false, changedChecked = false;
};

// Grid row 0 holds the headers, so data rows start at 1. Cell takes the column first, then the
// row.
QList<QStringList> Rows(const TReconcileErrorForm& f) {
  QList<QStringList> out;
  for (int r = 1; r < f.UpdateData->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < f.UpdateData->columnCount(); ++c) cells << f.Cell(c, r);
    out << cells;
  }
  return out;
}

// Copies everything the tests check while the dialog is up, so each state can be compared after
// the dialog has been answered.
Seen Look(const TReconcileErrorForm& f) {
  Seen s;
  s.caption = f.windowTitle();
  s.updateType = f.UpdateType->text();
  s.message = f.ErrorMsg->toPlainText();
  for (TReconcileAction a : f.Actions()) s.actions << ReconcileActionText(a);
  for (int c = 0; c < f.UpdateData->columnCount(); ++c) s.headers << f.Cell(c, 0);
  s.rows = Rows(f);
  s.conflictsEnabled = f.ConflictsOnly->isEnabled();
  s.conflictsChecked = f.ConflictsOnly->isChecked();
  s.changedEnabled = f.ChangedOnly->isEnabled();
  s.changedChecked = f.ChangedOnly->isChecked();
  return s;
}

// Null if the dialog shown is not a reconcile form; callers dereference it, so the first scripted
// dialog must be this form.
TReconcileErrorForm* Form(const ui::ModalRequest& r) { return dynamic_cast<TReconcileErrorForm*>(r.dialog); }

// Shows the dialog for the row; inspect runs while it is up and gives the answer.
TReconcileAction Ask(TReconcileDataSet* rds, const std::function<ui::ModalAnswer(TReconcileErrorForm&)>& inspect,
                     const QString& context = QString()) {
  ui::ModalScript script;
  // A single step: the first dialog shown is handed to inspect, and the script answers with what
  // inspect returns.
  script.then([&](const ui::ModalRequest& r) { return inspect(*Form(r)); });
  EReconcileError error(U("資料已被修改"), 7, context);
  const TReconcileAction a = AskReconcileAction(rds, rds->UpdateKind(), error);
  // Fails the test if a dialog appeared that the script had no step for.
  EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(QLatin1Char(',')).toStdString();
  return a;
}

}  // namespace

TEST(ReconcileDialog, AModificationWithCurrentValues) {
  // The client sent NAME, QTY and PHOTO. The server's current values differ from the old ones only
  // in NAME and PHOTO.
  Refused row;
  row.sent = {{cNAME, U("我的名")}, {cQTY, 5LL}, {cPHOTO, QByteArray("new")}};
  row.current = kOld;
  row.current[cNAME] = U("他人名");
  row.current[cPHOTO] = QByteArray("theirs");
  TReconcileDataSet* rds = row.make();
  Seen first, all, changed, cancel, refresh, merge, correct;
  const TReconcileAction a = Ask(
      rds,
      [&](TReconcileErrorForm& f) {
        first = Look(f);
        // With both filters off, all eight columns show, one grid row each in Col order, so
        // all.rows can be indexed by Col.
        f.ConflictsOnly->setChecked(false);
        all = Look(f);
        // Changed-only then keeps just the columns whose Assigned bit is set.
        f.ChangedOnly->setChecked(true);
        changed = Look(f);
        // Each action changes only what the value columns show, so one open dialog can be examined
        // under all four actions.
        f.SelectAction(raCancel);
        cancel = Look(f);
        f.SelectAction(raRefresh);
        refresh = Look(f);
        f.SelectAction(raMerge);
        merge = Look(f);
        f.SelectAction(raCorrect);
        correct = Look(f);
        return ui::ModalAnswer::of(ui::mrOk);
      },
      U("第 1 筆"));
  EXPECT_EQ(first.caption, U("上傳失敗 - cdCase"));
  EXPECT_EQ(first.updateType, U("修改"));
  EXPECT_EQ(first.message, U("資料已被修改\n第 1 筆"));
  // The columns are the field name, the value sent, the server's current value and the old value.
  EXPECT_EQ(first.headers, QStringList({U("欄位名稱"), U("修改 值"), U("異動值"), U("原始值")}));
  EXPECT_EQ(first.actions, QStringList({U("略過"), U("取消"), U("正確"), U("重讀"), U("合併")}));
  // Conflicts-only starts checked when the server sent current values.
  EXPECT_TRUE(first.conflictsEnabled && first.conflictsChecked);
  EXPECT_TRUE(first.changedEnabled);
  EXPECT_FALSE(first.changedChecked);
  // Only the fields whose current value the server sent (skip is selected).
  EXPECT_EQ(first.rows, QList<QStringList>({{U("名稱"), U("我的名"), U("他人名"), U("原名")},
                                            {U("PHOTO"), U("(2進位檔案)"), U("(2進位檔案)"), U("(2進位檔案)")}}));
  ASSERT_EQ(all.rows.size(), 8);
  // QTY was sent as 5, but the server still holds the old 1. A current value equal to the old one
  // shows the marker.
  EXPECT_EQ(all.rows[cQTY], QStringList({U("數量"), U("5"), kUnchanged, U("1")}));
  EXPECT_EQ(all.rows[cADATE], QStringList({U("ADATE"), kUnchanged, kUnchanged, U("2023/11/24")}));
  EXPECT_EQ(all.rows[cMEMO], QStringList({U("MEMO"), kUnchanged, kUnchanged, U("舊備註")}));
  EXPECT_EQ(all.rows[cDETAIL], QStringList({U("qDetail"), kUnchanged, kUnchanged, U("(ADT)")}));
  EXPECT_EQ(changed.rows.size(), 3);  // NAME, QTY, PHOTO
  // Under cancel, no row shows a sent value.
  for (const QStringList& r : cancel.rows) EXPECT_EQ(r[1], kUnchanged);
  // Refresh drops the sent value and puts the server's value in the old-value column. Merge below
  // keeps the sent value and also takes the server's value.
  EXPECT_EQ(refresh.rows[0], QStringList({U("名稱"), kUnchanged, U("他人名"), U("他人名")}));
  EXPECT_EQ(refresh.rows[1], QStringList({U("數量"), kUnchanged, kUnchanged, U("1")}));
  EXPECT_EQ(merge.rows[0], QStringList({U("名稱"), U("我的名"), U("他人名"), U("他人名")}));
  EXPECT_EQ(correct.rows[0], QStringList({U("名稱"), U("我的名"), U("他人名"), U("原名")}));
  // The answer is the action selected when OK is given, here the last one chosen.
  EXPECT_EQ(a, raCorrect);
  // The dialog returns correct, but nothing was typed, so no corrections were recorded.
  EXPECT_TRUE(rds->Corrections().isEmpty());  // nothing typed, nothing written
}

TEST(ReconcileDialog, AnInsertionWithoutCurrentValuesAndADeletion) {
  Refused ins;
  ins.kind = TUpdateKind::ukInsert;
  ins.sent = {{cID, U("{9}")}, {cNAME, U("新案")}};
  Seen s;
  EXPECT_EQ(Ask(ins.make(),
                [&](TReconcileErrorForm& f) {
                  s = Look(f);
                  return ui::ModalAnswer::of(ui::mrOk);
                }),
            raSkip);
  EXPECT_EQ(s.updateType, U("新增"));
  // An insertion has no current-value or old-value column.
  EXPECT_EQ(s.headers, QStringList({U("欄位名稱"), U("新增 值")}));
  EXPECT_EQ(s.actions, QStringList({U("略過"), U("取消"), U("正確")}));
  // No current values were sent, so the conflicts filter is off and unavailable, and all eight
  // rows show.
  EXPECT_FALSE(s.conflictsEnabled || s.conflictsChecked);
  EXPECT_TRUE(s.changedEnabled);
  EXPECT_EQ(s.rows.size(), 8);
  EXPECT_EQ(s.rows[cNAME], QStringList({U("名稱"), U("新案")}));

  Refused del;
  del.kind = TUpdateKind::ukDelete;
  bool anyEditable = true;
  EXPECT_EQ(Ask(del.make(),
                [&](TReconcileErrorForm& f) {
                  // Even with correct chosen, no cell of a deletion can be edited.
                  f.SelectAction(raCorrect);
                  s = Look(f);
                  anyEditable = false;
                  for (int r = 1; r < f.UpdateData->rowCount(); ++r)
                    for (int c = 0; c < f.UpdateData->columnCount(); ++c) anyEditable |= f.CellEditable(c, r);
                  return ui::ModalAnswer::of(ui::mrOk);
                }),
            raCorrect);
  EXPECT_EQ(s.updateType, U("刪除"));
  EXPECT_EQ(s.headers, QStringList({U("欄位名稱"), U("原始值")}));
  // Changed-only is disabled for a deletion, which assigns no columns.
  EXPECT_FALSE(s.changedEnabled);
  EXPECT_FALSE(anyEditable);
  EXPECT_EQ(s.rows[cNAME], QStringList({U("名稱"), U("原名")}));
}

TEST(ReconcileDialog, WhenEveryFieldIsFilteredOutOneRowSaysSoAndCannotBeEdited) {
  Refused row;
  // Changed-only keeps only QTY, and the default conflicts-only filter keeps only NAME, so no
  // column passes both.
  row.sent = {{cQTY, 2LL}};  // the client changed the quantity, the server the name
  row.current = kOld;
  row.current[cNAME] = U("他人名");
  Seen s;
  bool editable = true;
  QString afterTyping;
  Ask(row.make(), [&](TReconcileErrorForm& f) {
    f.ChangedOnly->setChecked(true);
    f.SelectAction(raCorrect);
    s = Look(f);
    editable = f.CellEditable(1, 1);
    // QTableWidget::item takes the row first: grid row 1 is the placeholder row, and column 1 is
    // its new-value cell.
    f.UpdateData->item(1, 1)->setText(U("硬寫"));  // refused without a word
    afterTyping = f.Cell(1, 1);
    return ui::ModalAnswer::of(ui::mrOk);
  });
  // A single placeholder row with empty value cells stands in for the filtered-out fields.
  EXPECT_EQ(s.rows, QList<QStringList>({{U("<無資料>"), QString(), QString(), QString()}}));
  EXPECT_FALSE(editable);
  EXPECT_EQ(afterTyping, QString());
}

TEST(ReconcileDialog, CorrectionsAreCheckedTypedAndWrittenOnOK) {
  Refused row;
  // Each rejected entry raises one message box, answered by the five steps queued after the first.
  // Accepted entries become corrections, which are written when OK is clicked.
  row.sent = {{cNAME, U("我的名")}, {cQTY, 5LL}, {cPHOTO, QByteArray("new")}, {cCODE, U("B2")}};
  row.current = kOld;
  row.current[cNAME] = U("他人名");
  TReconcileDataSet* rds = row.make();
  struct Attempt {
    int col;
    const char* text;
    bool accepted;
  };
  // The entries are tried in order on the same cells. A rejected entry leaves the previous text,
  // so NAME keeps the sent value until the later accepted entry.
  const Attempt attempts[] = {
      {cQTY, "abc", false},             // not a number
      {cQTY, "99999999999", false},     // outside the integer range
      {cNAME, "台北市信義區大樓", false},  // 16 bytes in a field of 10
      {cNAME, "😀", false},              // not in the code page
      {cADATE, "2023/02/29", false},     // no such day
      {cADATE, "2024/02/29 08:30", true},
      {cNAME, "台北大樓", true},
      {cMEMO, "新的備註\n第二行", true},
  };
  QStringList messages;
  QMap<int, bool> editable;
  QString qtyShown;
  ui::ModalScript script;
  script.then([&](const ui::ModalRequest& r) {
    TReconcileErrorForm& f = *Form(r);
    // Conflicts-only is turned off so that every column has a row and each grid row is 1 + Col.
    f.ConflictsOnly->setChecked(false);
    EXPECT_FALSE(f.CellEditable(1, 1 + cNAME));  // only while correct is chosen
    f.SelectAction(raCorrect);
    for (int c : {cID, cNAME, cQTY, cADATE, cMEMO, cPHOTO, cCODE, cDETAIL}) editable[c] = f.CellEditable(1, 1 + c);
    for (const Attempt& a : attempts) {
      const QString before = f.Cell(1, 1 + a.col);
      // item takes the row first, unlike Cell, which takes the column first.
      f.UpdateData->item(1 + a.col, 1)->setText(U(a.text));
      EXPECT_EQ(f.Cell(1, 1 + a.col), a.accepted ? U(a.text) : before) << a.text;
    }
    // Typed into the grid's own editor: thousand separators are allowed in numbers.
    f.UpdateData->setFocus();
    f.UpdateData->setCurrentCell(1 + cQTY, 1);
    f.UpdateData->editItem(f.UpdateData->item(1 + cQTY, 1));
    // The grid's editor is a QLineEdit. The entry 1,234 is stored as 1234, as checked after the
    // dialog.
    auto* editor = f.UpdateData->findChild<QLineEdit*>();
    EXPECT_NE(editor, nullptr);
    if (editor) {
      editor->selectAll();
      QTest::keyClicks(editor, "1,234");
      QTest::keyClick(editor, Qt::Key_Return);  // ends the editing, not the dialog
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(f.isVisible());
    qtyShown = f.Cell(1, 1 + cQTY);
    // Shown from the next redraw on, and kept when another action is looked at.
    f.SelectAction(raSkip);
    f.SelectAction(raCorrect);
    EXPECT_EQ(f.Cell(1, 1 + cNAME), U("台北大樓"));
    // The dialog ends with this click, so the step returns keep() instead of an answer.
    QTest::mouseClick(f.OKBtn, Qt::LeftButton);
    return ui::ModalAnswer::keep();
  });
  // Five steps, one for each rejected entry: two QTY, two NAME and one ADATE.
  for (int i = 0; i < 5; ++i)
    script.then([&](const ui::ModalRequest& r) {
      messages << r.text;
      return ui::ModalAnswer::of(ui::mrOk);
    });
  EReconcileError error(U("資料已被修改"), 7);
  EXPECT_EQ(AskReconcileAction(rds, TUpdateKind::ukModify, error), raCorrect);
  EXPECT_TRUE(script.unexpected().isEmpty());
  // Every queued step was used, so exactly five message boxes appeared.
  EXPECT_EQ(script.pending(), 0);
  EXPECT_EQ(qtyShown, U("1,234"));
  EXPECT_TRUE(editable[cNAME] && editable[cQTY] && editable[cADATE] && editable[cMEMO] && editable[cID]);
  EXPECT_FALSE(editable[cPHOTO] || editable[cCODE] || editable[cDETAIL]);
  ASSERT_EQ(messages.size(), 5);
  // messages[0] comes from the first QTY entry, messages[2] from the NAME that is too long, and
  // messages[3] from the NAME that cannot be encoded.
  EXPECT_TRUE(messages[0].startsWith(U("「數量」"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[2].contains(U("10 個位元組"))) << messages[2].toStdString();
  EXPECT_TRUE(messages[3].contains(U("中文內碼"))) << messages[3].toStdString();

  EXPECT_EQ(rds->FieldByName(U("QTY"))->NewValue(), QVariant(1234LL));
  EXPECT_EQ(rds->FieldByName(U("NAME"))->NewValue(), QVariant(U("台北大樓")));
  EXPECT_EQ(rds->FieldByName(U("MEMO"))->NewValue(), QVariant(U("新的備註\n第二行")));
  EXPECT_EQ(rds->FieldByName(U("ADATE"))->NewValue(), QVariant(EncodeDateTime(2024, 2, 29, 8, 30, 0, 0)));
  // Four corrections are recorded: QTY, NAME, ADATE and MEMO. Rejected entries and untouched
  // columns add none.
  EXPECT_EQ(rds->Corrections().size(), 4);
}

// Cancel, Esc and closing the window all answer raAbort and write nothing, even after a cell was
// edited.
TEST(ReconcileDialog, EveryWayOutButOKAborts) {
  struct Way {
    const char* name;
    std::function<void(TReconcileErrorForm&)> leave;
  } ways[] = {
      {"cancel button", [](TReconcileErrorForm& f) { QTest::mouseClick(f.CancelBtn, Qt::LeftButton); }},
      {"Esc", [](TReconcileErrorForm& f) { QTest::keyClick(f.ConflictsOnly, Qt::Key_Escape); }},
      {"close box", [](TReconcileErrorForm& f) { f.close(); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    // A new Refused each round, so an edit made in one round cannot carry into the next.
    Refused row;
    row.sent = {{cNAME, U("我的名")}};
    TReconcileDataSet* rds = row.make();
    bool typed = false;
    EXPECT_EQ(Ask(rds,
                  [&](TReconcileErrorForm& f) {
                    f.SelectAction(raCorrect);
                    f.UpdateData->item(1 + cNAME, 1)->setText(U("改過"));
                    // Edited shows that the form took the typed value, so the empty Corrections
                    // list afterwards means leaving discarded it.
                    typed = f.DataFields()[cNAME]->Edited;
                    w.leave(f);
                    return ui::ModalAnswer::keep();
                  }),
              raAbort);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(rds->Corrections().isEmpty());  // nothing written
  }
}

// Checks the form as built, without showing it: its sizes, texts, default button and the
// value-column indexes it reports.
TEST(ReconcileDialog, TheStoredLayout) {
  Refused row;
  row.sent = {{cNAME, U("我的名")}};
  TReconcileDataSet* rds = row.make();
  EReconcileError error(U("錯誤"), 1);
  // The form from ui::create is freed through ui::destroy when f goes out of scope.
  std::unique_ptr<TReconcileErrorForm, void (*)(TReconcileErrorForm*)> f(
      ui::create<TReconcileErrorForm>(rds, TUpdateKind::ukModify, error),
      [](TReconcileErrorForm* p) { ui::destroy(p); });
  EXPECT_EQ(f->size(), QSize(527, 311));
  EXPECT_EQ(f->UpdateData->geometry(), QRect(8, 144, 504, 131));
  EXPECT_EQ(f->ErrorMsg->geometry(), QRect(56, 52, 342, 71));
  EXPECT_TRUE(f->ErrorMsg->isReadOnly());
  EXPECT_EQ(f->ActionGroup->title(), U("處理方式"));
  EXPECT_EQ(f->OKBtn->text(), U("確認"));
  EXPECT_TRUE(f->OKBtn->isDefault());
  EXPECT_EQ(f->CancelBtn->text(), U("取消"));
  EXPECT_EQ(f->ConflictsOnly->text(), U("只顯示問題資料"));
  EXPECT_EQ(f->ChangedOnly->text(), U("只顯示異動欄位"));
  EXPECT_EQ(f->Label1->text(), U("異動方式"));
  EXPECT_EQ(f->Label3->text(), U("錯誤訊息"));
  EXPECT_EQ(f->NewColIdx(), 1);
  EXPECT_EQ(f->CurColIdx(), 0);
  EXPECT_EQ(f->OldColIdx(), 2);
  // Not shown yet: the grid is filled when the form shows.
  EXPECT_EQ(f->UpdateData->rowCount(), 2);
  // Row 1 exists but stays empty until the form is shown.
  EXPECT_EQ(f->Cell(0, 1), QString());
}
