#pragma once
// Values an inspector enters on the pages of the documentation pictures and the layout tests,
// as stored page values.
#include <QString>

// Page 1 (extinguishers) as an inspector fills it in.
inline QString SampleCCMPage01Values() {
  return QStringLiteral(
      "1=○\r\n2=○\r\n6=○\r\n9=○\r\n10=○\r\n14=○\r\n17=○\r\n22=Ｘ\r\n"
      "23=步行距離逾20公尺\r\n24=增設一具\r\n25=○\r\n30=○\r\n33=○\r\n38=○\r\n"
      "41=○\r\n46=○\r\n257=\"三樓滅火器一具已送廠檢修\",下次檢修時複查\r\n"
      "258=磅秤\r\n259=KS-200\r\n260=2024/01/05\r\n261=大同\r\n");
}

// Pages 22 and 52 (foam systems: the method line above the title, the pump and motor makers),
// 46 (evacuation equipment: the kinds with their counts, over the floor and the position) and
// 59 (extinguishers: a defect text longer than its cell, the actions taken) as an inspector
// fills them in, and page 1 as above. Other kinds have no sample (the empty text).
inline QString SampleCCMPageValues(int aKind) {
  switch (aKind) {
    case 1:
      return SampleCCMPage01Values();
    case 22:
    case 52:
      return QStringLiteral(
          "1=Y\r\n3=大同幫浦\r\n4=FP-150\r\n5=東元電機\r\n6=AEEF-15HP\r\n"
          "7=混凝土造地下水槽\r\n8=○\r\n11=水位計\r\n12=Ｘ\r\n13=指針卡住\r\n14=已修復\r\n");
    case 46:
      return QStringLiteral(
          "1=Y\r\n2=1\r\n5=Y\r\n6=2\r\n9=Y\r\n10=12\r\n15=Y\r\n16=3\r\n"
          "17=地上3樓至地上12樓\r\n18=各樓層東側樓梯間旁窗口\r\n");
    case 59:
      return QStringLiteral(
          "1=○\r\n3=○\r\n8=○\r\n11=○\r\n13=○\r\n18=○\r\n"
          "21=○\r\n23=Ｘ\r\n28=Ｘ\r\n"
          "29=三樓東側走廊步行距離逾20公尺且設置位置被貨架遮蔽不易取用\r\n30=增設一具\r\n"
          "51=○\r\n53=○\r\n58=○\r\n"
          "91=Ｘ\r\n98=Ｘ\r\n99=壓力指示計指針低於綠色範圍\r\n100=2024/03/15更換新品\r\n"
          "331=\"三樓滅火器一具已更換\",下次檢修時複查\r\n");
    default:
      return QString();
  }
}
