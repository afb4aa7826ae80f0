// The builder's pivot grid, tree list and chart views, with their exports read by xlrd.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QtCharts/QChart>

#include "lib/uLayOut.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/text/PrintQString.h"
#include "tests/platform/widgets/MemGridData.h"
#include "tests/platform/widgets/XlsReadBack.h"

using namespace widgets;

namespace {

double day(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

struct Views : ::testing::Test {
  QWidget host;
  TevLayOutControl* lc = nullptr;
  MemGridData data;
  GridDataSource ds{nullptr, &data};
  QTemporaryDir dir;
  void SetUp() override {
    host.resize(800, 600);
    lc = TevLayOutControl::CreateByOwner(&host);
  }
  // Answers the next save dialog with a file name in the test folder.
  QString saveAs(ui::ModalScript& s, const QString& name) {
    const QString path = dir.filePath(name);
    s.then([path](const ui::ModalRequest& r) {
      EXPECT_EQ(r.file.filter, QStringLiteral("xls files (*.xls)|*.xls"));
      EXPECT_EQ(r.file.defaultExt, QStringLiteral(".xls"));
      EXPECT_TRUE(r.file.replaceOtherExt);  // the dialog names the .xls file it asks about
      return ui::ModalAnswer::choose({path});
    });
    return path;
  }
};

struct PivotData : Views {
  MemField *region, *kind, *date, *amount;
  void SetUp() override {
    Views::SetUp();
    region = data.add("REGION", "轄區", 12);
    kind = data.add("KIND", "種類", 6);
    date = data.add("DDATE", "日期", 10, FieldKind::Date);
    date->format = "yyyy/mm/dd";
    amount = data.add("AMT", "金額", 10, FieldKind::Float);
    amount->format = "#,##0.00";
    data.addRow({"北區", "甲", day(2024, 1, 2), 10.5});
    data.addRow({"北區", "乙", day(2024, 1, 2), 20.0});
    data.addRow({"南區", "甲", day(2024, 2, 3), 1.25});
    data.addRow({"北區", "甲", day(2024, 3, 4), 4.0});
  }
};

}  // namespace

TEST_F(PivotData, SummariesByRowAndColumnWithTotalsFirst) {
  data.open();
  TevDBPivotGrid* p = lc->Group()->NewPivotGrid(avClient, ahClient, &ds);
  EXPECT_TRUE(p->rowTotalsNear() && p->columnTotalsNear());
  PivotField* f = p->AddField(region, faRow, stCount);
  EXPECT_EQ(f->width, 106);  // display width 12
  p->AddField(kind, faColumn, stCount);
  p->AddField(amount, faData, stSum);
  // Header rows: the column field's caption, then the data captions; the grand totals come
  // first on both axes.
  ASSERT_EQ(p->headerRows(), 2);
  ASSERT_EQ(p->headerColumns(), 1);
  EXPECT_EQ(p->cell(0, 0).text, QStringLiteral("種類"));
  EXPECT_EQ(p->cell(1, 0).text, QStringLiteral("轄區"));
  EXPECT_EQ(p->cell(0, 1).text, QStringLiteral("總計"));
  // Values in ascending order of their text.
  EXPECT_EQ(p->cell(0, 2).text, QStringLiteral("乙"));
  EXPECT_EQ(p->cell(0, 3).text, QStringLiteral("甲"));
  EXPECT_EQ(p->cell(1, 2).text, QStringLiteral("金額"));
  EXPECT_EQ(p->cell(2, 0).text, QStringLiteral("總計"));
  EXPECT_EQ(p->cell(3, 0).text, QStringLiteral("北區"));
  EXPECT_EQ(p->cell(4, 0).text, QStringLiteral("南區"));
  const char* expected[3][3] = {{"35.75", "20.00", "15.75"}, {"34.50", "20.00", "14.50"}, {"1.25", "", "1.25"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p->cell(2 + r, 1 + c).text, QString::fromUtf8(expected[r][c])) << r << c;

  // Two row fields: a collapsed region shows its total only; ExpandAll opens it again.
  p->AddField(date, faRow, stCount);
  EXPECT_EQ(p->cell(3, 0).kind, PivotGrid::Cell::Kind::Total);  // 北區 合計 before its dates
  EXPECT_EQ(p->cell(3, 0).text, QStringLiteral("北區 合計"));
  EXPECT_EQ(p->cell(4, 1).text, QStringLiteral("2024/01/02"));
  const int expandedRows = p->matrixRows();
  p->setExpanded(true, {"北區"}, false);
  EXPECT_EQ(p->matrixRows(), expandedRows - 2);
  EXPECT_EQ(p->cell(3, 0).text, QStringLiteral("北區"));
  EXPECT_EQ(p->cell(3, 2).text, QStringLiteral("34.50"));  // two row header columns now
  EXPECT_EQ(p->cell(3, 4).text, QStringLiteral("14.50"));
  p->ExpandAll();
  EXPECT_EQ(p->matrixRows(), expandedRows);
  EXPECT_EQ(p->currentIndex().row(), p->headerRows());
  // A filter field keeps only the records with its values.
  PivotField* flt = p->AddField(kind, faFilter, stCount);
  flt->filterValues = QStringList{"乙"};
  p->refresh();
  EXPECT_EQ(p->recordCount(), 1);
}

TEST_F(PivotData, ExportWritesNumbersAndDatesAsSuch) {
  TevDBPivotGrid* p = lc->Group()->NewPivotGrid(avClient, ahClient, &ds);
  TevAction* save = p->NewSaveXlsAction();
  EXPECT_EQ(save->text(), QStringLiteral("存檔(xls)"));
  save->update();
  EXPECT_FALSE(save->isEnabled());  // closed: no row
  data.open();
  p->refresh();
  save->update();
  EXPECT_TRUE(save->isEnabled());
  p->AddField(date, faRow, stCount);
  p->AddField(amount, faData, stSum);
  p->AddField(amount, faData, stCount);
  p->setExpanded(true, {"2024/01/02"}, false);  // a leaf: nothing to collapse
  ui::ModalScript s;
  saveAs(s, "pivot.txt");
  ASSERT_TRUE(save->execute());
  const XlsBack b = readXlsBack(dir.filePath("pivot.xls"));
  ASSERT_EQ(b.error, QString());
  ASSERT_EQ(b.rows, p->matrixRows());
  EXPECT_EQ(b.cell(1, 0).text, QStringLiteral("日期"));
  EXPECT_EQ(b.cell(1, 1).text, QStringLiteral("金額"));
  EXPECT_EQ(b.cell(2, 0).text, QStringLiteral("總計"));
  EXPECT_EQ(b.cell(2, 1).type, 2);
  EXPECT_DOUBLE_EQ(b.cell(2, 1).number, 35.75);
  EXPECT_EQ(b.cell(2, 1).format, QStringLiteral("#,##0.00"));
  EXPECT_EQ(b.cell(2, 2).number, 4);  // the count
  // Row values of a date field are dates.
  EXPECT_EQ(b.cell(3, 0).type, 3);
  EXPECT_EQ(b.cell(3, 0).number, day(2024, 1, 2));
  EXPECT_EQ(b.cell(3, 0).format, QStringLiteral("yyyy/mm/dd"));
  EXPECT_DOUBLE_EQ(b.cell(3, 1).number, 30.5);
  EXPECT_EQ(b.cell(5, 0).number, day(2024, 3, 4));
}

namespace {
struct TreeData : Views {
  MemField *key, *parent, *name;
  void SetUp() override {
    Views::SetUp();
    key = data.add("ID", "編號", 4);
    parent = data.add("PID", "上層", 4);
    name = data.add("NAME", "名稱\n說明", 8);
    data.add("HIDDEN", "", 3)->isVisible = false;
    // 1 > (2 > 4), 3; 5 and 6 point at each other; 7 has a missing parent.
    data.addRow({"1", QVariant(), "總局"});
    data.addRow({"2", "1", "第一大隊"});
    data.addRow({"3", QVariant(), "其他"});
    data.addRow({"4", "2", "分隊"});
    data.addRow({"5", "6", "甲"});
    data.addRow({"6", "5", "乙"});
    data.addRow({"7", "99", "孤兒"});
  }
};
}  // namespace

TEST_F(TreeData, RecordsHangUnderTheirParents) {
  data.open();
  TevDBTreeList* t = lc->Group()->NewDBTreeList(avClient, ahClient, &ds, key, parent);
  EXPECT_TRUE(t->gridLines());
  EXPECT_EQ(t->styles(), TreeListStyleSheet());
  EXPECT_FALSE(t->deleting() || t->cellSelect());
  ASSERT_EQ(t->columns().size(), 3);
  // Widths over the whole label, line feed included: max(8, 2 x 5) x 8 + 6, +2 when open.
  EXPECT_EQ(t->columns()[2]->width(), 88);
  EXPECT_EQ(t->columns()[0]->width(), 40);  // max(4, 2 x 2) x 8 + 6, +2
  EXPECT_EQ(t->parentRecord(3), 1);
  EXPECT_EQ(t->parentRecord(6), -1);
  QList<QPair<int, int>> order;
  for (const auto& n : t->nodesInOrder()) order.append({n.record, n.level});
  // A loop of parents cannot hide its records: both stand somewhere in the tree.
  EXPECT_EQ(order.size(), 7);
  EXPECT_EQ(order.mid(0, 3), (QList<QPair<int, int>>{{0, 0}, {1, 1}, {3, 2}}));
  // The current record goes both ways.
  data.moveTo(3);
  EXPECT_EQ(t->focusedRecord(), 3);
  t->setFocusedRecord(2);
  EXPECT_EQ(data.currentIndex(), 2);
}

TEST_F(TreeData, BandsAndExport) {
  TevDBTreeList* t = lc->Group()->NewTreeList(avClient, ahClient, &ds);
  ASSERT_EQ(t->bands().size(), 1);
  // The caller removes the only band: the next LoadColumn makes a new one.
  t->removeBand(t->bands().first());
  EXPECT_TRUE(t->columns().isEmpty());
  t->LoadColumn();
  EXPECT_EQ(t->bands().size(), 1);
  EXPECT_EQ(t->columns().size(), 3);
  EXPECT_EQ(t->columns()[2]->width(), 86);  // closed: no +2

  TevAction* save = t->NewSaveXlsAction();
  save->update();
  EXPECT_FALSE(save->isEnabled());  // the data set is closed
  GridDataSource none;
  TevDBTreeList* bare = lc->Group()->NewTreeList(avClient, ahClient, &none);
  TevAction* bareSave = bare->NewSaveXlsAction();
  EXPECT_FALSE(bareSave->isEnabled());  // no data set at all
  data.open();
  save->update();
  EXPECT_TRUE(save->isEnabled());
  t->setKeyField("ID");
  t->setParentField("PID");
  t->collapseAll();
  ui::ModalScript s;
  saveAs(s, "tree.xls");
  ASSERT_TRUE(save->execute());
  const XlsBack b = readXlsBack(dir.filePath("tree.xls"));
  ASSERT_EQ(b.error, QString());
  EXPECT_EQ(b.rows, 8);  // every node, also of collapsed branches
  EXPECT_EQ(b.cell(0, 2).text, QStringLiteral("名稱\n說明"));
  EXPECT_EQ(b.cell(1, 2).text, QStringLiteral("總局"));
  EXPECT_EQ(b.cell(2, 2).text, QStringLiteral("第一大隊"));
  EXPECT_EQ(b.cell(3, 2).text, QStringLiteral("分隊"));
  EXPECT_EQ(b.cell(4, 2).text, QStringLiteral("其他"));
}

TEST_F(PivotData, ChartViewsOfAGrid) {
  TevGrid* g = lc->Group()->NewGrid(avClient, ahClient, 0, 0);
  TevGridChartView* free = g->NewChartView();
  free->setCategories({"一月", "二月"});
  const int s = free->addSeries("件數");
  free->setValue(s, 1, 7);
  EXPECT_EQ(free->series().first().values, (QList<double>{0, 7}));
  TevGridDBChartView* c = g->NewDBChartView(&ds);
  EXPECT_EQ(g->Levels().size(), 2);
  c->setCategoryField("REGION");
  c->addValueField("AMT");
  TevAction* save = c->NewSaveXlsAction();
  EXPECT_FALSE(save->isEnabled());
  data.open();
  save->update();
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(c->categories(), (QStringList{"北區", "北區", "南區", "北區"}));
  struct Case {
    ChartView::Diagram d;
    ChartView::ValueCaptions v;
  } cases[] = {
      {ChartView::Diagram::Column, ChartView::ValueCaptions::OutsideEnd},
      {ChartView::Diagram::StackedBar, ChartView::ValueCaptions::OutsideEnd},
      {ChartView::Diagram::Line, ChartView::ValueCaptions::Center},
      {ChartView::Diagram::StackedArea, ChartView::ValueCaptions::Center},
      {ChartView::Diagram::Pie, ChartView::ValueCaptions::OutsideEndWithLeaderLines},
  };
  for (const Case& k : cases) {
    c->setDiagram(k.d);
    EXPECT_EQ(c->valueCaptions(), k.v);
    ASSERT_NE(c->chart(), nullptr);
    EXPECT_FALSE(c->chart()->series().isEmpty());
  }
  ui::ModalScript script;
  saveAs(script, "chart.xls");
  ASSERT_TRUE(save->execute());
  const XlsBack b = readXlsBack(dir.filePath("chart.xls"));
  ASSERT_EQ(b.error, QString());
  EXPECT_EQ(b.rows, 5);
  EXPECT_EQ(b.cell(0, 0).text, QStringLiteral("轄區"));
  EXPECT_EQ(b.cell(0, 1).text, QStringLiteral("金額"));
  EXPECT_EQ(b.cell(3, 0).text, QStringLiteral("南區"));
  EXPECT_EQ(b.cell(3, 1).number, 1.25);
}
