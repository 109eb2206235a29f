/*
 * Asks the server for one contract's ticks and shows them in a CQhTickTu. PrepareContract chooses
 * the request base and the contract flags; CreateChart hands the flags to the chart and
 * RequestData builds the request type from the base, so both depend on its result.
 */
#include "chart/tick_page_view.h"

#include <algorithm>

#include "chart/tick_chart.h"
#include "core/code_tables.h"
#include "core/market_records.h"
#include "platform/ui/wm.h"

IMPLEMENT_DYNCREATE(CQhTickPageView, CTechAnalisysPageView)

namespace {

constexpr int kDefaultAsk = 200;

}  // namespace

CQhTickPageView::CQhTickPageView() = default;

int CQhTickPageView::GetStartPeriod() { return PERIOD_TICK; }

// Null when there is no chart or it is of another kind.
CQhTickTu* CQhTickPageView::TickChart() const { return dynamic_cast<CQhTickTu*>(m_pChart); }

bool CQhTickPageView::PrepareContract() {
  if (!IsQhMarket(m_key.market)) {
    m_nReqBase = CHART_REQ_STOCK;
    m_byContractFlags = 0;
    return true;
  }
  // The lookup fills a copy, so a failed one leaves m_key as it was.
  ST_ContractKey k = m_key;
  if (FindCodeRec(&k, true) == nullptr || k.index < 0 || k.index >= g_nQhCodes || g_pQhContracts == nullptr) return false;
  m_key = k;
  m_nReqBase = CHART_REQ_FUTURES;
  m_byContractFlags = g_pQhContracts[k.index].varietyFlags;
  return true;
}

BOOL CQhTickPageView::HasRelativeContracts() { return IsQhMarket(m_key.market) && (m_byContractFlags & CHART_FLAGS_OPEN_INTEREST) != 0; }

CTechTu* CQhTickPageView::CreateChart(int period) { return new CQhTickTu(this, &m_key, m_byContractFlags, period); }

void CQhTickPageView::RequestData() {
  // One request is out at a time, and none follows once the state is done.
  if (m_bPending || m_nReqState == REQ_STATE_DONE || m_pChart == nullptr) return;
  uint16_t variant = 0;
  if (m_nReqState == REQ_STATE_FIRST) {
    variant = CHART_VARIANT_FIRST;
  } else if (m_nReqState == REQ_STATE_PERIOD_CHANGED) {
    variant = CHART_VARIANT_CHANGED;
  }
  // The first and changed variants are thus sent once; later requests go out plain.
  m_nReqState = REQ_STATE_NORMAL;
  const bool futures = m_nReqBase == CHART_REQ_FUTURES;
  m_req.type = static_cast<uint16_t>(m_nReqBase | TICK_REPLY_CODE | variant);
  // Without the hook the sequence moves to the next even number: 7 and 6 both give 8. It doubles
  // as the tag by which the chart recognizes the reply.
  m_req.seq = g_chartPageHooks.nextEvenSequence != nullptr ? g_chartPageHooks.nextEvenSequence() : static_cast<int16_t>((m_req.seq + 2) & ~1);
  m_nReqTag = m_req.seq;
  FillChartWireKey(m_req.key, m_key, futures, 0);
  if (m_req.count == 0) m_req.count = static_cast<int16_t>(-kDefaultAsk);
  m_req.custom = 0;
  m_bPending = 1;
  m_bAwaiting = 1;
  Send(&m_req, sizeof m_req);
}

BOOL CQhTickPageView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  if (vk == VK_F1 && m_pChart != nullptr) {
    m_pChart->OpenDataViewer(this);
    return TRUE;
  }
  return CTechAnalisysPageView::PreTranslateKey(vk, repeat, flags);
}
