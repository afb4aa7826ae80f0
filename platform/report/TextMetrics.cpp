#include "platform/report/TextMetrics.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/report/Units.h"
#include "platform/ui/Fonts.h"

namespace report {

namespace {

double pxToMm(double px) { return px / kLayoutDotsPerMm; }

// The lines of a text as given, before wrapping.
QStringList paragraphs(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t.split(QLatin1Char('\n'));
}

QString chopTrailingBlanks(QString s) {
  int n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  s.truncate(n);
  return s;
}

}  // namespace

QFont layoutFont(const FontSpec& spec) {
  // The mapping of "標楷體" and "細明體" must be in force before the first font is looked up;
  // the program's application object has installed it already, a renderer without one
  // (the server, a test) installs it here.
  static const QString fontConfig = ui::installFontConfig();
  (void)fontConfig;
  QFont f(spec.family.isEmpty() ? QStringLiteral("Sans") : spec.family);
  const double points = spec.size > 0 ? spec.size : 10.0;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kLayoutDpi / 72.0))));
  f.setBold(spec.style & fsBold);
  f.setItalic(spec.style & fsItalic);
  f.setUnderline(spec.style & fsUnderline);
  f.setStrikeOut(spec.style & fsStrikeOut);
  // Outlines at their true advances: no hinting, so widths scale to every device.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

struct TextMetrics::Private {
  explicit Private(const QFont& f) : fm(f) {}
  QFontMetricsF fm;
};

TextMetrics::TextMetrics(const FontSpec& spec)
    : m_font(layoutFont(spec)), d(std::make_unique<Private>(m_font)) {
  m_em = pxToMm(m_font.pixelSize());
  const double asc = d->fm.ascent();
  const double desc = d->fm.descent();
  // The em square sits between the baseline's share of ascent and descent.
  m_baseline = (asc + desc) > 0 ? m_em * asc / (asc + desc) : m_em * 0.88;
}

TextMetrics::~TextMetrics() = default;

double TextMetrics::pitch() const { return m_em + unitsToMm(kLineSpacing); }

double TextMetrics::width(const QString& line) const { return pxToMm(d->fm.horizontalAdvance(line)); }

double TextMetrics::height(int lines) const {
  if (lines <= 0) return 0;
  return lines * m_em + (lines - 1) * unitsToMm(kLineSpacing);
}

QStringList TextMetrics::breakLines(const QString& text, double boxWidth, Wrap wrap) const {
  return breakLines(text, boxWidth, wrap, std::numeric_limits<int>::max());
}

namespace {

// A paragraph this short is measured whole to tell whether it needs breaking; a longer one is
// broken first, and measured whole only when it makes one line.
constexpr qsizetype kMeasuredWhole = 16;
// A longer paragraph is broken a part at a time, a part holding the characters of this many
// lines at most (at half an em each): Qt's layout of a line that breaks inside a word first
// looks for the word's end, so a word of many lines, broken whole, takes time by the square of
// its length; broken a few lines at a time it takes time by its length.
constexpr qsizetype kLinesInPart = 16;
// Of the lines of a part of a paragraph, those that end this close to the part's end may break
// otherwise in the whole paragraph (line breaking and shaping look a few characters ahead).
constexpr qsizetype kLookAhead = 32;

// The lines of a paragraph wider than its line, each as [start, length), up to `most` of them
// (all when the paragraph has no more), and whether one of them was left wider than the line.
// The paragraph is laid out a part of `part` characters at a time, each part starting where
// the last line taken ended; a part in which no line ends is made four times larger. Where
// `mayCut`, a line that reaches the end of a part and is wider than the line already (a word
// longer than a line) comes last, cut short: the paragraph does not fit whatever follows.
// Each part starts with a look at the stop flag.
struct Wrapped {
  std::vector<std::pair<qsizetype, qsizetype>> lines;
  bool wider = false;
  bool cut = false;
};
Wrapped wrapped(const QString& para, const QFont& font, double innerPx, Wrap wrap, qsizetype most, qsizetype part,
                bool mayCut, const StopFlag* stop) {
  QTextOption opt;
  opt.setWrapMode(wrap == Wrap::Words ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  Wrapped out;
  qsizetype from = 0;
  while (from < para.size() && qsizetype(out.lines.size()) < most) {
    checkStop(stop);
    qsizetype size = std::min(part, para.size() - from);
    const bool last = from + size >= para.size();
    if (!last && para.at(from + size - 1).isHighSurrogate()) ++size;  // a character is not split
    QTextLayout tl(from == 0 && last ? para : para.mid(from, size), font);
    tl.setTextOption(opt);
    tl.setCacheEnabled(false);
    qsizetype taken = 0;
    tl.beginLayout();
    while (qsizetype(out.lines.size()) < most) {
      QTextLine line = tl.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(innerPx);
      const bool wider = line.naturalTextWidth() > line.width();
      // A line that reaches the end of a part may end otherwise in the whole paragraph.
      if (!last && line.textStart() + line.textLength() > size - kLookAhead) {
        out.cut = mayCut && wider;
        if (out.cut) out.lines.emplace_back(from + line.textStart(), line.textLength());
        break;
      }
      out.lines.emplace_back(from + line.textStart(), line.textLength());
      out.wider = out.wider || wider;
      ++taken;
    }
    tl.endLayout();
    if (last || out.cut) {
      out.wider = out.wider || out.cut;
      break;
    }
    if (taken == 0) part *= 4;
    else from = out.lines.back().first + out.lines.back().second;
  }
  return out;
}

}  // namespace

QStringList TextMetrics::breakLines(const QString& text, double boxWidth, Wrap wrap, int most, bool* over,
                                    const StopFlag* stop) const {
  QStringList out;
  if (over) *over = wrap == Wrap::None;
  const bool all = most == std::numeric_limits<int>::max();
  const qsizetype wanted = all ? most : qsizetype(most) + 1;
  const double inner = boxWidth - 2 * textGapX();
  const double innerPx = std::max(0.0, inner) * kLayoutDotsPerMm;
  // The characters of a line at half an em each.
  const qsizetype perLine = qsizetype(std::ceil(innerPx / std::max(1, m_font.pixelSize()) * 2)) + 1;
  for (const QString& para : paragraphs(text)) {
    if (out.size() >= wanted) break;
    checkStop(stop);
    if (wrap == Wrap::None || para.isEmpty() || (para.size() <= kMeasuredWhole && width(para) <= inner)) {
      out << para;
      continue;
    }
    const qsizetype rest = wanted - out.size();
    const Wrapped w = wrapped(para, m_font, innerPx, wrap, rest,
                              kLookAhead + perLine * std::min(rest + 1, kLinesInPart), !all, stop);
    // A long paragraph in one line is one line as it is, measured whole as a short one is.
    if (para.size() > kMeasuredWhole && w.lines.size() == 1 && w.lines[0].second == para.size() &&
        width(para) <= inner) {
      out << para;
      continue;
    }
    if (over && w.wider) *over = true;
    for (const auto& [start, length] : w.lines) out << chopTrailingBlanks(para.mid(start, length));
    if (w.cut) break;
  }
  return out;
}

int TextMetrics::linesWithin(double boxHeight) const {
  const double pitchMm = pitch();
  const double guess = std::floor((boxHeight + pitchMm - m_em) / pitchMm);
  if (!(guess < double(std::numeric_limits<int>::max() - 1))) return std::numeric_limits<int>::max();
  int n = std::max(0, int(guess));
  while (n > 0 && height(n) > boxHeight) --n;
  while (height(n + 1) <= boxHeight) ++n;
  return n;
}

const TextMetrics& metricsFor(const FontSpec& spec) {
  // Per thread: a server may render on several threads at once.
  thread_local std::vector<std::pair<FontSpec, std::unique_ptr<TextMetrics>>> cache;
  for (const auto& e : cache)
    if (e.first == spec) return *e.second;
  // Bounded: a report that makes fonts without end does not keep them all.
  if (cache.size() >= 64) cache.erase(cache.begin());
  cache.emplace_back(spec, std::make_unique<TextMetrics>(spec));
  return *cache.back().second;
}

namespace {
constexpr double kFitSlack = 1e-6;
}  // namespace

bool textFits(const TextMetrics& m, const QStringList& lines, const QRectF& box, bool over) {
  if (m.height(static_cast<int>(lines.size())) > box.height() - 2 * textGapY() + kFitSlack) return false;
  if (!over) return true;
  const double inner = box.width() - 2 * textGapX() + kFitSlack;
  for (const QString& l : lines)
    if (m.width(l) > inner) return false;
  return true;
}

int linesWithin(const TextMetrics& m, const QRectF& box) {
  return m.linesWithin(box.height() - 2 * textGapY() + kFitSlack);
}

double textGapX() { return unitsToMm(kTextGapX); }
double textGapY() { return unitsToMm(kTextGapY); }

namespace {
const QRegularExpression& pageMacro() {
  static const QRegularExpression re(QStringLiteral("\\[(PAGE#|TotalPages#)\\]"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}
}  // namespace

bool hasPageMacros(const QString& text) {
  return text.contains(QLatin1Char('[')) && pageMacro().match(text).hasMatch();
}

bool hasTotalPagesMacro(const QString& text) {
  return text.contains(QStringLiteral("[TotalPages#]"), Qt::CaseInsensitive);
}

QString expandPageMacros(const QString& text, int page, int total) {
  if (!text.contains(QLatin1Char('['))) return text;
  QString out;
  int last = 0;
  auto it = pageMacro().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    const bool isPage = m.captured(1).compare(QStringLiteral("PAGE#"), Qt::CaseInsensitive) == 0;
    out += QString::number(isPage ? page : total);
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

}  // namespace report
