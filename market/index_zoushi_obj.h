// CIndexZoushiObj: the index trend of the index and leading-indicator pages: price and volume, on
// the leading page also the unweighted line and the leading-indicator sticks, and the
// information-mine marks over the price.
#pragma once

#include <vector>

#include "core/market_records.h"
#include "market/index_trend_obj.h"

constexpr uint16_t INDEX_TREND_REQUEST = 0x0600;
constexpr uint16_t LEAD_TREND_REQUEST = 0x0700;
constexpr int16_t INFO_MINE_TAG = 29683;
constexpr int INFO_MINE_MAX_ITEMS = 500;
constexpr int HINT_OWNER_INFO_MINE = 16;

// The leading indicator's three running averages.
struct ST_LeadState {
  double a12 = 0, a26 = 0, s = 0;
};

class CIndexZoushiObj : public CIndexTrendObj {
  DECLARE_DYNAMIC(CIndexZoushiObj)

 public:
  // leadBox: the cursor box carries the unweighted line (the leading page's).
  CIndexZoushiObj(const RECT& position, float volumeFraction, const ST_ContractKey* key, CBasePageView* view, BOOL leadBox);

  void SetVolumeFraction(float fraction, CBasePageView* view);
  void OnCommData(const ST_CommEvent* event, CBasePageView* view) override;
  void Refresh(CBasePageView* view) override;
  // The item under the point shown in the frame's hint popup; TRUE when handled.
  BOOL OnInfoMineHover(int x, int y, CBasePageView* view);
  // One step of the oscillator for the minute; the same minute again restarts from the committed state.
  int LeadStep(int32_t price, int minute);
  // The committed and working averages from the stock's previous-day record.
  void LoadLeadState();

  float m_fVolumeFraction = 0.4166667f;
  std::vector<int> m_line, m_lead;  // empty until a leading reply
  ST_LeadState m_committed, m_working;
  int m_nLastCommitted = 0;
  std::vector<ST_InfoItem> m_infoMine;
  int m_nHintItem = -1;

 protected:
  void LayoutPanes(CBasePageView* view) override;
  void ResizeSeries(size_t points) override;
  void PlaceOwnSeries(int from, int m, const ST_ZqHq& quote) override;
  void FeedPanes(int first, int32_t high, int32_t low, CBasePageView* view) override;
  void FillCursorBar(int p, ST_CursorBar* bar) override;
  void DrawOwn(CDC* pDC, const RECT* clip) override;

 private:
  void TakeInfoMine(const ST_CommEvent* e, CBasePageView* view);
  void TakeTrend(uint16_t type, const BYTE* records, int n, int32_t high, int32_t low, CBasePageView* view);
  int LineValue(int32_t change) const;
  BOOL m_bLeadBox = FALSE;
};
