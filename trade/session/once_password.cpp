#include "trade/session/once_password.h"

namespace {

std::string g_strOncePassword;

}  // namespace

void WipeSecret(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

void HoldOncePassword(const char* text) {
  DropOncePassword();
  g_strOncePassword = text != nullptr ? text : "";
}

std::string TakeOncePassword() {
  std::string taken = g_strOncePassword;
  WipeSecret(g_strOncePassword);
  return taken;
}

void DropOncePassword() { WipeSecret(g_strOncePassword); }
