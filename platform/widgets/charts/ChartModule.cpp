// The chart views' drawing with Qt Charts (see ChartDrawing.h): built as a module of its own
// and carried inside the program.
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include "platform/widgets/ChartView.h"
#include "platform/widgets/charts/ChartDrawing.h"

namespace {

using Diagram = widgets::ChartView::Diagram;

// Returns a new chart with no parent. orlimChartBuild gives it to the view. Column, Bar and their
// stacked forms share the bar branch, Pie has its own, and every other diagram is drawn as a line
// or an area.
QChart* build(const widgets::charts::ChartSpec& spec) {
  const auto diagram = Diagram(spec.diagram);
  auto* chart = new QChart;
  const QStringList& cats = spec.categories;
  const bool bars = diagram == Diagram::Column || diagram == Diagram::Bar || diagram == Diagram::StackedColumn ||
                    diagram == Diagram::StackedBar;
  if (bars) {
    QAbstractBarSeries* bs = nullptr;
    switch (diagram) {
      case Diagram::Bar: bs = new QHorizontalBarSeries; break;
      case Diagram::StackedColumn: bs = new QStackedBarSeries; break;
      case Diagram::StackedBar: bs = new QHorizontalStackedBarSeries; break;
      default: bs = new QBarSeries; break;
    }
    // There is one bar set per series. captions.value(s) gives an empty name when there are fewer
    // captions than series. Values are not cut to the number of categories.
    for (qsizetype s = 0; s < spec.values.size(); ++s) {
      auto* set = new QBarSet(spec.captions.value(s));
      for (double v : spec.values[s]) *set << v;
      bs->append(set);
    }
    bs->setLabelsVisible(true);
    bs->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(bs);
    auto* axis = new QBarCategoryAxis;
    axis->append(cats);
    const bool horizontal = diagram == Diagram::Bar || diagram == Diagram::StackedBar;
    chart->addAxis(axis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    bs->attachAxis(axis);
    auto* values = new QValueAxis;
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bs->attachAxis(values);
  } else if (diagram == Diagram::Pie) {
    auto* ps = new QPieSeries;
    // Only the first series is drawn. The slices stop at whichever is shorter, the categories or
    // the values: 5 categories and 3 values make 3 slices.
    const QList<double> v = spec.values.isEmpty() ? QList<double>() : spec.values.first();
    for (int i = 0; i < cats.size() && i < v.size(); ++i) {
      QPieSlice* sl = ps->append(cats[i], v[i]);
      sl->setLabelVisible(true);
      sl->setLabelPosition(QPieSlice::LabelOutside);
      sl->setLabelArmLengthFactor(0.15);
    }
    chart->addSeries(ps);
  } else {
    // lower is the running top of the series stacked so far, starting at zero. With series [2,3]
    // and then [1,4], the second series gets upper [3,7] and base [2,3].
    QList<double> lower(cats.size(), 0);
    for (qsizetype s = 0; s < spec.values.size(); ++s) {
      const QList<double>& values = spec.values[s];
      const QString caption = spec.captions.value(s);
      auto* upper = new QLineSeries;
      upper->setName(caption);
      // Starting from lower means a category with no value keeps the level below it, which the
      // next stacked series then builds on.
      QList<double> top = lower;
      for (int i = 0; i < cats.size() && i < values.size(); ++i) {
        top[i] = (diagram == Diagram::StackedArea ? lower[i] : 0) + values[i];
        upper->append(i, top[i]);
      }
      upper->setPointLabelsVisible(true);
      upper->setPointLabelsFormat(QStringLiteral("@yPoint"));
      if (diagram == Diagram::Line) {
        chart->addSeries(upper);
      } else {
        QLineSeries* base = nullptr;
        if (diagram == Diagram::StackedArea) {
          base = new QLineSeries;
          // The base covers every category, even where this series has fewer values.
          for (int i = 0; i < cats.size(); ++i) base->append(i, lower[i]);
        }
        auto* area = new QAreaSeries(upper, base);
        // The area does not own its edges: they go with it.
        upper->setParent(area);
        if (base) base->setParent(area);
        area->setName(caption);
        area->setPointLabelsVisible(true);
        chart->addSeries(area);
        if (diagram == Diagram::StackedArea) lower = top;
      }
    }
    auto* axis = new QCategoryAxis;
    // A category ends at i + 0.5, so point i, placed at x = i, falls within its own label's range.
    for (int i = 0; i < cats.size(); ++i) axis->append(cats[i], i + 0.5);
    chart->addAxis(axis, Qt::AlignBottom);
    auto* values = new QValueAxis;
    chart->addAxis(values, Qt::AlignLeft);
    // Both axes are attached to every series added above, the area series included.
    for (QAbstractSeries* s : chart->series()) {
      s->attachAxis(axis);
      s->attachAxis(values);
    }
  }
  return chart;
}

}  // namespace

// The export is extern "C" with default visibility, so the loader can find it by its plain name.
extern "C" __attribute__((visibility("default"))) QWidget* orlimChartCreateView(QWidget* parent) {
  auto* view = new QChartView(parent);
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

extern "C" __attribute__((visibility("default"))) void orlimChartBuild(QWidget* view,
                                                                       const widgets::charts::ChartSpec& spec) {
  // The cast is unchecked: the view must come from orlimChartCreateView.
  auto* v = static_cast<QChartView*>(view);
  QChart* chart = build(spec);
  QChart* old = v->chart();
  v->setChart(chart);
  // setChart releases the old chart without deleting it, so it is deleted here. The comparison
  // guards against deleting the chart just set.
  if (old && old != chart) delete old;
}

extern "C" __attribute__((visibility("default"))) QChart* orlimChartOf(QWidget* view) {
  return static_cast<QChartView*>(view)->chart();
}
