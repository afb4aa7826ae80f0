#pragma once
// Bands: horizontal strips of a report page that print as a whole. Where a band prints comes
// from its kind (Layout.h); its top gives only the order of bands of the page. A stretched band
// grows with the content of its views; a data band prints once per record of its data set (or
// rowCount times without one).
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

#include "platform/report/DataSet.h"

namespace report {
class ReportPage;
class View;

enum class BandKind {
  ReportTitle,    // once, at the top of the first page
  ReportSummary,  // once, after the last data
  PageHeader,     // at the top of every page
  PageFooter,     // at the bottom of every page
  ColumnHeader,   // under the page header of every page
  ColumnFooter,   // under the last data of every page
  Header,         // before the records of the data band that follows it
  Footer,         // after the records of the data band that precedes it
  GroupHeader,    // when its condition changes (once before the records without one)
  GroupFooter,    // after each group of the data band that precedes it
  Data,           // a data band of the first level
  MasterData,     // a data band of the first level
  DetailData,     // for each record of the master data band above it
  SubDetailData,  // for each record of the detail data band above it
  Child,          // right after the band whose child it is
};

class Band : public QObject {
 public:
  Band(BandKind kind, ReportPage* page);

  BandKind kind() const { return m_kind; }
  ReportPage* page() const;
  bool isDataBand() const;

  double top() const { return m_top; }  // report units
  void setTop(double units) { m_top = units; }
  double height() const { return m_height; }  // report units
  void setHeight(double units) { m_height = units; }
  bool stretched() const { return m_stretched; }
  void setStretched(bool on) { m_stretched = on; }

  // Prints right after this band, each time it prints.
  Band* child() const { return m_child; }
  void setChild(Band* band) { m_child = band; }

  // Data bands.
  DataSet* dataSet() const { return m_dataSet; }
  void setDataSet(DataSet* ds) { m_dataSet = ds; }
  int rowCount() const { return m_rowCount; }
  void setRowCount(int n) { m_rowCount = n; }

  // Headers: printed again under the page header when the records go on to a new page.
  bool reprintOnNewPage() const { return m_reprint; }
  void setReprintOnNewPage(bool on) { m_reprint = on; }

  // Group headers: a new group starts when the value changes from one record to the next.
  std::function<QString()> condition;

  // The views in the order they were made.
  QList<View*> views() const;

 private:
  BandKind m_kind;
  double m_top = 0;
  double m_height = 0;
  bool m_stretched = false;
  QPointer<Band> m_child;
  QPointer<DataSet> m_dataSet;
  int m_rowCount = 0;
  bool m_reprint = false;
};

}  // namespace report
