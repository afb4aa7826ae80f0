// Reports built in code: the page factories' layouts, the band stacking, the view factories,
// the grid walk, and a report of rows printed through them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "lib/uCodeRep.h"
#include "lib/uDataSetLink.h"
#include "lib/uLayOut.h"
#include "platform/data/Fields.h"
#include "platform/report/Units.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/ui/ModalSeam.h"
#include "tests/platform/report/PdfTools.h"
#include "tests/platform/text/PrintQString.h"

using namespace report;

namespace {

// Gives each test a fresh report created with a local QObject as owner; members initialise in
// declaration order, so owner exists before ui::create receives its address.
struct Rep {
  QObject owner;
  TCodeRep* rep = ui::create<TCodeRep>(&owner);
};

// Accepts only an 'x' followed by exactly 32 upper-case hex digits; lower case, a missing x or an
// empty name fail. The tests pair it with EXPECT_NE to check that two generated names differ.
bool IsObjectName(const QString& name) {
  // Static, so the pattern is compiled once and shared by every call.
  static const QRegularExpression re(QStringLiteral("^x[0-9A-F]{32}$"));
  return re.match(name).hasMatch();
}

}  // namespace

// --- pages --------------------------------------------------------------------------------

struct PageCase {
  const char* name;
  std::function<TCodeReportPage*(TCodeRep*)> make;
  // The paper-size code that paperSize() is expected to report.
  int paper;
  Orientation orientation;
  // Expected paper width and height in millimetres, already swapped for landscape rows.
  QSizeF paperMm;
  // Margins in the order top, left, right, bottom, which is the order the table rows give them.
  double top, left, right, bottom;
  // For most rows this is paper minus margins, e.g. A4 portrait 210-10-10=190 wide and
  // 297-17-10=270 high.
  double width, height;  // PageWidth x PageHeight
};

TEST(CodeRepPages, EachFactoryGivesItsPaperMarginsAndUsableSize) {
  // A3 gives 297-10-7=280 by 420-10-10=400; the Letter portrait row instead expects 195 by 252
  // rather than 195.9 by 252.4. A request for paper 8 in landscape still expects the portrait A3
  // page.
  const PageCase cases[] = {
      {"A4 portrait", [](TCodeRep* r) { return r->NewA4PortraitPage(); }, 9, poPortrait, {210, 297}, 17, 10, 10, 10, 190, 270},
      {"A4 is A4 portrait", [](TCodeRep* r) { return r->NewA4Page(); }, 9, poPortrait, {210, 297}, 17, 10, 10, 10, 190, 270},
      {"A4 landscape", [](TCodeRep* r) { return r->NewA4LandscapePage(); }, 9, poLandscape, {297, 210}, 10, 14, 13, 10, 270, 190},
      {"A3", [](TCodeRep* r) { return r->NewA3Page(); }, 8, poPortrait, {297, 420}, 10, 10, 7, 10, 280, 400},
      {"Letter keeps its stored size", [](TCodeRep* r) { return r->NewLetterPortraitPage(); }, 1, poPortrait, {215.9, 279.4}, 17, 10, 10, 10, 195, 252},
      {"custom: no margins", [](TCodeRep* r) { return r->NewCustomPage(100, 50); }, 256, poPortrait, {100, 50}, 0, 0, 0, 0, 100, 50},
      {"NewPage 9 landscape is the A4 landscape page", [](TCodeRep* r) { return r->NewPage(9, poLandscape); }, 9, poLandscape, {297, 210}, 10, 14, 13, 10, 270, 190},
      {"NewPage 9 portrait is the A4 portrait page", [](TCodeRep* r) { return r->NewPage(9, poPortrait); }, 9, poPortrait, {210, 297}, 17, 10, 10, 10, 190, 270},
      {"NewPage 8 landscape is the A3 portrait page", [](TCodeRep* r) { return r->NewPage(8, poLandscape); }, 8, poPortrait, {297, 420}, 10, 10, 7, 10, 280, 400},
      {"NewPage 1 portrait is the Letter page", [](TCodeRep* r) { return r->NewPage(1, poPortrait); }, 1, poPortrait, {215.9, 279.4}, 17, 10, 10, 10, 195, 252},
      {"NewPage 1 landscape: Letter landscape, 10 all round", [](TCodeRep* r) { return r->NewPage(1, poLandscape); }, 1, poLandscape, {279.4, 215.9}, 10, 10, 10, 10, 259.4, 195.9},
      {"NewPage 11 (A5): 10 all round", [](TCodeRep* r) { return r->NewPage(11, poPortrait); }, 11, poPortrait, {148, 210}, 10, 10, 10, 10, 128, 190},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new report for each row, because PageWidth and PageHeight follow the page made last, as
    // the next test shows.
    Rep r;
    TCodeReportPage* p = c.make(r.rep);
    EXPECT_EQ(p->report(), r.rep);
    EXPECT_TRUE(IsObjectName(p->objectName()));
    EXPECT_EQ(p->paperSize(), c.paper);
    EXPECT_EQ(p->orientation(), c.orientation);
    // Compared with a tolerance because the Letter sizes are fractional millimetres.
    EXPECT_NEAR(p->paperWidth(), c.paperMm.width(), 1e-9);
    EXPECT_NEAR(p->paperHeight(), c.paperMm.height(), 1e-9);
    EXPECT_EQ(p->topMargin(), c.top);
    EXPECT_EQ(p->leftMargin(), c.left);
    EXPECT_EQ(p->rightMargin(), c.right);
    EXPECT_EQ(p->bottomMargin(), c.bottom);
    // PageWidth and PageHeight live on the report, not on the page.
    EXPECT_NEAR(r.rep->PageWidth, c.width, 1e-9);
    EXPECT_NEAR(r.rep->PageHeight, c.height, 1e-9);
    EXPECT_EQ(p->font().family, "標楷體");
    // A new page has no bands stacked yet: FInc, the top for the next band, is 0 and FLastBand is
    // null.
    EXPECT_EQ(p->FInc, 0);
    EXPECT_EQ(p->FLastBand, nullptr);
  }
}

TEST(CodeRepPages, PageSizesDescribeThePageMadeLastAndThePreviewFitsTheWidth) {
  Rep r;
  r.rep->NewA4PortraitPage();
  // The landscape page comes second, so the report holds its 270 by 190 while pages() keeps both
  // pages.
  r.rep->NewA4LandscapePage();
  EXPECT_EQ(r.rep->PageWidth, 270);
  EXPECT_EQ(r.rep->PageHeight, 190);
  EXPECT_EQ(r.rep->pages().size(), 2);
  EXPECT_TRUE(r.rep->previewOptions().maximized);
  EXPECT_EQ(r.rep->previewOptions().zoomMode, ZoomMode::PageWidth);
}

TEST(CodeRepPages, StylesAreKaiWithTheirSizeAndAFrameOnAllSidesWhenAsked) {
  Rep r;
  // Arguments are name, font size, font style bits and whether to frame; false leaves frame sides
  // at 0 and true sets ftAll.
  Style* s1 = r.rep->AddStyle("1", 12, 0, false);
  Style* s2 = r.rep->AddStyle("2", 12, fsBold, true);
  EXPECT_EQ(s1->font.family, "標楷體");
  EXPECT_EQ(s1->font.size, 12);
  EXPECT_EQ(s1->frame.sides, 0u);
  EXPECT_EQ(s2->font.style, fsBold);
  EXPECT_EQ(s2->frame.sides, ftAll);
  // Looking a style up by its name returns the same pointer AddStyle gave.
  EXPECT_EQ(r.rep->styles().find("2"), s2);
}

// --- bands --------------------------------------------------------------------------------

TEST(CodeRepBands, BandsStackFromTheTopInTheOrderTheyAreMade) {
  Rep r;
  TCodeReportPage* p = r.rep->NewA4PortraitPage();
  // Heights are in millimetres: the 1 mm title starts at 0 and takes 3.77953 units, so the next
  // band starts at 3.77953.
  Band* title = p->NewTitleBand(1);
  Band* header = p->NewPageHeaderBand(10);
  EXPECT_EQ(title->top(), 0);
  EXPECT_NEAR(header->top(), 3.77953, 1e-9);
  EXPECT_NEAR(header->height(), 37.7953, 1e-9);
  // FInc is the running bottom of the stack: 3.77953 + 37.7953 = 41.57483.
  EXPECT_NEAR(p->FInc, 41.57483, 1e-9);
  EXPECT_EQ(p->FLastBand, header);
  EXPECT_TRUE(IsObjectName(title->objectName()));
  EXPECT_NE(title->objectName(), header->objectName());

  struct Case {
    const char* name;
    std::function<Band*()> make;
    BandKind kind;
    // The height the band should end with, not the one requested. Footer, column footer and
    // summary start at 0, and the data-set bands take 1 mm.
    double heightMm;
    bool stretched;
  };
  // A data set for the master band to bind; only the pointer the band keeps is checked.
  ListDataSet rows({QStringLiteral("A")});
  // Each maker appends below the band made before it, so the order of these rows fixes each band's
  // top.
  const Case cases[] = {
      {"page footer", [&] { return p->NewPageFooterBand(5); }, BandKind::PageFooter, 5, false},
      {"header", [&] { return p->NewHeaderBand(5); }, BandKind::Header, 5, true},
      {"footer grows from 0", [&] { return p->NewFooterBand(5); }, BandKind::Footer, 0, true},
      {"column header", [&] { return p->NewColumnHeaderBand(4); }, BandKind::ColumnHeader, 4, true},
      {"column footer grows from 0", [&] { return p->NewColumnFooterBand(4); }, BandKind::ColumnFooter, 0, true},
      {"data", [&] { return p->NewDataBand(6); }, BandKind::Data, 6, true},
      {"group header", [&] { return p->NewGroupHeaderBand(3); }, BandKind::GroupHeader, 3, true},
      {"group footer", [&] { return p->NewGroupFooterBand(3); }, BandKind::GroupFooter, 3, true},
      {"summary grows from 0", [&] { return p->NewReportSummaryBand(9); }, BandKind::ReportSummary, 0, true},
      {"master data", [&] { return p->NewMasterDataBand(&rows); }, BandKind::MasterData, 1, true},
      {"detail data", [&] { return p->NewDetailDataBand(nullptr); }, BandKind::DetailData, 1, true},
      {"sub-detail data", [&] { return p->NewSubDetailDataBand(nullptr); }, BandKind::SubDetailData, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // FInc is read before the call: the new band's top must equal it, and afterwards FInc must
    // move down by exactly the band's height, even when that height is 0.
    const double top = p->FInc;
    Band* b = c.make();
    EXPECT_EQ(b->kind(), c.kind);
    EXPECT_NEAR(b->top(), top, 1e-9);
    EXPECT_NEAR(b->height(), mmToUnits(c.heightMm), 1e-9);
    EXPECT_EQ(b->stretched(), c.stretched);
    EXPECT_EQ(p->FLastBand, b);
    EXPECT_NEAR(p->FInc, top + b->height(), 1e-9);
  }
  // bands() keeps creation order: the title is 0, the page header 1 and the table rows follow from
  // 2, so index 7 is the data band, 11 the master band and the last one the sub-detail band.
  const QList<Band*> bands = p->bands();
  EXPECT_EQ(bands[7]->rowCount(), 1);  // the data band: one pass
  EXPECT_EQ(bands.back()->rowCount(), 1);  // a data band over no data set: one pass
  EXPECT_EQ(bands[11]->dataSet(), &rows);
}

TEST(CodeRepBands, AChildBandNeedsABandBeforeIt) {
  Rep r;
  TCodeReportPage* p = r.rep->NewA4PortraitPage();
  // With no band made yet there is nothing to attach to, and NewChildBand throws.
  EXPECT_THROW(p->NewChildBand(5), Exception);
  Band* data = p->NewDataBand(5);
  Band* child = p->NewChildBand(4);
  // The child hangs from the band made just before it and then becomes the last band itself.
  EXPECT_EQ(data->child(), child);
  EXPECT_EQ(child->kind(), BandKind::Child);
  EXPECT_EQ(p->FLastBand, child);
}

TEST(CodeRepBands, PageFootersAreUnnamedAndLeaveTheLastBandAlone) {
  Rep r;
  TCodeReportPage* p = r.rep->NewA4PortraitPage();
  Band* title = p->NewTitleBand(2.5);
  // The footer sits at FInc, 2.5 mm below the top, and moves FInc 1 mm on to 3.5 mm. FLastBand
  // still stays the title.
  Band* footer = p->NewPageNumFooter();
  EXPECT_TRUE(footer->objectName().isEmpty());
  EXPECT_EQ(footer->kind(), BandKind::PageFooter);
  EXPECT_FALSE(footer->stretched());
  EXPECT_NEAR(footer->top(), mmToUnits(2.5), 1e-9);
  EXPECT_NEAR(p->FInc, mmToUnits(3.5), 1e-9);
  EXPECT_EQ(p->FLastBand, title);
  const QList<View*> views = footer->views();
  ASSERT_EQ(views.size(), 1);
  auto* memo = dynamic_cast<MemoView*>(views[0]);
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->objectName().isEmpty());
  // The page macros are evaluated when printing; the PDF test finds them as "------ 1 / 2 ------".
  EXPECT_EQ(memo->text(), "------ [PAGE#] / [TotalPages#] ------");
  EXPECT_TRUE(memo->allowExpressions());
  EXPECT_TRUE(memo->autoWidth());
  EXPECT_EQ(memo->align(), baCenter);
  EXPECT_EQ(memo->stretchMode(), smActualHeight);
}

// --- views ----------------------------------------------------------------------------------

TEST(CodeRepViews, TextMemosTakeMillimetresStyleAndWrapOnlyWithAHeight) {
  Rep r;
  r.rep->AddStyle("2", 12, 0, true);
  TCodeReportPage* p = r.rep->NewA4PortraitPage();
  Band* b = p->NewTitleBand(1);
  // Arguments after band, style and text are left, top, width and height in millimetres, then
  // horizontal and vertical alignment and the stretch mode.
  MemoView* boxed = NewTextMemo(b, "2", "[不是運算式]", 20, 18, 80, 10, haLeft, vaCenter, smActualHeight);
  // Zero width and height give an auto-width memo that does not wrap; the sized memo above wraps
  // and breaks words.
  MemoView* free = NewTextMemo(b, "2", "自動寬度", 0, 0, 0, 0, haRight, vaTop, smDontStretch);
  EXPECT_TRUE(IsObjectName(boxed->objectName()));
  EXPECT_NE(boxed->objectName(), free->objectName());
  // Expressions are off, so the bracketed text is not evaluated, as the prepared page confirms
  // below.
  EXPECT_FALSE(boxed->allowExpressions());
  // 20 mm becomes 20 × 3.77953 = 75.5906 units.
  EXPECT_NEAR(boxed->left(), 20 * 3.77953, 1e-9);
  EXPECT_NEAR(boxed->top(), 18 * 3.77953, 1e-9);
  EXPECT_NEAR(boxed->width(), 80 * 3.77953, 1e-9);
  EXPECT_NEAR(boxed->height(), 10 * 3.77953, 1e-9);
  EXPECT_TRUE(boxed->wordWrap());
  EXPECT_TRUE(boxed->wordBreak());
  EXPECT_FALSE(boxed->autoWidth());
  EXPECT_EQ(boxed->vAlign(), vaCenter);
  EXPECT_EQ(boxed->stretchMode(), smActualHeight);
  EXPECT_EQ(boxed->styleName(), "2");
  // The frame and font size come from style "2", which was added with a frame and size 12.
  EXPECT_EQ(boxed->frame().sides, ftAll);
  EXPECT_EQ(boxed->font().size, 12);
  EXPECT_TRUE(free->autoWidth());
  EXPECT_FALSE(free->wordWrap());
  EXPECT_EQ(free->hAlign(), haRight);
  // Brackets print as they are.
  const PreparedReport& prepared = *r.rep->prepare();
  bool found = false;
  for (const PageItem& it : prepared.pages[0].items)
    if (it.name == boxed->objectName()) {
      found = true;
      EXPECT_FALSE(it.pageMacros);
      EXPECT_EQ(it.lines, QStringList{"[不是運算式]"});
    }
  EXPECT_TRUE(found);
}

TEST(CodeRepViews, PicturesAreCentredAndStretchedWhenAsked) {
  Rep r;
  Band* b = r.rep->NewA4PortraitPage()->NewTitleBand(1);
  // Arguments are band, stretched, then left, top, width and height in millimetres; true sets both
  // centre and stretch, while false leaves stretch off.
  PictureView* pic = NewPictureView(b, true, 0, 0, 190, 270);
  EXPECT_TRUE(IsObjectName(pic->objectName()));
  EXPECT_TRUE(pic->center());
  EXPECT_TRUE(pic->stretched());
  EXPECT_NEAR(pic->height(), 270 * 3.77953, 1e-9);
  EXPECT_FALSE(NewPictureView(b, false, 0, 0, 10, 10)->stretched());
}

// --- data -----------------------------------------------------------------------------------

namespace {

// A grid over a client data set of cases; the rows in the order the data set keeps them.
struct CaseGrid : ::testing::Test {
  // The shown widget that hosts the layout control and its grid.
  QWidget host;
  data::TClientDataSet ds;
  data::TDataSource source;
  data::TStringField* no = nullptr;
  data::TStringField* reason = nullptr;
  TevGrid* grid = nullptr;
  TevBaseGridView* view = nullptr;

  // Defines both fields before CreateDataSet, appends and posts each row, and returns to the first
  // record. It then builds a record view over the data source in a shown 600×300 host;
  // processEvents lets the widgets settle before a test walks the grid. Each row needs at least
  // two entries.
  void fill(const QList<QStringList>& rows) {
    no = new data::TStringField(&ds);
    no->SetFieldName("NO");
    // The display labels become the title texts in the PDF test.
    no->SetDisplayLabel("退件日期");
    no->SetDataSet(&ds);
    reason = new data::TStringField(&ds);
    reason->SetFieldName("MEMO");
    reason->SetDisplayLabel("退件理由");
    reason->SetSize(200);
    reason->SetDataSet(&ds);
    ds.CreateDataSet();
    for (const QStringList& row : rows) {
      ds.Append();
      no->SetAsString(row[0]);
      reason->SetAsString(row[1]);
      ds.Post();
    }
    ds.First();
    source.SetDataSet(&ds);
    host.resize(600, 300);
    grid = TevLayOutControl::CreateByOwner(&host)->Group()->NewGrid(avClient, ahClient, 0, 0);
    view = grid->NewRecordView(&source, true);
    host.show();
    QApplication::processEvents();
  }
};

}  // namespace

// The walk yields each row once, in the order the data set keeps them.
TEST_F(CaseGrid, TheGridWalkYieldsEveryRowAndEndsAfterTheLast) {
  fill({{"A", "一"}, {"B", "二"}, {"C", "三"}});
  Rep r;
  // The link is parented to the report and reads the data set that stands behind the grid view.
  TGridDataSet* link = r.rep->NewGridDataSet(view);
  EXPECT_EQ(link->parent(), r.rep);
  EXPECT_EQ(link->DataSet(), &ds);  // the data set behind the grid view
  // First sets FRows to the row count, 3 here.
  link->First();
  EXPECT_EQ(link->FRows, 3);
  QStringList seen;
  while (!link->Eof()) {
    // FieldText reads through the link and AsString reads the data set, so equal pairs show the
    // data set's cursor moving with the grid.
    seen << link->FieldText("NO") + ":" + no->AsString();  // the data set follows the grid
    EXPECT_EQ(link->RecordCount(), link->FCnt);
    link->Next();
  }
  EXPECT_EQ(seen, (QStringList{"A:A", "B:B", "C:C"}));
  // Three Next calls from the first row leave FCnt at 4, one past FRows, which is when Eof turns
  // true.
  EXPECT_EQ(link->FCnt, 4);
  // Prior steps back onto the last row, whose 0-based index in the view is 2.
  link->Prior();
  EXPECT_FALSE(link->Eof());
  EXPECT_EQ(view->focusedRecord(), 2);
}

TEST_F(CaseGrid, AReportOfRowsOverTwoPagesWithItsPageNumbersInThePdf) {
  QList<QStringList> rows;
  // Sixty rows, so the report runs onto a second page.
  for (int i = 1; i <= 60; ++i)
    rows << QStringList{QStringLiteral("2024/05/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        i == 7 ? QString(60, QChar(0x7406)) : QStringLiteral("資料不全第%1件").arg(i)};
  fill(rows);
  // Moves the cursor to record 5 so the test can check that the export puts it back.
  ds.SetRecNo(5);
  Rep r;
  r.rep->AddStyle("1", 10, 0, true);
  TCodeReportPage* p = r.rep->NewA4PortraitPage();
  Band* title = p->NewTitleBand(5);
  // Title labels 20 and 170 mm wide, 190 in all, the usable width of the A4 portrait page.
  NewTextMemo(title, "1", no->DisplayLabel(), 0, 0, 20, 5, haCenter, vaCenter, smDontStretch);
  NewTextMemo(title, "1", reason->DisplayLabel(), 20, 0, 170, 5, haCenter, vaCenter, smDontStretch);
  // The master band runs once per row of the data set behind it.
  Band* data = p->NewMasterDataBand(r.rep->NewDataSet(&ds));
  // The date stretches to the tallest view of its row, while the reason grows to fit its own text.
  MemoView* date = NewFieldMemo(data, "1", no, 0, 0, 20, 5, haCenter, vaCenter, smMaxHeight);
  MemoView* memo = NewFieldMemo(data, "1", reason, 20, 0, 170, 5, haLeft, vaTop, smActualHeight);
  EXPECT_EQ(date->dataSet(), data->dataSet());
  EXPECT_EQ(memo->dataField(), "MEMO");
  p->NewPageNumFooter();

  QTemporaryDir dir;
  const QString pdf = dir.filePath("rows.pdf");
  QString error;
  // Exporting also leaves the prepared report that prepared() returns below.
  ASSERT_TRUE(r.rep->ExportPdf(pdf, &error)) << error.toStdString();
  EXPECT_EQ(ds.RecNo(), 5);  // the data set is back where it stood

  // The row of the long reason stretches; the date beside it reaches the same bottom.
  const PreparedReport& prep = *r.rep->prepared();
  ASSERT_EQ(prep.pageCount(), 2);
  std::vector<const PageItem*> dates, memos;
  // Collects the per-row items of page one in print order, so index 6 is row 7, the one with the
  // long reason.
  for (const PageItem& it : prep.pages[0].items) {
    if (it.name == date->objectName()) dates.push_back(&it);
    if (it.name == memo->objectName()) memos.push_back(&it);
  }
  ASSERT_GE(memos.size(), 7u);
  EXPECT_GT(memos[6]->lines.size(), 1);
  EXPECT_NEAR(dates[6]->rect.bottom(), memos[6]->rect.bottom(), 0.01);
  // The next row starts right where the stretched row ends.
  EXPECT_NEAR(memos[7]->rect.top(), memos[6]->rect.bottom(), 0.01);

  EXPECT_EQ(pdftools::info(pdf, "Pages"), "2");
  const QString text = pdftools::text(pdf);
  EXPECT_TRUE(text.contains("------ 1 / 2 ------")) << text.toStdString();
  EXPECT_TRUE(text.contains("------ 2 / 2 ------"));
  EXPECT_TRUE(text.contains("資料不全第60件"));
  // The title band prints on the first page only, so its label appears once in both pages of text.
  EXPECT_EQ(text.count("退件理由"), 1);  // the title prints once
}

TEST(CodeRepPreview, ShowReportOpensThePreviewOfItsPages) {
  Rep r;
  Band* b = r.rep->NewA4PortraitPage()->NewTitleBand(1);
  NewTextMemo(b, "", "預覽", 0, 0, 50, 10, haLeft, vaTop, smDontStretch);
  // The script stands in for the user at the modal preview: it checks the window and answers
  // close, so ShowReport returns mrClose without waiting.
  ui::ModalScript script;
  script.then([](const ui::ModalRequest& req) {
    auto* w = dynamic_cast<PreviewWindow*>(req.dialog);
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(w && w->isMaximized());
    EXPECT_TRUE(w && w->zoomMode() == ZoomMode::PageWidth);
    EXPECT_EQ(w ? w->pageCount() : 0, 1);
    return ui::ModalAnswer::of(ui::mrClose);
  });
  EXPECT_EQ(r.rep->ShowReport(), ui::mrClose);
  // An empty list means no other modal request came up.
  EXPECT_TRUE(script.unexpected().isEmpty());
}
