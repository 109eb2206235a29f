// The chart pane's drawing routines for price bars, volumes, series, marks, texts, icons and bricks,
// and the range functions over its bars.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "pages/axis_text.h"
#include "pages/dc_scope.h"
#include "platform/ui/icon.h"
#include "res/resource.h"

namespace {

constexpr uint32_t kBackground = 1;
constexpr uint32_t kTickNeutral = 17;
constexpr uint32_t kTagText = 21;
constexpr uint32_t kRise = 55;
constexpr uint32_t kFall = 56;
constexpr uint32_t kPositive = 57;
constexpr uint32_t kNegative = 64;
constexpr uint32_t kOpenInterest = 66;
constexpr COLORREF kBlue = 0xFF0000;

bool Valid(float v) { return v < FLT_MAX; }

bool ColumnTouches(const RECT* clip, int x, int half) {
  return clip == nullptr || (x + half >= clip->left && x - half < clip->right);
}

bool InClip(const RECT* clip, int x) { return clip == nullptr || (x >= clip->left && x < clip->right); }

bool MissesPlot(const RECT* clip, const CRect& plot) {
  if (clip == nullptr) return false;
  CRect overlap;
  return !overlap.IntersectRect(&plot, clip);
}

// Four floats folded side by side, and the masks their comparisons give.
using FloatLanes = float __attribute__((vector_size(16)));
using MaskLanes = int32_t __attribute__((vector_size(16)));

// Folds n values into lo and hi, four lanes at a time; false when one of them is no value
// (FLT_MAX or NaN), which the lanes' comparisons would pass over.
bool FoldExtremes(const float* values, int n, float& lo, float& hi) {
  FloatLanes low = {lo, lo, lo, lo}, high = {hi, hi, hi, hi};
  const FloatLanes none = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  MaskLanes valid = {-1, -1, -1, -1};
  int k = 0;
  // Two sets of lanes, so that each comparison waits on the one two loads before it.
  FloatLanes low2 = low, high2 = high;
  MaskLanes valid2 = valid;
  for (; k + 8 <= n; k += 8) {
    FloatLanes v, w;
    std::memcpy(&v, values + k, sizeof v);
    std::memcpy(&w, values + k + 4, sizeof w);
    low = v < low ? v : low;
    high = v > high ? v : high;
    valid &= v < none;
    low2 = w < low2 ? w : low2;
    high2 = w > high2 ? w : high2;
    valid2 &= w < none;
  }
  low = low2 < low ? low2 : low;
  high = high2 > high ? high2 : high;
  valid &= valid2;
  for (; k + 4 <= n; k += 4) {
    FloatLanes v;
    std::memcpy(&v, values + k, sizeof v);
    low = v < low ? v : low;
    high = v > high ? v : high;
    valid &= v < none;
  }
  bool bad = (valid[0] & valid[1] & valid[2] & valid[3]) == 0;
  for (; k < n; ++k) {
    const float w = values[k];
    low[0] = w < low[0] ? w : low[0];
    high[0] = w > high[0] ? w : high[0];
    bad |= !(w < FLT_MAX);
  }
  // Folded in registers: the lanes as floats of their own, not read back through memory.
  const float low01 = low[1] < low[0] ? low[1] : low[0], low23 = low[3] < low[2] ? low[3] : low[2];
  const float high01 = high[0] < high[1] ? high[1] : high[0], high23 = high[2] < high[3] ? high[3] : high[2];
  lo = low23 < low01 ? low23 : low01;
  hi = high01 < high23 ? high23 : high01;
  return !bad;
}

float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

int CTechGraph::ContractDivisor() const {
  return m_pChart != nullptr && m_pChart->m_nPriceDivisor > 0 ? m_pChart->m_nPriceDivisor : 1;
}

void CTechGraph::SeriesRange(CTechAnalysisObj* ind, float* max, float* min) const {
  if (ind == nullptr) {
    *max = m_fOIMax;
    *min = m_fOIMin;
  } else if (ind == m_pSecondAxis) {
    *max = m_fRightMax;
    *min = m_fRightMin;
  } else if (ind->m_byOwnScale) {
    *max = ind->m_fMax;
    *min = ind->m_fMin;
    if (m_bMarginOn && *max >= *min && *max != -FLT_MAX) {
      const float margin = (*max - *min) * m_byMarginPercent * 0.01f;
      *max += margin;
      *min -= margin;
    }
  } else {
    *max = m_fMax;
    *min = m_fMin;
  }
}

namespace {

// The sticks of one pixel column, each a span through the column's base row, walked back to front:
// a span adds only the rows no later span covers, so the painted pixels are those of drawing every
// stick in order. Of one sign, a stick's span reaches the further the further its row lies from the
// base, so a stick whose value lies between later ones of its sign adds nothing and is not mapped.
class StickColumn {
 public:
  StickColumn(int x, std::vector<RECT>& first, std::vector<RECT>& other) : x_(x), first_(first), other_(other) {}
  // False when the stick of value v, of the positive class or not, can add no row.
  bool MayAdd(float v, bool positive) {
    Range& r = positive ? positive_ : negative_;
    if (v >= r.lo && v <= r.hi) return false;
    r.lo = std::min(r.lo, v);
    r.hi = std::max(r.hi, v);
    return true;
  }
  void Add(int lo, int hi, bool second) {
    if (hi < lo) return;
    std::vector<RECT>& out = second ? other_ : first_;
    if (coveredHi_ < coveredLo_) {
      out.push_back(RECT{x_, lo, x_ + 1, hi + 1});
      coveredLo_ = lo;
      coveredHi_ = hi;
      return;
    }
    if (lo < coveredLo_) out.push_back(RECT{x_, lo, x_ + 1, coveredLo_});
    if (hi > coveredHi_) out.push_back(RECT{x_, coveredHi_ + 1, x_ + 1, hi + 1});
    coveredLo_ = std::min(coveredLo_, lo);
    coveredHi_ = std::max(coveredHi_, hi);
  }

 private:
  struct Range {
    float lo = FLT_MAX, hi = -FLT_MAX;
  };
  int x_;
  std::vector<RECT>& first_;
  std::vector<RECT>& other_;
  int coveredLo_ = 0, coveredHi_ = -1;
  Range positive_, negative_;
};

// The one-pixel candles of one colour in one pixel column: their spans, joined while they meet, and
// the prices whose rows they are known to cover (every one between the lowest and the highest).
// Rows follow prices in order, so a price between two covered ones has its row between theirs: a
// bar whose four prices lie inside adds no pixel, and a whole bar (open and close inside its low and
// high) reaching past one side adds only the rows past that side. Those rows are mapped once, when
// the column ends or a bar needs them: the covered prices' extreme rows paint what each extension
// would have painted.
template <class Row>
class CandleColumn {
 public:
  CandleColumn(std::vector<RECT>& out, const Row& row) : out_(out), row_(row) {}
  void Start(int x) {
    Flush();
    x_ = x;
    coveredLo_ = INT32_MAX;
    coveredHi_ = INT32_MIN;
  }
  // Paints bar b; ordered: rows never step back as prices rise.
  void Take(const ST_KLine& b, bool ordered) {
    const int32_t lowest = std::min(std::min(b.low, b.high), std::min(b.open, b.close));
    const int32_t highest = std::max(std::max(b.low, b.high), std::max(b.open, b.close));
    if (ordered && lowest >= coveredLo_ && highest <= coveredHi_) return;
    Extend(b, ordered);
  }
  // Paints the prices from low to high as a whole bar does, rows ordered.
  void TakeRange(int32_t low, int32_t high) {
    if (low >= coveredLo_ && high <= coveredHi_) return;
    Extend(ST_KLine{0, low, high, low, low, 0, 0}, true);
  }
  void Flush() {
    MapCovered();
    if (open_) out_.push_back(RECT{x_, top_, x_ + 1, bottom_ + 1});
    open_ = false;
  }

 private:
  // A bar whose prices the covered ones may not hold.
  void Extend(const ST_KLine& b, bool ordered) {
    const bool whole = b.low <= b.high && std::min(b.open, b.close) >= b.low && std::max(b.open, b.close) <= b.high;
    if (ordered && whole && coveredLo_ <= coveredHi_) {
      const bool lowIn = b.low >= coveredLo_ && b.low <= coveredHi_;
      const bool highIn = b.high >= coveredLo_ && b.high <= coveredHi_;
      if (lowIn) {
        coveredHi_ = b.high;
        topUnmapped_ = true;
        return;
      }
      if (highIn) {
        coveredLo_ = b.low;
        bottomUnmapped_ = true;
        return;
      }
    }
    MapCovered();
    const int yHigh = row_(b.high), yLow = row_(b.low);
    if (whole && ordered) {
      // Its wick holds its body.
      Add(yHigh, yLow);
      if (coveredLo_ > coveredHi_ || (b.low < coveredLo_ && b.high > coveredHi_)) {
        rowsTop_ = yHigh;
        rowsBottom_ = yLow;
      } else if (yHigh <= rowsBottom_ + 1 && yLow + 1 >= rowsTop_) {
        rowsTop_ = std::min(rowsTop_, yHigh);
        rowsBottom_ = std::max(rowsBottom_, yLow);
      } else {
        return;
      }
      coveredLo_ = std::min(coveredLo_, b.low);
      coveredHi_ = std::max(coveredHi_, b.high);
      return;
    }
    // The wick's line leaves its end pixel out, also when a damaged bar's low lies above its high.
    if (yHigh <= yLow) Add(yHigh, yLow);
    else Add(yLow + 2, yHigh);
    const int yOpen = row_(b.open), yClose = row_(b.close);
    Add(std::min(yOpen, yClose), std::max(yOpen, yClose));
  }
  // The rows the covered prices grew to since they were last mapped.
  void MapCovered() {
    if (topUnmapped_) {
      const int y = row_(coveredHi_);
      if (y < rowsTop_) {
        Add(y, rowsTop_ - 1);
        rowsTop_ = y;
      }
      topUnmapped_ = false;
    }
    if (bottomUnmapped_) {
      const int y = row_(coveredLo_);
      if (y > rowsBottom_) {
        Add(rowsBottom_ + 1, y);
        rowsBottom_ = y;
      }
      bottomUnmapped_ = false;
    }
  }
  void Add(int top, int bottom) {
    if (bottom < top) return;
    if (open_ && top <= bottom_ + 1 && bottom + 1 >= top_) {
      top_ = std::min(top_, top);
      bottom_ = std::max(bottom_, bottom);
      return;
    }
    if (open_) out_.push_back(RECT{x_, top_, x_ + 1, bottom_ + 1});
    open_ = true;
    top_ = top;
    bottom_ = bottom;
  }

  std::vector<RECT>& out_;
  const Row& row_;
  int x_ = 0;
  bool open_ = false;
  int top_ = 0, bottom_ = -1;
  // The covered prices, none while coveredLo_ > coveredHi_, and the rows painted from rowsTop_ to
  // rowsBottom_ that hold theirs, but for the covered prices' extremes not yet mapped.
  int32_t coveredLo_ = INT32_MAX, coveredHi_ = INT32_MIN;
  int rowsTop_ = 0, rowsBottom_ = -1;
  bool topUnmapped_ = false, bottomUnmapped_ = false;
};

// The end of the pixel column that bar i begins.
int ColumnEnd(const std::vector<float>& xs, int i, int n) {
  const int x = static_cast<int>(xs[static_cast<size_t>(i)]);
  int end = i + 1;
  while (end < n && static_cast<int>(xs[static_cast<size_t>(end)]) == x) ++end;
  return end;
}

}  // namespace

int CTechGraph::ColumnEndAt(int start, int n, int x) {
  if (!m_bColumnEndsMade) {
    m_bColumnEndsMade = true;
    m_columnEnds.clear();
    const int from = m_x.empty() ? -1 : static_cast<int>(m_x.front()), to = m_x.empty() ? -1 : static_cast<int>(m_x.back());
    if (from >= 0 && to >= from && to - from < (1 << 16)) {
      m_nColumnEndsFrom = from;
      m_columnEnds.resize(static_cast<size_t>(to - from + 1));
      const int size = static_cast<int>(m_x.size());
      // A column mostly holds as many bars as the one before: each search starts where such a
      // column would end, reading a few of the bars' x.
      int i = 0, length = 1;
      for (int c = from; c <= to; ++c) {
        const float next = static_cast<float>(c + 1);
        int end = std::min(i + length, size);
        while (end > i && !(m_x[static_cast<size_t>(end - 1)] < next)) --end;
        while (end < size && m_x[static_cast<size_t>(end)] < next) ++end;
        m_columnEnds[static_cast<size_t>(c - from)] = end;
        length = std::max(1, end - i);
        i = end;
      }
    }
  }
  const int c = x - m_nColumnEndsFrom;
  if (x < 0 || c < 0 || c >= static_cast<int>(m_columnEnds.size())) {
    const float next = static_cast<float>(x + 1);
    int end = start;
    while (end < n && m_x[static_cast<size_t>(end)] < next) ++end;
    return end;
  }
  // The columns ascend: the bars past x's column are those from its end on.
  return std::min(n, std::max(start, m_columnEnds[static_cast<size_t>(c)]));
}

int CTechGraph::ColumnEndOf(int i, int n) {
  const int x = static_cast<int>(m_x[static_cast<size_t>(i)]);
  return x >= 0 ? ColumnEndAt(i + 1, n, x) : ColumnEnd(m_x, i, n);
}

void CTechGraph::DrawPriceBars(CDC* pDC, const RECT* clip, int first, int count, BYTE style, bool candles,
                               const BYTE* conditions, COLORREF conditionColour) {
  if (!(m_fMax > m_fMin) || first < 0 || first + count > m_nBarCount || m_pBars == nullptr) return;
  if (m_pChart != nullptr && m_pChart->m_byKind == CHART_KIND_TICK) return;
  if ((style & BARS_RIGHT_AXIS) && !(m_fRightMax > m_fRightMin)) return;
  if (MissesPlot(clip, m_rcPlot)) return;
  COLORREF rise = GetSchemeColor(kRise), fall = GetSchemeColor(kFall);
  if ((style == 0 && (m_byKindFlags & PANE_EXPERT_2)) || (style & BARS_BLUE)) rise = fall = kBlue;
  if (style & BARS_RIGHT_AXIS) {
    rise = DimColour(rise);
    fall = DimColour(fall);
  }
  const COLORREF background = GetSchemeColor(kBackground);
  short divisor = static_cast<short>(ContractDivisor());
  const ST_KLine* barData = m_pBars;
  if (const int leg = m_pChart != nullptr ? m_pChart->LegIndex(style & BARS_LEG_MASK) : -1; leg >= 0) {
    barData = m_pChart->m_pLegBars[leg];
    if (barData == nullptr || first + count > m_pChart->m_nLegBarCount[leg]) return;
    divisor = static_cast<short>(m_pChart->m_nLegDivisor[leg] > 0 ? m_pChart->m_nLegDivisor[leg] : 1);
  }
  const BYTE mapStyle = style & BARS_RIGHT_AXIS;
  // PriceToY with the pane's fields read once for all the bars: the same arithmetic, the same rows.
  const bool divide = m_bFormulaPane && divisor != 0;
  const float axisMax = mapStyle ? m_fRightMax : m_fMax, axisMin = mapStyle ? m_fRightMin : m_fMin;
  const int top = m_rcPlot.top, bottom = m_rcPlot.bottom, penWidth = m_nPenWidth;
  const bool inverted = m_bInverted;
  const RowScale rows(bottom - top, axisMax, axisMin);
  auto row = [=](int32_t price) {
    float value = static_cast<float>(price);
    if (divide) value /= divisor;
    if (!(axisMax > axisMin)) return bottom - penWidth;
    const double d = rows.Quotient(static_cast<double>(value)) + 0.5;
    const int di = static_cast<int>(std::clamp(d, -1e9, 1e9));
    const int y = inverted ? top + di : bottom - di;
    if (y <= top) return top + penWidth;
    if (y >= bottom) return bottom - penWidth;
    return y;
  };
  DCScope scope(pDC);
  CPen risePen(PS_SOLID, 1, conditions ? conditionColour : rise);
  CPen fallPen(PS_SOLID, 1, conditions ? conditionColour : fall);
  CBrush fallBrush(conditions ? conditionColour : fall), backBrush(background);
  const int n = std::min(count, static_cast<int>(m_x.size()));
  if (candles && m_nBodyWidth == 1 && !m_bInverted) {
    // One pixel wide, a candle paints spans of its column: the wick and the body; the falling spans
    // are painted over the rising ones. Zoomed out, most bars of a column add no pixel there, and
    // are passed over unmapped (CandleColumn).
    m_spanScratch.clear();
    m_spanScratch2.clear();
    CandleColumn<decltype(row)> columns[2] = {{m_spanScratch, row}, {m_spanScratch2, row}};
    // The cover needs rows that never step back as prices rise: the plot's edge rows may not.
    const bool ordered = m_nPenWidth >= 0 && m_nPenWidth <= 1;
    auto take = [&](int from, int to) {
      for (int k = from; k < to; ++k) {
        if (conditions != nullptr && conditions[k] == 0) continue;
        const ST_KLine& b = barData[first + k];
        columns[b.close < b.open ? 1 : 0].Take(b, ordered);
      }
    };
    // A column paints the union of its bars' pixels, whatever their order: the whole blocks of bars
    // inside it go in as a bar or two of each colour, over the union of their ranges, where the bars
    // of the colour are whole. Only columns of four bars and more may hold a whole block.
    constexpr int kBlock = BarBlocks::kBlock;
    const int firstBlock = (first + kBlock - 1) / kBlock, endBlock = (first + n) / kBlock;
    const BarBlocks::Block* blocks = nullptr;
    if (ordered && conditions == nullptr && barData == m_pBars && m_fBarSpacing * kBlock <= 2 && endBlock > firstBlock)
      blocks = m_barBlocks.Blocks(m_pBars, firstBlock, endBlock);
    for (int i = 0; i < n;) {
      const int end = ColumnEndOf(i, n);
      const int x = static_cast<int>(m_x[static_cast<size_t>(i)]);
      if (ColumnTouches(clip, x, 1)) {
        columns[0].Start(x);
        columns[1].Start(x);
        const int from = blocks != nullptr ? (first + i + kBlock - 1) / kBlock : 0;
        const int to = blocks != nullptr ? (first + end) / kBlock : 0;
        if (to > from) {
          take(i, from * kBlock - first);
          for (int k = from; k < to; ++k) {
            const BarBlocks::Block& block = blocks[k - firstBlock];
            for (int c = 0; c < 2; ++c) {
              if (block.single & (1 << c)) {
                for (int j = k * kBlock; j < (k + 1) * kBlock; ++j) {
                  const ST_KLine& b = barData[j];
                  if ((b.close < b.open ? 1 : 0) == c) columns[c].Take(b, ordered);
                }
              } else {
                for (const BarBlocks::Range& r : block.joined[c]) {
                  if (r.low > r.high) break;
                  columns[c].TakeRange(r.low, r.high);
                }
              }
            }
          }
          take(to * kBlock - first, end);
        } else {
          take(i, end);
        }
      }
      i = end;
    }
    columns[0].Flush();
    columns[1].Flush();
    if (!m_spanScratch.empty()) {
      pDC->FillSolidRects(m_spanScratch.data(), static_cast<int>(m_spanScratch.size()), conditions ? conditionColour : rise);
    }
    if (!m_spanScratch2.empty()) {
      pDC->FillSolidRects(m_spanScratch2.data(), static_cast<int>(m_spanScratch2.size()), conditions ? conditionColour : fall);
    }
    return;
  }
  // Rising bars first, then falling ones: bars never overlap, and each pass keeps its pen.
  for (const bool fallingPass : {false, true}) {
    pDC->SelectObject(fallingPass ? &fallPen : &risePen);
    pDC->SelectObject(fallingPass ? &fallBrush : &backBrush);
    for (int i = 0; i < n; ++i) {
      if (conditions != nullptr && conditions[i] == 0) continue;
      const ST_KLine& b = barData[first + i];
      if ((b.close < b.open) != fallingPass) continue;
      const int x = static_cast<int>(m_x[i]);
      if (!ColumnTouches(clip, x, m_nBodyWidth)) continue;
      const int left = x - m_nBodyWidth / 2, right = left + m_nBodyWidth;
      const int yHigh = row(b.high), yLow = row(b.low), yOpen = row(b.open), yClose = row(b.close);
      pDC->MoveTo(x, yHigh);
      pDC->LineTo(x, yLow + 1);
      if (candles) {
        pDC->Rectangle(left, std::min(yOpen, yClose), right, std::max(yOpen, yClose) + 1);
      } else {
        pDC->MoveTo(left, yOpen);
        pDC->LineTo(x, yOpen);
        pDC->MoveTo(x, yClose);
        pDC->LineTo(right, yClose + 1);
      }
    }
  }
}

void CTechGraph::DrawCandles(CDC* pDC, const RECT* clip, int first, int count, BYTE style) {
  DrawPriceBars(pDC, clip, first, count, style, true, nullptr, 0);
}

void CTechGraph::DrawOHLCBars(CDC* pDC, const RECT* clip, int first, int count, BYTE style) {
  DrawPriceBars(pDC, clip, first, count, style, false, nullptr, 0);
}

void CTechGraph::DrawCondCandles(CDC* pDC, const RECT* clip, const BYTE* conditions, int count, COLORREF colour,
                                 BYTE style) {
  if (conditions != nullptr) DrawPriceBars(pDC, clip, m_nFirstBar, count, style, true, conditions, colour);
}

void CTechGraph::DrawCondBars(CDC* pDC, const RECT* clip, const BYTE* conditions, int count, COLORREF colour,
                              BYTE style) {
  if (conditions != nullptr) DrawPriceBars(pDC, clip, m_nFirstBar, count, style, false, conditions, colour);
}

void CTechGraph::DrawVolumeBars(CDC* pDC, const RECT* clip, int first, int count, BOOL tickMode) {
  if (!(m_fMax > m_fMin) || first < 0 || first + count > m_nBarCount || m_pBars == nullptr) return;
  if (MissesPlot(clip, m_rcPlot)) return;
  DCScope scope(pDC);
  CPen rise(PS_SOLID, 1, GetSchemeColor(kRise)), fall(PS_SOLID, 1, GetSchemeColor(kFall));
  CPen neutral(PS_SOLID, 1, GetSchemeColor(kTickNeutral));
  CBrush fallBrush(GetSchemeColor(kFall));
  const int n = std::min(count, static_cast<int>(m_x.size()));
  const int yBase = PriceToY(m_fMin, 0, 0) + 1;
  const ST_TickRec* ticks = m_pChart != nullptr ? m_pChart->m_pTicks : nullptr;
  if (tickMode) {
    for (int i = 0; i < n; ++i) {
      const int x = static_cast<int>(m_x[i]);
      if (!ColumnTouches(clip, x, m_nBodyWidth)) continue;
      const char side = ticks != nullptr ? ticks[first + i].direction : '-';
      pDC->SelectObject(side == 'S' ? &rise : side == 'B' ? &fall : &neutral);
      pDC->MoveTo(x, PriceToY(static_cast<float>(m_pBars[first + i].volume), 0, 0));
      pDC->LineTo(x, yBase);
    }
  } else {
    for (const bool fallingPass : {false, true}) {
      pDC->SelectObject(fallingPass ? &fall : &rise);
      if (fallingPass) {
        pDC->SelectObject(&fallBrush);
      } else {
        pDC->SelectStockObject(NULL_BRUSH);
      }
      for (int i = 0; i < n; ++i) {
        const ST_KLine& b = m_pBars[first + i];
        if ((b.close < b.open) != fallingPass) continue;
        const int x = static_cast<int>(m_x[i]);
        if (!ColumnTouches(clip, x, m_nBodyWidth)) continue;
        pDC->Rectangle(x - m_nBodyWidth / 2, PriceToY(static_cast<float>(b.volume), 0, 0), x + m_nBodyWidth / 2 + 1, yBase);
      }
    }
  }
  if (m_pChart == nullptr || m_pChart->m_byChartFlags != CHART_FLAGS_OPEN_INTEREST) return;
  m_oiScratch.resize(n);
  for (int i = 0; i < n; ++i) m_oiScratch[i] = static_cast<float>(m_pBars[first + i].extra);
  m_fOIMin = FLT_MAX;
  m_fOIMax = FloatSeriesMax(m_oiScratch.data(), 0, n, -FLT_MAX, &m_fOIMin);
  DrawLineAuto(pDC, clip, nullptr, 1, GetSchemeColor(kOpenInterest), m_oiScratch.data(), n);
}

void CTechGraph::DrawOILabels(CDC* pDC, float min, float max, COLORREF colour) {
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  if (m_pTitleFont != nullptr) pDC->SelectObject(m_pTitleFont);
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  const int h = tm.tmHeight > 0 ? tm.tmHeight : 12;
  pDC->SetTextColor(colour);
  const CRect area = LeftLabelArea();
  char text[64];
  snprintf(text, sizeof text, "%.0lf", static_cast<double>(min));
  CRect low(area.left, m_rcPlot.bottom + 2 - h, area.right, m_rcPlot.bottom + 2);
  pDC->DrawText(text, -1, &low, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP);
  snprintf(text, sizeof text, "%.0lf", static_cast<double>(max));
  CRect high(area.left, m_rcPlot.top + h / 2, area.right, m_rcPlot.top + h / 2 + h);
  pDC->DrawText(text, -1, &high, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP);
}

void CTechGraph::DrawVolStick(CDC* pDC, const RECT* clip, const float* series, int first, int count) {
  if (!(m_fMax > m_fMin) || m_pBars == nullptr || first < 0 || first + count > m_nBarCount) return;
  if (MissesPlot(clip, m_rcPlot)) return;
  DCScope scope(pDC);
  CPen rise(PS_SOLID, 1, GetSchemeColor(kRise)), fall(PS_SOLID, 1, GetSchemeColor(kFall));
  CBrush fallBrush(GetSchemeColor(kFall));
  const RowScale rows = RowsOf(m_fMax, m_fMin);
  const int zero = SeriesToY(0, rows);
  const int n = std::min(count, static_cast<int>(m_x.size()));
  if (m_nBodyWidth == 1) {
    // One pixel wide, each stick is a column span through the zero row. The columns are walked
    // back to front; only the few sticks that add rows read their bar's rise or fall.
    m_spanScratch.clear();
    m_spanScratch2.clear();
    // Rows follow values in order: a stick of a sign adds no row when a later one of that sign
    // reaches as far from zero.
    const bool ordered = m_nPenWidth >= 0 && m_nPenWidth <= 1;
    for (int i = 0; i < n;) {
      const int end = ColumnEndOf(i, n);
      const int x = static_cast<int>(m_x[static_cast<size_t>(i)]);
      if (ColumnTouches(clip, x, 1)) {
        // The few sticks that add rows read their bars, a column's width apart: the next column's
        // bars are asked for while this one is walked.
        const ST_KLine* next = m_pBars + first + end;
        for (int k = 0, ahead = std::min(end - i, n - end); k < ahead; k += 2) __builtin_prefetch(next + k);
        StickColumn column(x, m_spanScratch, m_spanScratch2);
        float highest = -FLT_MAX, lowest = FLT_MAX;
        for (int k = end - 1; k >= i; --k) {
          const float v = series[k];
          if (ordered && (v >= 0 ? v <= highest : v >= lowest)) continue;
          if (!Valid(v) || !column.MayAdd(v, v >= 0)) continue;
          if (v >= 0) highest = v;
          else lowest = v;
          const int y = SeriesToY(v, rows);
          const bool falling = m_pBars[first + k].close < m_pBars[first + k].open;
          column.Add(std::min(y, zero), std::max(y, zero), falling);
        }
      }
      i = end;
    }
    pDC->FillSolidRects(m_spanScratch.data(), static_cast<int>(m_spanScratch.size()), GetSchemeColor(kRise));
    pDC->FillSolidRects(m_spanScratch2.data(), static_cast<int>(m_spanScratch2.size()), GetSchemeColor(kFall));
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (!Valid(series[i])) continue;
    const int x = static_cast<int>(m_x[i]);
    if (!ColumnTouches(clip, x, m_nBodyWidth)) continue;
    const int y = SeriesToY(series[i], rows);
    const int left = x - m_nBodyWidth / 2;
    const int top = std::min(y, zero), bottom = std::max(y, zero) + 1;
    // A stick wholly above or below the clip leaves it untouched: a title strip's repaint draws only
    // the few that reach into it.
    if (clip != nullptr && (bottom <= clip->top || top >= clip->bottom)) continue;
    const bool falling = m_pBars[first + i].close < m_pBars[first + i].open;
    pDC->SelectObject(falling ? &fall : &rise);
    if (falling) {
      pDC->SelectObject(&fallBrush);
    } else {
      pDC->SelectStockObject(NULL_BRUSH);
    }
    pDC->Rectangle(left, top, left + m_nBodyWidth, bottom);
  }
}

void CTechGraph::DrawLevelLines(CDC* pDC, const float* values, int count, COLORREF colour) {
  if (!(m_fMax > m_fMin)) return;
  for (int i = 0; i < count; ++i) {
    if (!Valid(values[i])) continue;
    DrawDottedHLine(pDC, colour, m_rcPlot.left + 2, SeriesToY(values[i], m_fMax, m_fMin), m_rcPlot.right - 1, 3);
  }
}

void CTechGraph::DrawStick(CDC* pDC, const RECT* clip, CTechAnalysisObj* ind, int width, COLORREF up, COLORREF down,
                           const float* series, float base, int count) {
  float max, min;
  SeriesRange(ind, &max, &min);
  if (!(max > min) || MissesPlot(clip, m_rcPlot)) return;
  DCScope scope(pDC);
  CPen upPen(PS_SOLID, std::max(width, 1), up), downPen(PS_SOLID, std::max(width, 1), down);
  const RowScale rows = RowsOf(max, min);
  const int baseY = SeriesToY(base, rows);
  const int n = std::min(count, static_cast<int>(m_x.size()));
  if (width <= 1 && m_nBodyWidth == 1 && !m_bInverted) {
    // Each stick's line runs from the base row towards its value and leaves its end pixel out: a
    // column span through the base row.
    m_spanScratch.clear();
    m_spanScratch2.clear();
    for (int i = 0; i < n;) {
      const int columnEnd = ColumnEndOf(i, n);
      const int x = static_cast<int>(m_x[static_cast<size_t>(i)]);
      if (ColumnTouches(clip, x, width) && base == 0) {
        // On a zero base the rows above it belong to positive sticks only and those below to
        // negative ones: the column paints the furthest stick of each sign, and its base row in
        // the colour of the last stick that reaches it.
        float highest = 0, lowest = 0;
        for (int k = i; k < columnEnd; ++k) {
          const float v = series[k];
          if (!Valid(v)) continue;
          highest = v > highest ? v : highest;
          lowest = v < lowest ? v : lowest;
        }
        int baseOwner = 0;  // 1 up, -1 down
        for (int k = columnEnd - 1; k >= i && baseOwner == 0; --k) {
          const float v = series[k];
          if (!Valid(v) || v == 0) continue;
          if (v < 0 || SeriesToY(v, rows) < baseY) baseOwner = v < 0 ? -1 : 1;
        }
        if (highest > 0) {
          const int top = SeriesToY(highest, rows) + 1, bottom = baseOwner > 0 ? baseY : baseY - 1;
          if (top <= bottom) m_spanScratch.push_back(RECT{x, top, x + 1, bottom + 1});
        }
        if (lowest < 0) {
          const int top = baseOwner < 0 ? baseY : baseY + 1, bottom = SeriesToY(lowest, rows);
          if (top <= bottom) m_spanScratch2.push_back(RECT{x, top, x + 1, bottom + 1});
        }
      } else if (ColumnTouches(clip, x, width)) {
        StickColumn column(x, m_spanScratch, m_spanScratch2);
        for (int k = columnEnd - 1; k >= i; --k) {
          const float v = series[k];
          if (!Valid(v) || v == 0 || !column.MayAdd(v, v > 0)) continue;
          const int y = SeriesToY(v, rows);
          const int end = v > 0 ? y : y + 1;
          const int lo = end < baseY ? end + 1 : baseY, hi = end < baseY ? baseY : end - 1;
          column.Add(lo, hi, v <= 0);
        }
      }
      i = columnEnd;
    }
    pDC->FillSolidRects(m_spanScratch.data(), static_cast<int>(m_spanScratch.size()), up);
    pDC->FillSolidRects(m_spanScratch2.data(), static_cast<int>(m_spanScratch2.size()), down);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const float v = series[i];
    if (!Valid(v) || v == 0) continue;
    const int x = static_cast<int>(m_x[i]);
    if (!ColumnTouches(clip, x, width)) continue;
    const int y = SeriesToY(v, rows);
    pDC->SelectObject(v > 0 ? &upPen : &downPen);
    pDC->MoveTo(x, baseY);
    pDC->LineTo(x, v > 0 ? y : y + 1);
  }
}

void CTechGraph::DrawLineAuto(CDC* pDC, const RECT* clip, CTechAnalysisObj* ind, int width, COLORREF colour,
                              const float* series, int count) {
  float max, min;
  SeriesRange(ind, &max, &min);
  DrawLine(pDC, clip, width, colour, series, count, max, min);
}

void CTechGraph::DrawLine(CDC* pDC, const RECT* clip, int width, COLORREF colour, const float* series, int count,
                          float max, float min) {
  if (!(max > min) || series == nullptr || MissesPlot(clip, m_rcPlot)) return;
  DCScope scope(pDC);
  const RowScale rows = RowsOf(max, min);
  CPen pen(width < 1 ? PS_DOT : PS_SOLID, std::max(width, 1), colour);
  pDC->SelectObject(&pen);
  // A multi-day trend in centred mode breaks its line where each day begins.
  const int dayLength = IsCentredMode() && m_pChart->m_pSession->tradingMinutes > 0 ? m_pChart->m_pSession->tradingMinutes : 0;
  const int n = std::min(count, static_cast<int>(m_x.size()));
  // Each run of joined points is one polyline ending in its last point's pixel; the segments
  // leave that one pixel out.
  // Zoomed out, many points share a pixel column: a solid line keeps of them the first, the lowest,
  // the highest and the last, which paint the same pixels as the whole walk between them.
  const bool collapse = width >= 1;
  const bool ordered = m_nPenWidth >= 0 && m_nPenWidth <= 1;  // rows that never step back as values rise
  size_t columnStart = SIZE_MAX;
  int columnLow = 0, columnHigh = 0;
  m_runScratch.clear();
  // One pixel wide and copied as it stands, a run's pixels in a column are one span: the rows of the
  // column's points, and of the segments from the column before and to the column after, each of
  // which paints the first half of its steps in its own column and the rest in the next one. Runs of
  // such columns go in as spans, filled at the end (one colour throughout); at any other step the
  // run goes on as points for Polyline. Only bars at most a pixel apart make spans worth their fills.
  const bool spans = width == 1 && m_fBarSpacing <= 1 && pDC->GetMapMode() == MM_TEXT && pDC->GetROP2() == R2_COPYPEN;
  m_lineSpans.clear();
  bool spanOpen = false;
  RECT span{};       // the open column's rows so far
  int spanLast = 0;  // the row of its last point, where the segment to the next column starts
  auto closeSpan = [&]() {
    if (spanOpen) m_lineSpans.push_back(span);
    spanOpen = false;
  };
  auto endRun = [&]() {
    closeSpan();
    if (m_runScratch.size() >= 2) pDC->Polyline(m_runScratch.data(), static_cast<int>(m_runScratch.size()));
    if (!m_runScratch.empty() && m_runLastInside) pDC->SetPixel(m_runScratch.back().x, m_runScratch.back().y, colour);
    m_runScratch.clear();
    columnStart = SIZE_MAX;
  };
  auto push = [&](POINT p) {
    if (collapse && columnStart != SIZE_MAX && m_runScratch[columnStart].x == p.x) {
      columnLow = std::min<int>(columnLow, p.y);
      columnHigh = std::max<int>(columnHigh, p.y);
      m_runScratch.resize(columnStart + 1);
      for (int y : {columnLow, columnHigh, static_cast<int>(p.y)}) {
        if (m_runScratch.back().y != y) m_runScratch.push_back(POINT{p.x, y});
      }
      return;
    }
    columnStart = m_runScratch.size();
    columnLow = columnHigh = p.y;
    m_runScratch.push_back(p);
  };
  // A run that enters the clip starts at the point before: that segment crosses the clip's edge,
  // as one between two points on either side of a narrow clip does.
  bool havePrevious = false;
  POINT previous{};
  auto breaksAt = [&](int i) { return dayLength > 0 && (m_nFirstBar + i) % dayLength == 0; };
  // The points after the first of a column that joins them all matter only as the column's
  // lowest, highest and last: the column's walk visits only those, and the scale is monotonic,
  // so the lowest and highest values give the column's extreme rows.
  auto visit = [&](int x, float v) {
    closeSpan();
    const POINT p = {x, SeriesToY(v, rows)};
    const bool inside = InClip(clip, p.x);
    const bool crosses = havePrevious && clip != nullptr && std::min(previous.x, p.x) < clip->right &&
                         std::max(previous.x, p.x) >= clip->left;
    const POINT before = previous;
    const bool joined = havePrevious;
    previous = p;
    havePrevious = true;
    if (m_runScratch.empty()) {
      if (!inside && !crosses) return;
      if (joined) push(before);
    }
    push(p);
    m_runLastInside = inside;
    if (!inside) endRun();
  };
  // The columns ascend: a clip's walk starts at the last point left of it, which only becomes
  // the point before, and ends at the first point right of it, after which nothing crosses it.
  int from = 0;
  if (clip != nullptr) {
    const auto left = std::lower_bound(m_x.begin(), m_x.begin() + n, clip->left,
                                       [](float x, LONG edge) { return static_cast<int>(x) < edge; });
    from = std::max(0, static_cast<int>(left - m_x.begin()) - 1);
  }
  // A clip that holds every column (a whole pane's paint) leaves every point inside.
  const bool allInside = clip == nullptr || (n > 0 && static_cast<int>(m_x.front()) >= clip->left &&
                                             static_cast<int>(m_x[static_cast<size_t>(n - 1)]) < clip->right);
  for (int i = from; i < n; ++i) {
    const float v = series[i];
    if (!Valid(v) || breaksAt(i)) {
      endRun();
      havePrevious = false;
    }
    if (!Valid(v)) continue;
    const int x = static_cast<int>(m_x[i]);
    if (collapse && dayLength == 0 && x >= 0) {
      // The column's bars end at the first whose x reaches the next pixel; with every value valid
      // the walk needs only their first, lowest, highest and last.
      const int end = ColumnEndAt(i + 1, n, x);
      float lo = v, hi = v;
      if (FoldExtremes(series + i + 1, end - i - 1, lo, hi)) {
        const float last = series[end - 1];
        const bool several = end - i > 1;
        i = end - 1;
        if (allInside) {
          // With every point inside the run goes on: the column's points are what the walk would
          // leave, its first point, then its extreme rows and its last.
          // A column's first or last value is often its lowest or highest: each value is mapped once.
          // Rows follow values in order, so when the extremes share a row the ends lie on it too.
          const int yA = SeriesToY(lo, rows);
          const int yB = hi == lo ? yA : SeriesToY(hi, rows);
          const bool oneRow = yA == yB && ordered;
          const POINT first = {x, oneRow || v == lo ? yA : v == hi ? yB : SeriesToY(v, rows)};
          const int yLast = oneRow || last == lo ? yA : last == hi ? yB : SeriesToY(last, rows);
          if (spans && m_runScratch.empty()) {
            const int yFirst = first.y;
            RECT own{x, std::min(std::min(yFirst, yLast), std::min(yA, yB)), x + 1,
                     std::max(std::max(yFirst, yLast), std::max(yA, yB)) + 1};
            if (spanOpen && previous.x + 1 == x) {
              // The segment from the open column's last point has |d| steps, one row each; the
              // first (|d| + 1) / 2 of them, and at least its starting pixel, stay in that column.
              const int d = first.y - spanLast, steps = std::abs(d), sign = d > 0 ? 1 : -1;
              const int here = std::max(1, (steps + 1) / 2);
              const int turn = spanLast + sign * (here - 1);
              span.top = std::min<LONG>(span.top, std::min(spanLast, turn));
              span.bottom = std::max<LONG>(span.bottom, std::max(spanLast, turn) + 1);
              if (here < steps) {
                const int enter = spanLast + sign * here, reach = spanLast + sign * (steps - 1);
                own.top = std::min<LONG>(own.top, std::min(enter, reach));
                own.bottom = std::max<LONG>(own.bottom, std::max(enter, reach) + 1);
              }
              closeSpan();
            } else if (spanOpen) {
              closeSpan();
              m_runScratch.push_back(previous);
            }
            if (m_runScratch.empty()) {
              span = own;
              spanOpen = true;
              spanLast = yLast;
              previous = POINT{x, yLast};
              havePrevious = true;
              m_runLastInside = true;
              continue;
            }
          }
          columnStart = m_runScratch.size();
          m_runScratch.push_back(first);
          columnLow = std::min(yA, yB);
          columnHigh = std::max(yA, yB);
          for (int y : {columnLow, columnHigh, yLast}) {
            if (m_runScratch.back().y != y) m_runScratch.push_back(POINT{x, y});
          }
          previous = POINT{x, yLast};
          havePrevious = true;
          m_runLastInside = true;
          continue;
        }
        visit(x, v);
        if (x >= clip->right) break;
        if (several) {
          visit(x, lo);
          visit(x, hi);
          visit(x, last);
        }
        continue;
      }
    }
    visit(x, v);
    if (clip != nullptr && x >= clip->right) break;
    if (!collapse) continue;
    int lowest = i, highest = i, j = i + 1;
    for (; j < n && static_cast<int>(m_x[j]) == x && Valid(series[j]) && !breaksAt(j); ++j) {
      if (series[j] < series[lowest]) lowest = j;
      if (series[j] > series[highest]) highest = j;
    }
    const int last = j - 1;
    const int earlier = std::min(lowest, highest), later = std::max(lowest, highest);
    if (earlier != i && earlier != last) visit(x, series[earlier]);
    if (later != earlier && later != i && later != last) visit(x, series[later]);
    if (last != i) visit(x, series[last]);
    i = last;
  }
  endRun();
  if (!m_lineSpans.empty()) pDC->FillSolidRects(m_lineSpans.data(), static_cast<int>(m_lineSpans.size()), colour);
}

void CTechGraph::DrawMarks(CDC* pDC, const RECT* clip, CTechAnalysisObj* ind, int width, const float* series,
                           int count, const BYTE* conditions, int style, COLORREF colour) {
  float max, min;
  SeriesRange(ind, &max, &min);
  if (!(max > min) || MissesPlot(clip, m_rcPlot)) return;
  DCScope scope(pDC);
  CPen plain(PS_SOLID, std::max(width, 1), colour);
  CPen yes(PS_SOLID, std::max(width, 1), GetSchemeColor(kPositive)), no(PS_SOLID, std::max(width, 1), GetSchemeColor(kNegative));
  pDC->SelectStockObject(NULL_BRUSH);
  const int half = static_cast<int>(m_fBarSpacing / 2);
  const int n = std::min(count, static_cast<int>(m_x.size()));
  bool started = false;
  for (int i = 0; i < n; ++i) {
    const float v = series[i];
    if (!Valid(v)) continue;
    CPen* pen = conditions == nullptr ? &plain : conditions[i] ? &yes : &no;
    pDC->SelectObject(pen);
    const int x = static_cast<int>(m_x[i]);
    const int y = SeriesToY(v, max, min);
    const bool inside = InClip(clip, x);
    switch (style) {
      case 3:
        if (!inside) break;
        pDC->MoveTo(x - half + 1, y - half);
        pDC->LineTo(x + half + 1, y + half + 1);
        pDC->MoveTo(x - half + 1, y + half);
        pDC->LineTo(x + half + 1, y - half - 1);
        break;
      case 4:
        if (inside) pDC->Ellipse(x - half, y - half, x + half + 1, y + half + 1);
        break;
      case 5:
        if (inside) pDC->SetPixel(x, y, pen->m_crColor);
        break;
      default:
        if (!inside) break;
        if (started) {
          pDC->LineTo(x, y);
        } else {
          pDC->MoveTo(x, y);
        }
        started = true;
        break;
    }
  }
}

void CTechGraph::DrawBottomSticks(CDC* pDC, const RECT* clip, int, COLORREF, const float* series, float max,
                                  float min, int count, int first) {
  if (!(max > min) || m_pBars == nullptr || first < 0 || first + count > m_nBarCount) return;
  if (MissesPlot(clip, m_rcPlot)) return;
  DCScope scope(pDC);
  CPen rise(PS_SOLID, 1, GetSchemeColor(kRise)), fall(PS_SOLID, 1, GetSchemeColor(kFall));
  CPen* pen = &rise;
  const int foot = m_bInverted ? m_rcPlot.top + m_nPenWidth : m_rcPlot.bottom - m_nPenWidth;
  const int n = std::min(count, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      const int32_t now = m_pBars[first + i].close, before = m_pBars[first + i - 1].close;
      if (now != before) pen = now > before ? &rise : &fall;
    }
    const float v = series[i];
    if (!Valid(v) || v == min) continue;
    const int x = static_cast<int>(m_x[i]);
    if (!ColumnTouches(clip, x, 1)) continue;
    pDC->SelectObject(pen);
    pDC->MoveTo(x, foot);
    pDC->LineTo(x, SeriesToY(v, max, min));
  }
}

void CTechGraph::DrawSignalArrows(CDC* pDC, const RECT* clip, const BYTE* conditions, int count, int flags,
                                  BYTE style) {
  if (conditions == nullptr || m_pBars == nullptr || !(m_fMax > m_fMin) || MissesPlot(clip, m_rcPlot)) return;
  const bool down = flags & ARROW_DOWN;
  const COLORREF colour = GetSchemeColor(down ? kFall : kRise);
  DCScope scope(pDC);
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush((flags & ARROW_HOLLOW) ? GetSchemeColor(kBackground) : colour);
  pDC->SelectObject(&pen);
  pDC->SelectObject(&brush);
  const int b = m_fBarSpacing > 8 ? static_cast<int>(m_fBarSpacing / 2) : 4;
  const short divisor = static_cast<short>(ContractDivisor());
  const int n = std::min({count, static_cast<int>(m_x.size()), m_nBarCount - m_nFirstBar});
  for (int i = 0; i < n; ++i) {
    if (!conditions[i]) continue;
    const ST_KLine& bar = m_pBars[m_nFirstBar + i];
    const int x = static_cast<int>(m_x[i]);
    const int s = down ? 1 : -1;  // rows grow towards the shaft
    const int y = PriceToY(static_cast<float>(down ? bar.high : bar.low), divisor, style & BARS_RIGHT_AXIS);
    const POINT p[7] = {{x, y - 2 * s},
                        {x + b, y - (b + 2) * s},
                        {x + b / 2, y - (b + 2) * s},
                        {x + b / 2, y - (2 * b + 2) * s},
                        {x - b / 2, y - (2 * b + 2) * s},
                        {x - b / 2, y - (b + 2) * s},
                        {x - b, y - (b + 2) * s}};
    if (flags & ARROW_OUTLINE) {
      pDC->MoveTo(p[0]);
      pDC->LineTo(p[1]);
      pDC->LineTo(p[6]);
      pDC->LineTo(p[0]);
      pDC->Rectangle(p[4].x, std::min(p[4].y, p[5].y), p[3].x + 1, std::max(p[4].y, p[5].y) + 1);
    } else {
      pDC->Polygon(p, 7);
    }
  }
}

CRect CTechGraph::PlaceTag(CDC* pDC, int x, int y, const char* text, BOOL arrow, int halfHeight) {
  const int offset = static_cast<int>((m_fBarSpacing + 1) / 2);
  char line[160];
  snprintf(line, sizeof line, "%s%s", arrow ? "←" : "", text);
  CSize size = pDC->GetTextExtent(line, static_cast<int>(strlen(line)));
  int left = x + offset;
  if (left + size.cx > m_rcPlot.right) {
    snprintf(line, sizeof line, "%s%s", text, arrow ? "→" : "");
    size = pDC->GetTextExtent(line, static_cast<int>(strlen(line)));
    left = x - offset - size.cx;
  }
  int top = y - halfHeight;
  if (y + halfHeight <= m_rcPlot.bottom) ++top;
  pDC->TextOut(left, top, line, static_cast<int>(strlen(line)));
  return CRect(left, top, left + size.cx, top + size.cy);
}

void CTechGraph::DrawTextAt(CDC* pDC, int first, int count, const ST_DrawRec9* recs, const char* text, BOOL arrow,
                            COLORREF colour) {
  if (recs == nullptr || text == nullptr || first < 0) return;
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  if (CFont* font = GetSchemeFont(kTagText)) pDC->SelectObject(font);
  pDC->SetTextColor(colour == CLR_INVALID ? GetSchemeColor(kTagText) : colour);
  const int half = pDC->GetTextExtent(text, static_cast<int>(strlen(text))).cy / 2;
  const int n = std::min(count, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    const ST_DrawRec9& r = recs[first + i];
    if (!r.flag || !Valid(r.value)) continue;
    PlaceTag(pDC, static_cast<int>(m_x[i]), PriceToY(r.value, 0, 0), text, arrow, half);
  }
}

CRect CTechGraph::DrawPriceTag(CDC* pDC, int bar, float value, const char* text, BOOL arrow) {
  const int x = GetBarX(bar);
  if (x < 0 || text == nullptr) return CRect();
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  if (CFont* font = GetSchemeFont(kTagText)) pDC->SelectObject(font);
  pDC->SetTextColor(GetSchemeColor(kTagText));
  const int half = pDC->GetTextExtent(text, static_cast<int>(strlen(text))).cy / 2;
  return PlaceTag(pDC, x, PriceToY(value, static_cast<short>(ContractDivisor()), 0), text, arrow, half);
}

CTechGraph::ST_PriceTags CTechGraph::FindHighLowTags(int first, int count) const {
  ST_PriceTags tags;
  if (m_nPane != 0 || m_pBars == nullptr || first < 0 || first + count > m_nBarCount || count <= 0) return tags;
  if (m_pChart != nullptr && m_pChart->m_byKind == CHART_KIND_TICK) return tags;
  const BarBlocks::Extremes e = m_barBlocks.Fold(m_pBars, first, first + count);
  if (e.high == e.low) return tags;
  if (e.highCount == 1) {
    tags.highBar = e.highBar;
    tags.high = e.high;
  }
  if (e.lowCount == 1) {
    tags.lowBar = e.lowBar;
    tags.low = e.low;
  }
  return tags;
}

void CTechGraph::DrawHighLowTags(CDC* pDC, int first, int count, const RECT* clip) {
  const ST_PriceTags tags = FindHighLowTags(first, count);
  const short divisor = static_cast<short>(ContractDivisor());
  auto pointOf = [&](int bar, int32_t price) {
    return bar >= 0 ? CPoint(GetBarX(bar), PriceToY(static_cast<float>(price), divisor, 0)) : CPoint(-1, -1);
  };
  const CPoint points[2] = {pointOf(tags.highBar, tags.high), pointOf(tags.lowBar, tags.low)};
  CRect meets;
  if (clip != nullptr && tags == m_shownTags && points[0] == m_tagPoints[0] && points[1] == m_tagPoints[1] &&
      !meets.IntersectRect(&m_rcShownTags, clip)) {
    return;
  }
  m_shownTags = tags;
  m_tagPoints[0] = points[0];
  m_tagPoints[1] = points[1];
  m_rcShownTags.SetRectEmpty();
  char format[16], text[64];
  AxisFormat(format, sizeof format, m_pChart != nullptr ? m_pChart->m_nDecimals : 0, false);
  if (tags.highBar >= 0) {
    AxisText(text, sizeof text, format, tags.high, divisor);
    m_rcShownTags |= DrawPriceTag(pDC, tags.highBar, static_cast<float>(tags.high), text, TRUE);
  }
  if (tags.lowBar >= 0) {
    AxisText(text, sizeof text, format, tags.low, divisor);
    m_rcShownTags |= DrawPriceTag(pDC, tags.lowBar, static_cast<float>(tags.low), text, TRUE);
  }
}

void CTechGraph::DrawIcons(CDC* pDC, int first, int count, const ST_DrawRec9* recs, int icon) {
  static constexpr UINT kIcons[] = {IDI_RISE_MARK, IDI_FALL_MARK, IDI_FORMULA_ICON3, IDI_FORMULA_ICON4};
  if (icon < 1 || icon > 4 || recs == nullptr || first < 0) return;
  HICON h = LoadIconResource(kIcons[icon - 1]);
  if (h == nullptr) return;
  const int n = std::min(count, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    const ST_DrawRec9& r = recs[first + i];
    if (r.flag && Valid(r.value)) pDC->DrawIcon(static_cast<int>(m_x[i]) - 4, PriceToY(r.value, 0, 0), h);
  }
}

void CTechGraph::DrawStickLine(CDC* pDC, COLORREF colour, int first, int count, const ST_DrawRec9* recs, int width,
                               int empty) {
  if (recs == nullptr || first < 0) return;
  DCScope scope(pDC);
  CPen pen(empty < 0 ? PS_DOT : PS_SOLID, 1, colour);
  CBrush brush(empty != 0 ? GetSchemeColor(kBackground) : colour);
  pDC->SelectObject(&pen);
  pDC->SelectObject(&brush);
  const int half = std::max(width / 2, 1);
  const int n = std::min(count, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    const ST_DrawRec9& r = recs[first + i];
    const float second = FloatOf(r.extra);
    if (!r.flag || !Valid(r.value) || !Valid(second)) continue;
    const int x = static_cast<int>(m_x[i]);
    const int y1 = PriceToY(r.value, 0, 0), y2 = PriceToY(second, 0, 0);
    pDC->Rectangle(x - half, std::min(y1, y2), x + half, std::max(y1, y2) + 1);
  }
}

void CTechGraph::DrawPartLine(CDC* pDC, int first, int count, const ST_DrawRec9* recs, int width) {
  if (recs == nullptr || first < 0) return;
  DCScope scope(pDC);
  const int n = std::min(count, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    const ST_DrawRec9& r = recs[first + i];
    if (!r.flag || !Valid(r.value)) continue;
    const COLORREF colour = r.extra;
    CPen pen(width < 1 ? PS_DOT : PS_SOLID, std::max(width, 1), colour);
    pDC->SelectObject(&pen);
    const int x = static_cast<int>(m_x[i]);
    const int y = PriceToY(r.value, 0, 0);
    if (i > 0 && recs[first + i - 1].flag && Valid(recs[first + i - 1].value)) {
      pDC->MoveTo(static_cast<int>(m_x[i] - m_fBarSpacing), PriceToY(recs[first + i - 1].value, 0, 0));
      pDC->LineTo(x, y);
    }
    pDC->SetPixel(x, y, colour);
  }
}

void CTechGraph::DrawTowBricks(CDC* pDC, const RECT* clip, int first, int count, const ST_TowBrick* bricks) {
  if (bricks == nullptr || first < 0 || !(m_fMax > m_fMin) || MissesPlot(clip, m_rcPlot)) return;
  DCScope scope(pDC);
  CPen rise(PS_SOLID, 1, GetSchemeColor(kRise)), fall(PS_SOLID, 1, GetSchemeColor(kFall));
  CBrush fallBrush(GetSchemeColor(kFall));
  const short divisor = static_cast<short>(ContractDivisor());
  auto box = [&](int left, int right, int32_t upper, int32_t lower, bool filled) {
    pDC->SelectObject(filled ? &fall : &rise);
    if (filled) {
      pDC->SelectObject(&fallBrush);
    } else {
      pDC->SelectStockObject(NULL_BRUSH);
    }
    const int yTop = PriceToY(static_cast<float>(upper), divisor, 0);
    const int yBottom = PriceToY(static_cast<float>(lower), divisor, 0);
    pDC->Rectangle(left, std::min(yTop, yBottom), right, std::max(yTop, yBottom) + 1);
  };
  const int n = std::min(count, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    const ST_TowBrick& t = bricks[first + i];
    if (t.top == 0 && t.bottom == 0) continue;
    const int x = static_cast<int>(m_x[i]);
    if (!ColumnTouches(clip, x, m_nBodyWidth)) continue;
    const int left = x - m_nBodyWidth / 2, right = left + m_nBodyWidth;
    const bool turn = t.flags & TOW_REF_PRICE;
    if (t.flags & TOW_RISING) {
      if (turn) {
        box(left, right, t.reference, t.bottom, true);
        box(left, right, t.top, t.reference, false);
      } else {
        box(left, right, t.top, t.bottom, false);
      }
    } else if (turn) {
      box(left, right, t.top, t.reference, false);
      box(left, right, t.reference, t.bottom, true);
    } else {
      box(left, right, t.top, t.bottom, true);
    }
  }
}

float KLineVolRange(const CTechGraph* pane, int start, int end, float initialMax, float* min) {
  float max = initialMax;
  if (pane->m_pBars == nullptr) return max;
  start = std::max(start, 0);
  end = std::min(end, pane->m_nBarCount);
  for (int i = start; i < end; ++i) {
    const float v = static_cast<float>(pane->m_pBars[i].volume);
    max = std::max(max, v);
    *min = std::min(*min, v);
  }
  return max;
}

namespace {

// blocks, when given, are kept of bars.
float PriceRange(const ST_KLine* bars, int count, int divisor, int start, int end, float initialMax, float* min,
                 BarBlocks* blocks) {
  start = std::max(start, 0);
  end = std::min(end, count);
  if (bars == nullptr || start >= end) return -FLT_MAX;
  if (divisor <= 0) divisor = 1;
  BarBlocks::Extremes e;
  if (blocks != nullptr)
    e = blocks->Fold(bars, start, end);
  else
    BarBlocks::FoldEach(bars, start, end, e);
  *min = std::min(*min, static_cast<float>(e.low) / divisor);
  return std::max(initialMax, static_cast<float>(e.high) / divisor);
}

}  // namespace

float KLinePriceRange(const CTechGraph* pane, int start, int end, float initialMax, float* min) {
  return PriceRange(pane->m_pBars, pane->m_nBarCount, pane->m_pChart != nullptr ? pane->m_pChart->m_nPriceDivisor : 1,
                    start, end, initialMax, min, &pane->m_barBlocks);
}

float KLinePriceRangeLeg(const CTechGraph* pane, int start, int end, float initialMax, float* min, int leg) {
  const CTechTu* chart = pane->m_pChart;
  const int i = chart != nullptr ? chart->LegIndex(leg) : -1;
  if (i < 0) return KLinePriceRange(pane, start, end, initialMax, min);
  return PriceRange(chart->m_pLegBars[i], chart->m_nLegBarCount[i], chart->m_nLegDivisor[i], start, end, initialMax, min,
                    nullptr);
}
