/*
 * Reads a status field through code page 950 and tests it against the status literals, either one
 * at a time or as the two pairs that allow changes and receipts.
 */
#include "declarations/uDeclStatus.h"

#include "platform/data/ClientDataSet.h"
#include "platform/text/Codec950.h"

namespace decl {

bool StatusIs(const data::TField* aStatusField, const QString& aStatus) {
  if (!aStatusField) return false;
  const QByteArray stored = cp950::encode(aStatusField->AsString());
  // The emptiness test keeps a blank stored status from ever matching.
  return !stored.isEmpty() && stored == cp950::encode(aStatus);
}

bool StatusAllowsChange(const data::TField* aStatusField) {
  return StatusIs(aStatusField, kStatusEditing) || StatusIs(aStatusField, kStatusReturned);
}

bool StatusHasReceipt(const data::TField* aStatusField) {
  return StatusIs(aStatusField, kStatusReceived) || StatusIs(aStatusField, kStatusAccepted);
}

}  // namespace decl
