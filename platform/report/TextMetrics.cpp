#include "platform/report/TextMetrics.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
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
  QStringList out;
  const double inner = boxWidth - 2 * textGapX();
  for (const QString& para : paragraphs(text)) {
    if (wrap == Wrap::None || para.isEmpty() || width(para) <= inner) {
      out << para;
      continue;
    }
    QTextLayout tl(para, m_font);
    QTextOption opt;
    opt.setWrapMode(wrap == Wrap::Words ? QTextOption::WordWrap
                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(opt);
    tl.setCacheEnabled(false);
    const double innerPx = std::max(0.0, inner) * kLayoutDotsPerMm;
    tl.beginLayout();
    for (;;) {
      QTextLine line = tl.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(innerPx);
      out << chopTrailingBlanks(para.mid(line.textStart(), line.textLength()));
    }
    tl.endLayout();
  }
  return out;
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

bool textFits(const TextMetrics& m, const QStringList& lines, const QRectF& box) {
  constexpr double kSlack = 1e-6;
  if (m.height(static_cast<int>(lines.size())) > box.height() - 2 * textGapY() + kSlack) return false;
  const double inner = box.width() - 2 * textGapX() + kSlack;
  for (const QString& l : lines)
    if (m.width(l) > inner) return false;
  return true;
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
