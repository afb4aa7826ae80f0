#pragma once
// A status bar of panels from left to right: text panels (of fixed width, or sharing the
// room left) and container panels that hold a control. A text panel can show the
// application's current hint by itself.
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMetaObject>
#include <QStatusBar>

class QHBoxLayout;

namespace widgets {

class StatusTextPanel : public QLabel {
  Q_OBJECT
 public:
  explicit StatusTextPanel(QWidget* parent = nullptr);
  bool fixedWidth() const { return m_fixed; }
  void setFixedPanelWidth(int w);  // fixed width in pixels
  void setStretch();               // shares the room left
  // Shows the application's current hint whenever it changes.
  bool autoHint() const { return m_autoHint; }
  void setAutoHint(bool on);

 private:
  bool m_fixed = false;
  bool m_autoHint = false;
  QMetaObject::Connection m_hintConn;
};

class StatusContainerPanel : public QFrame {
  Q_OBJECT
 public:
  explicit StatusContainerPanel(QWidget* parent = nullptr);
  // The control fills the panel.
  void setControl(QWidget* w);
  QWidget* control() const { return m_control; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* m_control = nullptr;
};

class StatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit StatusBar(QWidget* parent = nullptr);

  StatusTextPanel* addTextPanel();
  StatusContainerPanel* addContainerPanel(int width);
  int panelCount() const { return m_panels.size(); }
  QWidget* panel(int i) const { return m_panels.value(i); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Height after a font change: the font's pixel height plus 8.
  virtual void fontChanged();

 private:
  QWidget* m_row;
  QHBoxLayout* m_layout;
  QList<QWidget*> m_panels;
};

}  // namespace widgets
