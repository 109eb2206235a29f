#include "formula/former_column.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>

namespace {

// A column grown from the heap into a mapping of its own and then remapped keeps every bar it held;
// the bars it gains hold the default value once extended over them.
TEST(FormerColumn, GrowingKeepsTheBarsHeldAndExtendingSetsTheDefault) {
  FormerColumn<float> c(FLT_MAX);
  const size_t steps[] = {10, 1000, 20000, 300000, 450000};
  size_t held = 0;
  for (size_t n : steps) {
    c.Grow(n);
    c.Extend(n);
    ASSERT_EQ(c.size(), n);
    for (size_t i = 0; i < held; ++i) ASSERT_EQ(c[i], float(i)) << "bar " << i << " after growing to " << n;
    for (size_t i = held; i < n; ++i) ASSERT_EQ(c[i], FLT_MAX) << "bar " << i << " after growing to " << n;
    for (size_t i = held; i < n; ++i) c[i] = float(i);
    held = n;
  }
}

TEST(FormerColumn, ExtendStopsAtTheRoomGrownAndRefillSetsEveryBar) {
  FormerColumn<uint8_t> c;
  c.Grow(100000);
  c.Extend(200000);
  EXPECT_EQ(c.size(), 100000u);
  c.Refill(7);
  EXPECT_EQ(c[0], 7);
  EXPECT_EQ(c[99999], 7);
  c.Grow(150000);
  c.Extend(150000);
  EXPECT_EQ(c[149999], 7);
  FormerColumn<uint8_t> moved = std::move(c);
  EXPECT_EQ(moved.size(), 150000u);
  EXPECT_EQ(c.size(), 0u);
  EXPECT_EQ(moved[123456], 7);
}

}  // namespace
