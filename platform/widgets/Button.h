#pragma once
// A push button that shows an action: its caption and enabled state follow the action.
// While its click runs the button is disabled, so a second click cannot reach the action
// (also from a nested modal loop); afterwards its state is taken from the action's enable
// rule as it stands then. It may carry a drop-down menu on a split arrow.
#include <QPointer>
#include <QPushButton>

#include "platform/ui/Action.h"

#include <QMenu>

namespace widgets {

class Button : public QPushButton {
  Q_OBJECT
 public:
  explicit Button(QWidget* parent = nullptr);

  ui::Action* action() const { return m_action; }
  void setAction(ui::Action* action);

  // The click: runs the action (exceptions go to the default handler).
  virtual void Click();
  // Busy: disabled whatever the action says (nested calls count).
  bool isBusy() const { return m_busy > 0; }
  void setBusy(bool on);

  QMenu* dropDownMenu() const { return m_menu; }
  void setDropDownMenu(QMenu* menu);  // the button shows a split arrow
  bool hasDropDown() const { return m_menu != nullptr; }
  QRect arrowRect() const;

  // Sets the enabled state from the action (enabled, not running) and the busy flag.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void onActionChanged();
  QPointer<ui::Action> m_action;
  QPointer<QMenu> m_menu;
  QString m_actionText;
  int m_busy = 0;
  bool m_actionVisible = true;
};

}  // namespace widgets
