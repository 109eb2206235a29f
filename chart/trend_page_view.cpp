/*
 * Shows a contract's 1-minute bars over one to five days. The day count lives in g_nTrendDays,
 * shared by the trend pages, and in the open chart's m_nDaysWanted; the menu commands and the Up
 * and Down keys keep the two in step.
 */
#include "chart/trend_page_view.h"

#include <algorithm>

#include "chart/tech_tu.h"
#include "core/market_records.h"
#include "core/period_codes.h"
#include "res/resource.h"

int g_nTrendDays = 1;

IMPLEMENT_DYNCREATE(CTechZoushiView, CQhTechAnalisysPageView)

BEGIN_MESSAGE_MAP(CTechZoushiView, CQhTechAnalisysPageView)
  ON_COMMAND_RANGE(ID_TREND_DAYS_FIRST, ID_TREND_DAYS_LAST, OnDaysCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_TREND_DAYS_FIRST, ID_TREND_DAYS_LAST, OnUpdateDays)
END_MESSAGE_MAP()

CTechZoushiView::CTechZoushiView() = default;

int CTechZoushiView::GetStartPeriod() { return PERIOD_MIN1; }

int CTechZoushiView::ChartDays() const { return std::clamp(g_nTrendDays, 1, 5); }

bool CTechZoushiView::PrepareContract() {
  // Stocks skip the futures parent and use the preparation of its base class.
  if (IsQhMarket(m_key.market)) return CQhTechAnalisysPageView::PrepareContract();
  return CTechAnalisysPageView::PrepareContract();
}

void CTechZoushiView::OnDaysCommand(UINT nID) {
  const int days = static_cast<int>(nID - ID_TREND_DAYS_FIRST) + 1;
  // Stored before the checks, so the choice counts for later pages even when this chart cannot
  // follow it.
  g_nTrendDays = days;
  // A night contract's trend is one night and one day.
  if (m_pChart == nullptr || m_pChart->m_nDaysWanted <= 0 || m_pChart->m_pSession == nullptr || m_pChart->m_pSession->kind == 'N') return;
  if (days == m_pChart->m_nDaysWanted) return;
  // Compared with the days laid out, not those wanted: with 5 laid out and 2 shown, choosing 4
  // only needs a new layout and no request.
  const bool wider = days > m_pChart->m_nDaysLaidOut;
  m_pChart->m_nDaysWanted = days;
  if (!wider) {
    m_pChart->RelayoutDays(this);
    return;
  }
  const int bars = m_pChart->WidenDays(this);
  if (bars > 0) ReRequest(bars, FALSE, 0);
}

void CTechZoushiView::OnUpdateDays(CCmdUI* pCmdUI) {
  // Entries another page left grey come back on a trend page.
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID - ID_TREND_DAYS_FIRST) + 1 == std::clamp(g_nTrendDays, 1, 5) ? 1 : 0);
}

BOOL CTechZoushiView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  // The base class changes the chart's day count first, and the result is then copied to the
  // shared one.
  const BOOL handled = CQhTechAnalisysPageView::PreTranslateKey(vk, repeat, flags);
  // Down widens the trend by a day and Up narrows it, for the trends opened after too.
  if (handled && (vk == VK_DOWN || vk == VK_UP) && m_pChart != nullptr && m_pChart->m_nDaysWanted > 0 &&
      m_pChart->m_pSession != nullptr && m_pChart->m_pSession->kind != 'N')
    g_nTrendDays = m_pChart->m_nDaysWanted;
  return handled;
}
