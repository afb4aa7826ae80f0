/*
 * Supplies the judgment items as comma text and adds them as one combo through the layout
 * controller.
 */
#include "inspection/uSafeBook.h"

#include <stdexcept>

QString TSafeBook::JudgeItems() { return QStringLiteral(" ,○,Ｘ,/"); }

void TSafeBook::AddJudgeCombo(int nWidth, int nHeight) {
  if (!FControler) throw std::logic_error("AddJudgeCombo: the book is not being laid out");
  FControler->ComboBox(nWidth, nHeight, JudgeItems());
}
