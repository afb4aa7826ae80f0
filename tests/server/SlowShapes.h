#pragma once
// The largest inspection cases the server prints, in the shapes slowest to render, for the tests
// of a render given up: each renders for seconds when nothing stops it, most of them in one
// long step (fitting a page's cells, breaking a long text into lines, laying out or painting a
// sheet) inside which a render given up must stop all the same.
#include "inspection/uCCMKinds.h"
#include "inspection/uCCMReport.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <vector>

namespace slowshapes {

// n ideographs drawn at random from U+4E00..U+9FA5, the same on every run: text of thousands of
// different glyphs, the slowest to lay out and to draw into a PDF (each glyph is looked up
// among those the PDF's font holds already).
inline QString variedIdeographs(qsizetype n, quint32 seed) {
  QRandomGenerator g(seed);
  QString s(n, Qt::Uninitialized);
  for (QChar& c : s) c = QChar(char16_t(0x4E00 + g.bounded(0x9FA5 - 0x4E00 + 1)));
  return s;
}

// Four such ideographs and a comma, over and over: a memo's value whose every comma starts a
// line, some 380,000 short lines in 1.9 million characters.
inline QString shortLines(qsizetype n, quint32 seed) {
  QString s = variedIdeographs(n, seed);
  for (qsizetype i = 4; i < n; i += 5) s[i] = QLatin1Char(',');
  return s;
}

// Letters, with a blank after every `word` of them (none when 0).
inline QString letters(qsizetype n, int word) {
  QString s(n, QLatin1Char('a'));
  if (word > 0)
    for (qsizetype i = word; i < n; i += word + 1) s[i] = QLatin1Char(' ');
  return s;
}

// A page of the case: its kind and its stored values.
struct Page {
  int kind;
  QString data;
};

// A page of a kind of many editors with each of its first `values` values of this text: kind 26
// has the most (551, 500 of them in cells 25 pixels wide), kind 33 the next most (512, in cells
// 40 pixels wide, which take longest to fit a long text into).
inline Page manyCells(int values, const QString& value, int kind = 26) {
  QStringList lines;
  for (int k = 1; k <= values; ++k) lines << QStringLiteral("%1=").arg(k) + value;
  return {kind, lines.join(QStringLiteral("\r\n"))};
}

constexpr int kMemo = 257;  // the memo of page kind 1, across the page

struct Case {
  std::vector<Page> pages;
  QString method;  // the case's description, which the cover prints
};

// A shape of the largest document, and the seconds it renders when nothing stops it (rendered
// in-process on an idle machine; less than the time limit's default). Where the time goes is
// said for each.
struct Shape {
  const char* name;  // of a test
  const char* what;
  Case (*make)();
};
inline const Shape kShapes[] = {
    {"OneValueOfVariedIdeographs",
     "one shown value of 1.9 million ideographs drawn at random (9.5 s: its cell fitted 0.5 s, its "
     "lines broken 1.3 s, its sheet painted with the lines it cuts off 5.6 s)",
     [] { return Case{{{1, QStringLiteral("%1=").arg(kMemo) + variedIdeographs(1'900'000, 1)}}, {}}; }},
    {"OneValueOfShortLines",
     "one shown value of 380,000 short lines (11.8 s: its lines broken 3.2 s, its sheet painted 5.6 s)",
     [] { return Case{{{1, QStringLiteral("%1=").arg(kMemo) + shortLines(1'900'000, 2)}}, {}}; }},
    {"TheCaseDescription",
     "the case's description on the cover, 1.9 million ideographs drawn at random (9.2 s: its "
     "lines broken 1.4 s, the cover's second sheet painted 5.9 s)",
     [] { return Case{{{1, QString()}}, variedIdeographs(1'900'000, 3)}; }},
    {"APageOfManyCells",
     "one page of 512 values of 3,670 ideographs drawn at random (7.2 s: its cells fitted 2.9 s, "
     "its 41 sheets laid out 1.4 s and painted 2.6 s)",
     [] { return Case{{manyCells(512, variedIdeographs(3670, 4), 33)}, {}}; }},
    {"ManyPagesOfManyCells",
     "11 pages of 551 values of 300 ideographs drawn at random (8 s: each page's cells fitted "
     "0.4 s, 300 sheets laid out 1.4 s and painted 2.3 s)",
     [] { return Case{std::vector<Page>(11, manyCells(551, variedIdeographs(300, 5))), {}}; }},
    {"WordsLongerThanTheirCells",
     "10 pages of 300 values of 600 letters without a blank (5.2 s: each page's cells fitted 0.33 s)",
     [] { return Case{std::vector<Page>(10, manyCells(300, letters(600, 0))), {}}; }},
    {"WordsOfSevenLetters",
     "10 pages of 300 values of 600 letters in words of seven (4 s: each page's cells fitted 0.26 s)",
     [] { return Case{std::vector<Page>(10, manyCells(300, letters(600, 7))), {}}; }},
};

// The case as its document prints it: pages of these kinds with their catalogue's names and
// these values; of its fields, the description.
inline TCCMPrintCase printCase(const Case& c, const QString& key) {
  TCCMPrintCase p;
  p.CCMID = key;
  if (!c.method.isEmpty()) p.Fields.insert(QStringLiteral("FMETHOD"), c.method);
  for (const Page& page : c.pages) p.Pages.push_back({page.kind, CCMPageTitle(page.kind), QString(), page.data});
  return p;
}

}  // namespace slowshapes
