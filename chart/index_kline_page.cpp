/*
 * Gives an index its own K-line page on top of the general chart page, which still builds the
 * chart and sends the requests. The base OnInitialUpdate calls GetStartPeriod and then
 * CreateSidePanes, so the period and the panes chosen here are in place before the title is set.
 */
#include <algorithm>

#include "chart/kline_page_view.h"
#include "core/code_tables.h"
#include "core/period_codes.h"
#include "market/market_box_table.h"
#include "pages/header_tables.h"

IMPLEMENT_DYNCREATE(CBigTechAnalisysPageView, CTechAnalisysPageView)

namespace {

constexpr int kSideWidth = 200;

}  // namespace

void CBigTechAnalisysPageView::OnInitialUpdate() {
  CTechAnalisysPageView::OnInitialUpdate();
  if (m_pChart == nullptr) return;
  m_strTitle = "大盘技术分析";
  UpdateFrameTitle();
}

int CBigTechAnalisysPageView::GetStartPeriod() {
  const bool restoring = g_bRestoringScreen != 0;
  int period = CTechAnalisysPageView::GetStartPeriod();
  // An index has no minute bars of its own to show here: the day chart stands in for them.
  if (!restoring && period < PERIOD_MIN1) {
    period = PERIOD_DAY;
    // Byte 1 is kept, while the mask also clears the upper half, where a custom period keeps its
    // value.
    m_pageDesc.param = static_cast<int32_t>((static_cast<uint32_t>(m_pageDesc.param) & 0xFF00u) | PERIOD_DAY);
  }
  return period;
}

void CBigTechAnalisysPageView::CreateSidePanes() {
  const CRect start(0, 0, kSideWidth, 100);
  auto* title = new CContractTitleTable(start);
  title->DrawHeader(this, &m_key);
  auto* box = new CMarketBoxTable(start);
  m_sidePanes = {title, box};
  // Walks m_sidePanes, so the list must be filled first.
  SetSidePanesContract();
  for (CDrawObj* pane : m_sidePanes) AddPane(pane);
}

void CBigTechAnalisysPageView::SetSidePanesContract() {
  ST_ContractKey keys[MARKET_BOX_MAX_KEYS];
  const int n = BuildIndexBoxKeys(m_key, m_key.market & 0xF0, keys, MARKET_BOX_MAX_KEYS);
  for (CDrawObj* side : m_sidePanes) {
    if (auto* title = dynamic_cast<CContractTitleTable*>(side)) {
      title->DrawHeader(this, &m_key);
    } else if (auto* box = dynamic_cast<CMarketBoxTable*>(side)) {
      box->Build(this, n);
      box->SetContracts(keys, n, this);
    }
  }
}
