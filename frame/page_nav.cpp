// The frame's page navigation: which view class shows a page type, and the replacement of the
// active view by a view of that class.
#include "frame/main_frame.h"
#include "frame/page_doc.h"

int CMainFrame::GoToPage(ST_PageDesc* desc) {
  const ST_PageDesc page = desc != nullptr ? *desc : m_curPage;
  CRuntimeClass* viewClass = GetPageViewClass(&page);
  if (viewClass == nullptr) return 0;
  CView* old = GetActiveView();
  CDocument* doc = GetActiveDocument();
  if (old == nullptr || doc == nullptr) return 0;
  CCreateContext context;
  context.m_pNewViewClass = viewClass;
  context.m_pCurrentDoc = doc;
  context.m_pCurrentFrame = this;
  CView* view = nullptr;
  if (auto* leaf = dynamic_cast<CNestSplitWnd*>(old->GetParent())) {
    view = leaf->ReplaceView(old, 0, 0, &context);
  } else {
    old->DestroyWindow();
    view = dynamic_cast<CView*>(CreateView(&context));
  }
  if (view == nullptr) return 0;
  SetActiveView(view);
  if (auto* pageView = dynamic_cast<CBasePageView*>(view)) pageView->SetPageDesc(&page);
  view->OnInitialUpdate();
  view->PostMessage(UM_REFRESH_PANES, 0, 1);
  return 1;
}
