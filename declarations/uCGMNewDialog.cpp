/*
 * Builds the three kind groups of the new-case dialog, each holding a row of two kind boxes with
 * notes under it, and then pairs the boxes. Each NewKindGroup call returns the group and points
 * row at its box row, which the following NewKindBox calls fill. Each box carries one kind bit, so
 * the kind a dialog returns can combine several declarations.
 */
#include "declarations/uCGMNewDialog.h"

#include "declarations/uCGMRM_CDS.h"

void TCGMNewDialog::AfterConstruction() {
  TDeclNewDialog::AfterConstruction();
  TevLayoutGroup* row = nullptr;

  // row is overwritten by each NewKindGroup call, so each pair of boxes lands in its own group.
  TevLayoutGroup* g = NewKindGroup(QStringLiteral("防火管理人之遴用（異動）"), &row);
  cbMan = NewKindBox(row, QStringLiteral("防火管理人"), cgmManager);
  cbEdu = NewKindBox(row, QStringLiteral("複訓"), cgmRetraining);
  AddNotes(g, {QStringLiteral("防火管理人資格之認定，應由管理或監督層次幹部擔任，並具備足以有效推行防火管理必要業務之權限"),
               QStringLiteral("，例如總經理或總務主管等。"),
               QStringLiteral("依消防法施行細則第十四條規定，防火管理人每三年至少應接受講習訓練一次。請確認複訓資料為目前"),
               QStringLiteral("防火管理人所有，複訓之防火管理人身份證號必須與目前場所的防火管理人一致。")});

  g = NewKindGroup(QStringLiteral("消防防護計畫製定（變更）,施工中消防防護計畫"), &row);
  cbPln = NewKindBox(row, QStringLiteral("防護計畫"), cgmPlan);
  cbWrk = NewKindBox(row, QStringLiteral("施工中防護計畫"), cgmConstruction);
  // The plan notes go into a subgroup of their own under the group.
  AddNotes(g->NewSubGroup(avClient, ahClient, QString(), false),
           {QStringLiteral("（一）位置圖、逃生避難圖及平面圖，均應標示清楚，並註明實際距離或比例尺、方位等必要之項目。"),
            QStringLiteral("（二）位置圖應標示相鄰之建築物、路名、周遭重要建築物與其它有利救災之必要事項。"),
            QStringLiteral("（三）逃生避難圖得與平面圖併用，圖面上應包含辦公室、餐廳、居室、警衛室、廚房等場所，以及主"),
            QStringLiteral("      要之逃生避難路線。"),
            QStringLiteral("（四）消防機關得商洽管理權人將提報之各種圖面，以電腦掃瞄、電子地圖或其它電腦製圖方式製作。")});

  g = NewKindGroup(QStringLiteral("自衛消防編組訓練"), &row);
  cbPre = NewKindBox(row, QStringLiteral("事前提報"), cgmDrillAdvance);
  cbRes = NewKindBox(row, QStringLiteral("成果提報"), cgmDrill);
  AddNotes(g, {QStringLiteral("管理權人於訓練十日前填具「自衛消防編組訓練計畫提報表」向消防機關提出，消防機關得適時派員前"),
               QStringLiteral("往指導。")});

  // Called last, once all six boxes exist.
  HookPairs();
}
