#pragma once
// Commands with enable rules. An action's OnUpdate rule runs whenever the event loop goes
// idle and before a modal dialog starts (one mechanism, updateAll); OnExecute runs only
// while the action is enabled and never while the same action is still running, also
// when a nested modal loop offers its buttons again.
#include <QAction>
#include <QList>

#include <functional>

class QWidget;

namespace ui {

using NotifyEvent = std::function<void(QObject* sender)>;

class Action : public QAction {
  Q_OBJECT
 public:
  explicit Action(QObject* owner = nullptr);
  explicit Action(const QString& caption, QObject* owner = nullptr);
  ~Action() override;

  NotifyEvent OnExecute;  // the command
  NotifyEvent OnUpdate;   // the enable rule (sets Enabled)

  // Runs the enable rule, then the command when the action is enabled and not already
  // running. Returns whether the command ran. Exceptions of the command go to the caller.
  bool execute();
  // Runs the enable rule; false when there is none.
  bool update();

  bool isRunning() const { return m_running; }

  // Runs the enable rules of every action on a visible window, and of those on
  // alsoWindow (a dialog about to be shown). Exceptions of a rule go to the
  // application's default handler.
  static void updateAll(QWidget* alsoWindow = nullptr);
  static const QList<Action*>& all();

 signals:
  void runningChanged(bool running);

 private:
  void onTriggered();
  bool m_running = false;
};

}  // namespace ui
