#include "market/right_zoushi_obj.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "pages/draw_table.h"
#include "pages/formatters.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

IMPLEMENT_DYNAMIC(CRightZoushiObj, CDrawObj)

namespace {
constexpr uint32_t kBack = 1;
constexpr uint32_t kFrame = 36;
constexpr uint32_t kLine = 30;
}  // namespace

CRightZoushiObj::CRightZoushiObj(const RECT& layout, CBasePageView* view, const ST_ContractKey* key) : CDrawObj(layout) {
  SetContract(key, view);
}

void CRightZoushiObj::SetContract(const ST_ContractKey* key, CBasePageView* view) {
  if (key != nullptr) m_key = *key;
  m_prices.clear();
  m_nLast = m_nPrevClose = 0;
  m_nStamp = 0;
  ST_ContractKey k = m_key;
  int16_t decimals = 0;
  uint8_t flag = 0;
  m_nDivisor = FindCodeRec(&k, true) != nullptr ? std::max<int32_t>(GetPriceUnit(&k, &decimals, &flag), 1) : 1;
  m_nDecimals = decimals;
  m_key.index = k.index;
  Refresh(nullptr);
  Invalidate(view);
}

void CRightZoushiObj::Refresh(CBasePageView* view) {
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  if (rec == nullptr || k.index < 0) return;
  const bool futures = IsQhMarket(k.market);
  if (futures ? (g_pQhHq == nullptr || k.index >= g_nQhCodes) : (g_pZqHq == nullptr || k.index >= g_nZqCodes)) return;
  const int16_t stamp = futures ? g_pQhHq[k.index].stamp : g_pZqHq[k.index].stamp;
  if (stamp == m_nStamp) return;
  m_nStamp = stamp;
  m_nLast = futures ? g_pQhHq[k.index].Word(HQ_WORD_LAST) : g_pZqHq[k.index].Word(HQ_WORD_LAST);
  // Futures of the exchanges compare with the previous settlement, the rest with the price base.
  m_nPrevClose = GetPriceBase(&k);
  if (m_nLast > 0 && m_prices.size() < kMaxPoints) m_prices.push_back(m_nLast);
  Invalidate(view);
}

void CRightZoushiObj::Draw(CDC* pDC, const RECT* clip) {
  (void)clip;
  if (m_position.IsRectEmpty()) return;
  DCScope scope(pDC);
  pDC->FillSolidRect(&m_position, GetSchemeColor(kBack));
  CPen frame(PS_SOLID, 1, GetSchemeColor(kFrame));
  pDC->SelectObject(&frame);
  pDC->MoveTo(m_position.left, m_position.top);
  pDC->LineTo(m_position.right - 1, m_position.top);
  pDC->SetBkMode(TRANSPARENT);
  // The price text leads with its trend mark, which gives the colour and is not shown.
  char text[32] = {};
  FormatPriceMark(m_nLast, m_nPrevClose, m_nDivisor, m_nDecimals, text, sizeof text);
  const char* shown = IsTrendMark(text[0]) ? text + 1 : text;
  pDC->SetTextColor(TrendMarkColour(text[0]));
  pDC->TextOut(m_position.left + 2, m_position.top + 2, shown, static_cast<int>(std::strlen(shown)));
  if (m_prices.size() < 2) return;
  const auto [lo, hi] = std::minmax_element(m_prices.begin(), m_prices.end());
  const int32_t low = std::min(*lo, m_nPrevClose > 0 ? m_nPrevClose : *lo);
  const int32_t high = std::max(*hi, m_nPrevClose > 0 ? m_nPrevClose : *hi);
  const CRect plot(m_position.left + 2, m_position.top + 18, m_position.right - 2, m_position.bottom - 2);
  if (plot.Height() < 2 || plot.Width() < 2) return;
  const double span = high > low ? static_cast<double>(high) - low : 1;
  std::vector<POINT> pts(m_prices.size());
  const double step = static_cast<double>(plot.Width() - 1) / static_cast<double>(kMaxPoints - 1);
  for (size_t i = 0; i < m_prices.size(); ++i) {
    pts[i].x = plot.left + static_cast<int>(i * step);
    pts[i].y = plot.bottom - 1 - static_cast<int>((m_prices[i] - low) / span * (plot.Height() - 1));
  }
  CPen line(PS_SOLID, 1, GetSchemeColor(kLine));
  pDC->SelectObject(&line);
  pDC->Polyline(pts.data(), static_cast<int>(pts.size()));
}
