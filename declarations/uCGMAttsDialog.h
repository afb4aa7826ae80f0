#pragma once
// The attachment picker of the fire-prevention editor: no attachment kinds, a limit of 16
// megabytes a file, and a hint about scanning several pages into one PDF file.
#include "lib/uFileUpload.h"

class TCGMAttsDialog : public TFileUploadWithImageComboDialog {
  Q_OBJECT
 public:
  // The picker for the editor AOwner; made without owner nevertheless (the caller frees it).
  static TCGMAttsDialog* CreateByCGM(QWidget* AOwner);
  TCGMAttsDialog();

  // Megabytes a file may hold.
  static constexpr int kMaxFileSize = 16;

 protected:
  // "(1)多頁附件請掃描成pdf檔案，單檔大小限制16M，掃描解析度請調整成100dpi。" and, on a line of its
  // own, "(2)檔名可自由編輯修改。".
  QString GetHintText() override;
};
