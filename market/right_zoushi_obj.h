// CRightZoushiObj: the small intraday trend beside a K-line chart: today's price, average price and
// volume from the chart's first reply, followed by pushed quotes, or another day's on request.
#pragma once

#include <cstdint>

#include "core/market_records.h"
#include "market/trend_series.h"
#include "pages/draw_obj.h"
#include "pages/page_commands.h"

class CStockPriceGraph;
class CVolumeGraph;
struct ST_JyTime;

constexpr uint16_t DAY_TREND_REPLY = 0x0F00;

class CRightZoushiObj : public CDrawObj {
  DECLARE_DYNAMIC(CRightZoushiObj)

 public:
  CRightZoushiObj(const RECT& position, CBasePageView* view, const ST_ContractKey* key);
  ~CRightZoushiObj() override;

  // The price pane, the volume pane and then the trend into the view's panes; the view owns them then.
  void AddToView(CBasePageView* view);
  // The tag of the day's trend asked for; only its reply is taken.
  void ExpectDayTrend(int16_t tag) { m_nDayTrendTag = tag; }

  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;
  // Today again, empty until the chart's next first reply.
  void SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) override;
  void Draw(CDC* pDC, const RECT* clip) override;
  BOOL MoveTo(const RECT* rect, CBasePageView* view) override;
  int HitTest(int x, int y, CBasePageView* view, int flags) override;

  CStockPriceGraph* m_pPrice = nullptr;
  CVolumeGraph* m_pVolume = nullptr;
  float m_fVolumeShare = 0.4f;
  CTrendSeries m_series;
  int32_t m_nPriceUnit = 1;
  int32_t m_nShownDate = 0;  // YYYYMMDD, 0 none
  BYTE m_bHaveData = 0;
  int16_t m_nStamp = 0;
  int16_t m_nLotUnit = 0;
  int16_t m_nDayTrendTag = 0;
  ST_ContractKey m_key{};
  const ST_JyTime* m_pSession = nullptr;  // futures: the contract's session, night part first

 private:
  void TakeTrendBlock(const BYTE* data, size_t size, CBasePageView* view);
  void TakeDayTrend(const BYTE* data, size_t size, CBasePageView* view);
  void Feed(int count, int first, int32_t ref, int32_t high, int32_t low, CBasePageView* view);
  // The point of a live quote's time word; -1 off the axis.
  int PointOfQuote(int32_t timeWord) const;
  void LayoutPanes(CBasePageView* view);

  BYTE m_bOwnsPanes = 1;
};
