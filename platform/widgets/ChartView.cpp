/*
 * Draws a chart through a chart module carried inside the program, loaded on first use. Data comes
 * in one of two ways: set by hand with setCategories, addSeries and setValue, or read from a
 * GridDataSource through a category field and value fields. In the second case, categories() and
 * series() read the records afresh on each call. Changes call schedule, which folds them into one
 * rebuild on a zero-delay timer. rebuild packs the categories, captions and values into a
 * ChartSpec for the module's build function. Without the module, the widget stays empty.
 */
#include "platform/widgets/ChartView.h"

#include <QTimer>
#include <QVBoxLayout>

#include <dlfcn.h>

#include "platform/os/EmbeddedModule.h"
#include "platform/widgets/charts/ChartDrawing.h"
#include "platform/widgets/XlsWriter.h"

// The chart module's bytes, carried inside the program (orlim_embed_module).
extern "C" const unsigned char orlim_chart_module_start[];
extern "C" const unsigned char orlim_chart_module_end[];

namespace widgets {

namespace {

struct ChartModule {
  charts::CreateView createView = nullptr;
  charts::BuildChart build = nullptr;
  charts::ChartOf chartOf = nullptr;
};

// Loads the module once; null when it cannot be loaded (Qt Charts missing).
const ChartModule* chartModule() {
  // The load is tried only once: a failure is logged that one time, and every later call returns
  // null without trying again.
  static const ChartModule* loaded = []() -> const ChartModule* {
    QString error;
    void* so = os::loadEmbeddedModule(orlim_chart_module_start, orlim_chart_module_end, "orlim-charts", &error);
    if (!so) {
      qWarning("chart views stay empty: %s", qPrintable(error));
      return nullptr;
    }
    // The struct is static so the returned pointer stays valid after the lambda returns.
    static ChartModule m;
    m.createView = reinterpret_cast<charts::CreateView>(dlsym(so, "orlimChartCreateView"));
    m.build = reinterpret_cast<charts::BuildChart>(dlsym(so, "orlimChartBuild"));
    m.chartOf = reinterpret_cast<charts::ChartOf>(dlsym(so, "orlimChartOf"));
    // If any of the three symbols is missing, the whole module counts as absent.
    return m.createView && m.build && m.chartOf ? &m : nullptr;
  }();
  return loaded;
}

}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (const ChartModule* m = chartModule()) {
    m_view = m->createView(this);
    layout->addWidget(m_view);
  }
  // Without the module, m_view stays null and this rebuild returns at once.
  rebuild();
}

QChart* ChartView::chart() const {
  const ChartModule* m = m_view ? chartModule() : nullptr;
  return m ? m->chartOf(m_view) : nullptr;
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
  // Each series is padded with zeros up to one value per category; values beyond the category
  // count are kept.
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
  // A category past the end pads with zeros: setValue(0, 3, x) on a series of 2 values appends two
  // zeros, then stores x at index 3.
  if (series < 0 || series >= m_series.size() || category < 0) return;
  QList<double>& v = m_series[series].values;
  while (v.size() <= category) v.append(0);
  v[category] = value;
  schedule();
}

void ChartView::setDataSource(GridDataSource* ds) {
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = ds;
  // When the source swaps in a new data set, the signals are moved over to it.
  if (ds) connect(ds, &GridDataSource::dataSetReplaced, this, [this] { connectDataSet(); });
  connectDataSet();
}

void ChartView::connectDataSet() {
  // The connections to the previous data set are cut first, so signals from an old set no longer
  // schedule rebuilds.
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

// A field series starts without values; series() fills them from the records.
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
  // Without a source, the hand-set categories are used; with a source whose set is missing or
  // inactive, the list is empty.
  if (!m_source) return m_categories;
  QStringList out;
  if (!ds || !ds->isActive()) return out;
  GridField* f = ds->findField(m_categoryField);
  // If no field matches the category name, records are labelled by number: three records give "1",
  // "2", "3".
  for (int r = 0; r < ds->recordCount(); ++r) out << (f ? ds->recordDisplayText(r, f) : QString::number(r + 1));
  return out;
}

QString ChartView::categoryCaption() const {
  GridDataSet* ds = m_source ? m_source->dataSet() : nullptr;
  GridField* f = ds ? ds->findField(m_categoryField) : nullptr;
  // When the field is not found, the raw field name serves as the caption.
  return f ? f->displayLabel() : m_categoryField;
}

QList<ChartView::Series> ChartView::series() const {
  if (!m_source) return m_series;
  QList<Series> out = m_series;
  GridDataSet* ds = m_source->dataSet();
  for (Series& s : out) {
    // Stored values are discarded: with a source, every value is read from the records, and a
    // series whose field is missing ends up with no values.
    s.values.clear();
    GridField* f = ds ? ds->findField(s.fieldName) : nullptr;
    // An empty caption is filled from the field's display label, even when the set is inactive.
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
    // The flag is checked because a direct rebuild (from setDiagram or connectDataSet) may already
    // have run and cleared it; the timer then does nothing.
    if (m_pending) rebuild();
  });
}

void ChartView::rebuild() {
  // The flag is cleared first, so changes made after this point schedule a new rebuild.
  m_pending = false;
  const ChartModule* m = m_view ? chartModule() : nullptr;
  if (!m) return;
  charts::ChartSpec spec;
  spec.diagram = int(m_diagram);
  spec.categories = categories();
  for (const Series& s : series()) {
    spec.captions << s.caption;
    spec.values.append(s.values);
  }
  m->build(m_view, spec);
}

void fillXlsFromChart(const ChartView* chart, XlsWriter& out) {
  const QStringList cats = chart->categories();
  const QList<ChartView::Series> data = chart->series();
  // The size check counts one extra row and one extra column for the headers, before anything is
  // written.
  XlsWriter::checkSize(qint64(cats.size()) + 1, qint64(data.size()) + 1);
  const int head = out.addStyle({QString(), true, XlsWriter::HAlign::Center, false});
  out.setText(0, 0, chart->categoryCaption(), head);
  // Row 0 holds the category caption, then one column heading per series caption.
  for (int s = 0; s < data.size(); ++s) out.setText(0, s + 1, data[s].caption, head);
  for (int r = 0; r < cats.size(); ++r) {
    out.setText(r + 1, 0, cats[r]);
    // A cell is left empty where a series has fewer values than there are categories.
    for (int s = 0; s < data.size(); ++s)
      if (r < data[s].values.size()) out.setNumber(r + 1, s + 1, data[s].values[r]);
  }
}

}  // namespace widgets
