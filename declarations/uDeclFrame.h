#pragma once
// What the case editors of the two declaration families share: the case key taken from the
// window's list when the tab opens, whether the case may be changed (its status then), and
// the case's title (its place name).
#include "lib/uCaseFrame.h"

class TDeclCaseFrame : public TCaseFrame {
  Q_OBJECT
 public:
  using TCaseFrame::TCaseFrame;

  // The case may be changed: its status was "編輯中" or "已退件" when the tab opened. Not
  // computed again while the tab lives.
  bool CanModify = false;

  QString CaseKey() const override { return FCaseKey; }
  QString CaseTitle() const override;

 protected:
  // The case to open: the key of aList's current row (the window's list).
  void TakeCaseKey(TServerGenCDS* aList, const QString& aKeyField);
  const QString& CaseKeyToOpen() const { return FCaseKey; }
  // After the case opened: CanModify from aStatus, the title from aName.
  void CaseOpened(data::TField* aStatus, data::TField* aName);

 private:
  QString FCaseKey;
  data::TField* FName = nullptr;
};
