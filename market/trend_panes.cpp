/*
 * Draws the price and volume panes of a trend. Update keeps the caller's series pointers without
 * copying, settles the vertical scale and repaints either the whole pane or just the columns that
 * changed; Draw then works from those pointers and that scale. The arrays must therefore stay
 * alive until the next Update. A feed with a count of 0 drops the pointers and the scale.
 */
#include "market/trend_panes.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNAMIC(CStockPriceGraph, CDrawGraph)
IMPLEMENT_DYNAMIC(CVolumeGraph, CDrawGraph)

namespace {

constexpr uint32_t kPriceCurve = 49;
constexpr uint32_t kAverageCurve = 50;
constexpr uint32_t kVolumeLabels = 9;
constexpr uint32_t kOpenInterestCurve = 66;

// Only the columns of points a..b repaint.
void InvalidatePoints(CDrawGraph& g, int a, int b, CBasePageView* view) {
  g.PointRangeRect(a, b, &g.m_rcInvalid);
  if (view != nullptr) view->InvalObj(&g);
}

// Halves round up, so 2.5 gives 3 and -2.5 gives -2. The clamp keeps the value inside an int
// before the cast.
int Round(double v) { return static_cast<int>(std::floor(std::clamp(v, -2e9, 2e9) + 0.5)); }

const int* SeriesAt(const ST_TrendFeed& f, int i) { return f.ppSeries != nullptr && f.nSeries > i ? f.ppSeries[i] : nullptr; }

}  // namespace

// ---- price ----

CStockPriceGraph::CStockPriceGraph(const RECT& position, const RECT& margins, BOOL rightLabels)
    : CDrawGraph(position, margins, TRUE), m_bRightLabels(rightLabels) {
  m_nYMode = 2;
  // A virtual call made in the base constructor cannot reach this class's override, so the layout
  // is computed here.
  CalcLayout();
}

void CStockPriceGraph::CalcLayout() {
  CDrawGraph::CalcLayout();
  // The scale lies evenly about the reference, so the full range, twice the half, is fitted to a
  // step and halved again.
  if (m_nDivisions > 0) m_nHalf = CalcYStep(m_nHalf * 2, &m_fYStep) / 2;
}

void CStockPriceGraph::Update(const ST_TrendFeed& f, CBasePageView* view) {
  if (f.nCount <= 0) {
    // Zeroing the half range lets the next feed start a new scale instead of widening the old one.
    m_nFilled = m_nRef = m_nHalf = 0;
    m_fYStep = 0;
    m_pPrice = m_pAverage = nullptr;
    Invalidate(view);
    return;
  }
  m_pPrice = SeriesAt(f, 0);
  m_pAverage = SeriesAt(f, 1);
  const int count = std::min(f.nCount, m_nPoints);
  const int first = std::clamp(f.nFirst, 0, std::max(count - 1, 0));
  m_nFilled = count;
  const int oldRef = m_nRef;
  int oldHalf = m_nHalf;
  m_nRef = f.nRef;
  int minHalf = 0;
  // The half range covers at least one smallest shown price step per division: divisor 1000 with 2
  // decimals makes a step of 10, and 8 divisions then need 40.
  if (m_nDecimals > 0) {
    double tick = m_nDivisor;
    for (int i = 0; i < m_nDecimals; ++i) tick /= 10;
    minHalf = Round(tick * (m_nDivisions / 2));
  }
  // The larger distance from the reference: 1000 with low 980 and high 1050 gives 50. The
  // subtraction is done in 64 bits so that extreme prices cannot overflow.
  const int64_t spread = std::max<int64_t>(int64_t{m_nRef} - f.nLow, int64_t{f.nHigh} - m_nRef);
  int half = 0;
  // Equal high and low carry no range, so it is measured from the two series; if both are 0 there
  // is no price to scale by.
  if (f.nHigh == f.nLow) {
    if (f.nHigh == 0) {
      Invalidate(view);
      return;
    }
    if (m_pPrice != nullptr) half = MaxAbsDeviation(m_pPrice, first, count, m_nRef, 0);
    if (m_pAverage != nullptr) half = std::max(half, MaxAbsDeviation(m_pAverage, first, count, m_nRef, 0));
    oldHalf = 0;
  } else {
    half = m_pAverage != nullptr ? MaxAbsDeviation(m_pAverage, first, count, m_nRef, oldHalf) : oldHalf;
    if (half < spread) half = static_cast<int>(std::min<int64_t>(spread, INT32_MAX / 2));
  }
  // Doubled below: a hostile price must not overflow the range.
  half = std::clamp(std::max(half, minHalf), 0, INT32_MAX / 2);
  // With scale and reference unchanged, the earlier columns remain right and only the fed points
  // need repainting.
  if (half == oldHalf && m_nRef == oldRef) {
    InvalidatePoints(*this, first, count, view);
    return;
  }
  m_nHalf = CalcYStep(half * 2, &m_fYStep) / 2;
  Invalidate(view);
}

void CStockPriceGraph::Draw(CDC* pDC, const RECT* clip) {
  if (m_nFilled <= 0 || m_nDivisions <= 0 || m_nPoints <= 0 || m_pPrice == nullptr) return;
  DCScope scope(pDC);
  DrawGridPctLabels(pDC, clip, m_nRef, m_fYStep, m_nDivisor, m_nDecimals, GetSchemeColor(SCHEME_RISE),
                    GetSchemeColor(SCHEME_LEVEL), GetSchemeColor(SCHEME_FALL), FALSE, m_bRightLabels);
  // Reference 1000 with 8 divisions of step 10 spans 960 to 1040.
  const double span = (m_nDivisions / 2) * m_fYStep;
  const int top = static_cast<int>(std::clamp(m_nRef + span + 0.5, -2e9, 2e9));
  const int bottom = static_cast<int>(std::clamp(m_nRef - span + 0.5, -2e9, 2e9));
  m_fMax = static_cast<float>(top);
  m_fMin = static_cast<float>(bottom);
  // The average goes first, so the price curve lies on top where they cross.
  if (m_pAverage != nullptr) DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kAverageCurve), m_pAverage, top, bottom, m_nFilled);
  DrawCurve(pDC, clip, m_nCurvePen, GetSchemeColor(kPriceCurve), m_pPrice, top, bottom, m_nFilled);
}

// ---- volume ----

CVolumeGraph::CVolumeGraph(const RECT& position, const RECT& margins) : CDrawGraph(position, margins, TRUE) { CalcLayout(); }

void CVolumeGraph::CalcLayout() {
  CDrawGraph::CalcLayout();
  m_nStickPen = 1;
  if (m_nDivisions > 0 && m_nFilled > 0) m_fMax = static_cast<float>(CalcYStep(static_cast<int>(m_fMax), &m_fYStep));
}

void CVolumeGraph::Update(const ST_TrendFeed& f, CBasePageView* view) {
  if (f.nCount <= 0) {
    m_nFilled = 0;
    m_pVolume = m_pPrice = m_pOpenInterest = nullptr;
    m_fMax = m_fOiMax = m_fOiMin = 0;
    m_fYStep = 0;
    Invalidate(view);
    return;
  }
  m_pVolume = SeriesAt(f, 0);
  m_pPrice = SeriesAt(f, 1);
  m_pOpenInterest = SeriesAt(f, 2);
  const int count = std::min(f.nCount, m_nPoints);
  const int first = std::clamp(f.nFirst, 0, std::max(count - 1, 0));
  m_nFilled = count;
  // A feed from point 0 measures the maximum anew and may lower the scale; a later one starts from
  // the present maximum.
  const float oldMax = f.nFirst == 0 ? 0 : m_fMax;
  float unused = 0;
  const float max = m_pVolume != nullptr ? IntSeriesMax(m_pVolume, first, count, oldMax, &unused) : oldMax;
  bool whole = false;
  if (max != oldMax || f.nFirst == 0) {
    // Capped at 2 to the 30th before the conversion, since a larger float might not fit an int.
    m_fMax = static_cast<float>(CalcYStep(static_cast<int>(std::min(max, static_cast<float>(1 << 30))), &m_fYStep));
    whole = true;
  }
  if (m_pOpenInterest != nullptr) {
    // The range starts at the first value rather than 0, so small changes in a large figure stay
    // visible.
    if (f.nFirst == 0) m_fOiMax = m_fOiMin = static_cast<float>(m_pOpenInterest[0]);
    const float oiMax = m_fOiMax, oiMin = m_fOiMin;
    m_fOiMax = IntSeriesMax(m_pOpenInterest, first, count, m_fOiMax, &m_fOiMin);
    whole = whole || oiMax != m_fOiMax || oiMin != m_fOiMin;
  }
  if (whole) {
    Invalidate(view);
  } else {
    InvalidatePoints(*this, first, count, view);
  }
}

void CVolumeGraph::Draw(CDC* pDC, const RECT* clip) {
  if (m_nFilled <= 0 || m_nDivisions <= 0 || m_nPoints <= 0 || m_pVolume == nullptr) return;
  DCScope scope(pDC);
  DrawGridIntLabels(pDC, clip, 0, m_fYStep, m_nDivisor, m_nDecimals, GetSchemeColor(kVolumeLabels), FALSE);
  // The sticks stand on 0, while the curve below has its own minimum and maximum and does not
  // follow the volume labels.
  DrawVolumeSticks(pDC, clip, m_nStickPen, m_pVolume, m_pPrice, static_cast<int>(m_fMax), 0, m_nFilled);
  if (m_pOpenInterest != nullptr)
    DrawCurve(pDC, clip, m_nStickPen, GetSchemeColor(kOpenInterestCurve), m_pOpenInterest, static_cast<int>(m_fOiMax),
              static_cast<int>(m_fOiMin), m_nFilled);
}
