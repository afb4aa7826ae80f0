#pragma once
// The documents of an inspection case that "CGService" renders (inspection/uCCMReport.h):
// PrintCCM (the declaration to file), PreViewCCM (the same as a preview) and PrintAcceptCCM
// (the acceptance receipt), each taking the case key CCMID and returning a PDF.
//
// Each needs a signed-in client and a case of the signed-in user (its owner, IBUSERID); a key
// that names no such case is refused with one message, whether the case does not exist or is
// another user's. PrintAcceptCCM renders only an accepted case ("已受理").
//
// The case is read under the database lock and rendered outside it, at most
// kCCMRenderersAtOnce at once, each on a thread of its own: what a thread loads to draw text
// (its FreeType faces over the font files, its glyph caches) goes with it when the document is
// done, and what its allocations left in the heap goes back to the system, before the
// document's memory is given back. A request does not wait for its document on a worker: its
// reply is deferred (Dispatcher.h, CallContext::defer) and finished by the render thread, so
// sign-ins and other calls go on while documents wait.
//
// What waits is bounded (CCMRenderLimits): documents waiting in all and per user (waiting or
// being rendered), the time from the request to its answer, and one document: its size (its
// characters, each page of the case counted as some more), which bounds the time its render
// takes, and its memory, estimated from its characters, pages and glyphs and taken from the
// server's budget while it is rendered. Past them the request is refused with a message; at
// server stop the waiting ones are answered busy.
// A render given up (its time passed, or its server stops) stops at its next page, cell, band
// or printed page, or inside them at the next few lines of a long text, within a fraction of a
// second whatever the case holds (a PDF under way is dropped, not finished), gives its memory
// back, and only then is its request answered.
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
  // The size of a document (CCMPrintSize): its characters, each page of the case counted as
  // pageCharacters more (a page laid out takes about as long as that many characters). The
  // largest document renders within a third of the default `seconds` on an ordinary machine
  // (bench/server/bench_CCMDocuments.cpp, BM_RenderLargestCase).
  int64_t pageCharacters = 2000;
  int64_t size = 2'000'000;
  int64_t bytesPerCharacter = 48;   // memory a document takes for each character it prints,
  int64_t bytesPerPage = 512 << 10;  // for each page of the case (its sheets laid out, drawn),
  int64_t bytesPerGlyph = 3584;      // for each character it prints that is not ASCII, counted
                                     // once (the font's glyph loaded, drawn, embedded in the PDF),
  int64_t baseBytes = 24 << 20;     // and for itself and its fonts
};
// The limits of every server of this process from now on.
void SetCCMRenderLimits(const CCMRenderLimits& aLimits);

// Refusals of the render queue.
extern const char* const kCCMRenderQueueFull;     // too many documents waiting
extern const char* const kCCMRenderUserBusy;      // the user's own documents fill their share
extern const char* const kCCMRenderTooLarge;      // one document past what a request may take
extern const char* const kCCMRenderTimedOut;      // not done within its time
// The characters a case's document prints: its key, its fields' texts, its pages' names, notes
// and stored values.
int64_t CCMPrintCharacters(const TCCMPrintCase& aCase);
// Its size: those characters, and pageCharacters for each of its pages.
int64_t CCMPrintSize(const TCCMPrintCase& aCase);
// The different characters outside ASCII a case's document prints: each is a glyph its
// fonts load, draw and embed.
int64_t CCMPrintGlyphs(const TCCMPrintCase& aCase);
// The memory the render of this case is counted with, by its characters, its pages and its
// glyphs.
int64_t CCMRenderMemory(const TCCMPrintCase& aCase);
// Whether the case's document may be printed when one request may take aCeiling bytes: its
// size within the limits' size, its render's memory within aCeiling.
bool CCMPrintable(const TCCMPrintCase& aCase, int64_t aCeiling);

// Answers busy the documents waiting for `aBudget`'s server and waits for those being
// rendered for it (their memory is counted there): called before that server goes.
void ForgetCCMRenders(const MemoryBudget* aBudget);

// Refusals of the document operations.
extern const char* const kCCMDocumentNoCase;     // no case of the signed-in user by that key
extern const char* const kCCMDocumentNotAccepted;  // a receipt of a case not accepted

// The case aCCMID of the user aUserId as its documents print it, with its status; nothing
// when the user has no case by that key. A case whose document may not be printed when one
// request may take aCeiling bytes (CCMPrintable) comes back with tooLarge set: its pages are
// sized before they are read, and a case known to be too large then comes back with its pages
// left unread; they are read one at a time in the book's order, so that loading a case past
// what it may print holds neither its texts nor SQLite's sorting of them. Once read, the case
// is measured again by its characters (a stored letter is one byte, an ideograph three).
struct CCMDocumentCase {
  TCCMPrintCase print;
  QString status;  // IBSTATUS
  bool tooLarge = false;
};
std::optional<CCMDocumentCase> LoadCCMDocumentCase(Database& db, const QString& aUserId, const QString& aCCMID,
                                                   int64_t aCeiling = INT64_MAX);

// Adds PrintCCM, PreViewCCM and PrintAcceptCCM to the interface "CGService".
void RegisterCCMDocuments(Dispatcher& d, Database& db);

}  // namespace svr
