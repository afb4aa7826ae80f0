#pragma once
// Cases made in a case window as its new-case step makes them (a row of the window's list,
// stored at once) and opened in their tabs: for the editor tests and the editor pictures.
#include <QString>

#include "declarations/uDeclFrame.h"
#include "declarations/uDeclQuery.h"
#include "declarations/uDeclStatus.h"
#include "lib/uGUID.h"
#include "shell/uMain.h"

namespace decltest {

// A new case of aKind named aName, stored through the window's list and opened in its tab
// (which becomes the active page). The editor on that tab, or null.
inline TDeclCaseFrame* OpenNewCase(TDeclQuery* w, int aKind, const QString& aName) {
  TBaseGenCDS* list = w->ListDataSet();
  list->Append();
  w->ListField(QStringLiteral("ID"))->SetAsString(NewGUIDString());
  w->ListField(QStringLiteral("STATUS"))->SetAsString(decl::kStatusEditing);
  w->ListField(QStringLiteral("KIND"))->SetAsInteger(aKind);
  w->ListField(QStringLiteral("NAME"))->SetAsString(aName);
  list->FieldByName(QStringLiteral("CGUSERID"))->SetAsString(MainForm->UserInfo->UserID());
  list->Post();
  if (list->ApplyUpdates(0) != 0) return nullptr;
  w->AcEdit->execute();
  return CaseFrameOf<TDeclCaseFrame>(w->pcPage->activePage());
}

}  // namespace decltest
