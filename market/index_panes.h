// The panes of an index trend: its price pane in whole percents around the previous close, with the
// unweighted line and the leading-indicator sticks, and the third panes of the market overview
// (ADL, long-short value, buy and sell force) with the value label that follows the cross-hair.
#pragma once

#include <cstdint>
#include <vector>

#include "market/trend_panes.h"

// The index price, its unweighted line and its leading-indicator sticks.
class CIndexPriceGraph : public CDrawGraph {
  DECLARE_DYNAMIC(CIndexPriceGraph)

 public:
  CIndexPriceGraph(const RECT& position, const RECT& margins, BOOL rightLabels);
  // Series: price, unweighted line (optional), leading indicator (optional).
  void Update(const ST_TrendFeed& feed, CBasePageView* view);
  void Draw(CDC* pDC, const RECT* clip) override;
  void CalcLayout() override;

  int m_nFilled = 0;
  int m_nRef = 0;
  int m_nHalf = 0;
  double m_fHalf = 0;
  double m_fYStep = 0;
  int m_nCurvePen = 1;
  int m_nStickPen = 1;
  BOOL m_bRightLabels = FALSE;
  const int* m_pPrice = nullptr;
  const int* m_pLine = nullptr;
  const int* m_pLead = nullptr;
};

// One indicator minute by minute over a signed grid, the value of the label point on its top line.
class CIndicatorGraph : public CDrawGraph {
  DECLARE_DYNAMIC(CIndicatorGraph)

 public:
  CIndicatorGraph(const RECT& position, const RECT& margins);
  // Series: the indicator.
  virtual void Update(const ST_TrendFeed& feed, CBasePageView* view);
  // The point whose value the label shows (-1 none); drawn at once on pDC, else repainted.
  virtual void MoveLabel(int point, CDC* pDC, CBasePageView* view);
  void CalcLayout() override;

  int m_nFilled = 0;
  const int* m_pSeries = nullptr;
  double m_fYStep = 0;
  int m_nCurvePen = 1;
  int m_nLabelPoint = -1;
  CRect m_rcLabel;

 protected:
  void Empty();
  // The range to whole steps; the whole pane repaints when it changed, else only points first..count.
  void Rescale(bool changed, int first, CBasePageView* view);
  void DrawFrameAndGrid(CDC* pDC, const RECT* clip);
  virtual void DrawLabel(CDC* pDC);
};

// ＡＤＬ: the advance-decline line.
class CAdlGraph : public CIndicatorGraph {
  DECLARE_DYNAMIC(CAdlGraph)

 public:
  using CIndicatorGraph::CIndicatorGraph;
  void Draw(CDC* pDC, const RECT* clip) override;
};

// 多空指标: the long-short value around its zero line.
class CDuoKongGraph : public CIndicatorGraph {
  DECLARE_DYNAMIC(CDuoKongGraph)

 public:
  using CIndicatorGraph::CIndicatorGraph;
  void Draw(CDC* pDC, const RECT* clip) override;
};

// 买卖力道: the buy and the sell force as lines, their difference as sticks.
class CBuySellGraph : public CIndicatorGraph {
  DECLARE_DYNAMIC(CBuySellGraph)

 public:
  CBuySellGraph(const RECT& position, const RECT& margins);
  // Series: buy force, sell force.
  void Update(const ST_TrendFeed& feed, CBasePageView* view) override;
  // A negative point is the last filled one.
  void MoveLabel(int point, CDC* pDC, CBasePageView* view) override;
  void SetPointCount(int n) override;
  void CalcLayout() override;
  void Draw(CDC* pDC, const RECT* clip) override;

  const int* m_pSell = nullptr;
  std::vector<int> m_diff;
  int m_nStickPen = 1;

 protected:
  void DrawLabel(CDC* pDC) override;
};
