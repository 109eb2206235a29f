// RECT, POINT and SIZE with the CRect, CPoint and CSize helpers; right and bottom are exclusive.
#pragma once

#include <algorithm>

#include "platform/afx/types.h"

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// Adds no fields to SIZE, so it can be passed wherever a SIZE is expected and built back from one
// implicitly. Unlike a bare SIZE, a default one is zeroed.
class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(int x, int y) : SIZE{x, y} {}
  constexpr CSize(SIZE s) : SIZE(s) {}  // NOLINT: implicit, as in MFC

  constexpr bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  constexpr bool operator!=(SIZE s) const { return !(*this == s); }
  // Two of this class compare through these, so C++20's reversed candidates are not ambiguous.
  constexpr bool operator==(const CSize& s) const { return *this == static_cast<const SIZE&>(s); }
  constexpr bool operator!=(const CSize& s) const { return !(*this == s); }
  constexpr CSize& operator+=(SIZE s) { cx += s.cx; cy += s.cy; return *this; }
  constexpr CSize& operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; return *this; }
  constexpr CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  constexpr CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  constexpr CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int x, int y) : POINT{x, y} {}
  constexpr CPoint(POINT p) : POINT(p) {}  // NOLINT: implicit, as in MFC
  // Explicit, so a size never turns into a position unless the caller spells out the conversion.
  constexpr explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}

  constexpr void Offset(int dx, int dy) { x += dx; y += dy; }
  constexpr void Offset(SIZE s) { Offset(s.cx, s.cy); }
  constexpr bool operator==(POINT p) const { return x == p.x && y == p.y; }
  constexpr bool operator!=(POINT p) const { return !(*this == p); }
  // Casting the argument to the base selects the POINT overload above; without the cast this
  // operator would call itself forever.
  constexpr bool operator==(const CPoint& p) const { return *this == static_cast<const POINT&>(p); }
  constexpr bool operator!=(const CPoint& p) const { return !(*this == p); }
  constexpr CPoint& operator+=(SIZE s) { Offset(s.cx, s.cy); return *this; }
  constexpr CPoint& operator-=(SIZE s) { Offset(-s.cx, -s.cy); return *this; }
  constexpr CPoint& operator+=(POINT p) { Offset(p.x, p.y); return *this; }
  constexpr CPoint& operator-=(POINT p) { Offset(-p.x, -p.y); return *this; }
  constexpr CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  constexpr CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  constexpr CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  // The difference of two positions is a distance, hence CSize: (7, 9) minus (2, 4) gives 5 by 5.
  // Subtracting a SIZE instead gives another position.
  constexpr CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  constexpr CPoint operator-() const { return CPoint(-x, -y); }
};

// Holds the pixels left <= x < right and top <= y < bottom.
class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT(r) {}  // NOLINT: implicit, as in MFC
  // The size is added to the corner to get the exclusive edges: corner (10, 20) with size 30 by 40
  // gives right 40 and bottom 60.
  constexpr CRect(POINT topLeft, SIZE size)
      : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  // The corners are stored as given, so bottomRight itself lies outside the rectangle, and swapped
  // corners stay swapped until NormalizeRect.
  constexpr CRect(POINT topLeft, POINT bottomRight)
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Lets a CRect be passed without & to functions taking a RECT pointer; the pointer refers to
  // this object, so writes through it change the rectangle.
  operator LPRECT() { return this; }         // NOLINT: implicit, as in MFC
  operator LPCRECT() const { return this; }  // NOLINT

  // Needs no +1 because right is exclusive: left 2 and right 5 cover pixels 2, 3 and 4. It is
  // negative when the edges are swapped.
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return CSize(Width(), Height()); }
  constexpr CPoint TopLeft() const { return CPoint(left, top); }
  constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division rounds toward zero, so edges 0 and 5 give 2, while -5 and 0 give -2.
  constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  constexpr bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  // Swapped edges count as empty too, so call NormalizeRect first if the corners may be in any
  // order. A rectangle such as (5, 5, 5, 5) is empty but not null, since IsRectNull wants four
  // zeros.
  constexpr bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  constexpr bool EqualRect(LPCRECT r) const {
    return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
  }

  constexpr void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  constexpr void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // Both edges of an axis move by the same amount, so the size is kept.
  constexpr void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  constexpr void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  constexpr void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // Each side moves out by the full amount, so the width grows by twice dx: (10, 10, 20, 20)
  // inflated by 2 and 3 becomes (8, 7, 22, 23).
  constexpr void InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
  constexpr void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  constexpr void InflateRect(LPCRECT r) { InflateRect(r->left, r->top, r->right, r->bottom); }
  constexpr void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
  // Nothing stops at zero size: (0, 0, 4, 4) deflated by 3 becomes (3, 3, 1, 1), which has swapped
  // edges and so counts as empty.
  constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  constexpr void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  constexpr void DeflateRect(LPCRECT r) { InflateRect(-r->left, -r->top, -r->right, -r->bottom); }
  constexpr void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  constexpr void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  // The overlap of a and b; when they do not overlap this becomes empty (all 0) and it returns false.
  constexpr bool IntersectRect(LPCRECT a, LPCRECT b) {
    // Built in a local first, so a or b may be this rectangle, as operator&= relies on. (0, 0, 10,
    // 10) and (5, 5, 15, 15) give (5, 5, 10, 10); rectangles that only share an edge give zero
    // width or height and count as not overlapping.
    CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (r.IsRectEmpty()) {
      SetRectEmpty();
      return false;
    }
    *this = r;
    return true;
  }
  // The smallest rectangle holding a and b; an empty one does not count. False when both are empty.
  constexpr bool UnionRect(LPCRECT a, LPCRECT b) {
    bool aEmpty = CRect(*a).IsRectEmpty();
    bool bEmpty = CRect(*b).IsRectEmpty();
    if (aEmpty && bEmpty) {
      SetRectEmpty();
      return false;
    }
    // Exactly one is empty here, and the other is copied unchanged. Taking minimums and maximums
    // instead would let an all-zero rectangle stretch the result to the origin.
    if (aEmpty || bEmpty) {
      *this = aEmpty ? *b : *a;
      return true;
    }
    // The four values are computed before SetRect stores any of them, so a or b may be this
    // rectangle. (0, 0, 10, 10) with (20, 5, 30, 15) gives (0, 0, 30, 15), gap included.
    SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom));
    return true;
  }

  // Compares the edges exactly, so two empty rectangles with different coordinates are not equal.
  constexpr bool operator==(const RECT& r) const { return EqualRect(&r); }
  constexpr bool operator!=(const RECT& r) const { return !EqualRect(&r); }
  constexpr bool operator==(const CRect& r) const { return EqualRect(&r); }
  constexpr bool operator!=(const CRect& r) const { return !EqualRect(&r); }
  constexpr CRect& operator+=(POINT p) { OffsetRect(p); return *this; }
  constexpr CRect& operator+=(SIZE s) { OffsetRect(s); return *this; }
  // The operand type picks the meaning: a point or size moves the rectangle, while a rectangle
  // pointer pushes each side out by the matching field.
  constexpr CRect& operator+=(LPCRECT r) { InflateRect(r); return *this; }
  constexpr CRect& operator-=(POINT p) { OffsetRect(-p.x, -p.y); return *this; }
  constexpr CRect& operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); return *this; }
  constexpr CRect& operator-=(LPCRECT r) { DeflateRect(r); return *this; }
  constexpr CRect& operator&=(const RECT& r) { IntersectRect(this, &r); return *this; }
  constexpr CRect& operator|=(const RECT& r) { UnionRect(this, &r); return *this; }
  // The false result is dropped here; when nothing overlaps the caller sees an all-zero rectangle
  // and can test it with IsRectEmpty.
  constexpr CRect operator&(const RECT& r) const { CRect out; out.IntersectRect(this, &r); return out; }
  constexpr CRect operator|(const RECT& r) const { CRect out; out.UnionRect(this, &r); return out; }
};
