/*
 * Reads a PDF back through poppler's command-line tools and turns their output into Qt values:
 * plain text, word boxes, font lines, info values, an image count and a rendered page. Every
 * reader goes through one runner that starts the tool and returns its standard output. A failed,
 * crashed or timed-out tool gives an empty result rather than an error. Word boxes are converted
 * from points to millimetres so that tests can compare them with layout numbers.
 */
#include "tests/platform/report/PdfTools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pdftools {

namespace {

// Waits up to 60 seconds. A timeout, a crash or a nonzero exit code all give an empty string, so
// each caller sees failure only as missing output.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// There are 72 points and 25.4 mm to an inch, so 72 pt becomes 25.4 mm and a 595.28 pt A4 width
// becomes about 210 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// Undoes the escaping in pdftotext's bbox output. "&amp;" goes last so that an escaped "&amp;lt;"
// ends as the literal "&lt;" and not as "<".
QString unescape(QString s) {
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return s;
}

}  // namespace

QString text(const QString& pdf, bool layout) {
  QStringList args;
  if (layout) args << QStringLiteral("-layout");
  args << pdf << QStringLiteral("-");
  return run(QStringLiteral("pdftotext"), args);
}

QList<Word> words(const QString& pdf) {
  // With -bbox, pdftotext writes XHTML with one word element per line, and this parser relies on
  // that layout.
  const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  static const QRegularExpression pageRe(QStringLiteral("<page "));
  static const QRegularExpression wordRe(
      QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  QList<Word> out;
  int page = 0;
  for (const QString& line : html.split(QLatin1Char('\n'))) {
    // The counter rises at each page element, so the first page's words get 1; a word seen before
    // any page element would keep 0.
    if (line.contains(pageRe)) ++page;
    const QRegularExpressionMatch m = wordRe.match(line);
    if (!m.hasMatch()) continue;
    Word w;
    w.page = page;
    w.text = unescape(m.captured(5));
    // The captures are in points from the page's top-left corner; each one is scaled to
    // millimetres.
    const double x0 = m.captured(1).toDouble() * kMmPerPoint;
    const double y0 = m.captured(2).toDouble() * kMmPerPoint;
    const double x1 = m.captured(3).toDouble() * kMmPerPoint;
    const double y1 = m.captured(4).toDouble() * kMmPerPoint;
    w.box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    out << w;
  }
  return out;
}

// The test is a substring match, so searching "12" also returns a word "112"; the input order is
// kept.
QList<Word> find(const QList<Word>& words, const QString& text) {
  QList<Word> out;
  for (const Word& w : words)
    if (w.text.contains(text)) out << w;
  return out;
}

QStringList fonts(const QString& pdf) {
  // Blank lines are skipped. A failed run gives an empty list, and mid(2) of that stays empty.
  QStringList lines = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The two heading lines go.
  return lines.mid(2);
}

QString info(const QString& pdf, const QString& key, int page) {
  QStringList args;
  // A page above 0 limits pdfinfo to that page, and pdfinfo then prints numbered per-page keys
  // such as the page size.
  if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
  args << pdf;
  const QString out = run(QStringLiteral("pdfinfo"), args);
  for (const QString& line : out.split(QLatin1Char('\n'))) {
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    QString name = line.left(colon).trimmed();
    // "Page    1 size" when a page is named.
    name.replace(QRegularExpression(QStringLiteral("\\s+\\d+\\s+")), QStringLiteral(" "));
    // The key is compared after the page number has been squeezed out, so "Page size" matches
    // either form.
    if (name == key) return line.mid(colon + 1).trimmed();
  }
  return QString();
}

int imageCount(const QString& pdf) {
  // Two heading lines, then one line a picture.
  const QStringList lines =
      run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Fewer than two lines, which includes a failed run, gives -1, so a failure is not mistaken for
  // a document with no pictures.
  return lines.size() < 2 ? -1 : static_cast<int>(lines.size()) - 2;
}

QImage render(const QString& pdf, int page, int dpi) {
  // QImage reads the file as it is built, before the temporary folder is removed at scope exit. If
  // pdftoppm fails, no file exists and the image is null.
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("page"));
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                   QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                   QString::number(page), QStringLiteral("-singlefile"), pdf, base});
  return QImage(base + QStringLiteral(".png"));
}

}  // namespace pdftools
