/*
 * Builds a grid container whose levels each hold one table or chart view, plus table-view variants
 * that fill their columns from a data set's fields, and the helpers around them. TevGrid keeps its
 * level list in step with a bottom tab bar and a stacked widget. NewLevel and NewTableLevel append
 * a level and create its view inside the stack, then SyncTabs brings tabs and stack into line.
 * Views find their owning TevGrid by walking up their parents, which AutoWidth, ShareMemoWidth and
 * the xls save actions rely on. TBookmarkList turns a multi-select view's selection into data-set
 * bookmarks that can be stepped through later.
 */
#include "lib/uLayOutGrid.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "platform/ui/Application.h"
#include "platform/ui/ModalSeam.h"
#include "platform/widgets/ChartView.h"
#include "platform/widgets/GridExport.h"
#include "platform/widgets/XlsWriter.h"

using widgets::GridColumn;
using widgets::GridDataSet;
using widgets::GridDataSource;
using widgets::GridField;

namespace {

// Null until SetGridViewStyleSheet is called. NewTableLevel reads it when each table view is
// created, so changing it later doesn't restyle views that already exist.
const widgets::GridStyleSheet* gGridViewStyleSheet = nullptr;

// Counts UTF-16 code units. The column width formulas below measure labels with it.
int charCount(const QString& s) { return int(s.size()); }

}  // namespace

const widgets::GridStyleSheet* GridViewStyleSheet() { return gGridViewStyleSheet; }

// Stores the pointer without taking ownership, so the caller must keep the sheet alive while views
// use it.
void SetGridViewStyleSheet(const widgets::GridStyleSheet* sheet) { gGridViewStyleSheet = sheet; }

const widgets::GridStyleSheet* MainWindowGridStyleSheet() {
  // The lambda runs once, on the first call, and the returned pointer stays valid for the rest of
  // the program. The window-text colour is read from the default palette at that first call only.
  static const widgets::GridStyleSheet sheet = [] {
    QFont f(QStringLiteral("標楷體"));
    f.setPixelSize(16);
    QFont bold = f;
    bold.setBold(true);
    const QColor windowText = QPalette().color(QPalette::WindowText);
    // Sets hasFont on every style so its font is applied, not only its colours.
    auto st = [&](QRgb bg, const QColor& text, const QFont& font) {
      widgets::GridStyle s;
      s.color = QColor(bg);
      s.textColor = text;
      s.font = font;
      s.hasFont = true;
      return s;
    };
    widgets::GridStyleSheet s;
    s.background = st(0xA4C4EB, windowText, f);
    s.content = st(0xD9EAF7, Qt::black, f);
    s.contentEven = st(0xD9EAF7, Qt::black, f);
    s.contentOdd = st(0xC0DCC0, Qt::black, f);
    s.filterBox = st(0xFFFFE1, Qt::black, f);
    s.incSearch = st(0xFED547, Qt::black, f);
    s.footer = st(0xFFFFE1, QColor(0x00, 0x00, 0x80), bold);
    s.group = st(0xF1EFE2, windowText, f);
    s.groupByBox = st(0xFED547, Qt::black, f);
    s.header = st(0x316AC5, Qt::black, f);
    s.inactive = st(0xA4C4EB, windowText, f);
    s.indicator = st(0xA4C4EB, windowText, f);
    s.preview = st(0xFFFFE1, QColor(0x00, 0x00, 0x80), bold);
    s.selection = st(0x316AC5, Qt::white, f);
    return s;
  }();
  return &sheet;
}

// Only the colour is set. LoadFieldColumn and ColumnReadOnly paint read-only columns with it.
const widgets::GridStyle& ReadOnlyContentStyle() {
  static const widgets::GridStyle style = [] {
    widgets::GridStyle s;
    s.color = clInfoBk;
    return s;
  }();
  return style;
}

// Joins the names of fields flagged gpfInKey with ';' in field order. For example, fields A (key),
// B and C (key) give "A;C". A null data set or one with no key fields gives an empty string.
QString KeyFieldNamesOf(GridDataSet* aDataSet) {
  QStringList names;
  if (aDataSet)
    for (GridField* f : aDataSet->fields())
      if (f->providerFlags() & widgets::gpfInKey) names << f->fieldName();
  return names.join(QLatin1Char(';'));
}

// ---------------------------------------------------------------------------------------
// Grid and levels

TevGridLevel::TevGridLevel(TevGrid* aGrid) : QObject(aGrid), FGrid(aGrid) {}

// Doesn't put the view into the stack; SyncTabs does that.
void TevGridLevel::SetGridView(QWidget* aView) { FView = aView; }

// The tab bar sits below the stack and stays hidden until there are at least two levels. 250×200
// is the size used when no other size is given.
TevGrid::TevGrid(QWidget* AOwner) : QWidget(AOwner), FTabs(new QTabBar(this)), FStack(new QStackedWidget(this)) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(FStack, 1);
  lay->addWidget(FTabs);
  FTabs->setVisible(false);
  FTabs->setShape(QTabBar::RoundedSouth);
  // The range check covers index -1, which the tab bar reports when it has no current tab.
  connect(FTabs, &QTabBar::currentChanged, this, [this](int i) {
    if (i >= 0 && i < FLevels.size() && FLevels[i]->GridView()) FStack->setCurrentWidget(FLevels[i]->GridView());
  });
  resize(250, 200);
}

TevGrid::~TevGrid() = default;

TevGridLevel* TevGrid::NewLevel() {
  auto* l = new TevGridLevel(this);
  FLevels.append(l);
  SyncTabs();
  return l;
}

// Falls back to the first level when the tab index doesn't match a level, and returns null when
// there are no levels.
TevGridLevel* TevGrid::ActiveLevel() const {
  const int i = FTabs->currentIndex();
  if (i >= 0 && i < FLevels.size()) return FLevels[i];
  return FLevels.isEmpty() ? nullptr : FLevels.first();
}

// A level that doesn't belong to this grid is ignored.
void TevGrid::SetActiveLevel(TevGridLevel* aLevel) {
  const int i = int(FLevels.indexOf(aLevel));
  if (i >= 0) FTabs->setCurrentIndex(i);
}

QWidget* TevGrid::ActiveView() const {
  TevGridLevel* l = ActiveLevel();
  return l ? l->GridView() : nullptr;
}

// Adds tabs until there is one per level and titles each with the level's caption, or with its
// 1-based position ("1", "2", ...) when the caption is empty. It also adds any view not yet in the
// stack. Tabs are only added here, never removed.
void TevGrid::SyncTabs() {
  while (FTabs->count() < FLevels.size()) FTabs->addTab(QString());
  for (int i = 0; i < FLevels.size(); ++i) {
    FTabs->setTabText(i, FLevels[i]->Caption.isEmpty() ? QStringLiteral("%1").arg(i + 1) : FLevels[i]->Caption);
    QWidget* v = FLevels[i]->GridView();
    if (v && FStack->indexOf(v) < 0) FStack->addWidget(v);
  }
  FTabs->setVisible(FLevels.size() > 1);
  if (QWidget* v = ActiveView()) FStack->setCurrentWidget(v);
}

template <class T>
T* TevGrid::NewTableLevel(GridDataSource* ds, bool load) {
  // Throws before a level is created when ds or its data set is null, so a failed call leaves the
  // grid unchanged.
  GridDataSet* set = ds ? ds->dataSet() : nullptr;
  if (!set) throw Exception(QStringLiteral("資料來源沒有資料集,無法建立表格。"));
  TevGridLevel* level = NewLevel();
  T* v = ui::create<T>(FStack);
  // Key names, data source, style sheet and menu flag are all set before LoadAllColumns, so the
  // columns are built against the configured view. SyncTabs runs only after the view is attached
  // to its level.
  v->setKeyFieldNames(KeyFieldNamesOf(set));
  v->setDataSource(ds);
  v->setGridStyleSheet(GridViewStyleSheet());
  v->setBuiltInMenus(FBuiltInMenus);
  if (load) v->LoadAllColumns();
  level->SetGridView(v);
  SyncTabs();
  return v;
}

TevRecordGridView* TevGrid::NewRecordView(GridDataSource* ds, bool aAutoLoad) {
  return NewTableLevel<TevRecordGridView>(ds, aAutoLoad);
}
TevRecordGridEdit* TevGrid::NewRecordEdit(GridDataSource* ds) { return NewTableLevel<TevRecordGridEdit>(ds, true); }
TevRecordGridInsert* TevGrid::NewRecordInsert(GridDataSource* ds) {
  return NewTableLevel<TevRecordGridInsert>(ds, true);
}
TevRecordGridAppend* TevGrid::NewRecordAppend(GridDataSource* ds) {
  return NewTableLevel<TevRecordGridAppend>(ds, true);
}
TevSelectGridView* TevGrid::NewSelectView(GridDataSource* ds) { return NewTableLevel<TevSelectGridView>(ds, true); }
TevMultiSelectGridView* TevGrid::NewMultiSelectView(GridDataSource* ds) {
  return NewTableLevel<TevMultiSelectGridView>(ds, true);
}

// The flag also makes every table level created afterwards get built-in menus. Views that aren't
// GridViews (charts) are skipped.
void TevGrid::NewPopupMenu() {
  FBuiltInMenus = true;
  for (TevGridLevel* l : FLevels)
    if (auto* v = qobject_cast<widgets::GridView*>(l->GridView())) v->setBuiltInMenus(true);
}

// OnResize is installed by AutoMemoWidth so memo columns share the width again after each resize.
void TevGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (OnResize) OnResize(this);
}

// ---------------------------------------------------------------------------------------
// Table views

TevBaseGridView::TevBaseGridView(QWidget* AOwner) : widgets::GridView(AOwner) {}

// Defaults shared by every table variant. The subclasses call this first and then change settings
// on top.
void TevBaseGridView::AfterConstruction() {
  setGroupByBoxVisible(false);
  setCellAutoHeight(true);
  setIndicatorShown(true);
  setQuickCustomization(true);
  setDateFilterIgnoresTime(true);
}

// Returns the nearest TevGrid ancestor, or null when the view isn't inside one.
TevGrid* TevBaseGridView::Grid() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* g = qobject_cast<TevGrid*>(w)) return g;
  return nullptr;
}

// Hidden fields and data-set fields are skipped. The catch runs endUpdate before rethrowing, so a
// failing field doesn't leave the view stuck in update mode.
void TevBaseGridView::LoadAllColumns() {
  GridDataSet* ds = dataSet();
  if (!ds) return;
  beginUpdate();
  try {
    for (GridField* f : ds->fields())
      if (f->visible() && !f->isDataSetField()) LoadFieldColumn(f);
  } catch (...) {
    endUpdate();
    throw;
  }
  endUpdate();
}

// Takes the larger of the display width and twice the label length, times 8, plus 6. A multi-line
// label uses its widest line. For example, label "Name" with display width 10 gives max(10,8)*8+6
// = 86.
int TevBaseGridView::ColumnWidthFor(GridField* aField, bool aDataSetOpen, bool* aMultiLine) {
  const QString label = aField->displayLabel();
  const int dw = aField->displayWidth();
  int width;
  const bool multi = label.contains(QLatin1Char('\n'));
  if (!multi) {
    width = qMax(dw, 2 * charCount(label)) * 8 + 6;
  } else {
    width = 0;
    for (const QString& line : label.split(QLatin1Char('\n')))
      width = qMax(width, qMax(dw, 2 * charCount(line)) * 8 + 6);
  }
  if (aMultiLine) *aMultiLine = multi;
  // With the data set open and the display width under twice the whole label length (newlines
  // included), the width is at least 16 per character of the first line plus 4, and then 2 more.
  // For example, "Name" with width 5 gives max(70, 68) + 2 = 72.
  if (aDataSetOpen) {
    if (dw < 2 * charCount(label)) {
      const QString first = label.section(QLatin1Char('\n'), 0, 0);
      width = qMax(width, 16 * charCount(first) + 4);
    }
    width += 2;
  }
  return width;
}

GridColumn* TevBaseGridView::LoadFieldColumn(GridField* aField) {
  GridColumn* c = createColumn();
  // Memo columns cap best-fit at 1024.
  if (aField->isMemo()) c->setBestFitMaxWidth(1024);
  c->setFieldName(aField->fieldName());
  // Only in views that select cells, a column is made read-only when its field is calculated,
  // read-only, carries none of the four flags, or carries only gpfInUpdate among them.
  if (SelectsCells()) {
    const unsigned flags =
        aField->providerFlags() & (widgets::gpfInKey | widgets::gpfInWhere | widgets::gpfInUpdate | widgets::gpfHidden);
    if (aField->calculated() || aField->readOnly() || flags == 0 || flags == widgets::gpfInUpdate) {
      c->setEditable(false);
      c->setContentColor(ReadOnlyContentStyle().color);
    }
  }
  GridDataSet* ds = dataSet();
  bool multi = false;
  c->setWidth(ColumnWidthFor(aField, ds && ds->isActive(), &multi));
  // One multi-line label turns on header auto height for the whole view.
  if (multi) setHeaderAutoHeight(true);
  // A FMTBCD field with precision 1 and size 0 is shown as a check box using the repository check
  // box's checked and unchecked values.
  if (aField->kind() == widgets::FieldKind::FMTBCD && aField->precision() == 1 && aField->size() == 0) {
    const widgets::CheckBoxProperties& p = CheckBoxRepositoryItem()->Properties;
    c->setCheckBox(p.valueChecked, p.valueUnchecked);
  }
  return c;
}

// Prefers the TGridDataLink mapping when the data set is one, and otherwise looks the field up by
// name. Returns null when the field or data set is null, or when nothing matches.
GridField* TevBaseGridView::FieldOf(data::TField* aField) const {
  GridDataSet* ds = dataSet();
  if (!aField || !ds) return nullptr;
  if (auto* link = qobject_cast<TGridDataLink*>(ds))
    if (TGridField* f = link->GridFieldOf(aField)) return f;
  return ds->findField(aField->FieldName());
}

GridColumn* TevBaseGridView::LoadFieldColumn(data::TField* aField) {
  GridField* f = FieldOf(aField);
  // Throws instead of returning null when the field isn't in the view's data set.
  if (!f) throw Exception(QStringLiteral("欄位 %1 不屬於表格的資料集。").arg(aField ? aField->FieldName() : QString()));
  return LoadFieldColumn(f);
}

void TevBaseGridView::ColumnReadOnly(data::TField* aFld) {
  GridField* f = FieldOf(aFld);
  if (!f) throw Exception(QStringLiteral("表格沒有欄位 %1 的欄。").arg(aFld ? aFld->FieldName() : QString()));
  ColumnReadOnly(f);
}

// Removes every column and rebuilds them from the current field list. LoadAllColumns batches its
// own updates.
void TevBaseGridView::ReLoadColumn() {
  beginUpdate();
  removeAllColumns();
  endUpdate();
  LoadAllColumns();
}

GridColumn* TevBaseGridView::NewFieldColumn(const QString& aFieldName) {
  // Unlike LoadFieldColumn, no width, read-only or check-box rules are applied.
  GridColumn* c = createColumn();
  c->setFieldName(aFieldName);
  return c;
}

GridColumn* TevBaseGridView::GetColumn(GridField* AField) const {
  return AField ? columnByFieldName(AField->fieldName()) : nullptr;
}

void TevBaseGridView::ColumnReadOnly(GridField* aFld) {
  GridColumn* c = GetColumn(aFld);
  if (!c)
    throw Exception(QStringLiteral("表格沒有欄位 %1 的欄。").arg(aFld ? aFld->fieldName() : QString()));
  c->setEditable(false);
  c->setContentColor(ReadOnlyContentStyle().color);
}

GridColumn* TevBaseGridView::NewCheckColumn(const QString& aCaption, const QString& cKey) {
  // Replaces the view's key field names with cKey. The check column is unbound.
  setKeyFieldNames(cKey);
  GridColumn* c = createColumn();
  c->setCaption(aCaption);
  c->setUnboundCheck(true);
  return c;
}

void TevBaseGridView::MoveToPreview(GridField* aField) {
  GridColumn* c = GetColumn(aField);
  if (!c) return;
  setPreviewColumn(c, -1);
}

// Sets the owning grid's width to 16, plus the indicator width plus 2 when shown, plus each
// visible column's width plus 1; the height is unchanged. For example, an indicator of 12 and
// columns of 80 and 100 give 16+14+81+101 = 212.
void TevBaseGridView::AutoWidth() {
  int w = 16;
  if (indicatorShown()) w += indicatorWidth() + 2;
  for (GridColumn* c : visibleColumns()) w += c->width() + 1;
  if (TevGrid* g = Grid()) g->resize(w, g->height());
}

// Memo columns get tag 1 and a minimum of half their current width. Width is shared once now, and
// again on every grid resize.
void TevBaseGridView::AutoMemoWidth() {
  for (GridColumn* c : columns()) {
    GridField* f = c->field();
    if (f && f->isMemo()) {
      c->setTag(1);
      c->setMinWidth(c->width() / 2);
    }
  }
  ShareMemoWidth();
  if (TevGrid* g = Grid()) {
    QPointer<TevBaseGridView> self = this;
    // Replaces any earlier OnResize. The QPointer makes the callback do nothing once the view is
    // destroyed.
    g->OnResize = [self](TevGrid*) {
      if (self) self->ShareMemoWidth();
    };
  }
}

void TevBaseGridView::ShareMemoWidth() {
  TevGrid* g = Grid();
  if (!g) return;
  // Free room is the grid width minus 18, minus the indicator width plus 1 when shown, minus every
  // untagged visible column's width.
  int free = g->width() - 18;
  if (indicatorShown()) free -= indicatorWidth() + 1;
  QList<GridColumn*> tagged;
  for (GridColumn* c : visibleColumns()) {
    if (c->tag() == 1)
      tagged.append(c);
    else
      free -= c->width();
  }
  // With every memo column hidden by the user there is nothing to share the room among.
  if (free < 1 || tagged.isEmpty()) return;
  // Integer division drops the remainder. For example, a 600-wide grid with no indicator and 200
  // of untagged columns leaves 382, so two memo columns get 191 each.
  const int each = free / int(tagged.size());
  beginUpdate();
  for (GridColumn* c : tagged) c->setWidth(each);
  endUpdate();
}

void TevBaseGridView::SetColumnFooter(GridField* aFld, widgets::SummaryKind aFooterKind, const QString& aPicture) {
  if (!aFld) return;
  GridColumn* c = GetColumn(aFld);
  // A missing, hidden or preview column gets no footer.
  if (!c || !c->visible() || c == previewColumn()) return;
  c->setFooterKind(aFooterKind);
  QString format = aPicture;
  // An explicit picture wins, then a numeric field's display format, then the fallback below.
  if (format.isEmpty() && aFld->isNumeric()) format = aFld->displayFormat();
  if (format.isEmpty()) {
    // A sum or average of a field with decimals keeps its decimals (a fixed "0" would round
    // them away); counts and whole numbers show whole.
    const bool fractional = aFld->kind() == widgets::FieldKind::Float ||
                            aFld->kind() == widgets::FieldKind::Currency || aFld->kind() == widgets::FieldKind::BCD ||
                            aFld->kind() == widgets::FieldKind::FMTBCD;
    if (fractional && aFooterKind != skCount)
      format = QString();  // the general form: every decimal the value has
    else
      format = QStringLiteral("0");
  }
  c->setFooterFormat(format);
  setFooterShown(true);
}

// Puts a count footer on the first column, provided that column is bound to a field.
void TevBaseGridView::SetFirstColumnCount() {
  if (columns().isEmpty()) return;
  GridField* f = columns().first()->field();
  if (f) SetColumnFooter(f, skCount, QString());
}

void TevBaseGridView::SetDblClickAction(QAction* aAction) {
  QPointer<QAction> act = aAction;
  // Replaces any earlier double-click handler. Exceptions from a ui::Action go to handleException
  // instead of escaping the handler, and nothing runs once the action is destroyed.
  OnCellDblClick = [act](widgets::GridView*, int, int) {
    if (!act) return;
    if (auto* a = qobject_cast<ui::Action*>(act.data())) {
      try {
        a->execute();
      } catch (...) {
        ui::handleException(std::current_exception());
      }
    } else {
      act->trigger();
    }
  };
}

TevAction* TevBaseGridView::NewSaveXlsAction() {
  auto* a = new TevAction(QStringLiteral("存檔(xls)"), this);
  QPointer<TevBaseGridView> self = this;
  // The action is enabled only while the view has records.
  a->OnUpdate = [self](QObject* s) {
    static_cast<QAction*>(s)->setEnabled(self && self->recordCount() > 0);
  };
  // Makes this view's level active first, because SaveXls exports whichever view is active.
  a->OnExecute = [self](QObject*) {
    if (!self) return;
    if (TevGrid* g = self->Grid()) {
      for (TevGridLevel* l : g->Levels())
        if (l->GridView() == self) g->SetActiveLevel(l);
      g->SaveXls();
    }
  };
  // Runs OnUpdate once so the action starts with the right enabled state.
  a->update();
  return a;
}

void TevBaseGridView::NewSaveXlsButton(TevLayoutGroup* aGroup) { aGroup->NewButton(NewSaveXlsAction(), ahRight, avTop); }

void TevBaseGridView::AddGridButtons(TevLayoutGroup* aGroup) { NewSaveXlsButton(aGroup); }

TevColFilterRange* TevBaseGridView::ColCustomRange(
    GridField* aFld, const std::function<TevColFilterRange*(GridColumn*)>& aGrp) {
  GridColumn* c = GetColumn(aFld);
  if (!c)
    throw Exception(QStringLiteral("表格沒有欄位 %1 的欄。").arg(aFld ? aFld->fieldName() : QString()));
  // Uses the given factory when there is one, and otherwise TevColFilterRange::CreateBy.
  return aGrp ? aGrp(c) : TevColFilterRange::CreateBy(c);
}

// Editing only: no new-item row, no deleting or inserting. Enter and Tab move between cells.
void TevRecordGridEdit::AfterConstruction() {
  TevBaseGridView::AfterConstruction();
  setNewItemRow(false);
  setDeleting(false);
  setInserting(false);
  setEnterMovesToNextCell(true);
  setTabMovesBetweenCells(true);
  setTabKeyNavigation(true);
}

// Shows a new-item row and puts focus on the first cell of a new record.
void TevRecordGridInsert::AfterConstruction() {
  TevBaseGridView::AfterConstruction();
  setNewItemRow(true);
  setEnterMovesToNextCell(true);
  setTabMovesBetweenCells(true);
  setTabKeyNavigation(true);
  setFocusFirstCellOnNewRecord(true);
}

void TevRecordGridAppend::AfterConstruction() {
  TevBaseGridView::AfterConstruction();
  setAppending(true);
  setEnterMovesToNextCell(true);
  setTabMovesBetweenCells(true);
  setTabKeyNavigation(true);
  setFocusFirstCellOnNewRecord(true);
}

// Also inherits the edit variant's bans on new rows, deleting and inserting.
void TevRecordGridView::AfterConstruction() {
  TevRecordGridEdit::AfterConstruction();
  // Whole rows are selected; without a focused cell nothing is edited in place.
  setCellSelect(false);
  setEditing(false);
}

void TevRecordGridView::IncSearchColumn(GridField* aFld) {
  setIncSearch(true);
  // A field without a column passes null as the search column.
  setIncSearchColumn(GetColumn(aFld));
}

void TevMultiSelectGridView::AfterConstruction() {
  TevSelectGridView::AfterConstruction();
  setMultiSelect(true);
}

// The caller owns the returned list. Building it clears the view's selection.
TBookmarkList* TevMultiSelectGridView::GetBookmarkList() { return new TBookmarkList(this); }

// ---------------------------------------------------------------------------------------
// Bookmarks

TBookmarkList::TBookmarkList(TevMultiSelectGridView* aView) {
  FDataSet = aView->dataSet();
  const QList<int> selected = aView->selectedRecords();
  FCnt = int(selected.size());
  const int focused = aView->focusedRecord();
  // Each selected row is focused so the data set's current record follows it, and then its
  // bookmark is taken.
  for (int row : selected) {
    aView->setFocusedRecord(row);  // the data set moves with the focus
    FBookmark.append(FDataSet ? FDataSet->bookmark() : QByteArray());
  }
  // Afterwards only the record that was focused before stays selected. The data set is left on the
  // last selected row.
  aView->clearRecordSelection();
  if (focused >= 0) aView->selectRecord(focused);
}

TBookmarkList::~TBookmarkList() = default;

// Moves to the next bookmark. Past the end, FNow is pinned at FCnt and false is returned, so later
// calls keep returning false.
bool TBookmarkList::NextBookmark() {
  if (FNow + 1 >= FCnt) {
    FNow = FCnt;
    return false;
  }
  ++FNow;
  if (FDataSet) FDataSet->gotoBookmark(FBookmark[FNow]);
  return true;
}

void TBookmarkList::GotoBookmark(int nPos) {
  // Throws on an out-of-range position and doesn't change the NextBookmark position.
  if (nPos < 0 || nPos >= FCnt)
    throw Exception(QStringLiteral("書籤位置 %1 超出範圍(共 %2 筆)。").arg(nPos).arg(FCnt));
  if (FDataSet) FDataSet->gotoBookmark(FBookmark[nPos]);
}

// ---------------------------------------------------------------------------------------

void TevGrid::SaveXls() {
  ui::FileDialogOptions o;
  o.filter = QStringLiteral("xls files (*.xls)|*.xls");
  o.defaultExt = QStringLiteral(".xls");
  o.replaceOtherExt = true;  // an Excel file whatever the name typed
  const QString path = ui::saveFileDialog(o);
  // An empty path means the dialog was cancelled, and nothing is written.
  if (path.isEmpty()) return;
  QWidget* v = ActiveView();
  widgets::XlsWriter out;
  // Fills the workbook from the active view: a table through fillXlsFromGrid, a chart through
  // fillXlsFromChart.
  if (auto* gv = qobject_cast<widgets::GridView*>(v)) {
    widgets::fillXlsFromGrid(gv, out);
  } else if (auto* cv = qobject_cast<widgets::ChartView*>(v)) {
    widgets::fillXlsFromChart(cv, out);
  }
  out.saveToFile(path);
}

// ---------------------------------------------------------------------------------------
// Charts

TevGrid* TevGridChartView::Grid() const {
  // Same ancestor walk as the table view's Grid.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* g = qobject_cast<TevGrid*>(w)) return g;
  return nullptr;
}

TevAction* TevGridDBChartView::NewSaveXlsAction() {
  auto* a = new TevAction(QStringLiteral("存檔(xls)"), this);
  QPointer<TevGridDBChartView> self = this;
  // Same flow as the table view's save action, but enabled by the chart's row count.
  a->OnUpdate = [self](QObject* s) { static_cast<QAction*>(s)->setEnabled(self && self->rowCount() > 0); };
  a->OnExecute = [self](QObject*) {
    if (!self) return;
    if (TevGrid* g = self->Grid()) {
      for (TevGridLevel* l : g->Levels())
        if (l->GridView() == self) g->SetActiveLevel(l);
      g->SaveXls();
    }
  };
  a->update();
  return a;
}

// A plain chart level gets no data source, style sheet or menu flag.
TevGridChartView* TevGrid::NewChartView() {
  TevGridLevel* level = NewLevel();
  auto* v = new TevGridChartView(FStack);
  level->SetGridView(v);
  SyncTabs();
  return v;
}

TevGridDBChartView* TevGrid::NewDBChartView(GridDataSource* ds) {
  TevGridLevel* level = NewLevel();
  auto* v = new TevGridDBChartView(FStack);
  v->setDataSource(ds);
  level->SetGridView(v);
  SyncTabs();
  return v;
}

QMenu* NewGridPopupMenu(TevBaseGridView* aView, const QList<QAction*>& aActions,
                        const QSet<widgets::GridHit>& aHitTypes) {
  auto* menu = new QMenu(aView);
  for (QAction* a : aActions) {
    // A null entry becomes a separator.
    if (a)
      menu->addAction(a);
    else
      menu->addSeparator();
  }
  // The menu is parented to the view and registered for the given hit types.
  aView->addPopupMenu(menu, aHitTypes);
  return menu;
}

TevGrid* TevLayoutGroup::NewGrid(widgets::AlignV aVert, widgets::AlignH aHorz, int nWidth, int nHeight) {
  auto* g = new TevGrid(Host());
  // Only positive sizes are applied; otherwise the grid keeps its constructor size of 250×200.
  if (nWidth > 0) g->resize(nWidth, g->height());
  if (nHeight > 0) g->resize(g->width(), nHeight);
  g->LayoutItem = NewControl(aVert, aHorz, g, QString());
  return g;
}
