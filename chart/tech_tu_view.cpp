// How the chart is laid out and worked: pane geometry, title bar, time axis, cursor, keys and zoom.
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "chart/chart_data_dlg.h"
#include "chart/interval_stat_dlg.h"
#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/app_paths.h"
#include "core/sys_control.h"
#include "market/right_zoushi_obj.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/dc_scope.h"
#include "pages/draw_title.h"
#include "pages/page_commands.h"
#include "pages/axis_text.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wm.h"
#include "platform/ui/wnd.h"

namespace {

// These four numbers, and the cursor's below, are indexes handed to GetSchemeColor when something
// is drawn, not colours themselves. Title and axis text share one entry.
constexpr uint32_t kTitleBack = 1;
constexpr uint32_t kTitleText = 21;
constexpr uint32_t kAxisText = 21;
constexpr uint32_t kAxisPen = 96;
constexpr uint32_t kCursorColour = 39;
// The first pane's share of the height against one for each further pane, as the page's rows.
constexpr double kMainPaneShare = 2.65;
// Chart commands: the overlay switch, built-in indicators by number, MA and VOL by name.
constexpr UINT kCmdOverlay = 33096;
constexpr UINT kCmdDayTrend = 33097;  // 历史小分时图
constexpr UINT kCmdDataViewer = 35322;
constexpr UINT kCmdPaneParams = 33093;  // 参数设置,颜色设置
constexpr UINT kCmdExpertFirst = 33082;  // 专家指示, 33083 too
constexpr UINT kCmdSecondAxis = 33084;   // 第二坐标选择指标
constexpr UINT kCmdTower = 33029;
constexpr UINT kCmdCandles = 33078;
constexpr UINT kCmdOhlcBars = 33079;
constexpr UINT kCmdPanesFirst = 33085;  // 1 幅图 .. 8 幅图
constexpr UINT kCmdPanesLast = 33092;
constexpr UINT kCmdRemoveExperts = 33094;
constexpr UINT kCmdRemoveOverlays = 33095;
constexpr UINT kCmdSaveDefault = 33098;
constexpr UINT kCmdInvert = 33099;
constexpr UINT kCmdInvertRestore = 33100;
constexpr UINT kCmdFormulaFirst = 35006;  // + the formula's index in the store
// The span holds 294 commands: 35006 gives index 0 and 35299 gives index 293. The data viewer's
// 35322 lies outside it, so the range test in OnChartCommand cannot take it for a formula.
constexpr UINT kCmdFormulaLast = 35299;
// Goes with the pane commands: 33085 asks for one pane and 33092 for eight, and SetPaneCount
// clamps to the same limit.
constexpr int kMaxPanes = 8;
// Hit-test flags of the view's mouse: a right click's menu, a double click.
constexpr int kHitMenu = 32;
// Two bits together. HitTest compares the masked flags with the whole value, so one of the bits
// alone does not count as a double click.
constexpr int kHitDoubleClick = 0x81;

// Breaks a time down in the machine's local zone. The result is a value of its own, so one call's
// result is not overwritten by the next.
struct tm LocalTm(int32_t t) {
  const time_t v = t;
  struct tm out {};
  localtime_r(&v, &out);
  return out;
}

}  // namespace

// m_rcMargins holds four widths, not a place on screen. For the right one the wide flag is asked
// first, then the day trend, then the plain margin. The pane area leaves a text height for the
// title bar at the top and the time axis at the bottom.
void CTechTu::CalcMargins() {
  const int right = m_bWideRight ? CHART_MARGIN_RIGHT_WIDE : m_nDaysWanted > 0 ? CHART_MARGIN_RIGHT_DAYS : CHART_MARGIN_RIGHT;
  m_rcMargins = CRect(CHART_MARGIN_LEFT, CHART_MARGIN_TOP, right, 0);
  m_rcPaneArea = CRect(m_position.left, m_position.top + m_nTextHeight, m_position.right, m_position.bottom - CHART_TIME_AXIS);
}

BOOL CTechTu::MoveTo(const RECT* rect, CBasePageView* view) {
  m_position = *rect;
  CalcMargins();
  LayoutSubObjects(view);
  Invalidate(view);
  return TRUE;
}

// Gives every pane its rectangle, then the time axis, in three passes: take the page's rows or
// work out a split, cut off the title and axis bands, then apply a maximised pane. Calling it
// again with nothing changed gives the same places, so resizing, toggling and pane count changes
// all end here.
void CTechTu::LayoutSubObjects(CBasePageView* view) {
  CalcMargins();
  const int n = static_cast<int>(m_panes.size());
  if (n == 0) return;
  std::vector<CRect> cells(static_cast<size_t>(n));
  // The page's rows are taken whole or not at all: with fewer rows than panes, or with one empty
  // cell, the split below replaces every cell.
  bool fromLayout = view != nullptr && view->m_layoutRows.GetSize() >= n;
  for (int i = 0; i < n && fromLayout; ++i) {
    view->GetLayoutCellRect(0, i, &cells[static_cast<size_t>(i)]);
    if (cells[static_cast<size_t>(i)].IsRectEmpty()) fromLayout = false;
  }
  if (!fromLayout) {
    // With three panes and a height of 500 the unit is 500 / 4.65 = 107.5, so the panes get 284,
    // 107 and 109. The last one runs to the bottom edge and takes up what truncation lost.
    const double unit = std::max(0, m_position.Height()) / (kMainPaneShare + n - 1);
    int top = m_position.top;
    for (int i = 0; i < n; ++i) {
      const int h = static_cast<int>(i == 0 ? unit * kMainPaneShare : unit);
      cells[static_cast<size_t>(i)] = CRect(m_position.left, top, m_position.right, i == n - 1 ? m_position.bottom : top + h);
      top += h;
    }
  }
  // Cut after either way of finding the cells, since both cover the full height, title bar and
  // time axis included.
  cells[0].top = std::max<int>(cells[0].top, m_rcPaneArea.top);
  cells.back().bottom -= CHART_TIME_AXIS;
  if (m_nMaximisedPane >= 0 && m_nMaximisedPane < n) {
    // The others keep an empty place at the top, so nothing finds them under the mouse.
    const CRect whole(cells[0].left, cells[0].top, cells[0].right, cells.back().bottom);
    for (CRect& r : cells) r = CRect(whole.left, whole.top, whole.right, whole.top);
    cells[static_cast<size_t>(m_nMaximisedPane)] = whole;
  }
  for (int i = 0; i < n; ++i) {
    CRect& r = cells[static_cast<size_t>(i)];
    // In a very low window the cuts above can turn a cell upside down. It becomes an empty one,
    // which PaneAt passes over.
    if (r.bottom < r.top) r.bottom = r.top;
    m_panes[static_cast<size_t>(i)]->MoveTo(&r, view);
  }
  // With a pane maximised the last cell may be one of the collapsed ones at the top, and an axis
  // hung below it would land there. The maximised cell is used instead.
  const CRect& last = m_nMaximisedPane >= 0 && m_nMaximisedPane < n ? cells[static_cast<size_t>(m_nMaximisedPane)] : cells.back();
  m_rcTimeAxis = CRect(last.left, last.bottom, last.right, last.bottom + CHART_TIME_AXIS - 1);
  SetPaneBarWidths(nullptr);
  PlaceBoxes();
}

void CTechTu::SetPaneBarWidths(CBasePageView* view) {
  for (CTechGraph* pane : m_panes) pane->SetBarWidth(m_fBarWidth, view);
}

// The panes share one time scale, so they scroll together. The other methods rely on this when
// they ask pane 0 for the first bar or for a bar's x.
void CTechTu::ScrollPanesTo(CBasePageView* view, int first) {
  for (CTechGraph* pane : m_panes) pane->ScrollTo(view, first);
  Invalidate(view);
}

int CTechTu::FirstVisibleBar() const { return m_panes.empty() ? 0 : m_panes[0]->m_nFirstBar; }

// Without panes this gives -1 against a first bar of 0. An empty range therefore shows as last <
// first, which the axis tests before it draws.
int CTechTu::LastVisibleBar() const {
  if (m_panes.empty()) return -1;
  return m_panes[0]->m_nFirstBar + m_panes[0]->VisibleBars() - 1;
}

// The top edge belongs to a pane and the bottom edge does not, so a y on a shared border finds the
// lower pane. A pane of no height matches no y at all.
int CTechTu::PaneAt(int y) const {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    if (y >= m_panes[i]->m_position.top && y < m_panes[i]->m_position.bottom) return static_cast<int>(i);
  }
  return -1;
}

// ---- drawing ----

void CTechTu::Draw(CDC* pDC, const RECT* clip) {
  DCScope scope(pDC);
  // A piece inside the panes needs neither band: the title bar's text reaches at most a text height
  // below it, and the axis places its labels by the calendar.
  const auto meets = [clip](const CRect& r) {
    CRect overlap;
    return clip == nullptr || overlap.IntersectRect(&r, clip);
  };
  const CRect titleBand(m_position.left, m_position.top, m_position.right,
                        (m_panes.empty() ? m_position.top + m_nTextHeight : m_panes[0]->m_position.top) + m_nTextHeight);
  if (meets(titleBand)) DrawTitleBar(pDC);
  if (meets(m_rcTimeAxis)) DrawTimeAxis(pDC);
  if (m_nCursor >= 0 && !m_panes.empty()) {
    // A negative x means the bar has no place on screen, and no line is drawn. Pane 0's x serves
    // the whole height down to the axis.
    const int x = m_panes[0]->GetBarX(m_nCursor);
    if (x >= 0) {
      CPen pen(PS_SOLID, 1, GetSchemeColor(kCursorColour));
      pDC->SelectObject(&pen);
      pDC->MoveTo(x, m_panes[0]->m_position.top);
      pDC->LineTo(x, m_rcTimeAxis.top);
    }
  }
}

void CTechTu::DrawTitleBar(CDC* pDC) {
  const int bottom = m_panes.empty() ? m_position.top + m_nTextHeight : m_panes[0]->m_position.top;
  CRect band(m_position.left, m_position.top, m_position.right, std::max<int>(bottom, m_position.top));
  if (band.IsRectEmpty()) return;
  pDC->FillSolidRect(&band, GetSchemeColor(kTitleBack));
  if (m_pAxisFont != nullptr) pDC->SelectObject(m_pAxisFont);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kTitleText));
  CString text = m_strPeriodTitle;
  if (!m_strTitle.IsEmpty() && !TitleStripNamesContract()) text += "  " + m_strTitle;
  pDC->TextOut(band.left + 2, band.top + 1, text);
}

// Returns the first bar of the calendar period after the one holding from, or -1 if none comes by
// last. For a day bar of 15 March the boundary is 1 April 00:00; if trading resumes on 3 April,
// that bar is the answer. The bar from must not lie past last, or the search range would be
// reversed.
int CTechTu::NextAxisLabel(int from, int last) const {
  if (m_pBars == nullptr || from < 0 || from >= m_nBarCount) return -1;
  last = std::min(last, m_nBarCount - 1);
  // The first moment of the next label's period: a new day for intraday bars, a new month for
  // day bars, a new year for weeks and months. Bars ascend, so the label's bar is found by search.
  struct tm t = LocalTm(m_pBars[from].time);
  t.tm_hour = t.tm_min = t.tm_sec = 0;
  // With -1 mktime works out daylight saving for the new date itself. It also normalises
  // overflowing fields, so day 32 or month 12 below rolls into the next month or year without
  // special cases.
  t.tm_isdst = -1;
  if (IsIntradayPeriod(m_nPeriod)) {
    ++t.tm_mday;
  } else if (m_nPeriod == PERIOD_DAY || m_nPeriod == PERIOD_CUSTOM_DAY) {
    t.tm_mday = 1;
    ++t.tm_mon;
  } else {
    t.tm_mday = 1;
    t.tm_mon = 0;
    ++t.tm_year;
  }
  const int64_t boundary = mktime(&t);
  const ST_KLine* end = m_pBars + last + 1;
  // The search begins one past from, so each call moves forward and the caller's loop over labels
  // must end.
  const ST_KLine* it = std::lower_bound(m_pBars + from + 1, end, boundary,
                                        [](const ST_KLine& b, int64_t v) { return int64_t{b.time} < v; });
  return it == end ? -1 : static_cast<int>(it - m_pBars);
}

// Draws the base line, then either hands a day trend to DrawDayAxis or places calendar labels.
// Candidate bars come from NextAxisLabel; each is then drawn or dropped according to the room left
// by its neighbours and the cursor's time box.
void CTechTu::DrawTimeAxis(CDC* pDC) {
  if (m_panes.empty() || m_rcTimeAxis.IsRectEmpty()) return;
  CTechGraph* pane = m_panes.back();
  if (m_pAxisFont != nullptr) pDC->SelectObject(m_pAxisFont);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSchemeColor(kAxisText));
  CPen pen(PS_SOLID, 1, GetSchemeColor(kAxisPen));
  pDC->SelectObject(&pen);
  pDC->MoveTo(m_rcTimeAxis.left + m_rcMargins.left, m_rcTimeAxis.top);
  pDC->LineTo(m_rcTimeAxis.right - m_rcMargins.right, m_rcTimeAxis.top);
  if (m_nDaysWanted > 0 && m_pSession != nullptr) {
    DrawDayAxis(pDC);
    return;
  }
  const int first = FirstVisibleBar(), last = LastVisibleBar();
  if (m_pBars == nullptr || last < first) return;
  // The lower limit keeps the division below from meeting a zero bar spacing.
  const float width = std::max(pane->m_fBarSpacing, 1e-6f);
  // The fewest bars between two labels, from the width of six digits: 42 pixels of text at 7
  // pixels a bar make it 6.
  const int spacing = std::max(1, static_cast<int>(pDC->GetTextExtent("123456", 6).cx / width));
  const bool fullFirst = IsQhMarket(m_key.market) || !IsIntradayPeriod(m_nPeriod);
  const int y = m_rcTimeAxis.top + 3;
  // A label lies whole inside the axis, apart from the one before it and off the cursor's time box,
  // which would cover part of it.
  const bool cursorBox = m_pTimeLabel != nullptr && m_pTimeLabel->m_bVisible;
  const int gap = pDC->GetTextExtent(" ", 1).cx;
  // Starting values that let the first candidate through: with drawn at -spacing even bar 0 is far
  // enough away, and INT32_MIN leaves no earlier text to collide with.
  int drawn = -spacing, labels = 0, lastRight = INT32_MIN;
  char text[48];
  const int lastBar = std::min(last, m_nBarCount - 1);
  // The key for the kept label bars. The times of the first and last bar are part of it because
  // the bars may change while pointer, count and window stay the same. A repaint that changes none
  // of these, such as a cursor step, skips the search.
  const ST_AxisLabelsOf of{m_pBars, m_nBarCount, first, last, m_nPeriod,
                           first >= 0 && first < m_nBarCount ? m_pBars[first].time : 0,
                           lastBar >= 0 ? m_pBars[lastBar].time : 0};
  if (!(of == m_axisLabelsOf)) {
    m_axisLabelBars.clear();
    for (int b = NextAxisLabel(first, last); b >= 0; b = NextAxisLabel(b, last)) m_axisLabelBars.push_back(b);
    m_axisLabelsOf = of;
  }
  for (const int b : m_axisLabelBars) {
    if (b - drawn < spacing) continue;
    const int x = pane->GetBarX(b);
    if (x < 0) continue;
    const struct tm t = LocalTm(m_pBars[b].time);
    int shift = 14;
    if (labels == 0 && fullFirst) {
      std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
      shift = 60;
    } else if (IsIntradayPeriod(m_nPeriod)) {
      std::snprintf(text, sizeof text, "%02d %02d", t.tm_mon + 1, t.tm_mday);
    } else {
      std::snprintf(text, sizeof text, "%02d %02d", t.tm_year % 100, t.tm_mon + 1);
    }
    const int length = static_cast<int>(std::strlen(text));
    const int width = pDC->GetTextExtent(text, length).cx;
    // A label near the right end is pushed back inside: on an axis from 0 to 400, a 40 pixel text
    // for x = 395 starts at 360, not 381. The left edge is applied last, so a text wider than the
    // axis still sticks out and is dropped below.
    const int left = std::max<int>(std::min<int>(x - shift, m_rcTimeAxis.right - width), m_rcTimeAxis.left);
    const CRect box(left, y, left + width, m_rcTimeAxis.bottom);
    CRect covered;
    // A dropped label leaves drawn and labels untouched, so the next candidate may take its room,
    // and the full date passes on to the first label really drawn.
    if (left + width > m_rcTimeAxis.right || left < lastRight + gap ||
        (cursorBox && covered.IntersectRect(&box, &m_pTimeLabel->m_position)))
      continue;
    pDC->MoveTo(x, m_rcTimeAxis.top);
    pDC->LineTo(x, m_rcTimeAxis.top + 5);
    pDC->TextOut(left, y, text, length);
    lastRight = left + width;
    drawn = b;
    ++labels;
  }
  // No label was placed, for instance when all visible intraday bars fall on one day. The date of
  // the first visible bar then stands alone, so the axis still tells the day.
  if (labels == 0) {
    const struct tm t = LocalTm(m_pBars[first].time);
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    const int x = std::max(pane->GetBarX(first), static_cast<int>(m_rcTimeAxis.left));
    pDC->TextOut(x, y, text, static_cast<int>(std::strlen(text)));
  }
}

// ---- cursor ----

void CTechTu::FormatCursorTime(int bar, char* out, size_t size) const {
  // The limit is LastCursorBar and the time comes from CursorBarTime, not straight from m_pBars,
  // so the text follows the same range SetCursor clamps to. Outside it the buffer becomes an empty
  // string.
  if (m_pBars == nullptr || bar < 0 || bar > LastCursorBar()) {
    if (size > 0) out[0] = 0;
    return;
  }
  static const char* const kWeekdays[] = {"天", "一", "二", "三", "四", "五", "六"};
  const struct tm t = LocalTm(CursorBarTime(bar));
  if (IsIntradayPeriod(m_nPeriod)) {
    std::snprintf(out, size, "%02d/%02d %02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
  } else {
    // 15 March 2024 reads 24/03/15,五. An intraday bar has the clock time in place of year and
    // weekday, as 03/15 09:35.
    std::snprintf(out, size, "%02d/%02d/%02d,%s", t.tm_year % 100, t.tm_mon + 1, t.tm_mday, kWeekdays[t.tm_wday % 7]);
  }
}

// A snapshot of where the cursor's labels and data box stand. SetCursor takes one before the move
// and CursorPieces another after it, so that both the places left and the places newly covered are
// repainted.
CTechTu::ST_CursorPlaces CTechTu::CursorPlaces() const {
  ST_CursorPlaces p;
  if (m_pTimeLabel != nullptr && m_pTimeLabel->m_bVisible) p.time = m_pTimeLabel->m_position;
  if (m_pValueLabel != nullptr && m_pValueLabel->m_bVisible) p.value = m_pValueLabel->m_position;
  if (m_pDataBox != nullptr) {
    // The box's cells reach as wide as its layout, past its own rectangle.
    p.box = m_pDataBox->m_position;
    p.box.left = std::min(p.box.left, m_pDataBox->m_rcLayout.left);
    p.box.right = std::max(p.box.right, m_pDataBox->m_rcLayout.right);
  }
  return p;
}

// Lists the rectangles a cursor move has changed and returns their number. It must run after
// m_nCursor and the labels have moved, with the old bar and places passed in, and out needs room
// for kCursorPieces entries.
int CTechTu::CursorPieces(int oldBar, const ST_CursorPlaces& old, CRect* out) const {
  int n = 0;
  // A piece inside one already given adds nothing: the time labels lie in the axis.
  auto add = [&](const CRect& r) {
    // Order matters in the containment test: a piece is dropped only if an earlier one covers it,
    // so the larger areas are best added first.
    if (r.IsRectEmpty() || n >= kCursorPieces) return;
    CRect both;
    for (int i = 0; i < n; ++i)
      if (both.IntersectRect(&out[i], &r) && both == r) return;
    out[n++] = r;
  };
  if (!m_panes.empty()) {
    // A step of one bar joins both lines into one strip; each pane's strip stops at its titles,
    // which are pieces of their own, as the page's region cuts them.
    const CTechGraph* price = m_panes[0];
    const int oldX = oldBar >= 0 ? price->GetBarX(oldBar) : -1, newX = m_nCursor >= 0 ? price->GetBarX(m_nCursor) : -1;
    const auto strips = [&](int a, int b) {
      for (const CTechGraph* pane : m_panes) {
        const int top = pane->m_rcTitle.IsRectEmpty() ? pane->m_position.top : pane->m_rcTitle.bottom;
        // One pixel is added on either side of the line: for x = 100 the strip runs from 99 up to,
        // but not including, 102.
        add(CRect(std::min(a, b) - 1, top, std::max(a, b) + 2, pane->m_position.bottom));
      }
    };
    // Lines at most 16 pixels apart share a strip: a step from 100 to 108 repaints 99 to 110 once
    // in each pane. Farther jumps get two narrow strips, which spares the panes the stretch
    // between them.
    if (oldX >= 0 && newX >= 0 && std::abs(newX - oldX) <= 16) {
      strips(oldX, newX);
    } else {
      if (oldX >= 0) strips(oldX, oldX);
      if (newX >= 0) strips(newX, newX);
    }
  }
  add(m_rcTimeAxis);
  const ST_CursorPlaces now = CursorPlaces();
  for (const CRect* r : {&old.time, &old.value, &old.box, &now.time, &now.value, &now.box}) add(*r);
  for (const CTechGraph* pane : m_panes) add(pane->m_rcTitle);
  return n;
}

// The one place where the cursor changes; keys, mouse and commands come through here. A negative
// bar hides it, and y is the height for the value label. Panes, time label, value label and data
// box are updated in turn, and only then is the changed area worked out.
void CTechTu::SetCursor(int bar, CBasePageView* view, int y) {
  bar = std::min(bar, LastCursorBar());
  // A trend's older minutes wait for a wider layout: the cursor stays on the days shown.
  if (bar >= 0 && m_nDaysWanted > 0 && m_pSession != nullptr) bar = std::max(bar, m_nFirstShownBar);
  // The same bar at another height still goes on, because the value label follows y.
  if (bar == m_nCursor && y == m_nCursorY) return;
  // Must be read before anything moves; afterwards the old places could no longer be found and
  // traces of the old cursor would stay on screen.
  const int oldBar = m_nCursor, oldFirst = FirstVisibleBar();
  const ST_CursorPlaces old = CursorPlaces();
  m_nCursor = bar;
  m_nCursorY = y;
  m_bCursorShown = bar >= 0;
  for (CTechGraph* pane : m_panes) pane->SetCursorBar(bar, view, nullptr);
  if (m_pTimeLabel != nullptr) {
    if (bar < 0) {
      m_pTimeLabel->SetVisible(0, view);
    } else {
      char text[32];
      FormatCursorTime(bar, text, sizeof text);
      // Asked after the panes have their new cursor bar, because they may have scrolled to it and
      // changed every x.
      const int x = m_panes.empty() ? m_position.left : m_panes[0]->GetBarX(bar);
      // The label is 90 wide and ends at the cursor line. At x = 300 it covers 210 to 300; with
      // the chart's left edge at 0 and x = 50 it stays at 0 to 90.
      const int right = std::max<int>(x, m_position.left + 90);
      m_pTimeLabel->m_position = CRect(right - 90, m_rcTimeAxis.top + 1, right, m_rcTimeAxis.top + 18);
      m_pTimeLabel->SetText(text, view);
      m_pTimeLabel->SetVisible(1, view);
    }
  }
  if (m_pValueLabel != nullptr) ShowValueLabel(bar >= 0 ? y : -1, view);
  UpdateDataBox(view);
  // Without a view the state is still brought up to date, but there is nothing to repaint.
  if (view == nullptr) return;
  // If the first bar changed, the whole picture has shifted and the few pieces would not be
  // enough.
  if (FirstVisibleBar() != oldFirst) {
    Invalidate(view);
    return;
  }
  CRect pieces[kCursorPieces];
  const int n = CursorPieces(oldBar, old, pieces);
  for (int i = 0; i < n; ++i) {
    // m_rcInvalid is set anew before each InvalObj call, so every piece is reported by itself
    // instead of one rectangle round them all.
    m_rcInvalid = pieces[i];
    view->InvalObj(this);
  }
}

// Needs m_pValueLabel to exist; the caller checks it. A negative y, or one in no pane, hides the
// label.
void CTechTu::ShowValueLabel(int y, CBasePageView* view) {
  const int pane = y >= 0 ? PaneAt(y) : -1;
  if (pane < 0) {
    m_pValueLabel->SetVisible(0, view);
    return;
  }
  CTechGraph* p = m_panes[static_cast<size_t>(pane)];
  // Written as the pane's axis writes its labels.
  char format[16], text[64];
  AxisFormat(format, sizeof format, p->m_nDecimals, false);
  AxisText(text, sizeof text, format, p->ValueFromY(y, p->m_bInverted), p->m_nDivisor);
  const int left = m_position.left;
  int top = y - 8;
  // The box is 17 high and starts 8 above the pointer, but stays in its pane: in a pane from 100
  // to 200, y = 195 gives 183 to 200. The inner max is for panes lower than 17, as std::clamp must
  // not get an upper bound below the lower one.
  top = std::clamp(top, static_cast<int>(p->m_position.top), std::max<int>(p->m_position.top, p->m_position.bottom - 17));
  m_pValueLabel->m_position = CRect(left, top, left + CHART_MARGIN_LEFT, top + 17);
  m_pValueLabel->SetText(text, view);
  m_pValueLabel->SetVisible(1, view);
}

// ---- keys and zoom ----

BOOL CTechTu::OnKeyDown(int vk, int repeat, int flags, CBasePageView* view) {
  (void)repeat;
  (void)flags;
  // TRUE tells the caller the key was used here. What most keys do depends on whether the cursor
  // is shown: with it they move the cursor, without it they act on the chart or the page.
  if (m_panes.empty()) return FALSE;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shown = m_nCursor >= 0;
  const int first = FirstVisibleBar(), last = LastVisibleBar();
  const int visible = std::max(1, m_panes[0]->VisibleBars());
  const int quarter = std::max(1, visible / 4);
  switch (static_cast<UINT>(vk)) {
    case VK_RETURN:
      if (shown) return SendDayTrendRequest(m_nCursor, view) ? TRUE : FALSE;
      // A code being typed is the wizard's Enter; otherwise Enter goes to the trend and back.
      if ((g_chartPageHooks.codeBeingTyped != nullptr && g_chartPageHooks.codeBeingTyped()) || view == nullptr ||
          m_byKind == CHART_KIND_COMPARISON)
        return FALSE;
      // Posted as a key to the page, not handled here. The count flips between 0 and 1, so one
      // Enter sends F5 and the next sends Escape.
      view->PostMessage(WM_KEYDOWN, g_nPageKeyCount == 0 ? VK_F5 : VK_ESCAPE, PAGE_KEY_MARK);
      g_nPageKeyCount = g_nPageKeyCount == 0 ? 1 : 0;
      return TRUE;
    case VK_ESCAPE:
      if (!shown) return FALSE;
      SetCursor(-1, view, -1);
      return TRUE;
    case VK_END:
    case VK_HOME:
      // Without a cursor these keys change the indicator in the selected pane: Home to the
      // previous one, End to the next.
      if (!shown) {
        StepIndicator(vk == VK_HOME, view);
        return TRUE;
      }
      if (vk == VK_END) SetCursor(ctrl ? m_nBarCount - 1 : last, view, m_nCursorY);
      else SetCursor(ctrl ? 0 : first, view, m_nCursorY);
      return TRUE;
    case VK_INSERT:
      if (shown || last < 0) return FALSE;
      SetCursor(last, view, m_nCursorY);
      return TRUE;
    case VK_LEFT: {
      if (shown) {
        if (m_nCursor == 0) return FALSE;
        SetCursor(std::max(0, m_nCursor - (ctrl ? quarter : 1)), view, m_nCursorY);
        return TRUE;
      }
      // Left brings up a cursor instead of scrolling: with first = 200 and 100 bars visible it is
      // set on bar 175, before the window. Right, in the same state, scrolls without a cursor.
      if (first == 0) return FALSE;
      SetCursor(std::max(0, first - quarter), view, m_nCursorY);
      return TRUE;
    }
    case VK_RIGHT: {
      if (shown) {
        SetCursor(std::min(m_nBarCount - 1, m_nCursor + (ctrl ? quarter : 1)), view, m_nCursorY);
        return TRUE;
      }
      // The bars still hidden on the right. With 1000 bars, 100 visible and first = 880, 20 are
      // left; that is under half a window, so the view goes straight to 900 and ends flush with
      // the last bar.
      const int left = m_nBarCount - (last + 1);
      if (left >= visible / 2) ScrollPanesTo(view, first + quarter);
      else if (left > 0) ScrollPanesTo(view, m_nBarCount - visible);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Negative zooms out, positive zooms in, and zero applies the present width again. The result is
// how many bars should be asked of the server, 0 if none.
int CTechTu::Zoom(int direction, CBasePageView* view) {
  if (m_nDaysWanted > 0 && m_pSession != nullptr) {
    // A trend zooms by days: out adds one (a night contract keeps its one), in takes one away.
    if (direction < 0 && m_pSession->kind != 'N' && m_nDaysWanted < 5) {
      ++m_nDaysWanted;
      return WidenDays(view);
    }
    if (direction > 0 && m_nDaysWanted > 1) {
      --m_nDaysWanted;
      RelayoutDays(view);
      return 0;
    }
    SetPaneBarWidths(view);
    return 0;
  }
  float w = m_fBarWidth;
  if (direction < 0) {
    // From one pixel up widths are whole numbers, so zooming out goes 5, 4, 3, 2, 1. Below that
    // they shrink by a fifth each time, as far as 1/64 of a pixel.
    float next = w * 0.8f;
    if (next >= 1) {
      next = static_cast<float>(static_cast<int>(next));
      if (next >= 2 && w - next < next / 16) next -= 1;
    }
    w = std::max(next, 1.0f / 64);
  } else if (direction > 0) {
    if (w >= CHART_MAX_BAR_WIDTH) return BarsNeeded();
    float next = w * 1.25f;
    if (next >= 1) {
      next = static_cast<float>(static_cast<int>(next));
      // Truncation would otherwise stop the zoom at small widths: 1 * 1.25 falls back to 1, so it
      // is raised to 2, and 3.75 falls back to 3 and becomes 4.
      if (next - w < next / 16) next += 1;
    }
    w = std::min(next, CHART_MAX_BAR_WIDTH);
  }
  m_fBarWidth = w;
  const int cursor = m_nCursor;
  for (CTechGraph* pane : m_panes) pane->SetBarWidth(w, view);
  // The new width changes where the bars lie, so the cursor is set again in every pane once all of
  // them have it.
  if (cursor >= 0) {
    for (CTechGraph* pane : m_panes) pane->SetCursorBar(cursor, view, nullptr);
  }
  if (direction != 0) Invalidate(view);
  if (NeedsServerHistory() == 0) return 0;
  return BarsNeeded();
}

int CTechTu::BarsNeeded() {
  if (m_nDaysWanted > 0 && m_pSession != nullptr) {
    // The days wanted whole and what the indicators look back, against the minutes held (not the
    // fillers laid between them), with ten spare minutes a day.
    int lookback = 0;
    for (CTechGraph* pane : m_panes) lookback = std::max(lookback, pane->MaxLookback());
    // A lookback of 60 and three days of 240 slots, with 500 minutes held, lack 280; the spare
    // minutes make it 310. The sum is 64 bit and is clamped before it is narrowed.
    int64_t need = int64_t{lookback} + int64_t{m_nDaysWanted} * SlotsPerDay() - static_cast<int64_t>(m_minutes.size());
    if (need > 0) need += 10 * m_nDaysWanted;
    return static_cast<int>(std::clamp<int64_t>(need, 0, CHART_MAX_ASK));
  }
  int need = 0;
  for (CTechGraph* pane : m_panes) need = std::max(need, pane->BarsNeeded());
  // A shortage of 1 to 19 bars is raised to 200, so a small gap brings a useful batch and not a
  // string of tiny requests. From 20 on the number stands, up to CHART_MAX_ASK.
  if (need >= 1 && need < 20) need = 200;
  return std::min(need, CHART_MAX_ASK);
}

int CTechTu::HitTest(int x, int y, CBasePageView* view, int flags) {
  const int pane = PaneAt(y);
  // With no button flag in the low byte, or off the panes, nothing is selected and the base class
  // decides.
  if ((flags & 0xFF) == 0 || pane < 0) return CDrawObj::HitTest(x, y, view, flags);
  SelectPane(pane, view);
  const int bar = m_panes[static_cast<size_t>(pane)]->HitTest(x, y, view, flags);
  const bool doubleClick = (flags & kHitDoubleClick) == kHitDoubleClick;
  // The pane answers with the bar's index plus one, so that 0 and negative values are free to mean
  // no bar; hence the bar - 1 below.
  if (bar > 0) {
    // On the price pane the double click keeps its cursor: the bar's day trend is asked for it,
    // as 历史小分时图 asks for the cursor's.
    SetCursor(bar - 1, view, y);
    if (doubleClick && pane > 0) ToggleMaximised(pane, view);
    return 1;
  }
  // A double click off the bars opens the pane's parameter dialog (hit 0); an Enter sent besides
  // would switch the page under that dialog.
  if (bar < 0 && (flags & 0xFF) == kHitMenu) SetCursor(-1, view, -1);
  return CDrawObj::HitTest(x, y, view, flags);
}

// Keeps the cursor under a dragged pointer. BarAtX clamps, so beyond either side the cursor rests
// on the outermost visible bar.
void CTechTu::MoveHandleTo(int, int x, int y, CBasePageView* view) {
  const int pane = PaneAt(y);
  if (pane >= 0) SelectPane(pane, view);
  const int bar = BarAtX(x);
  if (bar >= 0) SetCursor(bar, view, y);
}

void CTechTu::SelectPane(int pane, CBasePageView* view) {
  if (pane < 0 || static_cast<size_t>(pane) >= m_panes.size() || pane == m_nSelectedPane) return;
  const int old = m_nSelectedPane;
  m_nSelectedPane = pane;
  // The old index is tested again because panes may have gone since it was set. Only the two panes
  // concerned are repainted.
  if (old >= 0 && static_cast<size_t>(old) < m_panes.size()) m_panes[static_cast<size_t>(old)]->Invalidate(view);
  m_panes[static_cast<size_t>(pane)]->Invalidate(view);
}

void CTechTu::ToggleMaximised(int pane, CBasePageView* view) {
  // Asking for the pane already maximised sets -1, which gives all panes their places back.
  m_nMaximisedPane = pane == m_nMaximisedPane ? -1 : pane;
  LayoutSubObjects(view);
  Invalidate(view);
}

// Hit 0 goes to the selected pane. Other hits ask for the day trend of the cursor's bar; the hit
// value itself does not choose the bar.
void CTechTu::OnDoubleClick(int hit, CBasePageView* view) {
  if (hit == 0) {
    if (m_nSelectedPane >= 0 && size_t(m_nSelectedPane) < m_panes.size()) m_panes[size_t(m_nSelectedPane)]->OnDoubleClick(0, view);
    return;
  }
  if (m_nCursor < 1) return;
  SendDayTrendRequest(m_nCursor, view);
}

// Returns false without sending when the chart is not a plain K-line chart, the bar has no date or
// the page has not set its hooks. OnKeyDown passes this on as an unused Enter.
bool CTechTu::SendDayTrendRequest(int bar, CBasePageView* view) {
  if (m_byKind != CHART_KIND_KLINE || m_nDaysWanted > 0 || IsQhMarket(m_key.market)) return false;
  const int32_t date = BarDateCode(bar);
  if (date == 0 || g_chartPageHooks.sendViewRequest == nullptr || g_chartPageHooks.nextRequestTag == nullptr) return false;
  ST_DayTrendReq req{};
  req.type = DAY_TREND_REQ;
  req.tag = g_chartPageHooks.nextRequestTag();
  req.count = 2;
  FillChartWireKey(req.key, m_key, false, 0);
  req.date = date;
  // The small trend keeps the tag: the view's stays its bar request's.
  if (view != nullptr) {
    // The trend panes learn the tag before the request goes out, so an answer cannot arrive ahead
    // of it.
    for (CDrawObj* pane : view->m_panes)
      if (auto* trend = dynamic_cast<CRightZoushiObj*>(pane)) trend->ExpectDayTrend(req.tag);
  }
  g_chartPageHooks.sendViewRequest(&req, sizeof req, view);
  return true;
}

// Static, so the overlay switch holds for all charts together and not for the one it was chosen
// in.
BOOL CTechTu::s_bOverlay = FALSE;

// Adds panes at the end or removes them from there, so the ones that stay keep their index,
// indicators and bars.
void CTechTu::SetPaneCount(int n, CBasePageView* view) {
  n = std::clamp(n, 1, kMaxPanes);
  const int have = static_cast<int>(m_panes.size());
  if (n == have) return;
  // The maximised index might name a pane that is about to go, and new panes would be hidden
  // behind it.
  m_nMaximisedPane = -1;
  const char* const* names = m_byKind == CHART_KIND_TICK ? kDefaultTickIndicators
                             : m_nDaysWanted > 0         ? kDefaultTrendIndicators
                                                         : kDefaultKLineIndicators;
  for (int i = have; i < n; ++i) {
    // The first three panes take their indicators from the default names, later ones by number. If
    // no indicator can be made the pane is left out, so the code further down counts m_panes and
    // not n.
    CTechGraph* pane = i < 3 ? MakePane(view, i, names[i]) : nullptr;
    if (pane == nullptr) {
      CTechAnalysisObj* ind = CreateTechObjById(i, m_byChartFlags);
      if (ind == nullptr) continue;
      ind->m_nId = i;
      pane = new CTechGraph(view, this, i, m_rcPaneArea, m_rcMargins, "", m_byChartFlags, nullptr);
      pane->SetBarWidth(m_fBarWidth, nullptr);
      pane->AddIndicator(ind, FALSE);
    }
    pane->SetAxisFormat(m_nPriceDivisor, m_nDecimals);
    m_panes.push_back(pane);
    if (view != nullptr && !m_bOwnsObjects) view->AddPaneFirst(pane);
  }
  while (static_cast<int>(m_panes.size()) > n) {
    CTechGraph* pane = m_panes.back();
    m_panes.pop_back();
    // The page lets go of the pane before it is deleted, so it keeps no dangling pointer.
    if (view != nullptr && !m_bOwnsObjects) view->RemovePane(pane);
    delete pane;
  }
  m_nSelectedPane = std::min(m_nSelectedPane, static_cast<int>(m_panes.size()) - 1);
  const ST_BarSet set{m_nBarCount, 0, m_pBars};
  // Only panes just added need bars, scroll position and cursor. After a reduction the loop starts
  // at the new size and does nothing.
  for (size_t i = static_cast<size_t>(std::min(have, n)); i < m_panes.size(); ++i) {
    m_panes[i]->SetBars(set, view, 0);
    m_panes[i]->ScrollTo(view, FirstVisibleBar());
    if (m_nCursor >= 0) m_panes[i]->SetCursorBar(m_nCursor, view, nullptr);
  }
  // The page's rows are set up before LayoutSubObjects, which reads them to find the cells.
  if (view != nullptr) view->SetupChartLayout(static_cast<int>(m_panes.size()), TRUE);
  LayoutSubObjects(view);
  Invalidate(view);
}

void CTechTu::SaveAsDefault(CBasePageView* view) {
  RememberCurrentLayout(view);
  // Comparison charts have a store of their own; the others are told apart by day trend and
  // period. RememberCurrentLayout comes first because it is m_layout that gets saved.
  const ChartLayoutFile store = m_byKind == CHART_KIND_COMPARISON ? LAYOUT_COMPARE : LayoutStoreFor(m_nDaysWanted > 0, m_nPeriod);
  if (m_layout.hasLayout) SaveLayoutAsDefault(store, m_layout.layout);
}

void CTechTu::StepIndicator(BOOL previous, CBasePageView* view) {
  if (m_panes.empty()) return;
  // With no valid selection the last pane is the one changed; OnChartCommand chooses its target
  // the same way.
  const size_t target = m_nSelectedPane >= 0 && static_cast<size_t>(m_nSelectedPane) < m_panes.size()
                            ? static_cast<size_t>(m_nSelectedPane) : m_panes.size() - 1;
  CTechGraph* pane = m_panes[target];
  const CTechAnalysisObj* first = pane->FirstIndicator();
  CTechAnalysisObj* ind = pane->CreateNeighbourIndicator(first != nullptr ? first->m_nId : 0, previous);
  if (ind == nullptr) return;
  // A refused indicator still belongs to this method and must be deleted. Once accepted it is the
  // pane's, and it gets the bars next so that it has values to draw.
  if (!pane->SetIndicator(ind, view, m_nPriceDivisor, m_nDecimals, SET_IND_REPLACE)) {
    delete ind;
    return;
  }
  if (m_nBarCount > 0) pane->SetBars({m_nBarCount, 0, m_pBars}, view, 0);
  Invalidate(view);
}

// Gives -1 only without panes or bars; any other x is brought to the nearest visible bar. With the
// plot at 50 and a spacing of 8, x = 100 is (100 - 50 - 2) / 8 = 6 bars after the first.
int CTechTu::BarAtX(int x) const {
  if (m_panes.empty() || m_nBarCount <= 0) return -1;
  const CTechGraph* pane = m_panes[0];
  const float spacing = std::max(pane->m_fBarSpacing, 1e-6f);
  const int i = static_cast<int>(std::floor((x - pane->m_rcPlot.left - 2) / spacing));
  return std::clamp(pane->m_nFirstBar + std::clamp(i, 0, std::max(pane->m_nVisible - 1, 0)), 0, m_nBarCount - 1);
}

void CTechTu::IntervalStat(CPoint p1, CPoint p2, CBasePageView* view, BOOL noDialog) {
  int a = BarAtX(p1.x), b = BarAtX(p2.x);
  // The dialog test keeps a second one from opening while the first runs its modal loop, where
  // messages still arrive.
  if (a < 0 || b < 0 || m_pIntervalDlg != nullptr) return;
  if (a > b) std::swap(a, b);
  if (noDialog || m_byKind != CHART_KIND_KLINE) {
    ZoomToRange(a, b, view);
    return;
  }
  // The bars and their count are passed by address, so the dialog can follow them if new data
  // replaces them while it is open.
  CIntervalStatDlg dialog(IsIntradayPeriod(m_nPeriod) ? INTERVAL_INTRADAY : INTERVAL_DAYS, &m_key, a, b, &m_pBars,
                          &m_nBarCount, view);
  dialog.m_context.timeOffset = 0;  // the bars' times already carry the exchange's offset
  m_pIntervalDlg = &dialog;
  const INT_PTR answer = dialog.DoModal();
  // The page may have closed under the dialog, and the chart with it: then nothing of it is touched.
  if (dialog.ChartWentAway()) return;
  m_pIntervalDlg = nullptr;
  // The range is read back from the dialog, since it may differ from the one dragged.
  if (answer == IDOK && dialog.m_bZoom) ZoomToRange(dialog.m_nFirst, dialog.m_nLast, view);
}

// Fits a range of bars to the width of the plot: 100 bars in a plot 802 wide get 8 pixels each.
// Ranges under five bars are ignored, and day trends are left alone because they zoom by days.
void CTechTu::ZoomToRange(int first, int last, CBasePageView* view) {
  if (m_nDaysWanted > 0 || m_panes.empty()) return;
  first = std::clamp(first, 0, std::max(m_nBarCount - 1, 0));
  last = std::clamp(last, first, std::max(m_nBarCount - 1, 0));
  const int bars = last - first + 1;
  if (bars < 5) return;
  const float width = static_cast<float>(m_panes[0]->m_rcPlot.Width() - 2) / static_cast<float>(bars);
  m_fBarWidth = std::clamp(width, 1.0f / 64, CHART_MAX_BAR_WIDTH);
  for (CTechGraph* pane : m_panes) pane->SetBarWidth(m_fBarWidth, view);
  // Width first, then scroll, then cursor: how many bars fit, and so where the view may start,
  // depends on the width.
  ScrollPanesTo(view, first);
  if (m_nCursor >= 0) {
    for (CTechGraph* pane : m_panes) pane->SetCursorBar(m_nCursor, view, nullptr);
  }
}

void CTechTu::OpenDataViewer(CBasePageView* view) {
  if (m_pDataViewer != nullptr) return;
  CChartDataDlg dialog(this, g_strDataDir, view);
  // The dialog lives on this stack frame. The pointer blocks a second viewer and has to be cleared
  // before the frame ends, provided the chart still exists.
  m_pDataViewer = &dialog;
  dialog.DoModal();
  // The page may have closed under the dialog, and the chart with it: then nothing of it is touched.
  if (dialog.Chart() != nullptr) m_pDataViewer = nullptr;
}

// Commands that concern the whole chart come first and work even with no panes. The rest need a
// target pane: some act on it and return, the others choose a new indicator, which is made and
// installed at the end.
void CTechTu::OnChartCommand(UINT id, CBasePageView* view) {
  if (id == kCmdDataViewer) {
    OpenDataViewer(view);
    return;
  }
  if (id == kCmdOverlay) {
    s_bOverlay = !s_bOverlay;
    return;
  }
  if (id == kCmdDayTrend) {
    OnDoubleClick(m_nCursor, view);
    return;
  }
  if (id >= kCmdPanesFirst && id <= kCmdPanesLast) {
    SetPaneCount(static_cast<int>(id - kCmdPanesFirst) + 1, view);
    return;
  }
  if (id == kCmdSaveDefault) {
    SaveAsDefault(view);
    return;
  }
  if (m_panes.empty()) return;
  const size_t target = m_nSelectedPane >= 0 && static_cast<size_t>(m_nSelectedPane) < m_panes.size()
                            ? static_cast<size_t>(m_nSelectedPane) : m_panes.size() - 1;
  CTechGraph* pane = m_panes[target];
  if (id == kCmdPaneParams) {
    pane->OnDoubleClick(0, view);
    return;
  }
  if (id >= kCmdExpertFirst && id <= kCmdSecondAxis) {
    ChooseIndicator(id, pane, view);
    return;
  }
  const bool changesIndicator = (id >= 33008 && id <= 33034);
  // The range takes in the tower, MA and VOL as well. A day trend's first pane keeps its own
  // indicator.
  if (changesIndicator && target == 0 && m_nDaysWanted > 0) {
    AfxMessageBox("分时走势主图不能更换指标!");
    return;
  }
  // Ticks have no open, high and low to draw bars or bricks from.
  if (m_byKind == CHART_KIND_TICK && (id == kCmdTower || id == kCmdCandles || id == kCmdOhlcBars)) return;
  switch (id) {
    case kCmdRemoveExperts:
    case kCmdRemoveOverlays:
      pane->RemoveIndicators(id == kCmdRemoveOverlays, view);
      Invalidate(view);
      return;
    case kCmdInvert:
    case kCmdInvertRestore:
      pane->SetInverted(view, id == kCmdInvertRestore);
      return;
    case kCmdCandles:
    case kCmdOhlcBars: {
      // Leaving the tower gives the pane its moving averages back.
      if (pane->m_byPriceStyleOverride == PRICE_STYLE_BY_INDICATOR) {
        if (CTechAnalysisObj* ma = pane->CreateIndicatorByName("MA")) {
          if (!pane->SetIndicator(ma, view, m_nPriceDivisor, m_nDecimals, SET_IND_REPLACE)) delete ma;
        }
      }
      pane->m_byPriceStyleOverride = id == kCmdCandles ? PRICE_STYLE_CANDLES : PRICE_STYLE_OHLC_BARS;
      if (m_nBarCount > 0) pane->SetBars({m_nBarCount, 0, m_pBars}, view, 0);
      Invalidate(view);
      return;
    }
    default:
      break;
  }
  CTechAnalysisObj* ind = nullptr;
  if ((id >= 33008 && id <= 33028) || (id >= 33032 && id <= 33034)) {
    // Command 33008 is indicator 1, 33028 is 21 and 33034 is 27. The three commands left out
    // between them are the tower, MA and VOL, made in the branches below.
    ind = pane->CreateIndicatorById(static_cast<int>(id - 33007), m_byChartFlags);
  } else if (id == kCmdTower) {
    ind = pane->CreateIndicatorById(TA_ID_TOW, m_byChartFlags);
  } else if (id >= kCmdFormulaFirst && id <= kCmdFormulaLast) {
    ind = pane->CreateIndicatorById(static_cast<int>(id - kCmdFormulaFirst), m_byChartFlags);
  } else if (id == 33030) {
    ind = pane->CreateIndicatorByName("MA");
  } else if (id == 33031) {
    ind = pane->CreateIndicatorByName("VOL");
  }
  if (ind == nullptr) return;
  // Judged by name, so any indicator with VOL in it is written with the volume divisor and no
  // decimals; the others use the price format.
  const bool volume = std::strstr(ind->m_szName, "VOL") != nullptr;
  // The tower replaces what is there even when overlay is on, as it also sets the pane's price
  // style. That style is set further down, after the pane has accepted the indicator, so a refusal
  // leaves the old look intact.
  if (!pane->SetIndicator(ind, view, volume ? m_nVolDivisor : m_nPriceDivisor, volume ? 0 : m_nDecimals,
                          s_bOverlay && id != kCmdTower ? SET_IND_ADD : SET_IND_REPLACE)) {
    delete ind;
    return;
  }
  if (id == kCmdTower) pane->m_byPriceStyleOverride = PRICE_STYLE_BY_INDICATOR;
  if (m_nBarCount > 0) pane->SetBars({m_nBarCount, 0, m_pBars}, view, 0);
  Invalidate(view);
}
