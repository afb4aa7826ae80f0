#pragma once
// What the two families' kind bit sets share: turning a bit set into its names, and the
// calculated kind-name field of the window-level extensions.
#include <QList>
#include <QPair>
#include <QString>

class TServerGenCDS;
namespace data {
class TField;
class TStringField;
}  // namespace data

// (bit, name) pairs in ascending bit order.
using TKindNames = QList<QPair<int, QString>>;

// The names of the bits set in aKind, in the order of aNames, joined by a line feed (none
// before the first, none after the last); 0 gives empty text.
QString KindNames(int aKind, const TKindNames& aNames);

// The calculated string aName (size aSize, width aWidth) labelled like aKindField and placed
// right after it; aKindField becomes hidden, so grids show the names where the bits stood.
data::TStringField* AddKindNameField(TServerGenCDS* aCDS, data::TField* aKindField, const QString& aName,
                                     int aSize, int aWidth);
