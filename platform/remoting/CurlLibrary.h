#pragma once
// libcurl, loaded when the program first needs it rather than when it starts. The client's
// first request (its update check) comes within milliseconds of its start, so the program
// asks for the library to be loaded on a thread of its own at once (Preload); the loading
// (libcurl and the two dozen libraries it pulls in) then runs beside the program's own
// start instead of before it. Internal to the HTTP channel.
#include <curl/curl.h>

namespace ro::curl {

// The functions of libcurl the channel calls.
struct Api {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// Starts loading the library on a thread of its own, once; returns at once.
void Preload();

// Waits for a preload under way to end. A program that preloads calls it before it ends:
// a process that exits while the thread still loads and initialises the libraries crashes.
void FinishPreload();

// The library, loaded (and initialised) by the first caller or the preload, waited for when
// it is under way; null when it cannot be loaded.
const Api* Library();

}  // namespace ro::curl
