#include "pages/base_page_view.h"

#include "pages/draw_obj.h"

BEGIN_MESSAGE_MAP(CBasePageView, CView)
  ON_COMMAND(ID_TOGGLE_SIDE_PANEL, OnToggleSidePanel)
END_MESSAGE_MAP()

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
