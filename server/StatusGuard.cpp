/*
 * Builds the row rules of a StatusGuard: each is a closure over a copy of the guard that returns a
 * refusal message or nothing. CaseRule judges the case row by its initial, editable and transition
 * statuses, and NestedRule judges child rows by the case's stored status.
 */
#include "server/StatusGuard.h"

#include "platform/text/DateTime.h"

#include <QDateTime>

namespace svr {

// Drops the current milliseconds so each stamp falls on a whole second, e.g. 10:15:30.742 becomes
// 10:15:30.000.
double ServerNow() {
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTimeToDateTime(now.addMSecs(-now.time().msec()));
}

namespace {

QString action(data::TUpdateKind kind) {
  switch (kind) {
    case data::TUpdateKind::ukInsert: return QStringLiteral("新增");
    case data::TUpdateKind::ukDelete: return QStringLiteral("刪除");
    case data::TUpdateKind::ukModify: break;
  }
  return QStringLiteral("修改");
}

// A null value reads as empty text, so a missing status is compared as an empty string.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

QString StatusGuard::Refusal(const QString& status, const QString& what) const {
  return QStringLiteral("案件狀態為「%1」,不能%2").arg(status, what);
}

RowRule StatusGuard::CaseRule() const {
  // The closure holds its own copy of the guard, so the rule stays valid after this guard object
  // is gone.
  const StatusGuard guard = *this;
  return [guard](RowChange& c) -> std::optional<QString> {
    if (c.kind == data::TUpdateKind::ukInsert) {
      const QString status = text(c.value(guard.field));
      if (status != guard.initial) return QStringLiteral("新案件的狀態必須是「%1」").arg(guard.initial);
      return std::nullopt;
    }
    const QString before = text(c.stored(guard.field));
    const bool editable = guard.editable.contains(before);
    if (c.kind == data::TUpdateKind::ukDelete)
      return editable ? std::nullopt : std::optional<QString>(guard.Refusal(before, action(c.kind)));

    // Fields in anyStatusFields are removed first, so an edit that touches only those passes in
    // any status.
    QStringList changed = c.changedFields();
    for (const QString& f : guard.anyStatusFields) changed.removeAll(f);
    if (!c.changes(guard.field)) {
      if (changed.isEmpty() || editable) return std::nullopt;
      return guard.Refusal(before, action(c.kind));
    }
    const QString after = text(c.value(guard.field));
    // The first transition whose from list holds the stored status and whose to equals the new
    // status decides. Its check runs before its stamp, so a refused transition sets no stamped
    // values.
    for (const StatusTransition& t : guard.transitions) {
      if (!t.from.contains(before) || t.to != after) continue;
      if (!editable) {
        changed.removeAll(guard.field);
        for (const QString& f : t.with) changed.removeAll(f);
        // From a status that is not editable, only the status field and the transition's with
        // fields may change. Any other changed field names are appended to the refusal, joined by
        // 、.
        if (!changed.isEmpty()) return guard.Refusal(before, action(c.kind) + changed.join(QStringLiteral("、")));
      }
      if (t.check)
        if (auto refusal = t.check(c)) return refusal;
      if (t.stamp) t.stamp(c);
      return std::nullopt;
    }
    return QStringLiteral("案件狀態不能由「%1」改為「%2」").arg(before, after);
  };
}

RowRule StatusGuard::NestedRule() const {
  const StatusGuard guard = *this;
  return [guard](RowChange& c) -> std::optional<QString> {
    if (c.parentInserted()) return std::nullopt;
    const QString status = text(c.parentStored(guard.field));
    if (guard.editable.contains(status)) return std::nullopt;
    return guard.Refusal(status, action(c.kind));
  };
}

}  // namespace svr
