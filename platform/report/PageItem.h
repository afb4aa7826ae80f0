#pragma once
// One thing printed on a prepared page: a text box, a picture or a line, with its rectangle in
// millimetres from the paper's top-left corner. Items are values: the layout makes them from
// the report's views, paintPage draws them, tests read their numbers.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "platform/report/Style.h"
#include "platform/report/TextMetrics.h"

namespace report {

enum HAlign { haLeft, haRight, haCenter, haBlock };  // haBlock prints as haLeft
enum VAlign { vaTop, vaBottom, vaCenter };

struct PageItem {
  enum class Kind { Text, Picture, Line };
  Kind kind = Kind::Text;
  QString name;  // of the view that made it
  QRectF rect;   // mm; a line runs from its top-left to its bottom-right corner
  // Where the item may paint (mm). Null: texts and pictures keep inside their own rect.
  QRectF clip;
  Frame frame;
  QColor fill;  // invalid: none

  // --- text ---
  QString text;       // the text as the view gave it (page macros not yet filled in)
  QStringList lines;  // the broken lines (page macros filled in as the layout knew them)
  FontSpec font;
  HAlign hAlign = haLeft;
  VAlign vAlign = vaTop;
  Wrap wrap = Wrap::None;
  // The text holds page macros: painting fills them in and breaks the lines again.
  bool pageMacros = false;
  // The lines stay inside the box's gaps: painting needs no clipping (the layout knows;
  // painting works it out for texts with page macros).
  bool fits = false;
  // With page macros and automatic width the box takes the width of its text when painted;
  // a centre span (mm, width > 0) then centres the box on it.
  bool autoWidth = false;
  double centreLeft = 0;
  double centreWidth = 0;

  // --- picture ---
  QImage image;  // null: nothing is drawn (the frame still is)
  bool stretched = false;
  bool center = true;
  bool keepAspect = true;
};

}  // namespace report
