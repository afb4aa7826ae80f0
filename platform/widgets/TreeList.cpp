/*
 * Shows the records of a data set as a tree, one row per record, with one column per visible
 * column. A record's parent is the record whose key field matches its parent field. Any change to
 * columns, bands, fields, styles or data calls refresh(). refresh() rebuilds the whole model,
 * unless beginUpdate/endUpdate blocks are open; then one rebuild waits for the last endUpdate. The
 * view's current row and the data set's current record follow each other, and m_syncing stops the
 * two directions from feeding back. fillXlsFromTree writes the rows in tree order with their
 * display text.
 */
#include "platform/widgets/TreeList.h"

#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>

#include <functional>

#include "platform/ui/Application.h"
#include "platform/widgets/XlsWriter.h"

namespace widgets {

// Every item stores the index of its record under this role. Lookups read it from the item in the
// first column.
constexpr int RecordRole = Qt::UserRole + 1;

TreeBand::TreeBand(TreeList* tree) : QObject(tree) {}

// Columns belong to the tree as QObjects, not to their band, so removeBand deletes a band's
// columns itself.
TreeColumn::TreeColumn(TreeList* tree, TreeBand* band) : QObject(tree), m_tree(tree), m_band(band) {}

void TreeColumn::setFieldName(const QString& name) {
  m_fieldName = name;
  m_tree->refresh();
}

GridField* TreeColumn::field() const {
  GridDataSet* ds = m_tree->dataSet();
  return ds ? ds->findField(m_fieldName) : nullptr;
}

QString TreeColumn::caption() const {
  // After setCaption the given text is used; otherwise the field's label, or the field name if the
  // data set has no such field.
  if (m_ownCaption) return m_caption;
  GridField* f = field();
  return f ? f->displayLabel() : m_fieldName;
}

void TreeColumn::setCaption(const QString& c) {
  m_caption = c;
  m_ownCaption = true;
  m_tree->refresh();
}

void TreeColumn::setWidth(int px) {
  // The width is kept at 1 px or more.
  m_width = qMax(1, px);
  m_tree->refresh();
}

void TreeColumn::setVisible(bool on) {
  m_visible = on;
  m_tree->refresh();
}

TreeList::TreeList(QWidget* parent) : QTreeView(parent), m_model(new QStandardItemModel(this)) {
  setModel(m_model);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  header()->setStretchLastSection(false);
  header()->setDefaultAlignment(Qt::AlignCenter);
}

TreeList::~TreeList() {
  for (const auto& c : m_connections) disconnect(c);
}

void TreeList::setDataSource(GridDataSource* ds) {
  // Drops every connection from the old source to this tree before taking the new one.
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = ds;
  if (ds) connect(ds, &GridDataSource::dataSetReplaced, this, [this] { connectDataSet(); });
  connectDataSet();
}

void TreeList::connectDataSet() {
  // Connections to the previous data set are dropped, so signals from a replaced data set no
  // longer reach the tree.
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
  GridDataSet* ds = dataSet();
  m_connected = ds;
  if (ds) {
    m_connections << connect(ds, &GridDataSet::activeChanged, this, [this] { refresh(); });
    m_connections << connect(ds, &GridDataSet::dataSetChanged, this, [this] { refresh(); });
    m_connections << connect(ds, &GridDataSet::recordChanged, this, [this] { refresh(); });
    // A move of the current record only changes the selection; it doesn't rebuild.
    m_connections << connect(ds, &GridDataSet::currentChanged, this, [this] { onCurrentChanged(); });
  }
  refresh();
}

void TreeList::setKeyField(const QString& name) {
  m_keyField = name;
  refresh();
}

void TreeList::setParentField(const QString& name) {
  m_parentField = name;
  refresh();
}

TreeBand* TreeList::createBand() {
  auto* b = new TreeBand(this);
  m_bands.append(b);
  return b;
}

void TreeList::removeBand(TreeBand* band) {
  m_bands.removeAll(band);
  QList<TreeColumn*> keep;
  for (TreeColumn* c : m_columns) {
    if (c->band() == band)
      delete c;
    else
      keep.append(c);
  }
  m_columns = keep;
  delete band;
  refresh();
}

TreeColumn* TreeList::createColumn(TreeBand* band) {
  auto* c = new TreeColumn(this, band);
  m_columns.append(c);
  refresh();
  return c;
}

QList<TreeColumn*> TreeList::visibleColumns() const {
  QList<TreeColumn*> out;
  for (TreeColumn* c : m_columns)
    if (c->visible()) out.append(c);
  return out;
}

void TreeList::beginUpdate() { ++m_updating; }

void TreeList::endUpdate() {
  // Only the outermost endUpdate rebuilds, and only if refresh was called meanwhile. For begin,
  // begin, refresh, end, end, the last end rebuilds once. Extra endUpdate calls at zero do
  // nothing.
  if (m_updating > 0 && --m_updating == 0 && m_dirty) rebuild();
}

void TreeList::setGridLines(bool on) {
  m_gridLines = on;
  viewport()->update();
}

void TreeList::setCellSelect(bool on) {
  m_cellSelect = on;
  setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void TreeList::setCellAutoHeight(bool on) {
  m_autoHeight = on;
  setUniformRowHeights(!on);
  setWordWrap(on);
}

// The styles are kept by pointer and read again in drawRow, so they must stay alive while set.
// Passing null leaves the palette and header style as they were.
void TreeList::setStyles(const TreeListStyles* styles) {
  m_styles = styles;
  if (styles) {
    QPalette pal = palette();
    if (styles->content.color.isValid()) pal.setColor(QPalette::Base, styles->content.color);
    if (styles->content.textColor.isValid()) pal.setColor(QPalette::Text, styles->content.textColor);
    if (styles->selection.color.isValid()) pal.setColor(QPalette::Highlight, styles->selection.color);
    if (styles->selection.textColor.isValid()) pal.setColor(QPalette::HighlightedText, styles->selection.textColor);
    if (styles->background.color.isValid()) pal.setColor(QPalette::Window, styles->background.color);
    setPalette(pal);
    QString css = QStringLiteral("QHeaderView::section {");
    if (styles->header.color.isValid()) css += QStringLiteral(" background-color: %1;").arg(styles->header.color.name());
    if (styles->header.textColor.isValid()) css += QStringLiteral(" color: %1;").arg(styles->header.textColor.name());
    css += QStringLiteral(" border: 1px solid #808080; }");
    header()->setStyleSheet(css);
    if (styles->header.hasFont) header()->setFont(styles->header.font);
  }
  refresh();
}

void TreeList::refresh() {
  if (m_updating > 0) {
    m_dirty = true;
    return;
  }
  rebuild();
}

void TreeList::rebuild() {
  m_dirty = false;
  GridDataSet* ds = dataSet();
  const QList<TreeColumn*> cols = visibleColumns();
  // While the model is cleared and refilled, current-index changes must not move the data set.
  m_syncing = true;
  m_model->clear();
  m_parents.clear();
  m_indexOf.clear();
  QStringList captions;
  for (TreeColumn* c : cols) captions << c->caption();
  m_model->setColumnCount(cols.size());
  m_model->setHorizontalHeaderLabels(captions);
  // Zero when the data set is missing or inactive, so an inactive set gives an empty tree.
  const int n = recordCount();
  GridField* key = ds ? ds->findField(m_keyField) : nullptr;
  GridField* par = ds ? ds->findField(m_parentField) : nullptr;
  // Parents by key; a record whose chain of parents loops back stands at the top.
  m_parents = QList<int>(n, -1);
  // If either field is missing, every record stays at the top level.
  if (key && par) {
    QHash<QString, int> byKey;
    for (int r = 0; r < n; ++r) {
      const QVariant k = ds->recordValue(r, key);
      // Keys are compared as text. A record with an invalid key can't be a parent. With duplicate
      // keys the later record wins, since insert replaces.
      if (k.isValid()) byKey.insert(k.toString(), r);
    }
    for (int r = 0; r < n; ++r) {
      const QVariant p = ds->recordValue(r, par);
      // A parent value that matches no key, or the record's own key, puts the record at the top.
      if (p.isValid()) m_parents[r] = byKey.value(p.toString(), -1);
      if (m_parents[r] == r) m_parents[r] = -1;
    }
    // Walks up from each record in turn and cuts loops as it goes. With record 0's parent 1 and
    // record 1's parent 0, the walk from 0 comes back to 0, so 0 goes to the top. Record 1 then
    // stays under 0. The step limit ends a walk that enters a loop without reaching r, and r then
    // also goes to the top.
    for (int r = 0; r < n; ++r) {
      int steps = 0;
      for (int a = m_parents[r]; a >= 0; a = m_parents[a])
        if (++steps > n || a == r) {
          m_parents[r] = -1;
          break;
        }
    }
  }
  QList<QList<int>> children(n);
  QList<int> roots;
  // Roots and each parent's children keep record order.
  for (int r = 0; r < n; ++r) (m_parents[r] < 0 ? roots : children[m_parents[r]]).append(r);
  m_indexOf = QList<QPersistentModelIndex>(n);
  std::function<void(QStandardItem*, int)> add = [&](QStandardItem* parent, int r) {
    QList<QStandardItem*> row;
    for (TreeColumn* c : cols) {
      auto* it = new QStandardItem(displayText(r, c));
      it->setData(r, RecordRole);
      GridField* f = c->field();
      if (f && f->isNumeric()) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      row << it;
    }
    // With no visible columns a blank item still carries the record, so the structure, lookups and
    // focus keep working.
    if (row.isEmpty()) {
      row << new QStandardItem();
      row.first()->setData(r, RecordRole);
    }
    parent->appendRow(row);
    // Persistent indexes let indexOfRecord find a record's row without searching the model.
    m_indexOf[r] = QPersistentModelIndex(row.first()->index());
    for (int c : children[r]) add(row.first(), c);
  };
  for (int r : roots) add(m_model->invisibleRootItem(), r);
  // Widths are set after the model is filled, since clear() drops the columns.
  for (int i = 0; i < cols.size(); ++i) setColumnWidth(i, cols[i]->width());
  // Every group is expanded after a rebuild.
  expandAll();
  m_syncing = false;
  // Puts the selection back on the data set's current record once the rebuild is done.
  onCurrentChanged();
}

int TreeList::recordCount() const {
  GridDataSet* ds = dataSet();
  return ds && ds->isActive() ? ds->recordCount() : 0;
}

// Walks the first-column items depth first, parents before children. Roots are level 0 and each
// step down adds 1.
QList<TreeList::Node> TreeList::nodesInOrder() const {
  QList<Node> out;
  std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
    for (int i = 0; i < m_model->rowCount(parent); ++i) {
      const QModelIndex idx = m_model->index(i, 0, parent);
      out.append({idx.data(RecordRole).toInt(), level});
      walk(idx, level + 1);
    }
  };
  walk(QModelIndex(), 0);
  return out;
}

// Gives -1 for top-level records and for indexes outside the last rebuild.
int TreeList::parentRecord(int record) const { return m_parents.value(record, -1); }

QString TreeList::displayText(int record, TreeColumn* c) const {
  GridDataSet* ds = dataSet();
  GridField* f = c ? c->field() : nullptr;
  if (!ds || !f || record < 0 || record >= recordCount()) return QString();
  return ds->recordDisplayText(record, f);
}

QModelIndex TreeList::indexOfRecord(int record) const {
  if (record < 0 || record >= m_indexOf.size()) return QModelIndex();
  return m_indexOf[record];
}

int TreeList::focusedRecord() const {
  const QModelIndex i = currentIndex();
  // The record is read from the first item of the current row, whichever cell is current.
  return i.isValid() ? i.sibling(i.row(), 0).data(RecordRole).toInt() : -1;
}

void TreeList::setFocusedRecord(int record) {
  const QModelIndex i = indexOfRecord(record);
  if (!i.isValid()) return;
  // Selects the whole row of the record's first item.
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(i);
}

void TreeList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // Handles view to data set. Changes made while syncing, or to no index, are not passed on.
  if (m_syncing || !current.isValid()) return;
  GridDataSet* ds = dataSet();
  const int r = focusedRecord();
  if (!ds || r < 0 || ds->currentIndex() == r) return;
  m_syncing = true;
  // If moveTo throws, the exception goes to ui::handleException and the selection goes back to the
  // data set's current record.
  try {
    ds->moveTo(r);
  } catch (...) {
    m_syncing = false;
    ui::handleException(std::current_exception());
    onCurrentChanged();
    return;
  }
  m_syncing = false;
}

void TreeList::onCurrentChanged() {
  if (m_syncing) return;
  GridDataSet* ds = dataSet();
  const int r = ds && ds->isActive() ? ds->currentIndex() : -1;
  // Nothing happens if the view already shows that record, which also ends the round trip after
  // the view moves the data set.
  if (r == focusedRecord()) return;
  m_syncing = true;
  if (r < 0)
    selectionModel()->clearCurrentIndex();
  else
    setFocusedRecord(r);
  m_syncing = false;
}

void TreeList::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o(option);
  if (m_styles) {
    const int r = index.data(RecordRole).toInt();
    // Even and odd follow the record index, not the row's place on screen. A child that is record
    // 4, shown right after record 7, gets the even style.
    const GridStyle& s = (r % 2 == 0) ? m_styles->contentEven : m_styles->contentOdd;
    // The band colour is filled first so the base row painting draws over it.
    if (s.color.isValid()) p->fillRect(option.rect, s.color);
  }
  QTreeView::drawRow(p, o, index);
  if (!m_gridLines) return;
  p->save();
  p->setPen(palette().color(QPalette::Mid));
  p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  for (int c = 0; c < header()->count(); ++c) {
    // Each vertical line runs down the right edge of a header section.
    const int x = header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1;
    p->drawLine(x, option.rect.top(), x, option.rect.bottom());
  }
  p->restore();
}

void fillXlsFromTree(const TreeList* tree, XlsWriter& out) {
  const QList<TreeColumn*> cols = tree->visibleColumns();
  const QList<TreeList::Node> nodes = tree->nodesInOrder();
  // The row count passed includes the header row.
  XlsWriter::checkSize(qint64(nodes.size()) + 1, cols.size());
  // Caption cells use a centred style and numeric columns a right-aligned one; other cells use
  // style 0.
  const int head = out.addStyle({QString(), true, XlsWriter::HAlign::Center, false});
  const int right = out.addStyle({QString(), false, XlsWriter::HAlign::Right, false});
  for (int c = 0; c < cols.size(); ++c) {
    out.setText(0, c, cols[c]->caption(), head);
    out.setColumnWidth(c, cols[c]->width());
  }
  for (int i = 0; i < nodes.size(); ++i)
    for (int c = 0; c < cols.size(); ++c) {
      GridField* f = cols[c]->field();
      // Data starts in row 1 below the captions, and each cell is written as its display text.
      out.setText(i + 1, c, tree->displayText(nodes[i].record, cols[c]), f && f->isNumeric() ? right : 0);
    }
}

}  // namespace widgets
