#pragma once
// The documents of an inspection case that "CGService" renders (inspection/uCCMReport.h):
// PrintCCM (the declaration to file), PreViewCCM (the same as a preview) and PrintAcceptCCM
// (the acceptance receipt), each taking the case key CCMID and returning a PDF.
//
// Each needs a signed-in client and a case of the signed-in user (its owner, IBUSERID); a key
// that names no such case is refused with one message, whether the case does not exist or is
// another user's. PrintAcceptCCM renders only an accepted case ("已受理").
//
// The case is read under the database lock and rendered outside it, on kCCMRenderersAtOnce
// threads of their own: fonts are kept per thread, so they are loaded that many times at most,
// and at most that many documents take memory at once; further requests wait for their turn.
#include "inspection/uCCMReport.h"

#include <QString>

#include <optional>

namespace svr {

class Database;
class Dispatcher;

constexpr int kCCMRenderersAtOnce = 2;

// Refusals of the document operations.
extern const char* const kCCMDocumentNoCase;     // no case of the signed-in user by that key
extern const char* const kCCMDocumentNotAccepted;  // a receipt of a case not accepted

// The case aCCMID of the user aUserId as its documents print it, with its status; nothing
// when the user has no case by that key.
struct CCMDocumentCase {
  TCCMPrintCase print;
  QString status;  // IBSTATUS
};
std::optional<CCMDocumentCase> LoadCCMDocumentCase(Database& db, const QString& aUserId,
                                                   const QString& aCCMID);

// Adds PrintCCM, PreViewCCM and PrintAcceptCCM to the interface "CGService".
void RegisterCCMDocuments(Dispatcher& d, Database& db);

}  // namespace svr
