// How a chart pane paints itself: frame, titles, one of four grids, session lines, price bars, the
// indicators, and the ex-rights and information marks.
#include <algorithm>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pages/support_resist_table.h"
#include "chart/bar_calendar.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/sys_control.h"
#include "pages/axis_text.h"
#include "pages/dc_scope.h"
#include "platform/ui/icon.h"
#include "res/resource.h"

namespace {

// Paints one chart pane in layers, so what comes later lies over what came before: frame, titles,
// grid, price bars, indicators, drawings, marks. Draw is the entry and picks the grid from the
// first indicator's flags and the pane's own mode. A null clip means the whole pane; with a clip,
// the costly labels, titles and icons outside it are skipped. The value range, the slot positions
// in m_x and the tick rows in m_yTicks are read as they stand, so layout has to come before
// painting. DrawMarkers also changes state: it can re-date an ex-rights record in the chart's
// list.
constexpr uint32_t kBackground = 1;
constexpr uint32_t kActiveFrame = 4;
constexpr uint32_t kGrid = 37;
constexpr uint32_t kLabels = 80;
constexpr uint32_t kOpenInterest = 66;
constexpr uint32_t kInactiveFrame = 96;
constexpr int kTickVolumeTitleGap = 10;
// Width and height assumed for a mark's icon when it is tested against the clip; an icon of
// another size needs this changed too, or partial repaints would test the wrong box.
constexpr int kMarkIcon = 16;

// Compares the exact runtime class name, so an indicator of a derived class that declares its own
// name does not count as volume.
bool IsVolumeIndicator(const CTechAnalysisObj* ind) {
  return strcmp(ind->GetRuntimeClass()->m_lpszClassName, "CTechAnalysisVolume") == 0;
}

// The tick volume computes no lines of its own, so it has no title to draw: its name and the trade's
// volume stand in the place of one, in the way the other panes' titles read.
void DrawTickVolumeTitle(CDC* pDC, const RECT& rect, const char* name, int32_t volume) {
  CString value;
  value.Format("VOLUME:%d", static_cast<int>(volume));
  CRect box(rect);
  pDC->SetTextColor(GetSchemeColor(SCHEME_TA_TITLE_TEXT));
  pDC->DrawText(name, -1, &box, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The width is measured in the font selected in the DC, so the caller has to select the title
  // font first or the value would overlap the name or stand too far off.
  box.left += pDC->GetTextExtent(name).cx + kTickVolumeTitleGap;
  pDC->SetTextColor(GetSchemeColor(SCHEME_TA_LINE_BASE));
  pDC->DrawText(value, -1, &box, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Whether a mark's icon placed at x, y reaches into the clip.
bool IconMeets(const RECT* clip, int x, int y) {
  // No clip means a full repaint, where every icon is due.
  if (clip == nullptr) return true;
  CRect icon(x, y, x + kMarkIcon, y + kMarkIcon), meets;
  return meets.IntersectRect(&icon, clip);
}

// Multiplies instead of calling pow, which keeps powers of ten exact over the small exponents used
// here. Zero or a negative n gives 1.
double Pow10(int n) {
  double p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

// Rounds the raw spacing range / divisions to 1, 2.5 or 5 times a power of ten, working on an
// integer count of the last shown decimal. Range 12.4 in 5 divisions with 2 decimals: raw is 2.48,
// about 248 hundredths, leading digit 2, so the step is 500 hundredths, or 5. The result may
// therefore give fewer lines than divisions asks for.
double AutoGridStep(double range, int divisions, int* decimals) {
  // Written back through the pointer: a range of 2 or less needs decimals to tell its lines apart,
  // and the caller must format its labels with the changed count.
  if (range <= 2 && *decimals == 0) *decimals = 2;
  const int n = divisions > 0 ? divisions : 2;
  const double raw = range / n;
  if (n <= 1) return raw;
  const double scale = Pow10(std::clamp(*decimals, 0, 10));
  // The clamp keeps the cast within what 64 bits can hold; converting a larger double would be
  // undefined.
  const int64_t k = static_cast<int64_t>(std::clamp(raw * scale, -9e18, 9e18));
  // No step is finer than one unit of the last decimal, since closer lines would carry the same
  // text. With 2 decimals a raw step of 0.013 becomes 0.01. This also keeps zero and negative
  // values away from log10 below.
  if (k <= 1) return 1 / scale;
  const int e = static_cast<int>(std::floor(std::log10(static_cast<double>(k))));
  double p = Pow10(e);
  const int64_t lead = static_cast<int64_t>(k / p);
  double factor = 1;
  if (lead == 2 || lead == 3) {
    // With two or three divisions a jump from 2 or 3 up to 5 would leave too few lines, so 2.5 is
    // used: range 60 in 2 divisions gives 25, while range 150 in 5 divisions gives 50.
    factor = n <= 3 ? 2.5 : 5;
  } else if (lead >= 4 && lead <= 7) {
    factor = 5;
  } else if (lead >= 8) {
    // A leading 8 or 9 rounds up to the next power of ten: 85 units become 100.
    p *= 10;
  }
  const double step = factor * p / scale;
  return step != 0 ? step : raw;
}

// Runs the layers in a fixed order and lets each decide what the clip touches. The two returns
// inside the grid part end the whole paint, not just the grid, so bars, indicators and marks are
// left out with it.
void CTechGraph::Draw(CDC* pDC, const RECT* clip) {
  if (m_position.IsRectEmpty()) return;
  CRect touched;
  if (clip != nullptr && !touched.IntersectRect(&m_position, clip)) return;
  DrawFrame(pDC, clip, 0);
  // The titles format every indicator's value: a piece beside them leaves them as they are.
  CRect titles;
  if (clip == nullptr || titles.IntersectRect(&m_rcTitle, clip)) DrawTitles(pDC);
  const int visible = VisibleBars();
  CTechAnalysisObj* first = FirstIndicator();
  if (first != nullptr) {
    int flags = static_cast<int>(first->m_dwTypeFlags);
    // A first indicator with this value leaves the pane with its frame and titles only.
    if (flags == static_cast<int>(TA_DRAW_NOTHING)) return;
    if (m_bInverted) flags |= GRID_INVERTED;
    if (!(flags & GRID_NONE)) {
      // Written as a negation so that a NaN bound ends the paint as well as an empty or reversed
      // range; the grids divide by this range or by steps taken from it.
      if (!(m_fMax > m_fMin)) return;
      // The order of the tests matters: centred mode wins over reference lines, and those over the
      // automatic grid. The last two are used only without a second axis, as they label the left
      // side alone; a pane with a second axis falls through to the fixed grid, which takes the
      // right-hand range too.
      if (IsCentredMode()) {
        DrawCentredGrid(pDC, clip, m_fCentre, m_nDivisions > 0 ? (m_fMax - m_fMin) / m_nDivisions : 0, m_nDecimals,
                        GetSchemeColor(SCHEME_RISE), GetSchemeColor(SCHEME_LEVEL), GetSchemeColor(SCHEME_FALL), FALSE,
                        TRUE);
      } else if (m_byRefLineGrid > 0 && m_pSecondAxis == nullptr) {
        DrawRefLineGrid(pDC, clip, flags, first);
      } else if (m_bAutoGrid && m_pSecondAxis == nullptr) {
        DrawAutoGrid(pDC, clip, flags);
      } else {
        const bool right = m_pSecondAxis != nullptr;
        // Without a second axis the right side is passed as -1 decimals and a zero step. The right
        // step divides its range by the same number of divisions as the left, so both sides'
        // labels can share the grid's lines.
        DrawGridLabels(pDC, clip, m_fMin, m_dYValueStep, m_nDivisor, m_nDecimals, flags,
                       right ? m_pSecondAxis->GetDecimals(m_nDecimals) : -1,
                       m_fRightMin, right && m_nDivisions > 0 ? (m_fRightMax - m_fRightMin) / m_nDivisions : 0);
        if (m_pChart != nullptr && m_pChart->m_nDaysLaidOut > 0 && m_pChart->m_pSession != nullptr) {
          DrawSessionLines(pDC, GetSchemeColor(kGrid));
        }
      }
    }
  }

  const BYTE style = ShownPriceStyle();
  // Packs the leg number into the low mask bits and adds the blue flag for a dimmed leg, so one
  // style byte tells the bar painters whose bars to draw and how.
  auto legStyle = [](const CTechAnalysisObj* ind) {
    return static_cast<BYTE>((ind->Leg() & BARS_LEG_MASK) | (ind->LegDim() ? BARS_BLUE : 0));
  };
  // The right axis's bars go first, so that the pane's own bars stay on top where the two cross.
  if (m_pSecondAxis != nullptr &&
      (m_pSecondAxis->m_byOverlay == PRICE_STYLE_CANDLES || m_pSecondAxis->m_byOverlay == PRICE_STYLE_OHLC_BARS)) {
    const BYTE right = legStyle(m_pSecondAxis) | BARS_RIGHT_AXIS;
    if (m_pSecondAxis->m_byOverlay == PRICE_STYLE_CANDLES) {
      DrawCandles(pDC, clip, m_nFirstBar, visible, right);
    } else {
      DrawOHLCBars(pDC, clip, m_nFirstBar, visible, right);
    }
  }
  const bool bars = style == PRICE_STYLE_CANDLES || style == PRICE_STYLE_OHLC_BARS;
  // A comparison chart draws each leg's bars in that leg's own style instead of the pane's; a leg
  // not set to candles gets OHLC bars. Empty places in the leg list are skipped.
  if (bars && m_pChart != nullptr && m_pChart->m_byKind == CHART_KIND_COMPARISON) {
    for (const CTechAnalysisObj* leg : m_pLegs) {
      if (leg == nullptr) continue;
      if (leg->m_byOverlay == PRICE_STYLE_CANDLES) {
        DrawCandles(pDC, clip, m_nFirstBar, visible, legStyle(leg));
      } else {
        DrawOHLCBars(pDC, clip, m_nFirstBar, visible, legStyle(leg));
      }
    }
  } else if (bars) {
    if (style == PRICE_STYLE_CANDLES) {
      DrawCandles(pDC, clip, m_nFirstBar, visible, 0);
    } else {
      DrawOHLCBars(pDC, clip, m_nFirstBar, visible, 0);
    }
    // Tags follow the bars so that the bars do not cover them.
    if (DrawsHighLowTags()) DrawHighLowTags(pDC, m_nFirstBar, visible, clip);
  }

  bool hasVolume = false;
  const RECT& area = clip != nullptr ? *clip : static_cast<const RECT&>(m_position);
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    ind->Draw(pDC, area, this, m_nFirstBar, visible);
    // Noted during the walk, because the open interest labels after the loop are wanted only in a
    // pane that holds a volume indicator.
    hasVolume = hasVolume || IsVolumeIndicator(ind);
  }

  DrawDrawings(pDC);
  DrawMarkers(pDC, m_nFirstBar, visible, clip);
  if (m_pChart != nullptr && m_pChart->m_byChartFlags == CHART_FLAGS_OPEN_INTEREST && hasVolume) {
    DrawOILabels(pDC, m_fOIMin, m_fOIMax, GetSchemeColor(kOpenInterest));
  }
}

// The override replaces only a real bar style. A pane with no price bars, or one that leaves them
// to an indicator, keeps its own value, so the override cannot make bars appear there.
BYTE CTechGraph::ShownPriceStyle() const {
  const BYTE style = m_byPriceStyle;
  if (m_byPriceStyleOverride != PRICE_STYLE_NONE && style != PRICE_STYLE_NONE && style != PRICE_STYLE_BY_INDICATOR)
    return m_byPriceStyleOverride;
  return style;
}

// Tags belong to the top pane with candles or OHLC bars, and not to comparison or tick charts. A
// pane without a chart is judged by its style and number alone.
bool CTechGraph::DrawsHighLowTags() const {
  const BYTE style = ShownPriceStyle();
  if (style != PRICE_STYLE_CANDLES && style != PRICE_STYLE_OHLC_BARS) return false;
  if (m_pChart != nullptr && (m_pChart->m_byKind == CHART_KIND_COMPARISON || m_pChart->m_byKind == CHART_KIND_TICK)) return false;
  return m_nPane == 0;
}

// Mode 0 is the normal paint, in the active or inactive colour. Mode 1 draws in the background
// colour, which wipes the frame lines, and mode 2 does so for the selected pane while giving any
// other the inactive colour. The clip is not used: the few lines are drawn whole.
void CTechGraph::DrawFrame(CDC* pDC, const RECT*, int mode) {
  const bool selected = m_pChart != nullptr && m_pChart->m_nSelectedPane == m_nPane;
  uint32_t key = kInactiveFrame;
  if (selected) key = mode == 0 ? kActiveFrame : kBackground;
  if (mode == 1) key = kBackground;
  DCScope scope(pDC);
  CPen pen(PS_SOLID, m_nPenWidth, GetSchemeColor(key));
  pDC->SelectObject(&pen);
  // The top edge of a lower pane is left out in a normal paint unless that pane is selected. Modes
  // 1 and 2 include it so that an edge drawn for a selection is covered as well.
  if (m_nPane == 0 || selected || mode == 1 || mode == 2) {
    pDC->MoveTo(m_rcPlot.left, m_position.top);
    pDC->LineTo(m_rcPlot.right, m_position.top);
  }
  pDC->MoveTo(m_rcPlot.left, m_rcPlot.bottom);
  pDC->LineTo(m_rcPlot.right, m_rcPlot.bottom);
  pDC->MoveTo(m_rcPlot.left, m_position.top);
  pDC->LineTo(m_rcPlot.left, m_position.bottom);
  pDC->MoveTo(m_rcPlot.right, m_position.top);
  pDC->LineTo(m_rcPlot.right, m_position.bottom);
}

// Writes one row per titled indicator, each a step below the last, with the values of the cursor's
// bar or else of the last bar. Without a top margin or bars there is nothing to write, and the bar
// index below relies on that check to be 0 or more.
void CTechGraph::DrawTitles(CDC* pDC) {
  if (m_rcMargins.top <= 0 || m_nBarCount <= 0 || m_rcTitle.IsRectEmpty()) return;
  DCScope scope(pDC);
  // Text is drawn transparently, so the old values have to be filled over first or the new ones
  // would be written across them.
  pDC->FillSolidRect(&m_rcTitle, GetSchemeColor(kBackground));
  pDC->SetBkMode(TRANSPARENT);
  if (m_pTitleFont != nullptr) pDC->SelectObject(m_pTitleFont);
  CRect rect(m_rcTitle);
  int x = rect.left - 8;
  bool icons = false;
  for (const auto& [bit, id] : {std::pair{0x01, IDI_PANE_KIND2}, std::pair{0x02, IDI_PANE_KIND1}}) {
    if (!(m_byKindFlags & bit)) continue;
    if (HICON h = LoadIconResource(id)) pDC->DrawIcon(x, rect.top, h);
    // The place is kept even if the icon fails to load. One icon moves the titles 6 pixels right
    // of the title box's left edge, two move them 18.
    x += 12;
    icons = true;
  }
  if (icons) rect.left = x + 2;
  // A trend's cursor may stand past the minutes: the titles keep the last one's values.
  const int bar = m_pChart != nullptr && m_pChart->m_bCursorShown && m_nCursorBar >= 0 ? std::min(m_nCursorBar, m_nBarCount - 1)
                                                                                      : m_nBarCount - 1;
  const int step = rect.Height() + 6;
  POSITION pos = m_indicators.GetHeadPosition();
  while (pos != nullptr) {
    auto* ind = static_cast<CTechAnalysisObj*>(m_indicators.GetNext(pos));
    if (ind->m_nLineCount <= 0 && m_bTickVolume && ind->m_nId == TA_ID_VOLTICK && m_pBars != nullptr) {
      DrawTickVolumeTitle(pDC, rect, ind->m_szName, m_pBars[bar].volume);
      rect.OffsetRect(0, step);
      continue;
    }
    if (ind->m_nLineCount <= 0) continue;
    if (m_bFormulaPane && ind->IsFormula() && IsExpertKind(ind->FormulaKind())) continue;
    if (ind == m_pSecondAxis) {
      // The row has already moved down after the previous title, so going one step back puts this
      // one beside it, in the right half. The row is not advanced afterwards. This counts on
      // another title having been drawn before the second axis's.
      CRect right(rect);
      right.OffsetRect(0, -step);
      right.left = m_rcTitle.CenterPoint().x;
      ind->DrawTitle(pDC, right, bar, m_nDivisor, m_nDecimals);
      continue;
    }
    ind->DrawTitle(pDC, rect, bar, m_nDivisor, m_nDecimals);
    rect.OffsetRect(0, step);
  }
}

// The solid line uses the pen now selected in the DC, so the caller must select the grid pen
// first; the dotted one brings its own colour.
void CTechGraph::DrawAxisLine(CDC* pDC, int y, int flags) {
  if (flags & GRID_DOTTED) {
    DrawDottedHLine(pDC, GetSchemeColor(kGrid), m_rcPlot.left + 2, y, m_rcPlot.right - 1, 3);
  } else {
    pDC->MoveTo(m_rcPlot.left, y);
    pDC->LineTo(m_rcPlot.right, y);
  }
}

// Draws lines at round multiples of the step, from the lowest value upwards, and labels those that
// have room.
void CTechGraph::DrawAutoGrid(CDC* pDC, const RECT* clip, int flags) {
  const double range = static_cast<double>(m_fMax) - m_fMin;
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  if (!(range > 0) || height <= 0) return;
  // A local copy, since AutoGridStep may raise it; the pane's own setting stays unchanged.
  int decimals = m_nDecimals;
  const double step = AutoGridStep(range, m_nDivisions, &decimals);
  if (!(step > 0)) return;
  int64_t count = static_cast<int64_t>(std::min(range / step, 9e18));
  // A step larger than the range gives 0, which would make the division below fail.
  if (count == 0) count = 2;
  // For a positive minimum this finds the first multiple above it. For zero or less, the floor
  // gives a multiple at or below it, and the test after it then moves one step up.
  double first = m_fMin > 0 ? m_fMin + step : m_fMin;
  first = std::floor(first / step) * step;
  const double above = first - m_fMin;
  // A line very close to the bottom would crowd the edge, so the first one is passed over. With
  // range 9.75 to 29.75, step 5 and height 200, first is 10, which is 0.25 / 5 * 200 / 4 = 2.5
  // pixels up, under 12, so the lines begin at 15.
  if (above < step / 3 && above / step * height / count < 12) first += step;

  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  CPen pen(PS_SOLID, m_nPenWidth, GetSchemeColor(kGrid));
  pDC->SelectObject(&pen);
  AxisFont font(pDC, 20, flags & GRID_FRACTION_FONT);
  pDC->SetTextColor(GetSchemeColor(kLabels));
  char format[16], text[64];
  AxisFormat(format, sizeof format, decimals, flags & GRID_SIGNED);
  const CRect area = LeftLabelArea();
  // Lines are indexed in 64 bits and spaced at least one pixel row apart, so a step far below
  // the row height ends after one line per row instead of adding a step that a float cannot hold.
  const int64_t stride = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(range / (step * height))));
  int lastY = INT32_MIN;
  CRect lastLabel;
  for (int64_t k = 0;; k += stride) {
    const double v = first + static_cast<double>(k) * step;
    const int y = ValueToY(static_cast<float>(v), m_bInverted);
    // Values rise with k, so rows move up the screen, or down it when inverted; the end is the
    // edge they move towards. The value test after it stops the loop if the rows never reach that
    // edge.
    if (m_bInverted ? y >= m_rcPlot.bottom : y <= m_rcPlot.top) break;
    if (v > m_fMax + step) break;
    if (y == lastY) continue;
    lastY = y;
    DrawAxisLine(pDC, y, flags);
    const CRect box(area.left, y - font.height / 2, area.right, y - font.height / 2 + font.height);
    CRect overlap;
    if (overlap.IntersectRect(&box, &lastLabel)) continue;
    // A label beside the piece being painted is left as it is: formatting it costs more than the piece.
    if (clip == nullptr || overlap.IntersectRect(&box, clip)) {
      AxisText(text, sizeof text, format, v, m_nDivisor);
      DrawAxisLabel(pDC, text, box, DT_RIGHT, font.fraction);
    }
    // Remembered even when the clip skipped the text, so a partial repaint chooses the same labels
    // as a full one. Comparing with the last box is enough because the rows run in one direction.
    lastLabel = box;
  }
}

// Draws the lines at the indicator's own reference values instead of computed steps. These may
// come in any order, which is why each label is checked against all those written before it.
void CTechGraph::DrawRefLineGrid(CDC* pDC, const RECT* clip, int flags, CTechAnalysisObj* ind) {
  const double range = static_cast<double>(m_fMax) - m_fMin;
  if (ind == nullptr || !(range > 0)) return;
  const int decimals = range < 10 && m_nDecimals == 0 ? 2 : m_nDecimals;
  const double bottomValue = m_bInverted ? m_fMax : m_fMin;
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  CPen pen(PS_SOLID, m_nPenWidth, GetSchemeColor(kGrid));
  pDC->SelectObject(&pen);
  AxisFont font(pDC, 20, flags & GRID_FRACTION_FONT);
  pDC->SetTextColor(GetSchemeColor(kLabels));
  char format[16], text[64];
  AxisFormat(format, sizeof format, decimals, flags & GRID_SIGNED);
  const CRect area = LeftLabelArea();
  // In a pane too low for every reference label, a label that would overlap one already written is
  // left out; its line is still drawn. The list keeps its room from one repaint to the next.
  thread_local std::vector<CRect> written;
  written.clear();
  for (float v : ind->m_refValues) {
    // Values outside the range are dropped, and so are those within 5% of the bottom edge: in a
    // range of 0 to 100, a line at 4 is left out. In an inverted pane the bottom is the maximum,
    // so there it is 96 that goes.
    if (v < m_fMin || v > m_fMax || std::fabs(v - bottomValue) < range * 0.05) continue;
    const int y = ValueToY(v, m_bInverted);
    DrawAxisLine(pDC, y, flags);
    const CRect box(area.left, y - font.height / 2, area.right, y - font.height / 2 + font.height);
    CRect overlap;
    if (std::any_of(written.begin(), written.end(), [&](const CRect& w) { return overlap.IntersectRect(&box, &w); })) continue;
    if (clip == nullptr || overlap.IntersectRect(&box, clip)) {
      AxisText(text, sizeof text, format, v, m_nDivisor);
      DrawAxisLabel(pDC, text, box, DT_RIGHT, font.fraction);
    }
    // Recorded whether or not the clip let the text be drawn, so that partial and full repaints
    // leave out the same labels.
    written.push_back(box);
  }
}

// Draws evenly spaced ticks around a centre value, with values on the left and, if asked, the
// distance from the centre in percent on the right. The tick rows must number one more than the
// divisions, or nothing is drawn.
void CTechGraph::DrawCentredGrid(CDC* pDC, const RECT* clip, float centre, float step, int decimals, COLORREF up,
                                 COLORREF middle, COLORREF down, BOOL isSigned, BOOL percentLabels) {
  if (m_nDivisions <= 0 || static_cast<int>(m_yTicks.size()) != m_nDivisions + 1) return;
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  const COLORREF grid = GetSchemeColor(kGrid);
  CPen pen(PS_SOLID, m_nPenWidth, grid);
  pDC->SelectObject(&pen);
  // Index of the middle tick: 4 for 8 divisions. Lines and labels both use it to tell the centre
  // from the ticks below and above.
  const int m = (m_nDivisions + 1) / 2;
  for (int i = 1; i < m_nDivisions; ++i) {
    if (i == m) {
      // Three strokes one pen width apart make the centre line thicker without a second pen.
      for (int dy : {0, -m_nPenWidth, m_nPenWidth}) {
        pDC->MoveTo(m_rcPlot.left, m_yTicks[i] + dy);
        pDC->LineTo(m_rcPlot.right, m_yTicks[i] + dy);
      }
    } else {
      DrawDottedHLine(pDC, grid, m_rcPlot.left + 2, m_yTicks[i], m_rcPlot.right - 1, 2);
    }
  }
  DrawSessionLines(pDC, grid);
  // The percentages divide by the centre, so without a positive one the pane keeps its lines but
  // gets no labels.
  if (!(centre > 0)) return;
  // The labels stand in the margins, right-aligned left of the plot and left-aligned right of it, so
  // a text never reaches into the plot: a clip inside it skips them.
  const bool leftLabels = clip == nullptr || clip->left < m_rcPlot.left;
  const bool rightLabels = percentLabels && (clip == nullptr || clip->right > m_rcPlot.right);
  if (!leftLabels && !rightLabels) return;
  AxisFont font(pDC, 20, false);
  char format[16], text[64];
  AxisFormat(format, sizeof format, decimals, isSigned);
  // Tick 0 is never labelled, and an inverted pane leaves out the last tick too.
  const int last = m_bInverted ? m_nDivisions - 1 : m_nDivisions;
  for (int i = 1; i <= last; ++i) {
    // With 8 divisions, a step of 0.5 and a centre of 10, tick 4 gives 10, tick 6 gives 11 and
    // tick 2 gives 9. Ticks 2 and 6 both read 10.00% on the right, as the sign is dropped there
    // and the colour shows the direction.
    const double v = centre - m_nDivisions * static_cast<double>(step) / 2 + i * static_cast<double>(step);
    pDC->SetTextColor(i < m ? down : i == m ? middle : up);
    const int top = m_yTicks[i] - font.height / 2;
    AxisText(text, sizeof text, format, v, 0);
    const size_t len = strlen(text);
    if (leftLabels && len >= 1 && len <= 15) {
      DrawAxisLabel(pDC, text, CRect(m_position.left, top, m_rcPlot.left - 2, top + font.height), DT_RIGHT, nullptr);
    }
    if (rightLabels) {
      snprintf(text, sizeof text, i == m ? "%.*f" : "%.*f%%", 2, std::fabs(v - centre) / centre * 100);
      DrawAxisLabel(pDC, text, CRect(m_rcPlot.right + 2, top, m_position.right, top + font.height), DT_LEFT, nullptr);
    }
  }
}

// Marks where trading days and the parts of a day begin, by turning minute slots into x positions.
// It needs a session and at least one day laid out.
void CTechGraph::DrawSessionLines(CDC* pDC, COLORREF colour) {
  if (m_pChart == nullptr || m_pChart->m_pSession == nullptr) return;
  const ST_JyTime& s = *m_pChart->m_pSession;
  const int days = m_pChart->m_nDaysLaidOut;
  const int perDay = s.tradingMinutes;
  if (days <= 0 || perDay <= 0) return;
  int parts[4] = {0};
  int partCount = 1;
  for (const auto& b : s.breaks) {
    // A part begins in the slot after the last minute before the break. Part 0 starts at slot 0,
    // which leaves room for three breaks.
    if (b.start != 0 && partCount < 4) parts[partCount++] = b.indexBefore + 1;
  }
  DCScope scope(pDC);
  CPen pen(PS_SOLID, 1, colour);
  pDC->SelectObject(&pen);
  auto line = [&](int slot, bool dotted) {
    // Slots past the shown ones have no x position, so their lines are skipped.
    if (slot < 0 || slot >= m_nVisible || slot >= static_cast<int>(m_x.size())) return;
    const int x = static_cast<int>(m_x[slot]);
    if (dotted) {
      DrawDottedVLine(pDC, colour, x, m_rcPlot.top + 2, m_rcPlot.bottom);
    } else {
      pDC->MoveTo(x, m_rcPlot.top + 1);
      pDC->LineTo(x, m_rcPlot.bottom);
    }
  };
  for (int d = 0; d < days; ++d) {
    for (int j = 0; j < partCount; ++j) {
      // The first day's start falls on the plot's left edge, where the frame already has a line.
      if (d == 0 && j == 0) continue;
      // With 240 minutes a day and a break after index 119, two days give a dotted line at 120, a
      // solid one at 240 and a dotted one at 360. On a single day the break lines are solid.
      line(d * perDay + parts[j], days > 1 && j > 0);
    }
  }
  if (days == 1) {
    for (int i = 0; i < s.impCount && i < 10; ++i) line(s.impIndexes[i], true);
  }
}

// Draws ex-rights icons at the bottom and information icons at the top of the first pane of a
// daily K-line chart. Bars, events and information dates are walked together, so each list is
// passed about once instead of being searched for every bar.
void CTechGraph::DrawMarkers(CDC* pDC, int first, int visible, const RECT* clip) {
  if (m_nPane != 0 || m_pChart == nullptr || m_pChart->m_byKind != CHART_KIND_KLINE) return;
  if (m_pChart->m_nPeriod != PERIOD_DAY) return;
  std::vector<ST_ExRightsRec>& events = m_pChart->m_exRights;
  const std::vector<int32_t>& infoDates = m_pChart->m_infoDates;
  if (events.empty() && infoDates.empty()) return;
  HICON exRights = LoadIconResource(IDI_EXRIGHTS_MARK);
  HICON infoIcon = LoadIconResource(IDI_INFO_MARK);
  // Bars, x positions and the visible count may differ, so the smallest sets the limit and no
  // index below runs past any of them.
  const int n = std::min({visible, static_cast<int>(m_x.size()), m_nBarCount - first});
  if (n <= 0 || first < 0 || m_pBars == nullptr) return;
  // One walk beside the bars: their days ascend, and so do the events' from the end of the list
  // (the store lists them newest first) and the information days. A list out of order is searched
  // for each bar instead.
  const bool ordered = std::is_sorted(events.rbegin(), events.rend(),
                                      [](const ST_ExRightsRec& a, const ST_ExRightsRec& b) { return a.date < b.date; });
  // Dates are decimal yyyymmdd numbers: 20240315 splits into 2024, 3 and 15.
  auto dayOf = [](int32_t date) { return DayFromCivil(date / 10000, date / 100 % 100, date % 100); };
  const int32_t firstDate = m_pChart->BarDateCode(first);
  int e = static_cast<int>(events.size()) - 1;
  while (ordered && e >= 0 && events[static_cast<size_t>(e)].date < firstDate) --e;
  auto info = std::lower_bound(infoDates.begin(), infoDates.end(), firstDate);
  // The next event's and information item's days, worked out once each.
  auto eventDay = [&](int k) { return ordered && k >= 0 ? dayOf(events[static_cast<size_t>(k)].date) : INT32_MAX; };
  auto infoDay = [&] { return info != infoDates.end() ? dayOf(*info) : INT32_MAX; };
  int32_t nextEvent = eventDay(e), nextInfo = infoDay();
  // The shown bars' days by one zone offset when it holds from the first to the last of them.
  const int32_t offset = LocalUtcOffset(m_pBars[first].time);
  const bool oneOffset = LocalUtcOffset(m_pBars[first + n - 1].time) == offset;
  for (int i = 0; i < n; ++i) {
    const int bar = first + i;
    const int32_t day = oneOffset ? BarDayAt(m_pBars[bar].time, offset).day : LocalBarDay(m_pBars[bar].time).day;
    int x = static_cast<int>(m_x[i]);
    ST_ExRightsRec* mark = nullptr;
    int markIndex = -1;
    if (!ordered) {
      mark = m_pChart->FindExRightsItem(bar);
    } else {
      while (nextEvent < day) nextEvent = eventDay(--e);
      // Of events sharing a day, the first of the list is the bar's.
      for (; nextEvent == day; nextEvent = eventDay(--e)) markIndex = e;
      if (markIndex >= 0) mark = &events[static_cast<size_t>(markIndex)];
    }
    if (mark != nullptr) {
      // A mark dated on a day without a bar moves to the next bar drawn and stays with it, where
      // the walk finds it again.
      if ((mark->flags & EXRIGHTS_AFTER_CLOSE) && i + 1 < n) {
        x = static_cast<int>(m_x[i + 1]);
        mark->flags &= ~EXRIGHTS_AFTER_CLOSE;
        mark->date = m_pChart->BarDateCode(bar + 1);
        // The walk had already passed this record; setting it back lets the next bar meet it under
        // its new date.
        if (markIndex >= 0) nextEvent = eventDay(e = markIndex);
      }
      if (exRights != nullptr && IconMeets(clip, x - 3, m_rcPlot.bottom - 10)) pDC->DrawIcon(x - 3, m_rcPlot.bottom - 10, exRights);
    }
    while (nextInfo < day) {
      ++info;
      nextInfo = infoDay();
    }
    // The original m_x[i] is used, not x, which may have moved to the next bar with the ex-rights
    // mark. Several items on one day give one icon, and the next bar's loop passes over them.
    if (infoIcon != nullptr && nextInfo == day && IconMeets(clip, static_cast<int>(m_x[i]) - 3, m_rcPlot.top + 1))
      pDC->DrawIcon(static_cast<int>(m_x[i]) - 3, m_rcPlot.top + 1, infoIcon);
  }
}
