/*
 * Zeroes buffers byte by byte; both string overloads wipe before they empty, because emptying
 * first would lose the length to wipe.
 */
#include "platform/afx/wipe.h"

void WipeBytes(void* p, size_t n) {
  volatile auto* b = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

void WipeSecret(std::string& text) {
  WipeBytes(text.data(), text.size());
  text.clear();
}

void WipeSecret(CString& text) {
  const int n = text.GetLength();
  if (n > 0) {
    WipeBytes(text.GetBuffer(n), static_cast<size_t>(n));
    text.ReleaseBuffer(0);
  }
  text.Empty();
}
