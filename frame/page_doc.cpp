#include "frame/page_doc.h"

#include "platform/ui/dc.h"
#include "core/sys_control.h"

IMPLEMENT_DYNCREATE(CPageDoc, CDocument)
IMPLEMENT_DYNCREATE(CBlankView, CView)

BEGIN_MESSAGE_MAP(CBlankView, CView)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CBlankView::OnDraw(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, GetSchemeColor(1));
}

// The whole client area is painted by OnDraw.
BOOL CBlankView::OnEraseBkgnd(CDC*) { return TRUE; }
