/*
 * Turns a kind bit set into its names using a table of (bit, name) pairs, and adds the calculated
 * field that shows those names. Example: aKind 5 with a table of bits 1, 2 and 4 gives the names
 * of bits 1 and 4 on two lines.
 */
#include "declarations/uDeclKinds.h"

#include "lib/uGenServerCDS.h"

QString KindNames(int aKind, const TKindNames& aNames) {
  QString result;
  auto AddKindLine = [&result](const QString& aName) {
    if (!result.isEmpty()) result += QLatin1Char('\n');
    result += aName;
  };
  for (const auto& [bit, name] : aNames)
    if (aKind & bit) AddKindLine(name);
  return result;
}

data::TStringField* AddKindNameField(TServerGenCDS* aCDS, data::TField* aKindField, const QString& aName,
                                     int aSize, int aWidth) {
  data::TStringField* f = aCDS->NewStringField(aName, aKindField->DisplayLabel(), aWidth, aKindField, aSize);
  // The bits are hidden, so the name field shows in their place.
  aKindField->SetVisible(false);
  return f;
}
