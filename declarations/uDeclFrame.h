#pragma once
// What the case editors of the two declaration families share: the case key taken from the
// window's list when the tab opens, whether the case may be changed (its status then), and
// the case's title (its place name).
#include "lib/uCaseTabs.h"
#include "lib/uMDIBase.h"

class TDeclCaseFrame : public TBaseFrame {
  Q_OBJECT
 public:
  using TBaseFrame::TBaseFrame;

  // The case may be changed: its status was "編輯中" or "已退件" when the tab opened. Not
  // computed again while the tab lives.
  bool CanModify = false;

  // The key of the case the tab holds.
  QString CaseKey() const { return FCaseKey; }
  // The case data set; its nested records travel with it when it is applied.
  virtual TServerGenCDS* CaseDataSet() const = 0;
  // The case as messages name it: its place name.
  QString CaseTitle() const;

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
