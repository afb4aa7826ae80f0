#pragma once
// Fonts, frames and named styles of report views. A style is applied to a view when it is
// assigned (its font and frame are copied); changing the style afterwards changes nothing
// already placed.
#include <QColor>
#include <QString>

#include <deque>

namespace report {

enum FontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u, fsStrikeOut = 8u };
using FontStyles = unsigned;

struct FontSpec {
  QString family;
  double size = 10.0;  // points
  FontStyles style = 0;
  QColor color = QColor(0, 0, 0);
  bool operator==(const FontSpec& o) const {
    return family == o.family && size == o.size && style == o.style && color == o.color;
  }
};

enum FrameSide : unsigned { ftLeft = 1u, ftRight = 2u, ftTop = 4u, ftBottom = 8u };
constexpr unsigned ftAll = ftLeft | ftRight | ftTop | ftBottom;

struct Frame {
  unsigned sides = 0;  // FrameSide bits
  double width = 1.0;  // report units
  QColor color = QColor(0, 0, 0);
  bool operator==(const Frame& o) const {
    return sides == o.sides && width == o.width && color == o.color;
  }
};

struct Style {
  QString name;
  FontSpec font;
  Frame frame;
  QColor fill;  // invalid: no fill
};

// The report's styles by name (names compare without regard to case). Adding a style under
// a name that exists replaces it. Pointers stay valid until the sheet is cleared.
class StyleSheet {
 public:
  Style* add(const Style& style);
  const Style* find(const QString& name) const;
  int count() const { return static_cast<int>(m_styles.size()); }
  const Style& at(int i) const { return m_styles.at(static_cast<size_t>(i)); }
  void clear() { m_styles.clear(); }

 private:
  std::deque<Style> m_styles;  // a deque keeps addresses when it grows
};

}  // namespace report
