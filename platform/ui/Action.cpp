/*
 * Keeps a process-wide list of live actions and runs their enable rules and commands. The
 * constructor registers each action and routes QAction::triggered through execute; the destructor
 * removes it. A running flag, announced by runningChanged, blocks re-entry while a command runs.
 */
#include "platform/ui/Action.h"

#include <QPointer>
#include <QWidget>

#include "platform/ui/Application.h"

namespace ui {

namespace {
QList<Action*>& registry() {
  static QList<Action*> list;
  return list;
}

QWidget* owningWidget(const QObject* o) {
  for (QObject* p = o->parent(); p; p = p->parent())
    if (p->isWidgetType()) return static_cast<QWidget*>(p);
  return nullptr;
}

}  // namespace

Action::Action(QObject* owner) : QAction(owner) {
  registry().append(this);
  connect(this, &QAction::triggered, this, &Action::onTriggered);
}

Action::Action(const QString& caption, QObject* owner) : Action(owner) { setText(caption); }

Action::~Action() { registry().removeOne(this); }

const QList<Action*>& Action::all() { return registry(); }

bool Action::update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

bool Action::execute() {
  if (m_running) return false;
  update();
  if (!isEnabled() || !OnExecute) return false;
  QPointer<Action> self(this);
  auto finish = [&self] {
    if (!self) return;  // the command freed its own action
    self->m_running = false;
    emit self->runningChanged(false);
  };
  // Set before the command so that a nested loop triggering this action again finds m_running and
  // returns false; finish clears it on the normal path and the exception path alike.
  m_running = true;
  emit runningChanged(true);
  const NotifyEvent run = OnExecute;  // the command may replace OnExecute while it runs
  try {
    run(this);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return true;
}

void Action::onTriggered() {
  // Menu items and tool buttons bound to the action.
  try {
    execute();
  } catch (...) {
    handleException(std::current_exception());
  }
}

void Action::updateAll(QWidget* alsoWindow) {
  QList<QPointer<Action>> list;
  // Copied into QPointers because a rule may create or delete actions, which would change the
  // registry while it is walked.
  for (Action* a : registry()) list.append(a);
  for (const QPointer<Action>& a : list) {
    if (!a || !a->OnUpdate || a->m_running) continue;
    QWidget* w = owningWidget(a);
    if (w) {
      QWidget* win = w->window();
      // An action with no owning widget is always updated; any other is updated only when its
      // window is visible or is alsoWindow.
      if (win != alsoWindow && !win->isVisible()) continue;
    }
    try {
      a->update();
    } catch (...) {
      handleException(std::current_exception());
    }
  }
}

}  // namespace ui
