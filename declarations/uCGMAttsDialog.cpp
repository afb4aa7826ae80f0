/*
 * Sets the inherited upload limit to kMaxFileSize and builds the hint text from that same limit,
 * so the number in the hint always follows the limit.
 */
#include "declarations/uCGMAttsDialog.h"

TCGMAttsDialog::TCGMAttsDialog() : TFileUploadWithImageComboDialog(nullptr) { FMaxFileSize = kMaxFileSize; }

TCGMAttsDialog* TCGMAttsDialog::CreateByCGM(QWidget* AOwner) {
  Q_UNUSED(AOwner);
  return ui::create<TCGMAttsDialog>();
}

QString TCGMAttsDialog::GetHintText() {
  return QStringLiteral("(1)多頁附件請掃描成pdf檔案，單檔大小限制") + QString::number(FMaxFileSize) +
         QStringLiteral("M，掃描解析度請調整成100dpi。") + QLatin1Char('\n') + QStringLiteral("(2)檔名可自由編輯修改。");
}
