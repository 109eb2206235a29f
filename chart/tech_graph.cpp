/*
 * Turns a window of the chart's bars into pane geometry: which bars are shown, at which x each one
 * stands, and which value range maps to the plot's rows. Bars enter through Setup or SetBars,
 * which size the indicators before computing them and then take the range over the visible window.
 * LayoutAxes must have run before bar positions are asked for, and scrolling takes the range again
 * because it depends on the window. The indicator list owns its objects; the second-axis and leg
 * pointers are aliases into it and have to be cleared or moved whenever an indicator leaves or is
 * replaced.
 */
#include "chart/tech_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "pages/support_resist_table.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"

IMPLEMENT_DYNAMIC(CTechGraph, CDrawGraph)

int g_nCompLeg = 0;

namespace {

// How far right of a trend's last minute its sticks and pens may reach, past the bar's own width.
constexpr int kTrendColumnReach = 8;

constexpr const char kTickVolumeName[] = "VOLTICK";

// A range of one value counts as valid, so max may equal min; a maximum of -FLT_MAX is the mark of
// a range that no bar has touched yet.
bool ValidRange(float max, float min) { return max >= min && max != -FLT_MAX; }

// "A.", "B." or "C." in front of a formula name chooses the comparison leg.
int LegOfName(const char* name) {
  // The order of the tests matters: name[1] is read only once name[0] is known not to be the
  // terminator, so an empty name is never read past its end. "B.MA" gives leg 1, "MA" gives -1.
  if (name == nullptr || name[0] == 0 || name[1] != '.') return -1;
  if (name[0] >= 'A' && name[0] <= 'C') return name[0] - 'A';
  return -1;
}

// Returns a pointer into the same string, so it is valid only as long as the name passed in.
const char* NameWithoutLeg(const char* name) { return LegOfName(name) >= 0 ? name + 2 : name; }

}  // namespace

bool IsExpertKind(BYTE kind) { return kind == 1 || kind == 2 || kind == 6; }

COLORREF DimColour(COLORREF c) {
  if (c == 0x0000FF) return 0x00005F;
  if (c == 0x00FF00) return 0x005F00;
  // Only the blue byte loses 0x80, and it stops at 0 rather than borrowing into the next byte.
  const COLORREF blue = (c >> 16) & 0xFF;
  // COLORREF keeps blue in its third byte: 0xC08040 becomes 0x408040, while 0x408040 has too
  // little blue to lose and becomes 0x008040.
  return (c & 0xFF00FFFF) | ((blue > 0x80 ? blue - 0x80 : 0) << 16);
}

CTechGraph::CTechGraph(CBasePageView* view, CTechTu* chart, int pane, const RECT& position, const RECT& margins,
                       const char* entryName, BYTE chartFlags, const ST_ChartIndEntry* saved)
    : CDrawGraph(position, margins, TRUE) {
  Init(view, chart, pane, chartFlags);
  const int leg = LegOfName(entryName);
  // Set before the indicator is created, because a formula binds to this leg at creation. A name
  // without a prefix leaves the leg chosen earlier in force.
  if (leg >= 0) g_nCompLeg = leg;
  CTechAnalysisObj* ind = CreateIndicatorByName(NameWithoutLeg(entryName));
  if (ind != nullptr && saved != nullptr && ind->IsFormula()) ind->ApplySavedParams(*saved);
  // The name may have produced no indicator; AddFirst accepts null and the pane then starts out
  // empty.
  AddFirst(ind);
}

CTechGraph::CTechGraph(CBasePageView* view, CTechTu* chart, int pane, const RECT& position, const RECT& margins,
                       int id, BYTE chartFlags)
    : CDrawGraph(position, margins, TRUE) {
  Init(view, chart, pane, chartFlags);
  AddFirst(CreateIndicatorById(id, chartFlags));
}

// Has to run before the first indicator is created and added: creation by name reads m_byFlags,
// and the first range calculation reads the chart and the margin settings. Pane 0 alone gets a
// margin, 10 percent of the range above and below.
void CTechGraph::Init(CBasePageView* view, CTechTu* chart, int pane, BYTE chartFlags) {
  m_pView = view;
  m_pChart = chart;
  m_nPane = static_cast<short>(pane);
  m_nDivisions = 5;
  m_bMarginOn = pane == 0;
  m_byMarginPercent = pane == 0 ? 10 : 0;
  m_pTitleFont = GetSchemeFont(22);
  m_byKind = PANE_KIND_DRAWINGS;
  m_byFlags = chartFlags;
  // Asked only after m_pChart is set, since the answer comes from the chart. The top margin of
  // pane 0 goes to zero, so the plot rectangle has to be computed again.
  if (IsMultiDayTrend()) {
    m_bDivisionsFixed = TRUE;
    if (pane == 0) {
      m_rcMargins.top = 0;
      ComputePlotRect();
    }
  }
}

void CTechGraph::AddFirst(CTechAnalysisObj* ind) {
  if (ind == nullptr) return;
  AddIndicator(ind, FALSE);
  // A layout entry naming MIKE gives the pane its levels table as the menu's choice does.
  if (ind->m_nId == TA_ID_MIKE) MakeSupportTable();
  UpdateRange(FALSE, nullptr, -1);
}

CTechGraph::~CTechGraph() {
  SaveDrawings();
  // Both globals may point at any pane of the program, so they are cleared only when they point at
  // this one; left alone they would dangle after the pane is gone.
  if (g_pSelectedDrawing == this) g_pSelectedDrawing = nullptr;
  if (g_pToolPane == this) g_pToolPane = nullptr;
  DeleteAllIndicators();
}

// The list stores bare pointers, so the objects are deleted one by one before it is emptied. The
// second axis and the legs point at objects of the same list: they are reset here and must not be
// deleted again.
void CTechGraph::DeleteAllIndicators() {
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) delete static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
  m_indicators.RemoveAll();
  m_pSecondAxis = nullptr;
  std::fill(std::begin(m_pLegs), std::end(m_pLegs), nullptr);
  m_pSupportTable.reset();
}

bool CTechGraph::IsMultiDayTrend() const { return m_pChart != nullptr && m_pChart->m_nDaysWanted > 0; }

bool CTechGraph::IsCentredMode() const {
  return m_pChart != nullptr && m_pChart->m_pSession != nullptr && m_bCentred && IsMultiDayTrend();
}

CTechAnalysisObj* CTechGraph::FirstIndicator() const {
  return m_indicators.IsEmpty() ? nullptr : static_cast<CTechAnalysisObj*>(m_indicators.GetHead());
}

// With 100 slots and 250 bars, a window starting at bar 200 shows 50 bars. A window that starts
// past the last bar would give a negative count, which becomes 0.
int CTechGraph::VisibleBars() const { return std::max(0, std::min(m_nVisible, m_nBarCount - m_nFirstBar)); }

BOOL CTechGraph::MoveTo(const RECT* rect, CBasePageView* view) {
  // The base class goes first because the table's place is cut from m_rcPlot.
  CDrawGraph::MoveTo(rect, view);
  PlaceSupportTable();
  return TRUE;
}

void CTechGraph::MakeSupportTable() {
  m_pSupportTable = std::make_unique<CSupportResistTable>(m_rcPlot);
  PlaceSupportTable();
  // With the flag off, PriceToY no longer divides what it is given and SetAxisFormat uses the
  // divisor and decimals of its caller.
  m_bFormulaPane = 0;
}

void CTechGraph::PlaceSupportTable() {
  if (m_pSupportTable == nullptr) return;
  CRect r(m_rcPlot);
  r.DeflateRect(10, 0, 10, 2);
  m_pSupportTable->m_position = r;
}

// The low byte of flags selects the question: 215 asks only whether the point is in the plot, 0
// finds nothing, and 18 looks up a bar even when the point is outside the plot vertically or to
// the right.
int CTechGraph::HitTest(int x, int y, CBasePageView*, int flags) {
  const int kind = flags & 0xFF;
  const bool inPlot = m_rcPlot.PtInRect(CPoint(x, y));
  if (kind == 215) return inPlot ? 1 : 0;
  if (kind == 0) return 0;
  if (x < m_rcPlot.left + 2) return -1;
  if (kind != 18 && !inPlot) return 0;
  if (!(m_fBarSpacing > 0)) return 0;
  // With the plot's left at 50, a spacing of 6 and the first bar 100, x = 70 gives (70 - 52) / 6 =
  // 3 and the answer 104, counted from 1. The limit is the number of slots on screen, not the
  // number of bars.
  const int i = static_cast<int>((x - m_rcPlot.left - 2) / m_fBarSpacing);
  return i < m_nVisible ? m_nFirstBar + i + 1 : 0;
}

void CTechGraph::SetPointCount(int n) {
  m_nBarCount = std::max(n, 0);
  if (m_nBarCount == 0) m_nCursorBar = -1;
  // The indicators' series are resized together with the count, so this must come before any
  // Compute over the new bars.
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos))->Resize(m_nBarCount);
}

void CTechGraph::LayoutAxes() {
  m_xGrid.clear();
  m_x.clear();
  // Zero until the columns are complete: after the early return below, no other pane may borrow
  // from this one.
  m_nColumnsLaid = 0;
  m_bColumnEndsMade = false;
  const int width = m_rcPlot.right - m_rcPlot.left - 2;
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  // A session chart has a fixed number of slots and derives the spacing; other charts keep the
  // spacing and derive the number of slots. Over a width of 600, 240 slots give a spacing of 2.5,
  // and a spacing of 6 gives 100 slots.
  if (m_pChart != nullptr && m_pChart->m_pSession != nullptr && m_pChart->m_nSlotsPerScreen > 0) {
    m_nVisible = m_pChart->m_nSlotsPerScreen;
    m_fBarSpacing = static_cast<float>(width) / m_nVisible;
  } else {
    m_nVisible = m_fBarSpacing > 0 ? static_cast<int>(width / m_fBarSpacing) : 0;
    if (m_nVisible <= 0) {
      m_nVisible = 0;
      return;
    }
  }
  // One entry more than there are columns: the last one holds the plot's right edge.
  m_x.resize(m_nVisible + 1);
  const float start = m_fBarSpacing / 2 + m_rcPlot.left + 1;
  // The panes of a chart share their columns: a sum of spacings, the same floats for each pane laid
  // from the same start, so a pane laid out already lends them.
  const CTechGraph* twin = nullptr;
  if (m_pChart != nullptr) {
    for (const CTechGraph* pane : m_pChart->m_panes) {
      // A column's x depends only on the start and the spacing, so a pane with more columns can
      // lend its first ones. The floats are compared exactly on purpose, because a slightly
      // different spacing would add up to shifted columns.
      if (pane != this && pane->m_nColumnsLaid >= m_nVisible && pane->m_x.size() == static_cast<size_t>(pane->m_nColumnsLaid) + 1 &&
          pane->m_fColumnsStart == start && pane->m_fColumnsSpacing == m_fBarSpacing) {
        twin = pane;
        break;
      }
    }
  }
  if (twin != nullptr) {
    std::copy_n(twin->m_x.begin(), m_nVisible, m_x.begin());
  } else {
    float x = start;
    for (int i = 0; i < m_nVisible; ++i, x += m_fBarSpacing) m_x[i] = x;
  }
  m_x[m_nVisible] = static_cast<float>(m_rcPlot.right);
  m_nColumnsLaid = m_nVisible;
  m_fColumnsStart = start;
  m_fColumnsSpacing = m_fBarSpacing;

  if (IsMultiDayTrend()) {
    m_bDivisionsFixed = TRUE;
    m_bAutoGrid = 0;
    m_nYStep = 24;
    m_nDivisions = std::max(height / 24, 2);
    // An even number of divisions puts a grid line on the centre value. A height of 168 gives 7,
    // which becomes 6; below 6 an odd count goes up instead, 5 to 6 and 3 to 4.
    if (IsCentredMode() && m_nDivisions % 2 != 0) m_nDivisions += m_nDivisions < 6 ? 1 : -1;
    m_nYStep = height / m_nDivisions;
  } else if (m_bDivisionsFixed && m_nDivisions > 0) {
    m_bAutoGrid = 0;
    m_nYStep = height / m_nDivisions;
  } else {
    m_bAutoGrid = 1;
    // The taller the plot, the wider the divisions: a height of 140 keeps 140 / 35 = 4, 210 gives
    // 6 and is redone as 210 / 45 = 4, and 400 gives 11 and is redone as 400 / 50 = 8.
    m_nDivisions = height / 35;
    if (m_nDivisions >= 8) {
      m_nDivisions = height / 50;
    } else if (m_nDivisions > 4) {
      m_nDivisions = height / 45;
    }
    if (m_nDivisions < 2) m_nDivisions = 2;
    m_nYStep = height / m_nDivisions;
  }

  m_yTicks.resize(m_nDivisions + 1);
  // Each tick is rounded from the exact fraction instead of adding the whole-pixel m_nYStep, so
  // errors do not pile up: a height of 100 in 3 divisions puts the ticks at 33 and 67 pixels from
  // the start, not at 33 and 66.
  const float t = static_cast<float>(height) / m_nDivisions;
  for (int i = 0; i <= m_nDivisions; ++i) {
    m_yTicks[i] = m_bInverted ? static_cast<int>(std::lround(m_rcPlot.top + i * t))
                              : static_cast<int>(std::lround(m_rcPlot.bottom - i * t));
  }
  // The two outer ticks are pinned to the plot's edges so that float rounding cannot move them.
  m_yTicks[0] = m_bInverted ? m_rcPlot.top : m_rcPlot.bottom;
  m_yTicks[m_nDivisions] = m_bInverted ? m_rcPlot.bottom : m_rcPlot.top;
  m_rcTitle = CRect(m_rcPlot.left + 10, m_position.top + 1, m_rcPlot.right - 30, m_position.top + 13);
}

// Keeps the bar in the last slot where it is when the number of slots changes, so the window grows
// or shrinks at its left side. If either count is zero or nothing changed, the first bar stays and
// only the range is taken again.
void CTechGraph::CalcLayout() {
  const int old = m_nVisible;
  LayoutAxes();
  const int now = m_nVisible;
  if (old <= 0 || now <= 0 || old == now) {
    ScrollTo(nullptr, m_nFirstBar);
    return;
  }
  if (now > old || m_nBarCount - m_nFirstBar >= old) {
    // From bar 50 with 100 slots the last one is 149; with 80 slots the window starts at 50 + 100
    // - 80 = 70 and still ends at 149.
    const int first = m_nFirstBar + old - now;
    if (first < 0) {
      // The window wants bars older than the ones loaded. The negative start is remembered and the
      // view stays where it is until SetBars reports bars put in front, then the two are combined.
      m_nPendingScroll = first;
      UpdateRange(FALSE, nullptr, -1);
      return;
    }
    ScrollTo(nullptr, first);
    return;
  }
  // A narrower window that had empty slots on its right puts the newest bar in its last slot;
  // ScrollTo raises a negative start to 0 when there are fewer bars than slots.
  ScrollTo(nullptr, m_nBarCount - now);
}

// Returns how many more bars the new width calls for, zero or less when there are enough. A
// spacing that is not positive changes nothing and returns 0.
int CTechGraph::SetBarWidth(float spacing, CBasePageView* view) {
  if (!(spacing > 0)) return 0;
  m_fBarSpacing = spacing;
  static constexpr int kBodies[] = {1, 2, 3, 5, 7};
  int body = 1;
  if (spacing >= 1) {
    int k = 0;
    while (k < 5 && kBodies[k] < spacing) ++k;
    // Starts from the widest listed body still narrower than the spacing, then takes off some
    // width so that neighbours keep a gap. A spacing of 6 finds 5, drops to 4 for the gap and ends
    // at 3 as an odd width; 8 finds 7 and ends at 5; 20 is more than 7 wider than its body and
    // takes half, 10, ending at 9.
    body = k == 5 ? kBodies[4] : kBodies[std::max(k - 1, 0)];
    const float d = spacing - body;
    if (spacing > 7 && d <= 2) {
      body -= 2;
    } else if (spacing > 5 && d <= 1) {
      body -= 1;
    } else if (d > 7) {
      body = static_cast<int>(spacing / 2);
    }
    // An odd width leaves the same number of pixels on both sides of the centre column.
    if (body > 3 && body % 2 == 0) --body;
  }
  m_nBodyWidth = body;
  CalcLayout();
  if (view != nullptr) Invalidate(view);
  return BarsNeeded();
}

int CTechGraph::MaxLookback() {
  int most = 0;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) most = std::max(most, static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos))->Lookback());
  return most;
}

// The first visible bar needs the longest lookback before it: a lookback of 20 and 100 slots with
// 90 bars loaded ask for 30 more.
int CTechGraph::BarsNeeded() { return MaxLookback() + m_nVisible - m_nBarCount; }

void CTechGraph::ScrollTo(CBasePageView* view, int first) {
  if (m_pChart != nullptr && m_pChart->m_pSession != nullptr && IsMultiDayTrend()) {
    // A multi-day trend is placed by its chart, so the requested first bar is ignored.
    first = m_pChart->m_nFirstShownBar;
  } else {
    // At least one bar stays in the window. The inner max keeps the upper bound from falling below
    // the lower one when there are no bars, which std::clamp does not allow.
    first = std::clamp(first, 0, std::max(m_nBarCount - 1, 0));
  }
  m_nFirstBar = first;
  UpdateRange(FALSE, nullptr, -1);
  if (view != nullptr) Invalidate(view);
}

void CTechGraph::ScrollBy(CBasePageView* view, int delta) {
  if (delta != 0) ScrollTo(view, m_nFirstBar + delta);
}

void CTechGraph::SetCursorBar(int bar, CBasePageView* view, CDC* pDC) {
  m_nCursorBar = bar;
  // Scrolls no further than needed: a bar left of the window becomes the first one, a bar right of
  // it the last. From bar 20 with 100 slots, bar 130 moves the start to 31. A cursor of -1 scrolls
  // nothing.
  if (bar >= 0 && bar < m_nFirstBar) {
    ScrollTo(view, bar);
  } else if (m_nVisible > 0 && bar >= m_nFirstBar + m_nVisible) {
    ScrollTo(view, bar - m_nVisible + 1);
  }
  // With a device context the titles are drawn at once; otherwise only the title strip is
  // invalidated, since the cursor's move alone changes nothing else here.
  if (pDC != nullptr) {
    DrawTitles(pDC);
  } else if (view != nullptr) {
    m_rcInvalid = m_rcTitle;
    view->InvalObj(this);
  }
}

bool CTechGraph::ST_PaneScales::operator==(const ST_PaneScales& o) const {
  // Compares the bytes, so the smallest change of a scale counts as one. An incomplete set is not
  // even equal to itself, which sends the caller to the full repaint.
  return complete && o.complete && std::memcmp(values, o.values, sizeof values) == 0;
}

CTechGraph::ST_PaneScales CTechGraph::Scales() const {
  ST_PaneScales s;
  const float own[] = {m_fMax, m_fMin, m_fRawMax, m_fRawMin, m_fRightMax, m_fRightMin, m_fOIMax, m_fOIMin,
                       static_cast<float>(m_dYValueStep)};
  // Ties the list to the offset 9 at which the indicators' pairs begin; a scale added above needs
  // the array and both offsets changed with it.
  static_assert(std::size(own) == 9);
  std::copy(std::begin(own), std::end(own), s.values);
  int n = 0;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    const auto* ind = static_cast<const CTechAnalysisObj*>(m_indicators.GetNext(pos));
    // A ninth indicator has no place in the array, so the set is returned while still marked
    // incomplete.
    if (n == ST_PaneScales::kIndicators) return s;
    ind->GetMinMax(&s.values[9 + 2 * n], &s.values[10 + 2 * n]);
    ++n;
  }
  s.complete = true;
  return s;
}

CRect CTechGraph::LastBarColumn() const {
  const int last = m_nBarCount - 1;
  const int x = GetBarX(last);
  // An empty rectangle tells SetBars to repaint the whole pane; a pane with a second axis always
  // takes that way.
  if (x < 0 || m_pSecondAxis != nullptr) return CRect();
  const int before = last > m_nFirstBar ? GetBarX(last - 1) : x;
  // The previous bar's column too: the last segment of every line starts there, and a dense
  // column holds both bars.
  const int left = std::max<int>(m_position.left, std::min(before, x - m_nBodyWidth) - 1);
  // A trend's day goes on empty right of its last minute: nothing there changes with it, a few
  // pixels hold the widest stick or pen the minute draws.
  if (m_pChart != nullptr && m_pChart->m_pSession != nullptr && IsMultiDayTrend())
    return CRect(left, m_position.top, std::min<int>(m_position.right, x + m_nBodyWidth + kTrendColumnReach), m_position.bottom);
  return CRect(left, m_position.top, m_position.right, m_position.bottom);
}

int CTechGraph::GetBarX(int bar) const {
  const int i = bar - m_nFirstBar;
  // The size of m_x is tested as well, because LayoutAxes can leave it empty. Callers take -1 as
  // out of the window.
  if (i < 0 || i >= m_nVisible || i >= static_cast<int>(m_x.size())) return -1;
  return static_cast<int>(m_x[i]);
}

// Maps a price to a pixel row of the left or right scale. In a plot from 100 to 300 with a range
// of 10 to 20, the value 15 lies 100 pixels above the bottom, at row 200. In a formula pane a raw
// price is first brought to display units: 12345 with divisor 100 becomes 123.45.
int CTechGraph::PriceToY(float value, short divisor, BYTE style) const {
  if (m_bFormulaPane && divisor != 0) value /= divisor;
  const bool right = style & BARS_RIGHT_AXIS;
  const float max = right ? m_fRightMax : m_fMax, min = right ? m_fRightMin : m_fMin;
  // A flat, empty or NaN range has no proportion to divide by, so everything lands just above the
  // bottom edge.
  if (!(max > min)) return m_rcPlot.bottom - m_nPenWidth;
  const double d = (m_rcPlot.bottom - m_rcPlot.top) * (static_cast<double>(value) - min) / (static_cast<double>(max) - min) + 0.5;
  // Limited before the cast, because converting a double beyond the range of int is undefined.
  const int di = static_cast<int>(std::clamp(d, -1e9, 1e9));
  const int y = m_bInverted ? m_rcPlot.top + di : m_rcPlot.bottom - di;
  // Values at or past an edge are held one pen width inside the plot.
  if (y <= m_rcPlot.top) return m_rcPlot.top + m_nPenWidth;
  if (y >= m_rcPlot.bottom) return m_rcPlot.bottom - m_nPenWidth;
  return y;
}

// Takes over changed bars, recomputes the indicators from the first changed one and picks the
// smallest repaint that is still right. Only the pointer is kept, so the bars must stay in place
// until the next call. An empty set is ignored.
void CTechGraph::SetBars(const ST_BarSet& bars, CBasePageView* view, int shift) {
  if (bars.count <= 0) return;
  const int oldCount = m_nBarCount;
  const int oldFirst = m_nFirstBar;
  m_pBars = LegBars(bars.data);
  // Marked before anything reads the bars again, or the range and the tags could be taken from
  // blocks of the old data.
  m_barBlocks.Stale(bars.firstChanged);
  if (bars.count != m_nBarCount) SetPointCount(bars.count);
  // A new contract, period or indicator puts the drawings of the old key away and brings its own.
  LoadDrawings();
  // An indicator may rewrite bars before the first changed one: the range and the repaint start there.
  int changed = bars.firstChanged;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    ind->Compute(m_pBars, bars.firstChanged, bars.count);
    changed = std::min(changed, ind->FirstComputed(bars.firstChanged));
  }
  // A live update with the end of the data in view: the window stays and the changed bars are
  // merged into the range. A bar appended to a window already full to its right edge fails this
  // test and is scrolled to below.
  if (bars.firstChanged > 0 && m_nFirstBar + m_nVisible >= bars.count) {
    // Taken before UpdateRange overwrites them. If the scales come out the same, the pixels left
    // of the last column are still right and need no repaint.
    const ST_PaneScales before = Scales();
    UpdateRange(FALSE, nullptr, changed);
    if (view == nullptr) return;
    const CRect column = bars.count == oldCount && changed == bars.count - 1 ? LastBarColumn() : CRect();
    if (!column.IsRectEmpty() && Scales() == before && (!DrawsHighLowTags() || FindHighLowTags(m_nFirstBar, VisibleBars()) == m_shownTags)) {
      // Two separate invalidations, so the area between the title strip and the last column is not
      // repainted.
      for (const CRect& r : {m_rcTitle, column}) {
        m_rcInvalid = r;
        view->InvalObj(this);
      }
    } else {
      Invalidate(view);
    }
    return;
  }
  int first = oldFirst;
  if (shift < 0) {
    if (m_nPendingScroll != 0) {
      // Completes a scroll that CalcLayout put off: a wanted start of -30 with 40 bars put in
      // front becomes bar 10. Without one, a start of 50 becomes 90 and the same bars stay in
      // view.
      first = m_nPendingScroll - shift;
      m_nPendingScroll = 0;
    } else {
      first = oldFirst - shift;
    }
  } else if (oldCount == 0 || (oldFirst + m_nVisible >= oldCount && bars.count > oldCount)) {
    // The first bars, or new bars while the newest was in view, move the window to the end: 50
    // slots starting at 100 move to 101 when the count goes from 150 to 151. A window scrolled
    // back into older bars is left alone.
    first = bars.count - m_nVisible;
  }
  ScrollTo(view, first);
}

// The pane owns ind from here on. The first indicator decides the pane's units and its direction;
// later ones adapt to it.
void CTechGraph::AddIndicator(CTechAnalysisObj* ind, BOOL secondAxis) {
  if (ind == nullptr) return;
  if (m_indicators.IsEmpty()) {
    // A pane led by a formula holds its series in display units: bar prices are divided to meet them.
    m_bFormulaPane = ind->IsFormula() ? 1 : 0;
    m_bInverted = (ind->m_dwTypeFlags & TA_FLAG_INVERTED) && ind->m_dwTypeFlags != TA_DRAW_NOTHING ? 1 : 0;
    m_bAutoGrid = !m_bDivisionsFixed;
    // Inversion and the grid mode change the ticks, so an existing layout is made again.
    if (m_nBarCount > 0) LayoutAxes();
  }
  m_indicators.AddTail(ind);
  // Kind flags and the second axis exist only in formula panes; elsewhere secondAxis has no
  // effect.
  if (!m_bFormulaPane) return;
  if (ind->IsFormula()) {
    const BYTE kind = ind->FormulaKind();
    if (kind == 1 || kind == 6) m_byKindFlags |= PANE_EXPERT_1_6;
    if (kind == 2) m_byKindFlags |= PANE_EXPERT_2;
  }
  if (secondAxis) {
    if (m_pSecondAxis != nullptr && m_pSecondAxis != ind) {
      POSITION old = m_indicators.Find(m_pSecondAxis);
      if (old != nullptr) m_indicators.RemoveAt(old);
      delete m_pSecondAxis;
    }
    m_pSecondAxis = ind;
    ind->m_bySecondAxis = 1;
  }
}

// The objects are only unlinked and the caller becomes their owner, so it needs its own pointer to
// each before the call.
void CTechGraph::RemoveIndicator(POSITION pos) {
  if (pos == nullptr) {
    m_indicators.RemoveAll();
    m_pSecondAxis = nullptr;
  } else {
    auto* gone = static_cast<CTechAnalysisObj*>(m_indicators.GetAt(pos));
    if (gone == m_pSecondAxis) m_pSecondAxis = nullptr;
    for (auto*& leg : m_pLegs) {
      if (leg == gone) leg = nullptr;
    }
    m_indicators.RemoveAt(pos);
  }
  if (m_indicators.IsEmpty()) std::fill(std::begin(m_pLegs), std::end(m_pLegs), nullptr);
  UpdateKindFlags();
  m_bCentred = 0;
}

void CTechGraph::UpdateKindFlags() {
  // Built again from the indicators left, because several can share one bit and removing one does
  // not tell whether the bit still applies.
  m_byKindFlags = 0;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    const auto* ind = static_cast<const CTechAnalysisObj*>(m_indicators.GetNext(pos));
    if (!ind->IsFormula()) continue;
    const BYTE kind = ind->FormulaKind();
    if (kind == 1 || kind == 6) m_byKindFlags |= PANE_EXPERT_1_6;
    if (kind == 2) m_byKindFlags |= PANE_EXPERT_2;
  }
}

const ST_KLine* CTechGraph::LegBars(const ST_KLine* data) const {
  if (m_pChart == nullptr) return data;
  const int leg = m_pChart->LegIndex(m_byLegSelector);
  return leg >= 0 && m_pChart->m_pLegBars[leg] != nullptr ? m_pChart->m_pLegBars[leg] : data;
}

// The chart is used without a test, so callers must have checked m_pChart.
int CTechGraph::LegDecimals(int leg) const {
  const int i = m_pChart->LegIndex(leg);
  return i >= 0 ? m_pChart->m_nLegDecimals[i] : m_pChart->m_nDecimals;
}

void CTechGraph::RemoveIndicators(BOOL allButFirst, CBasePageView* view) {
  // Expert formulas are removed only from formula panes, so in other panes there is nothing to
  // look for.
  if (!allButFirst && !m_bFormulaPane) return;
  bool deleted = false;
  POSITION pos = m_indicators.GetHeadPosition();
  bool first = true;
  while (pos != nullptr) {
    POSITION here = pos;
    // GetNext moves pos on before the entry at here is unlinked, which keeps the walk valid.
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    const bool goes = allButFirst ? !first : ind->IsFormula() && IsExpertKind(ind->FormulaKind());
    first = false;
    if (!goes) continue;
    // Unlinked before the delete, so the second axis and the legs no longer point at the object
    // when it is freed.
    RemoveIndicator(here);
    if (ind->m_nId == TA_ID_MIKE) m_pSupportTable.reset();
    delete ind;
    deleted = true;
  }
  if (!deleted) return;
  UpdateRange(FALSE, nullptr, -1);
  if (view != nullptr) Invalidate(view);
}

void CTechGraph::SetAxisFormat(int divisor, int decimals) {
  // Lets go of divisions fixed by an earlier formula; FixedAxisRange fixes them again if the
  // present one still calls for it.
  m_bDivisionsFixed = IsMultiDayTrend();
  m_byPriceStyle = PRICE_STYLE_NONE;
  if (m_bTickVolume) {
    m_nDivisor = divisor;
    m_nDecimals = decimals;
    return;
  }
  m_nDivisor = 1;
  m_nDecimals = 0;
  m_byLegSelector = 0;
  std::fill(std::begin(m_pLegs), std::end(m_pLegs), nullptr);
  const bool comparison = m_pChart != nullptr && m_pChart->m_byKind == CHART_KIND_COMPARISON;
  int legCount = 0;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    if (ind == m_pSecondAxis) continue;
    if (ind->IsFormula()) {
      ind->LoadPaneSettings(this);
      m_nDecimals = std::max(m_nDecimals, ind->GetDecimals(m_nDecimals));
      m_byLegSelector = static_cast<BYTE>(ind->Leg());
    }
    // PRICE_STYLE_BY_INDICATOR wins wherever it stands in the list; among the other styles the
    // first one found is kept.
    if (ind->m_byOverlay == PRICE_STYLE_BY_INDICATOR) {
      m_byPriceStyle = PRICE_STYLE_BY_INDICATOR;
    } else if (m_byPriceStyle == PRICE_STYLE_NONE) {
      m_byPriceStyle = ind->m_byOverlay;
    }
    // Each leg is recorded once, by the first indicator that draws prices of it, up to the three
    // places there are.
    if (comparison && ind->m_byOverlay != PRICE_STYLE_NONE && legCount < 3 &&
        std::none_of(m_pLegs, m_pLegs + legCount, [&](const CTechAnalysisObj* l) { return l->Leg() == ind->Leg(); })) {
      m_pLegs[legCount++] = ind;
    }
  }
  // A pane that shows prices takes the contract's decimals instead of the formulas'. With several
  // legs the finest one decides: 2 and 4 decimals give 4.
  if (m_byPriceStyle != PRICE_STYLE_NONE && m_pChart != nullptr) {
    if (!comparison || m_byLegSelector == 0) {
      m_nDecimals = m_pChart->m_nDecimals;
    } else if (legCount > 0) {
      int most = 0;
      for (int i = 0; i < legCount; ++i) most = std::max(most, LegDecimals(m_pLegs[i]->Leg()));
      m_nDecimals = most;
    } else {
      m_nDecimals = LegDecimals(m_byLegSelector);
    }
  }
  // Comes last, so in a pane not led by a formula the caller's values replace whatever was worked
  // out above.
  if (!m_bFormulaPane) {
    m_nDivisor = divisor;
    m_nDecimals = decimals;
  }
}

// In replace mode the old indicators are deleted only after the name test, so a refused call
// leaves the pane as it was.
BOOL CTechGraph::SetIndicator(CTechAnalysisObj* ind, CBasePageView* view, int divisor, int decimals, int mode) {
  if (ind == nullptr) return FALSE;
  CTechAnalysisObj* current = FirstIndicator();
  if (current != nullptr && strcasecmp(current->m_szName, ind->m_szName) == 0) return FALSE;
  if (mode == SET_IND_REPLACE) {
    DeleteAllIndicators();
    m_byKindFlags = 0;
    m_bCentred = 0;
  }
  if (mode == SET_IND_SECOND_AXIS) {
    if (m_pSecondAxis != nullptr) {
      POSITION old = m_indicators.Find(m_pSecondAxis);
      if (old != nullptr) m_indicators.RemoveAt(old);
      delete m_pSecondAxis;
    }
    // Added directly, not through AddIndicator, which would drop the second axis in a pane not led
    // by a formula.
    m_indicators.AddTail(ind);
    m_pSecondAxis = ind;
    ind->m_bySecondAxis = 1;
  } else {
    AddIndicator(ind, FALSE);
  }
  // Sets the leg selector that LegBars reads next, so the two cannot change places.
  SetAxisFormat(divisor, decimals);
  if (m_pChart != nullptr && m_pChart->m_byKind == CHART_KIND_COMPARISON && m_pChart->m_pBars != nullptr) {
    m_pBars = LegBars(m_pChart->m_pBars);
  }
  ind->Resize(m_nBarCount);
  // Only the new indicator is computed; the others still hold their series and just take part in
  // the range.
  UpdateRange(TRUE, ind, -1);
  if (ind->m_nId == TA_ID_MIKE) MakeSupportTable();
  if (view != nullptr) Invalidate(view);
  return TRUE;
}

// On true the range is final and UpdateRange stops there, so the computing it would have done has
// to happen here. On false nothing has been computed and UpdateRange goes on as usual.
bool CTechGraph::FixedAxisRange(BOOL recompute, CTechAnalysisObj* only) {
  m_byRefLineGrid = 0;
  if (m_indicators.GetCount() != 1) return false;
  CTechAnalysisObj* ind = FirstIndicator();
  if (!ind->IsFormula()) return false;
  const int labels = ind->AxisLabelCount();
  if (labels <= 1) {
    if (ind->m_nRefCount > 1) m_byRefLineGrid = static_cast<BYTE>(std::min(ind->m_nRefCount, 255));
    return false;
  }
  if (recompute && m_pBars != nullptr && m_nBarCount > 0 && (only == nullptr || only == ind)) {
    ind->Compute(m_pBars, 0, m_nBarCount);
  }
  m_bDivisionsFixed = TRUE;
  // A multi-day trend keeps the divisions of its time grid.
  if (!IsMultiDayTrend() && m_nDivisions != labels - 1) {
    // Labels stand on the grid lines, so five labels make four divisions.
    m_nDivisions = labels - 1;
    LayoutAxes();
  }
  ind->GetFixedAxis(&m_fMin, &m_fMax);
  m_fRawMax = m_fMax;
  m_fRawMin = m_fMin;
  m_dYValueStep = (static_cast<double>(m_fMax) - m_fMin) / m_nDivisions;
  return true;
}

void CTechGraph::UpdateRange(BOOL recompute, CTechAnalysisObj* only, int from) {
  if (FixedAxisRange(recompute, only)) return;
  const bool haveBars = m_pBars != nullptr && m_nBarCount > 0;
  if (only != nullptr && recompute && haveBars) only->Compute(m_pBars, 0, m_nBarCount);
  const bool reset = from == -1;
  const int end = std::min(m_nBarCount, m_nFirstBar + m_nVisible);
  const int start = reset ? m_nFirstBar : std::max(from, m_nFirstBar);
  float max = -FLT_MAX, min = FLT_MAX;
  if (!reset) {
    // Merging starts from the range without its margin; starting from the widened one would add
    // the margin again at each update. A merge can widen the range but not narrow it.
    max = m_bMarginOn ? m_fRawMax : m_fMax;
    min = m_bMarginOn ? m_fRawMin : m_fMin;
  }
  int index = 0;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    if (recompute && only == nullptr && haveBars) ind->Compute(m_pBars, 0, m_nBarCount);
    ind->ComputeRange(this, start, end, reset);
    if (ind == m_pSecondAxis) continue;
    float iMin, iMax;
    ind->GetMinMax(&iMin, &iMax);
    const bool first = index++ == 0;
    if (!ValidRange(iMax, iMin)) continue;
    if (!first && ValidRange(max, min)) {
      // An indicator far from the size of the range gathered so far gets its own scale, so it
      // cannot flatten the others. Against a maximum of 100, one reaching 60 (ratio 1.67) joins,
      // while 30 (3.33) and 300 (0.33) do not. The minimum stands in for a maximum of 0 to avoid a
      // division by zero.
      const float e = iMax != 0 ? iMax : iMin;
      const float ratio = e != 0 ? std::fabs(max / e) : 1;
      ind->m_byOwnScale = e != 0 && (ratio < 0.4f || ratio > 2.0f);
      if (ind->m_byOwnScale) continue;
    } else {
      ind->m_byOwnScale = 0;
    }
    max = std::max(max, iMax);
    min = std::min(min, iMin);
  }

  if (IsCentredMode()) {
    const int divisor = m_pChart->m_nPriceDivisor != 0 ? m_pChart->m_nPriceDivisor : 1;
    const float centre = static_cast<float>(m_pChart->m_nPriceBase) / divisor;
    // The larger distance from the base price is used on both sides, so the base stays in the
    // middle: around 100, a range of 99 to 103 becomes 97 to 103. A quiet day still gets half a
    // percent each way, 99.5 to 100.5.
    float half = ValidRange(max, min) ? std::max(std::fabs(max - centre), std::fabs(centre - min)) : 0;
    if (m_pChart->m_nPriceBase != 0) {
      half = std::max(half, centre * 0.005f);
    } else if (half == 0) {
      half = 1;
    }
    m_fCentre = centre;
    m_fMax = centre + half;
    m_fMin = centre - half;
  } else if (m_bMarginOn) {
    // The range is kept without its margin for later merges and for stretching the right axis.
    m_fRawMax = max;
    m_fRawMin = min;
    if (ValidRange(max, min)) {
      // With 10 percent, a range of 10 to 20 is shown as 9 to 21.
      const float margin = (max - min) * m_byMarginPercent * 0.01f;
      max += margin;
      min -= margin;
    }
    m_fMax = max;
    m_fMin = min;
  } else {
    m_fMax = max;
    m_fMin = min;
  }
  if (m_nDivisions > 0) m_dYValueStep = (static_cast<double>(m_fMax) - m_fMin) / m_nDivisions;

  if (m_pSecondAxis == nullptr) return;
  m_pSecondAxis->GetMinMax(&m_fRightMin, &m_fRightMax);
  // A raw range of one value (or none) gives no proportion to stretch by.
  if (!ValidRange(m_fRawMax, m_fRawMin) || !(m_fRawMax > m_fRawMin) || !ValidRange(m_fRightMax, m_fRightMin)) return;
  const double raw = static_cast<double>(m_fRawMax) - m_fRawMin;
  const double right = static_cast<double>(m_fRightMax) - m_fRightMin;
  // The right axis gets the same share of margin as the left, so both series fill the same part of
  // the plot. A left range of 10 to 20 shown as 9 to 21 turns a right range of 100 to 200 into 90
  // to 210.
  m_fRightMin = static_cast<float>(m_fRightMin - right * (m_fRawMin - m_fMin) / raw);
  m_fRightMax = static_cast<float>(m_fRightMax + right * (m_fMax - m_fRawMax) / raw);
}

// Rebuilds indicators of the changed formula in place, at most two a call, keeping their
// parameters and leg. If the formula can no longer be created the old object stays. FALSE means
// nothing was rebuilt and no repaint was asked for.
BOOL CTechGraph::OnFormulaChanged(const char* name, CBasePageView* view) {
  if (name == nullptr) return FALSE;
  int rebuilt = 0;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    POSITION here = pos;
    auto* old = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    if (strcmp(NameWithoutLeg(old->m_szName), name) != 0) {
      old->BindFormer();
      continue;
    }
    if (!old->IsFormula() || rebuilt >= 2) continue;
    const int leg = LegOfName(old->m_szName);
    // The new object is created from the name without its prefix, so the old one's leg has to be
    // handed on through the global.
    if (leg >= 0) g_nCompLeg = leg;
    CTechAnalysisObj* fresh = CreateIndicatorByName(name);
    if (fresh == nullptr) continue;
    if (fresh->IsFormula()) {
      ST_ChartIndEntry entry{};
      entry.paramCount = static_cast<uint8_t>(std::clamp(old->m_nParamCount, 0, TA_FLOAT_PARAMS));
      std::memcpy(entry.params, old->m_fParams, sizeof entry.params);
      fresh->ApplySavedParams(entry);
    } else if (fresh->m_nParamCount == old->m_nParamCount) {
      std::memcpy(fresh->m_fParams, old->m_fParams, sizeof old->m_fParams);
    }
    // The new object takes over the old one's axis, leg places and list position before the old
    // one is deleted, so no pointer to freed memory remains and the pane's leading indicator stays
    // first.
    fresh->m_bySecondAxis = old->m_bySecondAxis;
    if (old == m_pSecondAxis) m_pSecondAxis = fresh;
    for (auto*& l : m_pLegs) {
      if (l == old) l = fresh;
    }
    m_indicators.SetAt(here, fresh);
    delete old;
    fresh->Resize(m_nBarCount);
    ++rebuilt;
  }
  if (rebuilt == 0) return FALSE;
  UpdateRange(TRUE, nullptr, -1);
  if (view != nullptr) Invalidate(view);
  return TRUE;
}

// TRUE means upright. The flag is written to every indicator as well as to the pane, and the ticks
// are laid out again because they run from the opposite edge.
void CTechGraph::SetInverted(CBasePageView* view, BOOL normal) {
  m_bInverted = normal ? 0 : 1;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    if (normal) {
      ind->m_dwTypeFlags &= ~TA_FLAG_INVERTED;
    } else {
      ind->m_dwTypeFlags |= TA_FLAG_INVERTED;
    }
  }
  LayoutAxes();
  if (view != nullptr) Invalidate(view);
}

float CTechGraph::RightValueFromY(int y) const {
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  if (!(m_fRightMax > m_fRightMin) || height <= 0) return 0;
  const int d = m_bInverted ? y - m_rcPlot.top : m_rcPlot.bottom - y;
  // Inverts the mapping of the right axis: in a plot from 100 to 300 with a range of 50 to 150,
  // row 250 is 50 pixels up and gives 75.
  return static_cast<float>(m_fRightMin + (static_cast<double>(m_fRightMax) - m_fRightMin) * d / height);
}

void CTechGraph::FormatRightValue(int y, char* out, size_t size) const {
  // Leaves out untouched without a second axis, so the caller needs to have put a valid string
  // there.
  if (m_pSecondAxis == nullptr || size == 0) return;
  snprintf(out, size, "%.*lf", std::clamp(m_pSecondAxis->GetDecimals(m_nDecimals), 0, 10),
           static_cast<double>(RightValueFromY(y)));
}

CTechAnalysisObj* CTechGraph::CreateIndicatorByName(const char* name) {
  if (name == nullptr) return nullptr;
  CTechAnalysisObj* ind = CreateTechObjByName(name, m_byFlags);
  // From here on SetAxisFormat keeps the divisor and decimals of its caller for this pane.
  if (ind != nullptr && strcmp(name, kTickVolumeName) == 0) m_bTickVolume = 1;
  return ind;
}

CTechAnalysisObj* CTechGraph::CreateIndicatorById(int id, BYTE paneMode) {
  CTechAnalysisObj* ind = CreateTechObjById(id, paneMode);
  if (ind != nullptr) {
    ind->m_nId = id;
    ind->m_byPaneMode = paneMode;
  }
  return ind;
}

int CTechGraph::NeighbourFormulaId(int id, BOOL previous) {
  const int next = previous ? id - 1 : id + 1;
  if (next < 1) return 19;
  if (next > 20) return 1;
  return next;
}

CTechAnalysisObj* CTechGraph::CreateNeighbourIndicator(int id, BOOL previous) {
  return CreateIndicatorById(NeighbourFormulaId(id, previous), m_byFlags);
}

namespace {

PaneIndicatorsEditor g_paneIndicatorsEditor = nullptr;

}  // namespace

void InstallPaneIndicatorsEditor(PaneIndicatorsEditor editor) { g_paneIndicatorsEditor = editor; }

void CTechGraph::OnDoubleClick(int, CBasePageView* view) {
  int result = 0;
  // Two or more indicators open the installed editor; a single one opens its own parameter dialog.
  // A result of 0 leaves the pane as it is.
  if (m_indicators.GetCount() >= 2) {
    if (g_paneIndicatorsEditor != nullptr) result = g_paneIndicatorsEditor(this, view);
  } else if (CTechAnalysisObj* first = FirstIndicator()) {
    result = first->EditParams();
  }
  if (result == 0) return;
  // 2: only colours changed, nothing to compute.
  if (result != 2) UpdateRange(TRUE, nullptr, -1);
  if (view != nullptr) Invalidate(view);
}

// Lays the columns out and sizes the series before UpdateRange computes the indicators over all
// bars. A spacing that is not positive keeps the present one.
BOOL CTechGraph::Setup(const char* periodKey, int divisor, int decimals, int firstBar, float spacing, int bodyWidth,
                       const ST_BarSet& bars) {
  SetAxisFormat(divisor, decimals);
  m_nFirstBar = std::max(firstBar, 0);
  if (spacing > 0) m_fBarSpacing = spacing;
  m_nBodyWidth = bodyWidth;
  LayoutAxes();
  SetPointCount(bars.count);
  m_pBars = bars.data;
  m_barBlocks.Stale(0);
  UpdateRange(TRUE, nullptr, -1);
  if (m_indicators.IsEmpty()) return FALSE;
  LoadIndicatorParams(periodKey);
  return TRUE;
}

void CTechGraph::LoadIndicatorParams(const char* periodKey) {
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos))->LoadParams(periodKey);
}

void CTechGraph::ApplySavedEntries(const ST_ChartIndEntry* entries) {
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    if (!ind->IsFormula()) continue;
    // An indicator with no entry of its name keeps the parameters it has.
    if (const ST_ChartIndEntry* e = FindIndEntry(entries, IND_ENTRY_MAX, ind->m_szName)) ind->ApplySavedParams(*e);
  }
}

bool CTechGraph::GetOverlayValues(double* out, int bar) const {
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    const auto* ind = static_cast<const CTechAnalysisObj*>(m_indicators.GetNext(pos));
    // The first formula in this mode settles the result even when it returns false; later ones are
    // not tried.
    if (ind->IsFormula() && ind->SpecialMode() == 1) return ind->GetOverlayValues(out, bar);
  }
  return false;
}

BOOL CTechGraph::StoreEntries(ST_ChartIndEntry* entries, int* count) const {
  constexpr int kMaxEntries = 20;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    // count runs on across calls, so the limit of 20 holds for the whole layout. Starting at 19, a
    // pane with two indicators stores one and then returns FALSE, with that one left in the array.
    if (*count >= kMaxEntries) return FALSE;
    const auto* ind = static_cast<const CTechAnalysisObj*>(m_indicators.GetNext(pos));
    FillIndEntry(&entries[(*count)++], *ind, m_nPane, ind == m_pSecondAxis);
  }
  return TRUE;
}
