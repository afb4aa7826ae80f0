#pragma once
// What a user may do to a case, by the status stored with it: edit and delete a case (and its
// nested rows) only in an editable status, start a new case only in its initial status, and
// change the status only by the transitions listed (filing, cancelling a filing). A few
// fields may change whatever the status (the user's own case number). Every refusal carries a
// message that names the stored status, and the row's current values, so the reconcile dialog
// shows what the case holds now.
//
// Each case family declares one guard with its own statuses and installs its rules on its
// providers: CaseRule() on every provider of the case table (the case and the list),
// NestedRule() on the providers of the case's nested rows. The bureau's own steps (the admin
// command) change statuses directly and do not pass here.
#include "server/Provider.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace svr {

// The local date and time now, in whole seconds: the stamps the server writes.
double ServerNow();

struct StatusTransition {
  QStringList from;  // stored statuses it starts from
  QString to;        // the status the row asks for
  // Fields the row may change besides the status when it starts from a status that is not
  // editable.
  QStringList with;
  // A further condition of the transition: a message refuses it.
  std::function<std::optional<QString>(RowChange&)> check;
  // The server's own values for the transition (e.g. the filing date), set on the row.
  std::function<void(RowChange&)> stamp;
};

struct StatusGuard {
  QString field;               // the status field, e.g. "IBSTATUS"
  QStringList editable;        // statuses in which the user edits and deletes
  QString initial;             // the status a new case starts with
  QStringList anyStatusFields; // fields the user may change whatever the status
  QList<StatusTransition> transitions;

  // The rule for the providers of the case table.
  RowRule CaseRule() const;
  // The rule for nested rows of a case: the case's status (as stored before this apply) must
  // be editable; the rows of a case inserted by the same apply always pass.
  RowRule NestedRule() const;
  // The message for a status that does not allow the change (action: "修改", "刪除" ...).
  QString Refusal(const QString& status, const QString& action) const;
};

}  // namespace svr
