/*
 * Records a view's page in its pane's history, with the list position where the page has one, so
 * that CMainFrame::GoBack can restore both.
 */
#include "frame/page_history.h"

#include "frame/nest_split_wnd.h"
#include "pages/base_page_view.h"
#include "platform/ui/answerer.h"

void SetPvInfo(CBasePageView* view) {
  if (view == nullptr || view->m_pSplitPane == nullptr) return;
  const ST_PageDesc& page = view->m_pageDesc;
  if (page.type != PAGE_REPORT && page.type != PAGE_NEWS && page.type != PAGE_RANKING) return;
  ST_PvInfo* info = view->m_pSplitPane->GetPvInfo();
  if (info == nullptr) return;
  if (info->m_nCntPvInfo > MAX_CNT_PV_INFO || info->m_nCntPvInfo < 0) {
    AfxMessageBox("Error : in SetPvInfo(), m_nCntPvInfo bigger than MaxCntPvInfo!");
    return;
  }
  // Below ten entries a new slot is opened; at ten the count stays and the write below lands on
  // history[9].
  if (info->m_nCntPvInfo < MAX_CNT_PV_INFO) info->history[info->m_nCntPvInfo++] = FreshPageDesc();
  info->history[info->m_nCntPvInfo - 1] = page;
  const bool keepsPosition =
      page.type == PAGE_REPORT || (page.type == PAGE_RANKING && page.param != RANKING_NINE_PANELS);
  if (!keepsPosition) return;
  if (auto* list = dynamic_cast<CListPageState*>(view)) {
    info->topRow = list->GetTopRow();
    info->selectedRow = static_cast<int16_t>(list->GetSelectedRow());
  }
}
