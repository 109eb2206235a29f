/*
 * Draws 3D edges and button frames out of one-pixel strips and solid fills in system colours.
 * DrawFrameControl takes its borders from DrawEdge, which lays up to two rings through EdgeBorder;
 * a ring shrinks the working rectangle on the sides it drew, so the next lies inside it. Both work
 * on a copy of the caller's rectangle and put the background colour back after filling.
 */
#include "platform/ui/dc.h"
#include "platform/ui/sys_colors.h"

namespace {

// One border of the given sides in two colours, then the rectangle inside it.
void EdgeBorder(CDC* dc, CRect& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
  if (flags & BF_TOP) dc->FillSolidRect(r.left, r.top, r.Width(), 1, topLeft);
  if (flags & BF_LEFT) dc->FillSolidRect(r.left, r.top, 1, r.Height(), topLeft);
  // The bottom and right strips come last and so own the shared corners: on a 10x10 rectangle at
  // the origin with all four sides, pixels (9, 0) and (0, 9) get bottomRight.
  if (flags & BF_BOTTOM) dc->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, bottomRight);
  if (flags & BF_RIGHT) dc->FillSolidRect(r.right - 1, r.top, 1, r.Height(), bottomRight);
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_BOTTOM) --r.bottom;
  if (flags & BF_RIGHT) --r.right;
}

}  // namespace

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) {
  if (lpRect == nullptr) return FALSE;
  CRect r(*lpRect);
  COLORREF bk = GetBkColor();
  if (nEdge & BDR_RAISEDOUTER) {
    EdgeBorder(this, r, nFlags, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  } else if (nEdge & BDR_SUNKENOUTER) {
    EdgeBorder(this, r, nFlags, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  if (nEdge & BDR_RAISEDINNER) {
    EdgeBorder(this, r, nFlags, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  } else if (nEdge & BDR_SUNKENINNER) {
    EdgeBorder(this, r, nFlags, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  }
  if ((nFlags & BF_MIDDLE) && !r.IsRectEmpty()) FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
  SetBkColor(bk);
  // Only BF_ADJUST hands the interior back: (0, 0, 20, 20) drawn with EDGE_RAISED and BF_RECT
  // becomes (2, 2, 18, 18).
  if (nFlags & BF_ADJUST) *lpRect = r;
  return TRUE;
}

BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) {
  if (lpRect == nullptr || nType != DFC_BUTTON) return FALSE;
  CRect r(*lpRect);
  if (nState & DFCS_BUTTONPUSH) {
    COLORREF bk = GetBkColor();
    DrawEdge(&r, (nState & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    SetBkColor(bk);
    return TRUE;
  }
  COLORREF bk = GetBkColor();
  DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillSolidRect(&r, GetSysColor((nState & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW));
  SetBkColor(bk);
  if (nState & DFCS_CHECKED) {
    // A tick from the left third down to the bottom third and up to the right.
    int w = r.Width(), h = r.Height();
    // In a 13x13 box the edge leaves 9x9, so the tick runs through (1, 4), (3, 6) and (7, 2) from
    // the interior's corner.
    POINT tick[3] = {{r.left + w / 5, r.top + h / 2},
                     {r.left + w * 2 / 5, r.top + h * 3 / 4},
                     {r.left + w * 4 / 5, r.top + h / 4}};
    CPen pen(PS_SOLID, 2, GetSysColor((nState & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    CPen* old = SelectObject(&pen);
    Polyline(tick, 3);
    SelectObject(old);
  }
  return TRUE;
}
