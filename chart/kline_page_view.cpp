/*
 * Builds the K-line chart pages and drives their requests for bars. OnInitialUpdate resolves the
 * contract, picks the period, then creates the chart and side panes; layout, keys, a new period or
 * a new contract lead through ReRequest to RequestData. There m_nReqState chooses the request
 * type, m_bPending blocks a second send, and m_bAwaiting lets the timer repeat a request until the
 * chart takes its reply. The futures page changes how the contract is resolved and how periods
 * step. RegisterChartPages ties page numbers to view classes and fills the hooks through which
 * other page code reaches the charts.
 */
#include "chart/kline_page_view.h"

#include <algorithm>
#include <cstring>

#include "chart/comp_page_view.h"
#include "chart/comp_tech_tu.h"
#include "chart/tech_analysis_obj.h"
#include "chart/drawing_hooks.h"
#include "chart/f10_reply.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "chart/tick_page_view.h"
#include "chart/trend_page_view.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/page_types.h"
#include "core/quote_session.h"
#include "pages/tick_list_table.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/wm.h"
#include "res/chart_ids.h"

// Both request hooks may be null: without a sender nothing goes out, though the request state
// still advances, and without a sequence source the page counts for itself.
ST_ChartPageHooks g_chartPageHooks;

IMPLEMENT_DYNCREATE(CTechAnalisysPageView, CBasePageView)
IMPLEMENT_DYNCREATE(CQhTechAnalisysPageView, CTechAnalisysPageView)

BEGIN_MESSAGE_MAP(CTechAnalisysPageView, CBasePageView)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnChartCommData)
  ON_COMMAND(ID_SWITCH_SMALL_PANE, OnSwitchSmallPane)
  ON_WM_TIMER()
  ON_COMMAND(ID_CHART_DATA_VIEW, OnDataViewer)
  ON_UPDATE_COMMAND_UI(ID_OX_CHART, OnUpdateNotBuilt)
  ON_UPDATE_COMMAND_UI(ID_TOWER_CHART, OnUpdateBarStyle)
  ON_UPDATE_COMMAND_UI(ID_CANDLE_CHART, OnUpdateBarStyle)
  ON_UPDATE_COMMAND_UI(ID_OHLC_CHART, OnUpdateBarStyle)
END_MESSAGE_MAP()

namespace {

constexpr int kSidePanelWidth = 200;
// Bars asked for when nothing else sets a number. Counts are sent negative, so this goes out as
// -200.
constexpr int kDefaultAsk = 200;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 1000;

// Depends on the chart periods having consecutive values from PERIOD_CUSTOM_MIN to
// PERIOD_CUSTOM_DAY.
bool IsChartPeriod(int period) { return period >= PERIOD_CUSTOM_MIN && period <= PERIOD_CUSTOM_DAY; }

// In the page parameter, byte 0 is the period, byte 1 the futures selector, and the upper 16 bits
// the custom period's value.
uint8_t ParamByteOf(int32_t param, int i) { return static_cast<uint8_t>(static_cast<uint32_t>(param) >> (8 * i)); }

// Replaces one byte and keeps the rest: 0x00050203 with byte 0 set to 7 becomes 0x00050207. The
// work is done unsigned so that shifting into the top byte is well defined.
int32_t WithParamByte(int32_t param, int i, uint8_t v) {
  const uint32_t mask = 0xFFu << (8 * i);
  return static_cast<int32_t>((static_cast<uint32_t>(param) & ~mask) | (static_cast<uint32_t>(v) << (8 * i)));
}

}  // namespace

// Futures are sent by index, little-endian in bytes 1 to 4, with the selector in byte 5; stocks
// are sent by code. The code must fit the 6 bytes after the market, and unused bytes stay zero.
void FillChartWireKey(uint8_t out[7], const ST_ContractKey& key, bool futures, uint8_t selector) {
  std::memset(out, 0, 7);
  out[0] = key.market;
  if (futures) {
    StoreLE<int32_t>(out + 1, key.index);
    out[5] = selector;
  } else {
    std::memcpy(out + 1, key.code, sizeof key.code);
  }
}

// Resolves on a copy, so a failure leaves the caller's key untouched. On success the caller's own
// selector is put back over SEL_MAIN.
bool FindMainContract(ST_ContractKey* key) {
  ST_ContractKey k = *key;
  k.selector = SEL_MAIN;
  if (ResolveRelativeContract(&k) == 0) return false;
  k.selector = key->selector;
  *key = k;
  return true;
}

// ---- the stock page ----

CTechAnalisysPageView::CTechAnalisysPageView() { m_byViewKind = 0; }

// Until a chart exists, the period comes from the page parameter.
int CTechAnalisysPageView::Period() const { return m_pChart != nullptr ? m_pChart->m_nPeriod : ParamByteOf(m_pageDesc.param, 0); }

bool CTechAnalisysPageView::PrepareContract() {
  m_nReqBase = CHART_REQ_STOCK;
  m_byContractFlags = 0;
  return true;
}

void CTechAnalisysPageView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  m_key = m_pageDesc.key;
  ST_ContractKey k = m_key;
  // On failure the page stops before creating a chart, which is why the other methods test
  // m_pChart for null.
  if (FindCodeRec(&k, true) == nullptr || !PrepareContract()) {
    m_bPageFailed = 1;
    return;
  }
  const int period = GetStartPeriod();
  // Must follow PrepareContract, which sets the request base that is combined into the types here.
  SetRequestType(period);
  m_pChart = CreateChart(period);
  // The chart and the page share one request state through this pointer.
  m_pChart->m_pReqState = &m_nReqState;
  m_req.count = static_cast<int16_t>(-kDefaultAsk);
  m_pChart->RegisterDrawObjs(this);
  CreateSidePanes();
  ResetRequestState();
  if (GetSafeHwnd() != 0) SetTimer(kTickTimer, kTickMs);
}

CTechTu* CTechAnalisysPageView::CreateChart(int period) {
  return new CTechTu(this, &m_key, period, m_byContractFlags, m_byRelSelector, ChartDays());
}

int CTechAnalisysPageView::GetStartPeriod() {
  int period = ParamByteOf(m_pageDesc.param, 0);
  // The keep flag serves one page opening and is cleared here; the restoring flag is left as it
  // is. With neither set, the last global period replaces the one in the parameter.
  if (g_bKeepPagePeriod || g_bRestoringScreen) {
    g_bKeepPagePeriod = 0;
  } else {
    period = g_nKPeriod;
  }
  if (!IsChartPeriod(period)) period = PERIOD_DAY;
  m_pageDesc.param = WithParamByte(m_pageDesc.param, 0, static_cast<uint8_t>(period));
  // A custom period takes its value from g_wPeriodFlex into the upper half: 5 there gives 0x0005
  // in the top 16 bits. Other periods clear that half, so no old value is left behind.
  if (period == PERIOD_CUSTOM_MIN || period == PERIOD_CUSTOM_DAY) {
    const uint16_t custom = g_wPeriodFlex[period == PERIOD_CUSTOM_MIN ? 0 : 1];
    m_pageDesc.param = static_cast<int32_t>((static_cast<uint32_t>(custom) << 16) | (static_cast<uint32_t>(m_pageDesc.param) & 0xFFFFu));
  } else {
    m_pageDesc.param = static_cast<int32_t>(static_cast<uint32_t>(m_pageDesc.param) & 0xFFFFu);
  }
  return period;
}

void CTechAnalisysPageView::SetRequestType(int period) {
  // A period outside the table uses the day entry instead of reading past kPeriods.
  const int p = period >= 0 && period < PERIOD_COUNT ? period : PERIOD_DAY;
  m_nTypePlain = m_nReqBase | kPeriods[p].requestCode;
  m_nTypeFirst = m_nTypePlain | CHART_VARIANT_FIRST;
  m_nTypeChanged = m_nTypePlain | CHART_VARIANT_CHANGED;
}

void CTechAnalisysPageView::ResetRequestState() {
  if (m_pChart != nullptr) m_pChart->m_pReqState = &m_nReqState;
  // Reset before the layout is set up, because LayoutPanes asks for data unless the state is
  // REQ_STATE_DONE.
  m_nReqState = REQ_STATE_FIRST;
  m_bPending = 0;
  m_bAwaiting = 0;
  const int rows = m_pChart != nullptr ? std::max<int>(1, static_cast<int>(m_pChart->m_panes.size())) : 1;
  if (m_nSavedPanelWidth <= 0) m_nSavedPanelWidth = kSidePanelWidth;
  SetupChartLayout(rows, TRUE);
}

void CTechAnalisysPageView::Send(void* request, int32_t length) {
  ++m_nRequestsSent;
  if (g_chartPageHooks.sendViewRequest != nullptr) g_chartPageHooks.sendViewRequest(request, length, this);
}

void CTechAnalisysPageView::RequestData() {
  // ReRequest clears m_bPending before calling here, so a direct call while it is set sends
  // nothing.
  if (m_bPending || m_nReqState == REQ_STATE_DONE || m_pChart == nullptr) return;
  const bool futures = m_nReqBase == CHART_REQ_FUTURES;
  uint16_t type = static_cast<uint16_t>(m_nTypePlain);
  if (m_nReqState == REQ_STATE_FIRST) {
    // A futures chart on a relative or main contract opens with the changed variant. The state
    // moves on to normal at once, so later requests use the plain type.
    type = static_cast<uint16_t>(futures && m_pChart->m_bySelector != 0 ? m_nTypeChanged : m_nTypeFirst);
    m_nReqState = REQ_STATE_NORMAL;
    // Only a stock's day chart also asks for the information index, starting from the newest item
    // the chart has. The time drops its seconds: 101520 becomes 1015.
    if (!futures && Period() == PERIOD_DAY) {
      ST_InfoIndexReq info{};
      info.type = INFO_INDEX_REQ;
      info.tag = INFO_INDEX_TAG;
      info.count = 1;
      FillChartWireKey(info.key, m_key, false, 0);
      info.date = m_pChart->m_nInfoLatestDate;
      info.time = static_cast<int16_t>(m_pChart->m_nInfoLatestTime / 100);
      Send(&info, sizeof info);
    }
  } else if (m_nReqState == REQ_STATE_PERIOD_CHANGED) {
    type = static_cast<uint16_t>(m_nTypeChanged);
    m_nReqState = REQ_STATE_NORMAL;
  }
  m_req.type = type;
  const int period = Period();
  // The local day file answers first; the server is asked only for the days it lacks.
  const int32_t local = m_pChart->LoadLocalHistory(this);
  // Nothing needs to be sent. The page stays pending, without waiting for a reply, until ReRequest
  // clears the flag.
  if (local == HIST_ALREADY_LOADED) {
    m_bPending = 1;
    return;
  }
  if (local > 0) {
    m_pChart->ApplyLongHis(this, FALSE);
    // Week and month charts fill the gap after local history with day bars, so the period bits are
    // swapped for the day code while the base and variant bits stay.
    if (period == PERIOD_WEEK || period == PERIOD_MONTH) m_req.type = static_cast<uint16_t>((m_req.type & 0xFF0F) | PERIOD_REQ_DAY);
    // Asks for just the missing days, capped at CHART_MAX_ASK.
    m_req.count = static_cast<int16_t>(-std::min(local, CHART_MAX_ASK));
  }
  // The fallback moves to the next even number: 4 and 5 both give 6.
  m_req.seq = g_chartPageHooks.nextEvenSequence != nullptr ? g_chartPageHooks.nextEvenSequence() : static_cast<int16_t>((m_req.seq + 2) & ~1);
  m_nReqTag = m_req.seq;
  // Intraday requests name the actual contract; the selector goes out only for day and longer
  // periods.
  const uint8_t selector = futures && !IsIntradayPeriod(period) ? m_pChart->m_bySelector : 0;
  FillChartWireKey(m_req.key, m_key, futures, selector);
  // The count carries over from earlier requests; a zero would ask for no bars.
  if (m_req.count == 0) m_req.count = static_cast<int16_t>(-kDefaultAsk);
  m_req.custom = 0;
  if (period == PERIOD_CUSTOM_MIN || period == PERIOD_CUSTOM_DAY) {
    // Masked to 15 bits so that the value stays positive in the signed field.
    m_req.custom = static_cast<int16_t>((static_cast<uint32_t>(m_pageDesc.param) >> 16) & 0x7FFF);
  }
  // The flags, tag and time are set before sending, so even a reply handled during the send would
  // find them ready.
  m_bPending = 1;
  m_bAwaiting = 1;
  m_nAskedAt = CurrentTime();
  Send(&m_req, sizeof m_req);
}

void CTechAnalisysPageView::OnTimer(UINT_PTR id) {
  if (id != kTickTimer || !m_bAwaiting || m_pChart == nullptr) return;
  const int64_t now = CurrentTime();
  // A clock set back starts the wait again.
  if (now < m_nAskedAt) m_nAskedAt = now;
  if (now - m_nAskedAt < CHART_REASK_SECONDS) return;
  // The same request under a new sequence: a late answer to the old one is dropped.
  m_req.seq = g_chartPageHooks.nextEvenSequence != nullptr ? g_chartPageHooks.nextEvenSequence() : static_cast<int16_t>((m_req.seq + 2) & ~1);
  m_nReqTag = m_req.seq;
  // Restarts the wait, so repeats come no closer together than CHART_REASK_SECONDS.
  m_nAskedAt = now;
  Send(&m_req, sizeof m_req);
}

// A nonzero newState forces the request through, even after REQ_STATE_DONE or during a wait. With
// 0, the call is dropped in those two cases.
void CTechAnalisysPageView::ReRequest(int bars, BOOL onlyIfFull, int newState) {
  if (newState != 0) {
    m_nReqState = newState;
  } else if (m_nReqState == REQ_STATE_DONE || m_bAwaiting) {
    return;
  }
  if (onlyIfFull) {
    const int last = m_pChart != nullptr ? m_pChart->TakeLastReplyCount() : 0;
    // Goes on only if the last reply was as long as asked. After asking for 200 and getting 150,
    // there are no older bars to fetch.
    if (last <= 0 || last < -m_req.count) return;
  }
  if (bars <= 0) return;
  m_req.count = static_cast<int16_t>(-std::min(bars, CHART_MAX_ASK));
  // Without this, RequestData would return at its first test.
  m_bPending = 0;
  RequestData();
}

void CTechAnalisysPageView::SetContract(const ST_ContractKey* key) {
  ST_ContractKey k = *key;
  if (FindCodeRec(&k, true) == nullptr) return;
  // Takes the key as the lookup left it; an unknown contract has already returned with the page
  // unchanged.
  m_key = k;
  m_pageDesc.key = k;
  const int bars = m_pChart != nullptr ? m_pChart->SetContract(&m_key, this) : 0;
  SetSidePanesContract();
  if (bars <= 0) {
    // No bars are needed, and this state holds back ordinary requests until a period or contract
    // change forces a new one.
    m_nReqState = REQ_STATE_DONE;
    return;
  }
  ReRequest(bars, FALSE, REQ_STATE_FIRST);
}

void CTechAnalisysPageView::OnPeriodChanged(int period) {
  if (m_pChart == nullptr) return;
  if (!IsChartPeriod(period)) period = PERIOD_MIN1;
  m_pageDesc.param = WithParamByte(m_pageDesc.param, 0, static_cast<uint8_t>(period));
  SetRequestType(period);
  const int bars = m_pChart->SetPeriod(period, nullptr, this, TRUE);
  // Ends the wait for the old period, so the timer does not repeat a request that no longer fits
  // the chart.
  m_bAwaiting = 0;
  if (bars <= 0) {
    m_nReqState = REQ_STATE_DONE;
    return;
  }
  ReRequest(bars, FALSE, REQ_STATE_PERIOD_CHANGED);
}

BOOL CTechAnalisysPageView::LayoutPanes() {
  if (m_pChart == nullptr || m_layoutRows.GetSize() < 1) return TRUE;
  CRect top, bottom;
  GetLayoutCellRect(0, 0, &top);
  GetLayoutCellRect(0, m_layoutRows.GetSize() - 1, &bottom);
  // The chart spans the first column from the top of the first row to the bottom of the last.
  CRect chart(top.left, top.top, top.right, bottom.bottom);
  if (chart.Height() < 1) return FALSE;
  m_pChart->MoveTo(&chart, this);
  LayoutSidePanes();
  // With newState 0, a request still being waited for is left alone, so repeated resizing does not
  // pile up requests.
  if (m_nReqState != REQ_STATE_DONE) ReRequest(m_pChart->BarsNeeded(), FALSE, 0);
  return TRUE;
}

int CTechAnalisysPageView::NextPeriod(int period) const {
  // PERIOD_WEEK still steps to the value after it; that value is past PERIOD_WEEK, so the next
  // step wraps to PERIOD_MIN1.
  return period < PERIOD_CUSTOM_MIN || period > PERIOD_WEEK ? PERIOD_MIN1 : period + 1;
}

BOOL CTechAnalisysPageView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  // The base page has first claim on each key.
  if (CBasePageView::PreTranslateKey(vk, repeat, flags)) return TRUE;
  if (m_pChart == nullptr) return FALSE;
  switch (vk) {
    case VK_LEFT:
      // Asks for as many bars as last time, and only if the previous reply came back full.
      ReRequest(-m_req.count, TRUE, 0);
      return TRUE;
    case VK_UP:
      // Zoom returns the number of bars to ask for; zero or less sends nothing.
      ReRequest(m_pChart->Zoom(1, this), FALSE, 0);
      return TRUE;
    case VK_DOWN:
      ReRequest(m_pChart->Zoom(-1, this), FALSE, 0);
      return TRUE;
    case VK_F8:
      OnPeriodChanged(NextPeriod(m_pChart->m_nPeriod));
      return TRUE;
    case VK_F10:
      // Futures have no F10 text here, so the key is reported as not handled.
      if (IsQhMarket(m_key.market)) return FALSE;
      LoadF10AndRequest(m_key, this);
      return TRUE;
    default:
      return FALSE;
  }
}

void CTechAnalisysPageView::OnUpdateNotBuilt(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

void CTechAnalisysPageView::OnUpdateBarStyle(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pChart != nullptr && m_pChart->m_byKind != CHART_KIND_TICK);
}

void CTechAnalisysPageView::OnDataViewer() {
  if (m_pChart != nullptr) m_pChart->OnChartCommand(ID_CHART_DATA_VIEW, this);
}

void CTechAnalisysPageView::OnFormulaChanged(const char* name) {
  if (m_pChart != nullptr) m_pChart->OnFormulaChanged(name, this);
}

LRESULT CTechAnalisysPageView::OnChartCommData(WPARAM wParam, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  const bool ours = e != nullptr && e->nKind == COMM_DATA && e->nState == COMM_STATE_COMPLETE && e->pData != nullptr &&
                    e->nTotal >= int(sizeof(ST_ReqHead)) && ReplyTag(e->pData) == m_nReqTag;
  // The packet is checked before the base handler runs, with its size tested before the tag is
  // read; the chart's taken tag is compared only afterwards.
  const LRESULT r = CBasePageView::OnCommData(wParam, lParam);
  // A reply the chart refused (cut short, say) leaves the request out, to be asked again.
  if (ours && m_pChart != nullptr && m_pChart->m_nTakenTag == m_nReqTag) m_bAwaiting = 0;
  return r;
}

// ---- the futures page ----

CQhTechAnalisysPageView::CQhTechAnalisysPageView() = default;

bool CQhTechAnalisysPageView::PrepareContract() {
  m_nReqBase = CHART_REQ_FUTURES;
  // Selectors 1 to 6 name a relative contract, and 7 and 8 the main one. Larger values, or one
  // that cannot be resolved, become 0, a plain contract.
  uint8_t selector = ParamByteOf(m_pageDesc.param, 1);
  if (selector > 8) selector = 0;
  ST_ContractKey k = m_key;
  if (selector >= 1 && selector <= 6) {
    k.selector = selector;
    if (ResolveRelativeContract(&k) == 0) selector = 0;
  } else if (selector == 7 || selector == 8) {
    if (!FindMainContract(&k)) selector = 0;
  }
  if (FindCodeRec(&k, true) == nullptr) return false;
  // Stored only once the lookup has succeeded, so a failed page keeps the key it was opened with.
  m_key = k;
  m_byRelSelector = selector;
  m_byContractFlags = CHART_FLAGS_OPEN_INTEREST;
  return true;
}

BOOL CQhTechAnalisysPageView::HasRelativeContracts() { return (m_byContractFlags & CHART_FLAGS_OPEN_INTEREST) != 0; }

int CQhTechAnalisysPageView::NextPeriod(int period) const {
  const int next = CTechAnalisysPageView::NextPeriod(period);
  // A chart on a relative or main contract skips the intraday periods: where the base would wrap
  // to PERIOD_MIN1, it goes to the day chart.
  return m_pChart != nullptr && m_pChart->m_bySelector != 0 && IsIntradayPeriod(next) ? PERIOD_DAY : next;
}

// ---- registration ----

namespace {

void ChartCommand(CDrawObj* chart, UINT id, CBasePageView* view) {
  if (auto* tu = dynamic_cast<CTechTu*>(chart)) tu->OnChartCommand(id, view);
}

BOOL OverlayOn() { return CTechTu::s_bOverlay; }

BOOL IndicatorName(int number, CString* name) {
  // Creates an indicator just to read its name and deletes it again. An unknown number leaves name
  // untouched.
  CTechAnalysisObj* ind = CreateTechObjById(number, 0);
  if (ind == nullptr) return FALSE;
  *name = ind->m_szName;
  delete ind;
  return TRUE;
}

// The chart of a K-line or comparison page.
CTechTu* ChartOf(CBasePageView* view) {
  if (auto* page = dynamic_cast<CTechAnalisysPageView*>(view)) return page->m_pChart;
  if (auto* page = dynamic_cast<CQhTechCompView*>(view)) return page->m_pChart;
  return nullptr;
}

// The chart pane under a logical point of a chart page.
CDrawObj* ChartPaneAt(CBasePageView* view, CPoint logical) {
  CTechTu* chart = ChartOf(view);
  if (chart == nullptr) return nullptr;
  for (CTechGraph* pane : chart->m_panes)
    if (pane->m_position.PtInRect(logical)) return pane;
  return nullptr;
}

// A left drag zooms to the range it marks, a right drag asks 区间统计 about it first.
void IntervalStat(CBasePageView* view, CPoint from, CPoint to, BOOL leftButton) {
  CTechTu* chart = ChartOf(view);
  if (chart == nullptr) return;
  // Mouse points arrive in device units, while the chart works in logical ones.
  view->DeviceToLogicalPoint(&from);
  view->DeviceToLogicalPoint(&to);
  chart->IntervalStat(from, to, view, leftButton);
}

}  // namespace

void SetChartPriceAdjust(CDrawObj* chart, int mode, CBasePageView* view) {
  auto* tu = dynamic_cast<CTechTu*>(chart);
  // Price adjustment applies to stock bar charts; for futures and tick charts the call does
  // nothing, and ChartPriceAdjustMode returns -1 in the same cases.
  if (tu != nullptr && !IsQhMarket(tu->m_key.market) && tu->m_byKind != CHART_KIND_TICK) tu->SetPriceAdjust(mode, view);
}

int ChartPriceAdjustMode(const CDrawObj* chart) {
  const auto* tu = dynamic_cast<const CTechTu*>(chart);
  if (tu == nullptr || IsQhMarket(tu->m_key.market) || tu->m_byKind == CHART_KIND_TICK) return -1;
  return tu->m_byAdjust;
}

BOOL ChartHoverTip(CBasePageView* view, CPoint device) {
  auto* page = dynamic_cast<CTechAnalisysPageView*>(view);
  if (page == nullptr || page->m_pChart == nullptr) return FALSE;
  // Two copies are needed: the logical point to find what lies under the mouse, the screen point
  // to place the tip.
  CPoint logical = device, screen = device;
  view->DeviceToLogicalPoint(&logical);
  view->ClientToScreen(&screen);
  return page->m_pChart->ShowExRightsTip(logical, screen, view);
}

void ChartHintDoubleClick(CBasePageView* view) {
  auto* page = dynamic_cast<CTechAnalisysPageView*>(view);
  if (page != nullptr && page->m_pChart != nullptr) page->m_pChart->ShowStockInfoList(view);
}

// Has to run before a chart page is opened, since page numbers are matched to their classes here.
void RegisterChartPages() {
  SetPageViewClass(PAGE_KLINE, RUNTIME_CLASS(CTechAnalisysPageView));
  SetPageViewClass(PAGE_INDEX_KLINE, RUNTIME_CLASS(CBigTechAnalisysPageView));
  SetPageViewClass(PAGE_QH_KLINE, RUNTIME_CLASS(CQhTechAnalisysPageView));
  SetPageViewClass(PAGE_TREND, RUNTIME_CLASS(CTechZoushiView));
  SetPageViewClass(PAGE_QH_TICK, RUNTIME_CLASS(CQhTickPageView));
  SetPageViewClass(PAGE_QH_COMPARE, RUNTIME_CLASS(CQhTechCompView));
  g_pagePaneHooks.chartCommand = ChartCommand;
  g_pagePaneHooks.indicatorOverlayOn = OverlayOn;
  g_pagePaneHooks.intervalStat = IntervalStat;
  g_pagePaneHooks.chartPaneAt = ChartPaneAt;
  g_pagePaneHooks.indicatorName = IndicatorName;
  InstallDrawingHooks();
}
