/*
 * Keeps one password in a single string from a hold until a take, a drop or the next hold wipes
 * it.
 */
#include "trade/session/once_password.h"

#include "platform/afx/wipe.h"

namespace {

std::string g_strOncePassword;

}  // namespace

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
