#pragma once
// The files of a case family's attachments. A file lives in a table of its own under the key
// of the attachment row that names it, and the client stores it before that row (the row's
// apply would otherwise carry the file twice), so the two meet only by key. These rules keep
// both sides to one owner:
//   - a file is stored, changed, re-keyed or deleted only under the key of an attachment of
//     a case of the signed-in user, in a status that lets the case change, or under a key no
//     attachment names yet; such a file is its uploader's from the start (the file table's
//     owner column);
//   - an attachment row is inserted or re-keyed only onto a key whose file, if there is one,
//     is the signed-in user's.
// The tables' delete triggers finish the job: deleting an attachment row, or its case, takes
// only files of the case's own user (InspectionTables.cpp, ICGMRM.cpp, ICHMRM.cpp).
#include "server/Provider.h"
#include "server/StatusGuard.h"

#include <QString>
#include <QStringList>

namespace svr {

struct AttachmentFiles {
  QString cases, caseKey, caseOwner;  // e.g. "CCM", "CCMID", "IBUSERID"
  QString attachments, attachmentKey;  // e.g. "CCMATTS", "CCMATTSID"; its case column is caseKey
  QStringList files;                   // the file tables, the current one first (then archives)
  QString fileKey, fileOwner;          // in every file table, e.g. "CCMGUID", "OWNERID"
  StatusGuard guard;                   // the case's statuses
  QString noun;                        // what the refusals call a file: "檔案", "附件"

  // For the provider of the current file table (key field fileKey).
  RowRule FileRule() const;
  // For the provider of the attachment rows (key field attachmentKey).
  RowRule AttachmentRule() const;
};

// The refusal of a change that reaches another user's case or file.
inline QString NotTheUsers(const QString& what) { return what + QStringLiteral("不屬於目前登入的使用者"); }

}  // namespace svr
