// CRightZoushiObj: the small intraday pane beside a K-line chart: the contract's live price
// against its previous close, and the day's pushed prices as a line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "pages/draw_obj.h"

class CRightZoushiObj : public CDrawObj {
  DECLARE_DYNAMIC(CRightZoushiObj)

 public:
  CRightZoushiObj(const RECT& layout, CBasePageView* view, const ST_ContractKey* key);

  // A new contract starts an empty line.
  void SetContract(const ST_ContractKey* key, CBasePageView* view);
  void Refresh(CBasePageView* view) override;
  void Draw(CDC* pDC, const RECT* clip) override;

  ST_ContractKey m_key{};
  int32_t m_nLast = 0;
  int32_t m_nPrevClose = 0;
  int32_t m_nDivisor = 1;
  int16_t m_nDecimals = 0;
  int16_t m_nStamp = 0;
  std::vector<int32_t> m_prices;  // one per quote seen, capped at kMaxPoints

  static constexpr size_t kMaxPoints = 2048;
};
