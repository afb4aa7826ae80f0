/*
 * Status bar panels are laid out in a single row widget with a horizontal layout; the row is added
 * to the status bar with stretch. Text panels stretch and follow the bar's font whenever it
 * changes; container panels have a fixed width and keep a child control sized to their frame. A
 * text panel can follow the application's hintChanged signal.
 */
#include "platform/widgets/StatusBar.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>

#include "platform/ui/Application.h"

namespace widgets {

StatusTextPanel::StatusTextPanel(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setIndent(2);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // An ignored horizontal size policy keeps long text from widening the panel, so its stretch or
  // fixed width alone decides its size.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusTextPanel::setFixedPanelWidth(int w) {
  m_fixed = true;
  setFixedWidth(std::max(0, w));
}

void StatusTextPanel::setStretch() {
  m_fixed = false;
  // Undoes setFixedPanelWidth, which set the minimum and maximum widths to the same value.
  setMinimumWidth(0);
  setMaximumWidth(QWIDGETSIZE_MAX);
}

void StatusTextPanel::setAutoHint(bool on) {
  // The early return keeps the lambda from being connected twice.
  if (on == m_autoHint) return;
  m_autoHint = on;
  disconnect(m_hintConn);
  if (!on) return;
  // Without an Application instance nothing is connected.
  if (ui::Application* app = ui::Application::instance())
    m_hintConn = connect(app, &ui::Application::hintChanged, this, [this](const QString& h) {
      setText(h);
      // Paints at once rather than waiting for the event loop, so the hint shows while the
      // application is busy.
      repaint();
    });
}

StatusContainerPanel::StatusContainerPanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
}

void StatusContainerPanel::setControl(QWidget* w) {
  m_control = w;
  if (w) {
    // The panel becomes the control's parent and fits it to the inside of its frame; resizeEvent
    // keeps it fitted.
    w->setParent(this);
    w->setGeometry(contentsRect());
    w->show();
  }
}

void StatusContainerPanel::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  if (m_control) m_control->setGeometry(contentsRect());
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), m_row(new QWidget(this)) {
  setSizeGripEnabled(false);
  setContentsMargins(0, 0, 0, 0);
  m_layout = new QHBoxLayout(m_row);
  m_layout->setContentsMargins(0, 1, 0, 0);
  m_layout->setSpacing(2);
  addWidget(m_row, 1);
  // Sets the first height from the starting font.
  fontChanged();
}

StatusTextPanel* StatusBar::addTextPanel() {
  auto* p = new StatusTextPanel(m_row);
  p->setFont(font());
  // Text panels get stretch 1, so they share the room left once the fixed-width container panels
  // (stretch 0) are placed.
  m_layout->addWidget(p, 1);
  m_panels.append(p);
  return p;
}

StatusContainerPanel* StatusBar::addContainerPanel(int width) {
  auto* p = new StatusContainerPanel(m_row);
  p->setFixedWidth(width);
  m_layout->addWidget(p, 0);
  m_panels.append(p);
  return p;
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only the window colour is filled, instead of QStatusBar's own painting.
  p.fillRect(rect(), palette().color(QPalette::Window));
}

void StatusBar::changeEvent(QEvent* e) {
  QStatusBar::changeEvent(e);
  if (e->type() == QEvent::FontChange) fontChanged();
}

void StatusBar::fontChanged() {
  // pixelSize() is -1 for a font given in points, so the real pixel height comes from QFontInfo; a
  // 12 px font gives a bar 20 px high.
  const int px = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
  setFixedHeight(px + 8);
  // Container panels and their controls keep their own fonts.
  for (QWidget* w : m_panels)
    if (qobject_cast<StatusTextPanel*>(w)) w->setFont(font());
}

}  // namespace widgets
