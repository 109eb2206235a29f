/*
 * Checks the arithmetic of CPoint, CSize and CRect, which are laid out like the plain POINT, SIZE
 * and RECT structs. A rectangle includes its left and top edges but not its right and bottom ones,
 * and the tests for containment, emptiness and intersection rest on that. The moving test changes
 * one rectangle step by step, so the order of its lines matters.
 */
#include "platform/afx/geometry.h"

#include <gtest/gtest.h>

static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(SIZE) == 8);
static_assert(sizeof(CRect) == sizeof(RECT) && sizeof(CPoint) == sizeof(POINT));

TEST(CRect, MeasuresAndCorners) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_TRUE(r.Size() == CSize(100, 50));
  EXPECT_TRUE(r.TopLeft() == CPoint(10, 20));
  EXPECT_TRUE(r.BottomRight() == CPoint(110, 70));
  EXPECT_TRUE(r.CenterPoint() == CPoint(60, 45));
  EXPECT_TRUE(CRect(CPoint(1, 2), CSize(3, 4)) == CRect(1, 2, 4, 6));
  EXPECT_TRUE(CRect(CPoint(1, 2), CPoint(3, 4)) == CRect(1, 2, 3, 4));
  RECT raw = {1, 2, 3, 4};
  CRect fromRaw = raw;
  EXPECT_TRUE(fromRaw.EqualRect(&raw));
  LPRECT p = fromRaw;
  EXPECT_EQ(p->right, 3);
}

TEST(CRect, PtInRectExcludesRightAndBottom) {
  const CRect r(0, 0, 10, 5);
  struct Case {
    int x, y;
    bool in;
  } cases[] = {
      {0, 0, true}, {9, 4, true}, {10, 0, false}, {0, 5, false}, {-1, 2, false}, {5, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.PtInRect(CPoint(c.x, c.y)), c.in) << c.x << "," << c.y;
  EXPECT_FALSE(CRect(0, 0, 0, 10).PtInRect(CPoint(0, 0)));
}

// Empty means a width or height of zero or less; null means four zero coordinates. A null
// rectangle is therefore also empty, but (5, 5, 4, 9), with width -1, is only empty.
TEST(CRect, EmptyAndNull) {
  struct Case {
    CRect r;
    bool empty, null;
  } cases[] = {
      {CRect(), true, true},
      {CRect(5, 5, 5, 9), true, false},
      {CRect(5, 5, 4, 9), true, false},
      {CRect(0, 0, 1, 1), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.IsRectEmpty(), c.empty);
    EXPECT_EQ(c.r.IsRectNull(), c.null);
  }
}

TEST(CRect, MoveGrowShrinkNormalize) {
  CRect r(0, 0, 10, 10);
  r.OffsetRect(5, -5);
  EXPECT_TRUE(r == CRect(5, -5, 15, 5));
  r += CPoint(1, 1);
  r -= CSize(2, 2);
  EXPECT_TRUE(r == CRect(4, -6, 14, 4));
  r.InflateRect(1, 2);
  EXPECT_TRUE(r == CRect(3, -8, 15, 6));
  r.DeflateRect(1, 2, 3, 4);
  EXPECT_TRUE(r == CRect(4, -6, 12, 2));
  CRect border(1, 1, 1, 1);
  // Here the rectangle's fields are four margins taken off the sides, unlike the point and size
  // operands above, which move it: left 4 + 1 = 5, right 12 - 1 = 11.
  r -= &border;
  EXPECT_TRUE(r == CRect(5, -5, 11, 1));
  r += &border;
  r.InflateRect(CSize(1, 0));
  r.DeflateRect(CSize(1, 0));
  EXPECT_TRUE(r == CRect(4, -6, 12, 2));
  r.SetRect(9, 8, 1, 2);
  r.NormalizeRect();
  EXPECT_TRUE(r == CRect(1, 2, 9, 8));
  r.SetRectEmpty();
  EXPECT_TRUE(r.IsRectNull());
}

TEST(CRect, IntersectAndUnion) {
  const CRect a(0, 0, 10, 10);
  struct Case {
    CRect b;
    bool meets;
    CRect both, either;
  } cases[] = {
      {CRect(5, 5, 15, 15), true, CRect(5, 5, 10, 10), CRect(0, 0, 15, 15)},
      {CRect(10, 0, 20, 10), false, CRect(), CRect(0, 0, 20, 10)},  // touching edges do not meet
      {CRect(2, 2, 3, 3), true, CRect(2, 2, 3, 3), a},
      {CRect(50, 50, 50, 60), false, CRect(), a},  // an empty one does not count for the union
  };
  for (const Case& c : cases) {
    // Starts out filled so that a miss is seen to overwrite it with zeros rather than leave it
    // alone.
    CRect r(7, 7, 8, 8);
    EXPECT_EQ(r.IntersectRect(&a, &c.b), c.meets);
    EXPECT_TRUE(r == c.both);
    EXPECT_TRUE((a & c.b) == c.both);
    EXPECT_TRUE((a | c.b) == c.either);
    CRect u;
    EXPECT_TRUE(u.UnionRect(&c.b, &a));
    EXPECT_TRUE(u == c.either);
  }
  // Both are empty, the second by being inside out, so nothing is left to enclose and the old
  // value of u is replaced with zeros.
  CRect e1(1, 1, 1, 1), e2(3, 3, 2, 2), u(5, 5, 6, 6);
  EXPECT_FALSE(u.UnionRect(&e1, &e2));
  EXPECT_TRUE(u.IsRectNull());

  CRect self(0, 0, 10, 10);
  self &= CRect(5, 0, 20, 5);
  EXPECT_TRUE(self == CRect(5, 0, 10, 5));
  self |= CRect(0, 0, 1, 1);
  EXPECT_TRUE(self == CRect(0, 0, 10, 5));
  EXPECT_TRUE(self != CRect(0, 0, 10, 6));
}

TEST(CPointAndCSize, Arithmetic) {
  CPoint p(3, 4);
  EXPECT_TRUE(p + CSize(1, 1) == CPoint(4, 5));
  EXPECT_TRUE(p - CSize(1, 1) == CPoint(2, 3));
  EXPECT_TRUE(p + CPoint(1, 2) == CPoint(4, 6));
  // The difference of two points is a size, their sum again a point.
  EXPECT_TRUE(p - CPoint(1, 2) == CSize(2, 2));
  EXPECT_TRUE(-p == CPoint(-3, -4));
  // From here p itself changes: (3, 4) to (4, 4), (4, 3) and then (14, 13).
  p += CSize(1, 0);
  p -= CPoint(0, 1);
  p.Offset(10, 10);
  EXPECT_TRUE(p == CPoint(14, 13));
  EXPECT_TRUE(p != CPoint(14, 14));
  EXPECT_TRUE(CPoint(CSize(2, 3)) == CPoint(2, 3));
  CSize s(5, 6);
  s += CSize(1, 1);
  s -= CSize(2, 0);
  EXPECT_TRUE(s == CSize(4, 7));
  EXPECT_TRUE(s + CSize(1, 1) == CSize(5, 8));
  EXPECT_TRUE(s - CSize(1, 1) == CSize(3, 6));
  EXPECT_TRUE(-s == CSize(-4, -7));
  EXPECT_TRUE(s != CSize(4, 8));
}
