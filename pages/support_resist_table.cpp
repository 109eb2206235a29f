/*
 * Paints a grid of six price levels against the right edge of its rectangle. SetValues formats the
 * numbers once and keeps the texts, and Draw only paints them, so another divisor or number of
 * decimals takes effect only through a new SetValues call. SetValues asks for no repaint itself.
 */
#include "pages/support_resist_table.h"

#include "core/sys_control.h"
#include "pages/dc_scope.h"
#include "pages/formatters.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNAMIC(CSupportResistTable, CDrawObj)

namespace {
const char* const kRowNames[2] = {"压力", "支撑"};
const char* const kColumnNames[3] = {"初 级", "中 级", "强 力"};
constexpr int kRowHeight = 16;
constexpr int kNameWidth = 36;
constexpr int kCellWidth = 64;
}  // namespace

CSupportResistTable::CSupportResistTable(const RECT& position) : CDrawObj(position) {}

void CSupportResistTable::SetValues(const int levels[6], int close, BOOL show, int divisor, int decimals, CDC*) {
  char text[FORMAT_TEXT_SIZE];
  for (int i = 0; i < 6; ++i) {
    ::FormatValue(levels[i], divisor, static_cast<short>(decimals), text, sizeof text);
    m_texts[i] = text;
  }
  m_nClose = close;
  m_bShow = show;
}

// A header row of the three strengths, then the resistance and the support row, at the top
// right of the rectangle.
void CSupportResistTable::Draw(CDC* pDC, const RECT* clip) {
  if (!m_bShow || m_position.IsRectEmpty()) return;
  CRect overlap;
  // A null clip means draw everything.
  if (clip != nullptr && !overlap.IntersectRect(&m_position, clip)) return;
  DCScope scope(pDC);
  pDC->SetBkMode(TRANSPARENT);
  if (CFont* font = GetSchemeFont(21)) pDC->SelectObject(font);
  pDC->SetTextColor(GetSchemeColor(SCHEME_CHART_TEXT));
  // The grid is 36 + 3 * 64 = 228 wide, so a right edge of 500 puts its left at 272. A narrower
  // rectangle lets it run out on the left.
  const int left = m_position.right - kNameWidth - 3 * kCellWidth;
  int top = m_position.top + 2;
  for (int c = 0; c < 3; ++c) {
    CRect cell(left + kNameWidth + c * kCellWidth, top, left + kNameWidth + (c + 1) * kCellWidth, top + kRowHeight);
    pDC->DrawText(kColumnNames[c], -1, &cell, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  for (int r = 0; r < 2; ++r) {
    top += kRowHeight;
    pDC->SetTextColor(GetSchemeColor(r == 0 ? 55 : 56));
    CRect name(left, top, left + kNameWidth, top + kRowHeight);
    pDC->DrawText(kRowNames[r], -1, &name, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    for (int c = 0; c < 3; ++c) {
      CRect cell(left + kNameWidth + c * kCellWidth, top, left + kNameWidth + (c + 1) * kCellWidth, top + kRowHeight);
      // Row r starts at text 3 * r: resistances are 0 to 2, supports 3 to 5.
      pDC->DrawText(m_texts[r * 3 + c], &cell, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
  }
}
