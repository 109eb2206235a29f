#include "platform/afx/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Random, FillsTheWholeBufferAnewEachTime) {
  std::vector<uint8_t> a(64, 0), b(64, 0);
  ASSERT_TRUE(FillRandom(a.data(), a.size()));
  ASSERT_TRUE(FillRandom(b.data(), b.size()));
  EXPECT_NE(a, b);
  // The last 32 bytes are filled too: their chance of staying all zero is 2^-256.
  EXPECT_NE(std::vector<uint8_t>(a.begin() + 32, a.end()), std::vector<uint8_t>(32, 0));
  EXPECT_TRUE(FillRandom(nullptr, 0));
}
