#pragma once
// The data grid: a table view over the records of a data set (GridData.h), one column per
// bound field or unbound value, with a row indicator, a footer row of summaries that
// follows the column widths and the scrolling, a preview row under each record, cell
// heights that follow their text up to a number of lines, incremental search, popup menus
// by the kind of place clicked, and a current record kept in step with the data set both
// ways: moving the data set (a Locate) moves the grid's focus, moving the focus moves the
// data set.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <functional>

#include "platform/widgets/ComboEditors.h"
#include "platform/widgets/GridData.h"

namespace widgets {

class GridView;
class GridModel;
class GridFooter;

enum class SummaryKind { None, Sum, Min, Max, Count, Average };

// The places of a grid a popup menu or a double click can hit.
enum class GridHit { None, Cell, Header, Footer, Indicator, Preview };

// One entry of a style sheet: colours and font. An invalid colour or an empty font family
// keeps the grid's own.
struct GridStyle {
  QColor color;
  QColor textColor;
  QFont font;
  bool hasFont = false;
};

// The look of a table view: one style per element.
struct GridStyleSheet {
  GridStyle background, content, contentEven, contentOdd, filterBox, incSearch, footer, group,
      groupByBox, header, inactive, indicator, preview, selection;
};

class GridColumn : public QObject {
  Q_OBJECT
 public:
  explicit GridColumn(GridView* view);
  ~GridColumn() override;

  GridView* view() const { return m_view; }
  int index() const;  // position among the view's columns

  // The field the column shows (by name); empty for an unbound column.
  QString fieldName() const { return m_fieldName; }
  void setFieldName(const QString& name);
  // The bound field of the view's data set, null when unbound or not found.
  GridField* field() const;

  // The caption: its own, else the bound field's label.
  QString caption() const;
  void setCaption(const QString& caption);

  int width() const { return m_width; }
  void setWidth(int px);
  int minWidth() const { return m_minWidth; }
  void setMinWidth(int px);
  bool visible() const { return m_visible; }
  void setVisible(bool on);
  int tag() const { return m_tag; }
  void setTag(int tag) { m_tag = tag; }
  bool editable() const { return m_editable; }
  void setEditable(bool on) { m_editable = on; }
  // Content colour (a content style of the column); invalid: the view's.
  QColor contentColor() const { return m_contentColor; }
  void setContentColor(const QColor& c);
  // The widest a best fit may make the column (0: no limit).
  int bestFitMaxWidth() const { return m_bestFitMax; }
  void setBestFitMaxWidth(int px) { m_bestFitMax = px; }

  // A check box storing checkedValue and uncheckedValue (null shows unchecked).
  bool isCheckBox() const { return m_checkBox; }
  void setCheckBox(const QVariant& checkedValue, const QVariant& uncheckedValue);
  QVariant checkedValue() const { return m_checked; }
  QVariant uncheckedValue() const { return m_unchecked; }
  // Values shown by their descriptions and edited by choosing one from a drop-down list (an
  // image combo): a value without an entry shows as it is. Empty: a plain column.
  const QList<ImageComboItem>& comboItems() const { return m_comboItems; }
  void setComboItems(const QList<ImageComboItem>& items);
  // The description of a value, or null when no entry holds it.
  QString comboDescription(const QVariant& value) const;
  // An unbound column of Boolean values kept by record key, shown as check boxes that
  // take effect at once (null shows unchecked).
  bool isUnboundCheck() const { return m_unboundCheck; }
  void setUnboundCheck(bool on);

  SummaryKind footerKind() const { return m_footerKind; }
  void setFooterKind(SummaryKind k);
  QString footerFormat() const { return m_footerFormat; }
  void setFooterFormat(const QString& f);
  // The footer text as shown.
  QString footerText() const;

 private:
  friend class GridView;
  GridView* m_view;
  QString m_fieldName;
  mutable GridField* m_field = nullptr;  // found in the data set; reset when its fields change
  mutable bool m_fieldFound = false;
  QString m_caption;
  bool m_ownCaption = false;
  int m_width = 64;
  int m_minWidth = 0;
  bool m_visible = true;
  int m_tag = 0;
  bool m_editable = true;
  QColor m_contentColor;
  int m_bestFitMax = 0;
  bool m_checkBox = false;
  QVariant m_checked, m_unchecked;
  QList<ImageComboItem> m_comboItems;
  bool m_unboundCheck = false;
  SummaryKind m_footerKind = SummaryKind::None;
  QString m_footerFormat;
};

class GridView : public QTableView {
  Q_OBJECT
 public:
  explicit GridView(QWidget* parent = nullptr);
  ~GridView() override;

  // --- data -------------------------------------------------------------------------------
  GridDataSource* dataSource() const { return m_source; }
  void setDataSource(GridDataSource* ds);
  GridDataSet* dataSet() const;
  // Field names joined by ";" that identify a record (for the unbound check column).
  QString keyFieldNames() const { return m_keyFieldNames; }
  void setKeyFieldNames(const QString& names) { m_keyFieldNames = names; }

  // --- columns ----------------------------------------------------------------------------
  const QList<GridColumn*>& columns() const { return m_columns; }
  int columnCount() const { return int(m_columns.size()); }
  GridColumn* column(int i) const { return m_columns.value(i); }
  GridColumn* createColumn();
  void removeAllColumns();
  // The column bound to a field name (any case), null when there is none.
  GridColumn* columnByFieldName(const QString& name) const;
  QList<GridColumn*> visibleColumns() const;
  // Batches column changes; the last end rebuilds the view once.
  void beginUpdate();
  void endUpdate();
  bool isUpdating() const { return m_updating > 0; }

  // --- options ----------------------------------------------------------------------------
  bool cellSelect() const { return m_cellSelect; }
  void setCellSelect(bool on);
  bool multiSelect() const { return m_multiSelect; }
  void setMultiSelect(bool on);
  bool editing() const { return m_editing; }
  void setEditing(bool on);
  bool inserting() const { return m_inserting; }
  void setInserting(bool on) { m_inserting = on; }
  bool deleting() const { return m_deleting; }
  void setDeleting(bool on) { m_deleting = on; }
  // Moving down from the last record appends a new one.
  bool appending() const { return m_appending; }
  void setAppending(bool on) { m_appending = on; }
  // New records can be typed in at once (moving down from the last record starts one).
  bool newItemRow() const { return m_newItemRow; }
  void setNewItemRow(bool on) { m_newItemRow = on; }
  bool enterMovesToNextCell() const { return m_enterNext; }
  void setEnterMovesToNextCell(bool on) { m_enterNext = on; }
  bool tabMovesBetweenCells() const { return m_tabCells; }
  void setTabMovesBetweenCells(bool on) { m_tabCells = on; }
  // A new record gets the focus on its first cell.
  bool focusFirstCellOnNewRecord() const { return m_focusFirstOnNew; }
  void setFocusFirstCellOnNewRecord(bool on) { m_focusFirstOnNew = on; }
  bool groupByBoxVisible() const { return m_groupByBox; }
  void setGroupByBoxVisible(bool on) { m_groupByBox = on; }
  bool quickCustomization() const { return m_quickCustomization; }
  void setQuickCustomization(bool on) { m_quickCustomization = on; }
  bool dateFilterIgnoresTime() const { return m_dateFilterIgnoresTime; }
  void setDateFilterIgnoresTime(bool on) { m_dateFilterIgnoresTime = on; }

  bool indicatorShown() const { return m_indicator; }
  void setIndicatorShown(bool on);
  int indicatorWidth() const { return m_indicatorWidth; }
  void setIndicatorWidth(int px);

  // Cell heights follow their text (line feeds, and wrapped text of memo fields), up to
  // maxCellLines lines (10 unless set; 1 keeps every record one line high).
  bool cellAutoHeight() const { return m_cellAutoHeight; }
  void setCellAutoHeight(bool on);
  int maxCellLines() const { return m_maxCellLines; }
  void setMaxCellLines(int n);
  bool headerAutoHeight() const { return m_headerAutoHeight; }
  void setHeaderAutoHeight(bool on);
  int headerHeight() const;

  bool footerShown() const { return m_footer != nullptr && m_footerShown; }
  void setFooterShown(bool on);
  QWidget* footerWidget() const;
  // Where the footer shows a column's summary, in the footer's coordinates (empty for a
  // hidden column or without footer).
  QRect footerCellRect(int col) const;

  // The preview row: the text of a column shown under each record across the whole row
  // (the column itself is hidden); maxLines -1: as many lines as the text has.
  GridColumn* previewColumn() const { return m_preview; }
  void setPreviewColumn(GridColumn* c, int maxLines = -1);
  int previewMaxLines() const { return m_previewLines; }
  // Where record row r shows its preview text, in viewport coordinates (empty without).
  QRect previewRect(int row) const;
  QString previewText(int row) const;

  // Incremental search: typing finds the next record whose text in the column starts
  // with the typed text.
  bool incSearch() const { return m_incSearch; }
  void setIncSearch(bool on) { m_incSearch = on; }
  GridColumn* incSearchColumn() const { return m_incSearchColumn; }
  void setIncSearchColumn(GridColumn* c) { m_incSearchColumn = c; }
  QString incSearchText() const { return m_searchText; }

  // The look; null: the grid's own. The sheet is not owned and must outlive the view.
  const GridStyleSheet* gridStyleSheet() const { return m_styles; }
  void setGridStyleSheet(const GridStyleSheet* sheet);

  // --- records ----------------------------------------------------------------------------
  int recordCount() const;
  // The focused record (the data set's current one), -1 without.
  int focusedRecord() const;
  void setFocusedRecord(int row);
  // Selected records in the order the view lists them (ascending).
  QList<int> selectedRecords() const;
  void selectRecord(int row, bool on = true);
  void clearRecordSelection();
  // Cell text as shown.
  QString displayText(int row, int col) const;
  // The unbound check column's value for a record (null when never set).
  QVariant unboundValue(int row, GridColumn* c) const;
  void setUnboundValue(int row, GridColumn* c, const QVariant& v);

  // --- popup menus and clicks ---------------------------------------------------------------
  GridHit hitTest(const QPoint& viewPos) const;
  // Shows menu for the hit kinds given (the newest entry first).
  void addPopupMenu(QMenu* menu, const QSet<GridHit>& hits);
  // The built-in menus: header (show or hide columns, best fit) and footer (summary kind).
  void setBuiltInMenus(bool on) { m_builtInMenus = on; }
  bool builtInMenus() const { return m_builtInMenus; }
  QMenu* popupMenuFor(GridHit hit) const;
  // Runs on a double click on a cell of a record (not header, footer, indicator, empty).
  std::function<void(GridView*, int row, int col)> OnCellDblClick;

  // Rebuilds rows after the data set changed (normally automatic).
  void refresh();
  // The footer's summary of a column over every record.
  QVariant summaryValue(GridColumn* c) const;

 signals:
  void columnsChanged();
  void focusedRecordChanged(int row);

 protected:
  void updateGeometries() override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool viewportEvent(QEvent* e) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  friend class GridColumn;
  friend class GridModel;
  friend class GridFooter;
  void columnChanged(GridColumn* c, bool layout);
  void rebuild();
  void applyColumnLayout();
  void layoutRows();
  int lineHeight() const;
  int previewHeight(int row) const;
  void onCurrentChanged();
  void onActiveChanged();
  void onDataChanged();
  void onRecordChanged(int row);
  void connectDataSet();
  void forgetFields();
  QString recordKey(int row) const;
  void showMenuAt(GridHit hit, const QPoint& globalPos);
  QMenu* builtInMenu(GridHit hit);

  QPointer<GridDataSource> m_source;
  QPointer<GridDataSet> m_connected;
  QList<QMetaObject::Connection> m_connections;
  GridModel* m_model;
  GridFooter* m_footer = nullptr;
  QList<GridColumn*> m_columns;
  QString m_keyFieldNames;
  int m_updating = 0;
  bool m_dirty = false;
  bool m_syncing = false;
  bool m_cellSelect = true, m_multiSelect = false, m_editing = true, m_inserting = true,
       m_deleting = true, m_appending = false, m_newItemRow = false, m_enterNext = false, m_tabCells = false,
       m_focusFirstOnNew = false, m_groupByBox = true, m_quickCustomization = false,
       m_dateFilterIgnoresTime = false;
  bool m_indicator = false;
  int m_indicatorWidth = 12;
  bool m_cellAutoHeight = false;
  int m_maxCellLines = 10;
  bool m_headerAutoHeight = false;
  bool m_footerShown = false;
  QPointer<GridColumn> m_preview;
  int m_previewLines = -1;
  bool m_incSearch = false;
  QPointer<GridColumn> m_incSearchColumn;
  QString m_searchText;
  const GridStyleSheet* m_styles = nullptr;
  QList<QPair<QPointer<QMenu>, QSet<GridHit>>> m_menus;
  bool m_builtInMenus = false;
  QMenu* m_headerMenu = nullptr;
  QMenu* m_footerMenu = nullptr;
  QHash<QString, QHash<GridColumn*, QVariant>> m_unbound;  // record key -> values
  QList<int> m_previewRowLines;  // lines of each record's preview (empty: one each)
  bool m_applying = false;
};

}  // namespace widgets
