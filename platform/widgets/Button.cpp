/*
 * A push button bound to a ui::Action: it copies the action's caption, tooltip and visibility when
 * the action changes. Its enabled state is recomputed by refresh from a busy counter, the action's
 * enabled flag and its running flag. A click goes through the virtual Click, which counts the
 * button busy while the action runs and reads the action's rule again afterwards. An optional menu
 * is drawn and opened from a strip along the right edge.
 */
#include "platform/widgets/Button.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/widgets/Editors.h"

namespace widgets {

namespace {
constexpr int kArrowWidth = 14;
}

Button::Button(QWidget* parent) : QPushButton(parent) {
  // With neither default nor auto-default, Enter in a dialog never presses this button on its own.
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  resize(defaults::kButtonWidth, defaults::kButtonHeight);
  // Clicks are routed through the virtual Click so that subclasses can replace what a click does.
  connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void Button::setAction(ui::Action* action) {
  // This drops every connection from the old action to this button, both of the ones made below
  // included.
  if (m_action) disconnect(m_action, nullptr, this, nullptr);
  m_action = action;
  // Clearing the remembered caption lets onActionChanged copy the new action's caption, unless
  // that caption is empty.
  m_actionText.clear();
  if (action) {
    connect(action, &QAction::changed, this, &Button::onActionChanged);
    connect(action, &ui::Action::runningChanged, this, &Button::refresh);
    onActionChanged();
  }
  refresh();
}

void Button::onActionChanged() {
  if (!m_action) return;
  // The caption follows the action only when the action's caption changes, so a caption
  // given to the button itself stays.
  if (m_action->text() != m_actionText) {
    m_actionText = m_action->text();
    setText(m_actionText);
  }
  // A tooltip is taken only when it says more than the caption does.
  if (!m_action->toolTip().isEmpty() && m_action->toolTip() != m_action->text())
    setToolTip(m_action->toolTip());
  if (m_action->isVisible() != m_actionVisible) {
    m_actionVisible = m_action->isVisible();
    // The button is shown again only when it has a parent, since showing a parentless widget would
    // open it as a window of its own.
    if (!m_actionVisible)
      hide();
    else if (parentWidget())
      show();
  }
  refresh();
}

void Button::setBusy(bool on) {
  // Calls nest: two setBusy(true) calls and one setBusy(false) leave the count at 1, so the button
  // stays disabled. The count never drops below 0.
  m_busy = on ? m_busy + 1 : std::max(0, m_busy - 1);
  refresh();
}

void Button::refresh() {
  bool on = m_busy == 0;
  if (m_action) on = on && m_action->isEnabled() && !m_action->isRunning();
  QPushButton::setEnabled(on);
}

void Button::Click() {
  // A click that arrives while the button is busy, such as one from a nested modal loop, is
  // ignored.
  if (m_busy) return;
  // The action may delete the button or the action itself (for instance by closing the dialog), so
  // both are held in guarded pointers.
  QPointer<Button> self(this);
  QPointer<ui::Action> action = m_action;
  setBusy(true);
  try {
    if (action) action->execute();
  } catch (...) {
    ui::handleException(std::current_exception());
  }
  if (!self) return;
  // The count is lowered without setBusy so that refresh does not run before the action's rule has
  // been updated.
  m_busy = std::max(0, m_busy - 1);
  // The state follows the rule as it stands after the command, not a plain "enabled".
  if (action) {
    try {
      action->update();
    } catch (...) {
      ui::handleException(std::current_exception());
    }
  }
  // action->update() may also have deleted the button, so it is checked again.
  if (self) refresh();
}

void Button::setDropDownMenu(QMenu* menu) {
  m_menu = menu;
  update();
}

QRect Button::arrowRect() const {
  if (!m_menu) return QRect();
  // The arrow occupies the rightmost 14 pixels over the full height.
  return QRect(width() - kArrowWidth, 0, kArrowWidth, height());
}

void Button::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  if (!m_menu) return;
  QPainter p(this);
  const QRect a = arrowRect();
  p.setPen(palette().color(QPalette::Dark));
  // A dark line beside a light line, each inset 4 pixels from the top and bottom, draws an etched
  // divider.
  p.drawLine(a.left(), a.top() + 4, a.left(), a.bottom() - 4);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(a.left() + 1, a.top() + 4, a.left() + 1, a.bottom() - 4);
  QStyleOption opt;
  opt.initFrom(this);
  opt.rect = a.adjusted(3, 0, -2, 0);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, &p, this);
}

void Button::mousePressEvent(QMouseEvent* e) {
  // Only a left press inside the arrow strip opens the menu, placed under the button's bottom-left
  // corner; every other press is handled as a normal button press.
  if (m_menu && e->button() == Qt::LeftButton && arrowRect().contains(e->position().toPoint())) {
    m_menu->popup(mapToGlobal(rect().bottomLeft()));
    e->accept();
    return;
  }
  QPushButton::mousePressEvent(e);
}

}  // namespace widgets
