/*
 * Lays out a plot area inside a pane and converts between data and screen positions.
 * ComputePlotRect cuts the margins off the position and must run before CalcLayout, which derives
 * the point columns, grid columns and tick rows from that rectangle. Hit testing, the range
 * rectangle and the column getters read those stored vectors, while ValueToY and ValueFromY work
 * from the plot rectangle and the range in m_fMin and m_fMax. The free functions fold series into
 * extremes and draw dotted lines.
 */
#include "pages/draw_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ui/dc.h"

IMPLEMENT_DYNAMIC(CDrawGraph, CDrawObj)

namespace {

// One running extreme pair; a gap (FLT_MAX) leaves it as it is.
inline void TakeValue(float v, float& hi, float& lo) {
  // A NaN fails this comparison too, so it is left out like a gap.
  const bool value = v < FLT_MAX;
  hi = value && v > hi ? v : hi;
  lo = value && v < lo ? v : lo;
}

}  // namespace

// Runs on every range update of every pane: sixteen values at a time in four pairs of vectors, free
// of branches. Only zeros of both signs can tell the order of a fold: a zero extreme is the one the fold
// started from or else the first zero of the values, as a fold in order keeps it.
float FloatSeriesMax(const float* values, int start, int end, float initialMax, float* min) {
  using Lanes = float __attribute__((vector_size(16)));
  const Lanes none = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  Lanes highs[4], lows[4];
  for (int k = 0; k < 4; ++k) {
    // The lanes start from the caller's extremes, so a range of fewer than 16 values folds back to
    // them unchanged before the tail runs.
    highs[k] = Lanes{initialMax, initialMax, initialMax, initialMax};
    lows[k] = Lanes{*min, *min, *min, *min};
  }
  int i = start;
  for (; i + 16 <= end; i += 16)
    for (int k = 0; k < 4; ++k) {
      Lanes v;
      // The block need not start on a 16-byte boundary, so it is loaded through memcpy.
      std::memcpy(&v, values + i + 4 * k, sizeof v);
      const auto value = v < none;
      highs[k] = (value & (v > highs[k])) ? v : highs[k];
      lows[k] = (value & (v < lows[k])) ? v : lows[k];
    }
  float hi = initialMax, lo = *min;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) {
      hi = highs[k][j] > hi ? highs[k][j] : hi;
      lo = lows[k][j] < lo ? lows[k][j] : lo;
    }
  // The tail holds at most 15 values: for the range 0 to 35 the blocks take 0 to 31 and this loop
  // takes 32 to 34.
  for (; i < end; ++i) TakeValue(values[i], hi, lo);
  auto firstZero = [&](float from) {
    if (from == 0) return from;
    for (int j = start; j < end; ++j)
      if (values[j] == 0) return values[j];
    return from;
  };
  if (hi == 0) hi = firstZero(initialMax);
  if (lo == 0) lo = firstZero(*min);
  *min = lo;
  return hi;
}

float IntSeriesMax(const int* values, int start, int end, float initialMax, float* min) {
  float max = initialMax;
  for (int i = start; i < end; ++i) {
    // Beyond 2^24 a float drops low bits: 16777217 becomes 16777216.
    const float v = static_cast<float>(values[i]);
    if (v > max) max = v;
    if (v < *min) *min = v;
  }
  return max;
}

namespace {

// The dots of one dotted line, set in one call; main thread only, as all drawing is.
std::vector<POINT>& DotScratch() {
  // The buffer keeps its capacity between lines. The next call clears it, so the reference serves
  // one line at a time.
  static std::vector<POINT> dots;
  dots.clear();
  return dots;
}

}  // namespace

void DrawDottedHLine(CDC* pDC, COLORREF colour, int x0, int y, int x1, int gap) {
  // gap is both a divisor and the loop's step below, so zero would divide by zero or never end.
  if (gap < 1) gap = 1;
  // The dots the clip leaves out are skipped, keeping the pattern's phase.
  CRect box;
  pDC->GetClipBox(&box);
  if (y < box.top || y >= box.bottom) return;
  int x = x0 & ~1;
  // Rounds the distance up to whole gaps: from x 10 with gap 4 and a clip starting at 25, 18 / 4 *
  // 4 = 16 leads to 26, a dot of the unclipped pattern.
  if (x < box.left) x += (box.left - x + gap - 1) / gap * gap;
  const int last = std::min(x1, static_cast<int>(box.right) - 1);
  std::vector<POINT>& dots = DotScratch();
  for (; x <= last; x += gap) dots.push_back(POINT{x, y});
  pDC->SetPixels(dots.data(), static_cast<int>(dots.size()), colour);
}

void DrawDottedVLine(CDC* pDC, COLORREF colour, int x, int y0, int y1) {
  // As the horizontal line: only the dots inside the clip, on the whole line's phase.
  CRect box;
  pDC->GetClipBox(&box);
  if (x < box.left || x >= box.right) return;
  int y = y0 & ~1;
  if (y < box.top) y += (box.top - y + 1) / 2 * 2;
  const int last = std::min(y1, static_cast<int>(box.bottom) - 1);
  std::vector<POINT>& dots = DotScratch();
  for (; y <= last; y += 2) dots.push_back(POINT{x, y});
  pDC->SetPixels(dots.data(), static_cast<int>(dots.size()), colour);
}

CDrawGraph::CDrawGraph(const RECT& position, const RECT& margins, BOOL skipLayout)
    : CDrawObj(position), m_rcMargins(margins) {
  m_wStyle |= DOS_NO_INTERSECT;
  ComputePlotRect();
  // Inside this constructor the call reaches CDrawGraph's own CalcLayout, even when a subclass
  // overrides it.
  if (!skipLayout) CalcLayout();
}

// A position narrower or lower than its margins leaves an empty plot at the left or top margin,
// so the per-point steps below never turn negative.
void CDrawGraph::ComputePlotRect() {
  m_rcPlot.left = m_position.left + m_rcMargins.left;
  m_rcPlot.right = m_position.right - m_rcMargins.right;
  if (m_rcPlot.right < 0) m_rcPlot.left = m_rcPlot.right = 0;
  // A position from 0 to 30 with margins 40 and 10 gives left 40 and right 20, which becomes an
  // empty plot at 40.
  if (m_rcPlot.right < m_rcPlot.left) m_rcPlot.right = m_rcPlot.left;
  m_rcPlot.top = m_position.top + m_rcMargins.top;
  m_rcPlot.bottom = m_position.bottom - m_rcMargins.bottom;
  if (m_rcPlot.bottom < 0) m_rcPlot.top = m_rcPlot.bottom = 0;
  if (m_rcPlot.bottom < m_rcPlot.top) m_rcPlot.bottom = m_rcPlot.top;
}

BOOL CDrawGraph::MoveTo(const RECT* rect, CBasePageView* view) {
  const BOOL moved = CDrawObj::MoveTo(rect, view);
  // A refused move leaves the position as it was, so the present layout still fits.
  if (!moved) return FALSE;
  ComputePlotRect();
  CalcLayout();
  return moved;
}

int CDrawGraph::HitTest(int x, int y, CBasePageView*, int flags) {
  if ((flags & 0xFF) == 0 || m_nPoints <= 0 || m_x.empty()) return 0;
  if (y < m_rcPlot.top || y >= m_rcPlot.bottom) return 0;
  int from = m_rcPlot.left;
  const int n = std::min<int>(m_nPoints, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    // A column runs from the previous point's pixel through its own, and the lower index wins the
    // shared pixel. With points at 1, 11 and 21, x 5 and x 11 both return 2.
    const int to = static_cast<int>(m_x[i]) + 1;
    if (x >= from && x < to) return i + 1;
    from = static_cast<int>(m_x[i]);
  }
  return 0;
}

void CDrawGraph::SetPointCount(int n) {
  m_nPoints = n;
  CalcLayout();
}

float CDrawGraph::ValueFromY(int y, BOOL inverted) {
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  if (m_fMax <= m_fMin || height <= 0) return 0;
  // The distance is taken from the edge where m_fMin lies: the top when inverted, otherwise the
  // bottom.
  const int d = inverted ? y - m_rcPlot.top : m_rcPlot.bottom - y;
  return static_cast<float>(m_fMin + (static_cast<double>(m_fMax) - m_fMin) * d / height);
}

void CDrawGraph::CalcLayout() {
  if (m_nPoints <= 0) return;
  const int width = m_rcPlot.right - m_rcPlot.left;
  // Two pixels are held back so that the first point falls on left + 1 and the last on right - 1:
  // 241 points in a width of 482 are 480 / 240 = 2 apart.
  const float step = m_nPoints > 1 ? static_cast<float>(std::max(width - 2, 0)) / (m_nPoints - 1) : 0.0f;
  m_x.resize(m_nPoints);
  float x = static_cast<float>(m_rcPlot.left + 1);
  for (int i = 0; i < m_nPoints; ++i) {
    // Repeated float additions can drift, so a point that reaches the edge is held on the plot's
    // last column.
    m_x[i] = x < m_rcPlot.right ? x : static_cast<float>(m_rcPlot.right - 1);
    x += step;
  }

  m_nGridCount = m_nPoints / 30;
  // 241 points give a grid count of 8 and nine columns: the plot's edges and points 30 to 210
  // between them. At least two entries are kept so that front and back stay distinct.
  m_xGrid.assign(std::max(m_nGridCount + 1, 2), 0);
  m_xGrid.front() = m_rcPlot.left;
  for (int j = 1; j + 1 < static_cast<int>(m_xGrid.size()); ++j) m_xGrid[j] = static_cast<int>(m_x[30 * j]);
  m_xGrid.back() = m_rcPlot.right;

  const int height = m_rcPlot.bottom - m_rcPlot.top;
  if (m_bDivisionsFixed) {
    if (m_nDivisions > 0) m_nYStep = height / m_nDivisions;
  } else {
    m_nDivisions = m_nYStep > 0 ? height / m_nYStep : 0;
  }
  // Mode 2 needs a tick exactly in the middle. A height of 250 with a step of 22 gives 11
  // divisions, cut to 10, and the rows below are then 25 apart.
  if (m_nYMode == 2 && m_nDivisions % 2 != 0) {
    --m_nDivisions;
    if (m_bDivisionsFixed && m_nDivisions > 0) m_nYStep = height / m_nDivisions;
  }
  if (m_nDivisions <= 0) return;

  m_yTicks.resize(m_nDivisions + 1);
  const float t = static_cast<float>(height) / m_nDivisions;
  float row = static_cast<float>(m_rcPlot.bottom);
  m_yTicks[0] = m_rcPlot.bottom;
  for (int i = 1; i < m_nDivisions; ++i) {
    row -= t;
    m_yTicks[i] = static_cast<int>(row + 0.5f);
  }
  // The top row is set directly, so rounding in the running sum cannot move it off the plot's
  // edge.
  m_yTicks[m_nDivisions] = m_rcPlot.top;
}

int CDrawGraph::GetPointX(int i) const {
  if (i < 0 || i >= m_nPoints || i >= static_cast<int>(m_x.size())) return -1;
  return static_cast<int>(m_x[i]);
}

int CDrawGraph::GetGridX(int i) const {
  if (i < 0 || i > m_nGridCount || i >= static_cast<int>(m_xGrid.size())) return -1;
  return m_xGrid[i];
}

// A range of 5 over 10 divisions would step by 0.5; the step becomes 1 and 10 is returned as the
// range to show. Without divisions *step is left untouched.
int CDrawGraph::CalcYStep(int range, double* step) const {
  if (m_nDivisions <= 0) return range;
  *step = static_cast<double>(range) / m_nDivisions;
  if (*step < 1) {
    *step = 1.0;
    return m_nDivisions;
  }
  return range;
}

void CDrawGraph::PointRangeRect(int a, int b, RECT* out) const {
  *out = m_rcPlot;
  const int n = static_cast<int>(m_x.size());
  if (n == 0) return;
  const int lo = std::clamp(std::min(a, b), 0, n - 1);
  const int hi = std::clamp(std::max(a, b), 0, n - 1);
  out->left = std::clamp(static_cast<int>(m_x[lo]) - 1, m_rcPlot.left, m_rcPlot.right);
  out->right = std::clamp(static_cast<int>(m_x[hi]) + 1, m_rcPlot.left, m_rcPlot.right);
}

int CDrawGraph::ValueToY(float v, BOOL inverted) const {
  if (m_fMax <= m_fMin) return 0;
  const double height = m_rcPlot.bottom - m_rcPlot.top;
  // The half rounds away from zero on both sides of m_fMin, because the cast truncates: 50.6
  // becomes 51 and -50.6 becomes -51.
  const double d = height * (static_cast<double>(v) - m_fMin) / (static_cast<double>(m_fMax) - m_fMin) +
                   (v < m_fMin ? -0.5 : 0.5);
  // Converting a double outside int's range is undefined, so far-off values are limited first.
  const int di = static_cast<int>(std::clamp(d, -1e9, 1e9));
  return inverted ? m_rcPlot.top + di : m_rcPlot.bottom - di;
}

int CDrawGraph::MaxAbsDeviation(const int* values, int start, int end, int reference, int floor) {
  int64_t best = floor;
  // The difference is taken in 64 bits, since two ints of opposite sign can overflow; an empty
  // range returns floor.
  for (int i = start; i < end; ++i) best = std::max<int64_t>(best, std::llabs(int64_t(values[i]) - reference));
  return static_cast<int>(std::min<int64_t>(best, INT32_MAX));
}

bool CDrawGraph::ClipMisses(const RECT* clip) const {
  if (clip == nullptr) return false;
  CRect overlap;
  return !overlap.IntersectRect(&m_position, clip);
}

CRect CDrawGraph::LeftLabelArea() const { return CRect(m_position.left, m_position.top, m_rcPlot.left, m_position.bottom); }

int CDrawGraph::ClampRow(int y) const {
  // Rows on or beyond an edge move one pen width inside, so a line there does not cover the frame.
  if (y <= m_rcPlot.top) return m_rcPlot.top + m_nPenWidth;
  if (y >= m_rcPlot.bottom) return m_rcPlot.bottom - m_nPenWidth;
  return y;
}
