/*
 * Runs the page that charts two contracts against each other and asks for the bars of both.
 * OnInitialUpdate resolves the legs and creates the chart; layout, zoom and period changes then go
 * through ReRequest, which sets how much each leg lacks, and RequestData, which tries the local
 * history and sends the rest. The chart calls ReRequest back when the replies gave too few bars.
 * Page and chart work on the same m_block, and m_pChart stays null when a leg cannot be resolved,
 * which is why the methods test it.
 */
#include "chart/comp_page_view.h"

#include <algorithm>
#include <cstring>

#include "chart/comp_tech_tu.h"
#include "chart/kline_page_view.h"
#include "chart/tech_graph.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "platform/ui/answerer.h"
#include "platform/ui/wm.h"

IMPLEMENT_DYNCREATE(CQhTechCompView, CBasePageView)

namespace {

constexpr int kExtraBars = 100;

// The contract a leg's key and selector stand for; false when there is none.
bool ResolveLeg(ST_ContractKey* key) {
  // Selectors 1 to 6 and 7 to 8 are turned into a real contract first; the others go straight to
  // the table lookup. The caller's key changes only on success.
  ST_ContractKey k = *key;
  if (k.selector >= 1 && k.selector <= 6) {
    if (ResolveRelativeContract(&k) == 0) return false;
  } else if (k.selector == 7 || k.selector == 8) {
    if (!FindMainContract(&k)) return false;
  }
  if (FindCodeRec(&k, true) == nullptr) return false;
  *key = k;
  return true;
}

int16_t NextEven() {
  return g_chartPageHooks.nextEvenSequence != nullptr ? g_chartPageHooks.nextEvenSequence() : 0;
}

int16_t NextOdd() {
  if (g_chartPageHooks.nextRequestTag == nullptr) return 1;
  int16_t v = g_chartPageHooks.nextRequestTag();
  // One more draw is enough when the hook counts up by one. The parity keeps the two legs' tags
  // apart, and replies are matched to a leg by tag alone.
  if ((v & 1) == 0) v = g_chartPageHooks.nextRequestTag();
  return v;
}

}  // namespace

CQhTechCompView::CQhTechCompView() { m_byViewKind = 2; }

void CQhTechCompView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  // A new page takes the analysis the dialog prepared; the dialog's legs are used up.
  if (!m_bFromScreen) {
    m_block = g_multiContracts;
    g_multiContracts.head.keyA = {};
    g_multiContracts.head.keyB = {};
    g_multiContracts.head.keyD = {};
    g_multiContracts.head.keyE = {};
  }
  ST_MultiContractHead& h = m_block.head;
  if (h.period >= PERIOD_COUNT || h.period < PERIOD_MIN1) h.period = PERIOD_DAY;
  // Resolved on copies: the block takes over only the table index and keeps the key and selector
  // the user chose, while the chart gets the resolved contracts.
  ST_ContractKey a = h.keyA, b = h.keyB;
  if (!ResolveLeg(&a) || !ResolveLeg(&b)) {
    m_bPageFailed = 1;
    return;
  }
  h.keyA.index = a.index;
  h.keyB.index = b.index;
  ST_ChartLayout layout{};
  std::memcpy(&layout, m_block.chartLayout, sizeof layout);
  const ST_ChartLayoutStore& store = g_chartLayouts[LAYOUT_COMPARE];
  // A block without panes of its own starts from the default comparison layout, if one is stored.
  if (layout.paneCount == 0 && store.hasDefault && store.defaultLayout[0] != 0)
    std::memcpy(m_block.chartLayout, store.defaultLayout, sizeof m_block.chartLayout);
  SetRequestTypes(h.period);
  const ST_ContractKey legs[2] = {a, b};
  m_pChart = new CQhTechCompTu(this, &m_block, legs);
  m_pChart->m_pReqState = &m_pChart->m_nCombinedState;
  // Makes RequestData pick the changed type word for each leg's first request; for leg A that is
  // also one of the two variants that send both keys.
  for (ST_CompLeg& leg : m_pChart->m_legs) leg.state = REQ_STATE_PERIOD_CHANGED;
  m_pChart->m_nCombinedState = 0;
  m_pChart->RegisterDrawObjs(this);
  SetupChartLayout(std::max<int>(1, static_cast<int>(m_pChart->m_panes.size())), FALSE);
}

void CQhTechCompView::SetRequestTypes(int period) {
  const int p = period >= 0 && period < PERIOD_COUNT ? period : PERIOD_DAY;
  for (int i = 0; i < 2; ++i) {
    const ST_ContractKey& k = i == 0 ? m_block.head.keyA : m_block.head.keyB;
    // The word is put together by OR: the stock base 0x4908 with a period code of 0x30 gives
    // 0x4938, and the variant goes into the low bits.
    const uint16_t plain = static_cast<uint16_t>((IsQhMarket(k.market) ? COMP_REQ_FUTURES : COMP_REQ_STOCK) | kPeriods[p].requestCode);
    m_nTypes[i][0] = static_cast<uint16_t>(plain | CHART_VARIANT_FIRST);
    m_nTypes[i][1] = static_cast<uint16_t>(plain | CHART_VARIANT_CHANGED);
    m_nTypes[i][2] = plain;
  }
}

void CQhTechCompView::Send(void* request, int32_t length) {
  ++m_nRequestsSent;
  if (g_chartPageHooks.sendViewRequest != nullptr) g_chartPageHooks.sendViewRequest(request, length, this);
}

void CQhTechCompView::SendLeg(int i, uint16_t type) {
  ST_CompLeg& leg = m_pChart->m_legs[i];
  const bool intraday = IsIntradayPeriod(m_pChart->m_nPeriod);
  ST_ChartReq& r = m_req[i];
  r = {};
  r.type = type;
  r.seq = i == 0 ? NextEven() : NextOdd();
  r.count = static_cast<int16_t>(std::max(leg.reqCount, -CHART_MAX_ASK));
  FillChartWireKey(r.key, leg.key, leg.futures, intraday ? 0 : leg.selector);
  // The chart accepts a reply only under the leg's latest tag, so a new request makes the answer
  // to an earlier one void.
  leg.seq = r.seq;
  m_nReqTag = r.seq;
  // Bit 3 is the leg mark of the base and has to go before the comparison: a low nibble of 0xA
  // leaves variant 2.
  const uint16_t variant = type & 0x0F & ~0x08;
  if (i == 0 && (variant == CHART_VARIANT_FIRST || variant == CHART_VARIANT_CHANGED)) {
    ST_CompFirstReq first{};
    first.type = type;
    first.seq = r.seq;
    first.count = r.count;
    std::memcpy(first.keyA, r.key, sizeof first.keyA);
    const ST_CompLeg& b = m_pChart->m_legs[1];
    FillChartWireKey(first.keyB, b.key, b.futures, intraday ? 0 : b.selector);
    Send(&first, sizeof first);
  } else {
    Send(&r, sizeof r);
  }
}

void CQhTechCompView::RequestData() {
  if (m_pChart == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    // A pending leg is not asked again until ReRequest or a period change clears its mark. A
    // negative reqCount is the number of bars wanted, zero means nothing is open.
    if (m_bPending[i]) continue;
    ST_CompLeg& leg = m_pChart->m_legs[i];
    if (leg.state == REQ_STATE_DONE) {
      leg.reqCount = 0;
      continue;
    }
    uint16_t type = m_nTypes[i][2];
    if (leg.state == REQ_STATE_FIRST) type = m_nTypes[i][0];
    if (leg.state == REQ_STATE_PERIOD_CHANGED) type = m_nTypes[i][1];
    if (leg.reqCount >= 0) continue;
    // The type was chosen from the old state above, so the state may only be changed now; later
    // requests use the plain word.
    leg.state = REQ_STATE_NORMAL;
    // The local day file answers first; the server is asked only for the days it lacks.
    const int32_t local = m_pChart->LoadLegHistory(i, this);
    if (local == HIST_ALREADY_LOADED) {
      leg.reqCount = 0;
      m_bPending[i] = 1;
      continue;
    }
    if (local > 0) {
      const int period = m_pChart->m_nPeriod;
      // The local history is kept in days and folded into weeks or months, so the missing part is
      // asked for in days: only bits 4 to 7 of the type are replaced.
      if (period == PERIOD_WEEK || period == PERIOD_MONTH) type = static_cast<uint16_t>((type & 0xFF0F) | PERIOD_REQ_DAY);
      leg.reqCount = -std::min(local, CHART_MAX_ASK);
    }
    SendLeg(i, type);
    m_bPending[i] = 1;
  }
}

void CQhTechCompView::ReRequest(int n, BOOL remember) {
  if (m_pChart == nullptr || n < 1 || m_pChart->m_nCombinedState == REQ_STATE_DONE) return;
  if (remember) m_pChart->m_nWanted = n;
  for (int i = 0; i < 2; ++i) {
    ST_CompLeg& leg = m_pChart->m_legs[i];
    const int unused = leg.Unused();
    if (unused >= n + kExtraBars) continue;
    // Tops the leg up to n plus the margin: n = 200 with 40 unused gives 200 + 100 - 40 = 260,
    // stored as -260 unless CHART_MAX_ASK is lower.
    leg.reqCount = -std::min(n + kExtraBars - unused, CHART_MAX_ASK);
    m_bPending[i] = 0;
  }
  RequestData();
}

BOOL CQhTechCompView::LayoutPanes() {
  if (m_pChart == nullptr || m_layoutRows.GetSize() < 1) return TRUE;
  CRect top, bottom;
  GetLayoutCellRect(0, 0, &top);
  GetLayoutCellRect(0, m_layoutRows.GetSize() - 1, &bottom);
  CRect chart(top.left, top.top, top.right, bottom.bottom);
  if (chart.Height() < 1) return FALSE;
  m_pChart->MoveTo(&chart, this);
  // Asked after MoveTo, because the number of bars needed depends on the new size.
  ReRequest(m_pChart->BarsNeeded(), TRUE);
  return TRUE;
}

void CQhTechCompView::OnPeriodChanged(int period) {
  if (m_pChart == nullptr || period == m_pChart->m_nPeriod) return;
  if (period < PERIOD_MIN1 || period >= PERIOD_COUNT) return;
  if ((m_block.head.keyA.selector != 0 || m_block.head.keyB.selector != 0) && IsIntradayPeriod(period)) {
    AfxMessageBox("相对合约连续图 周期只能选日、月、周!");
    return;
  }
  // Saved before the block's period changes, so the stored record pairs the panes with the period
  // they were shown in.
  m_pChart->RememberCurrentLayout(this);
  m_block.head.period = static_cast<uint8_t>(period);
  SetRequestTypes(period);
  m_pChart->m_nCombinedState = 0;
  const int bars = m_pChart->SetPeriod(period, nullptr, this, FALSE);
  for (ST_CompLeg& leg : m_pChart->m_legs) leg.state = REQ_STATE_PERIOD_CHANGED;
  m_bPending[0] = m_bPending[1] = 0;
  ReRequest(bars, TRUE);
}

BOOL CQhTechCompView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  if (CBasePageView::PreTranslateKey(vk, repeat, flags)) return TRUE;
  if (m_pChart == nullptr) return FALSE;
  switch (vk) {
    case VK_LEFT:
      // Asks for as many further bars as C already has; with none built, ReRequest returns at
      // once.
      ReRequest(m_pChart->m_nBuilt, TRUE);
      return TRUE;
    case VK_UP:
      ReRequest(m_pChart->Zoom(1, this), TRUE);
      return TRUE;
    case VK_DOWN:
      ReRequest(m_pChart->Zoom(-1, this), TRUE);
      return TRUE;
    case VK_F5:
      m_pChart->ToggleRatioSpread(this);
      return TRUE;
    default:
      return FALSE;
  }
}

void CQhTechCompView::OnFormulaChanged(const char* name) {
  if (m_pChart != nullptr) m_pChart->OnFormulaChanged(name, this);
}

void CQhTechCompView::GetScreenBlock(ST_CompScreenBlock* out) const { std::memcpy(out, &m_block, sizeof *out); }

void CQhTechCompView::SetScreenBlock(const ST_CompScreenBlock& block) {
  static_assert(sizeof(ST_CompScreenBlock) == sizeof(ST_MultiContracts));
  std::memcpy(&m_block, &block, sizeof m_block);
  // Tells OnInitialUpdate to keep this block instead of taking the dialog's, so the block has to
  // be set before that call.
  m_bFromScreen = 1;
}
