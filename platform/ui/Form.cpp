/*
 * Implements Dialog. The modal result is stored by done, accept, reject and the close box, and
 * ShowModal runs the dialog through execModal. Key preview is an application-wide event filter
 * that passes key presses aimed at this dialog's window to FormKeyDown. Outer sizes are turned
 * into client sizes by adding or removing kDialogFrame and kDialogCaption.
 */
#include "platform/ui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace ui {

Dialog::Dialog(QWidget* owner) : QDialog(owner) {
  // Closing only hides the dialog, so its modal result can still be read after ShowModal returns.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setSizeGripEnabled(false);
}

Dialog::~Dialog() {
  // The filter sits on the application object, so it must be taken off there while the application
  // still exists.
  if (m_keyPreview && qApp) qApp->removeEventFilter(this);
}

void Dialog::setModalResult(int result) {
  m_modalResult = result;
  // A result set while the dialog is hidden, or while done is already running, is only stored.
  if (result != mrNone && isVisible() && !m_finishing) done(result);
}

int Dialog::ShowModal() {
  // Clears a result left from an earlier showing so that it cannot end this one at once.
  m_modalResult = mrNone;
  return execModal(this);
}

void Dialog::done(int r) {
  // QDialog::done hides the window and ends a running modal loop.
  m_finishing = true;
  m_modalResult = r;
  QDialog::done(r);
  m_finishing = false;
}

void Dialog::reject() {
  // A hidden dialog only records the result; done, which hides the window and ends a loop, is not
  // called.
  if (isVisible())
    done(mrCancel);
  else
    m_modalResult = mrCancel;
}

void Dialog::accept() {
  if (isVisible())
    done(mrOk);
  else
    m_modalResult = mrOk;
}

void Dialog::setKeyPreview(bool on) {
  // Returning early keeps the filter from being installed twice, which would run FormKeyDown twice
  // per key.
  if (on == m_keyPreview) return;
  m_keyPreview = on;
  if (on)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && m_keyPreview && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // The filter sees every widget in the application, so only widgets in this dialog's window
    // count. The m_inPreview flag keeps keys sent from within FormKeyDown from re-entering it.
    if (w->window() == this && isVisible() && !m_inPreview) {
      m_inPreview = true;
      m_keyTarget = w;
      bool consumed = false;
      // If FormKeyDown throws, the flags are reset first so that later keys are still previewed.
      try {
        consumed = FormKeyDown(static_cast<QKeyEvent*>(event));
      } catch (...) {
        m_inPreview = false;
        m_keyTarget = nullptr;
        throw;
      }
      m_inPreview = false;
      m_keyTarget = nullptr;
      if (consumed) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool Dialog::FormKeyDown(QKeyEvent*) { return false; }

void Dialog::keyPressEvent(QKeyEvent* event) {
  // Neither Enter nor Esc does anything by itself here: no default button, no closing.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->ignore();
      return;
    default:
      // QWidget's handler is called on purpose, which skips QDialog's own Enter and Esc handling.
      QWidget::keyPressEvent(event);
  }
}

void Dialog::closeEvent(QCloseEvent* event) {
  // A close with no result set counts as Cancel.
  if (m_modalResult == mrNone) m_modalResult = mrCancel;
  QDialog::closeEvent(event);
}

void Dialog::setActiveControl(QWidget* w) {
  m_activeControl = w;
  if (w) w->setFocus();
}

void Dialog::showEvent(QShowEvent* event) {
  if (m_activeControl) m_activeControl->setFocus();
  if (m_center) {
    // Example: a 1920x1080 screen and a client of 400x300 give an outer size of 406x325, so x =
    // (1920-406)/2+3 = 760 and y = (1080-325)/2+3+19 = 399.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
      const QRect g = s->geometry();
      move(g.x() + (g.width() - Width()) / 2 + kDialogFrame,
           g.y() + (g.height() - Height()) / 2 + kDialogFrame + kDialogCaption);
    }
  }
  QDialog::showEvent(event);
}

// A client width of 400 gives 406, and a client height of 300 gives 300+6+19 = 325.
int Dialog::Width() const { return width() + 2 * kDialogFrame; }
int Dialog::Height() const { return height() + 2 * kDialogFrame + kDialogCaption; }

void Dialog::applySize(int clientW, int clientH) {
  // An outer size smaller than the frame would give a negative client size, so it is clamped to
  // zero.
  clientW = std::max(clientW, 0);
  clientH = std::max(clientH, 0);
  if (m_fixedBorder)
    setFixedSize(clientW, clientH);
  else
    resize(clientW, clientH);
}

// SetWidth(406) gives a client width of 400.
void Dialog::SetWidth(int w) { applySize(w - 2 * kDialogFrame, height()); }
void Dialog::SetHeight(int h) { applySize(width(), h - 2 * kDialogFrame - kDialogCaption); }

void Dialog::setFixedBorder(bool on) {
  m_fixedBorder = on;
  Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (!on) f |= Qt::WindowMinMaxButtonsHint;
  setWindowFlags(f);
  // Re-applies the current size so that a fixed border pins it and a sizeable one resizes it.
  applySize(width(), height());
  if (!on) {
    // Clears the minimum and maximum that an earlier setFixedSize left behind.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

}  // namespace ui
