// An empty call (LogOut) through the remoting layer against a local OrlimMSvr, beside a raw
// libcurl POST of the same bytes to the same server, in one run. The counter "ratio" is the
// remoting time over the raw time.
#include "platform/remoting/ROMessageCodec.h"
#include "shell/CGLibrary_Intf.h"
#include "tests/support/ServerProcess.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>

namespace {

// libcurl write callback that drops the response and reports every byte as taken; returning less
// would make curl_easy_perform fail.
size_t sink(char*, size_t s, size_t n, void*) { return s * n; }

// Each iteration times a remoting LogOut and then the raw POST, and sums them separately, so both
// run against the same server in the same conditions; the benchmark's own time covers both.
void BM_LogOutRoundTrip(benchmark::State& state) {
  ServerProcess server;
  ro::TROBinMessage message;
  ro::TROHTTPChannel channel;
  channel.TargetURL = server.declarationUrl();
  auto service = CGLibrary::CoCGService::Create(&message, &channel);

  ro::MessageData req;
  req.clientId = message.ClientID;
  req.library = QStringLiteral("CGLibrary");
  req.interfaceName = QStringLiteral("CGService");
  req.operation = QStringLiteral("LogOut");
  // Same client ID, library, interface and operation as the service call, encoded with the layer's
  // own codec, so the raw POST carries a like request.
  const QByteArray bytes = ro::EncodeMessage(req);
  const QByteArray url = server.declarationUrl().toUtf8();

  CURL* raw = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
  // An empty Expect header keeps libcurl from sending "Expect: 100-continue" and waiting for a
  // reply before the body.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(raw, CURLOPT_URL, url.constData());
  curl_easy_setopt(raw, CURLOPT_POSTFIELDS, bytes.constData());
  curl_easy_setopt(raw, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bytes.size()));
  curl_easy_setopt(raw, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(raw, CURLOPT_WRITEFUNCTION, sink);
  // An empty proxy turns off any proxy taken from the environment, so the raw POST goes straight
  // to the local server.
  curl_easy_setopt(raw, CURLOPT_PROXY, "");

  using clock = std::chrono::steady_clock;
  clock::duration remoting{}, direct{};
  // The untimed first calls set up both connections, so connection setup stays out of the sums.
  service->LogOut();  // warm both connections
  curl_easy_perform(raw);
  for (auto _ : state) {
    auto t0 = clock::now();
    service->LogOut();
    auto t1 = clock::now();
    if (curl_easy_perform(raw) != CURLE_OK) state.SkipWithError("raw POST failed");
    auto t2 = clock::now();
    remoting += t1 - t0;
    direct += t2 - t1;
  }
  curl_easy_cleanup(raw);
  curl_slist_free_all(headers);
  // Per-iteration means in microseconds: 600000 µs of remoting over 3000 iterations gives
  // remoting_us 200, and a ratio above 1 means the layer took longer than the raw POST.
  const double n = double(state.iterations());
  const double r = std::chrono::duration<double, std::micro>(remoting).count() / n;
  const double d = std::chrono::duration<double, std::micro>(direct).count() / n;
  state.counters["remoting_us"] = r;
  state.counters["raw_post_us"] = d;
  state.counters["ratio"] = r / d;
}

}  // namespace

BENCHMARK(BM_LogOutRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(3000);
