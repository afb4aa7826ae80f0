/*
 * Keeps the report's named styles and finds them by a linear search that ignores case.
 */
#include "platform/report/Style.h"

namespace report {

Style* StyleSheet::add(const Style& style) {
  for (Style& s : m_styles) {
    if (s.name.compare(style.name, Qt::CaseInsensitive) == 0) {
      // The style is replaced in place, so pointers handed out earlier for this name now see the
      // new style.
      s = style;
      return &s;
    }
  }
  m_styles.push_back(style);
  return &m_styles.back();
}

const Style* StyleSheet::find(const QString& name) const {
  for (const Style& s : m_styles)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

}  // namespace report
