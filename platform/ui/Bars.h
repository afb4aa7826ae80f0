#pragma once
// Tool bars of the main window: bars hold links to items; a check button with a group index
// is down exclusively among the buttons of that group linked to the same bar.
#include <QAction>
#include <QPointer>
#include <QToolBar>

class QMenu;

namespace ui {

class BarItem : public QAction {
  Q_OBJECT
 public:
  explicit BarItem(QObject* owner = nullptr);
  // Shown always or never.
  void setVisibleAlways(bool visible) { setVisible(visible); }
};

class BarButton : public BarItem {
  Q_OBJECT
 public:
  explicit BarButton(QObject* owner = nullptr);

  // A check button stays down when clicked; with a group index other than 0 only one button
  // of the group is down at a time.
  bool isCheckButton() const { return isCheckable(); }
  void setCheckButton(bool on) { setCheckable(on); }
  int groupIndex() const { return m_group; }
  void setGroupIndex(int g) { m_group = g; }

  bool down() const { return isChecked(); }
  void setDown(bool down);

  // Any object the caller wants to find the button by.
  QObject* tag() const { return m_tag; }
  void setTag(QObject* tag) { m_tag = tag; }

 private:
  int m_group = 0;
  QPointer<QObject> m_tag;
};

class BarSubItem : public BarItem {
  Q_OBJECT
 public:
  explicit BarSubItem(const QString& caption, QObject* owner = nullptr);
  ~BarSubItem() override;
  void addItem(QAction* item);
  QMenu* subMenu() const { return m_menu; }

 private:
  QMenu* m_menu;
};

class Bar : public QToolBar {
  Q_OBJECT
 public:
  explicit Bar(const QString& caption, QWidget* parent = nullptr);

  // Adds a link to the item at the end of the bar.
  void addItem(QAction* item);
  QList<BarButton*> buttons() const;

  // Locks repainting while several links change; unlocked by the same number of endUpdate.
  void beginUpdate();
  void endUpdate();
  bool isUpdating() const { return m_lock > 0; }

 private:
  int m_lock = 0;
};

}  // namespace ui
