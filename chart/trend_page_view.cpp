#include "chart/trend_page_view.h"

#include <algorithm>

#include "core/market_records.h"
#include "core/period_codes.h"

int g_nTrendDays = 1;

IMPLEMENT_DYNCREATE(CTechZoushiView, CQhTechAnalisysPageView)

CTechZoushiView::CTechZoushiView() = default;

int CTechZoushiView::GetStartPeriod() { return PERIOD_MIN1; }

int CTechZoushiView::ChartDays() const { return std::clamp(g_nTrendDays, 1, 5); }

bool CTechZoushiView::PrepareContract() {
  if (IsQhMarket(m_key.market)) return CQhTechAnalisysPageView::PrepareContract();
  return CTechAnalisysPageView::PrepareContract();
}
