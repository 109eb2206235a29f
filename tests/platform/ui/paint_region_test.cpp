#include "platform/ui/paint_region_p.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Whether the region covers exactly the points of the Qt region, in disjoint rectangles ordered by
// bands, each band left to right, and no two touching that could be one.
void ExpectSamePoints(const PaintRegion& region, const QRegion& points) {
  QRegion covered;
  for (int i = 0; i < region.RectCount(); ++i) {
    const QRect r = region.Rect(i);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_FALSE(covered.intersects(r)) << "rectangle " << i << " overlaps one before it";
    covered += r;
    if (i == 0) continue;
    const QRect before = region.Rect(i - 1);
    if (before.top() == r.top()) {
      EXPECT_EQ(before.bottom(), r.bottom()) << "one band, one height";
      EXPECT_LT(before.right() + 1, r.left()) << "spans of a band stand apart, left to right";
    } else {
      EXPECT_GT(r.top(), before.bottom()) << "bands from top to bottom";
    }
  }
  EXPECT_EQ(covered.xored(points), QRegion()) << "the same points";
  EXPECT_EQ(region.BoundingRect(), points.boundingRect());
  EXPECT_EQ(region.IsEmpty(), points.isEmpty());
}

TEST(PaintRegionTest, AddingAndTakingRectanglesCoversTheirPointsInBands) {
  struct Step {
    bool add;
    QRect r;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int rects;  // the rectangles the bands need
  } cases[] = {
      {"one rectangle", {{true, QRect(5, 5, 10, 4)}}, 1},
      {"an empty rectangle changes nothing", {{true, QRect(5, 5, 10, 4)}, {true, QRect(0, 0, 0, 9)}, {false, QRect(6, 6, 0, 0)}}, 1},
      {"side by side joins", {{true, QRect(0, 0, 10, 10)}, {true, QRect(10, 0, 5, 10)}}, 1},
      {"one below the other joins", {{true, QRect(0, 0, 10, 10)}, {true, QRect(0, 10, 10, 3)}}, 1},
      {"apart in one band", {{true, QRect(0, 0, 3, 10)}, {true, QRect(20, 0, 3, 10)}}, 2},
      {"a cross", {{true, QRect(10, 0, 3, 30)}, {true, QRect(0, 10, 30, 3)}}, 3},
      {"a hole", {{true, QRect(0, 0, 30, 30)}, {false, QRect(10, 10, 10, 10)}}, 4},
      {"a hole filled again", {{true, QRect(0, 0, 30, 30)}, {false, QRect(10, 10, 10, 10)}, {true, QRect(10, 10, 10, 10)}}, 1},
      {"taken whole", {{true, QRect(0, 0, 30, 30)}, {true, QRect(40, 40, 5, 5)}, {false, QRect(-5, -5, 60, 60)}}, 0},
      {"taken from outside", {{true, QRect(0, 0, 30, 30)}, {false, QRect(40, 40, 5, 5)}}, 1},
      {"a strip between bands", {{true, QRect(0, 0, 5, 5)}, {true, QRect(0, 20, 5, 5)}, {true, QRect(2, 3, 1, 20)}}, 3},
      // A cursor step: the title strips and the cursor's column through each pane.
      {"a cursor step",
       {{true, QRect(74, 17, 1814, 12)}, {true, QRect(553, 29, 9, 402)}, {true, QRect(66, 32, 150, 287)},
        {true, QRect(0, 222, 64, 17)}, {true, QRect(74, 431, 1814, 12)}, {true, QRect(553, 443, 9, 150)},
        {false, QRect(74, 17, 1814, 12)}},
       11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintRegion region;
    QRegion points;
    for (const Step& s : c.steps) {
      if (s.add) {
        region.Add(s.r);
        points += s.r;
      } else {
        region.Subtract(s.r);
        points -= s.r;
      }
    }
    ExpectSamePoints(region, points);
    EXPECT_EQ(region.RectCount(), c.rects);
  }
}

// Random rectangles added and taken, against Qt's own region; two regions of the same points built
// in different orders are equal, as the paint loop's check of a handler that drew nothing needs.
TEST(PaintRegionTest, RandomRectanglesKeepTheSamePointsAsQtsRegion) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(0, 60), size(0, 25), coin(0, 3);
  for (int round = 0; round < 200; ++round) {
    PaintRegion region, reversed;
    QRegion points;
    std::vector<QRect> added;
    for (int step = 0; step < 12; ++step) {
      const QRect r(at(random), at(random), size(random), size(random));
      if (coin(random) == 0) {
        region.Subtract(r);
        points -= r;
      } else {
        region.Add(r);
        points += r;
      }
      if (round % 2 == 0) added.push_back(r);
    }
    ExpectSamePoints(region, points);
    if (round % 2 != 0) continue;
    // Only additions: the same rectangles in the other order give the same region.
    PaintRegion forward;
    for (const QRect& r : added) forward.Add(r);
    for (auto it = added.rbegin(); it != added.rend(); ++it) reversed.Add(*it);
    EXPECT_TRUE(forward == reversed);
    PaintRegion copy;
    copy = forward;
    EXPECT_TRUE(copy == forward);
  }
}

}  // namespace
