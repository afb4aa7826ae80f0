/*
 * Builds printable reports in code on top of the report layer. Page factories on TCodeRep set
 * paper, orientation and margins and record the usable size of the newest page in PageWidth and
 * PageHeight. TCodeReportPage's band factories stack bands downward through the running top FInc
 * and remember the newest band in FLastBand, which NewChildBand needs. The free view functions
 * turn millimetre arguments into report units and take named styles from the band's own report.
 * TReportDBDataSet walks a client data set and puts its current record back after the walk;
 * TGridDataSet walks a grid view's rows instead and must get First before Next or Eof, since only
 * First takes the row count.
 */
#include "lib/uCodeRep.h"

#include <QCoreApplication>
#include <QWidget>

#include "lib/uDataSetLink.h"
#include "lib/uGUID.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/Output.h"
#include "platform/report/Units.h"
#include "platform/report/preview/Printing.h"
#include "platform/text/Exception.h"
#include "platform/ui/Fonts.h"
#include "platform/widgets/Grid.h"

using report::mmToUnits;

namespace {

// "x" and 32 hexadecimal digits: unique within the report.
QString NewObjectName() { return QStringLiteral("x") + NewGUIDHex(); }

// A font of the Kai family at the given point size, used both for the page font and for every
// style AddStyle makes.
report::FontSpec KaiFont(double size) {
  report::FontSpec f;
  f.family = ui::kKaiFamily;
  f.size = size;
  return f;
}

}  // namespace

// --- TReportDBDataSet -------------------------------------------------------------------

TReportDBDataSet::TReportDBDataSet(QObject* aOwner, data::TClientDataSet* aDataSet)
    : report::DataSet(aOwner), FDataSet(aDataSet) {}

TReportDBDataSet::~TReportDBDataSet() = default;

// Each move does nothing while the data set is gone (the QPointer turns null when it is destroyed)
// or closed, so the report sees an empty set instead of failing.
void TReportDBDataSet::First() {
  if (FDataSet && FDataSet->Active()) FDataSet->First();
}

void TReportDBDataSet::Next() {
  if (FDataSet && FDataSet->Active()) FDataSet->Next();
}

void TReportDBDataSet::Prior() {
  if (FDataSet && FDataSet->Active()) FDataSet->Prior();
}

// A missing or closed data set reads as already at the end, which matches the record count of 0
// below and ends a walk at once.
bool TReportDBDataSet::Eof() const { return !FDataSet || !FDataSet->Active() || FDataSet->Eof(); }

int TReportDBDataSet::RecordCount() const {
  return FDataSet && FDataSet->Active() ? FDataSet->RecordCount() : 0;
}

// An unknown field name gives an empty text, not an error, so a memo naming a field that is not
// there prints blank.
QString TReportDBDataSet::FieldText(const QString& aFieldName) const {
  if (!FDataSet || !FDataSet->Active()) return QString();
  const data::TField* f = FDataSet->FindField(aFieldName);
  return f ? f->DisplayText() : QString();
}

// Remembers the current record before the report moves the data set; an inactive set stores an
// empty bookmark, which EndWalk then skips.
void TReportDBDataSet::BeginWalk() {
  FBookmark = FDataSet && FDataSet->Active() ? FDataSet->GetBookmark() : QByteArray();
}

// Goes back only when the bookmark still names a record, because the walk may have changed the
// records. The bookmark is cleared either way, so a second EndWalk does nothing.
void TReportDBDataSet::EndWalk() {
  if (FDataSet && FDataSet->Active() && !FBookmark.isEmpty() && FDataSet->BookmarkValid(FBookmark))
    FDataSet->GotoBookmark(FBookmark);
  FBookmark.clear();
}

// --- TGridDataSet -------------------------------------------------------------------------

TGridDataSet::TGridDataSet(QObject* aOwner, widgets::GridView* aGrid)
    : TReportDBDataSet(aOwner), FGridView(aGrid) {
  // The link's data set is the one behind the grid view.
  if (aGrid)
    if (auto* link = dynamic_cast<TGridDataLink*>(aGrid->dataSet())) SetDataSet(link->ClientDataSet());
}

TGridDataSet::~TGridDataSet() = default;

// The base call moves the underlying data set to its first record; then the view's row count is
// frozen in FRows. FCnt starts at 1 even with no rows, so for an empty view Eof is true at once (1
// > 0) and no row is focused.
void TGridDataSet::First() {
  TReportDBDataSet::First();
  FRows = FGridView ? FGridView->recordCount() : 0;
  if (FRows > 0) FGridView->setFocusedRecord(0);
  FCnt = 1;
}

// Focuses row FCnt (0-based), which is the next row, then counts up. Past the last row only the
// counter moves, which makes Eof true. With 3 rows: First gives FCnt 1; Next focuses row 1, FCnt
// 2; Next focuses row 2, FCnt 3; Next focuses nothing, FCnt 4, Eof.
void TGridDataSet::Next() {
  if (FGridView && FCnt < FRows) FGridView->setFocusedRecord(FCnt);
  ++FCnt;
}

// Never goes before the first row. From past the end (FCnt 4, FRows 3) it steps back to FCnt 3 and
// focuses row 2, the last one.
void TGridDataSet::Prior() {
  if (FCnt <= 1) return;
  --FCnt;
  if (FGridView && FCnt <= FRows) FGridView->setFocusedRecord(FCnt - 1);
}

bool TGridDataSet::Eof() const { return FCnt > FRows; }

int TGridDataSet::RecordCount() const { return FCnt; }

QString TGridDataSet::FieldText(const QString& aFieldName) const {
  // The row's text as the grid has it, whatever data set stands behind the view.
  if (!FGridView || Eof() || FCnt < 1) return QString();
  // The view's own data set is asked for row FCnt - 1, so the text follows the view's order and
  // formatting rather than the focused record of the underlying data set.
  widgets::GridDataSet* ds = FGridView->dataSet();
  widgets::GridField* f = ds ? ds->findField(aFieldName) : nullptr;
  return f ? ds->recordDisplayText(FCnt - 1, f) : QString();
}

// --- TCodeRep -------------------------------------------------------------------------------

TCodeRep::TCodeRep(QObject* AOwner) : report::Report(AOwner) {}

// The two-phase base step runs first, and only then are the preview options set.
void TCodeRep::AfterConstruction() {
  ui::TwoPhase::AfterConstruction();
  previewOptions().maximized = true;
  previewOptions().zoomMode = report::ZoomMode::PageWidth;
}

// Margins are passed in the order top, left, right, bottom. The usable width and height are stored
// exactly as given, not computed from the paper.
TCodeReportPage* TCodeRep::MakePage(int nPaper, report::Orientation aOrientation, double nTop,
                                    double nLeft, double nRight, double nBottom, double nWidth,
                                    double nHeight) {
  TCodeReportPage* page = ui::create<TCodeReportPage>(this);
  page->setObjectName(NewObjectName());
  page->setOrientation(aOrientation);
  page->setPaperSize(nPaper);
  page->setMargins(nTop, nLeft, nRight, nBottom);
  // The fixed layouts give their usable sizes as constants (Letter's is a little smaller
  // than its paper less the margins).
  PageWidth = nWidth;
  PageHeight = nHeight;
  return page;
}

TCodeReportPage* TCodeRep::NewA4PortraitPage() {
  // On A4 paper of 210 x 297 mm these margins leave 190 = 210 - 10 - 10 and 270 = 297 - 17 - 10.
  return MakePage(report::kPaperA4, report::poPortrait, 17, 10, 10, 10, 190, 270);
}

TCodeReportPage* TCodeRep::NewA4Page() { return NewA4PortraitPage(); }

TCodeReportPage* TCodeRep::NewA4LandscapePage() {
  // Landscape A4 is 297 x 210 mm: 270 = 297 - 14 - 13 and 190 = 210 - 10 - 10.
  return MakePage(report::kPaperA4, report::poLandscape, 10, 14, 13, 10, 270, 190);
}

TCodeReportPage* TCodeRep::NewA3Page() {
  // A3 paper is 297 x 420 mm: 280 = 297 - 10 - 7 and 400 = 420 - 10 - 10.
  return MakePage(report::kPaperA3, report::poPortrait, 10, 10, 7, 10, 280, 400);
}

TCodeReportPage* TCodeRep::NewLetterPortraitPage() {
  return MakePage(report::kPaperLetter, report::poPortrait, 17, 10, 10, 10, 195, 252);
}

// With no margins the whole custom paper is usable. No orientation is set, so the width and height
// are taken as they stand.
TCodeReportPage* TCodeRep::NewCustomPage(double nWidth, double nHeight) {
  TCodeReportPage* page = ui::create<TCodeReportPage>(this);
  page->setObjectName(NewObjectName());
  page->setCustomPaper(nWidth, nHeight);
  page->setMargins(0, 0, 0, 0);
  PageWidth = nWidth;
  PageHeight = nHeight;
  return page;
}

// Landscape Letter and every paper other than A3, A4 and Letter take the general branch. There the
// paper size is swapped for landscape, and the usable size is that size less 20, for margins of 10
// on each side.
TCodeReportPage* TCodeRep::NewPage(int nPaperSize, report::Orientation aOrientation) {
  if (nPaperSize == report::kPaperA3) return NewA3Page();
  if (nPaperSize == report::kPaperA4)
    return aOrientation == report::poLandscape ? NewA4LandscapePage() : NewA4PortraitPage();
  if (nPaperSize == report::kPaperLetter && aOrientation == report::poPortrait)
    return NewLetterPortraitPage();
  QSizeF paper = report::paperSizeOf(nPaperSize);
  if (aOrientation == report::poLandscape) paper.transpose();
  return MakePage(nPaperSize, aOrientation, 10, 10, 10, 10, paper.width() - 20, paper.height() - 20);
}

// The integer size becomes the font's double size. Without aBorder the style's frame is left
// untouched. The pointer returned is the one the report's style list gives back from add.
report::Style* TCodeRep::AddStyle(const QString& aName, int aFontSize,
                                  report::FontStyles aFontStyle, bool aBorder) {
  report::Style s;
  s.name = aName;
  s.font = KaiFont(aFontSize);
  s.font.style = aFontStyle;
  if (aBorder) s.frame.sides = report::ftAll;
  return styles().add(s);
}

// The link's owner is the report's parent, so the link outlives the report. A report with no
// parent leaves the link with no owner at all.
TReportDBDataSet* TCodeRep::NewDataSet(data::TClientDataSet* aDataSet) {
  return new TReportDBDataSet(parent(), aDataSet);
}

TGridDataSet* TCodeRep::NewGridDataSet(widgets::GridView* aGrid) {
  return new TGridDataSet(this, aGrid);
}

void TCodeRep::PrepareReport() { prepare(); }

// The preview is parented to the report's owner only when that owner is a widget; otherwise it
// gets no parent widget.
int TCodeRep::ShowReport() {
  QWidget* owner = qobject_cast<QWidget*>(parent());
  return report::showPreview(*this, owner);
}

// Lays the report out again through prepare() and writes that result, with the report's title
// passed along to the PDF.
bool TCodeRep::ExportPdf(const QString& aFileName, QString* aError) {
  return report::writePdf(*prepare(), aFileName, title(), aError);
}

// --- TCodeReportPage ------------------------------------------------------------------------

TCodeReportPage::TCodeReportPage(TCodeRep* AOwner) : report::ReportPage(AOwner) {}

// The running top starts from 0 on every new page.
void TCodeReportPage::AfterConstruction() {
  ui::TwoPhase::AfterConstruction();
  FInc = 0;
  setFont(KaiFont(10));
}

// The height arrives in millimetres and is converted once, while FInc stays in report units. A 10
// mm header followed by a 5 mm data band gives the header top 0 and the data band top 37.8. Every
// band made here replaces FLastBand.
report::Band* TCodeReportPage::Stack(report::BandKind aKind, double nHeightMm, bool aStretched) {
  auto* band = new report::Band(aKind, this);
  band->setObjectName(NewObjectName());
  band->setTop(FInc);
  band->setHeight(mmToUnits(nHeightMm));
  band->setStretched(aStretched);
  FLastBand = band;
  FInc += band->height();
  return band;
}

report::Band* TCodeReportPage::NewTitleBand(double nHeight) {
  return Stack(report::BandKind::ReportTitle, nHeight, true);
}

report::Band* TCodeReportPage::NewPageHeaderBand(int nHeight) {
  return Stack(report::BandKind::PageHeader, nHeight, true);
}

report::Band* TCodeReportPage::NewPageFooterBand(int nHeight) {
  return Stack(report::BandKind::PageFooter, nHeight, false);
}

report::Band* TCodeReportPage::NewHeaderBand(int nHeight) {
  return Stack(report::BandKind::Header, nHeight, true);
}

// The height argument is ignored and the band is made 0 high.
report::Band* TCodeReportPage::NewFooterBand(int) {
  return Stack(report::BandKind::Footer, 0, true);
}

report::Band* TCodeReportPage::NewColumnHeaderBand(int nHeight) {
  return Stack(report::BandKind::ColumnHeader, nHeight, true);
}

report::Band* TCodeReportPage::NewColumnFooterBand(int) {
  return Stack(report::BandKind::ColumnFooter, 0, true);
}

// One row makes the band print once, with no data set behind it.
report::Band* TCodeReportPage::NewDataBand(int nHeight) {
  report::Band* band = Stack(report::BandKind::Data, nHeight, true);
  band->setRowCount(1);
  return band;
}

// FLastBand is read before Stack replaces it. Because it is a QPointer, a deleted last band counts
// as missing too. The child then becomes FLastBand, so a second call chains a child under the
// first child.
report::Band* TCodeReportPage::NewChildBand(int nHeight) {
  report::Band* parentBand = FLastBand;
  if (!parentBand)
    throw Exception(QCoreApplication::translate("uCodeRep", "子區段之前必須先有一個區段"));
  report::Band* band = Stack(report::BandKind::Child, nHeight, true);
  parentBand->setChild(band);
  return band;
}

report::Band* TCodeReportPage::NewGroupHeaderBand(int nHeight) {
  return Stack(report::BandKind::GroupHeader, nHeight, true);
}

report::Band* TCodeReportPage::NewGroupFooterBand(int nHeight) {
  return Stack(report::BandKind::GroupFooter, nHeight, true);
}

report::Band* TCodeReportPage::NewReportSummaryBand(int) {
  return Stack(report::BandKind::ReportSummary, 0, true);
}

namespace {
// Without a data set the band gets one row and prints once. With a data set the row count is not
// touched.
report::Band* WithData(report::Band* band, report::DataSet* oDB) {
  band->setDataSet(oDB);
  if (!oDB) band->setRowCount(1);
  return band;
}
}  // namespace

report::Band* TCodeReportPage::NewMasterDataBand(report::DataSet* oDB) {
  return WithData(Stack(report::BandKind::MasterData, 1, true), oDB);
}

report::Band* TCodeReportPage::NewDetailDataBand(report::DataSet* oDB) {
  return WithData(Stack(report::BandKind::DetailData, 1, true), oDB);
}

report::Band* TCodeReportPage::NewSubDetailDataBand(report::DataSet* oDB) {
  return WithData(Stack(report::BandKind::SubDetailData, 1, true), oDB);
}

// Advances FInc like the other factories, but it gives the band no name and leaves FLastBand as it
// was, so NewChildBand does not attach to this footer.
report::Band* TCodeReportPage::NewPageFooter() {
  auto* band = new report::Band(report::BandKind::PageFooter, this);
  band->setTop(FInc);
  band->setHeight(mmToUnits(1));
  band->setStretched(false);
  FInc += band->height();
  return band;
}

// The memo sits at the band's origin, centred, with automatic width and the height of its text.
report::Band* TCodeReportPage::NewPageNumFooter() {
  report::Band* band = NewPageFooter();
  auto* memo = new report::MemoView(band);
  memo->setLeft(0);
  memo->setTop(0);
  memo->setAlign(report::baCenter);
  memo->setAutoWidth(true);
  memo->setStretchMode(report::smActualHeight);
  memo->setText(QStringLiteral("------ [PAGE#] / [TotalPages#] ------"));
  return band;
}

// --- views ----------------------------------------------------------------------------------

report::PictureView* NewPictureView(report::Band* aBand, bool aStretched, double aLeft,
                                    double aTop, double aWidth, double aHeight) {
  // Every position and size is converted from millimetres; the view is left with no picture in it.
  auto* view = new report::PictureView(aBand);
  view->setObjectName(NewObjectName());
  view->setLeft(mmToUnits(aLeft));
  view->setTop(mmToUnits(aTop));
  view->setWidth(mmToUnits(aWidth));
  view->setHeight(mmToUnits(aHeight));
  view->setCenter(true);
  view->setStretched(aStretched);
  return view;
}

namespace {

// A null band, a band without a page, a page without a report, or an unknown style name all give
// null, and the callers then apply no style.
const report::Style* StyleOf(report::Band* aBand, const QString& aStyle) {
  report::ReportPage* page = aBand ? aBand->page() : nullptr;
  report::Report* rep = page ? page->report() : nullptr;
  return rep ? rep->styles().find(aStyle) : nullptr;
}

// Steps 2 to 6 of a memo: alignment, place, width, height with wrapping, stretch mode.
void PlaceMemo(report::MemoView* memo, double aLeft, double aTop, double aWidth, double aHeight,
               report::HAlign aHAlign, report::VAlign aVAlign, report::StretchMode aStretchMode) {
  // Alignment is set before position and size, and the stretch mode is set last.
  memo->setHAlign(aHAlign);
  memo->setVAlign(aVAlign);
  memo->setLeft(mmToUnits(aLeft));
  memo->setTop(mmToUnits(aTop));
  if (aWidth != 0) memo->setWidth(mmToUnits(aWidth));
  else memo->setAutoWidth(true);
  if (aHeight != 0) {
    memo->setHeight(mmToUnits(aHeight));
    memo->setWordWrap(true);
    memo->setWordBreak(true);
  } else {
    memo->setWordWrap(false);
  }
  memo->setStretchMode(aStretchMode);
}

}  // namespace

// Here the style is applied after the placement and the text. If applyStyle sets any of the
// properties placed earlier, the style's value wins, whereas NewFieldMemo applies the style first.
report::MemoView* NewTextMemo(report::Band* aBand, const QString& aStyle, const QString& aText,
                              double aLeft, double aTop, double aWidth, double aHeight,
                              report::HAlign aHAlign, report::VAlign aVAlign,
                              report::StretchMode aStretchMode) {
  auto* memo = new report::MemoView(aBand);
  memo->setObjectName(NewObjectName());
  // With expressions off, brackets in aText print as they are.
  memo->setAllowExpressions(false);
  PlaceMemo(memo, aLeft, aTop, aWidth, aHeight, aHAlign, aVAlign, aStretchMode);
  memo->setText(aText);
  if (const report::Style* s = StyleOf(aBand, aStyle)) memo->applyStyle(*s);
  return memo;
}

report::MemoView* NewFieldMemo(report::Band* aBand, const QString& aStyle, data::TField* aField,
                               double aLeft, double aTop, double aWidth, double aHeight,
                               report::HAlign aHAlign, report::VAlign aVAlign,
                               report::StretchMode aStretchMode) {
  auto* memo = new report::MemoView(aBand);
  memo->setObjectName(NewObjectName());
  if (const report::Style* s = StyleOf(aBand, aStyle)) memo->applyStyle(*s);
  memo->setAllowExpressions(false);
  PlaceMemo(memo, aLeft, aTop, aWidth, aHeight, aHAlign, aVAlign, aStretchMode);
  // The memo takes the data set the band has at this moment; a data set given to the band later is
  // not seen. Only the field's name is kept, and a null field leaves it empty.
  memo->setDataSet(aBand ? aBand->dataSet() : nullptr);
  memo->setDataField(aField ? aField->FieldName() : QString());
  return memo;
}
