/*
 * Lays out a widget's children by side. Each entry pairs a layout item with an Align. setGeometry
 * carves strips off the remaining rectangle, taking top, bottom, left and right in that order,
 * then gives client entries what is left, and sizeHint adds up the same strips. The free functions
 * find or create the parent's AlignLayout, so callers deal only in widgets.
 */
#include "platform/ui/Align.h"

#include <QWidget>

#include <algorithm>

namespace ui {

namespace {
int heightOf(QLayoutItem* it) {
  QWidget* w = it->widget();
  // A widget that has been resized keeps its current height; one never resized falls back to its
  // size hint.
  if (w && w->testAttribute(Qt::WA_Resized)) return w->height();
  return it->sizeHint().height();
}
int widthOf(QLayoutItem* it) {
  QWidget* w = it->widget();
  if (w && w->testAttribute(Qt::WA_Resized)) return w->width();
  return it->sizeHint().width();
}
}  // namespace

AlignLayout::AlignLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

AlignLayout::~AlignLayout() {
  while (!m_entries.isEmpty()) delete m_entries.takeLast().item;
}

int AlignLayout::indexOf(const QWidget* w) const {
  for (int i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].item->widget() == w) return i;
  return -1;
}

void AlignLayout::addItem(QLayoutItem* item) { m_entries.append({item, Align::None}); }

QLayoutItem* AlignLayout::itemAt(int index) const {
  return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

QLayoutItem* AlignLayout::takeAt(int index) {
  if (index < 0 || index >= m_entries.size()) return nullptr;
  return m_entries.takeAt(index).item;
}

void AlignLayout::setAlign(QWidget* w, Align a) {
  int i = indexOf(w);
  if (i < 0) {
    // The widget is made a child of the layout's widget before it is wrapped, and gets an entry
    // with the given alignment.
    addChildWidget(w);
    m_entries.append({new QWidgetItem(w), a});
  } else {
    m_entries[i].align = a;
  }
  invalidate();
  // Applied at once, so callers see the sizes at once.
  if (QWidget* p = parentWidget()) setGeometry(p->contentsRect());
}

Align AlignLayout::alignOf(const QWidget* w) const {
  const int i = indexOf(w);
  return i < 0 ? Align::None : m_entries[i].align;
}

QSize AlignLayout::sizeHint() const {
  int w = 0, h = 0, cw = 0, ch = 0;
  for (const Entry& e : m_entries) {
    if (e.item->isEmpty()) continue;
    const QSize s = e.item->sizeHint();
    // Top and bottom strips stack their heights; left, right and client sit side by side in the
    // middle band. For example, a 100x20 top bar, a 50x80 left panel and a 200x60 client give
    // QSize(250, 100).
    switch (e.align) {
      case Align::Top:
      case Align::Bottom:
        h += s.height();
        w = std::max(w, s.width());
        break;
      case Align::Left:
      case Align::Right:
        cw += s.width();
        ch = std::max(ch, s.height());
        break;
      case Align::Client:
        cw += s.width();
        ch = std::max(ch, s.height());
        break;
      case Align::None:
        break;
    }
  }
  return QSize(std::max(w, cw), h + ch);
}

QSize AlignLayout::minimumSize() const { return QSize(0, 0); }

void AlignLayout::setGeometry(const QRect& r) {
  QLayout::setGeometry(r);
  QRect rest = r;
  const Align order[] = {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client};
  for (Align a : order) {
    for (const Entry& e : m_entries) {
      if (e.align != a || e.item->isEmpty()) continue;
      QLayoutItem* it = e.item;
      switch (a) {
        case Align::Top: {
          // Capped at what is left, so a 30-high top item in a 20-high rest gets 20 and leaves
          // rest with no height.
          const int h = std::min(heightOf(it), rest.height());
          it->setGeometry(QRect(rest.left(), rest.top(), rest.width(), h));
          rest.setTop(rest.top() + h);
          break;
        }
        case Align::Bottom: {
          const int h = std::min(heightOf(it), rest.height());
          // QRect's bottom() is inclusive, hence the +1: for a rest from y 0 to y 99 and h 10, the
          // strip starts at y 90 and rest ends at y 89.
          it->setGeometry(QRect(rest.left(), rest.bottom() - h + 1, rest.width(), h));
          rest.setBottom(rest.bottom() - h);
          break;
        }
        case Align::Left: {
          const int w = std::min(widthOf(it), rest.width());
          it->setGeometry(QRect(rest.left(), rest.top(), w, rest.height()));
          rest.setLeft(rest.left() + w);
          break;
        }
        case Align::Right: {
          const int w = std::min(widthOf(it), rest.width());
          it->setGeometry(QRect(rest.right() - w + 1, rest.top(), w, rest.height()));
          rest.setRight(rest.right() - w);
          break;
        }
        case Align::Client:
          // Each client entry gets the same remaining rectangle, so several overlap.
          it->setGeometry(rest);
          break;
        case Align::None:
          break;
      }
    }
  }
}

void setAlign(QWidget* w, Align a) {
  QWidget* p = w ? w->parentWidget() : nullptr;
  if (!p) return;
  auto* layout = qobject_cast<AlignLayout*>(p->layout());
  if (!layout) {
    if (p->layout()) return;  // the parent arranges its children itself
    // Created with p as its parent, the layout is installed on p.
    layout = new AlignLayout(p);
  }
  layout->setAlign(w, a);
}

Align alignOf(const QWidget* w) {
  const QWidget* p = w ? w->parentWidget() : nullptr;
  auto* layout = p ? qobject_cast<AlignLayout*>(p->layout()) : nullptr;
  return layout ? layout->alignOf(w) : Align::None;
}

}  // namespace ui
