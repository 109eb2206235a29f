// A scale's quotient through its reciprocal rounds as the plain division does, both ways the chart
// rounds rows (halves away from zero, and a half added then cut toward zero), at and next to the
// halves where they turn, far off the range, and for values that are no number.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "chart/row_scale.h"

namespace {

int64_t HalfAway(double q) {
  const auto whole = static_cast<int64_t>(q);
  const double fraction = q - static_cast<double>(whole);
  return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

int64_t HalfUpCut(double q) { return static_cast<int64_t>(q + 0.5); }

}  // namespace

TEST(RowScale, QuotientRoundsAsTheDivisionAtAndBesideEveryHalf) {
  const struct {
    int height;
    float max, min;
  } scales[] = {{200, 100, 0}, {437, 3871.5f, 3412.25f}, {91, 0.003f, -0.0071f}, {1030, 1e7f, -3e6f}, {3, 1, 0.999f}};
  std::mt19937 random(7);
  for (const auto& s : scales) {
    SCOPED_TRACE(testing::Message() << s.height << " rows over " << s.min << " .. " << s.max);
    const RowScale rows(s.height, s.max, s.min);
    std::vector<double> values;
    const double span = static_cast<double>(s.max) - s.min;
    for (int k = -3 * s.height; k <= 3 * s.height; ++k) {
      // The value whose quotient is the half k + 0.5, as near as doubles and floats hold it, and
      // its neighbours in both.
      const double half = s.min + (k + 0.5) * span / s.height;
      for (double v : {half, std::nextafter(half, -1e300), std::nextafter(half, 1e300)}) values.push_back(v);
      const float f = static_cast<float>(half);
      for (float v : {f, std::nextafter(f, -FLT_MAX), std::nextafter(f, FLT_MAX)}) values.push_back(v);
    }
    std::uniform_real_distribution<double> any(s.min - 2 * span, s.max + 2 * span);
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<float>(any(random)));
    for (double v : {1e30, -1e30, static_cast<double>(FLT_MAX), static_cast<double>(std::nanf("")), 1.0 / 0.0})
      values.push_back(v);
    int differing = 0;
    for (double v : values) {
      const double plain = s.height * (v - static_cast<double>(s.min)) / span;
      const double q = rows.Quotient(v);
      if (std::isnan(plain)) {
        differing += !std::isnan(q);
        continue;
      }
      if (!(std::fabs(plain) < 1e9)) {
        differing += q != plain;
        continue;
      }
      differing += HalfAway(q) != HalfAway(plain) || HalfUpCut(q) != HalfUpCut(plain);
    }
    EXPECT_EQ(differing, 0);
  }
}
