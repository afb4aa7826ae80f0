#pragma once
// A page description with the judgment combo shared by the inspection pages.
#include "inspection/uEBook.h"

class TSafeBook : public TEBook {
 public:
  // The judgment combo's items as comma text: an empty item (no judgment), "○", "Ｘ", "/".
  static QString JudgeItems();

  // One free-text combo of the judgment items: one editor.
  void AddJudgeCombo(int nWidth, int nHeight);
};
