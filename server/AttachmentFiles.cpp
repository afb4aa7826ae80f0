/*
 * Makes the row rules that tie attachment files and attachment rows to the signed-in user. Each
 * rule copies the AttachmentFiles value into its lambda, so it does not depend on the object it
 * came from. The rules meet the other side only through a query by key.
 */
#include "server/AttachmentFiles.h"

#include "server/Database.h"

namespace svr {

RowRule AttachmentFiles::FileRule() const {
  const AttachmentFiles a = *this;
  return [a](RowChange& c) -> std::optional<QString> {
    // A null key passes. A key that no attachment names also passes. Otherwise the case must be
    // the user's and its status must be one the guard lists as editable.
    auto underKey = [&](const QVariant& key) -> std::optional<QString> {
      if (key.isNull()) return std::nullopt;
      Statement st(c.db.handle(), QStringLiteral("SELECT C.%1, C.%2 FROM %3 A JOIN %4 C ON C.%5 = A.%5 WHERE A.%6 = ?")
                                      .arg(a.caseOwner, a.guard.field, a.attachments, a.cases, a.caseKey,
                                           a.attachmentKey));
      st.bind(1, key);
      if (!st.step()) return std::nullopt;  // no attachment names it yet: the uploader's own
      if (st.text(0) != c.user.userId) return NotTheUsers(QStringLiteral("附件"));
      const QString status = st.text(1);
      if (a.guard.editable.contains(status)) return std::nullopt;
      const QString action = c.kind == data::TUpdateKind::ukDelete ? QStringLiteral("刪除") : QStringLiteral("修改");
      return a.guard.Refusal(status, action + a.noun);
    };
    // The key the file had, and the one it gets when the change gives it another.
    if (auto refusal = underKey(c.stored(a.fileKey))) return refusal;
    if (c.kind == data::TUpdateKind::ukInsert || c.changes(a.fileKey)) return underKey(c.value(a.fileKey));
    return std::nullopt;
  };
}

RowRule AttachmentFiles::AttachmentRule() const {
  const AttachmentFiles a = *this;
  return [a](RowChange& c) -> std::optional<QString> {
    // A delete passes here, and so does a modify that keeps the key.
    if (c.kind == data::TUpdateKind::ukDelete) return std::nullopt;
    if (c.kind == data::TUpdateKind::ukModify && !c.changes(a.attachmentKey)) return std::nullopt;
    // Every file table is searched, archives included. The first file under this key that has
    // another owner refuses the row.
    for (const QString& table : a.files) {
      Statement st(c.db.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(a.fileOwner, table, a.fileKey));
      st.bind(1, c.value(a.attachmentKey));
      if (st.step() && st.text(0) != c.user.userId) return NotTheUsers(QStringLiteral("附件檔案"));
    }
    return std::nullopt;
  };
}

}  // namespace svr
