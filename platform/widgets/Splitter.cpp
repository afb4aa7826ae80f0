/*
 * A thin bar that resizes another widget when dragged with the left mouse button. On press it
 * records the pointer's global position and the control's size. On each move it sets the control's
 * height or width from that start size plus the whole distance moved, so steps never add up. It
 * then lays the parent out again.
 */
#include "platform/widgets/Splitter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace widgets {

namespace {
// The splitter's width and height in pixels when its side is set; the layout may stretch it along
// its length.
constexpr int kThickness = 8;
}

Splitter::Splitter(QWidget* parent) : QWidget(parent) {
  resize(kThickness, kThickness);
  setSide(ui::Align::Left);
}

void Splitter::setSide(ui::Align side) {
  m_side = side;
  const bool across = side == ui::Align::Top || side == ui::Align::Bottom;
  setCursor(across ? Qt::SplitVCursor : Qt::SplitHCursor);
  resize(kThickness, kThickness);
  if (parentWidget()) ui::setAlign(this, side);
}

void Splitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setPen(palette().color(QPalette::Dark));
  const QPoint c = rect().center();
  const bool across = m_side == ui::Align::Top || m_side == ui::Align::Bottom;
  // Seven grip dots 4 px apart, from 12 px before to 12 px after the centre. They run across for
  // top and bottom, down for left and right.
  for (int i = -12; i <= 12; i += 4) {
    if (across)
      p.drawPoint(c.x() + i, c.y());
    else
      p.drawPoint(c.x(), c.y() + i);
  }
}

void Splitter::mousePressEvent(QMouseEvent* e) {
  if (!m_control || e->button() != Qt::LeftButton) return;
  m_dragging = true;
  m_start = e->globalPosition().toPoint();
  m_startSize = m_control->size();
}

// For Top, dragging down 20 px from height 100 gives 120; for Bottom the same drag gives 80. With
// a minimum of 30, dragging Top up 90 px gives 30, not 10.
void Splitter::mouseMoveEvent(QMouseEvent* e) {
  if (!m_dragging || !m_control) return;
  const QPoint d = e->globalPosition().toPoint() - m_start;
  QSize s = m_startSize;
  switch (m_side) {
    case ui::Align::Top: s.setHeight(std::max(m_minSize, m_startSize.height() + d.y())); break;
    case ui::Align::Bottom: s.setHeight(std::max(m_minSize, m_startSize.height() - d.y())); break;
    case ui::Align::Left: s.setWidth(std::max(m_minSize, m_startSize.width() + d.x())); break;
    case ui::Align::Right: s.setWidth(std::max(m_minSize, m_startSize.width() - d.x())); break;
    // Other alignments leave the control untouched.
    default: return;
  }
  m_control->resize(s);
  // Laying the parent out again moves the splitter and its siblings to fit the control's new size.
  if (QWidget* p = parentWidget())
    if (QLayout* l = p->layout()) l->setGeometry(p->contentsRect());
}

void Splitter::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

}  // namespace widgets
