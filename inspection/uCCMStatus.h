#pragma once
// The five statuses of an inspection case (IBSTATUS). The client writes "編輯中" (a new case,
// a cancelled filing) and "申報中" (filing); the bureau's side sets the other three. A status
// is compared as code page 950 bytes (decl::StatusIs).
#include <QString>

#include "declarations/uDeclStatus.h"

namespace ccm {

inline const QString kStatusEditing = QStringLiteral("編輯中");
inline const QString kStatusAwaitingSignature = QStringLiteral("待簽章");
inline const QString kStatusFiled = QStringLiteral("申報中");
inline const QString kStatusAccepted = QStringLiteral("已受理");
inline const QString kStatusReturned = QStringLiteral("已退件");

}  // namespace ccm
