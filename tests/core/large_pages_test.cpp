#include "core/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Blocks on both sides of the threshold: large ones start at a large page, and every byte up to the
// last is the caller's, zeroed.
TEST(LargePages, BlocksAroundTheThresholdAreWholeAndLargeOnesStartAtALargePage) {
  for (const size_t bytes : {size_t(4096), kLargePageBytes - 1, kLargePageBytes, kLargePageBytes + 1,
                             3 * kLargePageBytes + 4095}) {
    LargePageAllocator<uint8_t> a;
    uint8_t* p = a.allocate(bytes);
    if (bytes >= kLargePageBytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kLargePageBytes, 0u) << bytes;
      EXPECT_EQ(p[0] | p[bytes / 2] | p[bytes - 1], 0) << bytes;
    }
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[bytes - 1], 0xA5) << bytes;
    a.deallocate(p, bytes);
  }
}

// A line grown from the heap into a mapping and cut back keeps its values each way.
TEST(LargePages, AVectorKeepsItsValuesAcrossTheThreshold) {
  const size_t big = kLargePageBytes / sizeof(float) + 1000;
  LargePageVector<float> v;
  for (size_t i = 0; i < 1000; ++i) v.push_back(float(i));
  v.resize(big, -1.0f);
  LargePageVector<float> copy = v;
  v.resize(500);
  v.shrink_to_fit();
  for (size_t i = 0; i < 500; ++i) ASSERT_EQ(v[i], float(i));
  ASSERT_EQ(copy.size(), big);
  EXPECT_EQ(copy[999], 999.0f);
  EXPECT_EQ(copy[1000], -1.0f);
  EXPECT_EQ(copy.back(), -1.0f);
}

}  // namespace
