#include "platform/afx/clock.h"

#include <gtest/gtest.h>

TEST(Clock, TicksAreMonotonicAndAgree) {
  uint64_t a64 = GetTickCount64();
  DWORD a = GetTickCount();
  Sleep(20);
  DWORD b = GetTickCount();
  uint64_t b64 = GetTickCount64();
  EXPECT_GE(static_cast<DWORD>(b - a), 20u);  // unsigned difference survives a wrap
  EXPECT_GE(b64 - a64, 20u);
  EXPECT_LE(static_cast<DWORD>(a - static_cast<DWORD>(a64)), 5u);  // the low 32 bits of one clock
  Sleep(0);
}
