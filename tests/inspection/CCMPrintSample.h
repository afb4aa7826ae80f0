#pragma once
// The header fields of a sample inspection case as its documents print them (the layout
// tests and the documentation picture), and the values an inspector enters on page 1.
#include "inspection/uCCMReport.h"

#include <utility>

inline TCCMPrintCase SampleCCMPrintCase() {
  TCCMPrintCase c;
  c.CCMID = QStringLiteral("{0C5E0D1A-0000-4000-8000-000000000777}");
  const std::pair<const char*, const char*> fields[] = {
      {"MCIDKIND", "身分證號"}, {"MID", "A123456789"}, {"MNAME", "王大明"}, {"MSEX", "男"},
      {"MBIRTHDAY", "1970/05/12"}, {"MBORN", "澄岳市"}, {"MTEL", "02-23110000"},
      {"MMOBIL", "0912345678"}, {"MCADDR", "澄岳市中正區博愛路12號"}, {"MHADDR", "澄岳市中正區博愛路14號"},
      {"MEMAIL", "holder@orlim.example"}, {"MISMAIL", "Y"}, {"SBMNAME", "澄岳商業大樓"},
      {"SBMADDR", "澄岳市中正區中山路一段100號"}, {"BUFLOOR", "12"}, {"BDFLOOR", "2"},
      {"CCMFLOOR", "地上1至12層"}, {"USELIC", "(100)澄使字第0123號"}, {"AREA", "4521.5"},
      {"USENAME", "辦公室"}, {"USEREAL", "商場"}, {"IDNO", "12345678"}, {"SKIND", "RC"},
      {"IYEAR", "2024"}, {"ISEQ", "上半年"}, {"BDATE", "2024/03/01"}, {"EDATE", "2024/03/03"},
      {"S103", "中正分隊"}, {"STATUS", "符合"}, {"FMETHOD", "各項設備經檢修均符合規定。"},
      {"USERMAN", "林聯絡"}, {"USERTEL", "0911222333"}};
  for (const auto& [name, text] : fields) c.Fields.insert(QString::fromLatin1(name), QString::fromUtf8(text));
  return c;
}

// Page 1 (extinguishers) as an inspector fills it in.
inline QString SampleCCMPage01Values() {
  return QStringLiteral(
      "1=○\r\n2=○\r\n6=○\r\n9=○\r\n10=○\r\n14=○\r\n17=○\r\n22=Ｘ\r\n"
      "23=步行距離逾20公尺\r\n24=增設一具\r\n25=○\r\n30=○\r\n33=○\r\n38=○\r\n"
      "41=○\r\n46=○\r\n257=\"三樓滅火器一具已送廠檢修\",下次檢修時複查\r\n"
      "258=磅秤\r\n259=KS-200\r\n260=2024/01/05\r\n261=大同\r\n");
}
