// The program's one document and the blank page view, the two classes the document template
// creates beside the main frame.
#pragma once

#include <cstdint>

#include "platform/ui/frame.h"
#include "res/resource.h"

constexpr uint16_t PAGE_BLANK = 2;

// The document: it holds the page views of the frame's panes.
class CPageDoc : public CDocument {
  DECLARE_DYNCREATE(CPageDoc)
};

// The page of a pane that shows nothing yet: the background colour of the scheme.
class CBlankView : public CView {
  DECLARE_DYNCREATE(CBlankView)

 public:
  uint16_t m_nPageType = PAGE_BLANK;
  void OnDraw(CDC* pDC) override;

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};
