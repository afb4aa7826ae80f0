#pragma once
// Forms shown modally. A Dialog has a modal result, optional key preview (it sees keys
// before its controls) and sizes counted as outer window sizes, frame included, the way
// the screens give them.
#include <QDialog>
#include <QPointer>

#include "platform/ui/ModalSeam.h"
#include "platform/ui/TwoPhase.h"

class QKeyEvent;

namespace ui {

// Non-client metrics of a dialog border on the screens the sizes were made for: a frame
// of 3 pixels on each side and a caption bar of 19 pixels.
constexpr int kDialogFrame = 3;
constexpr int kDialogCaption = 19;

class Dialog : public QDialog, public TwoPhase {
  Q_OBJECT
 public:
  explicit Dialog(QWidget* owner = nullptr);
  ~Dialog() override;

  int modalResult() const { return m_modalResult; }
  // Setting a result other than mrNone ends the modal loop (hides the dialog).
  void setModalResult(int result);

  // Shows the dialog modally through the modal seam and returns its modal result.
  int ShowModal();

  bool keyPreview() const { return m_keyPreview; }
  void setKeyPreview(bool on);

  // Outer size, frame and caption bar included.
  int Width() const;
  int Height() const;
  void SetWidth(int w);
  void SetHeight(int h);

  // The dialog border cannot be resized by the user.
  bool fixedBorder() const { return m_fixedBorder; }
  void setFixedBorder(bool on);

  // Centred on the screen when shown.
  bool centerOnScreen() const { return m_center; }
  void setCenterOnScreen(bool on) { m_center = on; }

  // The control that gets the focus when the dialog shows.
  QWidget* activeControl() const { return m_activeControl; }
  void setActiveControl(QWidget* w);

  void done(int r) override;
  void reject() override;  // the close box: modal result Cancel
  void accept() override;  // modal result OK

 protected:
  // Key preview: called for every key press aimed at a control of this dialog (or the
  // dialog itself) before the control sees it. Return true when the key is consumed.
  virtual bool FormKeyDown(QKeyEvent* event);
  // During FormKeyDown: the control the key was aimed at.
  QWidget* keyTarget() const { return m_keyTarget; }

  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void applySize(int clientW, int clientH);
  int m_modalResult = mrNone;
  bool m_keyPreview = false;
  bool m_fixedBorder = false;
  bool m_center = false;
  bool m_finishing = false;
  bool m_inPreview = false;
  QWidget* m_keyTarget = nullptr;
  QPointer<QWidget> m_activeControl;
};

}  // namespace ui
