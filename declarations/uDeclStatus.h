#pragma once
// The five case statuses of the fire-prevention and hazardous-materials families. The client
// writes "編輯中" (a new case) and "申請中" (a submitted case); the bureau's side sets the
// other three. A status is read as code page 950 text and compared byte for byte with the
// code page 950 form of the literal, as the status field (string 6) holds it.
#include <QString>

namespace data {
class TField;
}

namespace decl {

inline const QString kStatusEditing = QStringLiteral("編輯中");
inline const QString kStatusApplied = QStringLiteral("申請中");
inline const QString kStatusReceived = QStringLiteral("已收件");
inline const QString kStatusAccepted = QStringLiteral("已受理");
inline const QString kStatusReturned = QStringLiteral("已退件");

// True when the field's current value, as code page 950 bytes, equals aStatus's. A null or
// closed field reads as empty text and equals no status.
bool StatusIs(const data::TField* aStatusField, const QString& aStatus);

// "編輯中" or "已退件": the case may be edited, deleted and submitted.
bool StatusAllowsChange(const data::TField* aStatusField);
// "已收件" or "已受理": the bureau has registered the receipt.
bool StatusHasReceipt(const data::TField* aStatusField);

}  // namespace decl
