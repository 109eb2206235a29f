// A line's extremes kept by blocks answer every range as the plain fold over its values does, to the
// bit: over gaps, NaN, infinities and zeros of both signs, after values changed from a bar on, and
// when asked of another array.
#include "chart/line_extremes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "pages/draw_graph.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every range the checks read: short ones, ones on and beside block edges, long ones.
std::vector<std::pair<int, int>> Ranges(int n) {
  const int b = LineExtremes::kBlock;
  std::vector<std::pair<int, int>> out = {{0, n}, {1, n}, {0, n - 1}, {b, n}, {b - 1, 3 * b + 1}, {b + 1, 3 * b - 1},
                                          {2 * b, 4 * b}, {5, 9}, {n - 3, n}, {n / 3, 2 * n / 3}, {7, 7}};
  std::mt19937 random(5);
  for (int k = 0; k < 40; ++k) {
    const int s = static_cast<int>(random() % static_cast<unsigned>(n)), e = static_cast<int>(random() % static_cast<unsigned>(n));
    out.emplace_back(std::min(s, e), std::max(s, e));
  }
  return out;
}

// The kept answer against the plain fold's, for every range and starting pair.
void ExpectThePlainFolds(LineExtremes& kept, const std::vector<float>& values) {
  const int n = static_cast<int>(values.size());
  const std::pair<float, float> starts[] = {{-FLT_MAX, FLT_MAX}, {50.5f, -3.0f}, {-INFINITY, INFINITY}, {0.0f, -0.0f}};
  for (const auto& [from, to] : Ranges(n)) {
    for (const auto& [startMax, startMin] : starts) {
      float plainMin = startMin, keptMin = startMin;
      const float plainMax = FloatSeriesMax(values.data(), from, to, startMax, &plainMin);
      const float keptMax = kept.SeriesMax(values.data(), from, to, startMax, &keptMin);
      EXPECT_TRUE(SameBits(keptMax, plainMax)) << from << ".." << to << " " << keptMax << " " << plainMax;
      EXPECT_TRUE(SameBits(keptMin, plainMin)) << from << ".." << to << " " << keptMin << " " << plainMin;
    }
  }
}

}  // namespace

TEST(LineExtremes, EveryRangeIsThePlainFoldsToTheBit) {
  const int n = 40 * LineExtremes::kBlock + 17;
  auto series = [&](auto value) {
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = value(i);
    return out;
  };
  const float kNaN = std::nanf("");
  const struct {
    const char* what;
    std::vector<float> values;
  } cases[] = {
      {"a wave", series([](int i) { return 100 + 40 * std::sin(static_cast<float>(i) / 37); })},
      {"gaps and NaN", series([&](int i) { return i % 7 == 3 ? FLT_MAX : i % 11 == 5 ? kNaN : static_cast<float>(i % 97) - 40; })},
      {"blocks of no value", series([&](int i) { return (i / LineExtremes::kBlock) % 3 == 1 ? FLT_MAX : static_cast<float>(i % 13); })},
      {"infinities", series([](int i) { return i % 101 == 9 ? INFINITY : i % 103 == 4 ? -INFINITY : static_cast<float>(i % 29); })},
      {"zeros of both signs at the extremes", series([](int i) { return i % 5 == 0 ? -0.0f : i % 3 == 0 ? 0.0f : static_cast<float>(i % 4 + 1); })},
      {"negative values up to a zero", series([](int i) { return i % 9 == 4 ? (i % 2 ? 0.0f : -0.0f) : -static_cast<float>(i % 50 + 1); })},
      {"nothing but gaps", series([](int) { return FLT_MAX; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LineExtremes kept;
    ExpectThePlainFolds(kept, c.values);
  }
}

// Values changed from a bar on, with the blocks told so, and the same values in another array.
TEST(LineExtremes, ChangedValuesAndAnotherArrayAreFoldedAgain) {
  const int n = 30 * LineExtremes::kBlock;
  std::vector<float> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = static_cast<float>((i * 37) % 101);
  LineExtremes kept;
  ExpectThePlainFolds(kept, values);
  // The last bar above every value, then below them; then a rewrite from inside a block.
  for (const float last : {500.0f, -500.0f, 50.0f}) {
    values.back() = last;
    kept.Stale(n - 1);
    ExpectThePlainFolds(kept, values);
  }
  for (int i = 10 * LineExtremes::kBlock + 5; i < n; ++i) values[static_cast<size_t>(i)] = -static_cast<float>(i);
  kept.Stale(10 * LineExtremes::kBlock + 5);
  ExpectThePlainFolds(kept, values);
  std::vector<float> other(values.size(), 7.0f);
  ExpectThePlainFolds(kept, other);
}
