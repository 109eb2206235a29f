#include "core/client_auth.h"

#include <cstddef>

namespace {

// One key byte per position, so equal characters do not scramble alike.
constexpr char KeyAt(size_t i) { return static_cast<char>(0xA7 ^ (i * 29 + 11)); }

// The bytes of a text as the program stores them; the plain text exists only while compiling.
template <size_t N>
struct ScrambledText {
  consteval explicit ScrambledText(const char (&plain)[N]) : bytes{} {
    for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<char>(plain[i] ^ KeyAt(i));
  }
  void Unscramble() {
    for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<char>(bytes[i] ^ KeyAt(i));
  }
  char bytes[N];
};

constinit ScrambledText<CLIENT_PRODUCT_INFO_SIZE> g_productInfo{"SHUOHE42"};
constinit ScrambledText<CLIENT_APP_ID_SIZE> g_appId{"client_sh_4.21"};
bool g_unscrambled = false;

}  // namespace

char (&g_szClientProductInfo)[CLIENT_PRODUCT_INFO_SIZE] = g_productInfo.bytes;
char (&g_szClientAppId)[CLIENT_APP_ID_SIZE] = g_appId.bytes;

void UnscrambleClientAuth() {
  if (g_unscrambled) return;
  g_unscrambled = true;
  g_productInfo.Unscramble();
  g_appId.Unscramble();
}
