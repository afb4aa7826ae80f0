/*
 * Turns memo, picture and line views into page items each time their band prints. Each piece
 * starts from baseItem, which converts the view's rect from report units to millimetres, so every
 * later step works in millimetres, as the context's band width does. A memo breaks its text with
 * the per-thread metrics of its font, applies automatic width and band alignment, and works out
 * the height it needs and whether its lines fit. Pictures are read by their file signature through
 * the picture layer and kept as deep-copied QImages.
 */
#include "platform/report/View.h"

#include <QFile>

#include <algorithm>
#include <limits>

#include "platform/report/Band.h"
#include "platform/report/DataSet.h"
#include "platform/report/ReportPage.h"
#include "platform/report/Units.h"
#include "platform/image/Picture.h"

namespace report {

namespace {
// All four values share one factor: 37.7953 units become 10 mm.
QRectF toMm(const QRectF& units) {
  return QRectF(unitsToMm(units.left()), unitsToMm(units.top()), unitsToMm(units.width()),
                unitsToMm(units.height()));
}
}  // namespace

View::View(Band* band) : QObject(band) {}

// The band passed to the constructor is the QObject parent, read back here.
Band* View::band() const { return static_cast<Band*>(parent()); }

PageItem View::baseItem(PageItem::Kind kind) const {
  PageItem it;
  it.kind = kind;
  it.name = objectName();
  it.rect = toMm(m_rect);
  it.frame = m_frame;
  it.fill = m_fill;
  return it;
}

// --- memo ---------------------------------------------------------------------------------

MemoView::MemoView(Band* band) : View(band) {
  // A memo starts with the font of its page.
  if (band && band->page()) m_font = band->page()->font();
}

void MemoView::applyStyle(const Style& style) {
  m_style = style.name;
  m_font = style.font;
  setFrame(style.frame);
  setFill(style.fill);
}

void MemoView::setDataSet(DataSet* ds) { m_dataSet = ds; }

QString MemoView::displayText() const {
  // A memo bound to a field with no data set (or one already deleted, which the QPointer reads as
  // null) shows empty text.
  if (!m_dataField.isEmpty()) return m_dataSet ? m_dataSet->FieldText(m_dataField) : QString();
  return m_text;
}

ViewPiece MemoView::piece(PrintContext& ctx) const {
  ViewPiece pc;
  pc.stretch = stretchMode();
  PageItem& it = pc.item;
  it = baseItem(PageItem::Kind::Text);
  it.font = m_font;
  it.hAlign = m_hAlign;
  it.vAlign = m_vAlign;
  // Automatic width never wraps, so the box can widen to its longest line; otherwise word break
  // picks breaking inside words.
  it.wrap = !m_wordWrap || m_autoWidth ? Wrap::None
                                      : (m_wordBreak ? Wrap::WordsOrAnywhere : Wrap::Words);
  it.text = displayText();
  // it.text keeps its macros; only the measured copy below is expanded.
  it.pageMacros = m_expressions && hasPageMacros(it.text);

  QString measured = it.text;
  if (it.pageMacros) {
    // The first pass does not know the page count yet: it measures with this page's number.
    const int total = ctx.totalPages > 0 ? ctx.totalPages : ctx.page;
    measured = expandPageMacros(it.text, ctx.page, total);
    const Band* b = band();
    // The flag is raised only where the page count can change a height: a stretched band, a memo
    // that grows with its content, and wrapped lines whose breaks can move with the digits.
    if (ctx.totalUsed && hasTotalPagesMacro(it.text) && b && b->stretched() &&
        stretchMode() == smActualHeight && it.wrap != Wrap::None)
      *ctx.totalUsed = true;
  }

  const TextMetrics& m = metricsFor(m_font);
  bool over = true;
  it.lines = m.breakLines(measured, it.rect.width(), it.wrap, std::numeric_limits<int>::max(), &over, ctx.stop);
  if (m_autoWidth) {
    double w = 0;
    for (const QString& l : it.lines) w = std::max(w, m.width(l));
    it.rect.setWidth(w + 2 * textGapX());
    it.autoWidth = true;
  }
  switch (align()) {
    case baNone: break;
    case baLeft: it.rect.moveLeft(0); break;
    case baRight: it.rect.moveRight(ctx.bandWidth); break;
    case baCenter:
      it.rect.moveLeft((ctx.bandWidth - it.rect.width()) / 2);
      it.centreLeft = 0;
      it.centreWidth = ctx.bandWidth;
      break;
    // The memo then spans the whole band, whatever its own width.
    case baWidth:
      it.rect.setLeft(0);
      it.rect.setWidth(ctx.bandWidth);
      break;
  }
  // A text of empty lines only needs no height.
  const bool any = std::any_of(it.lines.cbegin(), it.lines.cend(),
                               [](const QString& l) { return !l.isEmpty(); });
  // Three lines need 3 em + 2 spacings (about 0.529 mm each) + 2 top and bottom gaps (about 0.265
  // mm each).
  pc.needed = any ? m.height(static_cast<int>(it.lines.size())) + 2 * textGapY() : 0;
  // A memo given no height is as tall as its text.
  if (height() <= 0) it.rect.setHeight(pc.needed);
  // This runs after alignment and automatic height. With over false, the lines are not measured
  // again.
  it.fits = textFits(m, it.lines, it.rect, over);
  return pc;
}

// --- picture ------------------------------------------------------------------------------

PictureView::PictureView(Band* band) : View(band) {}

namespace {

// The kind of a picture file by its first bytes.
bool kindOf(const QByteArray& b, image::Kind* kind) {
  // The TIFF big-endian signature is built with an explicit length, since it holds a NUL byte that
  // would end a plain literal.
  if (b.startsWith("\x89PNG\r\n\x1a\n")) *kind = image::Kind::Png;
  else if (b.startsWith("\xff\xd8\xff")) *kind = image::Kind::Jpeg;
  else if (b.startsWith("II*") || b.startsWith(QByteArray("MM\0*", 4))) *kind = image::Kind::Tiff;
  else if (b.startsWith("BM")) *kind = image::Kind::Bitmap;
  else return false;
  return true;
}

// A decoded picture as Qt paints it (a deep copy: the decoder's buffer goes).
QImage toQImage(const image::Image& src) {
  // Gray with alpha is made opaque first, because it maps to Grayscale8, which has no alpha.
  const image::Image img = src.format == image::PixelFormat::GrayAlpha ? image::opaque(src) : src;
  QImage::Format format = QImage::Format_RGB888;
  switch (img.format) {
    case image::PixelFormat::Gray: format = QImage::Format_Grayscale8; break;
    case image::PixelFormat::Rgb: format = QImage::Format_RGB888; break;
    case image::PixelFormat::Rgba: format = QImage::Format_RGBA8888; break;
    case image::PixelFormat::Indexed: format = QImage::Format_Indexed8; break;
    case image::PixelFormat::GrayAlpha: format = QImage::Format_Grayscale8; break;  // made opaque above
  }
  // The QImage only wraps img's pixel buffer with its row stride. The copy at the end outlives the
  // local img.
  QImage view(img.pixels.data(), img.width, img.height, static_cast<qsizetype>(img.rowBytes()), format);
  if (img.format == image::PixelFormat::Indexed) {
    QList<QRgb> table;
    for (const image::Color& c : img.palette) table << qRgb(c.r, c.g, c.b);
    view.setColorTable(table);
  }
  return view.copy();
}

}  // namespace

QImage decodePicture(const QByteArray& bytes) {
  // Decoded by the program's picture layer, which refuses damaged and oversized files with an
  // error instead of crashing or taking the memory they announce.
  image::Kind kind;
  // An unknown signature returns before kind, left unset, is used.
  if (!kindOf(bytes, &kind)) return QImage();
  try {
    return toQImage(image::decode(kind, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                  static_cast<size_t>(bytes.size())));
  } catch (const image::ImageError&) {
    // Only ImageError is caught; other exceptions pass to the caller.
    return QImage();
  }
}

bool PictureView::loadFromData(const QByteArray& bytes) {
  m_image = decodePicture(bytes);
  return !m_image.isNull();
}

bool PictureView::loadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    // A failed open also drops the previous picture.
    m_image = QImage();
    return false;
  }
  return loadFromData(file.readAll());
}

ViewPiece PictureView::piece(PrintContext&) const {
  ViewPiece pc;
  // A picture has no content height to grow to, so actual-height stretching becomes no stretching.
  pc.stretch = stretchMode() == smMaxHeight ? smMaxHeight : smDontStretch;
  pc.item = baseItem(PageItem::Kind::Picture);
  pc.item.image = m_image;
  pc.item.stretched = m_stretched;
  pc.item.keepAspect = m_keepAspect;
  pc.item.center = m_center;
  pc.needed = pc.item.rect.height();
  return pc;
}

// --- line ---------------------------------------------------------------------------------

LineView::LineView(Band* band) : View(band) {
  Frame f;
  // No sides are drawn; the frame is kept for its width and colour.
  f.sides = 0;
  setFrame(f);
}

ViewPiece LineView::piece(PrintContext&) const {
  ViewPiece pc;
  pc.item = baseItem(PageItem::Kind::Line);
  pc.needed = pc.item.rect.height();
  return pc;
}

}  // namespace report
