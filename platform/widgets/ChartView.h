#pragma once
// Chart views of a grid level: series of values over categories, drawn as bar, column,
// stacked, line, area or pie diagrams. Unbound, the caller sets categories and values;
// bound to a data set, each record is a category (the text of the category field) and each
// value field a series. Value captions stand at the outer end of bars and columns, centred
// on lines and areas, and outside pie slices with leader lines.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "platform/widgets/GridData.h"

class QChart;

namespace widgets {

class XlsWriter;

// The view draws through Qt Charts, loaded with the first chart view made
// (charts/ChartDrawing.h); without it the view stays empty.
class ChartView : public QWidget {
  Q_OBJECT
 public:
  enum class Diagram { Column, Bar, StackedColumn, StackedBar, Line, Area, StackedArea, Pie };
  enum class ValueCaptions { OutsideEnd, Center, OutsideEndWithLeaderLines };
  struct Series {
    QString caption;
    QString fieldName;     // bound series
    QList<double> values;  // unbound series: one per category
  };

  explicit ChartView(QWidget* parent = nullptr);

  Diagram diagram() const { return m_diagram; }
  void setDiagram(Diagram d);
  // Where the diagram shows its value captions.
  ValueCaptions valueCaptions() const;

  // Unbound data.
  void setCategories(const QStringList& c);
  int addSeries(const QString& caption);  // the series' index
  void setValue(int series, int category, double value);

  // Bound data.
  GridDataSource* dataSource() const { return m_source; }
  void setDataSource(GridDataSource* ds);
  void setCategoryField(const QString& name);
  QString categoryField() const { return m_categoryField; }
  int addValueField(const QString& name, const QString& caption = QString());

  // The data shown: categories (one per record when bound) and each series' values.
  QStringList categories() const;
  QList<Series> series() const;
  QString categoryCaption() const;
  int rowCount() const { return int(categories().size()); }

  // Builds the chart again from the data.
  void rebuild();

  // The chart shown (Qt Charts); null when Qt Charts could not be loaded.
  QChart* chart() const;

 private:
  Diagram m_diagram = Diagram::Column;
  QStringList m_categories;
  QList<Series> m_series;
  QPointer<GridDataSource> m_source;
  QPointer<GridDataSet> m_connected;
  QList<QMetaObject::Connection> m_connections;
  QString m_categoryField;
  bool m_pending = false;
  QWidget* m_view = nullptr;  // a QChartView
  void connectDataSet();
  void schedule();
};

// Writes a chart's data: a header row (the category caption and the series captions),
// then one row per category with its values as numbers.
void fillXlsFromChart(const ChartView* chart, XlsWriter& out);

}  // namespace widgets
