// CBlankView: the page of a pane that shows nothing yet, the scheme's background colour.
#pragma once

#include "pages/base_page_view.h"

class CBlankView : public CBasePageView {
  DECLARE_DYNCREATE(CBlankView)

 public:
  void OnDraw(CDC* pDC) override;
};
