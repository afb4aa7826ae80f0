// The data grid over a data set in memory: the current record in step both ways, footer,
// preview row, cell heights, read-only cells, hit kinds, double clicks and searching.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "MemGridData.h"
#include "platform/widgets/Grid.h"
#include "tests/platform/text/PrintQString.h"

using namespace widgets;

namespace {

struct GridFixture : ::testing::Test {
  MemGridData data;
  GridDataSource source{nullptr, &data};
  GridView view;
  MemField *id, *name, *amount, *memo;

  void SetUp() override {
    id = data.add("ID", "編號", 6);
    id->flags |= gpfInKey;
    name = data.add("NAME", "名稱", 10);
    amount = data.add("AMT", "金額", 10, FieldKind::Float);
    memo = data.add("MEMO", "備註", 20, FieldKind::Memo);
    for (int i = 0; i < 30; ++i)
      data.addRow({QString::asprintf("%03d", i), QStringLiteral("名稱%1").arg(i), 1.25 * i, QString()});
    data.open();
    view.resize(500, 300);
    view.setDataSource(&source);
    view.beginUpdate();
    for (MemField* f : {id, name, amount, memo}) {
      GridColumn* c = view.createColumn();
      c->setFieldName(f->name);
      c->setWidth(80);
    }
    view.endUpdate();
    view.show();
    QApplication::processEvents();
  }
  QPoint cellCenter(int row, int col) {
    return view.visualRect(view.model()->index(row, col)).center();
  }
};

}  // namespace

TEST_F(GridFixture, CurrentRecordFollowsTheDataSetAndMovesIt) {
  EXPECT_EQ(view.focusedRecord(), 0);
  // The data set moves the grid (a Locate).
  ASSERT_TRUE(data.locate("ID", "017"));
  EXPECT_EQ(view.focusedRecord(), 17);
  // The grid moves the data set, once per move.
  const int moves = data.moves;
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
  EXPECT_EQ(data.currentIndex(), 2);
  EXPECT_EQ(data.moves, moves + 1);
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(data.currentIndex(), 3);
  EXPECT_EQ(view.model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("▸"));
  EXPECT_EQ(view.model()->headerData(2, Qt::Vertical).toString(), QString());
  // A move the data set refuses leaves the focus where the data set stands.
  data.failMoves = true;
  ::testing::internal::CaptureStderr();
  QTest::keyClick(&view, Qt::Key_Down);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(data.currentIndex(), 3);
  EXPECT_EQ(view.focusedRecord(), 3);
  data.failMoves = false;
  // Rows added to the open data set show at once.
  data.addRow({"999", "新", 2.0, QString()});
  EXPECT_EQ(view.model()->rowCount(), 31);
  EXPECT_EQ(view.displayText(30, 1), QStringLiteral("新"));
  // Closing empties the grid.
  data.close();
  EXPECT_EQ(view.model()->rowCount(), 0);
  EXPECT_EQ(view.focusedRecord(), -1);
}

TEST_F(GridFixture, FooterSummariesFollowWidthsAndScrolling) {
  view.column(0)->setFooterKind(SummaryKind::Count);
  view.column(0)->setFooterFormat("0");
  view.column(2)->setFooterKind(SummaryKind::Sum);
  view.column(2)->setFooterFormat("#,##0.00");
  view.setFooterShown(true);
  QApplication::processEvents();
  EXPECT_EQ(view.column(0)->footerText(), QStringLiteral("30"));
  EXPECT_EQ(view.column(2)->footerText(), QStringLiteral("543.75"));  // 1.25 * (0 + ... + 29)
  for (SummaryKind k : {SummaryKind::Min, SummaryKind::Max, SummaryKind::Average}) view.column(2)->setFooterKind(k);
  EXPECT_EQ(view.column(2)->footerText(), QStringLiteral("18.13"));
  view.column(2)->setFooterKind(SummaryKind::Sum);

  // The footer sits between the rows and the horizontal scroll bar, as wide as the rows.
  QWidget* footer = view.footerWidget();
  ASSERT_TRUE(footer && footer->isVisible());
  EXPECT_EQ(footer->geometry().top(), view.viewport()->geometry().bottom() + 1);
  EXPECT_EQ(footer->geometry().right(), view.viewport()->geometry().right());
  // Its cells stand under the columns, also after a column grows and after scrolling.
  auto under = [&](int col) {
    const QRect f = view.footerCellRect(col);
    const int x = view.viewport()->mapTo(&view, QPoint(view.columnViewportPosition(col), 0)).x();
    return f.left() + footer->geometry().left() == x && f.width() == view.columnWidth(col);
  };
  EXPECT_TRUE(under(2));
  view.column(1)->setWidth(300);
  EXPECT_TRUE(under(2));
  view.horizontalScrollBar()->setValue(120);
  EXPECT_TRUE(under(2));
  EXPECT_TRUE(under(0));
  // A value changed in the data set changes the sum.
  data.moveTo(1);
  data.edit();
  data.setFieldValue(amount, 100.0);
  data.post();
  EXPECT_EQ(view.column(2)->footerText(), QStringLiteral("642.50"));
  // A hidden column shows no footer cell.
  view.column(0)->setVisible(false);
  EXPECT_TRUE(view.footerCellRect(0).isEmpty());
}

TEST_F(GridFixture, PreviewRowUnderEachRecordHidesItsColumn) {
  data.moveTo(0);
  data.edit();
  data.setFieldValue(memo, QStringLiteral("第一行\n第二行"));
  data.post();
  const int oneLine = view.rowHeight(1);
  view.setPreviewColumn(view.column(3), -1);
  QApplication::processEvents();
  EXPECT_TRUE(view.isColumnHidden(3));
  EXPECT_EQ(view.visibleColumns().size(), 3);
  EXPECT_EQ(view.previewText(0), QStringLiteral("第一行\n第二行"));
  // The preview takes the lower part of its record's row, across the whole row.
  for (int r : {0, 1}) {
    const QRect p = view.previewRect(r);
    EXPECT_EQ(p.bottom(), view.rowViewportPosition(r) + view.rowHeight(r) - 1);
    EXPECT_GE(p.width(), view.viewport()->width());
    EXPECT_GT(view.visualRect(view.model()->index(r, 0)).bottom(), p.top());  // same row
  }
  EXPECT_GT(view.rowHeight(1), oneLine);
  // Two lines of preview text make their row one line taller than a one-line preview.
  EXPECT_EQ(view.rowHeight(0) - view.rowHeight(1), view.fontMetrics().lineSpacing());
  EXPECT_EQ(view.hitTest(view.viewport()->mapTo(&view, view.previewRect(1).center())), GridHit::Preview);
  // Limited to one line, every preview is one line high.
  view.setPreviewColumn(view.column(3), 1);
  EXPECT_EQ(view.rowHeight(0), view.rowHeight(1));
}

TEST_F(GridFixture, CellHeightsFollowLinesUpToTheViewsLimit) {
  view.setCellAutoHeight(true);
  view.setMaxCellLines(3);
  struct Case {
    QString text;
    int lines;
  } cases[] = {
      {QStringLiteral("一行"), 1},
      {QStringLiteral("a\nb"), 2},
      {QStringLiteral("a\nb\nc\nd\ne"), 3},  // limited
  };
  for (int i = 0; i < 3; ++i) {
    data.moveTo(i);
    data.edit();
    data.setFieldValue(name, cases[i].text);
    data.post();
  }
  view.refresh();
  const int lh = view.fontMetrics().lineSpacing();
  const int one = view.rowHeight(10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view.rowHeight(i), one + (cases[i].lines - 1) * lh) << i;
  // A memo wraps at its column's width.
  data.moveTo(4);
  data.edit();
  data.setFieldValue(memo, QString(40, QChar(0x5B57)));
  data.post();
  view.refresh();
  EXPECT_EQ(view.rowHeight(4), one + 2 * lh);
  view.setMaxCellLines(1);
  EXPECT_EQ(view.rowHeight(2), one);
}

TEST_F(GridFixture, ReadOnlyCellsRefuseEdits) {
  name->isReadOnly = true;
  amount->isCalculated = true;
  view.column(0)->setEditable(false);
  view.column(0)->setContentColor(QColor(0xFF, 0xFF, 0xE1));
  QAbstractItemModel* m = view.model();
  struct Case {
    int col;
    bool editable;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    const QModelIndex i = m->index(5, c.col);
    EXPECT_EQ(bool(m->flags(i) & Qt::ItemIsEditable), c.editable);
    EXPECT_EQ(m->setData(i, QStringLiteral("x"), Qt::EditRole), c.editable);
  }
  EXPECT_EQ(data.recordDisplayText(5, memo), QStringLiteral("x"));
  EXPECT_EQ(data.recordDisplayText(5, name), QStringLiteral("名稱5"));
  EXPECT_EQ(m->data(m->index(5, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xE1));
  // Typing into a read-only cell opens no editor.
  view.setCurrentIndex(m->index(6, 1));
  QTest::keyClicks(&view, "zz");
  EXPECT_FALSE(view.indexWidget(m->index(6, 1)) || QApplication::focusWidget() != &view);
  EXPECT_EQ(data.recordDisplayText(6, name), QStringLiteral("名稱6"));
  // A grid without editing edits nothing.
  view.setEditing(false);
  EXPECT_FALSE(m->flags(m->index(5, 3)) & Qt::ItemIsEditable);
}

TEST_F(GridFixture, HitKindsPopupMenusAndDoubleClicks) {
  view.setIndicatorShown(true);
  view.setFooterShown(true);
  QApplication::processEvents();
  QMenu cellMenu, headerMenu;
  view.addPopupMenu(&cellMenu, {GridHit::Cell});
  view.addPopupMenu(&headerMenu, {GridHit::Header});
  const QPoint cell = view.viewport()->mapTo(&view, cellCenter(1, 1));
  const QPoint header = view.horizontalHeader()->geometry().center();
  const QPoint footer = view.footerWidget()->geometry().center();
  const QPoint indicator = view.verticalHeader()->mapTo(&view, QPoint(4, view.rowViewportPosition(1) + 3));
  const QPoint empty = view.viewport()->mapTo(&view, QPoint(view.viewport()->width() - 2, 2));
  EXPECT_EQ(view.hitTest(cell), GridHit::Cell);
  EXPECT_EQ(view.hitTest(header), GridHit::Header);
  EXPECT_EQ(view.hitTest(footer), GridHit::Footer);
  EXPECT_EQ(view.hitTest(indicator), GridHit::Indicator);
  EXPECT_EQ(view.hitTest(empty), GridHit::None);
  EXPECT_EQ(view.popupMenuFor(GridHit::Cell), &cellMenu);
  EXPECT_EQ(view.popupMenuFor(GridHit::Header), &headerMenu);
  EXPECT_EQ(view.popupMenuFor(GridHit::Footer), nullptr);
  view.setBuiltInMenus(true);
  QMenu* builtIn = view.popupMenuFor(GridHit::Footer);
  ASSERT_TRUE(builtIn);
  EXPECT_FALSE(builtIn->actions().isEmpty());

  QList<QPair<int, int>> clicks;
  view.setEditing(false);
  view.OnCellDblClick = [&](GridView*, int r, int c) { clicks.append({r, c}); };
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
  QTest::mouseDClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.viewport()->mapFrom(&view, empty));
  EXPECT_EQ(clicks, (QList<QPair<int, int>>{{1, 1}}));
}

TEST_F(GridFixture, IncrementalSearchFindsByTheStartOfTheText) {
  view.setEditing(false);
  view.setCellSelect(false);
  view.setIncSearch(true);
  view.setIncSearchColumn(view.column(0));
  view.setFocus();
  QTest::keyClicks(&view, "01");
  EXPECT_EQ(view.focusedRecord(), 10);  // "010"
  EXPECT_EQ(view.incSearchText(), QStringLiteral("01"));
  QTest::keyClicks(&view, "7");
  EXPECT_EQ(view.focusedRecord(), 17);
  EXPECT_EQ(data.currentIndex(), 17);
  QTest::keyClick(&view, Qt::Key_Backspace);
  EXPECT_EQ(view.incSearchText(), QStringLiteral("01"));
  QTest::keyClicks(&view, "x");  // nothing starts with "01x": the focus stays
  EXPECT_EQ(view.focusedRecord(), 17);
  EXPECT_EQ(view.incSearchText(), QStringLiteral("01"));
}

TEST_F(GridFixture, UnboundCheckColumnKeepsValuesByRecordKey) {
  view.setKeyFieldNames("ID");
  GridColumn* check = view.createColumn();
  check->setCaption("選取");
  check->setUnboundCheck(true);
  QAbstractItemModel* m = view.model();
  const QModelIndex i = m->index(4, check->index());
  EXPECT_EQ(m->data(i, Qt::CheckStateRole).toInt(), Qt::Unchecked);  // null shows unchecked
  EXPECT_TRUE(m->flags(i) & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(m->setData(i, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(data.state(), GridDataSet::State::Browse);  // no edit of the data set
  // The value stays with its record when the rows move.
  data.moveTo(0);
  data.insert();
  data.cancel();
  data.moveTo(0);
  data.insert();
  data.post();
  EXPECT_EQ(m->data(m->index(5, check->index()), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(m->data(m->index(4, check->index()), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(GridFixture, EnterMovesOnAndNewRecordsGetTheFirstCell) {
  view.setEnterMovesToNextCell(true);
  view.setFocus();
  view.setCurrentIndex(view.model()->index(2, 0));
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(view.currentIndex(), view.model()->index(2, 1));
  // Appending: moving down from the last record starts a new one, focused on its first
  // visible cell.
  view.column(0)->setVisible(false);
  view.setAppending(true);
  view.setFocusFirstCellOnNewRecord(true);
  view.setCurrentIndex(view.model()->index(29, 2));
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(data.state(), GridDataSet::State::Insert);
  EXPECT_EQ(view.model()->rowCount(), 31);
  EXPECT_EQ(view.currentIndex(), view.model()->index(30, 1));
  // Escape drops it again.
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_EQ(data.state(), GridDataSet::State::Browse);
  EXPECT_EQ(view.model()->rowCount(), 30);
  // Inserting puts the new record before the focused one.
  view.setCurrentIndex(view.model()->index(4, 2));
  QTest::keyClick(&view, Qt::Key_Insert);
  EXPECT_EQ(data.currentIndex(), 4);
  EXPECT_EQ(view.displayText(5, 0), QStringLiteral("004"));
  EXPECT_EQ(view.currentIndex(), view.model()->index(4, 1));
}

TEST_F(GridFixture, ComboColumnShowsDescriptionsAndEditsThroughItsList) {
  view.column(1)->setComboItems({{QStringLiteral("現場照片"), QStringLiteral("名稱2"), -1},
                                 {QStringLiteral("設備圖說"), 7, -1}});
  data.edit();
  data.setFieldValue(name, QStringLiteral("7"));  // a number's text still finds its entry
  data.post();
  const int current = data.currentIndex();
  EXPECT_EQ(view.displayText(2, 1), QStringLiteral("現場照片"));
  EXPECT_EQ(view.displayText(current, 1), QStringLiteral("設備圖說"));
  EXPECT_EQ(view.displayText(4, 1), QStringLiteral("名稱4"));  // no entry: the value itself

  QAbstractItemModel* m = view.model();
  const QModelIndex cell = m->index(4, 1);
  view.setCurrentIndex(cell);
  view.edit(cell);
  auto* box = qobject_cast<QComboBox*>(view.indexWidget(cell));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(box->currentIndex(), -1);
  box->setCurrentIndex(1);
  view.itemDelegate()->setModelData(box, m, cell);  // what committing the editor does
  EXPECT_EQ(data.recordValue(4, name).toString(), QStringLiteral("7"));
  EXPECT_EQ(view.displayText(4, 1), QStringLiteral("設備圖說"));
}

// A column sized by the builder's rule (8 pixels a byte of the field's size, 6 for margins
// and lines) shows a text of that many bytes whole in the screen font: the cell of
// "上半年" differs from the cell of "上半" where the third character stands.
TEST_F(GridFixture, ATextAsWideAsTheColumnRuleShowsWhole) {
  QFont kai = view.font();
  kai.setFamily(QStringLiteral("AR PL UKai TW"));
  kai.setPixelSize(16);
  view.setFont(kai);
  view.column(1)->setWidth(6 * 8 + 6);
  const QString texts[] = {QStringLiteral("上半年"), QStringLiteral("上半")};
  for (int i = 0; i < 2; ++i) {
    data.moveTo(i + 5);
    data.edit();
    data.setFieldValue(name, texts[i]);
    data.post();
  }
  view.refresh();
  QApplication::processEvents();
  const QImage shot = view.viewport()->grab().toImage();
  const QRect three = view.visualRect(view.model()->index(5, 1));
  const QRect two = view.visualRect(view.model()->index(6, 1));
  ASSERT_EQ(three.width(), two.width());
  // Where the third character stands: 2 pixels in, after two characters of 16 pixels.
  auto part = [&](const QRect& cell) { return shot.copy(cell.left() + 2 + 32, cell.top(), 16, cell.height()); };
  EXPECT_NE(part(three), part(two));
  // And nothing of the text is elided: the first two characters look alike in both cells.
  auto head = [&](const QRect& cell) { return shot.copy(cell.left() + 2, cell.top(), 32, cell.height()); };
  EXPECT_EQ(head(three), head(two));
}
