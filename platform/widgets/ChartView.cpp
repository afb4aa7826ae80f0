#include "platform/widgets/ChartView.h"

#include <QTimer>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include "platform/widgets/XlsWriter.h"

namespace widgets {

ChartView::ChartView(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  rebuild();
}

void ChartView::setDiagram(Diagram d) {
  m_diagram = d;
  rebuild();
}

ChartView::ValueCaptions ChartView::valueCaptions() const {
  switch (m_diagram) {
    case Diagram::Line:
    case Diagram::Area:
    case Diagram::StackedArea:
      return ValueCaptions::Center;
    case Diagram::Pie:
      return ValueCaptions::OutsideEndWithLeaderLines;
    default:
      return ValueCaptions::OutsideEnd;
  }
}

void ChartView::setCategories(const QStringList& c) {
  m_categories = c;
  for (Series& s : m_series)
    while (s.values.size() < c.size()) s.values.append(0);
  schedule();
}

int ChartView::addSeries(const QString& caption) {
  Series s;
  s.caption = caption;
  for (int i = 0; i < m_categories.size(); ++i) s.values.append(0);
  m_series.append(s);
  schedule();
  return int(m_series.size()) - 1;
}

void ChartView::setValue(int series, int category, double value) {
  if (series < 0 || series >= m_series.size() || category < 0) return;
  QList<double>& v = m_series[series].values;
  while (v.size() <= category) v.append(0);
  v[category] = value;
  schedule();
}

void ChartView::setDataSource(GridDataSource* ds) {
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = ds;
  if (ds) connect(ds, &GridDataSource::dataSetReplaced, this, [this] { connectDataSet(); });
  connectDataSet();
}

void ChartView::connectDataSet() {
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
  GridDataSet* ds = m_source ? m_source->dataSet() : nullptr;
  m_connected = ds;
  if (ds) {
    m_connections << connect(ds, &GridDataSet::activeChanged, this, [this] { schedule(); });
    m_connections << connect(ds, &GridDataSet::dataSetChanged, this, [this] { schedule(); });
    m_connections << connect(ds, &GridDataSet::recordChanged, this, [this] { schedule(); });
  }
  rebuild();
}

void ChartView::setCategoryField(const QString& name) {
  m_categoryField = name;
  schedule();
}

int ChartView::addValueField(const QString& name, const QString& caption) {
  Series s;
  s.fieldName = name;
  s.caption = caption;
  m_series.append(s);
  schedule();
  return int(m_series.size()) - 1;
}

QStringList ChartView::categories() const {
  GridDataSet* ds = m_source ? m_source->dataSet() : nullptr;
  if (!m_source) return m_categories;
  QStringList out;
  if (!ds || !ds->isActive()) return out;
  GridField* f = ds->findField(m_categoryField);
  for (int r = 0; r < ds->recordCount(); ++r) out << (f ? ds->recordDisplayText(r, f) : QString::number(r + 1));
  return out;
}

QString ChartView::categoryCaption() const {
  GridDataSet* ds = m_source ? m_source->dataSet() : nullptr;
  GridField* f = ds ? ds->findField(m_categoryField) : nullptr;
  return f ? f->displayLabel() : m_categoryField;
}

QList<ChartView::Series> ChartView::series() const {
  if (!m_source) return m_series;
  QList<Series> out = m_series;
  GridDataSet* ds = m_source->dataSet();
  for (Series& s : out) {
    s.values.clear();
    GridField* f = ds ? ds->findField(s.fieldName) : nullptr;
    if (s.caption.isEmpty() && f) s.caption = f->displayLabel();
    if (!ds || !ds->isActive() || !f) continue;
    for (int r = 0; r < ds->recordCount(); ++r) s.values.append(ds->recordValue(r, f).toDouble());
  }
  return out;
}

void ChartView::schedule() {
  if (m_pending) return;
  m_pending = true;
  QTimer::singleShot(0, this, [this] {
    if (m_pending) rebuild();
  });
}

void ChartView::rebuild() {
  m_pending = false;
  auto* chart = new QChart;
  const QStringList cats = categories();
  const QList<Series> data = series();
  const bool bars = m_diagram == Diagram::Column || m_diagram == Diagram::Bar ||
                    m_diagram == Diagram::StackedColumn || m_diagram == Diagram::StackedBar;
  if (bars) {
    QAbstractBarSeries* bs = nullptr;
    switch (m_diagram) {
      case Diagram::Bar: bs = new QHorizontalBarSeries; break;
      case Diagram::StackedColumn: bs = new QStackedBarSeries; break;
      case Diagram::StackedBar: bs = new QHorizontalStackedBarSeries; break;
      default: bs = new QBarSeries; break;
    }
    for (const Series& s : data) {
      auto* set = new QBarSet(s.caption);
      for (double v : s.values) *set << v;
      bs->append(set);
    }
    bs->setLabelsVisible(true);
    bs->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(bs);
    auto* axis = new QBarCategoryAxis;
    axis->append(cats);
    const bool horizontal = m_diagram == Diagram::Bar || m_diagram == Diagram::StackedBar;
    chart->addAxis(axis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    bs->attachAxis(axis);
    auto* values = new QValueAxis;
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bs->attachAxis(values);
  } else if (m_diagram == Diagram::Pie) {
    auto* ps = new QPieSeries;
    const QList<double> v = data.isEmpty() ? QList<double>() : data.first().values;
    for (int i = 0; i < cats.size() && i < v.size(); ++i) {
      QPieSlice* sl = ps->append(cats[i], v[i]);
      sl->setLabelVisible(true);
      sl->setLabelPosition(QPieSlice::LabelOutside);
      sl->setLabelArmLengthFactor(0.15);
    }
    chart->addSeries(ps);
  } else {
    QList<double> lower(cats.size(), 0);
    for (const Series& s : data) {
      auto* upper = new QLineSeries;
      upper->setName(s.caption);
      QList<double> top = lower;
      for (int i = 0; i < cats.size() && i < s.values.size(); ++i) {
        top[i] = (m_diagram == Diagram::StackedArea ? lower[i] : 0) + s.values[i];
        upper->append(i, top[i]);
      }
      upper->setPointLabelsVisible(true);
      upper->setPointLabelsFormat(QStringLiteral("@yPoint"));
      if (m_diagram == Diagram::Line) {
        chart->addSeries(upper);
      } else {
        QLineSeries* base = nullptr;
        if (m_diagram == Diagram::StackedArea) {
          base = new QLineSeries;
          for (int i = 0; i < cats.size(); ++i) base->append(i, lower[i]);
        }
        auto* area = new QAreaSeries(upper, base);
        area->setName(s.caption);
        area->setPointLabelsVisible(true);
        chart->addSeries(area);
        if (m_diagram == Diagram::StackedArea) lower = top;
      }
    }
    auto* axis = new QCategoryAxis;
    for (int i = 0; i < cats.size(); ++i) axis->append(cats[i], i + 0.5);
    chart->addAxis(axis, Qt::AlignBottom);
    auto* values = new QValueAxis;
    chart->addAxis(values, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
      s->attachAxis(axis);
      s->attachAxis(values);
    }
  }
  QChart* old = this->chart();
  setChart(chart);
  if (old && old != chart) delete old;
}

void fillXlsFromChart(const ChartView* chart, XlsWriter& out) {
  const QStringList cats = chart->categories();
  const QList<ChartView::Series> data = chart->series();
  XlsWriter::checkSize(qint64(cats.size()) + 1, qint64(data.size()) + 1);
  const int head = out.addStyle({QString(), true, XlsWriter::HAlign::Center, false});
  out.setText(0, 0, chart->categoryCaption(), head);
  for (int s = 0; s < data.size(); ++s) out.setText(0, s + 1, data[s].caption, head);
  for (int r = 0; r < cats.size(); ++r) {
    out.setText(r + 1, 0, cats[r]);
    for (int s = 0; s < data.size(); ++s)
      if (r < data[s].values.size()) out.setNumber(r + 1, s + 1, data[s].values[r]);
  }
}

}  // namespace widgets
