// The plot area's grid, label, stick and curve routines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/sys_control.h"
#include "pages/axis_text.h"
#include "pages/dc_scope.h"
#include "pages/draw_graph.h"

namespace {

bool ColumnTouches(const RECT* clip, int x, int half) {
  // Both stick routines pass the full pen width as half, so a stick centred just outside the clip
  // is still repainted where its thickness reaches in.
  return clip == nullptr || (x + half >= clip->left && x - half < clip->right);
}

bool Meets(const CRect& area, const RECT* clip) {
  if (area.IsRectEmpty()) return false;
  if (clip == nullptr) return true;
  CRect overlap;
  return overlap.IntersectRect(&area, clip);
}

// The limit keeps the rounded result within int, so the cast cannot overflow.
int Round(double v) { return static_cast<int>(std::lround(std::clamp(v, -1e9, 1e9))); }

}  // namespace

// The line uses the pen the caller has selected. When text is given, the value at the row is
// written there for the caller, read with the pane's own m_bInverted, m_nDecimals and m_nDivisor.
void CDrawGraph::DrawCursorLineY(CDC* pDC, int y, char* text, size_t size) {
  pDC->MoveTo(m_rcPlot.left + 1, y);
  pDC->LineTo(m_rcPlot.right - 1, y);
  if (text == nullptr) return;
  char format[16];
  AxisFormat(format, sizeof format, m_nDecimals, false);
  AxisText(text, size, format, ValueFromY(y, m_bInverted), m_nDivisor);
}

void CDrawGraph::DrawGridLabels(CDC* pDC, const RECT* clip, float first, double step, int divisor, int decimals,
                                int flags, int rightDecimals, float rightFirst, double rightStep) {
  if (m_nDivisions <= 0 || m_nPoints <= 0 || ClipMisses(clip)) return;
  // The rows are indexed by division below, so a tick vector left from another division count must
  // not be used.
  if (static_cast<int>(m_yTicks.size()) != m_nDivisions + 1) return;
  // The two end rows are left out unless a keep flag asks for them: 10 divisions draw ticks 1 to
  // 9.
  int lo = 1, hi = m_nDivisions - 1;
  const bool keepLow = flags & GRID_KEEP_LOW_END, keepHigh = flags & GRID_KEEP_HIGH_END;
  // Tick 0 is the bottom row. On an inverted scale the low end lies at the top, so the two keep
  // flags change places.
  if (flags & GRID_INVERTED) {
    if (keepLow) hi = m_nDivisions;
    if (keepHigh) lo = 0;
  } else {
    if (keepLow) lo = 0;
    if (keepHigh) hi = m_nDivisions;
  }
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  const COLORREF gridColour = GetSchemeColor(SCHEME_GRID_LINE);
  CPen pen(PS_SOLID, m_nPenWidth, gridColour);
  pDC->SelectObject(&pen);
  for (int i = lo; i <= hi; ++i) {
    const int y = m_yTicks[i];
    if (flags & GRID_DOTTED) {
      DrawDottedHLine(pDC, gridColour, m_rcPlot.left + 2, y, m_rcPlot.right - 1, 2);
    } else {
      pDC->MoveTo(m_rcPlot.left, y);
      pDC->LineTo(m_rcPlot.right, y);
    }
  }

  const bool rightAxis = rightDecimals != -1;
  const CRect leftArea = LeftLabelArea();
  const CRect rightArea(m_rcPlot.right + 1, m_position.top, m_position.right, m_position.bottom);
  // The lines are already drawn here; only the label work is skipped when no label area meets the
  // clip.
  if (!Meets(leftArea, clip) && !(rightAxis && Meets(rightArea, clip))) return;
  // A zero step would write one value on all rows. On a chart with two axes, a zero step on either
  // one drops both label columns.
  if (step == 0 || (rightAxis && rightStep == 0)) return;
  AxisFont font(pDC, 20, flags & GRID_FRACTION_FONT);
  pDC->SetTextColor(GetSchemeColor(m_byLabelColourMode == 3 ? SCHEME_AXIS_LABEL_ALT : SCHEME_TA_TITLE_TEXT));
  // Without decimals, steps below one unit could give neighbouring rows the same text.
  if (step < 1 && decimals == 0) decimals = 2;
  char format[16], rightFormat[16], text[64];
  AxisFormat(format, sizeof format, decimals, flags & GRID_SIGNED);
  if (rightAxis) AxisFormat(rightFormat, sizeof rightFormat, rightDecimals, flags & GRID_SIGNED);
  const COLORREF leftColour = GetSchemeColor(SCHEME_TA_LINE_BASE);
  const COLORREF rightColour = GetSchemeColor(SCHEME_TA_LINE_ALT_BASE);
  const int h = font.height;
  for (int i = lo; i <= hi; ++i) {
    const int y = m_yTicks[i];
    // The label box is centred on the grid row: with h 12 and y 100 it spans 93 to 107.
    const int top = y - h / 2 - 1;
    AxisText(text, sizeof text, format, first + i * step, divisor);
    // With two axes the colour changes twice per row, so it is set again here; with one axis the
    // colour chosen before the loop stays.
    if (rightAxis) pDC->SetTextColor(leftColour);
    DrawAxisLabel(pDC, text, CRect(leftArea.left, top, leftArea.right, top + h + 2), DT_RIGHT, font.fraction);
    if (rightAxis) {
      AxisText(text, sizeof text, rightFormat, rightFirst + i * rightStep, 0);
      pDC->SetTextColor(rightColour);
      DrawAxisLabel(pDC, text, CRect(rightArea.left, top, rightArea.right, top + h + 2), DT_LEFT, font.fraction);
    }
  }
}

namespace {

// The trend panes' vertical grid: odd columns dotted, even ones solid.
void DrawVerticalGrid(CDC* pDC, const CDrawGraph& g) {
  const COLORREF colour = GetSchemeColor(SCHEME_GRID_COLUMN);
  CPen pen(PS_SOLID, g.m_nPenWidth, colour);
  pDC->SelectObject(&pen);
  // m_xGrid holds two entries even when the grid count is 0, so the count is tested as well. With
  // 241 points columns 0 to 8 are drawn, and the even ones, 60 points apart, are solid.
  for (int j = 0; j <= g.m_nGridCount && j < static_cast<int>(g.m_xGrid.size()); ++j) {
    const int x = g.m_xGrid[j];
    if (j % 2 != 0) {
      DrawDottedVLine(pDC, colour, x, g.m_rcPlot.top, g.m_rcPlot.bottom);
    } else {
      pDC->MoveTo(x, g.m_rcPlot.top);
      pDC->LineTo(x, g.m_rcPlot.bottom + 1);
    }
  }
}

void DrawHorizontalGrid(CDC* pDC, const CDrawGraph& g) {
  CPen pen(PS_SOLID, g.m_nPenWidth, GetSchemeColor(SCHEME_GRID_LINE));
  pDC->SelectObject(&pen);
  for (int y : g.m_yTicks) {
    pDC->MoveTo(g.m_rcPlot.left, y);
    pDC->LineTo(g.m_rcPlot.right, y);
  }
}

// A count of zero or less gives 1. The caller limits n to 9, far inside the 64-bit range.
int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

void CDrawGraph::DrawGridIntLabels(CDC* pDC, const RECT* clip, int first, double step, int divisor,
                                   int fixedDecimals, COLORREF textColour, BOOL isSigned) {
  if (m_nDivisions <= 0 || m_nPoints <= 0 || divisor < 1 || ClipMisses(clip)) return;
  if (static_cast<int>(m_yTicks.size()) != m_nDivisions + 1) return;
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  DrawHorizontalGrid(pDC, *this);
  DrawVerticalGrid(pDC, *this);
  // The grid stays even when the labels are dropped. Whole-number labels need a step of at least
  // 1, while a smaller step needs decimals to show.
  if (!(step > 0 && (step >= 1 || fixedDecimals >= 1)) || !Meets(LeftLabelArea(), clip)) return;
  AxisFont font(pDC, 20, false);
  CFont* small = fixedDecimals >= 1 ? GetUnderlineFont(GetSchemeFont(20)) : nullptr;
  pDC->SetTextColor(textColour);
  const int n = std::min(fixedDecimals, 9);
  const int64_t scale = Pow10(n);
  char text[64];
  // The bottom and top rows get a line but no label.
  for (int i = 1; i < m_nDivisions; ++i) {
    const int64_t t = std::llround(first + i * step);
    const int64_t whole = t / divisor;
    if (whole < 0) continue;
    const int y = m_yTicks[i];
    CRect box(m_position.left, y - font.height / 2 - 1, m_rcPlot.left - 2, y - font.height / 2 + font.height + 1);
    if (n < 1) {
      snprintf(text, sizeof text, isSigned ? "%+lld" : "%lld", static_cast<long long>(whole));
      DrawAxisLabel(pDC, text, box, DT_RIGHT, nullptr);
      continue;
    }
    int64_t frac = std::llabs(t) % divisor;
    // Cuts or pads the remainder to n digits without rounding. For t 12345, divisor 1000 and n 2,
    // 345 / (1000 / 100) = 34; for t 123 and divisor 10, 3 * (100 / 10) = 30. The smaller of the
    // two is the divisor in both branches, so it never becomes zero.
    frac = divisor < scale ? frac * (scale / divisor) : frac / (divisor / scale);
    snprintf(text, sizeof text, "%0*lld", n, static_cast<long long>(frac));
    if (small != nullptr) pDC->SelectObject(small);
    // The width must be measured while the fraction's font is selected, because it decides where
    // the whole part ends.
    const int fracWidth = pDC->GetTextExtent(text, static_cast<int>(strlen(text))).cx;
    DrawAxisLabel(pDC, text, box, DT_RIGHT, nullptr);
    if (GetSchemeFont(20) != nullptr) pDC->SelectObject(GetSchemeFont(20));
    snprintf(text, sizeof text, isSigned ? "%+lld" : "%lld", static_cast<long long>(whole));
    // The whole part is right-aligned against the left side of the fraction, so 12 and 34 stand
    // together without a decimal point.
    box.right -= fracWidth;
    DrawAxisLabel(pDC, text, box, DT_RIGHT, nullptr);
  }
}

void CDrawGraph::DrawGridPctLabels(CDC* pDC, const RECT* clip, int reference, double step, int divisor,
                                   int decimals, COLORREF upColour, COLORREF refColour, COLORREF downColour,
                                   BOOL isSigned, BOOL percentLabels) {
  if (m_nDivisions <= 0 || m_nPoints <= 0 || divisor < 1 || ClipMisses(clip)) return;
  if (static_cast<int>(m_yTicks.size()) != m_nDivisions + 1) return;
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  DrawHorizontalGrid(pDC, *this);
  // The middle tick, which carries the reference only for an even division count; CalcLayout
  // provides that in mode 2. With 10 divisions it is tick 5.
  const int m = (m_nDivisions + 1) / 2;
  // Two more lines, one pen width above and below, thicken the reference row.
  pDC->MoveTo(m_rcPlot.left, m_yTicks[m] - m_nPenWidth);
  pDC->LineTo(m_rcPlot.right, m_yTicks[m] - m_nPenWidth);
  pDC->MoveTo(m_rcPlot.left, m_yTicks[m] + m_nPenWidth);
  pDC->LineTo(m_rcPlot.right, m_yTicks[m] + m_nPenWidth);
  DrawVerticalGrid(pDC, *this);
  const CRect rightArea(m_rcPlot.right + 1, m_position.top, m_position.right, m_position.bottom);
  // The percentages divide by reference, so without a positive one only the grid is drawn.
  if (reference <= 0 || !(Meets(LeftLabelArea(), clip) || (percentLabels && Meets(rightArea, clip)))) return;
  AxisFont font(pDC, 20, false);
  char format[16], text[64];
  AxisFormat(format, sizeof format, decimals, isSigned);
  // Starts half the scale below the reference: 10000 with 10 divisions of 100 starts at 9500 and
  // reaches 10000 at tick 5.
  double value = reference - m_nDivisions * step / 2;
  for (int i = 0; i <= m_nDivisions; ++i, value += step) {
    pDC->SetTextColor(i < m ? downColour : i == m ? refColour : upColour);
    const int y = m_yTicks[i];
    const int top = y - font.height / 2;
    if (decimals > 0) {
      AxisText(text, sizeof text, format, value, divisor);
    } else {
      // The value is rounded to an integer first, then the division drops the remainder: 10250.4
      // with divisor 1000 gives 10.
      snprintf(text, sizeof text, isSigned ? "%+lld" : "%lld", static_cast<long long>(std::llround(value) / divisor));
    }
    const size_t len = strlen(text);
    // A left label longer than 15 characters is skipped, while its percentage is still drawn.
    if (len >= 1 && len <= 15) {
      DrawAxisLabel(pDC, text, CRect(m_position.left, top, m_rcPlot.left - 2, top + font.height), DT_RIGHT, nullptr);
    }
    if (percentLabels) {
      // The percentage carries no sign; the colour tells the side. With reference 10000, the tick
      // at 10200 reads 2.00%, and the middle one reads 0.00 without the percent sign.
      snprintf(text, sizeof text, i == m ? "%.2f" : "%.2f%%", std::fabs(value - reference) / reference * 100);
      DrawAxisLabel(pDC, text, CRect(m_rcPlot.right + 2, top, m_position.right, top + font.height), DT_LEFT, nullptr);
    }
  }
}

void CDrawGraph::DrawVolumeSticks(CDC* pDC, const RECT* clip, int width, const int* volumes, const int* prices,
                                  int max, int base, int count) {
  if (prices == nullptr || max <= base || ClipMisses(clip)) return;
  DCScope scope(pDC);
  CPen rise(PS_SOLID, width, GetSchemeColor(SCHEME_TICK_RISE)), fall(PS_SOLID, width, GetSchemeColor(SCHEME_TICK_FALL));
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  const int n = std::min(count, static_cast<int>(m_x.size()));
  bool rising = true;
  for (int i = 0; i < n; ++i) {
    // An unchanged price keeps the last direction, and the first stick counts as rising: prices
    // 10, 10, 9, 9, 11 give rise, rise, fall, fall, rise. This runs before the skip below so that
    // undrawn columns still pass the direction on.
    if (i > 0 && prices[i] != prices[i - 1]) rising = prices[i] > prices[i - 1];
    const int x = static_cast<int>(m_x[i]);
    if (volumes[i] == base || !ColumnTouches(clip, x, width)) continue;
    pDC->SelectObject(rising ? &rise : &fall);
    // With a height of 100, base 0 and max 500, a volume of 200 reaches 40 rows up. The
    // differences are taken in 64 bits because they can exceed int.
    int top = m_rcPlot.bottom - Round(static_cast<double>(height) * (int64_t(volumes[i]) - base) / (int64_t(max) - base));
    top = std::max(top, m_rcPlot.top + m_nPenWidth);
    pDC->MoveTo(x, m_rcPlot.bottom - m_nPenWidth);
    pDC->LineTo(x, top);
  }
}

void CDrawGraph::DrawSignedSticks(CDC* pDC, const RECT* clip, int width, COLORREF positive, COLORREF negative,
                                  const int* values, int maxAbs, int baseY, int count) {
  if (maxAbs <= 0 || ClipMisses(clip)) return;
  DCScope scope(pDC);
  CPen up(PS_SOLID, width, positive), down(PS_SOLID, width, negative);
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  const int n = std::min(count, static_cast<int>(m_x.size()));
  for (int i = 0; i < n; ++i) {
    const int x = static_cast<int>(m_x[i]);
    if (values[i] == 0 || !ColumnTouches(clip, x, width)) continue;
    // maxAbs stands for the whole plot height, measured from baseY: with a height of 200 and
    // maxAbs 100, a value of 25 ends 50 rows above it. The next line pulls ends beyond the plot
    // back inside.
    int end = baseY - Round(static_cast<double>(height) * values[i] / maxAbs);
    end = std::clamp(end, m_rcPlot.top + m_nPenWidth, m_rcPlot.bottom - m_nPenWidth);
    pDC->SelectObject(values[i] > 0 ? &up : &down);
    pDC->MoveTo(x, baseY);
    pDC->LineTo(x, values[i] > 0 ? end : end + 1);
  }
}

void CDrawGraph::DrawCurve(CDC* pDC, const RECT* clip, int width, COLORREF colour, const int* values, int max,
                           int min, int count) {
  // Equal limits would divide by zero below.
  if (max == min || ClipMisses(clip)) return;
  DCScope scope(pDC);
  // A width of zero or less asks for a dotted line, drawn one pixel wide because GDI's simple
  // dotted pens need that width.
  CPen pen(width <= 0 ? PS_DOT : PS_SOLID, width <= 0 ? 1 : width, colour);
  pDC->SelectObject(&pen);
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  const int n = std::min(count, static_cast<int>(m_x.size()));
  bool drawn = false;
  for (int i = 0; i < n; ++i) {
    const int x = static_cast<int>(m_x[i]);
    int y = m_rcPlot.bottom - Round(static_cast<double>(height) * (int64_t(values[i]) - min) / (int64_t(max) - min));
    // std::clamp needs its lower limit not to exceed the upper one, which the inner max keeps true
    // for a plot lower than two pen widths.
    y = std::clamp(y, m_rcPlot.top + m_nPenWidth, std::max(m_rcPlot.top + m_nPenWidth, m_rcPlot.bottom - m_nPenWidth));
    const bool inside = clip == nullptr || (x >= clip->left && x < clip->right);
    // This comes before the clip test so that the segment leaving the clip is still drawn to its
    // outside point.
    if (drawn) pDC->LineTo(x, y);
    if (!inside) {
      drawn = false;
      continue;
    }
    if (!drawn) pDC->MoveTo(x, y);
    // Marks the point itself, so a point with no neighbour to join still shows.
    pDC->SetPixel(x, y, colour);
    drawn = true;
  }
}
