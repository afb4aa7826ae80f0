#pragma once
// The screen builder's grids: TevGrid with its levels and table views, the view kinds the
// screens use (editing, inserting, appending, record, select and multi-select), columns
// loaded from the data set's fields and sized in characters, footers, preview rows, popup
// menus, the "存檔(xls)" action, and TBookmarkList for the selected rows of a multi-select
// view. Part of the uLayOut module (uLayOut.h includes this header).
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>

#include <functional>

#include "lib/uDataSetLink.h"
#include "lib/uLayOut.h"
#include "platform/widgets/ChartView.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridData.h"

class TevGrid;
class TevBaseGridView;
class TevColFilterRange;

// Summary kinds of footers.
constexpr widgets::SummaryKind skNone = widgets::SummaryKind::None;
constexpr widgets::SummaryKind skSum = widgets::SummaryKind::Sum;
constexpr widgets::SummaryKind skMin = widgets::SummaryKind::Min;
constexpr widgets::SummaryKind skMax = widgets::SummaryKind::Max;
constexpr widgets::SummaryKind skCount = widgets::SummaryKind::Count;
constexpr widgets::SummaryKind skAverage = widgets::SummaryKind::Average;

// Hit kinds of popup menus.
constexpr widgets::GridHit gvhtNone = widgets::GridHit::None;
constexpr widgets::GridHit gvhtCell = widgets::GridHit::Cell;
constexpr widgets::GridHit gvhtColumnHeader = widgets::GridHit::Header;
constexpr widgets::GridHit gvhtFooter = widgets::GridHit::Footer;
constexpr widgets::GridHit gvhtRecord = widgets::GridHit::Indicator;
constexpr widgets::GridHit gvhtPreview = widgets::GridHit::Preview;

// ---------------------------------------------------------------------------------------
// Shared looks of the grids.

// The style sheet every grid view made by the factories takes: none until the main window
// sets its own when it is first shown. Not owned here.
const widgets::GridStyleSheet* GridViewStyleSheet();
void SetGridViewStyleSheet(const widgets::GridStyleSheet* sheet);
// The main window's sheet: font "標楷體" 16 pixels everywhere and the colours of its table
// (background A4C4EB, content D9EAF7, odd rows money green, header 316AC5, selection
// 316AC5 with white text, footer and preview FFFFE1 navy bold ...). Made once.
const widgets::GridStyleSheet* MainWindowGridStyleSheet();
// The content style of read-only columns: colour clInfoBk.
const widgets::GridStyle& ReadOnlyContentStyle();

// The names of the fields of a data set that are part of its key (provider flag in key),
// in field order, joined by ";".
QString KeyFieldNamesOf(widgets::GridDataSet* aDataSet);

// ---------------------------------------------------------------------------------------
// Grid and levels

class TevGridLevel : public QObject {
  Q_OBJECT
 public:
  explicit TevGridLevel(TevGrid* aGrid);
  TevGrid* Grid() const { return FGrid; }
  QWidget* GridView() const { return FView; }
  void SetGridView(QWidget* aView);
  QString Caption;

 private:
  TevGrid* FGrid;
  QPointer<QWidget> FView;
};

class TevGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TevGrid(QWidget* AOwner = nullptr);
  ~TevGrid() override;
  TevLayoutItem* LayoutItem = nullptr;

  // Levels: one view each; with more than one level a tab row chooses the level shown.
  const QList<TevGridLevel*>& Levels() const { return FLevels; }
  TevGridLevel* NewLevel();
  TevGridLevel* ActiveLevel() const;
  void SetActiveLevel(TevGridLevel* aLevel);
  QWidget* ActiveView() const;

  // View factories: a new level with a view bound to ds (which must name a data set), key
  // field names from its key fields, the grid style sheet, and its columns (the record
  // view only when aAutoLoad).
  class TevRecordGridView* NewRecordView(widgets::GridDataSource* ds, bool aAutoLoad);
  class TevRecordGridEdit* NewRecordEdit(widgets::GridDataSource* ds);
  class TevRecordGridInsert* NewRecordInsert(widgets::GridDataSource* ds);
  class TevRecordGridAppend* NewRecordAppend(widgets::GridDataSource* ds);
  class TevSelectGridView* NewSelectView(widgets::GridDataSource* ds);
  class TevMultiSelectGridView* NewMultiSelectView(widgets::GridDataSource* ds);
  // The same over a data source of client data sets.
  class TevRecordGridView* NewRecordView(data::TDataSource* ds, bool aAutoLoad) {
    return NewRecordView(GridSourceOf(ds), aAutoLoad);
  }
  class TevRecordGridEdit* NewRecordEdit(data::TDataSource* ds) { return NewRecordEdit(GridSourceOf(ds)); }
  class TevRecordGridInsert* NewRecordInsert(data::TDataSource* ds) { return NewRecordInsert(GridSourceOf(ds)); }
  class TevRecordGridAppend* NewRecordAppend(data::TDataSource* ds) { return NewRecordAppend(GridSourceOf(ds)); }
  class TevSelectGridView* NewSelectView(data::TDataSource* ds) { return NewSelectView(GridSourceOf(ds)); }
  class TevMultiSelectGridView* NewMultiSelectView(data::TDataSource* ds) {
    return NewMultiSelectView(GridSourceOf(ds));
  }
  // Chart levels (uLayOutViews).
  class TevGridChartView* NewChartView();
  class TevGridDBChartView* NewDBChartView(widgets::GridDataSource* ds);

  // A save dialog ("xls files (*.xls)|*.xls", default extension ".xls", no proposed name);
  // when confirmed, the active view's rows are written as an Excel 97-2003 file.
  void SaveXls();
  // The built-in popup menus (header and footer) on every table view of the grid.
  void NewPopupMenu();
  bool HasBuiltInPopupMenu() const { return FBuiltInMenus; }

  // The resize event (AutoMemoWidth sets it, replacing any other).
  std::function<void(TevGrid*)> OnResize;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  template <class T>
  T* NewTableLevel(widgets::GridDataSource* ds, bool load);
  void SyncTabs();
  QList<TevGridLevel*> FLevels;
  QTabBar* FTabs;
  QStackedWidget* FStack;
  bool FBuiltInMenus = false;
};

// ---------------------------------------------------------------------------------------
// Table views

class TevBaseGridView : public widgets::GridView, public ui::TwoPhase {
  Q_OBJECT
 public:
  explicit TevBaseGridView(QWidget* AOwner = nullptr);
  void AfterConstruction() override;

  TevGrid* Grid() const;
  widgets::GridDataSet* DataSet() const { return dataSet(); }

  // Columns.
  void LoadAllColumns();
  widgets::GridColumn* LoadFieldColumn(widgets::GridField* aField);
  void ReLoadColumn();
  widgets::GridColumn* NewFieldColumn(const QString& aFieldName);
  widgets::GridColumn* GetColumn(widgets::GridField* AField) const;
  // The column must exist (fails otherwise).
  void ColumnReadOnly(widgets::GridField* aFld);
  widgets::GridColumn* NewCheckColumn(const QString& aCaption, const QString& cKey);
  void MoveToPreview(widgets::GridField* aField);
  void AutoWidth();
  void AutoMemoWidth();
  void ShareMemoWidth();
  // The width rule of a column for a field (without placing it).
  static int ColumnWidthFor(widgets::GridField* aField, bool aDataSetOpen, bool* aMultiLine = nullptr);

  // Footers and actions.
  void SetColumnFooter(widgets::GridField* aFld, widgets::SummaryKind aFooterKind, const QString& aPicture);
  void SetFirstColumnCount();
  void SetDblClickAction(QAction* aAction);
  TevAction* NewSaveXlsAction();
  void NewSaveXlsButton(TevLayoutGroup* aGroup);
  void AddGridButtons(TevLayoutGroup* aGroup);
  // A filter-range object of class aGrp for the column of aFld.
  TevColFilterRange* ColCustomRange(widgets::GridField* aFld,
                                    const std::function<TevColFilterRange*(widgets::GridColumn*)>& aGrp);

  // The same operations given fields of the bound client data set.
  widgets::GridField* FieldOf(data::TField* aField) const;
  widgets::GridColumn* LoadFieldColumn(data::TField* aField);
  widgets::GridColumn* GetColumn(data::TField* AField) const { return GetColumn(FieldOf(AField)); }
  void ColumnReadOnly(data::TField* aFld);
  void MoveToPreview(data::TField* aField) { MoveToPreview(FieldOf(aField)); }
  void SetColumnFooter(data::TField* aFld, widgets::SummaryKind aFooterKind, const QString& aPicture) {
    SetColumnFooter(FieldOf(aFld), aFooterKind, aPicture);
  }

  // The views that select single cells (editing, inserting, appending).
  bool SelectsCells() const { return cellSelect(); }
};

class TevRecordGridEdit : public TevBaseGridView {
  Q_OBJECT
 public:
  using TevBaseGridView::TevBaseGridView;
  void AfterConstruction() override;
};

class TevRecordGridInsert : public TevBaseGridView {
  Q_OBJECT
 public:
  using TevBaseGridView::TevBaseGridView;
  void AfterConstruction() override;
};

class TevRecordGridAppend : public TevBaseGridView {
  Q_OBJECT
 public:
  using TevBaseGridView::TevBaseGridView;
  void AfterConstruction() override;
};

class TevRecordGridView : public TevRecordGridEdit {
  Q_OBJECT
 public:
  using TevRecordGridEdit::TevRecordGridEdit;
  void AfterConstruction() override;
  void IncSearchColumn(widgets::GridField* aFld);
  void IncSearchColumn(data::TField* aFld) { IncSearchColumn(FieldOf(aFld)); }
};

class TevSelectGridView : public TevRecordGridView {
  Q_OBJECT
 public:
  using TevRecordGridView::TevRecordGridView;
};

class TBookmarkList;

class TevMultiSelectGridView : public TevSelectGridView {
  Q_OBJECT
 public:
  using TevSelectGridView::TevSelectGridView;
  void AfterConstruction() override;
  // A new list over the current selection; the caller frees it.
  TBookmarkList* GetBookmarkList();
};

// The selected rows of a multi-select view as bookmarks of its data set.
class TBookmarkList {
 public:
  explicit TBookmarkList(TevMultiSelectGridView* aView);
  ~TBookmarkList();
  TBookmarkList(const TBookmarkList&) = delete;
  TBookmarkList& operator=(const TBookmarkList&) = delete;

  int Count() const { return FCnt; }
  // Advances; while still below Count the data set goes to that bookmark and the result
  // is true, else false (the data set does not move).
  bool NextBookmark();
  // The data set goes to bookmark nPos (0 .. Count - 1; fails outside).
  void GotoBookmark(int nPos);
  void ReSet() { FNow = -1; }
  int Position() const { return FNow; }

 private:
  int FNow = -1;
  int FCnt = 0;
  QPointer<widgets::GridDataSet> FDataSet;
  QList<QByteArray> FBookmark;
};

// A custom range object of a grid column; subclasses supply the range behaviour.
class TevColFilterRange : public QObject {
  Q_OBJECT
 public:
  // Keeps aCol and is owned by it (freed with the column).
  static TevColFilterRange* CreateBy(widgets::GridColumn* aCol) { return new TevColFilterRange(aCol); }
  widgets::GridColumn* Column() const { return FCol; }

 protected:
  explicit TevColFilterRange(widgets::GridColumn* aCol) : QObject(aCol), FCol(aCol) {}
  widgets::GridColumn* FCol;
};

// ---------------------------------------------------------------------------------------
// Chart views of a grid level

class TevGridChartView : public widgets::ChartView {
  Q_OBJECT
 public:
  explicit TevGridChartView(QWidget* AOwner = nullptr) : widgets::ChartView(AOwner) {}
  TevGrid* Grid() const;
};

class TevGridDBChartView : public TevGridChartView {
  Q_OBJECT
 public:
  using TevGridChartView::TevGridChartView;
  // "存檔(xls)": enabled exactly when the view has a row; runs the grid's SaveXls.
  TevAction* NewSaveXlsAction();
};

// A popup menu owned by aView with one item per action (null: a separator "-"), shown on
// aView for the hit kinds aHitTypes.
QMenu* NewGridPopupMenu(TevBaseGridView* aView, const QList<QAction*>& aActions,
                        const QSet<widgets::GridHit>& aHitTypes);
