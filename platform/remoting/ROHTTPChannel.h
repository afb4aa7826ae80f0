#pragma once
// The HTTP channel: one synchronous POST per request, with progress events for both
// directions raised on the calling thread.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace ro {

enum class TProgressType { Start, InProgress, Done };
enum class TProgressDirection { None, Send, Receive };

class TROHTTPChannel {
 public:
  TROHTTPChannel();
  ~TROHTTPChannel();
  TROHTTPChannel(const TROHTTPChannel&) = delete;
  TROHTTPChannel& operator=(const TROHTTPChannel&) = delete;

  QString TargetURL;
  int ConnectTimeoutSeconds = 15;
  // A reply that stalls below one byte a second for this long is abandoned.
  int StallTimeoutSeconds = 60;

  std::function<void(TProgressType type, TProgressDirection direction, qint64 transferred,
                     qint64 total)>
      OnProgress;

  // POSTs the bytes to TargetURL and returns the reply body. Throws EROTransportError when
  // the server cannot be reached, the exchange breaks off, or the answer is not HTTP 200.
  QByteArray Dispatch(const QByteArray& request);

  // Starts loading the HTTP library on a thread of its own and returns at once: a program
  // whose first request comes soon after its start calls it first thing, so that the loading
  // runs beside the rest of its start. Without it the first request loads the library.
  static void Preload();
  // Waits for that loading to end; the program calls it before it ends (it may end before
  // its first request, as a second copy does).
  static void FinishPreload();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace ro
