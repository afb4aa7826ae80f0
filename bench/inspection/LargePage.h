#pragma once
// The page the inspection benchmarks lay out: a check table the size of the largest pages,
// 551 editors, and stored values for every other editor.
#include "inspection/uSafeBook.h"

#include <QString>

namespace benchpage {

constexpr int kRows = 136;

// A check table the size of the largest pages: a script line with two check boxes, the
// equipment header (4 editors), 136 result rows of 4 editors and the remarks memo: 551.
class LargePage : public TSafeBook {
 public:
  void CreateControls() override {
    TEBookControler& c = *Controler();
    c.nMaxWidth = 675;
    c.Script(675, 1, QStringLiteral("設備方式:#全區##局部#"));
    c.LineFeed(1);
    c.BorderLabel(675, 1, QStringLiteral("室   內   消   防   栓   檢   查   表"), false);
    c.BorderLabel(80, 2, QStringLiteral("檢修設\n備名稱"), false);
    c.BorderLabel(80, 2, QStringLiteral("幫浦"), false);
    c.BorderLabel(70, 1, QStringLiteral("製造廠："), false);
    c.FullEditText(175, 0);
    c.OffSet(-245, 1);
    c.BorderLabel(70, 1, QStringLiteral("型  號："), false);
    c.FullEditText(175, 0);
    c.OffSet(0, -1);
    c.BorderLabel(70, 2, QStringLiteral("電動機"), false);
    c.Push();
    c.BorderLabel(70, 1, QStringLiteral("製造廠："), false);
    c.FullEditText(130, 0);
    c.BorderLabel(70, 1, QStringLiteral("型  號："), false);
    c.FullEditText(130, 0);
    c.Pop();
    for (int row = 0; row < kRows; ++row) {
      if (row % 8 == 0) {
        c.BorderLabel(25, 8, QStringLiteral("外觀"), false);
        c.Push();
      }
      c.BorderLabel(135, 1, QStringLiteral("周圍狀況"), false);
      c.FullEditText(200, 1);
      AddJudgeCombo(45, 1);
      c.FullEditText(180, 1);
      c.FullEditText(90, 1);
      if (row % 8 == 7 || row == kRows - 1) c.Pop();
    }
    c.BorderLabel(25, 10, QStringLiteral("備註"), true);
    c.Memo(c.nMaxWidth - 25, 10, true);
  }
};

inline QString storedValues() {
  QString text;
  for (int seq = 1; seq <= 551; seq += 2) text += QStringLiteral("%1=○\r\n").arg(seq);
  return text;
}

}  // namespace benchpage
