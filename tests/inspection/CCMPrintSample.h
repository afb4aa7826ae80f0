#pragma once
// The header fields of a sample inspection case as its documents print them (the layout
// tests and the documentation pictures); the values of its pages are in CCMPageSamples.h.
#include "inspection/uCCMReport.h"
#include "tests/inspection/CCMPageSamples.h"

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
      {"USERMAN", "林聯絡"}, {"USERTEL", "0911222333"}, {"USERCCMID", "A-077"}};
  for (const auto& [name, text] : fields) c.Fields.insert(QString::fromLatin1(name), QString::fromUtf8(text));
  return c;
}
