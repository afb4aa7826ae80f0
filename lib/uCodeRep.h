#pragma once
// Reports built in code over the report layer: TCodeRep, a report with page factories for
// the system's paper layouts and a style operation; TCodeReportPage, a page whose band
// factories stack bands from the top down; TGridDataSet, a report data link that walks the
// rows of a grid view; and NewPictureView, NewTextMemo, NewFieldMemo, which place pictures
// and text on a band. Every size and position given to these operations is in millimetres;
// the report objects keep report units (3.77953 a millimetre).
//
// Every page, band and view made here is named "x" and 32 hexadecimal digits, except the
// page footer of NewPageFooter and NewPageNumFooter and the memo of the latter.
#include <QPointer>
#include <QString>

#include "platform/data/ClientDataSet.h"
#include "platform/report/Band.h"
#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/View.h"
#include "platform/ui/TwoPhase.h"

namespace data {
class TField;
}  // namespace data
namespace widgets {
class GridView;
}  // namespace widgets

class TCodeReportPage;

// A report data link over a client data set: the report walks the data set's records and its
// memos show the fields' display texts. The data set's current record is given back after each
// walk, so a report leaves the screens where they were.
class TReportDBDataSet : public report::DataSet {
 public:
  explicit TReportDBDataSet(QObject* aOwner = nullptr, data::TClientDataSet* aDataSet = nullptr);
  ~TReportDBDataSet() override;

  data::TClientDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(data::TClientDataSet* aDataSet) { FDataSet = aDataSet; }

  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() const override;
  int RecordCount() const override;
  QString FieldText(const QString& aFieldName) const override;
  void BeginWalk() override;
  void EndWalk() override;

 private:
  QPointer<data::TClientDataSet> FDataSet;
  QByteArray FBookmark;
};

// Walks the rows of a grid view as the view orders them: each step moves the view's focused
// row, which moves the data set behind it.
class TGridDataSet : public TReportDBDataSet {
 public:
  TGridDataSet(QObject* aOwner, widgets::GridView* aGrid);
  ~TGridDataSet() override;

  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() const override;
  int RecordCount() const override;  // the number of the row the link stands on
  QString FieldText(const QString& aFieldName) const override;

  int FCnt = 0;   // the row the link stands on, from 1
  int FRows = 0;  // rows of the view, taken when the walk starts
  QPointer<widgets::GridView> FGridView;
};


class TCodeRep : public report::Report, public ui::TwoPhase {
 public:
  explicit TCodeRep(QObject* AOwner = nullptr);
  // The preview opens maximised, zoomed to the page width.
  void AfterConstruction() override;

  // Usable width and height (mm) of the page made last by a page factory.
  double PageWidth = 0;
  double PageHeight = 0;

  // Page factories; each page is owned by the report.
  TCodeReportPage* NewA4PortraitPage();  // margins 17/10/10/10, 190 x 270
  TCodeReportPage* NewA4Page();          // the same as NewA4PortraitPage
  TCodeReportPage* NewA4LandscapePage(); // margins 10/14/13/10, 270 x 190
  TCodeReportPage* NewA3Page();          // margins 10/10/7/10, 280 x 400
  TCodeReportPage* NewLetterPortraitPage();  // margins 17/10/10/10, 195 x 252
  TCodeReportPage* NewCustomPage(double nWidth, double nHeight);  // no margins
  // Paper 8: the A3 page; 9: the A4 page of the orientation; 1 portrait: the Letter page;
  // anything else: that paper and orientation with margins of 10 all round.
  TCodeReportPage* NewPage(int nPaperSize, report::Orientation aOrientation);

  // A style of font "標楷體" of aFontSize points and aFontStyle, framed on all four sides when
  // aBorder. The returned style is the report's own.
  report::Style* AddStyle(const QString& aName, int aFontSize, report::FontStyles aFontStyle,
                          bool aBorder);

  // A report data link over aDataSet, owned by the report's owner (not by the report).
  TReportDBDataSet* NewDataSet(data::TClientDataSet* aDataSet);
  // A TGridDataSet over aGrid, owned by the report.
  TGridDataSet* NewGridDataSet(widgets::GridView* aGrid);

  // The report operations: lay out now; show the preview modally (returns its modal result);
  // write a PDF (false with a message in aError when it cannot be written).
  void PrepareReport();
  int ShowReport();
  bool ExportPdf(const QString& aFileName, QString* aError = nullptr);

 private:
  TCodeReportPage* MakePage(int nPaper, report::Orientation aOrientation, double nTop,
                            double nLeft, double nRight, double nBottom, double nWidth,
                            double nHeight);
};

class TCodeReportPage : public report::ReportPage, public ui::TwoPhase {
 public:
  explicit TCodeReportPage(TCodeRep* AOwner);
  // FInc := 0; page font "標楷體".
  void AfterConstruction() override;

  // The band made last by a band factory (null on a new page).
  QPointer<report::Band> FLastBand;
  // The running top of the next band, in report units.
  double FInc = 0;

  // Band factories: each band is owned by the page, takes Top := FInc and its height, and
  // FInc then advances by that height. Heights in millimetres.
  report::Band* NewTitleBand(double nHeight);
  report::Band* NewPageHeaderBand(int nHeight);
  report::Band* NewPageFooterBand(int nHeight);   // does not stretch
  report::Band* NewHeaderBand(int nHeight);
  report::Band* NewFooterBand(int nHeight);        // height 0: grows with its content
  report::Band* NewColumnHeaderBand(int nHeight);
  report::Band* NewColumnFooterBand(int nHeight);  // height 0
  report::Band* NewDataBand(int nHeight);          // one pass, no data set
  // The Child of the band made last; raises when the page has no band yet.
  report::Band* NewChildBand(int nHeight);
  report::Band* NewGroupHeaderBand(int nHeight);
  report::Band* NewGroupFooterBand(int nHeight);
  report::Band* NewReportSummaryBand(int nHeight);  // height 0
  // 1 mm high; over oDB, or one pass when oDB is null.
  report::Band* NewMasterDataBand(report::DataSet* oDB);
  report::Band* NewDetailDataBand(report::DataSet* oDB);
  report::Band* NewSubDetailDataBand(report::DataSet* oDB);
  // A page footer 1 mm high, unnamed, not stretching, not recorded as FLastBand.
  report::Band* NewPageFooter();
  // NewPageFooter with "------ [PAGE#] / [TotalPages#] ------" centred on it.
  report::Band* NewPageNumFooter();

 private:
  report::Band* Stack(report::BandKind aKind, double nHeightMm, bool aStretched);
};

// A picture view on aBand, centred, stretched when aStretched; the caller loads the picture.
report::PictureView* NewPictureView(report::Band* aBand, bool aStretched, double aLeft,
                                    double aTop, double aWidth, double aHeight);

// A text memo on aBand, without expressions (brackets print as they are). Width 0: automatic
// width; height 0: the default height and no wrapping; with a height the words wrap, breaking
// inside words too. aStyle names a style of the report (its font and frame).
report::MemoView* NewTextMemo(report::Band* aBand, const QString& aStyle, const QString& aText,
                              double aLeft, double aTop, double aWidth, double aHeight,
                              report::HAlign aHAlign, report::VAlign aVAlign,
                              report::StretchMode aStretchMode);

// As NewTextMemo, showing aField of aBand's data set for each record instead of a text.
report::MemoView* NewFieldMemo(report::Band* aBand, const QString& aStyle, data::TField* aField,
                               double aLeft, double aTop, double aWidth, double aHeight,
                               report::HAlign aHAlign, report::VAlign aVAlign,
                               report::StretchMode aStretchMode);
