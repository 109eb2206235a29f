/*
 * Draws the panes of an index trend: the price around its reference, and indicator curves with a
 * label for one point. A feed goes through Update, which keeps pointers to its series, adjusts the
 * scale if the changed points need it, and marks either the whole pane or just the changed strip
 * for repaint; Draw later reads those same arrays. The arrays therefore have to stay alive and in
 * place until the next Update. The scale carries over from feed to feed, so code that resets it
 * must also rescan every point.
 */
#include "market/index_panes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNAMIC(CIndexPriceGraph, CDrawGraph)
IMPLEMENT_DYNAMIC(CIndicatorGraph, CDrawGraph)
IMPLEMENT_DYNAMIC(CAdlGraph, CIndicatorGraph)
IMPLEMENT_DYNAMIC(CDuoKongGraph, CIndicatorGraph)
IMPLEMENT_DYNAMIC(CBuySellGraph, CIndicatorGraph)

namespace {

constexpr uint32_t kPriceCurve = 49;
constexpr uint32_t kLineCurve = 50;
constexpr uint32_t kIndicatorCurve = 51;
constexpr uint32_t kZeroLine = 65;
constexpr uint32_t kFrameRows = 37;
constexpr uint32_t kFrameColumns = 38;
constexpr uint32_t kLabelBack = 1;
constexpr uint32_t kLabelFont = 22;
constexpr int kLabelLine = 15;
constexpr int kLeadSpan = 200;  // a leading value of 200 spans the plot

// The clamp keeps the cast to int in range; halves go up, so 2.5 becomes 3 and -2.5 becomes -2.
int Round(double v) { return static_cast<int>(std::floor(std::clamp(v, -2e9, 2e9) + 0.5)); }

const int* SeriesAt(const ST_TrendFeed& f, int i) { return f.ppSeries != nullptr && f.nSeries > i ? f.ppSeries[i] : nullptr; }

void InvalidatePoints(CDrawGraph& g, int a, int b, CBasePageView* view) {
  g.PointRangeRect(a, b, &g.m_rcInvalid);
  if (view != nullptr) view->InvalObj(&g);
}

// The feed's filled count on the pane's points and its first changed point.
void Span(const ST_TrendFeed& f, int points, int* count, int* first) {
  *count = std::clamp(f.nCount, 0, points);
  *first = std::clamp(f.nFirst, 0, std::max(*count - 1, 0));
}

// Right-aligned so it ends at x.
void TextEndingAt(CDC* pDC, int x, int y, const char* text) {
  const int n = static_cast<int>(std::strlen(text));
  pDC->TextOut(x - pDC->GetTextExtent(text, n).cx, y, text, n);
}

// A divisor of 0 leaves the value unscaled. Division drops the fraction toward zero, so 1250 by
// 100 is 12 and -1250 is -12.
long Scaled(int64_t v, int divisor) { return static_cast<long>(divisor != 0 ? v / divisor : v); }

}  // namespace

// ---- index price ----

CIndexPriceGraph::CIndexPriceGraph(const RECT& position, const RECT& margins, BOOL rightLabels)
    : CDrawGraph(position, margins, TRUE), m_bRightLabels(rightLabels) {
  m_nYMode = 2;
  // The base constructor could only run its own CalcLayout, so this class's version is run here.
  CalcLayout();
}

void CIndexPriceGraph::CalcLayout() {
  CDrawGraph::CalcLayout();
  m_nStickPen = 1;
  if (m_nDivisions > 0) m_fYStep = m_fHalf * 2 / m_nDivisions;
}

void CIndexPriceGraph::Update(const ST_TrendFeed& f, CBasePageView* view) {
  // An empty feed is what resets the scale; otherwise the old half span is handed to the next scan
  // as its starting value.
  if (f.nCount <= 0) {
    m_nFilled = m_nRef = m_nHalf = 0;
    m_fHalf = m_fYStep = 0;
    m_pPrice = m_pLine = m_pLead = nullptr;
    return;
  }
  m_pPrice = SeriesAt(f, 0);
  m_pLine = SeriesAt(f, 1);
  m_pLead = SeriesAt(f, 2);
  int count = 0, first = 0;
  Span(f, m_nPoints, &count, &first);
  m_nFilled = count;
  const int oldRef = m_nRef;
  m_nRef = f.nRef;
  int half = m_pPrice != nullptr ? MaxAbsDeviation(m_pPrice, first, count, m_nRef, m_nHalf) : m_nHalf;
  if (m_pLine != nullptr) half = MaxAbsDeviation(m_pLine, first, count, m_nRef, half);
  if (half == m_nHalf && m_nRef == oldRef) {
    InvalidatePoints(*this, first, count, view);
    return;
  }
  // Without a previous close there are no percents to widen to: the scale stays.
  if (m_nRef > 0) {
    double wide = half;
    // Widens the half span to the next full percent of the reference. With 3000 and 40, 40 * 10000
    // / 3000 = 133 is no multiple of 100, so it becomes 3000 * 2 * 0.01 = 60. A half span of 60
    // gives 200 and stays, so the next feed does not widen it again.
    if ((int64_t{half} * 10000 / m_nRef) % 100 != 0) wide = m_nRef * (1 + (int64_t{half} * 100 / m_nRef)) * 0.01;
    m_fHalf = std::min(wide, 1e9);
    m_nHalf = static_cast<int>(m_fHalf);
    m_fYStep = m_nDivisions > 0 ? m_fHalf * 2 / m_nDivisions : 0;
  }
  Invalidate(view);
}

void CIndexPriceGraph::Draw(CDC* pDC, const RECT* clip) {
  if (m_nDivisions <= 0 || m_nPoints <= 0 || m_nFilled <= 0 || m_pPrice == nullptr) return;
  DCScope scope(pDC);
  DrawGridPctLabels(pDC, clip, m_nRef, m_fYStep, m_nDivisor, m_nDecimals, GetSchemeColor(SCHEME_RISE),
                    GetSchemeColor(SCHEME_LEVEL), GetSchemeColor(SCHEME_FALL), FALSE, m_bRightLabels);
  // The reference lies midway between top and bottom, so the curves get equal room on both sides:
  // 3000 with 6 divisions of 20 runs from 2940 to 3060.
  const double span = (m_nDivisions / 2) * m_fYStep;
  const int top = Round(m_nRef + span);
  const int bottom = Round(m_nRef - span);
  DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kPriceCurve), m_pPrice, top, bottom, m_nFilled);
  // The sticks start from the middle grid line; the size test keeps the index valid when there are
  // fewer ticks than that.
  if (m_pLead != nullptr && static_cast<int>(m_yTicks.size()) > m_nDivisions / 2)
    DrawSignedSticks(pDC, clip, m_nStickPen, GetSchemeColor(SCHEME_RISE), GetSchemeColor(SCHEME_FALL), m_pLead, kLeadSpan,
                     m_yTicks[static_cast<size_t>(m_nDivisions / 2)], m_nFilled);
  if (m_pLine != nullptr) DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kLineCurve), m_pLine, top, bottom, m_nFilled);
}

// ---- indicators ----

CIndicatorGraph::CIndicatorGraph(const RECT& position, const RECT& margins) : CDrawGraph(position, margins, TRUE) {
  // The label line is taken from the plot's top margin, which the base constructor has already
  // used, so the plot rectangle and layout are worked out again.
  m_rcMargins.top += kLabelLine;
  ComputePlotRect();
  CalcLayout();
}

// The extremes are left inverted so that the first values scanned replace both, and label point -1
// draws no label.
void CIndicatorGraph::Empty() {
  m_nFilled = 0;
  m_fYStep = 0;
  m_fMax = -FLT_MAX;
  m_fMin = FLT_MAX;
  m_pSeries = nullptr;
  m_nLabelPoint = -1;
}

void CIndicatorGraph::CalcLayout() {
  CDrawGraph::CalcLayout();
  // Without points the extremes may still be inverted; adding a range to a minimum of FLT_MAX
  // would leave a maximum that no later value exceeds.
  if (m_nDivisions > 0 && m_nFilled > 0) {
    const int range = CalcYStep(static_cast<int>(std::clamp<double>(m_fMax - m_fMin, 0, 2e9)), &m_fYStep);
    m_fMax = m_fMin + static_cast<float>(range);
  }
  m_rcLabel = CRect(m_rcPlot.left + 10, m_position.top, m_rcPlot.right - 30, m_position.top + 14);
}

void CIndicatorGraph::Rescale(bool changed, int first, CBasePageView* view) {
  if (!changed) {
    InvalidatePoints(*this, first, m_nFilled, view);
    return;
  }
  const int range = CalcYStep(static_cast<int>(std::clamp<double>(m_fMax - m_fMin, 0, 2e9)), &m_fYStep);
  // The maximum is derived from the range CalcYStep returns, so curve and grid use one scale. The
  // moved maximum is carried into the next Update, where new values inside the scale need no
  // rescale.
  m_fMax = m_fMin + static_cast<float>(range);
  Invalidate(view);
}

void CIndicatorGraph::Update(const ST_TrendFeed& f, CBasePageView* view) {
  if (f.nCount <= 0) {
    Empty();
    return;
  }
  int count = 0, first = 0;
  Span(f, m_nPoints, &count, &first);
  m_nFilled = count;
  // Each feed puts the label back on the newest point, even if MoveLabel had moved it.
  m_nLabelPoint = count - 1;
  m_pSeries = SeriesAt(f, 0);
  const float oldMax = m_fMax, oldMin = m_fMin;
  if (m_pSeries != nullptr) m_fMax = IntSeriesMax(m_pSeries, first, count, m_fMax, &m_fMin);
  Rescale(m_fMax != oldMax || m_fMin != oldMin, first, view);
}

void CIndicatorGraph::MoveLabel(int point, CDC* pDC, CBasePageView* view) {
  m_nLabelPoint = point;
  // Given a device context the label is drawn at once over its old text; otherwise only its
  // rectangle is marked for repaint.
  if (pDC != nullptr) {
    DrawLabel(pDC);
    return;
  }
  m_rcInvalid = m_rcLabel;
  if (view != nullptr) view->InvalObj(this);
}

void CIndicatorGraph::DrawFrameAndGrid(CDC* pDC, const RECT* clip) {
  DCScope scope(pDC);
  CPen rows(PS_SOLID, m_nPenWidth, GetSchemeColor(kFrameRows));
  pDC->SelectObject(&rows);
  // The frame takes its height from the whole pane, not the plot, so it also encloses the label
  // line above the plot.
  pDC->MoveTo(m_rcPlot.left, m_position.top);
  pDC->LineTo(m_rcPlot.right, m_position.top);
  pDC->MoveTo(m_rcPlot.left, m_position.bottom);
  pDC->LineTo(m_rcPlot.right, m_position.bottom);
  CPen columns(PS_SOLID, m_nPenWidth, GetSchemeColor(kFrameColumns));
  pDC->SelectObject(&columns);
  pDC->MoveTo(m_rcPlot.left, m_position.top);
  pDC->LineTo(m_rcPlot.left, m_position.bottom);
  pDC->MoveTo(m_rcPlot.right, m_position.top);
  pDC->LineTo(m_rcPlot.right, m_position.bottom);
  DrawGridLabels(pDC, clip, m_fMin, m_fYStep, m_nDivisor, m_nDecimals, GRID_SIGNED, -1, 0, 0);
}

void CIndicatorGraph::DrawLabel(CDC* pDC) {
  if (m_nLabelPoint < 0 || m_nLabelPoint >= m_nFilled || m_pSeries == nullptr) return;
  DCScope scope(pDC);
  pDC->FillSolidRect(&m_rcLabel, GetSchemeColor(kLabelBack));
  if (CFont* font = GetSchemeFont(kLabelFont)) pDC->SelectObject(font);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kIndicatorCurve));
  char text[32];
  std::snprintf(text, sizeof text, "%+ld", Scaled(m_pSeries[m_nLabelPoint], m_nDivisor));
  pDC->TextOut(m_rcLabel.left, m_rcLabel.top, text, static_cast<int>(std::strlen(text)));
}

void CAdlGraph::Draw(CDC* pDC, const RECT* clip) {
  if (m_nDivisions <= 0 || m_nPoints <= 0 || m_nFilled <= 0 || m_pSeries == nullptr) return;
  DrawFrameAndGrid(pDC, clip);
  DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kIndicatorCurve), m_pSeries, Round(m_fMax), Round(m_fMin), m_nFilled);
  DrawLabel(pDC);
}

void CDuoKongGraph::Draw(CDC* pDC, const RECT* clip) {
  if (m_nDivisions <= 0 || m_nPoints <= 0 || m_nFilled <= 0 || m_pSeries == nullptr) return;
  DrawFrameAndGrid(pDC, clip);
  if (m_fMax != m_fMin) {
    DCScope scope(pDC);
    const double h = m_rcPlot.Height();
    const int y = m_rcPlot.bottom - Round(h * (-static_cast<double>(m_fMin)) / (static_cast<double>(m_fMax) - m_fMin));
    CPen pen(PS_SOLID, m_nPenWidth, GetSchemeColor(kZeroLine));
    pDC->SelectObject(&pen);
    pDC->MoveTo(m_rcPlot.left + m_nPenWidth, y);
    pDC->LineTo(m_rcPlot.right - m_nPenWidth + 1, y);
    DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kIndicatorCurve), m_pSeries, Round(m_fMax), Round(m_fMin), m_nFilled);
  }
  DrawLabel(pDC);
}

// ---- buy and sell ----

CBuySellGraph::CBuySellGraph(const RECT& position, const RECT& margins) : CIndicatorGraph(position, margins) {
  m_diff.assign(static_cast<size_t>(std::max(m_nPoints, 0)), 0);
  CalcLayout();
}

void CBuySellGraph::SetPointCount(int n) {
  if (n != m_nPoints) m_diff.assign(static_cast<size_t>(std::max(n, 0)), 0);
  CIndicatorGraph::SetPointCount(n);
}

void CBuySellGraph::CalcLayout() {
  CIndicatorGraph::CalcLayout();
  m_nStickPen = 1;
}

void CBuySellGraph::Update(const ST_TrendFeed& f, CBasePageView* view) {
  if (f.nCount <= 0) {
    Empty();
    m_pSell = nullptr;
    return;
  }
  int count = 0, first = 0;
  Span(f, m_nPoints, &count, &first);
  m_nFilled = count;
  m_nLabelPoint = count - 1;
  m_pSeries = SeriesAt(f, 0);
  m_pSell = SeriesAt(f, 1);
  const float oldMax = m_fMax, oldMin = m_fMin;
  // A feed that starts at point 0 rescans everything, so the extremes may start afresh and the
  // scale can shrink; a partial feed must keep them, since the older points are not read.
  if (f.nFirst == 0) {
    m_fMax = -FLT_MAX;
    m_fMin = FLT_MAX;
  }
  if (m_pSeries != nullptr) m_fMax = IntSeriesMax(m_pSeries, first, count, m_fMax, &m_fMin);
  if (m_pSell != nullptr) m_fMax = IntSeriesMax(m_pSell, first, count, m_fMax, &m_fMin);
  Rescale(m_fMax != oldMax || m_fMin != oldMin, first, view);
}

// A negative point stands for the newest one; a pane of no height ignores the move.
void CBuySellGraph::MoveLabel(int point, CDC* pDC, CBasePageView* view) {
  if (m_position.Height() == 0) return;
  CIndicatorGraph::MoveLabel(point < 0 ? m_nFilled - 1 : point, pDC, view);
}

void CBuySellGraph::Draw(CDC* pDC, const RECT* clip) {
  if (m_nDivisions <= 0 || m_nPoints <= 0) return;
  DrawFrameAndGrid(pDC, clip);
  const int n = std::min(m_nFilled, static_cast<int>(m_diff.size()));
  if (n <= 0 || m_pSeries == nullptr || m_pSell == nullptr) return;
  int dmax = 0, dmin = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t d = std::clamp<int64_t>(int64_t{m_pSeries[i]} - m_pSell[i], -1000000000, 1000000000);
    m_diff[static_cast<size_t>(i)] = static_cast<int>(d);
    dmax = std::max(dmax, static_cast<int>(d));
    dmin = std::min(dmin, static_cast<int>(d));
  }
  // Both bounds start at 0, so they are equal only when every difference is 0, and the base line
  // below would then divide by zero.
  if (dmax == dmin) return;
  const double h = m_rcPlot.Height();
  // The sticks fill the middle half of the plot. With height 200 and differences from -30 to 10,
  // the base lies 50 + 75 = 125 above the bottom; at a span of 80 a unit is 2.5 high, so they
  // reach from 50 to 150.
  const int baseY = m_rcPlot.bottom - Round(h * 0.25 - h * dmin / (static_cast<double>(dmax) - dmin) * 0.5);
  DrawSignedSticks(pDC, clip, m_nStickPen, GetSchemeColor(SCHEME_RISE), GetSchemeColor(SCHEME_FALL), m_diff.data(),
                   2 * (dmax - dmin), baseY, n);
  DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kPriceCurve), m_pSeries, Round(m_fMax), Round(m_fMin), n);
  DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kLineCurve), m_pSell, Round(m_fMax), Round(m_fMin), n);
  DrawLabel(pDC);
}

void CBuySellGraph::DrawLabel(CDC* pDC) {
  if (m_nLabelPoint < 0 || m_nLabelPoint >= m_nFilled || m_pSeries == nullptr || m_pSell == nullptr) return;
  DCScope scope(pDC);
  pDC->FillSolidRect(&m_rcLabel, GetSchemeColor(kLabelBack));
  if (CFont* font = GetSchemeFont(kLabelFont)) pDC->SelectObject(font);
  pDC->SetBkMode(TRANSPARENT);
  // The three figures are set by eighths of the width: in a label 400 wide, Buy ends at 100, Sell
  // runs from 150 to 250 and Diff from 300 to 400. Buy and Sell take the colours of their curves.
  const int l = m_rcLabel.left, w = m_rcLabel.Width(), y = m_rcLabel.top;
  const int64_t buy = m_pSeries[m_nLabelPoint], sell = m_pSell[m_nLabelPoint];
  char text[32];
  pDC->SetTextColor(GetSchemeColor(kPriceCurve));
  pDC->TextOut(l, y, "Buy", 3);
  std::snprintf(text, sizeof text, "%ld", Scaled(buy, m_nDivisor));
  TextEndingAt(pDC, l + w / 4, y, text);
  pDC->SetTextColor(GetSchemeColor(kLineCurve));
  pDC->TextOut(l + w / 4 + w / 8, y, "Sell", 4);
  std::snprintf(text, sizeof text, "%ld", Scaled(sell, m_nDivisor));
  TextEndingAt(pDC, l + 5 * w / 8, y, text);
  pDC->SetTextColor(GetSchemeColor(kIndicatorCurve));
  pDC->TextOut(l + 3 * w / 4, y, "Diff", 4);
  // The difference is scaled after subtracting, so it need not match the two printed figures: 250
  // and 190 with a divisor of 100 print 2 and 1, but +0 here.
  std::snprintf(text, sizeof text, "%+ld", Scaled(buy - sell, m_nDivisor));
  TextEndingAt(pDC, l + w, y, text);
}
