#pragma once
// A splitter beside an aligned control: dragging it changes the control's height (top or
// bottom) or width (left or right), never below the minimum size.
#include <QPointer>
#include <QWidget>

#include "platform/ui/Align.h"

namespace widgets {

class Splitter : public QWidget {
  Q_OBJECT
 public:
  explicit Splitter(QWidget* parent = nullptr);

  QWidget* control() const { return m_control; }
  void setControl(QWidget* w) { m_control = w; }
  int minSize() const { return m_minSize; }
  void setMinSize(int px) { m_minSize = std::max(0, px); }
  // The side it stands on (Left until set).
  ui::Align side() const { return m_side; }
  void setSide(ui::Align side);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPointer<QWidget> m_control;
  int m_minSize = 30;
  ui::Align m_side = ui::Align::Left;
  bool m_dragging = false;
  QPoint m_start;
  QSize m_startSize;
};

}  // namespace widgets
