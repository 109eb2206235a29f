/*
 * Checks that RGB puts red in the lowest byte and blue in the third, and that narrow string
 * literals hold GBK bytes.
 */
#include "platform/afx/types.h"

#include <gtest/gtest.h>

TEST(Types, ColorrefIsBgr) {
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(Types, GbkLiteralsAreNotUtf8) {
  const char text[] = "不存在";
  EXPECT_EQ(sizeof(text), 7u);  // three double-byte characters and the NUL
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xB2);
  EXPECT_EQ(static_cast<unsigned char>(text[1]), 0xBB);
}
