/*
 * Implements the pivot grid, the tree list and the layout-group factories that place them. Both
 * widgets export through one save dialog, expand everything before filling the Excel writer, and
 * build actions that hold a QPointer, so an action that outlives its widget neither enables nor
 * runs. Tree-list columns come from the data set's visible fields, sized by the label rule, and
 * every tree list shares one style sheet. Overloads taking client-data-set fields map them to grid
 * fields first, then call the grid-field overload.
 */
#include "lib/uLayOutViews.h"

#include "platform/ui/ModalSeam.h"
#include "platform/widgets/XlsWriter.h"

using widgets::GridDataSet;
using widgets::GridDataSource;
using widgets::GridField;

namespace {

// A colour given as blue, green, red bytes from high to low.
QColor bgr(unsigned v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// The path is empty when the dialog is cancelled, and every caller returns on an empty path
// without writing anything.
QString saveXlsName() {
  ui::FileDialogOptions o;
  o.filter = QStringLiteral("xls files (*.xls)|*.xls");
  o.defaultExt = QStringLiteral(".xls");
  o.replaceOtherExt = true;  // an Excel file whatever the name typed
  return ui::saveFileDialog(o);
}

// Gives null for a null field or data set. A TGridDataLink maps the client field directly;
// otherwise, or when the link has no mapping, the field is looked up by FieldName, which can still
// give null.
GridField* gridFieldIn(GridDataSet* ds, data::TField* f) {
  if (!f || !ds) return nullptr;
  if (auto* link = qobject_cast<TGridDataLink*>(ds))
    if (TGridField* g = link->GridFieldOf(f)) return g;
  return ds->findField(f->FieldName());
}

}  // namespace

// The static local is built on the first call and every caller gets the same pointer. Colours pass
// through bgr, so 0xC56A31 gives red 0x31, green 0x6A and blue 0xC5.
const widgets::TreeListStyles* TreeListStyleSheet() {
  static const widgets::TreeListStyles sheet = [] {
    QFont f12(QStringLiteral("標楷體"));
    f12.setPointSize(12);
    QFont b12 = f12;
    b12.setBold(true);
    // Without a text argument the text colour stays an invalid QColor, and hasFont is set only
    // when a font is passed.
    auto st = [](unsigned color, const QColor& text = QColor(), const QFont* font = nullptr) {
      widgets::GridStyle s;
      s.color = bgr(color);
      s.textColor = text;
      if (font) {
        s.font = *font;
        s.hasFont = true;
      }
      return s;
    };
    widgets::TreeListStyles s;
    s.content = st(0xF7EAD9, Qt::black);
    s.background = st(0xEBC4A4);
    s.inactive = st(0xEBC4A4);
    s.selection = st(0xC56A31, Qt::white);
    s.bandBackground = st(0xEBC4A4);
    s.bandHeader = st(0xC56A31, Qt::white, &b12);
    s.header = st(0xC56A31, Qt::black, &f12);
    s.contentEven = st(0xFAF1E4, Qt::black);
    s.contentOdd = st(0xF1DCC0, Qt::black);
    s.footer = st(0xC56A31, Qt::white, &b12);
    s.incSearch = st(0x47D5FE, Qt::black);
    s.indicator = st(0xEBC4A4);
    s.preview = st(0xF7EAD9, bgr(0xFF0000), &f12);
    return s;
  }();
  return &sheet;
}

// ---------------------------------------------------------------------------------------
// Pivot grid

TevDBPivotGrid::TevDBPivotGrid(QWidget* AOwner) : widgets::PivotGrid(AOwner) {}

widgets::PivotField* TevDBPivotGrid::AddField(GridField* aField, widgets::PivotArea aArea,
                                              widgets::PivotSummary aType) {
  // Throws before any pivot field is created. The width rule gives a field of display width 10 a
  // pivot field 10 * 8 + 10 = 90 pixels wide.
  if (!aField) throw Exception(QStringLiteral("樞紐分析表沒有指定欄位。"));
  widgets::PivotField* f = createField();
  f->fieldName = aField->fieldName();
  f->width = aField->displayWidth() * 8 + 10;
  f->area = aArea;
  f->summary = aType;
  f->visible = true;
  refresh();
  return f;
}

widgets::PivotField* TevDBPivotGrid::AddField(data::TField* aField, widgets::PivotArea aArea,
                                              widgets::PivotSummary aType) {
  // A field outside the pivot's data set, or a null one, throws here with its name, or an empty
  // name when null.
  GridField* f = gridFieldIn(dataSet(), aField);
  if (!f) throw Exception(QStringLiteral("欄位 %1 不屬於樞紐分析表的資料集。").arg(aField ? aField->FieldName() : QString()));
  return AddField(f, aArea, aType);
}

void TevDBPivotGrid::ExpandAll() {
  expandAll();
  resizeColumnsToContents();
  // Moves only when there is a row below the header rows, to the first column of the first such
  // row.
  if (matrixRows() > headerRows()) setCurrentIndex(model()->index(headerRows(), 0));
}

TevAction* TevDBPivotGrid::NewSaveXlsAction() {
  auto* a = new TevAction(QStringLiteral("存檔(xls)"), this);
  QPointer<TevDBPivotGrid> self = this;
  // The action stays disabled once the grid is gone; update() sets the enabled state at creation.
  a->OnUpdate = [self](QObject* s) { static_cast<QAction*>(s)->setEnabled(self && self->recordCount() > 0); };
  a->OnExecute = [self](QObject*) {
    if (self) self->SaveToxls();
  };
  a->update();
  return a;
}

void TevDBPivotGrid::SaveToxls() {
  const QString path = saveXlsName();
  if (path.isEmpty()) return;
  // Expands before filling so that collapsed groups are written too.
  expandAll();
  widgets::XlsWriter out;
  widgets::fillXlsFromPivot(this, out);
  out.saveToFile(path);
}

// ---------------------------------------------------------------------------------------
// Tree list

void TevDBTreeList::AfterConstruction() {
  setGridLines(true);
  setStyles(TreeListStyleSheet());
}

int TevDBTreeList::ColumnWidthFor(GridField* aField, bool aDataSetOpen) {
  const QString label = aField->displayLabel();
  const int dw = aField->displayWidth();
  // Example: display width 5 and a 4-character label give max(5, 8) * 8 + 6 = 70. With the data
  // set open, 5 < 8 compares 70 with 16 * 4 + 4 = 68, keeps 70 and adds 2, giving 72.
  int width = qMax(dw, 2 * int(label.size())) * 8 + 6;
  if (aDataSetOpen) {
    if (dw < 2 * int(label.size())) width = qMax(width, 16 * int(label.section(QLatin1Char('\n'), 0, 0).size()) + 4);
    width += 2;
  }
  return width;
}

void TevDBTreeList::LoadColumn() {
  GridDataSet* ds = dataSet();
  beginUpdate();
  // The first band is reused, so a second call adds the columns again beside the existing ones;
  // begin/endUpdate batch the changes.
  widgets::TreeBand* band = bands().isEmpty() ? createBand() : bands().first();
  if (ds) {
    for (GridField* f : ds->fields()) {
      if (!f->visible() || f->isDataSetField()) continue;
      widgets::TreeColumn* c = createColumn(band);
      c->setFieldName(f->fieldName());
      c->setWidth(ColumnWidthFor(f, ds->isActive()));
    }
  }
  endUpdate();
}

TevAction* TevDBTreeList::NewSaveXlsAction() {
  auto* a = new TevAction(QStringLiteral("存檔(xls)"), this);
  QPointer<TevDBTreeList> self = this;
  a->OnUpdate = [self](QObject* s) {
    GridDataSet* ds = self ? self->dataSet() : nullptr;
    // Enabled only when the widget exists, its data set is active and the data set has at least
    // one record.
    static_cast<QAction*>(s)->setEnabled(ds && ds->isActive() && ds->recordCount() > 0);
  };
  a->OnExecute = [self](QObject*) {
    if (self) self->SaveXls();
  };
  a->update();
  return a;
}

void TevDBTreeList::SaveXls() {
  const QString path = saveXlsName();
  if (path.isEmpty()) return;
  expandAll();
  widgets::XlsWriter out;
  widgets::fillXlsFromTree(this, out);
  out.saveToFile(path);
}

// ---------------------------------------------------------------------------------------
// Factories of the groups

TevDBPivotGrid* TevLayoutGroup::NewPivotGrid(widgets::AlignV aVert, widgets::AlignH aHorz, GridDataSource* ds) {
  auto* p = new TevDBPivotGrid(Host());
  p->setRowTotalsNear(true);
  p->setColumnTotalsNear(true);
  // The data source is set after the totals options and before the grid is placed in the group.
  p->setDataSource(ds);
  NewControl(aVert, aHorz, p, QString());
  return p;
}

TevDBPivotGrid* TevLayoutGroup::NewPivotGrid(widgets::AlignV aVert, widgets::AlignH aHorz, data::TDataSource* ds) {
  return NewPivotGrid(aVert, aHorz, GridSourceOf(ds));
}

TevDBTreeList* TevLayoutGroup::NewTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, GridDataSource* ds) {
  auto* t = ui::create<TevDBTreeList>(Host());
  t->setDataSource(ds);
  // Columns are loaded after the data source is set, because LoadColumn reads the bound data set.
  t->LoadColumn();
  NewControl(aVert, aHorz, t, QString());
  return t;
}

TevDBTreeList* TevLayoutGroup::NewTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, data::TDataSource* ds) {
  return NewTreeList(aVert, aHorz, GridSourceOf(ds));
}

TevDBTreeList* TevLayoutGroup::NewDBTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, GridDataSource* ds,
                                             GridField* oKey, GridField* oPar) {
  // Both fields are checked before any widget is made, so a missing field leaves nothing
  // half-built.
  if (!oKey || !oPar) throw Exception(QStringLiteral("樹狀清單需要鍵值欄位與上層欄位。"));
  auto* t = ui::create<TevDBTreeList>(Host());
  t->setDataSource(ds);
  t->setKeyField(oKey->fieldName());
  t->setParentField(oPar->fieldName());
  t->setDeleting(false);
  t->setCellSelect(false);
  t->setCellAutoHeight(true);
  t->LoadColumn();
  NewControl(aVert, aHorz, t, QString());
  return t;
}

TevDBTreeList* TevLayoutGroup::NewDBTreeList(widgets::AlignV aVert, widgets::AlignH aHorz, data::TDataSource* ds,
                                             data::TField* oKey, data::TField* oPar) {
  GridDataSource* gs = GridSourceOf(ds);
  GridDataSet* set = gs ? gs->dataSet() : nullptr;
  // A field not found in the data set becomes null, so the grid-field overload throws its message.
  return NewDBTreeList(aVert, aHorz, gs, gridFieldIn(set, oKey), gridFieldIn(set, oPar));
}
