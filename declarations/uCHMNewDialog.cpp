/*
 * Fills the new-case dialog with four groups of kind boxes. Each box is tied to one kind bit and
 * each group carries explanatory notes; HookPairs runs last, once every box exists.
 */
#include "declarations/uCHMNewDialog.h"

#include "declarations/uCHMRM_CDS.h"

void TCHMNewDialog::AfterConstruction() {
  TDeclNewDialog::AfterConstruction();
  TevLayoutGroup* row = nullptr;
  // These two lines are shared by the supervisor group and the plan group.
  const QString supervisorNotes[] = {
      QStringLiteral("保安監督人，擬訂消防防災計畫，並依該計畫執行公共危險物品保安監督相關業務，有效預防公共危險"),
      QStringLiteral("物品各類場所災害之發生。"),
  };

  TevLayoutGroup* g = NewKindGroup(QStringLiteral("保安監督人之遴用（異動）"), &row);
  cbMan = NewKindBox(row, QStringLiteral("保安監督人"), chmSupervisor);
  cbEdu = NewKindBox(row, QStringLiteral("複訓"), chmRetraining);
  AddNotes(g, {QStringLiteral("管理辦法第47條規定，製造、儲存或處理公共危險物品達管制量30倍以上之場所，應由管理權人選任管"),
               QStringLiteral("理或監督層次以上之幹部為保安監督人。"), supervisorNotes[0], supervisorNotes[1]});

  g = NewKindGroup(QStringLiteral("防災計畫"), &row);
  cbPln = NewKindBox(row, QStringLiteral("防災計畫"), chmPlan);
  cbWrk = NewKindBox(row, QStringLiteral("施工中防護計畫"), chmConstruction);
  // The plan's notes go in a sub-group beneath its row of boxes.
  AddNotes(g->NewSubGroup(avClient, ahClient, QString(), false), {supervisorNotes[0], supervisorNotes[1]});

  g = NewKindGroup(QStringLiteral("編組訓練"), &row);
  cbPre = NewKindBox(row, QStringLiteral("事前提報"), chmDrillAdvance);
  cbRes = NewKindBox(row, QStringLiteral("成果提報"), chmDrill);
  AddNotes(g, {QStringLiteral("應定期辦理自衛消防編組訓練，針對場所安全管理對策、廠區消防安全設備及其他設施檢查與維修等預"),
               QStringLiteral("防措施防災演練。")});

  // The single box stands directly in its group.
  g = lcDialog->NewGroup(avTop, ahClient, QStringLiteral("自主檢查"));
  cbChk = NewKindBox(g, QStringLiteral("自主檢查"), chmSelfCheck);
  AddNotes(g, {QStringLiteral("保安監督人應對場所內之防火避難設施、使用火氣設備、公共危險物品保安監督事項、電氣設備等實施"),
               QStringLiteral("自主檢查。")});

  // Called only after every box above has been made.
  HookPairs();
}
