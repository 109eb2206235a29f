// The price and volume panes of an intraday trend: plot areas that read the minute arrays their
// owner hands them by a feed, pick their scale and repaint only what a change touched.
#pragma once

#include <cstdint>

#include "pages/draw_graph.h"

// What a trend's owner hands a pane: the points filled, the first one that changed (0 = all), the
// previous close, the day's high and low (0 when unknown) and the series, in the order the pane
// names.
struct ST_TrendFeed {
  int32_t nCount;
  int32_t nFirst;
  int32_t nRef;
  int32_t nHigh;
  int32_t nLow;
  int32_t nSeries;
  const int* const* ppSeries;
};

// The price and the average price, symmetric around the previous close and wide enough for the
// day's high and low.
class CStockPriceGraph : public CDrawGraph {
  DECLARE_DYNAMIC(CStockPriceGraph)

 public:
  CStockPriceGraph(const RECT& position, const RECT& margins, BOOL rightLabels);
  // Series: price, average price.
  void Update(const ST_TrendFeed& feed, CBasePageView* view);
  void Draw(CDC* pDC, const RECT* clip) override;
  void CalcLayout() override;

  int m_nFilled = 0;
  int m_nRef = 0;
  int m_nHalf = 0;
  double m_fYStep = 0;
  const int* m_pPrice = nullptr;
  const int* m_pAverage = nullptr;
  int m_nCurvePen = 1;
  BOOL m_bRightLabels = FALSE;
};

// Volume sticks coloured by the price's move, and the open interest as a line when it is fed.
class CVolumeGraph : public CDrawGraph {
  DECLARE_DYNAMIC(CVolumeGraph)

 public:
  CVolumeGraph(const RECT& position, const RECT& margins);
  // Series: volume, price, open interest (optional).
  void Update(const ST_TrendFeed& feed, CBasePageView* view);
  void Draw(CDC* pDC, const RECT* clip) override;
  void CalcLayout() override;

  int m_nFilled = 0;
  const int* m_pVolume = nullptr;
  const int* m_pPrice = nullptr;
  const int* m_pOpenInterest = nullptr;
  double m_fYStep = 0;
  float m_fOiMax = 0;
  float m_fOiMin = 0;
  int m_nStickPen = 1;
};
