#pragma once
// The screen builder's pivot grid and tree list, both with the "存檔(xls)" export, and the
// tree list's shared style sheet. Part of the uLayOut module (uLayOut.h includes this
// header).
#include "lib/uDataSetLink.h"
#include "lib/uLayOut.h"
#include "platform/widgets/PivotGrid.h"
#include "platform/widgets/TreeList.h"

// Areas and summary kinds of pivot fields.
constexpr widgets::PivotArea faColumn = widgets::PivotArea::Column;
constexpr widgets::PivotArea faRow = widgets::PivotArea::Row;
constexpr widgets::PivotArea faFilter = widgets::PivotArea::Filter;
constexpr widgets::PivotArea faData = widgets::PivotArea::Data;
constexpr widgets::PivotSummary stCount = widgets::PivotSummary::Count;
constexpr widgets::PivotSummary stSum = widgets::PivotSummary::Sum;
constexpr widgets::PivotSummary stMin = widgets::PivotSummary::Min;
constexpr widgets::PivotSummary stMax = widgets::PivotSummary::Max;
constexpr widgets::PivotSummary stAverage = widgets::PivotSummary::Average;

// The tree lists' style sheet (made once): contents F7EAD9-blue tones, "標楷體" 12 headers,
// footer and band header bold white on C56A31, preview text blue.
const widgets::TreeListStyles* TreeListStyleSheet();

class TevDBPivotGrid : public widgets::PivotGrid {
  Q_OBJECT
 public:
  explicit TevDBPivotGrid(QWidget* AOwner = nullptr);
  // A field bound to aField's name, DisplayWidth x 8 + 10 pixels wide, in aArea with the
  // summary aType, visible.
  widgets::PivotField* AddField(widgets::GridField* aField, widgets::PivotArea aArea, widgets::PivotSummary aType);
  widgets::PivotField* AddField(data::TField* aField, widgets::PivotArea aArea, widgets::PivotSummary aType);
  // Expands every field, fits the widths to the contents and moves to the first row.
  void ExpandAll();
  // "存檔(xls)": enabled exactly when the pivot grid has a row; runs SaveToxls.
  TevAction* NewSaveXlsAction();
  // The save dialog; when confirmed the table is written with numbers and dates as such.
  void SaveToxls();
};

class TevDBTreeList : public widgets::TreeList, public ui::TwoPhase {
  Q_OBJECT
 public:
  explicit TevDBTreeList(QWidget* AOwner = nullptr) : widgets::TreeList(AOwner) {}
  // Grid lines both ways and the styles of TreeListStyleSheet.
  void AfterConstruction() override;
  // One column per visible field (nested data-set fields excepted), in the first band (a
  // new band when there is none), sized by the label rule.
  void LoadColumn();
  static int ColumnWidthFor(widgets::GridField* aField, bool aDataSetOpen);
  // "存檔(xls)": enabled exactly when the data set holds a record; runs SaveXls.
  TevAction* NewSaveXlsAction();
  void SaveXls();
};
