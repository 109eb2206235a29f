// CDaPanZoushiObj: the market overview's index trend: price, volume and the third pane the page
// type names (ＡＤＬ, 多空指标 or 买卖力道), from the overview replies and the index's pushes.
#pragma once

#include <vector>

#include "market/index_trend_obj.h"

constexpr uint16_t DUOKONG_TREND_REQUEST = 0x0601;
constexpr uint16_t ADL_TREND_REQUEST = 0x0602;
constexpr uint16_t BUYSELL_TREND_REQUEST = 0x0603;

// The overview request of a page type: 0 for a type without a third pane.
uint16_t OverviewRequestType(int pageType);

class CDaPanZoushiObj : public CIndexTrendObj {
  DECLARE_DYNAMIC(CDaPanZoushiObj)

 public:
  CDaPanZoushiObj(const RECT& position, CBasePageView* view, const ST_ContractKey* key, int pageType);

  virtual void SetContract(const ST_ContractKey* key, CBasePageView* view);
  // -1 keeps a fraction.
  void SetPaneFractions(float volume, float third, CBasePageView* view);
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;

  int m_nPageType = 0;
  uint16_t m_nRequestType = 0;
  float m_fVolumeFraction = 0.33f;
  float m_fThirdFraction = 0.2f;
  std::vector<int> m_adl, m_longShort, m_buy, m_sell;

 protected:
  void LayoutPanes(CBasePageView* view) override;
  void ResizeSeries(size_t points) override;
  void PlaceOwnSeries(int from, int m, const ST_ZqHq& quote) override;
  void FeedPanes(int first, int32_t high, int32_t low, CBasePageView* view) override;
  void OnCursorMoved(int point, CDC* pDC, CBasePageView* view) override;
  void DrawOwn(CDC* pDC, const RECT* clip) override;

 private:
  size_t RecordSize() const;
};
