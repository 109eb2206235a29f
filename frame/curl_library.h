// libcurl's entry points, loaded when the first download starts: the library and the twenty it
// needs are a fifth of what the program would otherwise map and link at every start.
#pragma once

#include <curl/curl.h>

struct CurlLibrary {
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  void (*easyCleanup)(CURL*);
  const char* (*easyStrerror)(CURLcode);
};

// Loaded once, from any thread, and kept; nullptr when the library or one of its entry points is
// missing (logged once).
const CurlLibrary* Curl();
