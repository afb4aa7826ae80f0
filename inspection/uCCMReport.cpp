/*
 * Builds the case documents as report definitions and renders them to PDF. NewCCMDocument makes
 * one Sheet per sheet of paper: a cover sheet with the title, then either the receipt's fields
 * alone or the holder, site and inspection fields with a list of pages, followed by one sheet per
 * book page. A Sheet stacks its bands downward by a running offset, so the order of calls on a
 * sheet is the order they print. Each book page is laid out from its page description by the
 * report controller, or falls back to its raw value lines. CCMDocumentPdf prepares the definition
 * and writes the PDF into memory.
 */
#include "inspection/uCCMReport.h"

#include <QBuffer>
#include <QColor>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "inspection/uCCMBook.h"
#include "inspection/uCCMKinds.h"
#include "inspection/uEBookReport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/Band.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/Units.h"
#include "platform/report/View.h"

const QString kCCMPreviewMark = QStringLiteral("申報書預覽,僅供核對內容,不得作為申報文件");

// Declaration and Preview share one title and the receipt has its own; a value outside the enum
// falls through the switch to an empty string.
QString CCMDocumentTitle(TCCMDocumentKind aKind) {
  switch (aKind) {
    case TCCMDocumentKind::Declaration:
    case TCCMDocumentKind::Preview:
      return QStringLiteral("簡易三件式消防安全設備檢修申報書");
    case TCCMDocumentKind::Receipt:
      return QStringLiteral("澄岳市政府消防局辦理簡易三件式檢修申報受理單");
  }
  return QString();
}

namespace {

// Every literal here holds UTF-8 text, so it is converted explicitly rather than through QString's
// implicit conversion.
QString U(const char* s) { return QString::fromUtf8(s); }

using report::mmToUnits;

// The paper: A4 portrait, margins 17 mm at the top and 10 mm elsewhere (190 x 270 mm).
constexpr double kUsableWidth = 190;  // mm
constexpr double kRowHeight = 8;      // mm, a row of the cover and the receipt
constexpr double kCaptionWidth = 26;  // mm, the caption of a field
constexpr double kKeyWidth = 75;      // mm, the case key at a sheet's foot (at the right)
// 95 mm, so each half of a two-field row is a 26 mm caption plus a 69 mm value, and the four cells
// sum to exactly 190 mm.
constexpr double kHalfWidth = kUsableWidth / 2;
constexpr unsigned kCaptionColor = 0xD2E4F7;  // as the book's captions print
constexpr double kBorderWidth = 0.75;         // report units
constexpr double kTextPoints = 12;
constexpr double kSmallPoints = 9;
constexpr double kKeyPoints = 8;  // the case key at a sheet's foot
constexpr double kTitlePoints = 18;

report::FontSpec Font(double aPoints, report::FontStyles aStyle = 0) {
  report::FontSpec f;
  f.family = QStringLiteral("標楷體");
  f.size = aPoints;
  f.style = aStyle;
  return f;
}

// One sheet of the definition and the bands stacked on it.
class Sheet {
 public:
  // Each Sheet adds a new page to the report, so every Sheet starts on fresh paper. The receipt
  // returns after paper setup and gets no page header or footer.
  Sheet(report::Report& aReport, const TCCMPrintCase& aCase, TCCMDocumentKind aKind)
      : FPage(new report::ReportPage(&aReport)) {
    FPage->setPaperSize(report::kPaperA4);
    FPage->setOrientation(report::poPortrait);
    FPage->setMargins(17, 10, 10, 10);
    FPage->setFont(Font(kTextPoints));
    if (aKind == TCCMDocumentKind::Receipt) return;
    // Every sheet: the case as its holder knows it at the top, the case key in small print at
    // the foot beside the sheet's number.
    report::Band* header = Band(report::BandKind::PageHeader, 7, false);
    // In the preview this text is narrowed to 110 mm so that the preview mark fits the remaining
    // 80 mm at the right of the same strip.
    Text(header, OwnNumber(aCase) + U("　") + aCase.Field(QStringLiteral("SBMNAME")), 0, 0,
         aKind == TCCMDocumentKind::Preview ? 110 : kUsableWidth, 5, report::haLeft, Font(kSmallPoints));
    if (aKind == TCCMDocumentKind::Preview)
      Text(header, kCCMPreviewMark, 110, 0, kUsableWidth - 110, 5, report::haRight,
           Font(kSmallPoints, report::fsBold));
    report::Band* footer = Band(report::BandKind::PageFooter, 6, false);
    report::MemoView* number = Text(footer, U("第 [PAGE#] 頁,共 [TotalPages#] 頁"), 0, 1, kUsableWidth, 5,
                                    report::haCenter, Font(kSmallPoints));
    // Text switches expressions off for every text, so case data holding brackets prints
    // literally; only this text turns them back on so that its bracketed page counters are
    // evaluated.
    number->setAllowExpressions(true);
    // The key sits right-aligned in the last 75 mm of the same 5 mm strip as the centred page
    // number.
    Text(footer, CaseKey(aCase), kUsableWidth - kKeyWidth, 1, kKeyWidth, 5, report::haRight,
         Font(kKeyPoints));
  }

  // The case's own number as the case window lists it, and its key (a GUID) for the bureau.
  static QString OwnNumber(const TCCMPrintCase& aCase) {
    return U("自定編號：") + aCase.Field(QStringLiteral("USERCCMID"));
  }
  static QString CaseKey(const TCCMPrintCase& aCase) { return U("案件編號：") + aCase.CCMID; }

  report::ReportPage* Page() const { return FPage; }

  // Places the band at the running offset and advances the offset by the band's height in report
  // units. Data bands get a row count of 1 so each prints once without a bound data set.
  report::Band* Band(report::BandKind aKind, double aHeightMm, bool aStretched) {
    auto* b = new report::Band(aKind, FPage);
    if (b->isDataBand()) b->setRowCount(1);
    b->setTop(FOrder);
    b->setHeight(mmToUnits(aHeightMm));
    b->setStretched(aStretched);
    FOrder += b->height();
    return b;
  }

  // A text on a band, positions in millimetres; it keeps its one line unless wrapping.
  static report::MemoView* Text(report::Band* aBand, const QString& aText, double aLeft,
                                double aTop, double aWidth, double aHeight,
                                report::HAlign aHAlign, const report::FontSpec& aFont) {
    auto* m = new report::MemoView(aBand);
    m->setAllowExpressions(false);
    m->setLeft(mmToUnits(aLeft));
    m->setTop(mmToUnits(aTop));
    m->setWidth(mmToUnits(aWidth));
    m->setHeight(mmToUnits(aHeight));
    m->setHAlign(aHAlign);
    m->setVAlign(report::vaCenter);
    // Wrapping and word breaking are both on, so a long value wraps within its width even where it
    // has no spaces to break at.
    m->setWordWrap(true);
    m->setWordBreak(true);
    m->setFont(aFont);
    m->setText(aText);
    return m;
  }

  // A cell of a row: a caption (shaded, centred, made smaller when it does not hold) or a
  // value (left-aligned; the row grows to hold it).
  struct Cell {
    QString Text;
    double Width;  // mm
    bool Caption;
  };

  // Cells are placed left to right from 0, each one's left edge being the sum of the widths before
  // it; the widths are not checked against the usable width.
  void Row(std::initializer_list<Cell> aCells) {
    report::Band* b = Band(report::BandKind::Data, kRowHeight, true);
    double left = 0;
    for (const Cell& c : aCells) {
      report::FontSpec font = Font(kTextPoints);
      // Only captions shrink to fit their fixed box; values keep 12 pt and let the row grow
      // instead through smActualHeight.
      if (c.Caption) font.size = EBookFitPoints(c.Text, font, c.Width, kRowHeight, true);
      report::MemoView* m = Text(b, c.Text, left, 0, c.Width, kRowHeight,
                                 c.Caption ? report::haCenter : report::haLeft, font);
      m->setStretchMode(report::smActualHeight);
      m->setFrame(report::Frame{report::ftAll, kBorderWidth, QColor(0, 0, 0)});
      // QColor built from a QRgb ignores the alpha byte, so the 24-bit constant gives an opaque
      // shade.
      if (c.Caption) m->setFill(QColor(static_cast<QRgb>(kCaptionColor)));
      left += c.Width;
    }
  }

  // A field across the whole width, or two fields side by side.
  void Field(const QString& aCaption, const QString& aText) {
    Row({{aCaption, kCaptionWidth, true}, {aText, kUsableWidth - kCaptionWidth, false}});
  }
  void Fields(const QString& aCaption1, const QString& aText1, const QString& aCaption2,
              const QString& aText2) {
    Row({{aCaption1, kCaptionWidth, true},
         {aText1, kHalfWidth - kCaptionWidth, false},
         {aCaption2, kCaptionWidth, true},
         {aText2, kHalfWidth - kCaptionWidth, false}});
  }

  // A heading across the whole width, a little apart from what is above it.
  void Heading(const QString& aText) {
    // An empty 3 mm band that only serves as spacing above the heading.
    Band(report::BandKind::Data, 3, false);
    report::Band* b = Band(report::BandKind::Data, kRowHeight, false);
    report::MemoView* m = Text(b, aText, 0, 0, kUsableWidth, kRowHeight, report::haCenter,
                               Font(kTextPoints, report::fsBold));
    m->setFrame(report::Frame{report::ftAll, kBorderWidth, QColor(0, 0, 0)});
    m->setFill(QColor(static_cast<QRgb>(kCaptionColor)));
  }

  // The title, under it the case's own number and site name, and the case key in small print.
  void Title(const QString& aTitle, const TCCMPrintCase& aCase) {
    report::Band* b = Band(report::BandKind::Data, 22, false);
    Text(b, aTitle, 0, 0, kUsableWidth, 11, report::haCenter, Font(kTitlePoints, report::fsBold));
    Text(b, OwnNumber(aCase) + U("　場所名稱：") + aCase.Field(QStringLiteral("SBMNAME")), 0, 12,
         kUsableWidth, 5.5, report::haRight, Font(kTextPoints));
    Text(b, CaseKey(aCase), 0, 17.5, kUsableWidth, 4, report::haRight, Font(kSmallPoints));
  }

 private:
  report::ReportPage* FPage;
  double FOrder = 0;
};

// Leaves out the separator when either side is empty. For example, ("a", " 至 ", "") gives "a", and
// two empty strings give an empty string.
QString Joined(const QString& a, const QString& between, const QString& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return a + between + b;
}

void CoverFields(Sheet& s, const TCCMPrintCase& c) {
  // Every field is read through TCCMPrintCase::Field, so a missing name prints as an empty cell.
  auto f = [&c](const char* name) { return c.Field(QString::fromLatin1(name)); };
  s.Heading(U("管理權人"));
  s.Fields(U("證別"), f("MCIDKIND"), U("證號"), f("MID"));
  s.Fields(U("姓名"), f("MNAME"), U("性別"), f("MSEX"));
  s.Fields(U("出生日期"), f("MBIRTHDAY"), U("出 生 地"), f("MBORN"));
  s.Fields(U("電    話"), f("MTEL"), U("行動電話"), f("MMOBIL"));
  s.Field(U("通 訊 處"), f("MCADDR"));
  s.Field(U("戶 籍 地"), f("MHADDR"));
  // Y and N print as the words for yes and no; any other stored value, including an empty one,
  // prints as it is.
  const QString mail = f("MISMAIL") == QLatin1String("Y")   ? U("是")
                       : f("MISMAIL") == QLatin1String("N") ? U("否")
                                                            : f("MISMAIL");
  s.Fields(U("E-Mail"), f("MEMAIL"), U("通知案件進度"), mail);

  s.Heading(U("場所概要"));
  s.Field(U("場所名稱"), f("SBMNAME"));
  s.Field(U("地    址"), f("SBMADDR"));
  QString floors;
  if (!f("BUFLOOR").isEmpty()) floors = U("地上") + f("BUFLOOR") + U("層");
  // When only BDFLOOR is set, floors is still empty, so Joined drops the comma and just the
  // below-ground part prints.
  if (!f("BDFLOOR").isEmpty()) floors = Joined(floors, U(","), U("地下") + f("BDFLOOR") + U("層"));
  s.Fields(U("樓 層 別"), floors, U("申報場所樓層別"), f("CCMFLOOR"));
  s.Fields(U("使照字號"), f("USELIC"), U("樓地板面積合計"),
           f("AREA").isEmpty() ? QString() : f("AREA") + U(" 平方公尺"));
  s.Fields(U("使照用途"), f("USENAME"), U("實際用途"), f("USEREAL"));
  s.Fields(U("營登、商登或公司登記證"), f("IDNO"), U("構造"), f("SKIND"));

  s.Heading(U("檢修內容"));
  s.Fields(U("申報年度"), f("IYEAR"), U("期別"), f("ISEQ"));
  s.Fields(U("檢修日期"), Joined(f("BDATE"), U(" 至 "), f("EDATE")), U("申報分隊"), f("S103"));
  s.Fields(U("檢修結果"), f("STATUS"), U("案件聯絡人"), Joined(f("USERMAN"), U(" "), f("USERTEL")));
  s.Field(U("案件說明"), f("FMETHOD"));
}

void CoverPages(Sheet& s, const TCCMPrintCase& c) {
  s.Heading(U("消防設備檢查表"));
  // The three columns are 16 + 114 + 60 = 190 mm, filling the usable width.
  constexpr double kNumber = 16, kNote = 60;
  s.Row({{U("序號"), kNumber, true},
         {U("概要表"), kUsableWidth - kNumber - kNote, true},
         {U("區域-類型"), kNote, true}});
  int n = 0;
  for (const TCCMPrintPage& p : c.Pages)
    s.Row({{QString::number(++n), kNumber, false},
           {p.Name.isEmpty() ? CCMPageTitle(p.Kind) : p.Name, kUsableWidth - kNumber - kNote, false},
           {p.Note, kNote, false}});
  // With no pages, one full-width row marks the list as empty.
  if (c.Pages.empty()) s.Row({{U("(無)"), kUsableWidth, false}});
}

// The page's note as the page description reads it (TCCMBook::AddPageNote).
class NoteDataSet {
 public:
  // A single-field, single-record data set. The record is appended and posted once here, so that
  // Set can always Edit that same record.
  NoteDataSet() {
    data::TFieldDef def;
    def.Name = QStringLiteral("CCMPAGENOTE");
    def.DataType = data::TFieldType::ftString;
    def.Size = 30;
    FData.FieldDefs().append(def);
    FData.CreateDataSet();
    FData.Append();
    FData.Post();
  }
  // Overwrites the one record and returns the same data set each time. A book created from it
  // reads the current page's note, and the pointer is valid only while this object lives.
  data::TClientDataSet* Set(const QString& aNote) {
    FData.Edit();
    FData.FieldByName(QStringLiteral("CCMPAGENOTE"))->SetAsString(aNote);
    FData.Post();
    return &FData;
  }

 private:
  data::TClientDataSet FData;
};

// A page whose description cannot be laid out: its title, its note and its value lines.
void RawPage(Sheet& s, const TCCMPrintPage& p, const report::StopFlag* aStop) {
  // The note line is printed only when there is a note, indented by six spaces.
  if (!p.Note.isEmpty()) {
    report::Band* b = s.Band(report::BandKind::Data, 6, false);
    Sheet::Text(b, QStringLiteral("      ") + p.Note, 0, 0, kUsableWidth, 6, report::haLeft,
                Font(kTextPoints));
  }
  s.Field(U("概要表"), p.Name.isEmpty() ? CCMPageTitle(p.Kind) : p.Name);
  const QStringList lines = ebook::textLines(p.Data);
  for (const QString& line : lines) {
    // The stop flag is checked for each value line, so a long page can be abandoned partway
    // through.
    report::checkStop(aStop);
    // Splits at the first '=' only: "A=B=C" gives caption "A" and value "B=C". A line without '='
    // gets an empty caption, with the whole line as its value.
    const int eq = line.indexOf(QLatin1Char('='));
    s.Row({{eq < 0 ? QString() : line.left(eq), 20, true},
           {eq < 0 ? line : line.mid(eq + 1), kUsableWidth - 20, false}});
  }
}

void BookPage(Sheet& s, const TCCMPrintPage& p, NoteDataSet& aNote, const report::StopFlag* aStop) {
  if (HasCCMPageDescription(p.Kind)) {
    // The controller is built from the stored value lines, and the book created with the page's
    // note is then loaded into it.
    TEBookRepControler c(p.Data);
    bool laidOut = false;
    try {
      c.LoadEBook(GetCCMBookClass(p.Kind).Create(nullptr, aNote.Set(p.Note), nullptr));
      laidOut = true;
    } catch (const std::exception&) {
      // a description that cannot be laid out: its values print as they are
    }
    if (laidOut) {
      // Centres the laid-out page in the usable width. A page 20 mm narrower than 190 mm starts 10
      // mm in, while a wider page is clamped to the left margin rather than a negative offset.
      const double left = (mmToUnits(kUsableWidth) - c.nMaxWidth) / 2;
      c.AddToReportPage(s.Page(), std::max(0.0, left), aStop);
      return;
    }
  }
  RawPage(s, p, aStop);
}

void ReceiptFields(Sheet& s, const TCCMPrintCase& c) {
  auto f = [&c](const char* name) { return c.Field(QString::fromLatin1(name)); };
  s.Field(U("場所名稱"), f("SBMNAME"));
  s.Field(U("場所地址"), f("SBMADDR"));
  s.Fields(U("管理權人"), f("MNAME"), U("申報分隊"), f("S103"));
  s.Fields(U("申報年度"), f("IYEAR"), U("期別"), f("ISEQ"));
  s.Fields(U("檢修日期"), Joined(f("BDATE"), U(" 至 "), f("EDATE")), U("檢修結果"), f("STATUS"));
  s.Fields(U("申報日期"), f("CDATE"), U("受理日期"), f("ADATE"));
  s.Field(U("受理結果"), f("IBRESULT"));
  s.Fields(U("承辦人員"), f("USERNAME"), U("檢修公司"), f("IBCOMPNAME"));
  // A closing statement in a 12 mm band, set 4 mm below the last row.
  report::Band* b = s.Band(report::BandKind::Data, 12, false);
  Sheet::Text(b, U("本受理單證明澄岳市政府消防局已受理上開簡易三件式檢修申報案件。"), 0, 4,
              kUsableWidth, 6, report::haLeft, Font(kTextPoints));
}

}  // namespace

std::unique_ptr<report::Report> NewCCMDocument(const TCCMPrintCase& aCase, TCCMDocumentKind aKind,
                                               const report::StopFlag* aStop) {
  auto rep = std::make_unique<report::Report>();
  rep->setTitle(CCMDocumentTitle(aKind));
  // The cover sheet's title is stacked after the header and footer bands its constructor already
  // added.
  Sheet cover(*rep, aCase, aKind);
  cover.Title(CCMDocumentTitle(aKind), aCase);
  // The receipt ends after its fields: it has no page list and no book pages.
  if (aKind == TCCMDocumentKind::Receipt) {
    ReceiptFields(cover, aCase);
    return rep;
  }
  CoverFields(cover, aCase);
  CoverPages(cover, aCase);
  // One note data set serves every page in turn and must outlive the loop, since each book is
  // created against it.
  NoteDataSet note;
  for (const TCCMPrintPage& p : aCase.Pages) {
    report::checkStop(aStop);
    // A new Sheet per page puts every book page on its own sheet of paper.
    Sheet s(*rep, aCase, aKind);
    BookPage(s, p, note, aStop);
  }
  return rep;
}

QByteArray CCMDocumentPdf(const TCCMPrintCase& aCase, TCCMDocumentKind aKind, int* aPages,
                          const report::StopFlag* aStop) {
  std::unique_ptr<report::Report> rep = NewCCMDocument(aCase, aKind, aStop);
  // Layout happens here; the same stop flag can abandon it.
  const std::shared_ptr<const report::PreparedReport> prepared = rep->prepare(aStop);
  QByteArray bytes;
  // The PDF goes straight into the byte array through the buffer, with no file involved.
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  QString error;
  // On failure the error text becomes a std::runtime_error and the partial bytes are discarded.
  if (!report::writePdf(*prepared, &out, rep->title(), &error, aStop))
    throw std::runtime_error(error.toStdString());
  // aPages is optional and is set only after a successful write.
  if (aPages) *aPages = prepared->pageCount();
  return bytes;
}
