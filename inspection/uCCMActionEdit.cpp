/*
 * Gives the inspection pages' button editors a date prompt. ConnectActionEdit ties an editor's
 * button once to ActionEditButtonClick, which asks in a short-lived dialog and writes the result
 * into that editor.
 */
#include "inspection/uCCMActionEdit.h"

#include "lib/uDialog.h"
#include "platform/ui/TwoPhase.h"
#include "platform/widgets/Editors.h"

namespace {

// This dynamic property marks an editor as already connected, so a repeated call adds no second
// handler.
const char* const kConnected = "ccmActionEdit";

}  // namespace

void ActionEditButtonClick(QObject* Sender, int AButtonIndex) {
  Q_UNUSED(AButtonIndex);
  auto* editor = qobject_cast<widgets::ButtonEdit*>(Sender);
  if (!editor) return;
  auto* dialog = ui::create<TAskConfirmDialog>();
  dialog->SetHeight(150);
  dialog->SetWidth(250);
  dialog->lcDialog->Root()->SetCaption(QStringLiteral("處置措施"));
  TevDateEdit* date = dialog->lcDialog->Root()->NewDateEdit(avTop, ahLeft, QStringLiteral("更新日期"));
  date->setNull();
  const bool confirmed = dialog->Execute();
  // The text is read before the dialog is destroyed, because the date editor belongs to the
  // dialog.
  const QString text = date->displayText() + QStringLiteral("更換新品");
  ui::destroy(dialog);
  if (confirmed) editor->setEditValue(text);
}

void ConnectActionEdit(QObject* aButtonEdit) {
  auto* editor = qobject_cast<widgets::ButtonEdit*>(aButtonEdit);
  if (!editor || editor->property(kConnected).toBool()) return;
  editor->setProperty(kConnected, true);
  // With the editor as context, the connection ends together with the editor.
  QObject::connect(editor, &widgets::ButtonEdit::buttonClick, editor,
                   [editor](int index) { ActionEditButtonClick(editor, index); });
}
