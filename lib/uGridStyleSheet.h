#pragma once
// Style sheets of grid table views: the background, text colour and font of each part of a
// view. The main window owns the program's sheet and hands it to GridViewStyleSheet when it is
// first shown; every grid view the screen builder makes afterwards takes that sheet.
#include <QColor>
#include <QFont>
#include <QString>

struct TGridStyle {
  QString Name;
  QColor Color;      // background
  QColor TextColor;  // invalid: the palette's window text colour
  QFont Font;
};

struct TGridTableViewStyleSheet {
  QString Caption;
  const TGridStyle* Background = nullptr;
  const TGridStyle* Content = nullptr;
  const TGridStyle* ContentEven = nullptr;
  const TGridStyle* ContentOdd = nullptr;
  const TGridStyle* FilterBox = nullptr;
  const TGridStyle* IncSearch = nullptr;
  const TGridStyle* Footer = nullptr;
  const TGridStyle* Group = nullptr;
  const TGridStyle* GroupByBox = nullptr;
  const TGridStyle* Header = nullptr;
  const TGridStyle* Inactive = nullptr;
  const TGridStyle* Indicator = nullptr;
  const TGridStyle* Preview = nullptr;
  const TGridStyle* Selection = nullptr;
};

// The sheet of the grid views made from now on; empty until the main window is first shown.
// The screen builder neither makes nor frees it.
extern const TGridTableViewStyleSheet* GridViewStyleSheet;
