/*
 * Loads libcurl with dlopen and resolves the functions the HTTP channel calls. The load runs once,
 * guarded by a once-flag. `Preload` starts it on a separate thread, while `Library` runs it in the
 * calling thread if nothing has started it yet. Either way both share one future, so a later
 * `Library` waits for a preload under way.
 */
#include "platform/remoting/CurlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <future>
#include <mutex>

namespace ro::curl {
namespace {

template <typename F>
bool bind(void* lib, const char* name, F& fn) {
  // dlsym returns null for a missing symbol, which makes the bind fail.
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

const Api* load() {
  // The library stays loaded for the life of the process.
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  // Static, so the returned pointer stays valid after `load` returns.
  static Api api;
  const bool all = bind(lib, "curl_global_init", api.global_init) && bind(lib, "curl_easy_init", api.easy_init) &&
                   bind(lib, "curl_easy_cleanup", api.easy_cleanup) && bind(lib, "curl_easy_reset", api.easy_reset) &&
                   bind(lib, "curl_easy_setopt", api.easy_setopt) && bind(lib, "curl_easy_getinfo", api.easy_getinfo) &&
                   bind(lib, "curl_easy_perform", api.easy_perform) &&
                   bind(lib, "curl_easy_strerror", api.easy_strerror) &&
                   bind(lib, "curl_slist_append", api.slist_append) &&
                   bind(lib, "curl_slist_free_all", api.slist_free_all);
  // Any symbol that cannot be found, or a failed global init, makes the whole library count as
  // unavailable (null).
  if (!all || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

std::once_flag g_started;
std::shared_future<const Api*> g_loaded;
// Set only for an async start. FinishPreload therefore never waits on a future that was never
// made, nor on a deferred one, which waiting would run.
std::atomic<bool> g_preloading{false};

void start(std::launch how) {
  std::call_once(g_started, [how] {
    g_loaded = std::async(how, load).share();
    // A `Library` call made before `Preload` wins the once-flag with a deferred load, and a later
    // `Preload` then starts no thread.
    if (how == std::launch::async) g_preloading = true;
  });
}

}  // namespace

void Preload() { start(std::launch::async); }

void FinishPreload() {
  if (g_preloading) g_loaded.wait();
}

const Api* Library() {
  start(std::launch::deferred);  // no preload: the first caller loads it
  // With a deferred start, the first get runs `load`, and later calls return the stored result.
  return g_loaded.get();
}

}  // namespace ro::curl
