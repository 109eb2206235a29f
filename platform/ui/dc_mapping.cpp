/*
 * Converts points, rectangles, lengths, fonts and pens between logical and device units. A
 * coordinate loses the window origin, is scaled by viewport extent over window extent, and gains
 * the viewport origin; DPtoLP swaps the two sides. Extents can be set only in MM_ANISOTROPIC, so
 * the mode has to be chosen first. A change of mode or extents takes a new generation number,
 * while moving an origin does not.
 */
#include "platform/ui/dc.h"

#include "platform/ui/dc_p.h"

#include <algorithm>
#include <cstdlib>

namespace {

// a / b rounded to the nearest integer, halves away from zero; b is not 0.
int64_t RoundDiv(int64_t a, int64_t b) {
  // The sign is set aside so that halves round the same way on both sides of zero: -7 / 2 gives (7
  // + 1) / 2 = 4, then -4.
  bool negative = (a < 0) != (b < 0);
  int64_t q = (std::llabs(a) + std::llabs(b) / 2) / std::llabs(b);
  return negative ? -q : q;
}

// The arithmetic is 64-bit because the difference and its product with toExt can exceed a LONG.
// With v = 10, fromOrg = 0, fromExt = 4, toExt = 6 and toOrg = 5 the result is 60 / 4 + 5 = 20.
LONG Map(LONG v, LONG fromOrg, LONG fromExt, LONG toExt, LONG toOrg) {
  // Equal extents, as in MM_TEXT, only move the origin: the rounded quotient is exact.
  if (fromExt == toExt) return static_cast<LONG>(static_cast<int64_t>(v) - fromOrg + toOrg);
  int64_t d = RoundDiv((static_cast<int64_t>(v) - fromOrg) * toExt, fromExt) + toOrg;
  return static_cast<LONG>(d);
}

}  // namespace

bool CDC::IsScaled() const {
  return m_state.mapMode == MM_ANISOTROPIC &&
         (m_state.windowExt.cx != m_state.viewportExt.cx || m_state.windowExt.cy != m_state.viewportExt.cy);
}

int CDC::SetMapMode(int nMapMode) {
  int old = m_state.mapMode;
  if (nMapMode != MM_TEXT && nMapMode != MM_ANISOTROPIC) return 0;
  m_state.mapMode = nMapMode;
  if (nMapMode == MM_TEXT) {
    // MM_TEXT resets the extents but keeps both origins; MM_ANISOTROPIC starts from the extents
    // already set.
    m_state.windowExt = CSize(1, 1);
    m_state.viewportExt = CSize(1, 1);
  }
  m_generation = NextGeneration();
  return old;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  CPoint old = m_state.windowOrg;
  m_state.windowOrg = CPoint(x, y);
  return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
  CPoint old = m_state.viewportOrg;
  m_state.viewportOrg = CPoint(x, y);
  return old;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
  return SetViewportOrg(m_state.viewportOrg.x + nWidth, m_state.viewportOrg.y + nHeight);
}

CSize CDC::SetWindowExt(int cx, int cy) {
  CSize old = m_state.windowExt;
  if (m_state.mapMode != MM_ANISOTROPIC) return old;
  // Extents serve as divisors in both directions, so a zero is refused and the old pair stays in
  // force.
  if (cx == 0 || cy == 0) return CSize(0, 0);
  m_state.windowExt = CSize(cx, cy);
  m_generation = NextGeneration();
  return old;
}

CSize CDC::SetViewportExt(int cx, int cy) {
  CSize old = m_state.viewportExt;
  if (m_state.mapMode != MM_ANISOTROPIC) return old;
  if (cx == 0 || cy == 0) return CSize(0, 0);
  m_state.viewportExt = CSize(cx, cy);
  m_generation = NextGeneration();
  return old;
}

CPoint CDC::SetBrushOrg(int x, int y) {
  CPoint old = m_state.brushOrg;
  m_state.brushOrg = CPoint(x, y);
  return old;
}

CPoint CDC::ToDevice(int x, int y) const {
  const DCState& s = m_state;
  return CPoint(Map(x, s.windowOrg.x, s.windowExt.cx, s.viewportExt.cx, s.viewportOrg.x),
                Map(y, s.windowOrg.y, s.windowExt.cy, s.viewportExt.cy, s.viewportOrg.y));
}

CRect CDC::ToDevice(const RECT& r) const {
  CPoint a = ToDevice(r.left, r.top);
  CPoint b = ToDevice(r.right, r.bottom);
  CRect d(a.x, a.y, b.x, b.y);
  // Extents of opposite sign mirror an axis: with 100 and -100, left 10 and right 30 map to -10
  // and -30, which are swapped here. LPtoDP on a rectangle leaves them in mapped order.
  d.NormalizeRect();
  return d;
}

// Lengths ignore the origins and drop the sign. With a window extent of 2 and a viewport extent of
// 3, 5 becomes 7.5 and rounds to 8; a short length can round to 0.
int CDC::DeviceLength(int n, bool vertical) const {
  const DCState& s = m_state;
  int64_t v = vertical ? RoundDiv(static_cast<int64_t>(n) * s.viewportExt.cy, s.windowExt.cy)
                       : RoundDiv(static_cast<int64_t>(n) * s.viewportExt.cx, s.windowExt.cx);
  return static_cast<int>(std::llabs(v));
}

int CDC::LogicalLength(int n, bool vertical) const {
  const DCState& s = m_state;
  int64_t v = vertical ? RoundDiv(static_cast<int64_t>(n) * s.windowExt.cy, s.viewportExt.cy)
                       : RoundDiv(static_cast<int64_t>(n) * s.windowExt.cx, s.viewportExt.cx);
  return static_cast<int>(std::llabs(v));
}

LOGFONT CDC::DeviceFont() const {
  LOGFONT lf = m_state.font.m_logFont;
  if (!IsScaled()) return lf;
  // A height of 0 is the default 12 pixels, which scales as well.
  int h = lf.lfHeight == 0 ? -12 : lf.lfHeight;
  int d = DeviceLength(h < 0 ? -h : h, true);
  // Stay at 1 or more, since a height of 0 would mean the default size again. The sign is then
  // restored: -12 scaled by 3 / 2 becomes -18.
  if (d < 1) d = 1;
  lf.lfHeight = h < 0 ? -d : d;
  if (lf.lfWidth != 0) lf.lfWidth = DeviceLength(lf.lfWidth, false);
  return lf;
}

CPen CDC::DevicePen() const {
  CPen pen = m_state.pen;
  // Width 0 is left alone, and a wider pen never shrinks to 0. The horizontal scale alone decides
  // the width.
  if (IsScaled() && pen.m_nWidth > 0) pen.m_nWidth = std::max(1, DeviceLength(pen.m_nWidth, false));
  return pen;
}

void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const {
  for (int i = 0; lpPoints && i < nCount; ++i) lpPoints[i] = ToDevice(lpPoints[i].x, lpPoints[i].y);
}

void CDC::LPtoDP(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  CPoint a = ToDevice(lpRect->left, lpRect->top);
  CPoint b = ToDevice(lpRect->right, lpRect->bottom);
  *lpRect = CRect(a.x, a.y, b.x, b.y);
}

void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const {
  const DCState& s = m_state;
  for (int i = 0; lpPoints && i < nCount; ++i) {
    lpPoints[i] = CPoint(Map(lpPoints[i].x, s.viewportOrg.x, s.viewportExt.cx, s.windowExt.cx, s.windowOrg.x),
                         Map(lpPoints[i].y, s.viewportOrg.y, s.viewportExt.cy, s.windowExt.cy, s.windowOrg.y));
  }
}

void CDC::DPtoLP(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  POINT pts[2] = {{lpRect->left, lpRect->top}, {lpRect->right, lpRect->bottom}};
  DPtoLP(pts, 2);
  *lpRect = CRect(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
}
