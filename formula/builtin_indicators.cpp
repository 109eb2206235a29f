/*
 * Computes three chart indicators bar by bar: averages of the volume, levels taken from the bars
 * before each bar, and a chain of bricks. Each Compute takes a half-open range [from, to), returns
 * at once when it does not fit the object's bar count, and writes into per-bar storage that must
 * already be long enough. The first two can start at any bar from the price bars alone, while the
 * bricks need those before from to be finished. Drawing and range methods work from the pane or
 * the stored results and calculate no indicator values. The makers at the end set each object's id
 * and pane mode.
 */
#include "formula/builtin_indicators.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "pages/support_resist_table.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "core/common_utils.h"
#include "core/sys_control.h"
#include "platform/afx/cstring.h"

// The macro makes objects through the default constructor. CTechAnalysisVolume has no constructor
// of its own, so one made this way still needs Init; the other two set themselves up.
IMPLEMENT_DYNCREATE(CTechAnalysisVolume, CTechAnalysisObj)
IMPLEMENT_DYNCREATE(CTechAnalysisMIKE, CTechAnalysisObj)
IMPLEMENT_DYNCREATE(CTechAnalysisTow, CTechAnalysisObj)

namespace {

constexpr uint32_t kVolumeTypeFlags = 18;
constexpr uint32_t kMikeTypeFlags = 32;
constexpr uint32_t kTowTypeFlags = 26;
constexpr int kMikeLines = 7;
constexpr int kTowLookback = 20;

constexpr int kVolumeBlock = 4096;

// A window sum of volumes as a double, exact while |sum| < 2^51, which windows of up to
// kBiasedWindowMax volumes keep: the integer lands in the mantissa of 2^52 + 2^51, so no conversion
// instruction (and its dependency on the register's previous contents) is needed.
constexpr int kBiasedWindowMax = 1 << 20;
double WindowSumToDouble(int64_t sum) {
  constexpr double kBias = 6755399441055744.0;  // 2^52 + 2^51
  // Between 2^52 and 2^53 neighbouring doubles are 1 apart, so adding sum to the bit pattern
  // raises the value by exactly sum: 300 gives kBias + 300, and the subtraction leaves 300.0. The
  // 2^51 part keeps negative sums in that range too.
  return std::bit_cast<double>(sum + std::bit_cast<int64_t>(kBias)) - kBias;
}

// The mean volume of the n bars up to each bar of [from, to); none before the n-th bar.
void AverageVolumes(const ST_KLine* pBars, int n, int from, int to, float* out) {
  // The first bar with a full window: n = 5 and from = 0 give 4, so bars 0 to 3 get TA_NO_VALUE.
  // It is never below n - 1, which keeps the sum from reading before bar 0. n must be at least 1.
  const int start = std::max(from, n - 1);
  for (int j = from; j < std::min(start, to); ++j) out[j] = TA_NO_VALUE;
  if (start >= to) return;
  // Volumes are integers: a running sum over the window is exact, whatever bar it starts from.
  int64_t sum = 0;
  // Sums only n - 1 volumes, because the loop adds bar j before it scales and then drops the
  // oldest bar, ready for j + 1.
  for (int k = start - n + 1; k < start; ++k) sum += pBars[k].volume;
  const double scale = 1.0 / n;
  const bool biased = n <= kBiasedWindowMax;
  for (int j = start; j < to; ++j) {
    sum += pBars[j].volume;
    out[j] = static_cast<float>((biased ? WindowSumToDouble(sum) : static_cast<double>(sum)) * scale);
    sum -= pBars[j - n + 1].volume;
  }
}

// Two averages in one pass over [from, to), each window already full at from.
void AverageVolumePair(const ST_KLine* pBars, int n1, int n2, int from, int to, float* out1, float* out2) {
  int64_t sum1 = 0, sum2 = 0;
  for (int k = from - n1 + 1; k < from; ++k) sum1 += pBars[k].volume;
  for (int k = from - n2 + 1; k < from; ++k) sum2 += pBars[k].volume;
  const double scale1 = 1.0 / n1, scale2 = 1.0 / n2;
  for (int j = from; j < to; ++j) {
    const int64_t v = pBars[j].volume;
    sum1 += v;
    sum2 += v;
    out1[j] = static_cast<float>(WindowSumToDouble(sum1) * scale1);
    out2[j] = static_cast<float>(WindowSumToDouble(sum2) * scale2);
    sum1 -= pBars[j - n1 + 1].volume;
    sum2 -= pBars[j - n2 + 1].volume;
  }
}

// A level as the table's integer: truncated, and held within the integers (2 x HH - LL need not be).
int TruncateLevel(float v) {
  // The negated comparison also catches NaN, which comes out as INT32_MIN.
  if (!(v > static_cast<float>(INT32_MIN))) return INT32_MIN;
  // INT32_MAX becomes 2147483648 as a float, so what reaches the cast is at most 2147483520, the
  // next float down, and fits.
  if (!(v < static_cast<float>(INT32_MAX))) return INT32_MAX;
  return static_cast<int>(v);
}

bool ValidBars(const CTechAnalysisObj& obj, const ST_KLine* pBars, int from, int to) {
  return pBars != nullptr && from >= 0 && from < to && to <= obj.m_nBarCount;
}

}  // namespace

void CTechAnalysisVolume::Init(BYTE paneMode, BYTE tick) {
  m_byPaneMode = paneMode;
  m_byTick = tick;
  m_dwTypeFlags = kVolumeTypeFlags;
  if (tick) {
    Setup("VOLTICK", 0, 0, 0);
  } else {
    // The averages are still set up and computed in this mode; the flag only makes Draw return at
    // once.
    if (paneMode & TA_PANE_BID_ASK_TICKS) m_dwTypeFlags = TA_DRAW_NOTHING;
    Setup("VOL", 2, 2, 0);
    m_params = {5, 10};
    SetCaptions();
  }
  m_fMin = 0.0f;
}

// Builds one string with an entry per average: {5, 10} gives 5PMA;10PMA;. m_colors must already
// hold m_nLineCount entries, which is why LoadParams calls this after its resizing.
void CTechAnalysisVolume::SetCaptions() {
  CString captions;
  for (int p : m_params) captions.AppendFormat("%dPMA;", p);
  SetLineNames(captions);
  for (int i = 0; i < m_nLineCount; ++i) m_colors[i] = GetSchemeColor(SCHEME_VOL_LINE_BASE + i);
}

void CTechAnalysisVolume::LoadParams(const char* periodKey) {
  int stored[VOL_PARAMS_MAX];
  int n = ReadParamList(m_szName, periodKey, stored, VOL_PARAMS_MAX);
  if (n <= 0) return;
  // A list such as 5, 0, 20 ends before its second value and leaves one average. Zeros further on
  // stay in the list, and Compute passes over them.
  if (stored[0] == 0) {
    n = 0;
  } else if (n >= 2 && stored[1] == 0) {
    n = 1;
  }
  // More averages than before need a new Setup. The name goes in as a copy, so the argument does
  // not point into the object being set up, and the bar count is read beforehand and handed back
  // through Resize.
  if (n > m_nParamCount) {
    int bars = m_nBarCount;
    char name[TA_NAME_SIZE];
    std::memcpy(name, m_szName, sizeof name);
    Setup(name, n, n, 0);
    m_params.assign(stored, stored + n);
    Resize(bars);
  } else {
    // With the same number or fewer, the arrays are trimmed in place; counts, parameters, lines
    // and colours must keep the same length.
    m_nParamCount = n;
    m_nLineCount = n;
    m_params.assign(stored, stored + n);
    m_lines.resize(n);
    m_colors.resize(n);
  }
  SetCaptions();
  SetPeriodKey(periodKey);
}

void CTechAnalysisVolume::Compute(const ST_KLine* pBars, int from, int to) {
  if (!ValidBars(*this, pBars, from, to)) return;
  const int lines = static_cast<int>(std::min(m_params.size(), m_lines.size()));
  auto usable = [&](int i) {
    return m_params[i] > 0 && m_params[i] <= kBiasedWindowMax && m_lines[i].size() >= static_cast<size_t>(to);
  };
  // Every average passes over a block of bars while it is still in the cache, and two averages
  // share one pass where both windows are full.
  for (int block = from; block < to; block += kVolumeBlock) {
    const int end = std::min(to, block + kVolumeBlock);
    int i = 0;
    // The first pair that does not qualify ends the pairing, and both its averages and all later
    // ones go through the single loop. An odd last average ends up there as well.
    for (; i + 1 < lines && usable(i) && usable(i + 1); i += 2) {
      const int n1 = m_params[i], n2 = m_params[i + 1];
      const int full = std::min(end, std::max({block, n1 - 1, n2 - 1}));
      AverageVolumes(pBars, n1, block, full, m_lines[i].data());
      AverageVolumes(pBars, n2, block, full, m_lines[i + 1].data());
      AverageVolumePair(pBars, n1, n2, full, end, m_lines[i].data(), m_lines[i + 1].data());
    }
    // Windows above kBiasedWindowMax are also served here, since AverageVolumes falls back to a
    // plain cast for them. A parameter of 0 or below, or a line that is too short, is skipped and
    // its values stay as they were.
    for (; i < lines; ++i) {
      if (m_params[i] > 0 && m_lines[i].size() >= static_cast<size_t>(to)) {
        AverageVolumes(pBars, m_params[i], block, end, m_lines[i].data());
      }
    }
  }
}

// A range that does not fit leaves the scale untouched, even with reset. Without reset the present
// maximum and minimum go on into KLineVolRange.
void CTechAnalysisVolume::ComputeRange(CTechGraph* pPane, int from, int to, BOOL reset) {
  if (m_nBarCount <= 0 || pPane == nullptr) {
    m_fMax = -FLT_MAX;
    m_fMin = 0.0f;
    return;
  }
  if (from >= to || from < 0 || to > m_nBarCount) return;
  if (reset) {
    m_fMax = -FLT_MAX;
    m_fMin = 0.0f;
  }
  m_fMax = KLineVolRange(pPane, from, to, m_fMax, &m_fMin);
}

void CTechAnalysisVolume::Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) {
  if (m_dwTypeFlags == TA_DRAW_NOTHING || pPane == nullptr) return;
  // The volume bars go down first, so whatever the base class draws lies over them.
  pPane->DrawVolumeBars(pDC, &rect, first, count, m_byTick);
  CTechAnalysisObj::Draw(pDC, rect, pPane, first, count);
}

CTechAnalysisMIKE::CTechAnalysisMIKE() {
  m_dwTypeFlags = kMikeTypeFlags;
  Setup("MIKE2", 1, kMikeLines, 0);
  m_params = {25};
  SetLineNames("MIKE2");
}

// Returns 0 when the bar has no levels to show, but 1 when only the table is absent. Before the
// first range or draw call m_pPane is null, which ends in that second case.
BOOL CTechAnalysisMIKE::DrawTitle(CDC* pDC, const RECT&, int bar, int divisor, int decimals) {
  if (bar < 0 || bar >= m_nBarCount || m_nLineCount < kMikeLines) return 0;
  TakeTable(m_pPane);
  if (m_pTable == nullptr) return 1;
  int levels[6];
  for (int i = 0; i < 6; ++i) levels[i] = TruncateLevel(m_lines[i][bar]);
  m_pTable->SetValues(levels, TruncateLevel(m_lines[6][bar]), TRUE, divisor, decimals, pDC);
  return 1;
}

// The table is borrowed from the pane: this object must not delete it, nor rely on a pointer left
// from an earlier call.
void CTechAnalysisMIKE::TakeTable(CTechGraph* pPane) {
  m_pPane = pPane;
  m_pTable = pPane != nullptr ? pPane->m_pSupportTable.get() : nullptr;
}

void CTechAnalysisMIKE::ComputeRange(CTechGraph* pPane, int, int, BOOL) { TakeTable(pPane); }

void CTechAnalysisMIKE::Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) {
  TakeTable(pPane);
  if (m_pTable == nullptr || count <= 0 || first < 0 || first + count > m_nBarCount) return;
  m_pTable->Draw(pDC, &rect);
}

// Scans the n bars before bar i again for every i, at a cost of n steps per bar, so the result
// does not depend on where the range starts. Bar i itself contributes only its close.
void CTechAnalysisMIKE::Compute(const ST_KLine* pBars, int from, int to) {
  if (!ValidBars(*this, pBars, from, to) || m_params.empty() || m_nLineCount < kMikeLines) return;
  for (int p : m_params) {
    if (p <= 0) return;
  }
  const int n = m_params[0];
  for (const auto& line : m_lines) {
    if (line.size() < static_cast<size_t>(to)) return;
  }
  for (int i = from; i < to; ++i) {
    // The first n bars have no full window and get 0 on every line, the close included, not
    // TA_NO_VALUE.
    if (i < n) {
      for (auto& line : m_lines) line[i] = 0.0f;
      continue;
    }
    int32_t hh = pBars[i - n].high;
    int32_t ll = pBars[i - n].low;
    int64_t sum = 0;  // three prices a bar over the window pass 32 bits
    for (int k = i - n; k < i; ++k) {
      hh = std::max(hh, pBars[k].high);
      ll = std::min(ll, pBars[k].low);
      sum += int64_t{pBars[k].high} + pBars[k].low + pBars[k].close;
    }
    const float t = static_cast<float>(static_cast<double>(sum) / n) * 0.33333334f;
    const float span = static_cast<float>(int64_t{hh} - ll);
    m_lines[0][i] = 2 * t - static_cast<float>(ll);
    m_lines[1][i] = t + span;
    // Doubled in 64 bits, because twice a 32-bit price can overflow.
    m_lines[2][i] = static_cast<float>(2 * int64_t{hh} - ll);
    m_lines[3][i] = 2 * t - static_cast<float>(hh);
    m_lines[4][i] = t - span;
    m_lines[5][i] = static_cast<float>(2 * int64_t{ll} - hh);
    m_lines[6][i] = static_cast<float>(pBars[i].close);
  }
}

// Has neither parameters nor lines; the results live in m_bricks.
CTechAnalysisTow::CTechAnalysisTow() {
  m_dwTypeFlags = kTowTypeFlags;
  Setup("Tow", 0, 0, 0);
  m_byOverlay = PRICE_STYLE_BY_INDICATOR;
}

void CTechAnalysisTow::LoadParams(const char*) {}

void CTechAnalysisTow::Resize(int n) {
  m_bricks.resize(std::max(n, 0), ST_TowBrick{});
  CTechAnalysisObj::Resize(n);
}

int CTechAnalysisTow::Lookback() { return kTowLookback; }

void CTechAnalysisTow::ComputeRange(CTechGraph*, int from, int to, BOOL reset) {
  if (m_nBarCount <= 0) {
    ResetRange();
    return;
  }
  if (from >= to || from < 0 || to > m_nBarCount || static_cast<size_t>(to) > m_bricks.size()) return;
  if (reset) ResetRange();
  for (int j = from; j < to; ++j) {
    m_fMax = std::max(m_fMax, static_cast<float>(m_bricks[j].top));
    m_fMin = std::min(m_fMin, static_cast<float>(m_bricks[j].bottom));
  }
}

// Each brick follows from the one at t - 1 and from the brick it is measured from, so bars go in
// ascending order. A close below the measured range gives a falling brick, one above it a rising
// brick, and one inside or on its edge keeps the direction.
void CTechAnalysisTow::Compute(const ST_KLine* pBars, int from, int to) {
  if (!ValidBars(*this, pBars, from, to) || static_cast<size_t>(to) > m_bricks.size()) return;
  for (int t = from; t < to; ++t) {
    const int32_t c = pBars[t].close;
    ST_TowBrick b{};
    if (t == 0) {
      const int32_t o = pBars[0].open;
      b.top = std::max(o, c);
      b.bottom = std::min(o, c);
      b.flags = o <= c ? TOW_NEW_RISING : 0;
      m_bricks[0] = b;
      continue;
    }
    const ST_TowBrick& p = m_bricks[t - 1];
    // reference holds a price when TOW_REF_PRICE is set and a bar index otherwise. A brick that
    // carries a price is itself the one to measure from, hence t - 1.
    const int ri = (p.flags & TOW_REF_PRICE) ? t - 1 : p.reference;
    if (ri < 0 || ri >= m_nBarCount) {
      WriteLog("CTechAnalysisTow TOW_Rev Error!");
      return;
    }
    const ST_TowBrick& r = m_bricks[ri];
    const bool pRising = p.flags & TOW_RISING;
    const bool rRising = r.flags & TOW_RISING;
    int32_t hi = r.top;
    int32_t lo = r.bottom;
    // The stored price replaces one edge: the lower limit of a rising brick, the upper limit of a
    // falling one.
    if (r.flags & TOW_REF_PRICE) {
      hi = rRising ? r.top : r.reference;
      lo = rRising ? r.reference : r.bottom;
    }
    if (c < lo) {
      b.top = pRising ? p.top : p.bottom;
      b.bottom = c;
      // Measured from a rising brick of 100 to 110 without a stored price, a close of 98 turns
      // down and keeps 100 as the price. The next bar has hi = 100 and lo = 98, so a close above
      // 100 already turns up again. Without a turn the brick refers to its own index.
      if (rRising) {
        b.reference = lo;
        b.flags = TOW_REF_PRICE;
      } else {
        b.reference = t;
      }
    } else if (c > hi) {
      b.flags = TOW_NEW_RISING;
      b.top = c;
      b.bottom = pRising ? p.top : p.bottom;
      // The mirror case: after that falling brick a close of 103 turns up and keeps 100, so the
      // next limits are 100 and 103.
      if (rRising) {
        b.reference = t;
      } else {
        b.reference = hi;
        b.flags |= TOW_REF_PRICE;
      }
    } else {
      b.flags = p.flags & ~(TOW_REF_PRICE | TOW_EXTENDED);
      // Passing the index on holds hi and lo still for as long as closes stay between them; only
      // the brick's own span moves.
      b.reference = (p.flags & TOW_REF_PRICE) ? t - 1 : p.reference;
      if (c > p.top) {
        b.top = c;
        b.bottom = (p.flags & TOW_NEW_RISING) ? p.top : p.bottom;
        b.flags |= TOW_EXTENDED;
      } else if (c < p.bottom) {
        b.top = (p.flags & TOW_NEW_RISING) == TOW_NEW_RISING ? p.top : p.bottom;
        b.bottom = c;
      } else if (p.flags & TOW_EXTENDED) {
        // The close lies within the previous brick and moves one edge. From 90 to 100 with a close
        // of 95, an extended brick becomes 95 to 100; any other becomes 90 to 95 and is marked
        // extended.
        b.top = p.top;
        b.bottom = c;
      } else {
        b.top = c;
        b.bottom = p.bottom;
        b.flags |= TOW_EXTENDED;
      }
    }
    m_bricks[t] = b;
  }
}

// The bricks are passed as a bare pointer without a length, so the range is checked against
// m_bricks as well as the bar count.
void CTechAnalysisTow::Draw(CDC* pDC, const RECT& rect, CTechGraph* pPane, int first, int count) {
  if (pPane == nullptr || count <= 0 || first < 0 || first + count > m_nBarCount ||
      static_cast<size_t>(first + count) > m_bricks.size()) {
    return;
  }
  pPane->DrawTowBricks(pDC, &rect, first, count, m_bricks.data());
}

namespace {

// Nothing here keeps the new object, so the caller has to take charge of it.
CTechAnalysisObj* MakeVolTick(BYTE paneMode) {
  auto* obj = new CTechAnalysisVolume;
  obj->Init(paneMode, 1);
  obj->m_nId = TA_ID_VOLTICK;
  return obj;
}

CTechAnalysisObj* MakeMike(BYTE paneMode) {
  auto* obj = new CTechAnalysisMIKE;
  obj->m_nId = TA_ID_MIKE;
  obj->m_byPaneMode = paneMode;
  return obj;
}

CTechAnalysisObj* MakeTow(BYTE paneMode) {
  auto* obj = new CTechAnalysisTow;
  obj->m_nId = TA_ID_TOW;
  obj->m_byPaneMode = paneMode;
  return obj;
}

// VOLTICK is created by name only and TOW by id only; MIKE2 either way.
const ST_TechObjMaker kBuiltinMakers[] = {
    {"VOLTICK", -1, MakeVolTick},
    {"MIKE2", TA_ID_MIKE, MakeMike},
    {nullptr, TA_ID_TOW, MakeTow},
};

}  // namespace

void InstallBuiltinIndicators() {
  // The table has static storage, so its address stays valid after the call, and std::size follows
  // when rows are added.
  InstallTechObjMakers(kBuiltinMakers, static_cast<int>(std::size(kBuiltinMakers)));
}
