// The big-order threshold of 大单门坎选择 (35310-35315): the level the quote store counts by, told
// to the server and to every page.
#include "core/code_tables.h"
#include "core/messages.h"
#include "core/quote_session.h"
#include "core/quote_store.h"
#include "frame/main_frame.h"
#include "market/report_wire.h"
#include "res/resource.h"

void CMainFrame::OnBigOrderLevel(UINT nID) {
  const int level = static_cast<int>(nID - ID_BIG_ORDER_LEVEL_FIRST);
  if (level < 0 || level > 5 || level == g_byDadanLevel) return;
  g_byDadanLevel = static_cast<uint8_t>(level);
  std::vector<uint8_t> request = BuildBigOrderRequest(false, ++g_nReqSeq, g_byDadanLevel);
  m_session.SendViewRequest(request.data(), static_cast<int32_t>(request.size()), nullptr);
  // The counts so far were made at the old threshold.
  if (g_pZqHq != nullptr)
    for (int i = 0; i < g_nZqCodes; ++i) g_pZqHq[i].sellBig = g_pZqHq[i].buyBig = ST_BigOrders{};
  SendToAllViews(UM_BIGORDER_CHANGED, 0, 0);
}

void CMainFrame::OnUpdateBigOrderLevel(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(pCmdUI->m_nID == ID_BIG_ORDER_LEVEL_FIRST + g_byDadanLevel);
}
