/*
 * Loads libcurl at run time and hands out a table of its functions. The first Curl() call opens
 * the library and binds the entry points; later calls return the same table, or null again after a
 * failure, without another try.
 */
#include "frame/curl_library.h"

#include <dlfcn.h>

#include <mutex>

#include "core/common_utils.h"

namespace {

// The name the library's ABI has kept since 7.16.
constexpr char kCurlSoname[] = "libcurl.so.4";

template <typename F>
bool Bind(void* handle, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(dlsym(handle, name));
  return *slot != nullptr;
}

}  // namespace

const CurlLibrary* Curl() {
  static CurlLibrary library;
  static const CurlLibrary* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    // The handle stays open after binding, because the table's pointers lead into the loaded
    // library.
    void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      WriteLog(CString("Downloads need ") + kCurlSoname + ": " + (why != nullptr ? why : "not found"));
      return;
    }
    // Bound into a local table, so that the shared one is filled only when all six functions were
    // found.
    CurlLibrary l{};
    if (Bind(handle, "curl_easy_init", &l.easyInit) && Bind(handle, "curl_easy_setopt", &l.easySetopt) &&
        Bind(handle, "curl_easy_perform", &l.easyPerform) && Bind(handle, "curl_easy_getinfo", &l.easyGetinfo) &&
        Bind(handle, "curl_easy_cleanup", &l.easyCleanup) && Bind(handle, "curl_easy_strerror", &l.easyStrerror)) {
      library = l;
      loaded = &library;
    } else {
      WriteLog(CString(kCurlSoname) + " lacks an entry point downloads use");
    }
  });
  return loaded;
}
