/*
 * Sends each request as one HTTP POST through a libcurl loaded at run time, keeping one easy
 * handle per channel so later requests reuse its connection. Dispatch sets up the handle, points
 * the write and progress callbacks at a Transfer record on its own stack, performs the exchange,
 * then turns overflow, a transport failure or a non-200 status into EROTransportError. onWrite
 * gathers the reply up to the largest message size; onProgress turns libcurl's polled counters
 * into Start, InProgress and Done events through OnProgress.
 */
#include "platform/remoting/ROHTTPChannel.h"

#include "platform/remoting/ROException.h"
#include "platform/remoting/ROMessageCodec.h"

#include "platform/remoting/CurlLibrary.h"

namespace ro {
namespace {

// The library, loaded when the first request needs it (see CurlLibrary.h).
const curl::Api& library() {
  const curl::Api* api = curl::Library();
  if (!api) throw EROTransportError(QStringLiteral("無法建立網路連線:無法載入 libcurl.so.4"));
  return *api;
}

// The state of one Dispatch shared by both callbacks through their user pointer; it lives on
// Dispatch's stack, so it is valid only while easy_perform runs.
struct Transfer {
  const curl::Api* api;
  TROHTTPChannel* channel;
  CURL* curl;
  QByteArray reply;
  bool overflow = false;
  bool sendStarted = false, sendDone = false, receiveStarted = false;
  // Both start at -1 so that the first counter libcurl reports, even 0, raises an event.
  curl_off_t lastUp = -1, lastDown = -1, receiveTotal = 0;

  void notify(TProgressType t, TProgressDirection d, qint64 a, qint64 b) {
    if (channel->OnProgress) channel->OnProgress(t, d, a, b);
  }
};

size_t onWrite(char* p, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t k = size * n;
  // A reply is a whole encoded message, so the limit is the largest body plus the header;
  // returning less than k makes libcurl abort the transfer with a write error.
  if (uint64_t(t->reply.size()) + k > uint64_t(kMaxBodySize) + kHeaderSize) {
    t->overflow = true;
    return 0;  // aborts the transfer
  }
  // Only the first chunk may reserve; later chunks append to that buffer.
  if (t->reply.isEmpty()) {
    // A reply of a declared length is received into one buffer of that size, not into one
    // that doubles (and is copied) as it fills.
    curl_off_t length = -1;
    if (t->api->easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        uint64_t(length) <= uint64_t(kMaxBodySize) + kHeaderSize)
      t->reply.reserve(qsizetype(length));
  }
  t->reply.append(p, qsizetype(k));
  return k;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  // libcurl calls this often with unchanged counters, so events follow only a change; once ulnow
  // reaches ultotal, sendDone silences the send direction.
  if (!t->sendDone && ultotal > 0 && ulnow != t->lastUp) {
    if (!t->sendStarted) {
      t->sendStarted = true;
      t->notify(TProgressType::Start, TProgressDirection::Send, 0, ultotal);
    }
    t->lastUp = ulnow;
    t->notify(TProgressType::InProgress, TProgressDirection::Send, ulnow, ultotal);
    if (ulnow >= ultotal) {
      t->sendDone = true;
      t->notify(TProgressType::Done, TProgressDirection::Send, ulnow, ultotal);
    }
  }
  // dltotal is 0 when the reply declares no length, so events then carry a total of 0; the receive
  // Done is left to Dispatch.
  if ((dltotal > 0 || dlnow > 0) && dlnow != t->lastDown) {
    if (!t->receiveStarted) {
      t->receiveStarted = true;
      t->receiveTotal = dltotal;
      t->notify(TProgressType::Start, TProgressDirection::Receive, 0, dltotal);
    }
    t->lastDown = dlnow;
    t->notify(TProgressType::InProgress, TProgressDirection::Receive, dlnow, dltotal);
  }
  return 0;
}

}  // namespace

struct TROHTTPChannel::Impl {
  CURL* curl = nullptr;
  ~Impl() {
    if (curl) curl::Library()->easy_cleanup(curl);
  }
};

TROHTTPChannel::TROHTTPChannel() : d(std::make_unique<Impl>()) {}

void TROHTTPChannel::Preload() { curl::Preload(); }

void TROHTTPChannel::FinishPreload() { curl::FinishPreload(); }
TROHTTPChannel::~TROHTTPChannel() = default;

QByteArray TROHTTPChannel::Dispatch(const QByteArray& request) {
  const curl::Api& api = library();
  if (!d->curl) d->curl = api.easy_init();
  if (!d->curl) throw EROTransportError(QStringLiteral("無法建立網路連線"));
  CURL* c = d->curl;
  api.easy_reset(c);  // keeps the connection cache: later requests reuse the connection

  Transfer t{&api, this, c, {}};
  const QByteArray url = TargetURL.toUtf8();
  curl_slist* headers = api.slist_append(nullptr, "Content-Type: application/octet-stream");
  headers = api.slist_append(headers, "Expect:");
  api.easy_setopt(c, CURLOPT_URL, url.constData());
  api.easy_setopt(c, CURLOPT_POST, 1L);
  // libcurl reads the body from request's buffer without copying it; request outlives
  // easy_perform.
  api.easy_setopt(c, CURLOPT_POSTFIELDS, request.constData());
  api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.size()));
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  api.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(ConnectTimeoutSeconds));
  // A transfer slower than one byte a second for StallTimeoutSeconds is aborted.
  api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(StallTimeoutSeconds));
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An empty proxy string turns off any proxy, including one named in the environment.
  api.easy_setopt(c, CURLOPT_PROXY, "");

  const CURLcode rc = api.easy_perform(c);
  api.slist_free_all(headers);
  long status = 0;
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  // Checked before rc, because the overflow abort also yields an error code.
  if (t.overflow) throw EROTransportError(QStringLiteral("伺服器回覆的資料過大"));
  if (rc != CURLE_OK)
    throw EROTransportError(QStringLiteral("無法連線伺服器 %1: %2")
                                .arg(TargetURL, QString::fromUtf8(api.easy_strerror(rc))));
  if (status != 200)
    throw EROTransportError(QStringLiteral("伺服器回應錯誤 (HTTP %1)").arg(status));
  // Receive Done is raised only after the status checks pass; a reply that arrived without a
  // progress event first gets its Start here, so listeners see a pair.
  if (t.receiveStarted || !t.reply.isEmpty()) {
    if (!t.receiveStarted)
      t.notify(TProgressType::Start, TProgressDirection::Receive, 0, t.reply.size());
    t.notify(TProgressType::Done, TProgressDirection::Receive, t.reply.size(), t.reply.size());
  }
  return std::move(t.reply);
}

}  // namespace ro
