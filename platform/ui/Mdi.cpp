/*
 * Implements the MDI frame and its child windows. Each child puts itself into a sub-window of its
 * frame's MDI area when it is made; without a frame it stays a plain top-level widget, and each
 * operation falls back to the widget itself. A child's closeEvent asks FormClose which action to
 * take. The frame forwards sub-window activation to the child's Activate and deletes the
 * sub-windows holding its children when it is destroyed.
 */
#include "platform/ui/Mdi.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include "platform/ui/Bars.h"

namespace ui {

namespace {
// Holds the first frame made, and is cleared when that frame is destroyed.
MdiFrame* g_frame = nullptr;
}

// With no frame given and none made yet, m_sub stays null and the child is a top-level widget.
MdiChild::MdiChild(MdiFrame* frame) : QWidget(nullptr), m_frame(frame ? frame : MdiFrame::current()), m_sub(nullptr) {
  if (!m_frame) return;
  m_sub = m_frame->mdiArea()->addSubWindow(this);
  // The sub-window survives a close, so that closeEvent alone decides whether anything is freed.
  m_sub->setAttribute(Qt::WA_DeleteOnClose, false);
  m_sub->show();
}

MdiChild::~MdiChild() = default;

bool MdiChild::isActiveChild() const { return m_sub && m_frame && m_frame->mdiArea()->activeSubWindow() == m_sub; }

void MdiChild::Show() {
  if (!m_sub) {
    show();
    return;
  }
  if (m_sub->isHidden()) m_sub->show();
  m_frame->mdiArea()->setActiveSubWindow(m_sub);
}

void MdiChild::Maximize() {
  if (!m_sub) {
    showMaximized();
    return;
  }
  // The area maximises a new sub-window on its own while another one is maximised; moved or
  // resized afterwards (a window's stored position), it still reads as maximised while it no
  // longer fills the area, and maximising it again would change nothing. Shown normal first,
  // it is maximised for real.
  if (m_sub->isMaximized()) m_sub->showNormal();
  m_sub->showMaximized();
}

void MdiChild::Minimize() {
  if (m_sub) m_sub->showMinimized();
}

bool MdiChild::isMaximized() const { return m_sub ? m_sub->isMaximized() : QWidget::isMaximized(); }
bool MdiChild::isMinimized() const { return m_sub ? m_sub->isMinimized() : QWidget::isMinimized(); }

bool MdiChild::Close() { return m_sub ? m_sub->close() : close(); }

void MdiChild::closeEvent(QCloseEvent* event) {
  // Minimize is what happens if FormClose leaves the action unchanged.
  CloseAction action = CloseAction::Minimize;
  FormClose(action);
  switch (action) {
    case CloseAction::None:
      event->ignore();
      return;
    case CloseAction::Hide:
      event->accept();
      return;
    case CloseAction::Minimize:
      // Ignoring the event keeps the window; it is only minimised.
      event->ignore();
      Minimize();
      return;
    case CloseAction::Free:
      event->accept();
      // Runs before deletion is queued. The deletion is deferred because this code is still inside
      // the child's own event handler.
      runBeforeDestruction();
      if (m_sub) {
        m_sub->hide();
        m_sub->deleteLater();  // deletes this window with it
      } else {
        deleteLater();
      }
      return;
  }
}

MdiFrame::MdiFrame(QWidget* parent) : QMainWindow(parent), m_area(new QMdiArea(this)) {
  // Only the first frame becomes current; later frames are ignored by MdiChild's default.
  if (!g_frame) g_frame = this;
  m_area->setViewMode(QMdiArea::SubWindowView);
  setCentralWidget(m_area);
  connect(m_area, &QMdiArea::subWindowActivated, this, &MdiFrame::onSubWindowActivated);
}

MdiFrame::~MdiFrame() {
  destroyChildren();
  if (g_frame == this) g_frame = nullptr;
}

MdiFrame* MdiFrame::current() { return g_frame; }

QList<MdiChild*> MdiFrame::mdiChildren() const {
  QList<MdiChild*> out;
  for (QMdiSubWindow* w : m_area->subWindowList(QMdiArea::CreationOrder))
    if (auto* c = qobject_cast<MdiChild*>(w->widget())) out.append(c);
  return out;
}

MdiChild* MdiFrame::activeMdiChild() const {
  QMdiSubWindow* w = m_area->activeSubWindow();
  return w ? qobject_cast<MdiChild*>(w->widget()) : nullptr;
}

Bar* MdiFrame::addBar(const QString& caption, Qt::ToolBarArea area) {
  auto* bar = new Bar(caption, this);
  addToolBar(area, bar);
  // The bar is docked but stays hidden until the caller shows it.
  bar->hide();
  return bar;
}

void MdiFrame::destroyChildren() {
  for (MdiChild* c : mdiChildren()) {
    // The guarded pointer is null if the sub-window is gone by then, and deleting null does
    // nothing.
    QPointer<QMdiSubWindow> sub = c->m_sub;
    c->runBeforeDestruction();
    delete sub;  // deletes the child with it
  }
}

void MdiFrame::onSubWindowActivated(QMdiSubWindow* w) {
  // The area reports null when no sub-window is active.
  if (!w) return;
  // Sub-windows that hold something other than an MdiChild get no notification.
  if (auto* c = qobject_cast<MdiChild*>(w->widget())) c->Activate();
}

}  // namespace ui
