#pragma once
// The dialog family: every modal dialog of the program is one of these, built in code on
// a layout control. A dialog is 600 x 300, centred, in "標楷體" 12; the button row at the
// bottom holds the confirm button at the right, the cancel button at the left and the
// red hint between them. Esc cancels where EscAsCancel is set; Enter never presses a
// button: it moves to the next field (a memo takes it for a new line, an open drop-down
// list takes it to pick its entry).
#include <QString>

#include "lib/uLayOut.h"
#include "platform/ui/Form.h"

class TEvCustomDialog : public ui::Dialog {
  Q_OBJECT
 public:
  explicit TEvCustomDialog(QWidget* AOwner = nullptr);
  void AfterConstruction() override;
};

class TEvDialog : public TEvCustomDialog {
  Q_OBJECT
 public:
  explicit TEvDialog(QWidget* AOwner = nullptr) : TEvCustomDialog(AOwner) {}
  void AfterConstruction() override;

  // The layout control that fills the dialog and holds every control.
  TevLayOutControl* lcDialog = nullptr;

  // Builds the controls (once, during construction).
  virtual void CreateControls() {}
  // Runs just before the dialog is shown by Execute.
  virtual void BeforeExecute() {}
  // Shows the dialog modally; true for the results OK, Yes, All and Yes to all.
  virtual bool Execute();
};

class TConfirmDialog : public TEvDialog {
  Q_OBJECT
 public:
  explicit TConfirmDialog(QWidget* AOwner = nullptr) : TEvDialog(AOwner) {}

  bool EscAsCancel = false;

  // The enable rule of the confirm action.
  virtual bool CanFinish() { return true; }
  // The work of the confirm button; true closes the dialog with OK.
  virtual bool DoFinish() { return true; }
  void CreateControls() override;

 protected:
  bool FormKeyDown(QKeyEvent* event) override;
  // Runs the confirm action's enable rule now.
  void UpdateFinishAction();
  TevAction* FinishAction() const { return AcFinish; }

  TevLayoutGroup* lgBottom = nullptr;
  TevButton* bnFinish = nullptr;

 private:
  void AcFinishExecute(QObject* Sender);
  TevAction* AcFinish = nullptr;
  TevLayoutItem* liFinish = nullptr;
};

class TAskConfirmDialog : public TConfirmDialog {
  Q_OBJECT
 public:
  explicit TAskConfirmDialog(QWidget* AOwner = nullptr) : TConfirmDialog(AOwner) {}
  void AfterConstruction() override;

  bool EnterAsTab = true;

  // The red hint between the buttons; set only when it changes.
  QString HintMessage() const;
  void SetHintMessage(const QString& aText);

  virtual bool CanCancel() { return true; }
  virtual void AfterCancel() {}
  virtual void AfterConfirm() {}
  // Adds controls to lgBottom, right after the cancel button.
  virtual void CreateBottomControls() {}
  // The inherited Execute, then AfterConfirm or AfterCancel.
  bool Execute() override;

 protected:
  bool FormKeyDown(QKeyEvent* event) override;

  TevLayoutItem* liCancel = nullptr;
  TevButton* bnCancle = nullptr;

 private:
  TevLabel* xxHint = nullptr;
  TevAction* AcCancel = nullptr;
};

// The question dialog: the message in a read-only memo inside a group captioned aCaption.
class TAskDialog : public TAskConfirmDialog {
  Q_OBJECT
 public:
  TAskDialog(const QString& aCaption, const QString& aMessage);
  void AfterConstruction() override;

  TevButton* ConfirmButton() const { return bnFinish; }
  TevButton* CancelButton() const { return bnCancle; }
  TevMemoEdit* MessageMemo() const { return MsgLabel; }

 private:
  QString FCaption;
  QString FMessage;
  TevMemoEdit* MsgLabel = nullptr;
};

// The lines of a text as a memo holds them: separated by CR, LF or CR LF; a final line
// break adds no empty line.
QStringList SplitLines(const QString& aText);

// The program's message box: the text in a read-only memo, caption "請確認", one confirm
// button. True when confirmed, false when closed otherwise.
bool ShowMessageMemo(const QString& aMessage);
// A question with a confirm and a cancel button; aDefaultConfirm puts the focus on the
// confirm button (else on cancel); non-empty texts replace the button captions.
bool AskConfirm(const QString& aMessage, bool aDefaultConfirm, const QString& aCaption,
                const QString& aConfirmText = QString(), const QString& aCancelText = QString());
// Asks twice; true only when both questions are confirmed.
bool AskTwice(const QString& aMessage);
// Asks "刪除本筆資料 ?".
bool AskDelete();
