#pragma once
// The drawing of chart views lives in a module of its own (ChartModule.cpp, linked with Qt
// Charts), carried inside the program and loaded when the first chart view is made: the
// program's start neither loads nor binds Qt Charts. This header is the whole interface
// between the two: plain Qt Core data in, a widget out.
#include <QList>
#include <QString>
#include <QStringList>

class QChart;
class QWidget;

namespace widgets::charts {

// What a chart shows. diagram is a ChartView::Diagram.
struct ChartSpec {
  int diagram = 0;
  QStringList categories;
  QStringList captions;           // one per series
  QList<QList<double>> values;    // one list per series, one value per category
};

// The module's functions, by these names (extern "C").
using CreateView = QWidget* (*)(QWidget* parent);                 // "orlimChartCreateView"
using BuildChart = void (*)(QWidget* view, const ChartSpec& spec);  // "orlimChartBuild"
using ChartOf = QChart* (*)(QWidget* view);                        // "orlimChartOf"

}  // namespace widgets::charts
