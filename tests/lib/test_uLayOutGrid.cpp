// The builder's grids: column widths, read-only columns, footers, widths of the grid,
// memo widths, preview, popup menus, "存檔(xls)" read back by xlrd, bookmark lists, and the
// page control's close buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "lib/uLayOut.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/platform/widgets/MemGridData.h"
#include "tests/platform/widgets/XlsReadBack.h"

using namespace widgets;

namespace {

// Each test gets a fresh 800 by 600 host and a layout control placed on it. The in-memory data set
// is declared before ds because ds is built from &data, and members are initialized in declaration
// order.
struct BuilderGrid : ::testing::Test {
  QWidget host;
  TevLayOutControl* lc = nullptr;
  MemGridData data;
  // The grid data source takes the data set as its second argument and null as its first.
  GridDataSource ds{nullptr, &data};

  void SetUp() override {
    host.resize(800, 600);
    lc = TevLayOutControl::CreateByOwner(&host);
  }
  // With the defaults the grid is made with width and height 0 and client alignment on both axes.
  TevGrid* grid(int w = 0, int h = 0) { return lc->Group()->NewGrid(avClient, ahClient, w, h); }
  // fillCases adds five fields in the column order CASEID, NAME, AMT, DDATE, HIDE, and each row
  // gives its values in that order. Amounts are 1000.5 x i and dates are the day numbers 45000 +
  // i, so record 299 holds 299149.5 and day 45299.
  void fillCases(int n) {
    MemField* key = data.add("CASEID", "案號", 8);
    // The key flag is OR'd in, so the flags that add() gave the field stay set.
    key->flags |= gpfInKey;
    data.add("NAME", "名稱", 12);
    MemField* amt = data.add("AMT", "金額", 10, FieldKind::Float);
    amt->format = "#,##0.00";
    MemField* d = data.add("DDATE", "申報日期", 10, FieldKind::Date);
    d->format = "yyyy/mm/dd";
    // An invisible field gets no column in a view, so it is never displayed or exported.
    data.add("HIDE", "隱藏", 4)->isVisible = false;
    for (int i = 0; i < n; ++i)
      data.addRow({QString::asprintf("C%04d", i), QStringLiteral("大樓%1").arg(i), 1000.5 * i,
                   double(45000 + i), "x"});
  }
};

}  // namespace

// Widths in this table count each CJK character as two units and use the widest line of the label.
// For example, 編號 is 4 units, so max(3, 4) x 8 + 6 = 38.
TEST_F(BuilderGrid, ColumnWidthsByLabelAndDisplayWidth) {
  struct Case {
    QString label;
    int dw;
    int closed, open;
    bool multi;
  } cases[] = {
      {QStringLiteral("申報日期"), 5, 70, 72, false},     // max(5, 8) x 8 + 6, +2 when open
      {QStringLiteral("名稱\n地址"), 10, 86, 88, true},   // lines of 2: max(10, 4) x 8 + 6
      {QStringLiteral("ID"), 10, 86, 88, false},          // display width wins
      {QStringLiteral("編號"), 3, 38, 40, false},          // open: 16 x 2 + 4 = 36 is smaller, +2
      {QStringLiteral("甲乙\n丙丁戊己"), 4, 70, 72, true},  // widest line of 4: 8 x 8 + 6
  };
  // SCOPED_TRACE adds the label to any failure inside this iteration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    MemField f(QStringLiteral("F"), c.label, c.dw, FieldKind::String);
    bool multi = false;
    // The third argument reports whether the label has more than one line; the open call below
    // leaves it out.
    EXPECT_EQ(TevBaseGridView::ColumnWidthFor(&f, false, &multi), c.closed);
    EXPECT_EQ(multi, c.multi);
    EXPECT_EQ(TevBaseGridView::ColumnWidthFor(&f, true), c.open);
  }

  // Loaded into a view: one column per visible field, with the rule above; a two-line label
  // makes the headers taller.
  data.add("A", QStringLiteral("申報日期"), 5);
  // Only A and B get columns: C is invisible and D is nested, so the view has two columns with the
  // closed-set widths 70 and 86.
  MemField* two = data.add("B", QStringLiteral("名稱\n地址"), 10);
  data.add("C", "C", 4)->isVisible = false;
  data.add("D", "D", 4)->nested = true;
  TevGrid* g = grid();
  auto* v = g->NewRecordView(&ds, true);
  ASSERT_EQ(v->columnCount(), 2);
  EXPECT_EQ(v->column(0)->width(), 70);
  EXPECT_EQ(v->column(1)->width(), 86);
  EXPECT_TRUE(v->headerAutoHeight());
  EXPECT_EQ(v->column(1)->caption(), two->label);
  host.show();
  QApplication::processEvents();
  // The header's size hint is read after the host is shown and events are processed, so the
  // two-line caption has been laid out.
  const int twoLines = v->horizontalHeader()->sizeHint().height();
  two->label = "名稱";
  // ReLoadColumn rebuilds the columns from the fields, so the one-line label gives a shorter
  // header.
  v->ReLoadColumn();
  EXPECT_LT(v->horizontalHeader()->sizeHint().height(), twoLines);
  // With the data set open the +2 rule applies.
  data.open();
  // Reloading after open recomputes the widths: 70 becomes 72.
  v->ReLoadColumn();
  EXPECT_EQ(v->column(0)->width(), 72);
}

// The columns, in order, are calculated, read-only, no flags, update only, default flags, and
// update plus key. The expected table shows that gpfInUpdate alone still leaves a column
// read-only.
TEST_F(BuilderGrid, ReadOnlyColumnsInEditingViewsOnly) {
  MemField* calc = data.add("CALC", "計算", 6);
  calc->isCalculated = true;
  MemField* ro = data.add("RO", "唯讀", 6);
  ro->isReadOnly = true;
  data.add("NOFLAGS", "無", 6)->flags = 0;
  data.add("UPD", "更新", 6)->flags = gpfInUpdate;
  MemField* normal = data.add("NORMAL", "一般", 6);  // in update and in where
  data.add("KEY", "鍵", 6)->flags = gpfInUpdate | gpfInKey;
  data.addRow({1, 2, 3, 4, 5, 6});
  data.open();
  TevGrid* g = grid();
  auto* edit = g->NewRecordEdit(&ds);
  auto* view = g->NewRecordView(&ds, true);
  const bool readOnly[] = {true, true, true, true, false, false};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(edit->column(i)->editable(), !readOnly[i]);
    // Read-only columns are painted clInfoBk, and editable ones keep an invalid QColor.
    EXPECT_EQ(edit->column(i)->contentColor(), readOnly[i] ? clInfoBk : QColor());
    // The model's ItemIsEditable flag must agree with the column's editable().
    EXPECT_EQ(bool(edit->model()->flags(edit->model()->index(0, i)) & Qt::ItemIsEditable), !readOnly[i]);
    // The record view keeps the normal look (and edits nothing: whole rows are selected).
    EXPECT_FALSE(view->column(i)->contentColor().isValid());
  }
  // setData is refused on read-only column 0 but accepted on NORMAL at column 4. The post then
  // stores 9 in record 0.
  EXPECT_FALSE(edit->model()->setData(edit->model()->index(0, 0), 9));
  EXPECT_TRUE(edit->model()->setData(edit->model()->index(0, 4), 9));
  data.post();
  EXPECT_EQ(data.recordValue(0, normal).toInt(), 9);
  // ColumnReadOnly turns a column read-only; a field without a column fails.
  edit->ColumnReadOnly(normal);
  // ColumnReadOnly on a loaded view changes both the model's answer and the colour.
  EXPECT_FALSE(edit->model()->setData(edit->model()->index(0, 4), 10));
  EXPECT_EQ(edit->column(4)->contentColor(), clInfoBk);
  MemField other("OTHER", "", 3, FieldKind::String);
  // OTHER is not a field of the data set, so it has no column and the call throws.
  EXPECT_THROW(edit->ColumnReadOnly(&other), Exception);
}

TEST_F(BuilderGrid, FactoriesKeysAndViewKinds) {
  data.add("K1", "", 4)->flags = gpfInKey | gpfInUpdate;
  data.add("X", "", 4);
  data.add("K2", "", 4)->flags = gpfInKey;
  // Key names are joined with ';' in field order, and X is skipped because it has no gpfInKey
  // flag. A null data set gives an empty string.
  EXPECT_EQ(KeyFieldNamesOf(&data), QStringLiteral("K1;K2"));
  EXPECT_EQ(KeyFieldNamesOf(nullptr), QString());

  // With top and left alignment the requested 300 by 150 size is kept as given.
  TevGrid* g = lc->Group()->NewGrid(avTop, ahLeft, 300, 150);
  EXPECT_EQ(g->size(), QSize(300, 150));
  ASSERT_TRUE(g->LayoutItem);
  EXPECT_EQ(g->LayoutItem->control(), g);
  // A data source without a data set fails at once.
  GridDataSource empty;
  // The failed factory call adds no level to the grid.
  EXPECT_THROW(g->NewRecordEdit(&empty), Exception);
  EXPECT_TRUE(g->Levels().isEmpty());

  // rv picks up the global sheet when it is created, and the global sheet is cleared right after.
  SetGridViewStyleSheet(MainWindowGridStyleSheet());
  auto* rv = g->NewRecordView(&ds, false);
  // With false the view is created without loading its columns.
  EXPECT_EQ(rv->columnCount(), 0);  // not loaded
  EXPECT_EQ(rv->keyFieldNames(), QStringLiteral("K1;K2"));
  EXPECT_EQ(rv->gridStyleSheet(), MainWindowGridStyleSheet());
  SetGridViewStyleSheet(nullptr);
  auto* ins = g->NewRecordInsert(&ds);
  auto* app = g->NewRecordAppend(&ds);
  auto* multi = g->NewMultiSelectView(&ds);
  auto* sel = g->NewSelectView(&ds);
  // Each successful New* call appends a level, so there are five and rv is the first.
  EXPECT_EQ(g->Levels().size(), 5);
  EXPECT_EQ(g->Levels()[0]->GridView(), rv);
  // The insert view loads at once, with one column per field.
  EXPECT_EQ(ins->columnCount(), 3);
  // The settings of each kind.
  EXPECT_TRUE(rv->indicatorShown() && rv->cellAutoHeight() && !rv->groupByBoxVisible());
  EXPECT_FALSE(rv->cellSelect());
  EXPECT_TRUE(ins->newItemRow() && ins->focusFirstCellOnNewRecord() && ins->cellSelect());
  EXPECT_TRUE(app->appending() && app->enterMovesToNextCell());
  EXPECT_TRUE(multi->multiSelect() && !multi->cellSelect());
  EXPECT_FALSE(sel->multiSelect());
  EXPECT_EQ(rv->Grid(), g);
}

// Closed-set widths are 70 and 86. AutoWidth's expected total adds one to each column, giving 71
// and 87.
TEST_F(BuilderGrid, AutoWidthAndSharedMemoWidths) {
  data.add("A", "申報日期", 5);    // 70
  data.add("B", "名稱\n地址", 10);  // 86
  TevGrid* g = grid();
  auto* v = g->NewRecordView(&ds, true);
  ASSERT_EQ(v->indicatorWidth(), 12);
  v->AutoWidth();
  EXPECT_EQ(g->width(), 16 + 14 + 71 + 87);

  // Memo columns share the room the fixed columns leave.
  MemGridData memoData;
  GridDataSource memoSource{nullptr, &memoData};
  memoData.add("A", "申報日期", 5);              // 70
  memoData.add("M1", "備註", 10, FieldKind::Memo);  // 86
  memoData.add("M2", "說明", 10, FieldKind::Memo);  // 86
  TevGrid* g2 = lc->Group()->NewGrid(avTop, ahLeft, 500, 200);
  auto* mv = g2->NewRecordView(&memoSource, true);
  host.show();
  QApplication::processEvents();
  mv->AutoMemoWidth();
  // The space left is 500 - 18 - 13 - 70 = 399, so each memo column gets 399 / 2 = 199 by integer
  // division.
  const int free = 500 - 18 - 13 - 70;
  EXPECT_EQ(mv->column(1)->width(), free / 2);
  EXPECT_EQ(mv->column(2)->width(), free / 2);
  EXPECT_EQ(mv->column(1)->tag(), 1);
  EXPECT_EQ(mv->column(1)->minWidth(), 43);
  // It follows the grid's size.
  g2->resize(700, 200);
  EXPECT_EQ(mv->column(1)->width(), (700 - 18 - 13 - 70) / 2);
  // Narrower than the fixed columns: the memo columns stay as they are.
  g2->resize(90, 200);
  EXPECT_EQ(mv->column(1)->width(), (700 - 18 - 13 - 70) / 2);
  // The user hides both memo columns: resizing changes nothing and does not fail.
  mv->column(1)->setVisible(false);
  mv->column(2)->setVisible(false);
  // With both memo columns hidden the resize neither fails nor touches column 0 or the hidden
  // widths.
  g2->resize(600, 200);
  EXPECT_EQ(mv->column(0)->width(), 70);
  EXPECT_EQ(mv->column(2)->width(), (700 - 18 - 13 - 70) / 2);
}

// Column 4 is hidden after loading, so a footer asked for on it is ignored: the footer stays off
// and its kind stays skNone.
TEST_F(BuilderGrid, FootersCountAndSum) {
  MemField* name = data.add("NAME", "名稱", 10);
  MemField* amt = data.add("AMT", "金額", 10, FieldKind::Float);
  MemField* qty = data.add("QTY", "數量", 6, FieldKind::Integer);
  MemField* fmt = data.add("FEE", "規費", 10, FieldKind::Float);
  fmt->format = "#,##0.0";
  MemField* hidden = data.add("H", "隱", 4, FieldKind::Float);
  data.addRow({"甲", 1.25, 2, 1000.25, 1.0});
  data.addRow({"乙", 2.5, 3, 2000.5, 1.0});
  data.open();
  TevGrid* g = grid();
  auto* v = g->NewRecordView(&ds, true);
  v->column(4)->setVisible(false);
  EXPECT_FALSE(v->footerShown());
  v->SetColumnFooter(hidden, skSum, QString());  // an invisible column changes nothing
  EXPECT_FALSE(v->footerShown());
  // A count with format "0" is put on the first visible column, and the footer is turned on: two
  // rows give "2".
  v->SetFirstColumnCount();
  EXPECT_TRUE(v->footerShown());
  EXPECT_EQ(v->GetColumn(name)->footerFormat(), QStringLiteral("0"));
  EXPECT_EQ(v->GetColumn(name)->footerText(), QStringLiteral("2"));
  // A sum of a field with decimals and no format keeps its decimals.
  v->SetColumnFooter(amt, skSum, QString());
  // Sums are 1.25 + 2.5 = 3.75 and 2 + 3 = 5. FEE totals 3000.75, which the field's "#,##0.0"
  // shows as 3,000.8.
  EXPECT_EQ(v->GetColumn(amt)->footerText(), QStringLiteral("3.75"));
  v->SetColumnFooter(qty, skSum, QString());
  EXPECT_EQ(v->GetColumn(qty)->footerText(), QStringLiteral("5"));
  // An explicit format given to SetColumnFooter replaces the field's own, so "0.000" shows
  // 3000.750.
  v->SetColumnFooter(fmt, skSum, QString());
  EXPECT_EQ(v->GetColumn(fmt)->footerText(), QStringLiteral("3,000.8"));
  v->SetColumnFooter(fmt, skSum, "0.000");
  EXPECT_EQ(v->GetColumn(fmt)->footerText(), QStringLiteral("3000.750"));
  EXPECT_EQ(v->GetColumn(hidden)->footerKind(), skNone);
}

TEST_F(BuilderGrid, PreviewCheckColumnAndPopupMenus) {
  fillCases(5);
  data.open();
  TevGrid* g = grid();
  auto* v = g->NewRecordView(&ds, true);
  MemField* name = static_cast<MemField*>(data.findField("NAME"));
  // MoveToPreview hides NAME's column and shows its text as the row preview: record 2 gives 大樓2.
  v->MoveToPreview(name);
  EXPECT_EQ(v->previewColumn(), v->GetColumn(name));
  EXPECT_TRUE(v->isColumnHidden(v->GetColumn(name)->index()));
  EXPECT_EQ(v->previewText(2), QStringLiteral("大樓2"));

  // NewCheckColumn adds an unbound check column and sets the view's key names to the field given.
  GridColumn* check = v->NewCheckColumn("選取", "CASEID");
  EXPECT_EQ(v->keyFieldNames(), QStringLiteral("CASEID"));
  EXPECT_TRUE(check->isUnboundCheck());
  EXPECT_EQ(check->caption(), QStringLiteral("選取"));

  // A filter-range object belongs to its column.
  QPointer<TevColFilterRange> range = v->ColCustomRange(static_cast<MemField*>(data.findField("CASEID")), nullptr);
  // The range is held in a QPointer so the test can check it is alive. Because its QObject parent
  // is column 0, it goes away with that column.
  ASSERT_TRUE(range);
  EXPECT_EQ(range->Column(), v->column(0));
  EXPECT_EQ(range->parent(), v->column(0));

  TevAction a1("甲"), a2("乙");
  // A nullptr in the action list becomes a separator. The menu is registered only for the hit
  // types given, here cells.
  QMenu* m = NewGridPopupMenu(v, {&a1, nullptr, &a2}, {gvhtCell});
  ASSERT_EQ(m->actions().size(), 3);
  EXPECT_TRUE(m->actions()[1]->isSeparator());
  EXPECT_EQ(m->actions()[2]->text(), QStringLiteral("乙"));
  EXPECT_EQ(v->popupMenuFor(gvhtCell), m);
  EXPECT_EQ(v->popupMenuFor(gvhtColumnHeader), nullptr);
  // The grid-level popup menu fills in the column header, which had no menu.
  g->NewPopupMenu();
  EXPECT_NE(v->popupMenuFor(gvhtColumnHeader), nullptr);

  int ran = 0;
  TevAction open("開啟");
  open.OnExecute = [&](QObject*) { ++ran; };
  // The double-click action runs for a double click on a cell, as on row 1 here. A double click on
  // the header does not run it.
  v->SetDblClickAction(&open);
  host.show();
  QApplication::processEvents();
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(1, 0)).center());
  EXPECT_EQ(ran, 1);
  QTest::mouseDClick(v->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(ran, 1);
}

// fillCases(0) makes the fields with no rows, so the action starts with an empty list. update()
// re-evaluates whether it is enabled.
TEST_F(BuilderGrid, SaveXlsWritesEveryRecordAsShown) {
  fillCases(0);
  TevGrid* g = grid(400, 120);
  auto* v = g->NewRecordView(&ds, true);
  TevAction* save = v->NewSaveXlsAction();
  EXPECT_EQ(save->text(), QStringLiteral("存檔(xls)"));
  data.open();
  save->update();
  EXPECT_FALSE(save->isEnabled());  // an empty list
  for (int i = 0; i < 300; ++i)
    data.addRow({QString::asprintf("C%04d", i), QStringLiteral("大樓%1").arg(i), 1000.5 * i, double(45000 + i), "x"});
  save->update();
  EXPECT_TRUE(save->isEnabled());
  // With NAME hidden the written columns are CASEID, AMT and DDATE. HIDE never had a column.
  v->column(1)->setVisible(false);  // a hidden column is not written

  QTemporaryDir dir;
  {
    // A cancelled dialog writes nothing.
    ui::ModalScript script;
    // The script answers the next modal request. Choosing an empty list cancels, yet execute still
    // returns true.
    script.then([](const ui::ModalRequest& r) {
      EXPECT_EQ(r.kind, ui::ModalRequest::Kind::SaveFile);
      EXPECT_EQ(r.file.filter, QStringLiteral("xls files (*.xls)|*.xls"));
      EXPECT_EQ(r.file.defaultExt, QStringLiteral(".xls"));
      EXPECT_TRUE(r.file.replaceOtherExt);  // the dialog names the .xls file it asks about
      EXPECT_EQ(r.file.fileName, QString());
      return ui::ModalAnswer::choose({});
    });
    EXPECT_TRUE(save->execute());
    // pending() of 0 shows the dialog was actually asked for.
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  }
  {
    ui::ModalScript script;
    // The answer names a .txt file, and the written file is 清單.xls, as the read-back below
    // expects.
    script.then([&](const ui::ModalRequest&) { return ui::ModalAnswer::choose({dir.filePath("清單.txt")}); });
    EXPECT_TRUE(save->execute());
  }
  const XlsBack b = readXlsBack(dir.filePath("清單.xls"));
  ASSERT_EQ(b.error, QString());
  // The sheet has 301 rows: one header row plus 300 records.
  EXPECT_EQ(b.rows, 301);
  EXPECT_EQ(b.cols, 3);
  EXPECT_EQ(b.cell(0, 0).text, QStringLiteral("案號"));
  EXPECT_EQ(b.cell(0, 1).text, QStringLiteral("金額"));
  EXPECT_EQ(b.cell(0, 2).text, QStringLiteral("申報日期"));
  // Sampled rows are compared with the view's display text. visibleColumns maps sheet column c to
  // the model column, because the hidden NAME shifts the positions.
  for (int r : {0, 1, 150, 299}) {
    SCOPED_TRACE(r);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(b.cell(r + 1, c).type, 1);  // displayed text, not native numbers
      EXPECT_EQ(b.cell(r + 1, c).text, v->displayText(r, v->visibleColumns()[c]->index()));
    }
  }
  // Sheet row 300 is record 299: 1000.5 x 299 = 299149.5, and day 45299 shows as 2024/01/08.
  EXPECT_EQ(b.cell(300, 1).text, QStringLiteral("299,149.50"));
  EXPECT_EQ(b.cell(300, 2).text, QStringLiteral("2024/01/08"));
}

TEST_F(BuilderGrid, BookmarkListOfTheSelectedRows) {
  fillCases(10);
  data.open();
  TevGrid* g = grid();
  auto* v = g->NewMultiSelectView(&ds);
  host.show();
  QApplication::processEvents();
  // Focusing record 5 selects it, and selectRecord adds 7 and 2. selectedRecords is listed in
  // ascending order.
  v->setFocusedRecord(5);
  v->selectRecord(7);
  v->selectRecord(2);
  ASSERT_EQ(v->selectedRecords(), (QList<int>{2, 5, 7}));
  // The caller owns the returned list: it is deleted below, and the second list is held in a
  // unique_ptr.
  TBookmarkList* list = v->GetBookmarkList();
  EXPECT_EQ(list->Count(), 3);
  // Only the focused record stays selected; the data set stands on the last selected one.
  EXPECT_EQ(v->selectedRecords(), QList<int>{5});
  EXPECT_EQ(data.currentIndex(), 7);
  // Each NextBookmark moves the data set to the next bookmark in record order and returns false
  // after the last.
  QList<int> visited;
  while (list->NextBookmark()) visited << data.currentIndex();
  EXPECT_EQ(visited, (QList<int>{2, 5, 7}));
  data.moveTo(0);
  EXPECT_FALSE(list->NextBookmark());  // never past the end, and the data set stays
  EXPECT_EQ(data.currentIndex(), 0);
  // ReSet rewinds, so the next NextBookmark lands on the first bookmark again.
  list->ReSet();
  EXPECT_TRUE(list->NextBookmark());
  EXPECT_EQ(data.currentIndex(), 2);
  list->GotoBookmark(1);
  EXPECT_EQ(data.currentIndex(), 5);
  // GotoBookmark takes 0 to Count() - 1, and anything outside that range throws.
  EXPECT_THROW(list->GotoBookmark(3), Exception);
  EXPECT_THROW(list->GotoBookmark(-1), Exception);
  delete list;

  // Two bookmarks: True, True, False.
  v->clearRecordSelection();
  // After clearing, only records 1 and 3 are selected, so the list holds two bookmarks.
  v->selectRecord(1);
  v->selectRecord(3);
  std::unique_ptr<TBookmarkList> two(v->GetBookmarkList());
  EXPECT_TRUE(two->NextBookmark());
  EXPECT_TRUE(two->NextBookmark());
  EXPECT_FALSE(two->NextBookmark());
}

TEST(BuilderPageControl, CloseButtonOnTheActiveTabOnlyAndCanCloseAskedForIt) {
  QWidget host;
  host.resize(600, 400);
  TevPageControl* pc = TevPageControl::CreateByOwner(&host);
  for (const char* c : {"清單", "一", "二", "三"}) pc->NewLayOutControl(c);
  host.show();
  QApplication::processEvents();
  // Per the loop below, a close button shows only on the active tab, and only when that tab's
  // index is at least 1.
  pc->SetMaxActiveCloseIndex(1);
  QList<int> asked;
  bool allow = false;
  int changes = 0;
  // changed fires once for each setCurrentIndex in the loop; every step changes the page, so the
  // count is 4.
  QObject::connect(pc, &widgets::PageControl::changed, [&] { ++changes; });
  pc->OnCanClose = [&](widgets::PageControl*, int i) {
    asked << i;
    return allow;
  };
  // The tab button is looked up on the right side first, then the left.
  auto closeButton = [pc](int i) {
    QWidget* b = pc->tabBar()->tabButton(i, QTabBar::RightSide);
    if (!b) b = pc->tabBar()->tabButton(i, QTabBar::LeftSide);
    return qobject_cast<QToolButton*>(b);
  };
  for (int active : {2, 0, 3, 1}) {
    SCOPED_TRACE(active);
    pc->setCurrentIndex(active);
    // The streamed index names the tab that failed.
    for (int i = 0; i < pc->pageCount(); ++i) EXPECT_EQ(pc->hasCloseButton(i), i == active && active >= 1) << i;
  }
  EXPECT_EQ(changes, 4);
  // Clicking the close button asks about the active tab only; refused, the tab stays.
  pc->setCurrentIndex(2);
  QToolButton* b = closeButton(2);
  ASSERT_TRUE(b);
  // OnCanClose returns false here, so the tab stays and four pages remain.
  b->click();
  EXPECT_EQ(asked, QList<int>{2});
  EXPECT_EQ(pc->pageCount(), 4);
  allow = true;
  b->click();
  // Posted deferred deletions are flushed before the pages are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(asked, (QList<int>{2, 2}));
  EXPECT_EQ(pc->pageCount(), 3);
  // The tab that became active shows its button (or none on the list tab).
  const int now = pc->activePageIndex();
  // The tab active after the close decides which one has the button.
  for (int i = 0; i < pc->pageCount(); ++i) EXPECT_EQ(pc->hasCloseButton(i), i == now && now >= 1);
}
