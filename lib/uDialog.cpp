/*
 * Builds the dialog family by chaining AfterConstruction. The base sets size, font and centring.
 * TEvDialog creates lcDialog before calling CreateControls. TConfirmDialog adds the confirm action
 * and the bottom row. TAskConfirmDialog adds cancel, the hint and Enter-as-Tab on top of that row.
 * TAskDialog sizes itself to its message. The free functions create a dialog owned for the call,
 * set it up, and return the result of Execute.
 */
#include "lib/uDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QScreen>

#include <algorithm>
#include <memory>

#include "platform/text/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fonts.h"

namespace {

// Falls back to 1024 x 768 when there is no primary screen.
QSize screenSize() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(1024, 768);
}

// w of the sizing rule: the larger of 15 and twice the longest line's length in characters.
int widthUnits(const QStringList& lines) {
  int longest = 0;
  for (const QString& l : lines) longest = std::max(longest, static_cast<int>(l.size()));
  // For example, a longest line of 30 characters gives 60, and an empty list gives 15.
  return std::max(15, 2 * longest);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEvCustomDialog::TEvCustomDialog(QWidget* AOwner) : ui::Dialog(AOwner) {}

// Key preview is turned on so the FormKeyDown overrides below can act on Esc and Enter.
void TEvCustomDialog::AfterConstruction() {
  ui::Dialog::AfterConstruction();
  setKeyPreview(true);
  setFixedBorder(true);
  setFont(ui::screenFont(ui::kKaiFamily, 12));
  SetHeight(300);
  SetWidth(600);
  setCenterOnScreen(true);
}

void TEvDialog::AfterConstruction() {
  TEvCustomDialog::AfterConstruction();
  // lcDialog must exist before CreateControls, since overrides build their controls on it.
  lcDialog = TevLayOutControl::CreateByOwner(this);
  CreateControls();
}

bool TEvDialog::Execute() {
  BeforeExecute();
  // Any other result, such as cancel or a closed window, gives false.
  switch (ShowModal()) {
    case ui::mrOk:
    case ui::mrYes:
    case ui::mrAll:
    case ui::mrYesToAll:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------

void TConfirmDialog::CreateControls() {
  // The second lambda is the enable rule; every AcFinish->update() reads CanFinish again.
  AcFinish = lcDialog->NewAction(
      QStringLiteral(" 確 認 "), [this](QObject* s) { AcFinishExecute(s); },
      [this](QObject*) { AcFinish->setEnabled(CanFinish()); });
  lgBottom = lcDialog->NewHoriGroup(avBottom, ahClient, QString());
  lgBottom->setObjectName(QStringLiteral("lgBottom"));
  bnFinish = lgBottom->NewButton(AcFinish, ahRight, avTop);
  bnFinish->setObjectName(QStringLiteral("bnFinish"));
  liFinish = bnFinish->LayoutItem;
}

void TConfirmDialog::AcFinishExecute(QObject*) {
  // The button stays disabled while the work runs; afterwards its state follows the
  // confirm rule as it stands then (also when the work failed and the dialog stays).
  bnFinish->setBusy(true);
  // The enable rule's exceptions are reported here rather than thrown, so a DoFinish exception can
  // still be rethrown after release.
  auto release = [this] {
    bnFinish->setBusy(false);
    try {
      AcFinish->update();
    } catch (...) {
      ui::handleException(std::current_exception());
    }
    bnFinish->refresh();
  };
  // Release runs on both paths so the button never stays busy. When DoFinish returns false, the
  // dialog stays open.
  try {
    if (DoFinish()) setModalResult(ui::mrOk);
  } catch (...) {
    release();
    throw;
  }
  release();
}

void TConfirmDialog::UpdateFinishAction() {
  if (AcFinish) AcFinish->update();
}

bool TConfirmDialog::FormKeyDown(QKeyEvent* event) {
  // Without EscAsCancel, Esc goes on to the inherited handling.
  if (event->key() == Qt::Key_Escape && EscAsCancel) {
    setModalResult(ui::mrCancel);
    return true;
  }
  return TEvDialog::FormKeyDown(event);
}

// ---------------------------------------------------------------------------------------

void TAskConfirmDialog::AfterConstruction() {
  // The inherited construction has already built lgBottom through CreateControls, so the cancel
  // button can be added to it. The hint is added last, with ahClient, so it fills the space left
  // between the buttons.
  TConfirmDialog::AfterConstruction();
  EnterAsTab = true;
  AcCancel = lcDialog->NewAction(
      QStringLiteral(" 取 消 "), [this](QObject*) { setModalResult(ui::mrCancel); },
      [this](QObject*) { AcCancel->setEnabled(CanCancel()); });
  bnCancle = lgBottom->NewButton(AcCancel, ahLeft, avTop);
  bnCancle->setObjectName(QStringLiteral("bnCancle"));
  liCancel = bnCancle->LayoutItem;
  CreateBottomControls();
  xxHint = lgBottom->NewLabel(avCenter, ahClient, QString(), 0, 0);
  xxHint->setObjectName(QStringLiteral("xxHint"));
  widgets::setTextColor(xxHint, clRed);
  xxHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString TAskConfirmDialog::HintMessage() const { return xxHint ? xxHint->text() : QString(); }

void TAskConfirmDialog::SetHintMessage(const QString& aText) {
  // Comparing first means an unchanged text is not set again.
  if (xxHint && xxHint->text() != aText) xxHint->setText(aText);
}

bool TAskConfirmDialog::Execute() {
  const bool ok = TConfirmDialog::Execute();
  if (ok)
    AfterConfirm();
  else
    AfterCancel();
  return ok;
}

bool TAskConfirmDialog::FormKeyDown(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || !EnterAsTab) return TConfirmDialog::FormKeyDown(event);

  // keyTarget is preferred over the focus widget when it is set.
  QWidget* target = keyTarget() ? keyTarget() : focusWidget();
  widgets::Editor* editor = widgets::Editor::of(target);
  // A memo takes Enter for a new line; an open drop-down list takes it to pick its entry.
  if (editor && (editor->takesEnter() || editor->isPopupOpen())) return false;
  // A modified editor's value is posted before focus moves, so the confirm rule sees it. If
  // posting fails, the error is reported and focus stays on the editor.
  if (editor && editor->isModified()) {
    try {
      editor->postEditValue();
    } catch (...) {
      ui::handleException(std::current_exception());
      return true;
    }
    UpdateFinishAction();
  }
  // Queued so that focus moves only after this key event has been handled.
  QMetaObject::invokeMethod(this, [this] { focusNextChild(); }, Qt::QueuedConnection);
  return true;
}

// ---------------------------------------------------------------------------------------

TAskDialog::TAskDialog(const QString& aCaption, const QString& aMessage)
    : TAskConfirmDialog(nullptr), FCaption(aCaption), FMessage(aMessage) {}

void TAskDialog::AfterConstruction() {
  TAskConfirmDialog::AfterConstruction();
  TevLayoutGroup* g = lcDialog->NewGroup(avClient, ahClient, FCaption);
  MsgLabel = g->NewMemoEdit(avClient, ahClient, QString());
  MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
  MsgLabel->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  MsgLabel->setReadOnly(true);
  MsgLabel->setText(FMessage);
  const QStringList lines = SplitLines(FMessage);
  const QSize screen = screenSize();
  // For example, a longest line of 40 characters gives 8 * 80 + 100 = 740 wide, and 5 lines give
  // 24 * 5 + 110 = 230 high; each is capped at the screen size minus 100.
  SetWidth(std::min(8 * widthUnits(lines) + 100, screen.width() - 100));
  SetHeight(std::min(24 * static_cast<int>(lines.size()) + 110, screen.height() - 100));
}

// ---------------------------------------------------------------------------------------

QStringList SplitLines(const QString& aText) {
  TStringList lines;
  lines.SetText(aText);
  return lines.ToStringList();
}

bool ShowMessageMemo(const QString& aMessage) {
  // A plain TConfirmDialog is used, so there is only the confirm button. Its sizing uses smaller
  // margins than TAskDialog: for example, 3 lines give 14 * 3 + 90 = 132 high.
  ui::Owned<TConfirmDialog> dlg(ui::create<TConfirmDialog>(nullptr));
  const QStringList lines = SplitLines(aMessage);
  const QSize screen = screenSize();
  dlg->SetWidth(std::min(8 * widthUnits(lines) + 50, screen.width() - 100));
  dlg->SetHeight(std::min(14 * static_cast<int>(lines.size()) + 90, screen.height() - 100));
  dlg->EscAsCancel = true;
  dlg->setWindowTitle(QStringLiteral("請確認"));
  TevLayoutGroup* g = dlg->lcDialog->NewGroup(avClient, ahClient, QString());
  TevMemoEdit* memo = g->NewMemoEdit(avClient, ahClient, QString());
  memo->setObjectName(QStringLiteral("MsgLabel"));
  memo->setReadOnly(true);
  memo->setText(aMessage);
  return dlg->Execute();
}

bool AskConfirm(const QString& aMessage, bool aDefaultConfirm, const QString& aCaption,
                const QString& aConfirmText, const QString& aCancelText) {
  ui::Owned<TAskDialog> dlg(ui::create<TAskDialog>(aCaption, aMessage));
  // Empty texts leave the default button captions in place.
  if (!aConfirmText.isEmpty()) dlg->ConfirmButton()->setText(aConfirmText);
  if (!aCancelText.isEmpty()) dlg->CancelButton()->setText(aCancelText);
  dlg->EscAsCancel = true;
  dlg->setActiveControl(aDefaultConfirm ? dlg->ConfirmButton() : dlg->CancelButton());
  return dlg->Execute();
}

bool AskTwice(const QString& aMessage) {
  const QString caption = QStringLiteral("請確認");
  if (!AskConfirm(aMessage, false, caption)) return false;
  // A refusal of the first question stops here. The second question repeats the message with
  // "再次確認" in front of it.
  return AskConfirm(QStringLiteral("再次確認") + aMessage, false, caption);
}

bool AskDelete() {
  ui::Owned<TAskDialog> dlg(ui::create<TAskDialog>(QStringLiteral("請確認"), QStringLiteral("刪除本筆資料 ?")));
  dlg->EscAsCancel = true;
  // Focus starts on cancel, so pressing Enter or Space straight away does not delete.
  dlg->setActiveControl(dlg->CancelButton());
  return dlg->Execute();
}
