/*
 * Shows the records of a GridDataSet as a Qt table and lets the user edit them. GridModel answers
 * every cell from the view's columns and the data set, GridDelegate paints and edits cells above
 * an optional per-row preview band, and GridFooter paints one summary value under each column.
 * GridColumn setters call back into GridView, which resets the model and reapplies widths, hidden
 * columns and row heights, or defers that work between beginUpdate and endUpdate. GridView keeps
 * the table's current row and the data set's current record in step in both directions, and the
 * m_syncing flag stops a move made by one side from echoing back. Unbound check values live in the
 * view, keyed by record key and column.
 */
#include "platform/widgets/Grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QComboBox>
#include <QStyledItemDelegate>

#include <cmath>
#include <limits>

#include "platform/text/DateTime.h"
#include "platform/text/FormatFloat.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"

namespace widgets {

namespace {
// Values of a check box or a combo entry compare as numbers when both are numbers (a decimal field stores
// "1" as text), else as text.
bool sameValue(const QVariant& a, const QVariant& b) {
  // An invalid value matches only another invalid value, so a null field never equals a real
  // checked value.
  if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
  bool okA = false, okB = false;
  // For example, the text "1" and the number 1.0 both convert and compare equal as numbers, while
  // "1" against "Y" falls through to a text comparison.
  const double da = a.toDouble(&okA), db = b.toDouble(&okB);
  if (okA && okB) return da == db;
  return a.toString() == b.toString();
}
}  // namespace

// ---------------------------------------------------------------------------------------
// The model: one row per record, one column per grid column.

class GridModel : public QAbstractTableModel {
 public:
  // The model holds only a back pointer. Counts and values are read live from the view, so it must
  // be reset whenever the view's columns or data set change.
  explicit GridModel(GridView* v) : QAbstractTableModel(v), m_view(v) {}

  // The table is flat: a valid parent has no rows or columns.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : m_view->recordCount();
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : m_view->columnCount();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return QVariant();
    GridColumn* c = m_view->column(index.column());
    if (!c) return QVariant();
    const int row = index.row();
    GridDataSet* ds = m_view->dataSet();
    GridField* f = c->field();
    const GridStyleSheet* st = m_view->gridStyleSheet();
    switch (role) {
      case Qt::DisplayRole:
        // Check columns show no text; their state comes from CheckStateRole instead.
        if (c->isCheckBox() || c->isUnboundCheck()) return QVariant();
        return m_view->displayText(row, index.column());
      // EditRole gives the raw field value. Date and time fields store a double, which is turned
      // into QDate, QTime or QDateTime so the default editors are date or time editors. A value
      // that fails to convert comes back empty.
      case Qt::EditRole: {
        if (!f || !ds) return QVariant();
        const QVariant v = ds->recordValue(row, f);
        if (f->isDateTime() && v.isValid()) {
          try {
            if (f->kind() == FieldKind::Date) return DateTimeToQDate(v.toDouble());
            if (f->kind() == FieldKind::Time) return DateTimeToQTime(v.toDouble());
            return DateTimeToQDateTime(v.toDouble());
          } catch (const std::exception&) {
            return QVariant();
          }
        }
        return v;
      }
      case Qt::CheckStateRole: {
        // An unbound check is read from the view's own store. A bound check is checked only when
        // the stored value matches the column's checked value, so a null field shows as unchecked.
        if (c->isUnboundCheck())
          return m_view->unboundValue(row, c).toBool() ? Qt::Checked : Qt::Unchecked;
        if (!c->isCheckBox() || !f || !ds) return QVariant();
        const QVariant v = ds->recordValue(row, f);
        return v.isValid() && sameValue(v, c->checkedValue()) ? Qt::Checked : Qt::Unchecked;
      }
      case Qt::BackgroundRole: {
        // Background order: the column's own color, then the even or odd row style (row 0 uses
        // contentEven), then the general content style.
        if (c->contentColor().isValid()) return c->contentColor();
        if (!st) return QVariant();
        const GridStyle& s = (row % 2 == 0) ? st->contentEven : st->contentOdd;
        if (s.color.isValid()) return s.color;
        if (st->content.color.isValid()) return st->content.color;
        return QVariant();
      }
      case Qt::ForegroundRole: {
        if (!st) return QVariant();
        const GridStyle& s = (row % 2 == 0) ? st->contentEven : st->contentOdd;
        if (s.textColor.isValid()) return s.textColor;
        if (st->content.textColor.isValid()) return st->content.textColor;
        return QVariant();
      }
      case Qt::TextAlignmentRole:
        // Numeric fields are right-aligned.
        if (f && f->isNumeric()) return int(Qt::AlignRight | Qt::AlignTop);
        return int(Qt::AlignLeft | Qt::AlignTop);
      default:
        return QVariant();
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal) {
      GridColumn* c = m_view->column(section);
      if (!c) return QVariant();
      if (role == Qt::DisplayRole) return c->caption();
      if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
      return QVariant();
    }
    // The vertical header acts as a record indicator: only the focused row shows a marker.
    if (role == Qt::DisplayRole) return section == m_view->focusedRecord() ? QStringLiteral("▸") : QString();
    return QVariant();
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // An unbound check stays checkable even when the grid or the data set is read-only. Bound
    // columns get a check or editor flag only when cellEditable holds.
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    GridColumn* c = m_view->column(index.column());
    if (!c) return fl;
    if (c->isUnboundCheck()) return fl | Qt::ItemIsUserCheckable;
    if (cellEditable(c)) fl |= c->isCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
  }

  bool cellEditable(GridColumn* c) const {
    GridDataSet* ds = m_view->dataSet();
    GridField* f = c->field();
    // Every condition must hold: the grid is in editing mode, the column is editable, the field is
    // found, and neither the data set nor the field is read-only or calculated.
    return m_view->editing() && c->editable() && f && ds && !ds->readOnly() && !f->readOnly() &&
           !f->calculated();
  }

  // Writes a cell back. An unbound check only updates the view's store. Any other cell is
  // converted to the data set's form, then the data set is moved to the row, put into edit state
  // and given the value.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    GridColumn* c = m_view->column(index.column());
    if (!c) return false;
    const int row = index.row();
    if (c->isUnboundCheck()) {
      if (role != Qt::CheckStateRole) return false;
      m_view->setUnboundValue(row, c, value.toInt() == Qt::Checked);
      return true;
    }
    if (!cellEditable(c)) return false;
    GridField* f = c->field();
    GridDataSet* ds = m_view->dataSet();
    QVariant v;
    if (c->isCheckBox()) {
      if (role != Qt::CheckStateRole) return false;
      // The check state is mapped to the column's own checked or unchecked value, not to a
      // boolean.
      v = value.toInt() == Qt::Checked ? c->checkedValue() : c->uncheckedValue();
    } else {
      if (role != Qt::EditRole) return false;
      v = value;
      try {
        // Values coming from date or time editors are turned back into the data set's double
        // encoding.
        if (v.typeId() == QMetaType::QDate) v = QDateToDateTime(v.toDate());
        else if (v.typeId() == QMetaType::QDateTime) v = QDateTimeToDateTime(v.toDateTime());
        else if (v.typeId() == QMetaType::QTime) v = EncodeTime(v.toTime().hour(), v.toTime().minute(), v.toTime().second(), v.toTime().msec());
      } catch (...) {
        ui::handleException(std::current_exception());
        return false;
      }
      // An empty text in a non-text field becomes a null value. For example, clearing a numeric
      // cell stores null rather than "".
      if (v.typeId() == QMetaType::QString && v.toString().isEmpty() && f->kind() != FieldKind::String &&
          f->kind() != FieldKind::Memo)
        v = QVariant();
    }
    try {
      // The data set must stand on the edited row before edit() and setFieldValue, which act on
      // its current record.
      if (ds->currentIndex() != row) ds->moveTo(row);
      if (ds->state() == GridDataSet::State::Browse) ds->edit();
      ds->setFieldValue(f, v);
    } catch (...) {
      // A failure is reported and the method returns false, so the editor's value is not
      // committed.
      ui::handleException(std::current_exception());
      return false;
    }
    // The whole row is announced as changed, not only this cell, so every column of the record is
    // read again.
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
  }

  void reset() {
    // An empty reset tells attached views that all rows and columns may have changed; counts are
    // then read again from the view.
    beginResetModel();
    endResetModel();
  }
  void rowChanged(int row) {
    // Out-of-range rows are ignored. The stateChanged handler passes -1 when there is no current
    // record.
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
  }
  void indicatorChanged(int a, int b) {
    const int n = rowCount();
    if (n == 0) return;
    // Either row may be -1. For a = -1, b = 5 and n = 10 the range is 5..5; for a = 3, b = 7 and n
    // = 5 it is clamped to 3..4.
    const int lo = qBound(0, qMin(a < 0 ? b : a, b < 0 ? a : b), n - 1);
    const int hi = qBound(0, qMax(a, b), n - 1);
    emit headerDataChanged(Qt::Vertical, lo, hi);
  }

 private:
  GridView* m_view;
};

// Cells are painted above the preview part of their row.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(GridView* v) : QStyledItemDelegate(v), m_view(v) {}
  // The cell rectangle is shortened by the row's preview band, which GridView::paintEvent fills
  // after the table is painted.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    o.rect.setBottom(o.rect.bottom() - previewPart(index.row()));
    // The view's font is forced over whatever font the option carried.
    if (o.font != m_view->font()) o.font = m_view->font();
    initStyleOption(&o, index);
    // Empty cells and check cells keep the default painting.
    if (o.text.isEmpty() || (o.features & QStyleOptionViewItem::HasCheckIndicator)) {
      QStyledItemDelegate::paint(p, o, index);
      return;
    }
    // The style draws the cell without its text; the text stands 2 pixels in from each side,
    // the margin the column widths are counted with (a field of n bytes gets n x 8 + 6
    // pixels: its text and 2 + 2 pixels, the rest for the grid lines). The style's own text
    // margin is wider and would cut such a text short.
    const QString text = o.text;
    // The text is removed before the style draws, so the style paints only the background,
    // selection and focus frame.
    o.text.clear();
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
    const bool enabled = o.state & QStyle::State_Enabled;
    // The pen color follows the same enabled, active and selected state the style used.
    const QPalette::ColorGroup group =
        !enabled ? QPalette::Disabled : (o.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
    const bool selected = o.state & QStyle::State_Selected;
    p->save();
    p->setClipRect(o.rect);
    p->setFont(o.font);
    p->setPen(o.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // The text wraps within the shortened rectangle and is cut off by the clip at the cell's
    // bottom.
    p->drawText(o.rect.adjusted(kCellTextMargin, 0, -kCellTextMargin, 0), int(o.displayAlignment) | Qt::TextWordWrap,
                text);
    p->restore();
  }
  static constexpr int kCellTextMargin = 2;  // pixels, each side
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override {
    // The editor is also kept above the preview band so it never covers the preview text.
    QStyleOptionViewItem o(option);
    o.rect.setBottom(o.rect.bottom() - previewPart(index.row()));
    QStyledItemDelegate::updateEditorGeometry(editor, o, index);
  }
  // A column with combo entries edits through a drop-down list of their descriptions.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Columns without combo entries use the default editor for the EditRole value's type.
    GridColumn* c = m_view->column(index.column());
    if (!c || c->comboItems().isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    // Each entry's value rides along as the item's data and is read back in setModelData.
    for (const ImageComboItem& item : c->comboItems()) box->addItem(item.description, item.value);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    GridColumn* c = m_view->column(index.column());
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!c || c->comboItems().isEmpty() || !box) return QStyledItemDelegate::setEditorData(editor, index);
    const QVariant v = index.data(Qt::EditRole);
    // The first entry whose value matches the field is selected. A null field or no match leaves
    // index -1, an empty box.
    int at = -1;
    for (int i = 0; i < c->comboItems().size() && at < 0; ++i)
      if (v.isValid() && sameValue(c->comboItems()[i].value, v)) at = i;
    box->setCurrentIndex(at);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    GridColumn* c = m_view->column(index.column());
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!c || c->comboItems().isEmpty() || !box) return QStyledItemDelegate::setModelData(editor, model, index);
    // Nothing is written while no entry is chosen. A choice goes through GridModel::setData with
    // EditRole, so the cellEditable checks still apply.
    if (box->currentIndex() >= 0) model->setData(index, box->currentData(), Qt::EditRole);
  }
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    GridColumn* c = m_view->column(index.column());
    // Both kinds of check column center their indicator.
    if (c && (c->isCheckBox() || c->isUnboundCheck())) option->displayAlignment = Qt::AlignCenter;
    // Long texts wrap inside the cell's height.
    option->features |= QStyleOptionViewItem::WrapText;
  }

 private:
  // The band's height is 0 when the grid has no preview column.
  int previewPart(int row) const { return m_view->previewColumn() ? m_view->previewRect(row).height() : 0; }
  GridView* m_view;
};

// The footer row: one summary cell under each visible column, following the widths and the
// horizontal scrolling.
class GridFooter : public QWidget {
 public:
  // Background autofill is off because paintEvent fills the whole widget itself.
  explicit GridFooter(GridView* v) : QWidget(v), m_view(v) { setAutoFillBackground(false); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GridStyleSheet* st = m_view->gridStyleSheet();
    // Colors come from the footer style when it sets them, otherwise from the palette's button
    // colors.
    QColor bg = st && st->footer.color.isValid() ? st->footer.color : palette().color(QPalette::Button);
    QColor fg = st && st->footer.textColor.isValid() ? st->footer.textColor : palette().color(QPalette::ButtonText);
    QFont font = m_view->font();
    if (st && st->footer.hasFont) font = st->footer.font;
    p.fillRect(rect(), bg);
    p.setFont(font);
    // x0 is the viewport's left edge in footer coordinates. For example, a viewport at x 30 and a
    // footer at x 1 give x0 = 29. Clipping there keeps cells scrolled past the left edge from
    // painting under the indicator area.
    const int x0 = m_view->viewport()->geometry().left() - geometry().left();
    p.setClipRect(QRect(x0, 0, width() - x0, height()));
    for (int i = 0; i < m_view->columnCount(); ++i) {
      const QRect cell = m_view->footerCellRect(i);
      // Hidden columns give an empty rectangle. Cells wholly outside the footer are skipped.
      if (cell.isEmpty() || cell.right() < x0 || cell.left() > width()) continue;
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
      GridColumn* c = m_view->column(i);
      const QString text = c->footerText();
      if (text.isEmpty()) continue;
      p.setPen(fg);
      // The summary text is right-aligned, 3 pixels in from each side of the cell.
      p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    p.setClipping(false);
  }

 private:
  GridView* m_view;
};

// ---------------------------------------------------------------------------------------
// Columns

GridColumn::GridColumn(GridView* view) : QObject(view), m_view(view) {}

GridColumn::~GridColumn() = default;

// The index is the column's position in the view's list, which is also its model column. A column
// not in the list gives -1.
int GridColumn::index() const { return int(m_view->m_columns.indexOf(const_cast<GridColumn*>(this))); }

void GridColumn::setFieldName(const QString& name) {
  m_fieldName = name;
  // Clearing the cache makes the next field() call look the new name up.
  m_fieldFound = false;
  m_view->columnChanged(this, false);
}

// The lookup result is cached, null included, until setFieldName or GridView::forgetFields clears
// m_fieldFound. A missing field is therefore not searched for again on every paint.
GridField* GridColumn::field() const {
  if (m_fieldFound) return m_field;
  GridDataSet* ds = m_view->dataSet();
  m_field = ds && !m_fieldName.isEmpty() ? ds->findField(m_fieldName) : nullptr;
  m_fieldFound = true;
  return m_field;
}

QString GridColumn::caption() const {
  // An explicit caption wins, then the field's display label, then the raw field name.
  if (m_ownCaption) return m_caption;
  GridField* f = field();
  return f ? f->displayLabel() : m_fieldName;
}

void GridColumn::setCaption(const QString& caption) {
  m_caption = caption;
  m_ownCaption = true;
  m_view->columnChanged(this, false);
}

void GridColumn::setWidth(int px) {
  // The width is never below 1 or below the minimum. For example, a minimum of 20 and a request of
  // 5 give 20.
  m_width = qMax(qMax(1, m_minWidth), px);
  m_view->columnChanged(this, true);
}

void GridColumn::setMinWidth(int px) {
  // A negative minimum counts as 0. Raising the minimum above the current width grows the column
  // at once.
  m_minWidth = qMax(0, px);
  if (m_width < m_minWidth) setWidth(m_minWidth);
}

void GridColumn::setVisible(bool on) {
  // Setting the same visibility again causes no rebuild.
  if (m_visible == on) return;
  m_visible = on;
  m_view->columnChanged(this, true);
}

void GridColumn::setContentColor(const QColor& c) {
  m_contentColor = c;
  // Colors, check settings and combo entries are read live while painting, so a repaint is enough
  // and no rebuild is needed.
  m_view->viewport()->update();
}

void GridColumn::setCheckBox(const QVariant& checkedValue, const QVariant& uncheckedValue) {
  m_checkBox = true;
  m_checked = checkedValue;
  m_unchecked = uncheckedValue;
  m_view->viewport()->update();
}

void GridColumn::setComboItems(const QList<ImageComboItem>& items) {
  m_comboItems = items;
  m_view->viewport()->update();
}

// Returns a null string when nothing matches. displayText relies on that null to fall back to the
// field's own text.
QString GridColumn::comboDescription(const QVariant& value) const {
  if (!value.isValid()) return QString();
  for (const ImageComboItem& item : m_comboItems)
    if (item.value.isValid() && sameValue(item.value, value)) return item.description;
  return QString();
}

void GridColumn::setUnboundCheck(bool on) {
  m_unboundCheck = on;
  m_view->viewport()->update();
}

void GridColumn::setFooterKind(SummaryKind k) {
  m_footerKind = k;
  // Footer settings only need the footer repainted.
  if (m_view->m_footer) m_view->m_footer->update();
}

void GridColumn::setFooterFormat(const QString& f) {
  m_footerFormat = f;
  if (m_view->m_footer) m_view->m_footer->update();
}

QString GridColumn::footerText() const {
  if (m_footerKind == SummaryKind::None) return QString();
  // A Count summary arrives as a double, so it goes through FormatFloat like the other numbers.
  const QVariant v = m_view->summaryValue(const_cast<GridColumn*>(this));
  if (!v.isValid()) return QString();
  GridField* f = field();
  // The Min and Max of a date-time field are shown as dates, using the default pattern when the
  // column has no format. Sum and Average of such a field are still formatted as plain numbers.
  if (f && f->isDateTime() && (m_footerKind == SummaryKind::Min || m_footerKind == SummaryKind::Max)) {
    try {
      return FormatDateTime(m_footerFormat.isEmpty() ? QStringLiteral("yyyy/mm/dd") : m_footerFormat, v.toDouble());
    } catch (const std::exception&) {
      return QString();
    }
  }
  return FormatFloat(m_footerFormat, v.toDouble());
}

// ---------------------------------------------------------------------------------------
// The view

GridView::GridView(QWidget* parent) : QTableView(parent), m_model(new GridModel(this)) {
  setModel(m_model);
  // The delegate is parented to the view and lives as long as it does.
  setItemDelegate(new GridDelegate(this));
  setWordWrap(true);
  QHeaderView* h = horizontalHeader();
  // A minimum section size of 1 matches GridColumn::setWidth's floor, so narrow widths are
  // honored.
  h->setMinimumSectionSize(1);
  h->setDefaultAlignment(Qt::AlignCenter);
  h->setHighlightSections(false);
  h->setSectionsMovable(false);
  h->setTextElideMode(Qt::ElideNone);
  QHeaderView* v = verticalHeader();
  v->setSectionResizeMode(QHeaderView::Fixed);
  v->setMinimumSectionSize(1);
  v->setHighlightSections(false);
  v->setDefaultAlignment(Qt::AlignCenter);
  // The vertical header is the record indicator and stays hidden until setIndicatorShown.
  v->setVisible(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditing(true);
  // When the user drags a column edge, the width goes straight into m_width rather than through
  // setWidth, so no rebuild follows. m_applying skips the resize signals that applyColumnLayout
  // itself causes.
  connect(h, &QHeaderView::sectionResized, this, [this](int i, int, int size) {
    if (m_applying) return;
    if (GridColumn* c = column(i)) c->m_width = size;
    if (m_footer) m_footer->update();
  });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (m_footer) m_footer->update();
  });
  // Sets the default row height even before any data set is attached.
  layoutRows();
}

GridView::~GridView() {
  // The data-set connections and each column's destroyed handler are cut first, so neither calls
  // back into the view while it is being torn down.
  for (const auto& c : m_connections) disconnect(c);
  for (GridColumn* c : m_columns) disconnect(c, nullptr, this, nullptr);
  m_columns.clear();
}

GridDataSet* GridView::dataSet() const { return m_source ? m_source->dataSet() : nullptr; }

void GridView::setDataSource(GridDataSource* ds) {
  if (m_source == ds) return;
  // Only this view's connections from the old source are dropped.
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = ds;
  // When the source swaps its data set, the grid rewires itself to the new one.
  if (ds) connect(ds, &GridDataSource::dataSetReplaced, this, [this] { connectDataSet(); });
  connectDataSet();
}

void GridView::forgetFields() {
  // Every column looks its field up again on next use, against the data set current at that time.
  for (GridColumn* c : m_columns) c->m_fieldFound = false;
}

void GridView::connectDataSet() {
  forgetFields();
  // Only connections made here are tracked and cut, so the previous data set stops driving the
  // grid.
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
  GridDataSet* ds = dataSet();
  m_connected = ds;
  if (ds) {
    m_connections << connect(ds, &GridDataSet::activeChanged, this, [this] { onActiveChanged(); });
    m_connections << connect(ds, &GridDataSet::dataSetChanged, this, [this] { onDataChanged(); });
    m_connections << connect(ds, &GridDataSet::currentChanged, this, [this] { onCurrentChanged(); });
    m_connections << connect(ds, &GridDataSet::recordChanged, this, [this](int r) { onRecordChanged(r); });
    // A state change such as entering edit or canceling repaints the current record's row.
    m_connections << connect(ds, &GridDataSet::stateChanged, this, [this] { onRecordChanged(dataSet() ? dataSet()->currentIndex() : -1); });
    // If the data set is deleted, the grid reconnects to whatever the source now returns and
    // rebuilds.
    m_connections << connect(ds, &QObject::destroyed, this, [this] {
      m_connected = nullptr;
      connectDataSet();
    });
  }
  rebuild();
}

GridColumn* GridView::createColumn() {
  // New columns are appended, so their model column is their position in the list.
  auto* c = new GridColumn(this);
  m_columns.append(c);
  // A column deleted from outside removes itself from the list and from the preview slot. A
  // rebuild follows unless an update is in progress.
  connect(c, &QObject::destroyed, this, [this, c] {
    m_columns.removeAll(c);
    if (m_preview == c) m_preview = nullptr;
    if (!isUpdating()) rebuild();
  });
  columnChanged(c, true);
  return c;
}

void GridView::removeAllColumns() {
  // Each column's destroyed handler is detached before deletion, so the removals cause one rebuild
  // at endUpdate, not one per column.
  beginUpdate();
  const QList<GridColumn*> cols = m_columns;
  m_columns.clear();
  m_preview = nullptr;
  m_incSearchColumn = nullptr;
  for (GridColumn* c : cols) {
    disconnect(c, &QObject::destroyed, this, nullptr);
    delete c;
  }
  m_dirty = true;
  endUpdate();
}

GridColumn* GridView::columnByFieldName(const QString& name) const {
  for (GridColumn* c : m_columns)
    if (!c->fieldName().isEmpty() && c->fieldName().compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

QList<GridColumn*> GridView::visibleColumns() const {
  QList<GridColumn*> out;
  for (GridColumn* c : m_columns)
    if (c->visible() && c != m_preview) out.append(c);
  return out;
}

void GridView::beginUpdate() { ++m_updating; }

void GridView::endUpdate() {
  // Updates nest. Only the outermost endUpdate rebuilds, and only if a change was recorded. An
  // extra endUpdate is ignored.
  if (m_updating > 0 && --m_updating == 0 && m_dirty) rebuild();
}

// Both arguments are ignored: any change either marks the grid dirty or rebuilds at once.
void GridView::columnChanged(GridColumn*, bool) {
  if (isUpdating()) {
    m_dirty = true;
    return;
  }
  rebuild();
}

void GridView::rebuild() {
  m_dirty = false;
  // The current column is remembered because the model reset drops the current index.
  const int keepCol = currentIndex().column();
  // m_syncing is set during the reset so the resulting current-index change does not move the data
  // set.
  m_syncing = true;
  m_model->reset();
  m_syncing = false;
  applyColumnLayout();
  layoutRows();
  // The current row is taken again from the data set. The remembered column is restored if it
  // still exists.
  onCurrentChanged();
  if (keepCol >= 0 && currentIndex().isValid() && keepCol < columnCount())
    selectionModel()->setCurrentIndex(m_model->index(currentIndex().row(), keepCol), QItemSelectionModel::NoUpdate);
  if (m_footer) m_footer->update();
  emit columnsChanged();
}

void GridView::applyColumnLayout() {
  m_applying = true;
  QHeaderView* h = horizontalHeader();
  for (int i = 0; i < m_columns.size(); ++i) {
    GridColumn* c = m_columns[i];
    // The preview column keeps its model section but is hidden, like columns turned off.
    setColumnHidden(i, !c->visible() || c == m_preview);
    h->resizeSection(i, c->width());
  }
  m_applying = false;
  updateGeometries();
}

int GridView::lineHeight() const { return QFontMetrics(font()).lineSpacing(); }

// The preview band is its line count times the line height plus 4 pixels. Rows without a stored
// count use one line.
int GridView::previewHeight(int row) const {
  if (!m_preview) return 0;
  const int lines = (row >= 0 && row < m_previewRowLines.size()) ? m_previewRowLines[row] : 1;
  return lines * lineHeight() + 4;
}

void GridView::layoutRows() {
  const int lh = lineHeight();
  // A one-line row is the font's line spacing plus 6. For example, a spacing of 15 gives 21, or 40
  // when a preview adds 15 + 4.
  const int base = lh + 6;
  QHeaderView* vh = verticalHeader();
  m_previewRowLines.clear();
  const int n = recordCount();
  // Per-row preview line counts are kept only when the preview may span more than one line.
  const bool previewLines = m_preview && m_previewLines != 1;
  if (previewLines) m_previewRowLines.resize(n);
  vh->setDefaultSectionSize(base + (m_preview ? lh + 4 : 0));
  GridDataSet* ds = dataSet();
  if (!ds || n == 0) return;
  const bool cellLines = m_cellAutoHeight && m_maxCellLines != 1;
  // With neither multi-line cells nor multi-line previews, no row needs its own height.
  if (!cellLines && !previewLines) {
    vh->resizeSections(QHeaderView::Fixed);
    return;
  }
  // Only text columns can need more than one line.
  struct TextCol {
    int index;
    GridField* field;
    int width;
    bool memo;
  };
  QList<TextCol> texts;
  if (cellLines) {
    for (int i = 0; i < m_columns.size(); ++i) {
      GridColumn* c = m_columns[i];
      if (!c->visible() || c == m_preview || c->isCheckBox() || c->isUnboundCheck()) continue;
      GridField* f = c->field();
      if (!f || (f->kind() != FieldKind::String && f->kind() != FieldKind::Memo)) continue;
      // Wrapping uses the column width less 8 pixels of margins, and never less than 8 pixels.
      texts.append({i, f, qMax(8, c->width() - 8), f->isMemo()});
    }
  }
  const QFontMetrics fm(font());
  GridField* pf = m_preview ? m_preview->field() : nullptr;
  // Preview text wraps across the viewport width less 8 pixels, and never less than 40.
  const int pw = qMax(40, viewport()->width() - 8);
  // Each newline-separated part takes at least one line. When wrapping, a part takes its pixel
  // width divided by the available width, rounded up: 250 pixels in 100 gives (250 + 99) / 100 =
  // 3.
  auto linesOf = [&](const QString& text, int width, bool wrap) {
    if (text.isEmpty()) return 1;
    int lines = 0;
    for (const QStringView part : QStringView(text).split(QLatin1Char('\n'))) {
      int l = 1;
      if (wrap) {
        const int adv = fm.horizontalAdvance(part.toString());
        l = qMax(1, (adv + width - 1) / width);
      }
      lines += l;
    }
    return lines;
  };
  for (int r = 0; r < n; ++r) {
    int lines = 1;
    for (const TextCol& t : texts) {
      const QString s = ds->recordDisplayText(r, t.field);
      // A non-memo text counts only when it holds explicit newlines, and its parts are not
      // wrapped. Memo fields are wrapped.
      if (!t.memo && !s.contains(QLatin1Char('\n'))) continue;
      lines = qMax(lines, linesOf(s, t.width, t.memo));
      // A positive maximum caps the count and stops scanning the row. Zero or less means no cap.
      if (m_maxCellLines > 0 && lines >= m_maxCellLines) {
        lines = m_maxCellLines;
        break;
      }
    }
    int plines = 1;
    if (previewLines && pf) {
      plines = linesOf(ds->recordDisplayText(r, pf), pw, true);
      // A positive preview maximum caps the preview lines; otherwise the count is unlimited.
      if (m_previewLines > 0) plines = qMin(plines, m_previewLines);
      m_previewRowLines[r] = plines;
    }
    // Only rows needing more than one line are resized. For example, a spacing of 15 with 3 cell
    // lines and 2 preview lines gives 21 + 30 + 34 = 85.
    if (lines > 1 || plines > 1)
      vh->resizeSection(r, base + (lines - 1) * lh + (m_preview ? plines * lh + 4 : 0));
  }
}

void GridView::setCellSelect(bool on) {
  m_cellSelect = on;
  // Turning cell selection off makes selection and focus act on whole rows.
  setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
}

void GridView::setMultiSelect(bool on) {
  m_multiSelect = on;
  setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void GridView::setEditing(bool on) {
  m_editing = on;
  // With editing off, no gesture opens an editor. GridModel::flags also refuses edits through
  // cellEditable.
  setEditTriggers(on ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked)
                     : QAbstractItemView::NoEditTriggers);
}

void GridView::setIndicatorShown(bool on) {
  m_indicator = on;
  verticalHeader()->setVisible(on);
  // The header is pinned to the configured width rather than fitting its marker.
  verticalHeader()->setFixedWidth(m_indicatorWidth);
  updateGeometries();
}

void GridView::setIndicatorWidth(int px) {
  m_indicatorWidth = px;
  verticalHeader()->setFixedWidth(px);
  updateGeometries();
}

void GridView::setCellAutoHeight(bool on) {
  m_cellAutoHeight = on;
  layoutRows();
}

void GridView::setMaxCellLines(int n) {
  m_maxCellLines = n;
  layoutRows();
}

void GridView::setHeaderAutoHeight(bool on) {
  m_headerAutoHeight = on;
  updateGeometries();
}

int GridView::headerHeight() const { return horizontalHeader()->height(); }

void GridView::setFooterShown(bool on) {
  m_footerShown = on;
  // The footer is created on first show and only hidden afterwards, never deleted.
  if (on && !m_footer) m_footer = new GridFooter(this);
  if (m_footer) m_footer->setVisible(on);
  updateGeometries();
}

QWidget* GridView::footerWidget() const { return m_footer; }

QRect GridView::footerCellRect(int col) const {
  // Returns an empty rectangle without a footer, for an out-of-range column, or for a hidden
  // column.
  if (!m_footer || col < 0 || col >= columnCount() || isColumnHidden(col)) return QRect();
  const QHeaderView* h = horizontalHeader();
  const int x0 = viewport()->geometry().left() - m_footer->geometry().left();
  // The result is in footer coordinates: the section's viewport position shifted by the viewport's
  // offset, inset 1 pixel at top and bottom.
  return QRect(x0 + h->sectionViewportPosition(col), 1, h->sectionSize(col), m_footer->height() - 2);
}

void GridView::setPreviewColumn(GridColumn* c, int maxLines) {
  // A null column removes the preview. The model is not reset; the column is only hidden and row
  // heights are recomputed.
  m_preview = c;
  m_previewLines = maxLines;
  applyColumnLayout();
  layoutRows();
  viewport()->update();
}

QRect GridView::previewRect(int row) const {
  if (!m_preview || row < 0 || row >= recordCount()) return QRect();
  const int h = previewHeight(row);
  // The band sits at the bottom of the row. It spans the wider of the viewport and the columns
  // still to the right of the scroll position.
  const int y = rowViewportPosition(row) + rowHeight(row) - h;
  const QHeaderView* hh = horizontalHeader();
  const int w = qMax(viewport()->width(), hh->length() - hh->offset());
  return QRect(0, y, w, h);
}

QString GridView::previewText(int row) const {
  GridDataSet* ds = dataSet();
  GridField* f = m_preview ? m_preview->field() : nullptr;
  if (!ds || !f || row < 0 || row >= recordCount()) return QString();
  return ds->recordDisplayText(row, f);
}

void GridView::setGridStyleSheet(const GridStyleSheet* sheet) {
  // The view keeps only the pointer, and paint code reads the sheet on every call. A null sheet
  // leaves the current palette and fonts unchanged.
  m_styles = sheet;
  QPalette pal = palette();
  if (sheet) {
    if (sheet->content.color.isValid()) pal.setColor(QPalette::Base, sheet->content.color);
    if (sheet->content.textColor.isValid()) pal.setColor(QPalette::Text, sheet->content.textColor);
    if (sheet->background.color.isValid()) pal.setColor(QPalette::Window, sheet->background.color);
    if (sheet->selection.color.isValid()) pal.setColor(QPalette::Highlight, sheet->selection.color);
    if (sheet->selection.textColor.isValid()) pal.setColor(QPalette::HighlightedText, sheet->selection.textColor);
    // Inactive colors apply only to the Inactive group's selection, for when the grid lacks focus.
    if (sheet->inactive.color.isValid()) pal.setColor(QPalette::Inactive, QPalette::Highlight, sheet->inactive.color);
    if (sheet->inactive.textColor.isValid())
      pal.setColor(QPalette::Inactive, QPalette::HighlightedText, sheet->inactive.textColor);
    setPalette(pal);
    if (sheet->content.hasFont) setFont(sheet->content.font);
    // Header colors go through a style sheet, with a fixed gray border and 1-pixel padding.
    auto headerCss = [](const GridStyle& s) {
      QString css = QStringLiteral("QHeaderView::section {");
      if (s.color.isValid()) css += QStringLiteral(" background-color: %1;").arg(s.color.name());
      if (s.textColor.isValid()) css += QStringLiteral(" color: %1;").arg(s.textColor.name());
      css += QStringLiteral(" border: 1px solid #808080; padding: 1px; }");
      return css;
    };
    horizontalHeader()->setStyleSheet(headerCss(sheet->header));
    verticalHeader()->setStyleSheet(headerCss(sheet->indicator));
    if (sheet->header.hasFont) horizontalHeader()->setFont(sheet->header.font);
  }
  // The content font may have changed, which changes line heights.
  layoutRows();
  updateGeometries();
  viewport()->update();
  if (m_footer) m_footer->update();
}

int GridView::recordCount() const {
  GridDataSet* ds = dataSet();
  // An inactive data set shows as an empty grid.
  return ds && ds->isActive() ? ds->recordCount() : 0;
}

int GridView::focusedRecord() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void GridView::setFocusedRecord(int row) {
  if (row < 0 || row >= recordCount()) return;
  int col = currentIndex().column();
  // The current column is kept unless there is none or it is hidden. Then the first visible column
  // is used, or column 0 if all are hidden.
  if (col < 0 || isColumnHidden(col)) {
    col = 0;
    for (int i = 0; i < columnCount(); ++i)
      if (!isColumnHidden(i)) {
        col = i;
        break;
      }
  }
  const QModelIndex idx = m_model->index(row, col);
  QItemSelectionModel::SelectionFlags fl = QItemSelectionModel::ClearAndSelect;
  // Without cell selection the whole row is selected along with the current cell.
  if (!m_cellSelect) fl |= QItemSelectionModel::Rows;
  selectionModel()->setCurrentIndex(idx, fl);
  scrollTo(idx);
}

QList<int> GridView::selectedRecords() const {
  QList<int> rows;
  // Selected cells collapse to unique row numbers, returned in ascending order.
  for (const QModelIndex& i : selectionModel()->selectedIndexes())
    if (!rows.contains(i.row())) rows.append(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void GridView::selectRecord(int row, bool on) {
  if (row < 0 || row >= recordCount()) return;
  // A record is selected as a whole row, even when cell selection is on.
  selectionModel()->select(m_model->index(row, 0),
                           (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void GridView::clearRecordSelection() { selectionModel()->clearSelection(); }

QString GridView::displayText(int row, int col) const {
  GridColumn* c = column(col);
  GridDataSet* ds = dataSet();
  if (!c || !ds || row < 0 || row >= recordCount()) return QString();
  // Precedence: unbound check, bound check, combo description, then the field's own display text.
  // The check texts appear only where displayText is used directly, such as incremental search,
  // since GridModel hides text for check columns.
  if (c->isUnboundCheck()) return unboundValue(row, c).toBool() ? QStringLiteral("True") : QString();
  GridField* f = c->field();
  if (!f) return QString();
  if (c->isCheckBox()) {
    const QVariant v = ds->recordValue(row, f);
    return v.isValid() && sameValue(v, c->checkedValue()) ? QStringLiteral("True") : QStringLiteral("False");
  }
  if (!c->comboItems().isEmpty()) {
    const QString description = c->comboDescription(ds->recordValue(row, f));
    if (!description.isNull()) return description;
  }
  return ds->recordDisplayText(row, f);
}

QString GridView::recordKey(int row) const {
  GridDataSet* ds = dataSet();
  if (!ds) return QString();
  // Key field names are separated by semicolons. With none, the key is the row position, such as
  // "#3", so unbound values follow the position rather than the record.
  const QStringList names = m_keyFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  if (names.isEmpty()) return QStringLiteral("#%1").arg(row);
  QStringList parts;
  for (const QString& n : names) {
    GridField* f = ds->findField(n.trimmed());
    parts << (f ? ds->recordValue(row, f).toString() : QString());
  }
  // Key values are joined with a control character, so "A" + "BC" and "AB" + "C" give different
  // keys.
  return parts.join(QChar(0x1F));
}

QVariant GridView::unboundValue(int row, GridColumn* c) const {
  // A missing record or column gives an invalid value, which reads as unchecked.
  return m_unbound.value(recordKey(row)).value(c);
}

void GridView::setUnboundValue(int row, GridColumn* c, const QVariant& v) {
  // The row is repainted because its check state and display text both derive from this store.
  m_unbound[recordKey(row)][c] = v;
  m_model->rowChanged(row);
}

QVariant GridView::summaryValue(GridColumn* c) const {
  GridDataSet* ds = dataSet();
  const int n = recordCount();
  if (!c || !ds) return QVariant();
  // Count is the number of records, whatever the field holds, and needs no field at all.
  if (c->footerKind() == SummaryKind::Count) return double(n);
  GridField* f = c->field();
  if (!f || c->footerKind() == SummaryKind::None) return QVariant();
  double sum = 0, lo = std::numeric_limits<double>::infinity(), hi = -lo;
  int count = 0;
  for (int r = 0; r < n; ++r) {
    const QVariant v = ds->recordValue(r, f);
    // Null values and values that do not convert to a number are skipped by every summary.
    if (!v.isValid()) continue;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) continue;
    sum += d;
    lo = qMin(lo, d);
    hi = qMax(hi, d);
    ++count;
  }
  switch (c->footerKind()) {
    // A Sum over no numbers is 0, while Min, Max and Average are null and so show nothing in the
    // footer.
    case SummaryKind::Sum: return sum;
    case SummaryKind::Min: return count ? QVariant(lo) : QVariant();
    case SummaryKind::Max: return count ? QVariant(hi) : QVariant();
    case SummaryKind::Average: return count ? QVariant(sum / count) : QVariant();
    default: return QVariant();
  }
}

// A full refresh, the same work as a data set change.
void GridView::refresh() { onDataChanged(); }

// --- keeping the current record in step ------------------------------------------------

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // A move within the same row changes only the column, so the data set and the indicator are left
  // alone.
  if (current.row() == previous.row()) return;
  m_model->indicatorChanged(previous.row(), current.row());
  // A row change made by the grid moves the data set. A change caused by the data set itself
  // (m_syncing) does not move it back.
  if (!m_syncing && current.isValid()) {
    GridDataSet* ds = dataSet();
    if (ds && ds->isActive() && ds->currentIndex() != current.row()) {
      m_syncing = true;
      try {
        ds->moveTo(current.row());
      } catch (...) {
        m_syncing = false;
        ui::handleException(std::current_exception());
        onCurrentChanged();  // the focus goes back to where the data set stands
        return;
      }
      m_syncing = false;
    }
  }
  // Any row change ends an incremental search.
  m_searchText.clear();
  emit focusedRecordChanged(current.row());
}

void GridView::onCurrentChanged() {
  // Pulls the data set's current record into the grid, ignoring calls made while the grid itself
  // is moving the data set.
  if (m_syncing) return;
  GridDataSet* ds = dataSet();
  const int row = ds && ds->isActive() ? ds->currentIndex() : -1;
  // Nothing happens when the grid already stands on that record.
  if (row == focusedRecord() && row >= 0) return;
  // The flag keeps the resulting currentChanged from pushing the same move back to the data set.
  m_syncing = true;
  // With no current record, or one past the grid's rows, the grid drops its current index.
  if (row < 0 || row >= recordCount()) {
    selectionModel()->clearCurrentIndex();
  } else {
    setFocusedRecord(row);
  }
  m_syncing = false;
}

void GridView::onActiveChanged() { onDataChanged(); }

void GridView::onDataChanged() {
  // Fields may have been recreated, so cached lookups are dropped before the model re-reads them.
  forgetFields();
  m_syncing = true;
  m_model->reset();
  m_syncing = false;
  applyColumnLayout();
  layoutRows();
  onCurrentChanged();
  if (m_footer) m_footer->update();
}

void GridView::onRecordChanged(int row) {
  // Footers sum over all records, so any record edit repaints them.
  m_model->rowChanged(row);
  if (m_footer) m_footer->update();
}

// --- geometry and painting ---------------------------------------------------------------

void GridView::updateGeometries() {
  QTableView::updateGeometries();
  // Footer placement applies only while the footer exists and is shown.
  if (!m_footer || !m_footerShown) return;
  const QMargins m = viewportMargins();
  // A band one line tall plus 6 pixels is reserved below the viewport.
  const int fh = lineHeight() + 6;
  if (m.bottom() != fh) setViewportMargins(m.left(), m.top(), m.right(), fh);
  const QRect vp = viewport()->geometry();
  // The footer spans from the inside of the frame to the viewport's right edge, directly under the
  // viewport.
  m_footer->setGeometry(frameWidth(), vp.bottom() + 1, vp.right() + 1 - frameWidth(), fh);
  m_footer->raise();
  m_footer->update();
}

void GridView::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  // Preview bands are painted over the reserved bottom part of each row after the table is drawn.
  if (!m_preview) return;
  const int n = recordCount();
  if (n == 0) return;
  QPainter p(viewport());
  const GridStyleSheet* st = m_styles;
  QFont font = this->font();
  if (st && st->preview.hasFont) font = st->preview.font;
  p.setFont(font);
  int first = rowAt(0);
  if (first < 0) first = 0;
  int last = rowAt(viewport()->height() - 1);
  // A last row of -1 means the rows end above the viewport's bottom, so painting runs to the final
  // record.
  if (last < 0) last = n - 1;
  const QList<int> selected = selectedRecords();
  for (int r = first; r <= last; ++r) {
    const QRect rc = previewRect(r);
    const bool sel = selected.contains(r);
    QColor bg = sel ? palette().color(QPalette::Highlight)
                    : (st && st->preview.color.isValid() ? st->preview.color : palette().color(QPalette::Base));
    QColor fg = sel ? palette().color(QPalette::HighlightedText)
                    : (st && st->preview.textColor.isValid() ? st->preview.textColor : QColor(Qt::blue));
    p.fillRect(rc, bg);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rc.bottomLeft(), rc.bottomRight());
    p.setPen(fg);
    // Preview text is indented 12 pixels from the left and wraps within the band.
    p.drawText(rc.adjusted(12, 1, -4, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, previewText(r));
  }
}

bool GridView::viewportEvent(QEvent* e) {
  // Preview lines wrap at the viewport width, so a resize changes row heights; cell wraps depend
  // only on column widths.
  if (e->type() == QEvent::Resize && m_preview && m_previewLines != 1) {
    const bool r = QTableView::viewportEvent(e);
    layoutRows();
    return r;
  }
  return QTableView::viewportEvent(e);
}

// --- keys, clicks and menus ----------------------------------------------------------------

void GridView::keyPressEvent(QKeyEvent* e) {
  GridDataSet* ds = dataSet();
  // Incremental search.
  if (m_incSearch && m_incSearchColumn && state() != QAbstractItemView::EditingState) {
    const QString t = e->text();
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Escape first clears a running search before any other meaning of Escape.
    if (e->key() == Qt::Key_Escape && !m_searchText.isEmpty()) {
      m_searchText.clear();
      viewport()->update();
      return;
    }
    // Backspace shortens the search text and a printable key extends it. Ctrl and Alt combinations
    // are left to the table.
    if (plain && (e->key() == Qt::Key_Backspace || (!t.isEmpty() && t.at(0).isPrint()))) {
      QString want = m_searchText;
      if (e->key() == Qt::Key_Backspace)
        want.chop(1);
      else
        want += t;
      const int col = m_incSearchColumn->index();
      const int n = recordCount();
      const int from = qMax(0, focusedRecord());
      // The search starts at the focused record itself and wraps around. With 10 records and focus
      // on 8, it tries 8, 9, 0 and so on.
      for (int k = 0; k < n && !want.isEmpty(); ++k) {
        const int r = (from + k) % n;
        if (displayText(r, col).startsWith(want, Qt::CaseInsensitive)) {
          // The flag is cleared so the focus move also moves the data set.
          m_syncing = false;
          setFocusedRecord(r);
          // The search text is stored after the move, because the row change clears it in
          // currentChanged.
          m_searchText = want;
          viewport()->update();
          return;
        }
      }
      // A failed search keeps the previous text. Backspacing to an empty text ends the search.
      if (want.isEmpty()) m_searchText.clear();
      QApplication::beep();
      return;
    }
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_enterNext &&
      state() != QAbstractItemView::EditingState) {
    // When Enter advances, it moves to the next cell instead of being passed on to the table.
    const QModelIndex next = moveCursor(QAbstractItemView::MoveNext, Qt::NoModifier);
    if (next.isValid()) setCurrentIndex(next);
    return;
  }
  if (ds && ds->isActive() && m_editing) {
    try {
      // Insert adds a record. The focus goes to the new record's first visible column, or to its
      // row in the current column.
      if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier && m_inserting) {
        ds->insert();
        const QList<GridColumn*> vis = visibleColumns();
        if (m_focusFirstOnNew && !vis.isEmpty())
          setCurrentIndex(m_model->index(ds->currentIndex(), vis.first()->index()));
        else
          setFocusedRecord(ds->currentIndex());
        return;
      }
      // Down on the last record appends a new one, but only when nothing is being edited or
      // inserted.
      if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier && (m_appending || m_newItemRow) &&
          focusedRecord() == recordCount() - 1 && ds->state() == GridDataSet::State::Browse) {
        // Moving down from the last record starts a new one.
        ds->append();
        if (m_focusFirstOnNew) {
          const QList<GridColumn*> vis = visibleColumns();
          if (!vis.isEmpty()) setCurrentIndex(m_model->index(ds->currentIndex(), vis.first()->index()));
        } else {
          setFocusedRecord(ds->currentIndex());
        }
        return;
      }
      if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::ControlModifier && m_deleting &&
          ds->currentIndex() >= 0) {
        // Ctrl+Delete asks a Yes/No question first and removes the current record only on Yes.
        if (ui::messageBox(QStringLiteral("刪除這筆資料?"), QStringLiteral("請確認"), ui::mbYes | ui::mbNo,
                           ui::MsgIcon::Question) == ui::mrYes)
          ds->remove();
        return;
      }
      // Escape outside a search drops the pending edit or insertion.
      if (e->key() == Qt::Key_Escape && ds->state() != GridDataSet::State::Browse) {
        ds->cancel();
        return;
      }
    } catch (...) {
      // A data-set failure is reported and the key is consumed.
      ui::handleException(std::current_exception());
      return;
    }
  }
  QTableView::keyPressEvent(e);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // When Enter advances, committing an editor moves on to the next cell instead of only
  // submitting.
  if (hint == QAbstractItemDelegate::SubmitModelCache && m_enterNext) hint = QAbstractItemDelegate::EditNextItem;
  QTableView::closeEditor(editor, hint);
}

// pos is in the view's own coordinates. The footer, headers and indicator are tested before the
// cells, and the preview band before the cell under it.
GridHit GridView::hitTest(const QPoint& pos) const {
  if (m_footer && m_footer->isVisible() && m_footer->geometry().contains(pos)) return GridHit::Footer;
  if (horizontalHeader()->isVisible() && horizontalHeader()->geometry().contains(pos)) return GridHit::Header;
  if (verticalHeader()->isVisible() && verticalHeader()->geometry().contains(pos)) {
    const QPoint vp = verticalHeader()->mapFrom(this, pos);
    // The indicator area below the last record counts as no hit.
    return verticalHeader()->logicalIndexAt(vp) >= 0 ? GridHit::Indicator : GridHit::None;
  }
  if (!viewport()->geometry().contains(pos)) return GridHit::None;
  const QPoint vp = viewport()->mapFrom(this, pos);
  const int row = rowAt(vp.y());
  const int col = columnAt(vp.x());
  if (row < 0) return GridHit::None;
  if (m_preview && previewRect(row).contains(vp)) return GridHit::Preview;
  return col < 0 ? GridHit::None : GridHit::Cell;
}

// Later registrations go in front, so they win over earlier ones for the same area.
void GridView::addPopupMenu(QMenu* menu, const QSet<GridHit>& hits) { m_menus.prepend({menu, hits}); }

QMenu* GridView::popupMenuFor(GridHit hit) const {
  for (const auto& m : m_menus)
    if (m.first && m.second.contains(hit)) return m.first;
  // Built-in menus exist only for the header and footer, and only when no registered menu covers
  // the area.
  if (m_builtInMenus && (hit == GridHit::Header || hit == GridHit::Footer))
    return const_cast<GridView*>(this)->builtInMenu(hit);
  return nullptr;
}

QMenu* GridView::builtInMenu(GridHit hit) {
  if (hit == GridHit::Header) {
    if (!m_headerMenu) m_headerMenu = new QMenu(this);
    // The menu is rebuilt each time so its entries match the current columns.
    m_headerMenu->clear();
    QAction* fit = m_headerMenu->addAction(QStringLiteral("最適欄寬"));
    connect(fit, &QAction::triggered, this, [this] {
      for (GridColumn* c : visibleColumns()) {
        // Each column is sized to its contents, capped by its best-fit maximum when set, then
        // stored through setWidth so the minimum width still applies.
        resizeColumnToContents(c->index());
        int w = columnWidth(c->index());
        if (c->bestFitMaxWidth() > 0) w = qMin(w, c->bestFitMaxWidth());
        c->setWidth(w);
      }
    });
    m_headerMenu->addSeparator();
    for (GridColumn* c : m_columns) {
      if (c == m_preview) continue;
      QAction* a = m_headerMenu->addAction(c->caption());
      a->setCheckable(true);
      a->setChecked(c->visible());
      // QPointer guards a column deleted while the menu is still open.
      QPointer<GridColumn> pc = c;
      connect(a, &QAction::toggled, this, [pc](bool on) {
        if (pc) pc->setVisible(on);
      });
    }
    return m_headerMenu;
  }
  if (!m_footerMenu) m_footerMenu = new QMenu(this);
  m_footerMenu->clear();
  const QList<QPair<QString, SummaryKind>> kinds = {
      {QStringLiteral("合計"), SummaryKind::Sum},     {QStringLiteral("最小值"), SummaryKind::Min},
      {QStringLiteral("最大值"), SummaryKind::Max},   {QStringLiteral("筆數"), SummaryKind::Count},
      {QStringLiteral("平均"), SummaryKind::Average}, {QStringLiteral("無"), SummaryKind::None}};
  // The target column is read from the cursor when the menu is built. The cursor position is
  // turned into header coordinates by removing the viewport's offset from the footer.
  const QPoint at = m_footer ? m_footer->mapFromGlobal(QCursor::pos()) : QPoint();
  const int x = at.x() - (viewport()->geometry().left() - (m_footer ? m_footer->geometry().left() : 0));
  QPointer<GridColumn> target = column(horizontalHeader()->logicalIndexAt(x));
  for (const auto& k : kinds) {
    QAction* a = m_footerMenu->addAction(k.first);
    const SummaryKind kind = k.second;
    connect(a, &QAction::triggered, this, [target, kind] {
      if (target) target->setFooterKind(kind);
    });
  }
  return m_footerMenu;
}

void GridView::showMenuAt(GridHit hit, const QPoint& globalPos) {
  if (QMenu* m = popupMenuFor(hit)) m->popup(globalPos);
}

void GridView::contextMenuEvent(QContextMenuEvent* e) {
  const GridHit hit = hitTest(mapFromGlobal(e->globalPos()));
  // Right-clicking a record outside the selection focuses it first, while a click inside the
  // selection keeps a multi-row selection intact.
  if (hit == GridHit::Cell || hit == GridHit::Preview) {
    const QPoint vp = viewport()->mapFromGlobal(e->globalPos());
    const int row = rowAt(vp.y());
    if (row >= 0 && !selectedRecords().contains(row)) setFocusedRecord(row);
  }
  showMenuAt(hit, e->globalPos());
  e->accept();
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
  // The hit area, row and column are taken before the base handler runs, then passed to the
  // OnCellDblClick callback for cell hits only.
  const GridHit hit = hitTest(viewport()->mapTo(this, e->position().toPoint()));
  const QPoint vp = e->position().toPoint();
  const int row = rowAt(vp.y());
  const int col = columnAt(vp.x());
  QTableView::mouseDoubleClickEvent(e);
  if (hit == GridHit::Cell && OnCellDblClick) OnCellDblClick(this, row, col);
}

}  // namespace widgets
