#pragma once
// The texts of a demo fire-prevention receipt: a case of kind 2 + 4 whose manager names a
// training institution (the layout tests and the documentation picture).
#include "declarations/uDeclReceipt.h"

inline TCGMReceiptData SampleCGMReceipt() {
  TCGMReceiptData d;
  d.number = 123;
  d.name = QStringLiteral("澄岳商業大樓");
  d.addr = QStringLiteral("澄岳市中正區光明路一段88號");
  d.man = QStringLiteral("王大明");
  d.hasManager = true;
  d.udate = {QStringLiteral("任用日期"), QStringLiteral("2024/01/02")};
  d.uname = {QStringLiteral("姓名"), QStringLiteral("李小華")};
  d.ujobs = {QStringLiteral("職稱"), QStringLiteral("總務主任")};
  d.passdate = {QStringLiteral("證書日期"), QStringLiteral("2023/12/01")};
  d.passid = {QStringLiteral("證書文號"), QStringLiteral("澄消防字第1120001號")};
  d.hasTOffice = true;
  d.toffice = {QStringLiteral("講習機構"), QStringLiteral("澄岳市防火管理協會")};
  d.hasPlan = true;
  d.planDate = QStringLiteral("2024/06/03 14:05");
  d.hasDrill = true;
  d.tdate = {QStringLiteral("組訓日期"), QStringLiteral("2024/05/20")};
  d.tyear = {QStringLiteral("年度"), QStringLiteral("2024")};
  d.tseq = {QStringLiteral("期別"), QStringLiteral("上半年")};
  d.receiptDate = QStringLiteral("2024/06/05 09:30:12");
  d.squad = QStringLiteral("光明分隊");
  d.officer = QStringLiteral("張承辦");
  return d;
}
