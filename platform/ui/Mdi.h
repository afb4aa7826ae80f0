#pragma once
// The MDI frame window and its child windows. A child lives in a sub-window of the frame's
// MDI area; its close notification decides what closing does (nothing, hide, minimise or
// free), and it hears when it becomes the active child.
#include <QMainWindow>
#include <QWidget>

#include "platform/ui/TwoPhase.h"

class QMdiArea;
class QMdiSubWindow;

namespace ui {

class Bar;
class MdiFrame;

enum class CloseAction { None, Hide, Free, Minimize };

class MdiChild : public QWidget, public TwoPhase {
  Q_OBJECT
 public:
  // A child of frame (of MdiFrame::current() when frame is null), shown at once.
  explicit MdiChild(MdiFrame* frame = nullptr);
  ~MdiChild() override;

  MdiFrame* frame() const { return m_frame; }
  QMdiSubWindow* subWindow() const { return m_sub; }

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }

  bool isActiveChild() const;
  void Show();      // shows the window and makes it the active child
  void Maximize();
  bool isMaximized() const;
  bool isMinimized() const;
  void Minimize();
  // Closes the window as the close box does.
  bool Close();

 protected:
  // Activation notification: the window became the active child.
  virtual void Activate() {}
  // Close notification. The default action of an MDI child is Minimize.
  virtual void FormClose(CloseAction& action) { (void)action; }

  void closeEvent(QCloseEvent* event) override;

 private:
  friend class MdiFrame;
  MdiFrame* m_frame;
  QMdiSubWindow* m_sub;
};

class MdiFrame : public QMainWindow, public TwoPhase {
  Q_OBJECT
 public:
  explicit MdiFrame(QWidget* parent = nullptr);
  ~MdiFrame() override;

  // The frame children go to when they name none: the first frame made.
  static MdiFrame* current();

  QMdiArea* mdiArea() const { return m_area; }
  QList<MdiChild*> mdiChildren() const;
  MdiChild* activeMdiChild() const;

  // A bar docked at the given side (hidden until made visible).
  Bar* addBar(const QString& caption, Qt::ToolBarArea area);

  // Destroys every child window (each runs BeforeDestruction first).
  void destroyChildren();

 private:
  void onSubWindowActivated(QMdiSubWindow* w);
  QMdiArea* m_area;
};

}  // namespace ui
