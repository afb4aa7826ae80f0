#pragma once
// Submitting a fire-prevention or hazardous-materials case hands it to the bureau: its status
// goes from "編輯中" (or "已退件") to "申請中" and its application date is set. Before that the
// case is checked for completeness for the kinds it covers; every problem is collected, one
// message a line in the order of the checks, and shown at once, closed by the line
// "請修正資料後再申請". A complete case is submitted only after the user confirms.
//
// The checks read data sets and change nothing. The submission itself is one of two paths:
// from the window's list (the case as the server holds it, fetched over the window's
// connection for this step only), or from the fire-prevention editor (its own data sets,
// after the editor saved them; see uCGMFrame.h).
#include <QString>
#include <QStringList>

namespace data {
class TField;
class TStringField;
class TSQLTimeStampField;
}  // namespace data

class TServerGenCDS;
class TCGMRMDataSnapConnection;
class TCGMCDS;
class TCGMManCDS;
class TCGMFire2CDS;
class TCGMAttsCDS;
class TCGMListCDS;
class TCHMRMDataSnapConnection;
class TCHMCDS;
class TCHMManCDS;
class TCHMAttsCDS;
class TCHMListCDS;

// The closing line of the message of a refused submission.
inline const QString kSubmitFixLine = QStringLiteral("請修正資料後再申請");
// The confirmation question of a complete case.
inline const QString kSubmitQuestion = QStringLiteral("確認正式申請本案件");

// The problems of a fire-prevention case on the current records of the case, its manager and
// its drill, and every row of its attachment list (whose cursor comes back where it was). A
// nested record without a row reads as empty fields. Empty when the case may be submitted.
QStringList CGMSubmitChecks(TCGMCDS* aCase, TCGMManCDS* aMan, TCGMFire2CDS* aDrill, TCGMAttsCDS* aAtts);
// The same for a hazardous-materials case, its supervisor and its attachment list.
QStringList CHMSubmitChecks(TCHMCDS* aCase, TCHMManCDS* aMan, TCHMAttsCDS* aAtts);

// The outcome of the checks: with problems, shows them with the closing line in the shared
// message box and returns false; without, asks kSubmitQuestion (caption "請確認", confirm the
// default) and returns the answer.
bool ConfirmSubmit(const QStringList& aProblems);

// Marks the current row of aCDS submitted: status "申請中", application date now (whole
// seconds) and, with aResult, an empty return reason; then applies aCDS, no refused row
// allowed. When the server refuses the row or the request fails, the row takes its earlier
// status, date and reason back (a failure then goes on to the caller), so that no submission
// is left in the change log for a later, unrelated save to send. True when it was stored.
bool StampSubmitted(TServerGenCDS* aCDS, data::TField* aKey, data::TStringField* aStatus,
                    data::TSQLTimeStampField* aDate, data::TField* aResult);

// The list path of each family: the case of aList's current row, fetched with its nested
// records over aCon for this step only, is checked; on confirmation the list's row gets the
// status "申請中", the application date (now, whole seconds) and an empty return reason, and
// the list is applied (no refused row allowed). True when the submission was stored; false
// when the checks, the user or the server (through the reconcile handling) stopped it.
// Failures of a request are raised.
bool CGMSubmitFromList(TCGMRMDataSnapConnection* aCon, TCGMListCDS* aList);
bool CHMSubmitFromList(TCHMRMDataSnapConnection* aCon, TCHMListCDS* aList);
