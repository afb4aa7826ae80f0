// The inspection book in print and the documents of a case, rendered without a screen as the
// server renders them: the report controller places and numbers a page as the viewing
// controller does, cuts it only between rows, prints long values smaller but whole; the
// declaration read back with pdftotext holds every stored value of every page, the header
// fields of its case and its pages' notes; the preview says so on every sheet.
#include "inspection/uCCMBook.h"
#include "inspection/uCCMKinds.h"
#include "inspection/uCCMReport.h"
#include "inspection/uEBookReport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/Band.h"
#include "platform/report/Output.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/Units.h"
#include "platform/report/View.h"
#include "tests/inspection/CCMPrintSample.h"
#include "tests/inspection/RecordingControler.h"
#include "tests/platform/report/PdfTools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Stored values for every editor of a kind: "Q<number>" in text cells and combos, two lines
// "R<number>" and "S<number>" in memos, check boxes ticked on odd numbers. A kind without a
// description takes its catalogue's editor count.
struct PageValues {
  QString data;
  QStringList tokens;
  int ticked = 0;
};

PageValues ValuesFor(int kind) {
  PageValues v;
  QStringList lines;
  auto text = [&](int seq) {
    const QString t = QStringLiteral("Q%1").arg(seq);
    lines << QStringLiteral("%1=%2").arg(seq).arg(t);
    v.tokens << t;
  };
  if (!HasCCMPageDescription(kind)) {
    for (int seq = 1; seq <= CCMPageKind(kind).EditorCount; ++seq) text(seq);
  } else {
    TEBookRecordingControler c(QString(), TEBookPlaceMode::View);
    c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    for (const TEBookCall& e : c.Editors()) {
      if (e.Kind == TEBookCallKind::CheckBox) {
        if (e.Seq % 2) {
          lines << QStringLiteral("%1=Y").arg(e.Seq);
          ++v.ticked;
        }
      } else if (e.Kind == TEBookCallKind::Memo) {
        lines << QStringLiteral("%1=R%1,S%1").arg(e.Seq);
        v.tokens << QStringLiteral("R%1").arg(e.Seq) << QStringLiteral("S%1").arg(e.Seq);
      } else {
        text(e.Seq);
      }
    }
  }
  v.data = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  return v;
}

QString NoteOf(int kind) { return QStringLiteral("區域K%1號").arg(kind); }

struct Pdf {
  QTemporaryDir dir;
  QString path;
  int pages = 0;
  QStringList sheets;  // pdftotext's text of each printed page
};

void Render(Pdf& out, const TCCMPrintCase& c, TCCMDocumentKind kind) {
  const QByteArray bytes = CCMDocumentPdf(c, kind, &out.pages);
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  out.path = out.dir.filePath(QStringLiteral("doc.pdf"));
  QFile f(out.path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  out.sheets = pdftools::text(out.path, false).split(QLatin1Char('\f'));
  if (!out.sheets.isEmpty() && out.sheets.last().trimmed().isEmpty()) out.sheets.removeLast();
  ASSERT_EQ(out.sheets.size(), out.pages);
}

bool HasToken(const QString& text, const QString& token) {
  return text.contains(QRegularExpression(QRegularExpression::escape(token) + QStringLiteral("(?![0-9])")));
}

// ---------------------------------------------------------------------------------------
// The controller

TEST(EBookReport, PlacesAndNumbersEveryEditorAsTheViewerDoes) {
  // pages 7 and 8 lay out script lines with fields and check boxes before their titles
  for (const int kind : {1, 7, 13, 19}) {
    SCOPED_TRACE(kind);
    TEBookRecordingControler viewer(QString(), TEBookPlaceMode::View, &TEBookPrintMetrics::Instance());
    viewer.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    TEBookRepControler printer;
    printer.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    std::vector<const TEBookPrintCell*> editors;
    for (const TEBookPrintCell& c : printer.Cells())
      if (c.Seq > 0) editors.push_back(&c);
    const std::vector<TEBookCall> expected = viewer.Editors();
    ASSERT_EQ(editors.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(editors[i]->Seq, expected[i].Seq);
      if (expected[i].Kind == TEBookCallKind::EditText || expected[i].Kind == TEBookCallKind::CheckBox) continue;
      // a bordered cell prints at the cursor, without the screen's overlap
      EXPECT_EQ(editors[i]->Rect, (TEBookRect{expected[i].X, expected[i].Y, expected[i].Width, expected[i].Height}))
          << expected[i].ToString().toStdString();
    }
    EXPECT_EQ(printer.Seq(), CCMPageKind(kind).EditorCount);
  }
}

TEST(EBookReport, PrintsValuesInTheirCellsAndTheNoteAboveTheTitle) {
  data::TClientDataSet page;
  data::TFieldDef def;
  def.Name = QStringLiteral("CCMPAGENOTE");
  def.DataType = data::TFieldType::ftString;
  def.Size = 30;
  page.FieldDefs().append(def);
  page.CreateDataSet();
  page.Append();
  page.FieldByName(QStringLiteral("CCMPAGENOTE"))->SetAsString(U("一樓-辦公室"));
  page.Post();

  TEBookRepControler c(QStringLiteral("1=甲種\r\n2=○\r\n5=Y\r\n"));
  c.LoadEBook(GetCCMBookClass(7).Create(nullptr, &page, nullptr));
  ASSERT_FALSE(c.Cells().empty());
  const TEBookPrintCell& first = c.Cells().front();
  EXPECT_EQ(first.Element, TEBookElement::LabelText);
  EXPECT_EQ(first.Text, U("      一樓-辦公室"));
  std::map<int, QString> printed;
  int glyphs = 0;
  for (const TEBookPrintCell& cell : c.Cells()) {
    if (cell.Seq > 0 && cell.Element != TEBookElement::CheckBox) printed[cell.Seq] = cell.Text;
    if (cell.Element == TEBookElement::CheckBox && cell.Seq > 0) {
      ++glyphs;
      EXPECT_EQ(cell.Text, cell.Seq == 5 ? U("■") : U("□")) << cell.Seq;
    }
  }
  EXPECT_EQ(printed[1], U("甲種"));
  EXPECT_GT(glyphs, 0);
  // without report mode there is no note (the viewer and the editor)
  TEBookRecordingControler viewer(QString(), TEBookPlaceMode::View);
  viewer.LoadEBook(GetCCMBookClass(7).Create(nullptr, &page, nullptr));
  for (const TEBookCall& call : viewer.Calls()) EXPECT_NE(call.Text, U("      一樓-辦公室"));
}

TEST(EBookReport, CutsThePageOnlyBetweenRowsAndPutsEveryCellOnOneBand) {
  for (const int kind : {1, 10, 19, 20}) {
    SCOPED_TRACE(kind);
    TEBookRepControler c(ValuesFor(kind).data);
    c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    const std::vector<int> cuts = c.CutLines();
    ASSERT_GT(cuts.size(), 5u);
    for (const int y : cuts)
      for (const TEBookPrintCell& cell : c.Cells())
        EXPECT_FALSE(cell.Rect.Top < y && cell.Rect.Top + cell.Rect.Height > y)
            << "line " << y << " cuts " << cell.Text.toStdString();

    report::Report rep;
    auto* page = new report::ReportPage(&rep);
    c.AddToReportPage(page, 10);
    int views = 0;
    double top = -1;
    for (report::Band* b : page->bands()) {
      EXPECT_GT(b->top(), top);  // in the page's order
      top = b->top();
      for (report::View* v : b->views()) {
        ++views;
        EXPECT_GE(v->top(), 0);
        EXPECT_LE(v->top() + v->height(), b->height() + 1e-9);
      }
    }
    int printable = 0;
    for (const TEBookPrintCell& cell : c.Cells())
      if (!cell.Text.isEmpty() || cell.Bordered || cell.Underlined || cell.Shaded) ++printable;
    EXPECT_EQ(views, printable);
  }
}

// A title, a section heading or a row of column captions (a stretch of the page between two
// rows without an editor) is never the last thing on a sheet while the rows under it could go
// with it. For every page kind and every such stretch, a sheet just tall enough to end right
// under it: a filler above the page leaves room for it alone, not for the row under it. The
// stretch must go to the next sheet with that row; the filler is taller than any stretch a
// page keeps together, so the two always fit on a sheet.
TEST(EBookReport, NoStretchWithoutAnEditorEndsASheetThatTheRowUnderItDoesNotFit) {
  constexpr int kFiller = 1200;  // pixels
  int stretches = 0;
  for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
    if (!HasCCMPageDescription(kind)) continue;
    SCOPED_TRACE(kind);
    TEBookRepControler c(ValuesFor(kind).data);
    c.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    const std::vector<TEBookPrintCell> cells = c.PrintedCells();
    // The lines between rows: the top of a cell that no cell reaches across, and the bottom.
    std::vector<int> lines;
    int bottom = 0;
    for (const TEBookPrintCell& cell : cells) {
      bottom = std::max(bottom, cell.Rect.Top + cell.Rect.Height);
      const int y = cell.Rect.Top;
      const bool across = std::any_of(cells.begin(), cells.end(), [y](const TEBookPrintCell& o) {
        return o.Rect.Top < y && o.Rect.Top + o.Rect.Height > y;
      });
      if (!across) lines.push_back(y);
    }
    lines.push_back(bottom);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (size_t i = 0; i + 2 < lines.size(); ++i) {  // stretches with rows under them
      const int y0 = lines[i], y1 = lines[i + 1];
      const bool editor = std::any_of(cells.begin(), cells.end(), [y0, y1](const TEBookPrintCell& cell) {
        return cell.Seq > 0 && cell.Rect.Top >= y0 && cell.Rect.Top < y1;
      });
      if (editor) continue;
      ++stretches;
      report::Report rep;
      auto* page = new report::ReportPage(&rep);
      page->setMargins(0, 0, 0, 0);
      page->setCustomPaper(report::unitsToMm(800), report::unitsToMm(kFiller + y1 + 1));
      auto* filler = new report::Band(report::BandKind::Data, page);
      filler->setRowCount(1);
      filler->setHeight(kFiller);
      auto* text = new report::MemoView(filler);
      text->setHeight(kFiller);
      text->setWidth(100);
      text->setText(QStringLiteral("filler"));
      c.AddToReportPage(page, 0);
      const std::shared_ptr<const report::PreparedReport> prepared = rep.prepare();
      ASSERT_GE(prepared->pageCount(), 2);
      // Which rows the first sheet holds, told by where their boxes start, not where they end
      // (a caption's box is as high as its text, which may end well above its row's line): the
      // page prints under the filler as it lies, so anything of the stretch or below it left
      // on the first sheet starts at or under the stretch's top line, while everything above
      // the stretch starts above that line.
      double lowestTop = 0;
      for (const report::PageItem& it : prepared->pages.front().items) lowestTop = std::max(lowestTop, it.rect.top());
      EXPECT_LT(lowestTop, report::unitsToMm(kFiller + y0 - 0.5))
          << "the first sheet ends with the stretch from " << y0 << " to " << y1 << " px";
    }
  }
  EXPECT_GT(stretches, 2 * CCMPageKindCount);
}

TEST(EBookReport, ALongTextPrintsSmallerButWhole) {
  const report::FontSpec font = EBookPrintFont(TEBookFont());
  struct Case {
    const char* name;
    QString text;
    int width, height;  // pixels
    bool wrap;
    double atMost, atLeast;
  };
  const Case cases[] = {
      {"a judgment fits at its size", U("○"), 45, 25, true, 12, 12},
      {"twelve digits in a judgment's cell", U("123456789012"), 45, 25, true, 11, 6},
      {"a caption on two lines of a two-row cell", U("檢修設\n備名稱"), 80, 50, true, 12, 12},
      {"the same caption in one row", U("檢修設\n備名稱"), 80, 25, true, 8, 6},
      {"more than any size holds", QString(400, QLatin1Char('W')), 45, 25, true, 6, 6},
      {"a value in a narrow two-row cell shrinks rather than break", U("Q121"), 35, 50, true, 11, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double w = report::unitsToMm(c.width), h = report::unitsToMm(c.height);
    const double points = EBookFitPoints(c.text, font, w, h, c.wrap);
    EXPECT_LE(points, c.atMost);
    EXPECT_GE(points, c.atLeast);
    if (points > kEBookMinPrintPoints) {
      report::FontSpec s = font;
      s.size = points;
      const report::TextMetrics& m = report::metricsFor(s);
      EXPECT_TRUE(report::textFits(m, m.breakLines(c.text, w, report::Wrap::WordsOrAnywhere), QRectF(0, 0, w, h)));
    }
  }
}

TEST(EBookReport, AValueThatHoldsAtNoSizeGrowsItsRowAndKeepsTheGrid) {
  // Page 47: 23 lines of five texts 135 wide. A value of 300 characters in line 2, column 2
  // (editor 7) holds at no size in one row: line 2 grows, its five cells alike, and every
  // line below moves down by as much.
  const QString longText = QString(300, QChar(u'檢'));
  TEBookRepControler plain;
  plain.LoadEBook(GetCCMBookClass(47).Create(nullptr, nullptr, nullptr));
  TEBookRepControler grown(QStringLiteral("7=%1\r\n3=短\r\n").arg(longText));
  grown.LoadEBook(GetCCMBookClass(47).Create(nullptr, nullptr, nullptr));
  auto bySeq = [](const std::vector<TEBookPrintCell>& cells) {
    std::map<int, TEBookPrintCell> out;
    for (const TEBookPrintCell& c : cells)
      if (c.Seq > 0) out[c.Seq] = c;
    return out;
  };
  const auto before = bySeq(plain.PrintedCells());
  const auto after = bySeq(grown.PrintedCells());
  EXPECT_EQ(grown.Cells().size(), plain.Cells().size());
  const int growth = after.at(7).Rect.Height - before.at(7).Rect.Height;
  EXPECT_GT(growth, 25);
  // at the smallest size, the value needs the whole of its grown cell
  report::FontSpec smallest = EBookPrintFont(TEBookFont());
  smallest.size = kEBookMinPrintPoints;
  EXPECT_EQ(after.at(7).Points, kEBookMinPrintPoints);
  EXPECT_LE(report::mmToUnits(EBookTextHeight(longText, smallest, report::unitsToMm(135), true)),
            after.at(7).Rect.Height);
  EXPECT_EQ(after.at(3).Points, 12);  // a short value elsewhere keeps its size
  for (int seq = 1; seq <= 115; ++seq) {
    SCOPED_TRACE(seq);
    const TEBookRect& b = before.at(seq).Rect;
    const TEBookRect& a = after.at(seq).Rect;
    EXPECT_EQ(a.Left, b.Left);
    EXPECT_EQ(a.Width, b.Width);
    if (seq <= 5) {
      EXPECT_EQ(a, b);
    } else if (seq <= 10) {
      EXPECT_EQ(a.Top, b.Top);
      EXPECT_EQ(a.Height, b.Height + growth);
    } else {
      EXPECT_EQ(a.Top, b.Top + growth);
      EXPECT_EQ(a.Height, b.Height);
    }
  }
  EXPECT_EQ(grown.Bottom(), plain.Bottom() + growth);
}

TEST(EBookReport, AValueTooLongForASheetPrintsSmallerInARowAsTallAsASheetAllows) {
  // Page 46's count of 20 pixels holds two ideographs a line at the smallest size: 1000 of them
  // would make its row five sheets high. The row grows as far as a band of aTallest allows,
  // and the value prints smaller than the smallest size, but whole and inside its cell.
  const QString value = QString(1000, QChar(u'數'));
  TEBookRepControler c(QStringLiteral("2=%1\r\n").arg(value));
  c.LoadEBook(GetCCMBookClass(46).Create(nullptr, nullptr, nullptr));
  const int tallest = 900;
  const std::vector<int> cuts = c.CutLines(tallest);
  for (size_t i = 0; i + 1 < cuts.size(); ++i) EXPECT_LE(cuts[i + 1] - cuts[i], tallest) << cuts[i];
  for (const TEBookPrintCell& cell : c.PrintedCells(tallest)) {
    if (cell.Seq != 2) continue;
    EXPECT_LT(cell.Points, kEBookMinPrintPoints);
    EXPECT_GE(cell.Points, kEBookLeastPrintPoints);
    EXPECT_GT(cell.Rect.Height, tallest - 3 * 25);  // the rest of the band: the box's second row
    report::FontSpec font = EBookPrintFont(cell.Font);
    font.size = cell.Points;
    EXPECT_LE(report::mmToUnits(EBookTextHeight(value, font, report::unitsToMm(cell.Rect.Width), true)),
              cell.Rect.Height);
  }
}

// ---------------------------------------------------------------------------------------
// The documents

TEST(CCMReport, TheDeclarationHoldsEveryStoredValueOfEveryPage) {
  TCCMPrintCase c = SampleCCMPrintCase();
  std::map<int, PageValues> values;
  for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
    values[kind] = ValuesFor(kind);
    c.Pages.push_back({kind, CCMPageTitle(kind), NoteOf(kind), values[kind].data});
  }
  Pdf pdf;
  Render(pdf, c, TCCMDocumentKind::Declaration);
  if (HasFatalFailure()) return;

  // a blank book of the same pages gives the check boxes' empty glyphs of captions and boxes
  TCCMPrintCase blank = c;
  for (TCCMPrintPage& p : blank.Pages) p.Data.clear();
  Pdf empty;
  Render(empty, blank, TCCMDocumentKind::Declaration);
  if (HasFatalFailure()) return;

  // The sheets of page kind k: from the last sheet naming its note (the cover lists every
  // note first) up to the first sheet of the next page.
  auto ranges = [](const QStringList& sheets) {
    std::map<int, std::pair<int, int>> r;
    for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
      int at = -1;
      for (int i = 0; i < sheets.size(); ++i)
        if (HasToken(sheets[i], NoteOf(kind))) at = i;
      r[kind].first = at;
    }
    for (int kind = 1; kind <= CCMPageKindCount; ++kind)
      r[kind].second = kind < CCMPageKindCount ? r[kind + 1].first : static_cast<int>(sheets.size());
    return r;
  };
  const auto full = ranges(pdf.sheets);
  const auto bare = ranges(empty.sheets);
  auto textOf = [](const QStringList& sheets, std::pair<int, int> r) {
    return QStringList(sheets.mid(r.first, r.second - r.first)).join(QLatin1Char('\n'));
  };
  int tokens = 0;
  for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
    SCOPED_TRACE(kind);
    ASSERT_GT(full.at(kind).first, 0) << "the note of the page is printed on a sheet of its own";
    ASSERT_LT(full.at(kind).first, full.at(kind).second);
    const QString text = textOf(pdf.sheets, full.at(kind));
    for (const QString& t : values[kind].tokens) EXPECT_TRUE(HasToken(text, t)) << t.toStdString();
    tokens += int(values[kind].tokens.size());
    EXPECT_EQ(text.count(U("■")), values[kind].ticked);
    EXPECT_EQ(textOf(empty.sheets, bare.at(kind)).count(U("□")) - text.count(U("□")), values[kind].ticked);
  }
  EXPECT_GT(tokens, 5000);
}

// A value longer than its cell prints whole inside its cell: in every page kind's widest and
// narrowest text cells, pdftotext finds every character of the value within the cell's box on
// the printed sheet (text drawn past the box is cut off on paper, though the PDF still holds it).
TEST(CCMReport, ALongValuePrintsWholeInsideTheWidestAndNarrowestTextCellsOfEveryPage) {
  // 52 characters: ideographs, Latin letters and digits, no blank (a cell may break lines
  // anywhere, so the check reads the cell's text without line breaks).
  auto longValue = [](int kind, int seq) {
    return QStringLiteral("第%1頁第%2格三樓東側走廊滅火器設置位置被貨架遮蔽ABCDEF取用不易已移至樓梯間旁0123456789")
        .arg(kind, 2, 10, QLatin1Char('0'))
        .arg(seq, 3, 10, QLatin1Char('0'));
  };
  TCCMPrintCase c = SampleCCMPrintCase();
  std::vector<QString> values;
  for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
    TEBookRecordingControler rec(QString(), TEBookPlaceMode::View, &TEBookPrintMetrics::Instance());
    rec.LoadEBook(GetCCMBookClass(kind).Create(nullptr, nullptr, nullptr));
    const std::vector<TEBookCall> editors = rec.Editors();
    const TEBookCall* widest = nullptr;
    const TEBookCall* narrowest = nullptr;
    for (const TEBookCall& e : editors) {
      if (e.Kind != TEBookCallKind::FullEditText && e.Kind != TEBookCallKind::EditText &&
          e.Kind != TEBookCallKind::ButtonEdit)
        continue;
      if (!widest || e.Width > widest->Width) widest = &e;
      if (!narrowest || e.Width < narrowest->Width) narrowest = &e;
    }
    ASSERT_NE(widest, nullptr) << kind;
    QString data;
    for (const TEBookCall* e : {widest, narrowest}) {
      values.push_back(longValue(kind, e->Seq));
      data += QStringLiteral("%1=%2\r\n").arg(e->Seq).arg(values.back());
    }
    c.Pages.push_back({kind, CCMPageTitle(kind), QString(), data});
  }

  const std::unique_ptr<report::Report> rep = NewCCMDocument(c, TCCMDocumentKind::Declaration);
  const std::shared_ptr<const report::PreparedReport> prepared = rep->prepare();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("long.pdf"));
  ASSERT_TRUE(report::writePdf(*prepared, path, rep->title()));
  const QList<pdftools::Word> words = pdftools::words(path);
  ASSERT_FALSE(words.isEmpty());

  int checked = 0;
  for (const QString& value : values) {
    SCOPED_TRACE(value.left(8).toStdString());
    // where the document put the cell: the one text box that holds the value
    int page = -1;
    QRectF box;
    for (int n = 0; n < prepared->pageCount(); ++n)
      for (const report::PageItem& it : prepared->pages[static_cast<size_t>(n)].items)
        if (it.kind == report::PageItem::Kind::Text && it.text == value) {
          EXPECT_EQ(page, -1) << "printed twice";
          page = n + 1;
          box = it.rect;
        }
    ASSERT_GT(page, 0);
    // what pdftotext reads inside that box, line by line
    std::vector<pdftools::Word> inside;
    for (const pdftools::Word& w : words)
      if (w.page == page && box.contains(w.box.center())) inside.push_back(w);
    std::stable_sort(inside.begin(), inside.end(), [](const pdftools::Word& a, const pdftools::Word& b) {
      return a.box.center().y() < b.box.center().y() - 0.5 ||
             (std::abs(a.box.center().y() - b.box.center().y()) <= 0.5 && a.box.left() < b.box.left());
    });
    QString read;
    for (const pdftools::Word& w : inside) read += w.text;
    EXPECT_EQ(read.toStdString(), value.toStdString())
        << "in a cell of " << box.width() << " x " << box.height() << " mm on sheet " << page;
    ++checked;
  }
  EXPECT_EQ(checked, 2 * CCMPageKindCount);
}

// The headings of the check sections, the page titles and the column headers print on the same
// sheet as the first row under them: none is the last thing on a sheet. Every page kind is
// printed twice, the second time a row lower (a page note), so that the breaks fall elsewhere.
TEST(CCMReport, NoHeadingOrTitleIsLeftAloneAtTheFootOfASheet) {
  TCCMPrintCase c = SampleCCMPrintCase();
  QSet<QString> captions;  // the headings and titles, as printed
  for (const QString& h : {U("外    觀    檢    查"), U("性    能    檢    查"), U("綜    合    檢    查")})
    captions.insert(h);
  for (int kind = 1; kind <= CCMPageKindCount; ++kind) {
    captions.insert(CCMPageTitle(kind));
    c.Pages.push_back({kind, CCMPageTitle(kind), QString(), ValuesFor(kind).data});
    c.Pages.push_back({kind, CCMPageTitle(kind), NoteOf(kind), ValuesFor(kind).data});
  }
  const std::unique_ptr<report::Report> rep = NewCCMDocument(c, TCCMDocumentKind::Declaration);
  const std::shared_ptr<const report::PreparedReport> prepared = rep->prepare();
  int headings = 0;
  for (int n = 0; n < prepared->pageCount(); ++n) {
    const std::vector<report::PageItem>& items = prepared->pages[static_cast<size_t>(n)].items;
    double lowest = 0;  // the bottom of the lowest thing in the body (not the sheet's number)
    for (const report::PageItem& it : items)
      if (!it.pageMacros) lowest = std::max(lowest, it.rect.bottom());
    for (const report::PageItem& it : items) {
      // across the book's page (the cover's list of pages names the titles too)
      if (it.kind != report::PageItem::Kind::Text || !captions.contains(it.text) ||
          std::abs(it.rect.width() - report::unitsToMm(675)) > 0.5)
        continue;
      ++headings;
      EXPECT_LT(it.rect.bottom(), lowest - 1) << "sheet " << n + 1 << " ends with " << it.text.toStdString();
    }
  }
  EXPECT_GT(headings, 3 * CCMPageKindCount);
}

TEST(CCMReport, TheCoverHoldsTheCaseAndItsPages) {
  TCCMPrintCase c = SampleCCMPrintCase();
  c.Pages.push_back({1, U("滅火器檢查表"), U("一樓-辦公室"), QString()});
  c.Pages.push_back({10, U("火警自動警報設備檢查表"), U("二樓-走廊"), QString()});
  Pdf pdf;
  Render(pdf, c, TCCMDocumentKind::Declaration);
  if (HasFatalFailure()) return;
  const QString cover = pdf.sheets.first();
  for (const QString& s : {U("簡易三件式消防安全設備檢修申報書"), c.CCMID, U("王大明"), U("A123456789"),
                           U("澄岳市中正區博愛路14號"), U("澄岳商業大樓"), U("地上12層,地下2層"),
                           U("4521.5 平方公尺"), U("2024/03/01 至 2024/03/03"), U("中正分隊"), U("上半年"),
                           U("各項設備經檢修均符合規定。"), U("林聯絡 0911222333"), U("滅火器檢查表"),
                           U("一樓-辦公室"), U("火警自動警報設備檢查表")})
    EXPECT_TRUE(cover.contains(s)) << s.toStdString();
  EXPECT_FALSE(cover.contains(kCCMPreviewMark));
  // each page of the book starts a sheet of its own, under the cover; every sheet is numbered
  ASSERT_GE(pdf.pages, 3);
  EXPECT_TRUE(pdf.sheets[1].contains(U("一樓-辦公室")));
  int tenth = -1;
  for (int i = 0; i < pdf.pages; ++i) {
    EXPECT_TRUE(pdf.sheets[i].contains(U("第 %1 頁,共 %2 頁").arg(i + 1).arg(pdf.pages))) << i;
    if (i > 0 && pdf.sheets[i].contains(U("二樓-走廊"))) tenth = tenth < 0 ? i : tenth;
  }
  EXPECT_GT(tenth, 1);
  EXPECT_FALSE(pdf.sheets[tenth].contains(U("一樓-辦公室")));
}

// Where a holder looks for their case, under the title of the cover and of the receipt, stand
// the case's own number ("自定編號") and its site, as the case window lists them; the case key
// (a GUID) is left in small print only.
TEST(CCMReport, TheCoverAndTheReceiptShowTheCasesOwnNumberAndSiteAndTheKeyOnlyInSmallPrint) {
  TCCMPrintCase c = SampleCCMPrintCase();
  c.Fields.insert(QStringLiteral("USERCCMID"), U("A-077"));
  c.Fields.insert(QStringLiteral("ADATE"), U("2024/02/15 11:00"));
  c.Pages.push_back({1, U("滅火器檢查表"), U("一樓-辦公室"), ValuesFor(1).data});
  for (const TCCMDocumentKind kind : {TCCMDocumentKind::Declaration, TCCMDocumentKind::Receipt}) {
    SCOPED_TRACE(CCMDocumentTitle(kind).toStdString());
    Pdf pdf;
    Render(pdf, c, kind);
    if (HasFatalFailure()) return;
    // the lines under the title, as pdftotext reads them
    QStringList lines = pdf.sheets.first().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto title = std::find_if(lines.begin(), lines.end(),
                                    [&](const QString& l) { return l.contains(CCMDocumentTitle(kind)); });
    ASSERT_NE(title, lines.end());
    const QString under = QStringList(title + 1, std::min(title + 3, lines.end())).join(QLatin1Char('\n'));
    EXPECT_TRUE(under.contains(U("自定編號：A-077"))) << under.toStdString();
    EXPECT_TRUE(under.contains(U("場所名稱：澄岳商業大樓"))) << under.toStdString();

    const std::unique_ptr<report::Report> rep = NewCCMDocument(c, kind);
    const std::shared_ptr<const report::PreparedReport> prepared = rep->prepare();
    int keys = 0, numbers = 0;
    for (const report::PreparedPage& page : prepared->pages)
      for (const report::PageItem& it : page.items) {
        if (it.text.contains(c.CCMID)) {
          ++keys;
          EXPECT_LE(it.font.size, 9) << it.text.toStdString();
        }
        if (it.text.contains(U("A-077")) && it.font.size >= 12) ++numbers;
      }
    EXPECT_GE(keys, 1);  // still there, for the bureau
    EXPECT_GE(numbers, 1);  // in the size of the document's text
  }
}

TEST(CCMReport, ThePreviewSaysSoOnEverySheet) {
  TCCMPrintCase c = SampleCCMPrintCase();
  c.Pages.push_back({1, U("滅火器檢查表"), QString(), ValuesFor(1).data});
  Pdf pdf;
  Render(pdf, c, TCCMDocumentKind::Preview);
  if (HasFatalFailure()) return;
  ASSERT_GE(pdf.pages, 2);
  for (const QString& sheet : pdf.sheets) {
    EXPECT_TRUE(sheet.contains(kCCMPreviewMark));
    EXPECT_TRUE(sheet.contains(c.CCMID));
  }
}

TEST(CCMReport, APageWithoutADescriptionPrintsItsValueLines) {
  TCCMPrintCase c = SampleCCMPrintCase();
  c.Pages.push_back({99, U("未知的概要表"), U("地下室"), U("3=甲\r\n12=乙丙\r\n")});
  Pdf pdf;
  Render(pdf, c, TCCMDocumentKind::Declaration);
  if (HasFatalFailure()) return;
  const QString page = pdf.sheets.last();
  for (const QString& s : {U("未知的概要表"), U("地下室"), U("甲"), U("乙丙")})
    EXPECT_TRUE(page.contains(s)) << s.toStdString();
}

TEST(CCMReport, TheReceiptHoldsTheAcceptance) {
  TCCMPrintCase c = SampleCCMPrintCase();
  c.Fields.insert(QStringLiteral("CDATE"), U("2024/02/10 16:40"));
  c.Fields.insert(QStringLiteral("ADATE"), U("2024/02/15 11:00"));
  c.Fields.insert(QStringLiteral("IBRESULT"), U("符合規定"));
  c.Fields.insert(QStringLiteral("USERNAME"), U("李承辦"));
  c.Fields.insert(QStringLiteral("IBCOMPNAME"), U("澄安消防設備工程有限公司"));
  c.Pages.push_back({1, U("滅火器檢查表"), QString(), ValuesFor(1).data});
  Pdf pdf;
  Render(pdf, c, TCCMDocumentKind::Receipt);
  if (HasFatalFailure()) return;
  EXPECT_EQ(pdf.pages, 1);  // the pages of the book are not part of it
  for (const QString& s : {CCMDocumentTitle(TCCMDocumentKind::Receipt), c.CCMID, U("澄岳商業大樓"),
                           U("2024/02/10 16:40"), U("2024/02/15 11:00"), U("符合規定"), U("李承辦"),
                           U("澄安消防設備工程有限公司"), U("王大明")})
    EXPECT_TRUE(pdf.sheets.first().contains(s)) << s.toStdString();
  EXPECT_FALSE(pdf.sheets.first().contains(U("Q1")));
}

}  // namespace
