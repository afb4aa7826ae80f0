/*
 * Builds a pivot table from a grid data set and shows it as a read-only table. Visible pivot
 * fields are sorted into row, column and data areas. layoutTable filters the records, groups their
 * display texts into one value tree per axis, accumulates each data field for every pair of row
 * and column group prefixes, and lays the result out as a matrix of cells of header, total and
 * data kinds. fillModel copies that matrix into the item model, and fillXlsFromPivot writes it to
 * a spreadsheet. Changes of the data set or settings are gathered by schedule into one refresh on
 * the next turn of the event loop, while expanding or collapsing refreshes at once.
 */
#include "platform/widgets/PivotGrid.h"

#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/FormatFloat.h"
#include "platform/widgets/XlsWriter.h"

namespace widgets {

namespace {

// Joins the texts of a group path into one string for collapse keys and accumulator keys; the
// other single characters used in layoutTable separate the remaining parts of a key.
const QChar kSep(0x1F);

// count counts the valid values and numbers counts those that convert to double; sum, min, max and
// average come only from the numbers and are null when there are none, while Count returns an int,
// which fillXlsFromPivot uses to recognise counts.
struct Acc {
  int count = 0;
  int numbers = 0;
  double sum = 0;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(const QVariant& v) {
    if (!v.isValid()) return;
    ++count;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return;
    ++numbers;
    sum += d;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  QVariant result(PivotSummary s) const {
    switch (s) {
      case PivotSummary::Count: return count;
      case PivotSummary::Sum: return numbers ? QVariant(sum) : QVariant();
      case PivotSummary::Min: return numbers ? QVariant(lo) : QVariant();
      case PivotSummary::Max: return numbers ? QVariant(hi) : QVariant();
      case PivotSummary::Average: return numbers ? QVariant(sum / numbers) : QVariant();
    }
    return QVariant();
  }
};

// A tree of the distinct values of an axis.
struct Node {
  QString text;
  QVariant key;
  std::vector<std::unique_ptr<Node>> children;
  QHash<QString, Node*> byText;
  // Groups by display text: the first record with a text sets the node's key, and later records
  // with the same text reuse the node whatever their value. Children stay in first-seen order
  // until sort runs.
  Node* child(const QString& t, const QVariant& k) {
    if (Node* n = byText.value(t)) return n;
    children.push_back(std::make_unique<Node>());
    Node* n = children.back().get();
    n->text = t;
    n->key = k;
    byText.insert(t, n);
    return n;
  }
  void sort() {
    // Two keys that both convert to numbers and are not strings sort by value, so 2 comes before
    // 10; a string key such as "10" sorts by text, before "2". Otherwise an invalid key comes
    // before a valid one, and the rest sort by display text.
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
      bool okA = false, okB = false;
      const double da = a->key.toDouble(&okA), db = b->key.toDouble(&okB);
      if (okA && okB && a->key.typeId() != QMetaType::QString && b->key.typeId() != QMetaType::QString)
        return da < db;
      if (!a->key.isValid() || !b->key.isValid()) return !a->key.isValid() && b->key.isValid();
      return a->text < b->text;
    });
    for (auto& c : children) c->sort();
  }
};

struct Line {
  QStringList path;
  QList<QVariant> values;  // the group values along the path
  bool total = false;      // a group's total (or the grand total)
};

// Emits an axis's lines depth first. A node becomes a leaf line when its path reaches depth or its
// joined path is collapsed; otherwise it gets a total line before its children when near is set,
// after them when not. Example with depth 2, group A holding x and y, and near off: A/x, A/y, then
// A's total; with A collapsed, one leaf line A.
void axisLines(const Node* n, int depth, const QStringList& path, const QList<QVariant>& values, bool near,
               const QSet<QString>& collapsed, QList<Line>& out) {
  for (const auto& c : n->children) {
    QStringList p = path;
    p << c->text;
    QList<QVariant> v = values;
    v << c->key;
    const bool leaf = p.size() >= depth || collapsed.contains(p.join(kSep));
    if (leaf) {
      out.append({p, v, false});
      continue;
    }
    if (near) out.append({p, v, true});
    axisLines(c.get(), depth, p, v, near, collapsed, out);
    if (!near) out.append({p, v, true});
  }
}

// An empty path is the grand total; a group's total is labelled with its last value followed by a
// suffix.
QString totalText(const QStringList& path) {
  return path.isEmpty() ? QStringLiteral("總計") : path.last() + QStringLiteral(" 合計");
}

}  // namespace

PivotField::PivotField(PivotGrid* grid) : QObject(grid), m_grid(grid) {}

// Looked up by name on every call, so it follows a replaced data set; null without a data set or
// when the name is not found.
GridField* PivotField::field() const {
  GridDataSet* ds = m_grid->dataSet();
  return ds ? ds->findField(fieldName) : nullptr;
}

QString PivotField::displayCaption() const {
  if (!caption.isEmpty()) return caption;
  GridField* f = field();
  return f ? f->displayLabel() : fieldName;
}

PivotGrid::PivotGrid(QWidget* parent) : QTableView(parent), m_model(new QStandardItemModel(this)) {
  setModel(m_model);
  horizontalHeader()->setVisible(false);
  verticalHeader()->setVisible(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

PivotGrid::~PivotGrid() {
  // The fields are children of the grid and are destroyed after this body runs; disconnecting them
  // first keeps their destroyed handler from touching m_fields of a grid that is being torn down.
  for (const auto& c : m_connections) disconnect(c);
  for (PivotField* f : m_fields) disconnect(f, nullptr, this, nullptr);
  m_fields.clear();
}

void PivotGrid::setDataSource(GridDataSource* ds) {
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = ds;
  // A replaced data set is reconnected, so the grid follows whichever set the source holds.
  if (ds) connect(ds, &GridDataSource::dataSetReplaced, this, [this] { connectDataSet(); });
  connectDataSet();
}

void PivotGrid::connectDataSet() {
  // Drops the connections to the previous set before connecting the new one, then refreshes at
  // once instead of waiting for schedule.
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
  GridDataSet* ds = dataSet();
  m_connected = ds;
  if (ds) {
    m_connections << connect(ds, &GridDataSet::activeChanged, this, [this] { schedule(); });
    m_connections << connect(ds, &GridDataSet::dataSetChanged, this, [this] { schedule(); });
    m_connections << connect(ds, &GridDataSet::recordChanged, this, [this] { schedule(); });
  }
  refresh();
}

void PivotGrid::schedule() {
  // Any number of changes before the event loop runs give one refresh; refresh clears m_pending,
  // so a timer that fires after a direct refresh does nothing.
  if (m_pending) return;
  m_pending = true;
  QTimer::singleShot(0, this, [this] {
    if (m_pending) refresh();
  });
}

PivotField* PivotGrid::createField() {
  auto* f = new PivotField(this);
  m_fields.append(f);
  // Removes a field deleted from elsewhere, so fieldsIn never returns a freed field.
  connect(f, &QObject::destroyed, this, [this, f] { m_fields.removeAll(f); });
  schedule();
  return f;
}

QList<PivotField*> PivotGrid::fieldsIn(PivotArea area) const {
  QList<PivotField*> out;
  // The visible fields of the area in creation order; this order sets the nesting of the axis.
  for (PivotField* f : m_fields)
    if (f->visible && f->area == area) out.append(f);
  return out;
}

void PivotGrid::setRowTotalsNear(bool on) {
  m_rowNear = on;
  schedule();
}

void PivotGrid::setColumnTotalsNear(bool on) {
  m_colNear = on;
  schedule();
}

bool PivotGrid::isExpanded(bool rowAxis, const QStringList& path) const {
  // Paths are stored by their joined text, so a collapsed path stays collapsed across refreshes
  // while the same values come back; any path not stored counts as expanded.
  return !(rowAxis ? m_collapsedRows : m_collapsedCols).contains(path.join(kSep));
}

void PivotGrid::setExpanded(bool rowAxis, const QStringList& path, bool on) {
  QSet<QString>& s = rowAxis ? m_collapsedRows : m_collapsedCols;
  if (on)
    s.remove(path.join(kSep));
  else
    s.insert(path.join(kSep));
  refresh();
}

void PivotGrid::expandAll() {
  m_collapsedRows.clear();
  m_collapsedCols.clear();
  refresh();
}

const PivotGrid::Cell& PivotGrid::cell(int r, int c) const {
  static const Cell empty;
  // Out-of-range coordinates, such as the -1 of an invalid model index, return a shared empty
  // cell.
  if (r < 0 || r >= m_cells.size() || c < 0 || c >= m_cells[r].size()) return empty;
  return m_cells[r][c];
}

void PivotGrid::refresh() {
  m_pending = false;
  layoutTable();
  fillModel();
}

void PivotGrid::layoutTable() {
  m_cells.clear();
  m_recordCount = 0;
  GridDataSet* ds = dataSet();
  const QList<PivotField*> rows = fieldsIn(PivotArea::Row);
  const QList<PivotField*> cols = fieldsIn(PivotArea::Column);
  const QList<PivotField*> datas = fieldsIn(PivotArea::Data);
  const int n = int(rows.size()), m = int(cols.size()), k = int(datas.size());
  Node rowRoot, colRoot;
  QHash<QString, Acc> acc;
  if (ds && ds->isActive()) {
    QList<GridField*> rowF, colF, dataF;
    for (PivotField* f : rows) rowF << f->field();
    for (PivotField* f : cols) colF << f->field();
    for (PivotField* f : datas) dataF << f->field();
    QList<QPair<GridField*, QStringList>> filters;
    // Every field with filter values filters, whatever its area or visibility; a record passes
    // only when each such field's display text is one of that field's values.
    for (PivotField* f : m_fields)
      if (!f->filterValues.isEmpty() && f->field()) filters.append({f->field(), f->filterValues});
    const int count = ds->recordCount();
    for (int r = 0; r < count; ++r) {
      bool pass = true;
      for (const auto& flt : filters)
        if (!flt.second.contains(ds->recordDisplayText(r, flt.first))) pass = false;
      if (!pass) continue;
      ++m_recordCount;
      QStringList rp, cp;
      Node* node = &rowRoot;
      for (GridField* f : rowF) {
        // A field name not found in the data set gives an empty text and an invalid key at that
        // level.
        const QString t = f ? ds->recordDisplayText(r, f) : QString();
        rp << t;
        node = node->child(t, f ? ds->recordValue(r, f) : QVariant());
      }
      node = &colRoot;
      for (GridField* f : colF) {
        const QString t = f ? ds->recordDisplayText(r, f) : QString();
        cp << t;
        node = node->child(t, f ? ds->recordValue(r, f) : QVariant());
      }
      QList<QVariant> values;
      for (GridField* f : dataF) values << (f ? ds->recordValue(r, f) : QVariant());
      // Each record feeds every pair of prefixes, row prefix length 0 to n and column prefix
      // length 0 to m, for each data field, so group totals and the grand total (length 0) come
      // from this one pass; a record updates (n + 1) * (m + 1) * k accumulators.
      for (int i = 0; i <= n; ++i) {
        // The prefix length is part of the key, so the empty prefix and a one-level path whose
        // text is empty stay apart.
        const QString rk = rp.mid(0, i).join(kSep) + QChar(0x1E) + QString::number(i);
        for (int j = 0; j <= m; ++j) {
          const QString key = rk + QChar(0x1D) + cp.mid(0, j).join(kSep) + QChar(0x1E) + QString::number(j);
          for (int d = 0; d < k; ++d) acc[key + QChar(0x1C) + QString::number(d)].add(values[d]);
        }
      }
    }
  }
  rowRoot.sort();
  colRoot.sort();
  QList<Line> rowLines, colLines;
  // The grand-total line comes first with near totals and last otherwise, matching the order
  // axisLines uses within each group.
  if (m_rowNear) rowLines.append({{}, {}, true});
  axisLines(&rowRoot, n, {}, {}, m_rowNear, m_collapsedRows, rowLines);
  if (!m_rowNear) rowLines.append({{}, {}, true});
  if (m_colNear) colLines.append({{}, {}, true});
  axisLines(&colRoot, m, {}, {}, m_colNear, m_collapsedCols, colLines);
  if (!m_colNear) colLines.append({{}, {}, true});

  // At least one header column and one column-field row even without fields, plus a header row for
  // the data and row field captions. Example: 2 row fields, 1 column field, 2 data fields and
  // column lines for two values plus the grand total give 2 header columns, 2 header rows and 2 +
  // 3 * 2 = 8 columns.
  m_headerCols = qMax(1, n);
  m_headerRows = qMax(1, m) + 1;
  const int width = m_headerCols + int(colLines.size()) * k;
  const int height = m_headerRows + int(rowLines.size());
  m_cells = QList<QList<Cell>>(height, QList<Cell>(width));
  auto caption = [](const QString& t) {
    Cell c;
    c.kind = Cell::Kind::Caption;
    c.text = t;
    return c;
  };
  // Column field captions go down the first column above the last header row, and row field
  // captions go across the last header row.
  for (int i = 0; i < m; ++i) m_cells[i][0] = caption(cols[i]->displayCaption());
  for (int j = 0; j < n; ++j) m_cells[m_headerRows - 1][j] = caption(rows[j]->displayCaption());

  // Column headers: a group's value over its first column only.
  QStringList previous;
  for (int ci = 0; ci < colLines.size(); ++ci) {
    const Line& l = colLines[ci];
    const int c0 = m_headerCols + ci * k;
    // Without data fields a column line takes no columns, so nothing is placed for it.
    if (k == 0) continue;
    if (l.total) {
      Cell t;
      t.kind = Cell::Kind::Total;
      t.text = totalText(l.path);
      t.path = l.path;
      t.rowAxis = false;
      // A total sits in the header row of its group's level; the grand total uses the top row.
      m_cells[qMax(0, int(l.path.size()) - 1)][c0] = t;
    } else {
      for (int j = 0; j < l.path.size(); ++j) {
        // A value is written only where its prefix differs from the previous line's, so a group's
        // value appears over its first column only; a total resets previous, so the next group
        // writes all of its values again.
        if (previous.mid(0, j + 1) == l.path.mid(0, j + 1) && !previous.isEmpty()) continue;
        Cell v;
        v.kind = Cell::Kind::ColumnValue;
        v.text = l.path[j];
        v.value = l.values[j];
        v.field = cols[j]->field();
        v.path = l.path.mid(0, j + 1);
        v.rowAxis = false;
        m_cells[j][c0] = v;
      }
    }
    previous = l.total ? QStringList() : l.path;
    for (int d = 0; d < k; ++d) m_cells[m_headerRows - 1][c0 + d] = caption(datas[d]->displayCaption());
  }
  previous.clear();
  for (int ri = 0; ri < rowLines.size(); ++ri) {
    const Line& l = rowLines[ri];
    const int r = m_headerRows + ri;
    if (l.total) {
      Cell t;
      t.kind = Cell::Kind::Total;
      t.text = totalText(l.path);
      t.path = l.path;
      // A row total sits in its group's level column; the grand total uses the first column.
      m_cells[r][qMax(0, int(l.path.size()) - 1)] = t;
    } else {
      for (int j = 0; j < l.path.size(); ++j) {
        if (previous.mid(0, j + 1) == l.path.mid(0, j + 1) && !previous.isEmpty()) continue;
        Cell v;
        v.kind = Cell::Kind::RowValue;
        v.text = l.path[j];
        v.value = l.values[j];
        v.field = rows[j]->field();
        v.path = l.path.mid(0, j + 1);
        m_cells[r][j] = v;
      }
    }
    previous = l.total ? QStringList() : l.path;
    for (int ci = 0; ci < colLines.size(); ++ci) {
      const Line& cl = colLines[ci];
      for (int d = 0; d < k; ++d) {
        // Built exactly as in the accumulating pass: a total line's group path, or the grand
        // total's empty path, names the prefix whose accumulator the cell reads.
        const QString key = l.path.join(kSep) + QChar(0x1E) + QString::number(l.path.size()) + QChar(0x1D) +
                            cl.path.join(kSep) + QChar(0x1E) + QString::number(cl.path.size()) + QChar(0x1C) +
                            QString::number(d);
        auto it = acc.constFind(key);
        // A missing accumulator means no record had this combination, and an invalid result means
        // it had no numeric values; both leave the cell empty.
        if (it == acc.constEnd()) continue;
        const QVariant v = it->result(datas[d]->summary);
        if (!v.isValid()) continue;
        Cell c;
        c.kind = Cell::Kind::Data;
        c.value = v;
        c.field = datas[d]->field();
        // Counts use the format 0; other summaries use the data field's display format, or an
        // empty format when the field is missing.
        QString fmt = datas[d]->summary == PivotSummary::Count ? QStringLiteral("0")
                                                               : (c.field ? c.field->displayFormat() : QString());
        c.text = FormatFloat(fmt, v.toDouble());
        m_cells[r][m_headerCols + ci * k + d] = c;
      }
    }
  }
}

void PivotGrid::fillModel() {
  // The model is rebuilt from scratch on every refresh, and empty cells get no item.
  m_model->clear();
  const int rows = matrixRows(), cols = matrixColumns();
  m_model->setRowCount(rows);
  m_model->setColumnCount(cols);
  QFont bold = font();
  bold.setBold(true);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const Cell& x = m_cells[r][c];
      if (x.kind == Cell::Kind::Empty) continue;
      auto* it = new QStandardItem(x.text);
      if (x.kind != Cell::Kind::Data) it->setFont(bold);
      if (x.kind == Cell::Kind::Data) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The header block, the rows above m_headerRows and the columns left of m_headerCols, takes
      // the button colour.
      if (r < m_headerRows || c < m_headerCols) it->setBackground(palette().color(QPalette::Button));
      m_model->setItem(r, c, it);
    }
  const QList<PivotField*> rowsF = fieldsIn(PivotArea::Row);
  const QList<PivotField*> datas = fieldsIn(PivotArea::Data);
  for (int c = 0; c < cols; ++c) {
    int w = 100;
    if (c < m_headerCols && c < rowsF.size()) w = rowsF[c]->width;
    else if (c >= m_headerCols && !datas.isEmpty()) w = datas[(c - m_headerCols) % datas.size()]->width;
    setColumnWidth(c, w);
  }
}

void PivotGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  const QModelIndex i = indexAt(e->position().toPoint());
  const Cell& c = cell(i.row(), i.column());
  const int depth = int(fieldsIn(c.rowAxis ? PivotArea::Row : PivotArea::Column).size());
  // Only group values and totals whose path is shorter than the axis depth toggle: the deepest
  // level has no children, and the grand total has an empty path. Any other cell gets the table's
  // own double-click handling.
  if ((c.kind == Cell::Kind::RowValue || c.kind == Cell::Kind::ColumnValue || c.kind == Cell::Kind::Total) &&
      !c.path.isEmpty() && c.path.size() < depth) {
    setExpanded(c.rowAxis, c.path, !isExpanded(c.rowAxis, c.path));
    return;
  }
  QTableView::mouseDoubleClickEvent(e);
}

void fillXlsFromPivot(const PivotGrid* grid, XlsWriter& out) {
  XlsWriter::checkSize(grid->matrixRows(), grid->matrixColumns());
  // One shared style for the caption, total and text cells.
  const int bold = out.addStyle({QString(), true, XlsWriter::HAlign::General, false});
  for (int r = 0; r < grid->matrixRows(); ++r) {
    for (int c = 0; c < grid->matrixColumns(); ++c) {
      const PivotGrid::Cell& x = grid->cell(r, c);
      GridField* f = x.field;
      switch (x.kind) {
        case PivotGrid::Cell::Kind::Empty:
          break;
        case PivotGrid::Cell::Kind::Caption:
        case PivotGrid::Cell::Kind::Total:
          out.setText(r, c, x.text, bold);
          break;
        case PivotGrid::Cell::Kind::RowValue:
        case PivotGrid::Cell::Kind::ColumnValue: {
          bool ok = false;
          const double d = x.value.toDouble(&ok);
          // Group values are written typed only when they convert to a number: date-time fields
          // with their display format turned into a spreadsheet date code, numeric fields with
          // their display format; all other values go in as text with the shared style.
          if (f && f->isDateTime() && ok) {
            const QString fmt = f->displayFormat().isEmpty() ? QString() : XlsWriter::dateFormatCode(f->displayFormat());
            out.setDateTime(r, c, d, out.addStyle({fmt, true, XlsWriter::HAlign::General, false}));
          } else if (f && f->isNumeric() && ok) {
            out.setNumber(r, c, d, out.addStyle({f->displayFormat(), true, XlsWriter::HAlign::General, false}));
          } else {
            out.setText(r, c, x.text, bold);
          }
          break;
        }
        case PivotGrid::Cell::Kind::Data: {
          // Count is the only summary stored as an int, so the type picks the format 0 here, as it
          // does on screen.
          const bool count = x.value.typeId() == QMetaType::Int;
          const QString fmt = count ? QStringLiteral("0") : (f ? f->displayFormat() : QString());
          out.setNumber(r, c, x.value.toDouble(), out.addStyle({fmt, false, XlsWriter::HAlign::General, false}));
          break;
        }
      }
    }
  }
  // The view's column widths carry over to the sheet.
  for (int c = 0; c < grid->matrixColumns(); ++c) out.setColumnWidth(c, grid->columnWidth(c));
}

}  // namespace widgets
