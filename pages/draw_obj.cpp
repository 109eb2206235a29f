/*
 * Gives page objects their common behaviour: a position that is stored, moved, resized by eight
 * handles and reported for repainting. SetSize and MoveHandleTo only build a rectangle and hand it
 * to MoveTo, which checks it and marks the old and new places as changed. Repainting goes through
 * the view when one is given, otherwise through the document to its views. Several event methods
 * and Draw are empty here, as defaults for subclasses.
 */
#include "pages/draw_obj.h"

#include "pages/base_page_view.h"
#include "pages/formatters.h"
#include "platform/afx/bytes.h"
#include "platform/ui/frame.h"

// Lets the framework create the object by its class at run time, for which the default constructor
// is needed.
IMPLEMENT_DYNCREATE(CDrawObj, CObject)

CDrawObj::CDrawObj() = default;

CDrawObj::CDrawObj(const RECT& position)
    : m_rcInvalid(position), m_rcLayout(position), m_position(position) {}

void CDrawObj::Serialize(CArchive& ar) {
  ST_DrawObjRecord rec{};
  if (ar.IsStoring()) {
    rec.left = m_position.left;
    rec.top = m_position.top;
    rec.right = m_position.right;
    rec.bottom = m_position.bottom;
    rec.minWidth = m_sizeMin.cx;
    rec.minHeight = m_sizeMin.cy;
    rec.style = m_wStyle;
    ar.Write(&rec, sizeof rec);
    return;
  }
  // A short read leaves the object as it was, because the fields are assigned only after a full
  // record.
  if (ar.Read(&rec, sizeof rec) != sizeof rec) return;
  m_position = CRect(rec.left, rec.top, rec.right, rec.bottom);
  m_sizeMin = CSize(rec.minWidth, rec.minHeight);
  m_wStyle = rec.style;
  m_pDocument = ar.m_pDocument;
  m_rcInvalid = m_position;
}

int CDrawObj::GetHandleCount() { return HANDLE_COUNT; }

// Handles run clockwise from 1 at the top left, with even numbers on the middles of the sides. A
// number outside 1 to 8 gives the top left corner.
CPoint CDrawObj::GetHandle(int n) {
  const CRect& r = m_position;
  int midX = r.left + (r.right - r.left) / 2;
  int midY = r.top + (r.bottom - r.top) / 2;
  switch (n) {
    case 2: return CPoint(midX, r.top);
    case 3: return CPoint(r.right, r.top);
    case 4: return CPoint(r.right, midY);
    case 5: return CPoint(r.right, r.bottom);
    case 6: return CPoint(midX, r.bottom);
    case 7: return CPoint(r.left, r.bottom);
    case 8: return CPoint(r.left, midY);
    default: return CPoint(r.left, r.top);
  }
}

// Opposite handles share a cursor, since they resize along the same line.
HCURSOR CDrawObj::GetHandleCursor(int n) {
  switch (n) {
    case 1:
    case 5: return ::LoadCursor(nullptr, IDC_SIZENWSE);
    case 2:
    case 6: return ::LoadCursor(nullptr, IDC_SIZENS);
    case 3:
    case 7: return ::LoadCursor(nullptr, IDC_SIZENESW);
    case 4:
    case 8: return ::LoadCursor(nullptr, IDC_SIZEWE);
    default: return nullptr;
  }
}

void CDrawObj::OnCommData(const ST_CommEvent*, CBasePageView*) {}

void CDrawObj::Refresh(CBasePageView*) {}

void CDrawObj::SetContracts(const ST_ContractKey*, int, CBasePageView*) {}

void CDrawObj::Draw(CDC*, const RECT*) {}

// The top left corner stays in place. MoveTo can refuse the size, and no result is passed on.
void CDrawObj::SetSize(const SIZE* size, CBasePageView* view) {
  CRect r(m_position.left, m_position.top, m_position.left + size->cx, m_position.top + size->cy);
  MoveTo(&r, view);
}

// Returns FALSE and changes nothing when the rectangle is the same or smaller than the minimum
// size.
BOOL CDrawObj::MoveTo(const RECT* rect, CBasePageView* view) {
  CRect r(*rect);
  if (r == m_position || r.Width() < m_sizeMin.cx || r.Height() < m_sizeMin.cy) return FALSE;
  if (view != nullptr) {
    // Invalidate copies the current position, so it has to run on both sides of the assignment:
    // first to erase the old place, then to paint the new one.
    Invalidate(view);
    m_position = r;
    Invalidate(view);
  } else {
    UpdateDocument();
    m_position = r;
    UpdateDocument();
  }
  return TRUE;
}

int CDrawObj::HitTest(int x, int y, CBasePageView* view, int flags) {
  CPoint p(x, y);
  // A low byte of 0 asks only whether the point is inside; otherwise the handle number is
  // returned, the lowest one where handles overlap.
  if ((flags & 0xFF) == 0) return m_position.PtInRect(p) ? 1 : 0;
  int count = GetHandleCount();
  for (int n = 1; n <= count; ++n)
    if (GetHandleRect(n, view).PtInRect(p)) return n;
  return 0;
}

BOOL CDrawObj::OnToolMouse(int, int, CBasePageView*, int) { return FALSE; }

BOOL CDrawObj::Intersects(const RECT* rect) {
  if (m_wStyle & DOS_NO_INTERSECT) return FALSE;
  CRect a(m_position), b(*rect), overlap;
  // A rectangle with swapped edges would count as empty, so copies are put in order first.
  a.NormalizeRect();
  b.NormalizeRect();
  return overlap.IntersectRect(&a, &b) ? TRUE : FALSE;
}

void CDrawObj::MoveHandleTo(int n, int x, int y, CBasePageView* view) {
  CRect r(m_position);
  switch (n) {
    case 1: r.left = x; r.top = y; break;
    case 2: r.top = y; break;
    case 3: r.right = x; r.top = y; break;
    case 4: r.right = x; break;
    case 5: r.right = x; r.bottom = y; break;
    case 6: r.bottom = y; break;
    case 7: r.left = x; r.bottom = y; break;
    case 8: r.left = x; break;
    default: break;
  }
  // The call reaches a subclass's MoveTo, such as the one in CDrawGraph that renews its layout.
  // Dragging past the opposite edge gives a negative size, which is refused for a minimum of zero
  // or more.
  MoveTo(&r, view);
}

void CDrawObj::OnDoubleClick(int, CBasePageView*) {}

// The object must have been created with new, and the caller must not use it afterwards.
void CDrawObj::Remove() { delete this; }

BOOL CDrawObj::OnKeyDown(int, int, int, CBasePageView*) { return FALSE; }

void CDrawObj::OnHeaderDrag(int, int, CBasePageView*) {}

void CDrawObj::OnRowAction(int, CBasePageView*) {}

void CDrawObj::OnViewDestroy(CBasePageView*) {}

BOOL CDrawObj::IsVisible() { return TRUE; }

void CDrawObj::Invalidate(CBasePageView* view) {
  m_rcInvalid = m_position;
  if (view != nullptr) view->InvalObj(this);
}

CRect CDrawObj::GetHandleRect(int n, CBasePageView* view) {
  CPoint p = GetHandle(n);
  if (view != nullptr) view->LogicalToDevicePoint(&p);
  // The square is built in device pixels and then converted back, so handles keep their screen
  // size at different zoom levels. Without a view the units are logical.
  CRect r(p.x - HANDLE_PIXELS / 2, p.y - HANDLE_PIXELS / 2, p.x + HANDLE_PIXELS / 2, p.y + HANDLE_PIXELS / 2);
  if (view != nullptr) view->DeviceToLogicalRect(&r);
  return r;
}

void CDrawObj::UpdateDocument() {
  // The null sender means that no view is left out of the update.
  if (m_pDocument != nullptr) m_pDocument->UpdateAllViews(nullptr, 1, this);
}

void CDrawObj::FormatValue(int value, int reference, int divisor, short decimals, char* out, size_t size) const {
  if (m_byFlags & DOF_CHANGE_MARKS) {
    FormatChangeMark(value, reference, divisor, decimals, out, size);
  } else {
    FormatPriceMark(value, reference, divisor, decimals, out, size);
  }
}
