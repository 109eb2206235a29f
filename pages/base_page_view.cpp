#include "pages/base_page_view.h"

#include "pages/draw_obj.h"

ST_PageViewHooks g_pageViewHooks;

IMPLEMENT_DYNAMIC(CBasePageView, CScrollView)

BEGIN_MESSAGE_MAP(CBasePageView, CScrollView)
  ON_COMMAND(ID_TOGGLE_SIDE_PANEL, OnToggleSidePanel)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBasePageView::CBasePageView() = default;

CBasePageView::~CBasePageView() {
  for (CDrawObj* pane : m_panes) delete pane;
}

void CBasePageView::AddPane(CDrawObj* pane) {
  pane->m_pDocument = GetDocument();
  m_panes.push_back(pane);
}

void CBasePageView::DrawPanes(CDC* pDC, const RECT* clip) {
  for (CDrawObj* pane : m_panes) pane->Draw(pDC, clip);
}

void CBasePageView::InvalObj(CDrawObj* pane) {
  CRect r(pane->m_rcInvalid);
  LogicalToDeviceRect(&r);
  InvalidateRect(&r, FALSE);
}

void CBasePageView::GetLogicalClientRect(RECT* rect) const { GetClientRect(rect); }

void CBasePageView::LogicalToDevicePoint(POINT*) const {}

void CBasePageView::DeviceToLogicalRect(RECT*) const {}

void CBasePageView::LogicalToDeviceRect(RECT* rect) const {
  CRect r(*rect);
  r.NormalizeRect();
  *rect = r;
}

void CBasePageView::TickTables(int) {}

void CBasePageView::RedrawPage() { Invalidate(TRUE); }

void CBasePageView::WheelToKeys(UINT, short, int, int) {}

BOOL CBasePageView::PreTranslateKey(UINT, UINT, UINT) { return FALSE; }
