/*
 * Shared case-tab state: the key is taken from the window's list, and the change right and the
 * title field are set once after the case opens.
 */
#include "declarations/uDeclFrame.h"

#include "declarations/uDeclStatus.h"
#include "platform/data/Field.h"

// Empty text until CaseOpened has given the name field.
QString TDeclCaseFrame::CaseTitle() const { return FName ? FName->AsString() : QString(); }

void TDeclCaseFrame::TakeCaseKey(TServerGenCDS* aList, const QString& aKeyField) {
  // A missing, closed or empty list leaves the key empty.
  FCaseKey = aList && aList->Active() && !aList->IsEmpty() ? aList->FieldByName(aKeyField)->AsString() : QString();
}

void TDeclCaseFrame::CaseOpened(data::TField* aStatus, data::TField* aName) {
  CanModify = decl::StatusAllowsChange(aStatus);
  FName = aName;
}
