// CBlankView: the page of a pane that shows nothing yet, the scheme's background colour.
#pragma once

#include "pages/base_page_view.h"

class CBlankView : public CBasePageView {
  DECLARE_DYNCREATE(CBlankView)

 public:
  // Whatever made it, a blank view shows the empty page.
  CBlankView() { m_pageDesc.type = PAGE_BLANK; }
  void OnDraw(CDC* pDC) override;
};
