/*
 * Fills the client area with the scheme's background colour and draws nothing else.
 */
#include "pages/blank_view.h"

#include "core/sys_control.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNCREATE(CBlankView, CBasePageView)

void CBlankView::OnDraw(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, GetSchemeColor(SCHEME_BACKGROUND_KEY));
}
