/*
 * Implements the tool-bar items and bars. A BarButton that is checked with a non-zero group index
 * unchecks the other checked buttons of that group on every Bar it is linked to. A BarSubItem owns
 * the popup menu it shows. A Bar counts nested update locks around repainting.
 */
#include "platform/ui/Bars.h"

#include <QMenu>
#include <QToolButton>

namespace ui {

BarItem::BarItem(QObject* owner) : QAction(owner) {}

BarButton::BarButton(QObject* owner) : BarItem(owner) {
  // Checking the button by any route, a click included, runs the group rule. Unchecking runs
  // nothing, so the unchecks done in setDown do not recurse.
  connect(this, &QAction::toggled, this, [this](bool on) {
    if (on) setDown(true);
  });
}

void BarButton::setDown(bool d) {
  if (isCheckable() && isChecked() != d) setChecked(d);
  // Releasing a button, or a button in group 0, leaves the other buttons as they are.
  if (!d || m_group == 0) return;
  for (QObject* o : associatedObjects()) {
    auto* bar = qobject_cast<Bar*>(o);
    if (!bar) continue;
    for (BarButton* b : bar->buttons())
      if (b != this && b->m_group == m_group && b->isChecked()) b->setChecked(false);
  }
}

BarSubItem::BarSubItem(const QString& caption, QObject* owner) : BarItem(owner), m_menu(new QMenu) {
  setText(caption);
  m_menu->setTitle(caption);
  setMenu(m_menu);
}

// The menu is made without a parent, so only this delete frees it.
BarSubItem::~BarSubItem() { delete m_menu; }

void BarSubItem::addItem(QAction* item) { m_menu->addAction(item); }

Bar::Bar(const QString& caption, QWidget* parent) : QToolBar(caption, parent) {
  setObjectName(caption);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setMovable(false);
  setFloatable(false);
}

void Bar::addItem(QAction* item) {
  addAction(item);
  if (auto* sub = qobject_cast<BarSubItem*>(item)) {
    // Instant popup opens the menu on a plain click, with no separate arrow to press.
    if (auto* tb = qobject_cast<QToolButton*>(widgetForAction(sub)))
      tb->setPopupMode(QToolButton::InstantPopup);
  }
}

QList<BarButton*> Bar::buttons() const {
  QList<BarButton*> out;
  for (QAction* a : actions())
    if (auto* b = qobject_cast<BarButton*>(a)) out.append(b);
  return out;
}

void Bar::beginUpdate() {
  // Only the outermost beginUpdate turns repainting off; nested calls just count.
  if (m_lock++ == 0) setUpdatesEnabled(false);
}

void Bar::endUpdate() {
  // An endUpdate with no matching beginUpdate is ignored, so the count never goes below zero.
  if (m_lock > 0 && --m_lock == 0) setUpdatesEnabled(true);
}

}  // namespace ui
