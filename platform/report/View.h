#pragma once
// Views: the things placed on a band. Positions and sizes are report units from the band's
// top-left corner. A view does not paint; each time its band prints, it gives the layout a
// page item (its content for the current record and page) and the height that content
// needs, and the layout places the item on the page.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include "platform/report/DataSet.h"
#include "platform/report/PageItem.h"
#include "platform/report/Stop.h"
#include "platform/report/Style.h"

namespace report {

class Band;

enum StretchMode {
  smDontStretch,   // keeps its height; what does not fit is cut off at its edge
  smActualHeight,  // grows to hold its content (never shrinks below its own height)
  smMaxHeight,     // reaches down to the bottom of its band once the band has stretched
};

// Placement of a view on its band's width, applied when the band prints.
enum ViewAlign { baNone, baLeft, baRight, baCenter, baWidth };

// What the layout tells a view when its band prints.
struct PrintContext {
  int page = 1;            // number of the page being filled
  int totalPages = 0;      // the page count, or the best guess of a first pass
  double bandWidth = 0;    // mm
  bool* totalUsed = nullptr;  // set when the page count changed a measured height
  // The report's stop flag (Stop.h): a view whose content takes long to measure (a text of many
  // lines) raises Stopped once it is set.
  const StopFlag* stop = nullptr;
};

// A view's item for one printing, and the height its content needs.
struct ViewPiece {
  PageItem item;  // rect: mm from the band's top-left corner
  double needed = 0;  // mm
  StretchMode stretch = smDontStretch;
};

class View : public QObject {
 public:
  explicit View(Band* band);
  Band* band() const;

  double left() const { return m_rect.left(); }
  double top() const { return m_rect.top(); }
  double width() const { return m_rect.width(); }
  double height() const { return m_rect.height(); }
  void setLeft(double units) { m_rect.moveLeft(units); }
  void setTop(double units) { m_rect.moveTop(units); }
  void setWidth(double units) { m_rect.setWidth(units); }
  void setHeight(double units) { m_rect.setHeight(units); }
  QRectF bounds() const { return m_rect; }

  StretchMode stretchMode() const { return m_stretch; }
  void setStretchMode(StretchMode m) { m_stretch = m; }
  ViewAlign align() const { return m_align; }
  void setAlign(ViewAlign a) { m_align = a; }
  const Frame& frame() const { return m_frame; }
  void setFrame(const Frame& f) { m_frame = f; }
  QColor fill() const { return m_fill; }
  void setFill(const QColor& c) { m_fill = c; }

  virtual ViewPiece piece(PrintContext& ctx) const = 0;

 protected:
  // The item with what every view has: name, rect in mm, frame and fill.
  PageItem baseItem(PageItem::Kind kind) const;

 private:
  QRectF m_rect;  // report units
  StretchMode m_stretch = smDontStretch;
  ViewAlign m_align = baNone;
  Frame m_frame;
  QColor m_fill;
};

// A text box. Without a width it takes its longest line's (automatic width); without a height,
// its text's.
class MemoView : public View {
 public:
  explicit MemoView(Band* band);

  QString text() const { return m_text; }
  void setText(const QString& text) { m_text = text; }
  // Page macros in the text are filled in (on by default); off, brackets print as they are.
  bool allowExpressions() const { return m_expressions; }
  void setAllowExpressions(bool on) { m_expressions = on; }
  HAlign hAlign() const { return m_hAlign; }
  void setHAlign(HAlign a) { m_hAlign = a; }
  VAlign vAlign() const { return m_vAlign; }
  void setVAlign(VAlign a) { m_vAlign = a; }
  // The box takes the width of its longest line (and does not wrap).
  bool autoWidth() const { return m_autoWidth; }
  void setAutoWidth(bool on) { m_autoWidth = on; }
  bool wordWrap() const { return m_wordWrap; }
  void setWordWrap(bool on) { m_wordWrap = on; }
  // With word wrap: a word wider than the box breaks inside.
  bool wordBreak() const { return m_wordBreak; }
  void setWordBreak(bool on) { m_wordBreak = on; }
  const FontSpec& font() const { return m_font; }
  void setFont(const FontSpec& f) { m_font = f; }

  QString styleName() const { return m_style; }
  // Takes the style's name, font, frame and fill.
  void applyStyle(const Style& style);

  // A memo bound to a field shows the field's text for each record of the data set.
  DataSet* dataSet() const { return m_dataSet; }
  void setDataSet(DataSet* ds);
  QString dataField() const { return m_dataField; }
  void setDataField(const QString& field) { m_dataField = field; }
  // The text printed for the current record (before page macros).
  QString displayText() const;

  ViewPiece piece(PrintContext& ctx) const override;

 private:
  QString m_text;
  bool m_expressions = true;
  HAlign m_hAlign = haLeft;
  VAlign m_vAlign = vaTop;
  bool m_autoWidth = false;
  bool m_wordWrap = true;
  bool m_wordBreak = false;
  FontSpec m_font;
  QString m_style;
  QPointer<DataSet> m_dataSet;
  QString m_dataField;
};

class PictureView : public View {
 public:
  explicit PictureView(Band* band);

  const QImage& image() const { return m_image; }
  void setImage(const QImage& image) { m_image = image; }
  // The picture of the bytes (decodePicture); false, and no picture, when there is none.
  bool loadFromData(const QByteArray& bytes);
  bool loadFromFile(const QString& fileName);
  // Stretched: scaled into the box (keeping its proportions unless told otherwise);
  // otherwise one image pixel per report unit, cut off at the box's edges.
  bool stretched() const { return m_stretched; }
  void setStretched(bool on) { m_stretched = on; }
  bool keepAspectRatio() const { return m_keepAspect; }
  void setKeepAspectRatio(bool on) { m_keepAspect = on; }
  bool center() const { return m_center; }
  void setCenter(bool on) { m_center = on; }

  ViewPiece piece(PrintContext& ctx) const override;

 private:
  QImage m_image;
  bool m_stretched = false;
  bool m_keepAspect = true;
  bool m_center = false;
};

// A PNG, JPEG, TIFF or BMP file's picture; a null image when the bytes are not a picture the
// program reads, are damaged or announce too many pixels.
QImage decodePicture(const QByteArray& bytes);

// A line from the view's top-left to its bottom-right corner (width 0: vertical, height 0:
// horizontal), drawn with the frame's width and colour.
class LineView : public View {
 public:
  explicit LineView(Band* band);
  ViewPiece piece(PrintContext& ctx) const override;
};

}  // namespace report
