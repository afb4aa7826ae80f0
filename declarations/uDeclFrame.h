#pragma once
// What the case tabs of the two declaration families share: the case key taken from the
// window's list when the tab opens, whether the case may be changed (its status then), and,
// until the family's editing screen takes the tab over, the case shown read-only: its
// fields, its manager or supervisor record, its drill record and its attachments.
#include <QList>
#include <QPair>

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
  // After the case opened: CanModify from aStatus, the title from aName, and the screen:
  // the case in a group captioned aCaption, each nested record that has a row in a group of
  // its own (caption first), the attachments in a grid.
  void ShowCase(TServerGenCDS* aCase, data::TField* aStatus, data::TField* aName, const QString& aCaption,
                const QList<QPair<QString, TServerGenCDS*>>& aRecords, TServerGenCDS* aAttachments);

 private:
  QString FCaseKey;
  data::TField* FName = nullptr;
};
