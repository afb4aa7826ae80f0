#pragma once
// The pivot grid: the records of a data set summarised by the values of row fields down
// and column fields across, one summary per data field (count, sum, minimum, maximum,
// average). Groups of row and column values can be collapsed to their totals; totals stand
// before the rows and columns they total (or after them). The whole table, headers
// included, is laid out as a matrix of cells, which the view shows and the export writes
// with numbers and dates as such.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include "platform/widgets/GridData.h"

class QStandardItemModel;

namespace widgets {

class XlsWriter;

enum class PivotArea { Column, Row, Filter, Data };
enum class PivotSummary { Count, Sum, Min, Max, Average };

class PivotGrid;

class PivotField : public QObject {
  Q_OBJECT
 public:
  explicit PivotField(PivotGrid* grid);
  QString fieldName;
  QString caption;  // empty: the field's label
  PivotArea area = PivotArea::Filter;
  PivotSummary summary = PivotSummary::Sum;
  int width = 100;
  bool visible = true;
  // A filter: only records whose displayed value is one of these (empty: all).
  QStringList filterValues;
  GridField* field() const;
  QString displayCaption() const;

 private:
  PivotGrid* m_grid;
};

class PivotGrid : public QTableView {
  Q_OBJECT
 public:
  // One cell of the laid-out table.
  struct Cell {
    enum class Kind { Empty, Caption, RowValue, ColumnValue, Total, Data };
    Kind kind = Kind::Empty;
    QString text;           // as shown
    QVariant value;         // RowValue/ColumnValue: the field's value; Data: the number
    GridField* field = nullptr;  // the row, column or data field
    QStringList path;       // RowValue/ColumnValue/Total: the group's values
    bool rowAxis = true;
  };

  explicit PivotGrid(QWidget* parent = nullptr);
  ~PivotGrid() override;

  GridDataSource* dataSource() const { return m_source; }
  void setDataSource(GridDataSource* ds);
  GridDataSet* dataSet() const { return m_source ? m_source->dataSet() : nullptr; }

  PivotField* createField();
  const QList<PivotField*>& fields() const { return m_fields; }
  QList<PivotField*> fieldsIn(PivotArea area) const;

  // Totals before (near) or after (far) the rows and columns they total.
  bool rowTotalsNear() const { return m_rowNear; }
  void setRowTotalsNear(bool on);
  bool columnTotalsNear() const { return m_colNear; }
  void setColumnTotalsNear(bool on);

  // Groups: a collapsed group shows only its totals.
  bool isExpanded(bool rowAxis, const QStringList& path) const;
  void setExpanded(bool rowAxis, const QStringList& path, bool on);
  void expandAll();

  // The laid-out table.
  int matrixRows() const { return int(m_cells.size()); }
  int matrixColumns() const { return m_cells.isEmpty() ? 0 : int(m_cells.first().size()); }
  const Cell& cell(int r, int c) const;
  // Rows of the header part at the top and columns of the row headers at the left.
  int headerRows() const { return m_headerRows; }
  int headerColumns() const { return m_headerCols; }
  // The records that passed the filters.
  int recordCount() const { return m_recordCount; }

  // Lays the table out again from the data (normally automatic).
  void refresh();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void layoutTable();
  void fillModel();
  void connectDataSet();
  void schedule();

  QPointer<GridDataSource> m_source;
  QPointer<GridDataSet> m_connected;
  QList<QMetaObject::Connection> m_connections;
  QList<PivotField*> m_fields;
  bool m_rowNear = false, m_colNear = false;
  QSet<QString> m_collapsedRows, m_collapsedCols;
  QList<QList<Cell>> m_cells;
  int m_headerRows = 0, m_headerCols = 0, m_recordCount = 0;
  QStandardItemModel* m_model;
  bool m_pending = false;
};

// Writes the laid-out table: captions and totals as text, row and column values of date
// and number fields as dates and numbers, summaries as numbers in their field's format.
void fillXlsFromPivot(const PivotGrid* grid, XlsWriter& out);

}  // namespace widgets
