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
// and at most that many documents take memory at once. A request does not wait for its
// document on a worker: its reply is deferred (Dispatcher.h, CallContext::defer) and finished
// by the render thread, so sign-ins and other calls go on while documents wait.
//
// What waits is bounded (CCMRenderLimits): documents waiting in all and per user (waiting or
// being rendered), the time from the request to its answer, and the memory of one document,
// estimated from its characters and taken from the server's budget while it is rendered.
// Past them the request is refused with a message; at server stop the waiting ones are
// answered busy.
#include "inspection/uCCMReport.h"
#include "platform/text/MemoryBudget.h"

#include <QString>

#include <optional>

namespace svr {

class Database;
class Dispatcher;

constexpr int kCCMRenderersAtOnce = 2;

struct CCMRenderLimits {
  int waiting = 32;           // documents waiting for a render thread, of all users
  int perUser = 8;            // documents of one user waiting or being rendered (a quarter)
  int seconds = 30;           // from the request to its answer
  int64_t bytesPerCharacter = 48;   // memory a document takes for each character it prints
  int64_t baseBytes = 16 << 20;     // and for itself
};
// The limits of every server of this process from now on.
void SetCCMRenderLimits(const CCMRenderLimits& aLimits);

// Refusals of the render queue.
extern const char* const kCCMRenderQueueFull;     // too many documents waiting
extern const char* const kCCMRenderUserBusy;      // the user's own documents fill their share
extern const char* const kCCMRenderTooLarge;      // one document past what a request may take
extern const char* const kCCMRenderTimedOut;      // not done within its time
// The memory the render of this case is counted with.
int64_t CCMRenderMemory(const TCCMPrintCase& aCase);

// Answers busy the documents waiting for `aBudget`'s server and waits for those being
// rendered for it (their memory is counted there): called before that server goes.
void ForgetCCMRenders(const MemoryBudget* aBudget);

// Refusals of the document operations.
extern const char* const kCCMDocumentNoCase;     // no case of the signed-in user by that key
extern const char* const kCCMDocumentNotAccepted;  // a receipt of a case not accepted

// The case aCCMID of the user aUserId as its documents print it, with its status; nothing
// when the user has no case by that key. A case whose render would take more than aMaxMemory
// (CCMRenderMemory) comes back with tooLarge set and its pages left unread: its pages are sized
// before they are read, and read one at a time in the book's order, so that loading a case past
// what it may print holds neither its texts nor SQLite's sorting of them.
struct CCMDocumentCase {
  TCCMPrintCase print;
  QString status;  // IBSTATUS
  bool tooLarge = false;
};
std::optional<CCMDocumentCase> LoadCCMDocumentCase(Database& db, const QString& aUserId, const QString& aCCMID,
                                                   int64_t aMaxMemory = INT64_MAX);

// Adds PrintCCM, PreViewCCM and PrintAcceptCCM to the interface "CGService".
void RegisterCCMDocuments(Dispatcher& d, Database& db);

}  // namespace svr
