// The grid's geometry, scrolling, mouse and keys, selection, sorting, search and filters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/code_tables.h"
#include "core/messages.h"
#include "pages/grid_ctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/scroll_bar.h"

namespace {

// Longer typed text is cut to its first 29 bytes. The search's buffer has one byte more for the
// closing NUL, so the two sizes must change together.
constexpr int kMaxTyped = 29;

// The cast matters where char is signed: a byte such as 0xB0 would compare as a negative number
// and fall below 0x81.
bool IsLeadByte(char c) { return static_cast<BYTE>(c) >= 0x81 && static_cast<BYTE>(c) <= 0xFE; }
bool IsLowerAscii(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether typed[0..n) equals text[from..from + n), text's single-byte letters taken upper-cased
// when upper is set; the trail bytes of double-byte characters are never changed.
bool MatchAt(const char* text, int from, const char* typed, int n, bool upper) {
  // The caller must make sure that from + n does not pass the end of text, as neither branch tests
  // the length.
  if (!upper) return std::memcmp(text + from, typed, static_cast<size_t>(n)) == 0;
  bool trail = false;
  // The scan starts at byte 0 although comparing starts at from, because whether a byte is a trail
  // byte depends on the bytes before it. In the pair B0 61 the 61 is the second half of a
  // character, not the letter 'a', and must not be upper-cased.
  for (int i = 0; i < from + n; ++i) {
    char c = text[i];
    bool isTrail = trail;
    trail = !trail && IsLeadByte(c);
    if (i < from) continue;
    if (upper && !isTrail && IsLowerAscii(c)) c = static_cast<char>(c - 'a' + 'A');
    if (c != typed[i - from]) return false;
  }
  return true;
}

char UpperAscii(char c) { return IsLowerAscii(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The contract of a futures-table key, NULL without one.
const ST_QhContract* ContractOfKey(uint32_t key) {
  // A key's distance from GRID_KEY_FUTURES is the index in the contract table: 0x20005 gives entry
  // 5. An index at or past g_nQhCodes gives NULL, so callers must test the result.
  if (key < GRID_KEY_FUTURES || key >= GRID_KEY_COMMAND || g_pQhContracts == nullptr) return nullptr;
  int64_t i = static_cast<int64_t>(key) - GRID_KEY_FUTURES;
  return i < g_nQhCodes ? &g_pQhContracts[i] : nullptr;
}

// Stock and futures keys both name a code record. Keys below GRID_KEY_STOCK and those of commands
// and formulas give NULL, which the filters use to tell code rows from the rest.
const ST_CodeRec* CodeRecOfKey(uint32_t key) {
  if (key < GRID_KEY_STOCK || key >= GRID_KEY_COMMAND) return nullptr;
  return GetCodeRecById(static_cast<int32_t>(key));
}

// The futures rule of the code search: the variety's one or two letters, then the last characters
// of the contract's six-character code, so that the letters and the month digits find it.
bool MatchesFuturesCode(const char* cell, uint32_t key, const char* typed, int n) {
  // Typed "RB05" on a cell "rb..." takes two letters as the prefix and then needs a code that ends
  // in "05". Typed "R05" takes one letter and tests the same ending. "RB" alone leaves nothing to
  // compare at the end and matches on its letters.
  if (n < 2 || n > 4 || key < GRID_KEY_FUTURES || key >= GRID_KEY_COMMAND) return false;
  // The cell's letter is upper-cased but the typed one is not, so this rule expects the typed
  // letters in upper case.
  if (typed[0] < 'A' || typed[0] > 'z' || UpperAscii(cell[0]) != typed[0]) return false;
  const ST_CodeRec* rec = CodeRecOfKey(key);
  if (rec == nullptr || rec->market < '0' || rec->market > '?') return false;
  int prefix;
  // A digit in second place ends the letters, so the cell's second character is not looked at.
  // Otherwise the second typed character must equal it.
  if (IsDigit(typed[1])) prefix = 1;
  else if (UpperAscii(cell[1]) == typed[1] && cell[1] != '\0') prefix = 2;
  else return false;
  int rest = n - prefix;
  // The length is bounded by the array's size, so a code that fills its field without a NUL is
  // still measured correctly.
  int codeLen = static_cast<int>(strnlen(rec->code, sizeof(rec->code)));
  if (rest > codeLen) return false;
  // The remaining typed characters are laid against the end of the code: with a code of six
  // characters and two left over, they are compared with characters 4 and 5.
  for (int i = 0; i < rest; ++i) {
    if (UpperAscii(rec->code[codeLen - rest + i]) != typed[prefix + i]) return false;
  }
  return true;
}

}  // namespace

// --- geometry ---

int CGridCtrl::GetFixedRowHeight() const { return ShownHeight(0, m_nFixedRows); }

int CGridCtrl::GetFixedColumnWidth() const {
  int w = 0;
  for (int c = 0; c < m_nFixedCols; ++c) w += GetColumnWidth(c);
  return w;
}

int CGridCtrl::ShownRows(int from, int to) const {
  // Every shown row has the one height, so the scroll bars and row positions need only this count.
  // Read as whole records, so the compiler can count many rows at a time.
  static_assert(sizeof(ST_GridRowAttr) == sizeof(uint64_t) && offsetof(ST_GridRowAttr, flags) == 6);
  // The static_assert pins flags to byte 6 of the eight, which in a little-endian word is bits 48
  // to 55. Moving that field or changing the record's size calls for a new shift here.
  constexpr uint64_t kGone = static_cast<uint64_t>(GRF_NOMATCH | GRF_HIDDEN) << 48;
  const char* bytes = reinterpret_cast<const char*>(m_rowAttrs.data());
  int shown = 0;
  // Both ends are clamped to the existing rows, so an empty or reversed range counts 0.
  for (int r = std::max(from, 0), end = std::min(to, GetRowCount()); r < end; ++r) {
    uint64_t word;
    // The records are packed and may lie at any address, so the word is copied out rather than
    // read through a cast pointer.
    std::memcpy(&word, bytes + static_cast<size_t>(r) * sizeof(ST_GridRowAttr), sizeof word);
    shown += (word & kGone) == 0;
  }
  return shown;
}

// Chooses the shorter of two counts. For row 5000 under one header row with 12 listed rows, it
// looks at 12 entries in place of 4999 records. The list can stand in for the rows because after a
// search it holds every row without GRF_NOMATCH.
int CGridCtrl::ShownRowsAbove(int row, size_t carried) const {
  const size_t listed = m_matchedRows.size();
  if (static_cast<size_t>(row - m_nFixedRows) <= listed) return ShownRows(m_nFixedRows, row);
  int above = 0;
  // Carried rows may be filtered out and so need the flag test. The rows after them were matched
  // by this search, which passes over hidden rows, so for those the position is enough.
  for (size_t i = 0; i < carried; ++i) {
    const int r = m_matchedRows[i];
    above += r < row && !(m_rowAttrs[static_cast<size_t>(r)].flags & GRF_HIDDEN);
  }
  for (size_t i = carried; i < listed; ++i) above += m_matchedRows[i] < row;
  return above;
}

int CGridCtrl::GetVirtualHeight() const { return ShownHeight(m_nFixedRows, GetRowCount()); }

int CGridCtrl::GetVirtualWidth() const {
  int w = 0;
  for (int c = m_nFixedCols; c < GetColumnCount(); ++c) w += GetColumnWidth(c);
  return w;
}

int CGridCtrl::VisibleNonFixedHeight() const {
  CRect client;
  if (m_hWnd != 0) GetClientRect(&client);
  // A header taller than the window gives 0, not a negative page that would upset the clamping of
  // scroll positions.
  return std::max(0, client.Height() - GetFixedRowHeight());
}

int CGridCtrl::VisibleNonFixedWidth() const {
  CRect client;
  if (m_hWnd != 0) GetClientRect(&client);
  return std::max(0, client.Width() - GetFixedColumnWidth());
}

// Fixed columns keep their place, while the others are shifted left by the scroll position. With
// one fixed column of 50, a next column of 80 and a scroll position of 30, display column 2 starts
// at 50 - 30 + 80 = 100. The result can be negative or lie under the fixed columns.
int CGridCtrl::DisplayColumnLeft(int displayCol) const {
  int x = 0;
  for (int c = 0; c < displayCol && c < m_nFixedCols; ++c) x += GetColumnWidth(c);
  if (displayCol < m_nFixedCols) return x;
  x -= m_nHScrollPos;
  for (int c = m_nFixedCols; c < displayCol; ++c) x += GetColumnWidth(c);
  return x;
}

// Nothing is clipped here: a row scrolled out of view gets coordinates above the header or below
// the window. Right and bottom are one less than the next cell's edge, so a column 80 wide at x =
// 0 gives right = 79, and a row of height 0 gives a bottom above its top.
BOOL CGridCtrl::GetCellRect(int row, int displayCol, CRect* rect) const {
  if (row < 0 || row >= GetRowCount() || displayCol < 0 || displayCol >= GetColumnCount()) return FALSE;
  int y = ShownHeight(0, std::min(row, m_nFixedRows));
  if (row >= m_nFixedRows) y += ShownHeight(m_nFixedRows, row) - m_nVScrollPos;
  int x = DisplayColumnLeft(displayCol);
  *rect = CRect(x, y, x + GetColumnWidth(displayCol) - 1, y + GetRowHeight(row) - 1);
  return TRUE;
}

// The inverse of the layout in GetCellRect, along each axis in turn. A point inside the fixed part
// is looked up from position 0 without scrolling. Any other point starts at the first scrolling
// column or row, moved back by the scroll position, so cells that have slid under the header are
// not hit.
CCellID CGridCtrl::GetCellFromPt(CPoint point) const {
  CCellID cell;
  if (point.x < 0 || point.y < 0) return cell;
  int fixedW = GetFixedColumnWidth();
  int x = point.x < fixedW ? 0 : fixedW - m_nHScrollPos;
  for (int c = point.x < fixedW ? 0 : m_nFixedCols; c < GetColumnCount(); ++c) {
    int w = GetColumnWidth(c);
    if (w > 0 && point.x >= x && point.x < x + w) {
      cell.col = c;
      break;
    }
    x += w;
  }
  int fixedH = GetFixedRowHeight();
  int y = point.y < fixedH ? 0 : fixedH - m_nVScrollPos;
  for (int r = point.y < fixedH ? 0 : m_nFixedRows; r < GetRowCount(); ++r) {
    int h = GetRowHeight(r);
    if (h > 0 && point.y >= y && point.y < y + h) {
      cell.row = r;
      break;
    }
    y += h;
    // Positions only grow from here, so once y has passed the point no later row can contain it.
    if (y > point.y) break;
  }
  // A point that hits a column but no row, or the reverse, gives -1 in both fields. Callers may
  // therefore test the row alone.
  if (!cell.IsValid()) return CCellID{};
  return cell;
}

// A row that is partly scrolled off still counts as the top one. With rows of 20 and a scroll
// position of 25, the second shown row, covering 20 to 40, is returned.
int CGridCtrl::TopRow() const {
  int y = 0;
  for (int r = m_nFixedRows; r < GetRowCount(); ++r) {
    int h = GetRowHeight(r);
    if (h > 0 && y + h > m_nVScrollPos) return r;
    y += h;
  }
  return -1;
}

int CGridCtrl::LeftColumn() const {
  int x = 0;
  for (int c = m_nFixedCols; c < GetColumnCount(); ++c) {
    int w = GetColumnWidth(c);
    if (w > 0 && x + w > m_nHScrollPos) return c;
    x += w;
  }
  return -1;
}

// The starting row itself is not tested, so m_nFixedRows - 1 with step 1 finds the first shown row
// and GetRowCount() with step -1 the last. A step of 0 would stay on the starting row. -1 means
// there is none in that direction.
int CGridCtrl::NextRowWithHeight(int row, int step) const {
  for (int r = row + step; r >= m_nFixedRows && r < GetRowCount(); r += step) {
    if (GetRowHeight(r) > 0) return r;
  }
  return -1;
}

int CGridCtrl::NextColumnWithWidth(int displayCol, int step) const {
  for (int c = displayCol + step; c >= m_nFixedCols && c < GetColumnCount(); c += step) {
    if (GetColumnWidth(c) > 0) return c;
  }
  return -1;
}

// Dividers can be gripped in the header rows only. With the default range of 3 and a right edge at
// 100, x from 97 to 103 hits. The point must also lie on a cell, so the last column's divider is
// found from its inner side.
int CGridCtrl::ColumnDividerAt(CPoint point) const {
  CCellID cell = GetCellFromPt(point);
  if (cell.row < 0 || cell.row >= m_nFixedRows) return -1;
  for (int c = 0; c < GetColumnCount(); ++c) {
    int w = GetColumnWidth(c);
    if (w == 0) continue;
    int right = DisplayColumnLeft(c) + w;
    // The first column in display order wins when narrow columns put two dividers within reach.
    // Columns of width 0 were passed over above, so a hidden column cannot be picked.
    if (std::abs(point.x - right) <= m_nResizeCaptureRange) return c;
  }
  return -1;
}

// --- scrolling ---

void CGridCtrl::ResetScrollBars() { ResetScrollBars(m_hWnd != 0 ? GetVirtualHeight() : 0); }

// Brings positions, scroll bars and the flags in m_byScrollStyle into line with the content. The
// caller must give the height that matches the current row flags, since the vertical position is
// limited by it. Without a window both positions go back to 0.
void CGridCtrl::ResetScrollBars(int height) {
  if (m_hWnd == 0) {
    m_nVScrollPos = m_nHScrollPos = 0;
    return;
  }
  const int width = GetVirtualWidth();
  // Showing one bar narrows the client area, which may call for the other: two rounds settle it.
  for (int round = 0; round < 2; ++round) {
    // The table is built anew in each round, so the second round reads page sizes that include the
    // bars shown or hidden by the first.
    struct Bar {
      int nBar;
      BYTE never, shown;
      int total, page;
      int* pos;
    } bars[2] = {{SB_VERT, GSS_NO_VERT, GSS_VERT_SHOWN, height, VisibleNonFixedHeight(), &m_nVScrollPos},
                 {SB_HORZ, GSS_NO_HORZ, GSS_HORZ_SHOWN, width, VisibleNonFixedWidth(), &m_nHScrollPos}};
    for (Bar& b : bars) {
      *b.pos = std::clamp(*b.pos, 0, std::max(0, b.total - b.page));
      // The position was clamped before this test, so it stays in range even for a direction whose
      // bar is switched off. Such a grid can still be scrolled by keys.
      bool show = !(m_byScrollStyle & b.never) && b.total > b.page;
      if (show) {
        // The range is inclusive, hence total - 1. With a total of 500 and a page of 200 the range
        // is 0 to 499 and the largest position is 300, the same limit as the clamp above.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, b.total - 1, static_cast<UINT>(b.page), *b.pos, 0};
        SetScrollInfo(b.nBar, &si, TRUE);
        m_byScrollStyle |= b.shown;
      } else if (m_byScrollStyle & b.shown) {
        ShowScrollBar(static_cast<UINT>(b.nBar), FALSE);
        m_byScrollStyle &= static_cast<BYTE>(~b.shown);
      }
    }
  }
}

void CGridCtrl::SetScrollPosition(int nBar, int pos) {
  SetScrollPosition(nBar, pos, nBar == SB_VERT ? GetVirtualHeight() : GetVirtualWidth());
}

// Callers may pass any position and rely on the clamp: SB_BOTTOM passes the whole height and ends
// at total - page. If nothing moves there is no repaint. Without a window the position is still
// stored.
void CGridCtrl::SetScrollPosition(int nBar, int pos, int total) {
  bool vert = nBar == SB_VERT;
  int page = vert ? VisibleNonFixedHeight() : VisibleNonFixedWidth();
  int& cur = vert ? m_nVScrollPos : m_nHScrollPos;
  pos = std::clamp(pos, 0, std::max(0, total - page));
  if (pos == cur) return;
  cur = pos;
  if (m_hWnd == 0) return;
  if (m_byScrollStyle & (vert ? GSS_VERT_SHOWN : GSS_HORZ_SHOWN)) CWnd::SetScrollPos(nBar, pos, TRUE);
  CRect client;
  GetClientRect(&client);
  // The header does not move in the scrolled direction, so it is left out of the repaint.
  if (vert) client.top = GetFixedRowHeight();
  else client.left = GetFixedColumnWidth();
  InvalidateRect(&client, FALSE);
}

void CGridCtrl::ScrollBy(int nBar, int delta) {
  SetScrollPosition(nBar, GetScrollPosition(nBar) + delta);
}

void CGridCtrl::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
  switch (nSBCode) {
    case SB_LINEDOWN: {
      int top = TopRow();
      // The step is the height of the row at the top, which keeps a partial offset: from 25 with
      // rows of 20 the next position is 45.
      if (top >= 0) ScrollBy(SB_VERT, GetRowHeight(top));
      break;
    }
    case SB_LINEUP: {
      int top = TopRow();
      int prev = top < 0 ? -1 : NextRowWithHeight(top, -1);
      if (prev >= 0) ScrollBy(SB_VERT, -GetRowHeight(prev));
      else SetScrollPosition(SB_VERT, 0);
      break;
    }
    // The minimum of 1 lets a page step move even when the header leaves no room for rows.
    case SB_PAGEDOWN: ScrollBy(SB_VERT, std::max(1, VisibleNonFixedHeight())); break;
    case SB_PAGEUP: ScrollBy(SB_VERT, -std::max(1, VisibleNonFixedHeight())); break;
    case SB_TOP: SetScrollPosition(SB_VERT, 0); break;
    case SB_BOTTOM: SetScrollPosition(SB_VERT, GetVirtualHeight()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The thumb position carried in a scroll message has 16 bits. Asking for the track position
      // gives the full 32, which long lists need.
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(SB_VERT, &si, SIF_TRACKPOS)) SetScrollPosition(SB_VERT, si.nTrackPos);
      break;
    }
    default: break;
  }
}

// The same steps as OnVScroll, with column widths in place of row heights.
void CGridCtrl::OnHScroll(UINT nSBCode, UINT, CScrollBar*) {
  switch (nSBCode) {
    case SB_LINERIGHT: {
      int left = LeftColumn();
      if (left >= 0) ScrollBy(SB_HORZ, GetColumnWidth(left));
      break;
    }
    case SB_LINELEFT: {
      int left = LeftColumn();
      int prev = left < 0 ? -1 : NextColumnWithWidth(left, -1);
      if (prev >= 0) ScrollBy(SB_HORZ, -GetColumnWidth(prev));
      else SetScrollPosition(SB_HORZ, 0);
      break;
    }
    case SB_PAGERIGHT: ScrollBy(SB_HORZ, std::max(1, VisibleNonFixedWidth())); break;
    case SB_PAGELEFT: ScrollBy(SB_HORZ, -std::max(1, VisibleNonFixedWidth())); break;
    case SB_LEFT: SetScrollPosition(SB_HORZ, 0); break;
    case SB_RIGHT: SetScrollPosition(SB_HORZ, GetVirtualWidth()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(SB_HORZ, &si, SIF_TRACKPOS)) SetScrollPosition(SB_HORZ, si.nTrackPos);
      break;
    }
    default: break;
  }
}

// The wheel is turned into posted WM_VSCROLL messages, so it follows the same line and page rules
// as the scroll bar.
BOOL CGridCtrl::OnMouseWheel(UINT, short zDelta, CPoint) {
  if (m_nWheelLines == -1) {
    for (int n = std::abs(zDelta) / WHEEL_DELTA; n > 0; --n)
      ::PostMessage(m_hWnd, WM_VSCROLL, zDelta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else {
    // One notch of 120 with 3 lines posts three messages, and a fine movement of 40 posts one.
    // Multiplying before dividing is what keeps such small movements alive.
    for (int n = std::abs(zDelta) * m_nWheelLines / WHEEL_DELTA; n > 0; --n)
      ::PostMessage(m_hWnd, WM_VSCROLL, zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
  return TRUE;
}

// Scrolls by the least amount that shows the whole cell and does nothing when it is already in
// view. A row at 400 with height 20, seen through a page of 300 at position 0, scrolls to 400 + 20
// - 300 = 120. Fixed rows and columns are passed over, as they do not scroll.
void CGridCtrl::EnsureVisible(int row, int displayCol) {
  if (row >= m_nFixedRows && row < GetRowCount()) {
    int top = ShownHeight(m_nFixedRows, row);
    int page = VisibleNonFixedHeight();
    if (top < m_nVScrollPos) SetScrollPosition(SB_VERT, top);
    else if (top + GetRowHeight(row) > m_nVScrollPos + page) SetScrollPosition(SB_VERT, top + GetRowHeight(row) - page);
  }
  if (displayCol >= m_nFixedCols && displayCol < GetColumnCount()) {
    int left = 0;
    for (int c = m_nFixedCols; c < displayCol; ++c) left += GetColumnWidth(c);
    int page = VisibleNonFixedWidth();
    if (left < m_nHScrollPos) SetScrollPosition(SB_HORZ, left);
    else if (left + GetColumnWidth(displayCol) > m_nHScrollPos + page)
      SetScrollPosition(SB_HORZ, left + GetColumnWidth(displayCol) - page);
  }
}

// --- selection and focus ---

void CGridCtrl::RedrawCell(int row, int logicalCol) {
  if (m_hWnd == 0) return;
  // Rectangles go by display position, so the logical column is first looked up in the current
  // order.
  for (int c = 0; c < GetColumnCount(); ++c) {
    CRect rect;
    if (GetLogicalColumn(c) != logicalCol || !GetCellRect(row, c, &rect)) continue;
    rect.InflateRect(0, 0, 1, 1);  // and its grid lines
    InvalidateRect(&rect, FALSE);
  }
}

// Sets or clears the selected flag on a range of data rows and returns the row then held as
// selected, -1 when there is none or selection is off. Header rows are excluded by raising both
// ends to the first data row. A selected row is kept twice, as GRF_SELECTED and in m_nSelectedRow,
// and changes must keep the two in step.
int CGridCtrl::SelectRows(int from, int to, BOOL bRedraw, BOOL bSelect) {
  if (!m_bEnableSelection) return -1;
  from = std::max(from, m_nFixedRows);
  to = std::max(to, m_nFixedRows);
  int before = m_nSelectedRow;
  auto redrawRow = [&](int r) {
    if (!bRedraw || m_hWnd == 0) return;
    CRect first;
    if (!GetCellRect(r, 0, &first)) return;
    CRect client;
    GetClientRect(&client);
    // The strip runs over the full client width, so the space right of the last column is
    // repainted too. The extra pixel below takes in the bottom grid line, which the cell rectangle
    // leaves out.
    CRect row(client.left, first.top, client.right, first.bottom + 1);
    InvalidateRect(&row, FALSE);
  };
  if (bSelect) {
    // The earlier selection comes from m_nSelectedRow if that row's flag agrees, else from the
    // first flagged row. If it is the row now being selected, it keeps its flag and is not
    // repainted.
    int prev = -1;
    if (m_nSelectedRow >= 0 && m_nSelectedRow < GetRowCount() && (RowAttr(m_nSelectedRow).flags & GRF_SELECTED)) {
      prev = m_nSelectedRow;
    } else {
      for (int r = 0; r < GetRowCount() && prev < 0; ++r) {
        if (RowAttr(r).flags & GRF_SELECTED) prev = r;
      }
    }
    if (prev >= 0 && prev != from) {
      RowAttr(prev).flags &= ~GRF_SELECTED;
      redrawRow(prev);
      if (m_nSelectedRow == prev) m_nSelectedRow = -1;
    }
  }
  for (int r = from; r <= to && r < GetRowCount(); ++r) {
    uint8_t& flags = RowAttr(r).flags;
    bool selected = flags & GRF_SELECTED;
    if (selected != static_cast<bool>(bSelect)) {
      flags = bSelect ? (flags | GRF_SELECTED) : (flags & ~GRF_SELECTED);
      redrawRow(r);
    }
    // m_nSelectedRow follows the loop, so selecting rows 2 to 5 leaves it at 5.
    if (bSelect) m_nSelectedRow = r;
    else if (m_nSelectedRow == r) m_nSelectedRow = -1;
  }
  // The owner hears of a new row but not of a selection that was merely cleared. SendMessage
  // returns after the owner's handler has run, so that handler's work happens inside this call.
  if (m_nSelectedRow != before && m_nSelectedRow >= 0) {
    CWnd* owner = NotifyWindow();
    if (owner != nullptr && m_hWnd != 0) {
      NM_GRIDVIEW nm{{m_hWnd, GetDlgCtrlID(), GN_SELROWCHANGED}, m_nSelectedRow, 0};
      owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
  }
  return m_nSelectedRow;
}

void CGridCtrl::SelectRow(int row, BOOL bRedraw, BOOL bSelect) {
  // A row out of range is ignored here, whereas SelectRows would move a header row on to the first
  // data row.
  if (row < m_nFixedRows || row >= GetRowCount()) return;
  SelectRows(row, row, bRedraw, bSelect);
}

void CGridCtrl::ScrollToRow(int row, BOOL bRedraw) {
  if (row < m_nFixedRows || row >= GetRowCount()) return;
  ScrollToRow(row, bRedraw, ShownHeight(m_nFixedRows, row), GetVirtualHeight());
}

// The caller supplies both heights, which lets a search avoid counting all rows twice more. They
// must describe the flags as they are now, or the clamp in SetScrollPosition works with the wrong
// limit.
void CGridCtrl::ScrollToRow(int row, BOOL bRedraw, int above, int virtualHeight) {
  // With 200 of rows above and a row height of 20 the position becomes 180, so the row appears
  // second. With 20 or less above, the position stays as it is and the row comes first, unless the
  // end of the list limits the scrolling.
  if (above > m_nRowHeight) above -= m_nRowHeight;
  SetScrollPosition(SB_VERT, above, virtualHeight);
  SelectRow(row, bRedraw, TRUE);
  SetFocusCell(row, 0);
  if (bRedraw) Invalidate();
}

// Takes a display column. A negative row or column clears the focus altogether, and other values
// are brought into the data area. Both the old and the new cell are repainted, but the grid is
// neither scrolled nor selected here.
void CGridCtrl::SetFocusCell(int row, int col) {
  CCellID old = m_focusCell;
  if (row < 0 || col < 0) {
    m_focusCell = CCellID{};
  } else {
    m_focusCell.row = std::clamp(row, m_nFixedRows, std::max(m_nFixedRows, GetRowCount() - 1));
    m_focusCell.col = std::clamp(col, m_nFixedCols, std::max(m_nFixedCols, GetColumnCount() - 1));
  }
  if (old == m_focusCell) return;
  for (const CCellID& cell : {old, m_focusCell}) {
    if (cell.row < 0) continue;
    RedrawCell(cell.row, GetLogicalColumn(cell.col));
    // When the focus is tracked, the fixed cells of its row and column depend on it as well, so
    // they are repainted for the old and the new place.
    if (!m_bTrackFocusCell) continue;
    for (int c = 0; c < m_nFixedCols; ++c) RedrawCell(cell.row, GetLogicalColumn(c));
    for (int r = 0; r < m_nFixedRows; ++r) RedrawCell(r, GetLogicalColumn(cell.col));
  }
}

void CGridCtrl::OnEditSelectAll() {
  if (!m_bEnableSelection) return;
  SendGridNotify(GVN_SELCHANGING, m_focusCell.row, m_focusCell.col);
  SelectRows(m_nFixedRows, GetRowCount() - 1, TRUE, TRUE);
  SendGridNotify(GVN_SELCHANGED, m_focusCell.row, m_focusCell.col);
}

// --- mouse ---

void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // Changing the focus runs other windows' handlers at once, and one of them may destroy this
  // grid. The handle is copied first so that the test below does not read a member.
  HWND self = m_hWnd;
  SetFocus();
  if (!IsWindow(self)) return;
  PostToOwner(UM_ACTION, ACT_GRID_LBUTTON, 0);
  m_LeftClickDownPoint = m_LastMousePoint = point;
  m_clickCell = GetCellFromPt(point);
  // A press outside the cells leaves m_bLMouseButtonDown unset, so OnMouseMove goes on treating
  // the movement as plain hovering.
  if (!m_clickCell.IsValid()) return;
  m_bLMouseButtonDown = TRUE;
  if (!(nFlags & MK_SHIFT)) m_selStartCell = m_clickCell;
  else if (!m_selStartCell.IsValid()) m_selStartCell = m_focusCell;
  // Pressing the cell that already has the focus selects nothing and takes no capture. OnLButtonUp
  // still passes the click to the cell, so a check box can be flipped again and again without
  // moving the focus.
  if (m_clickCell == m_focusCell && !(nFlags & MK_CONTROL)) {
    m_nMouseMode = MOUSE_PREPARE_EDIT;
    return;
  }
  bool fixedRow = m_clickCell.row < m_nFixedRows;
  bool fixedCol = m_clickCell.col < m_nFixedCols;
  if (!fixedRow && (RowAttr(m_clickCell.row).flags & GRF_SELECTED)) {
    m_focusCell = m_clickCell;
    // Ctrl on a selected row takes the selection away and stops there, before the capture and
    // before any mouse mode is set.
    if (nFlags & MK_CONTROL) {
      SelectRows(m_clickCell.row, m_clickCell.row, TRUE, FALSE);
      return;
    }
  } else if (fixedRow || fixedCol) {
    SetFocusCell(-1, -1);
  } else {
    SetFocusCell(m_clickCell.row, m_clickCell.col);
  }
  // With the capture, the moves and the release reach the grid even when the pointer leaves it.
  SetCapture();
  int divider = ColumnDividerAt(point);
  if (divider >= 0) {
    // Near a column's left edge the column before it is sized.
    m_nSizingCol = divider;
    m_nMouseMode = MOUSE_SIZING_COL;
    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    // The pointer is held between the column's left edge and the right side of the window, so the
    // size being dragged cannot become negative. ClipCursor works in screen coordinates, hence the
    // conversion. OnLButtonUp lifts the limit.
    CRect client, clip;
    GetClientRect(&client);
    clip = CRect(DisplayColumnLeft(divider), client.top, client.right, client.bottom);
    ClientToScreen(&clip);
    ClipCursor(&clip);
    DrawSizingLine(point.x);
    return;
  }
  SendGridNotify(GVN_SELCHANGING, m_clickCell.row, m_clickCell.col);
  if (!fixedRow) {
    m_nMouseMode = MOUSE_SELECT_ROWS;
    if (fixedCol) OnFixedColumnClick(m_clickCell);
    else SelectRows(m_clickCell.row, m_clickCell.row, TRUE, TRUE);
  } else if (!fixedCol) {
    m_nMouseMode = MOUSE_PREPARE_DRAG;
    m_nDragHeaderCol = m_clickCell.col;
  }
}

void CGridCtrl::OnFixedColumnClick(const CCellID& cell) { SelectRows(cell.row, cell.row, TRUE, TRUE); }

// Clicks on one header go round in three steps: ascending, descending, then no sort column. The
// third step leaves the rows in their present order and posts ACT_GRID_SORTED to the owner.
void CGridCtrl::OnFixedRowClick(const CCellID& cell) {
  if (!m_bSortOnClick) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int col = GetLogicalColumn(cell.col);
  if (col != m_nSortColumn) {
    SortTextItems(col, TRUE);
  } else if (m_bAscending) {
    SortTextItems(col, FALSE);
  } else {
    m_nSortColumn = -1;
    PostToOwner(UM_ACTION, ACT_GRID_SORTED, 0);
  }
  SetCursor(old);
  Invalidate();
}

// Inverting the same pixels twice restores them, so the old line is removed by drawing it again. x
// = -1 removes the line and draws none. This works only while m_nSizingLineX names the place where
// the line really is.
void CGridCtrl::DrawSizingLine(int x) {
  if (m_hWnd == 0) return;
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (m_nSizingLineX >= 0) dc.PatBlt(m_nSizingLineX, client.top, 2, client.Height(), DSTINVERT);
  m_nSizingLineX = x;
  if (x >= 0) dc.PatBlt(x, client.top, 2, client.Height(), DSTINVERT);
}

void CGridCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  if (!(nFlags & MK_LBUTTON) || !m_bLMouseButtonDown) {
    SetCursor(LoadCursor(nullptr, ColumnDividerAt(point) >= 0 ? IDC_SIZEWE : IDC_ARROW));
    m_LastMousePoint = point;
    return;
  }
  switch (m_nMouseMode) {
    case MOUSE_SELECT_ROWS: {
      CCellID cell = GetCellFromPt(point);
      // Acting only when the cell changes avoids a new selection for every pixel of movement.
      if (cell.IsValid() && cell.row >= m_nFixedRows && !(cell == m_focusCell)) {
        SetFocusCell(cell.row, cell.col);
        SelectRows(cell.row, cell.row, TRUE, TRUE);
      }
      break;
    }
    case MOUSE_SIZING_COL:
      // The line stops at the column's left edge, where the width would be 0.
      DrawSizingLine(std::max(point.x, DisplayColumnLeft(m_nSizingCol)));
      break;
    case MOUSE_PREPARE_EDIT:
    case MOUSE_PREPARE_DRAG:
      // The first move away from the point of the press makes it a possible drag. OnBeginDrag goes
      // on to MOUSE_DRAGGING only if a header column was recorded by the press.
      if (point != m_LeftClickDownPoint) {
        m_nMouseMode = MOUSE_PREPARE_DRAG;
        OnBeginDrag();
      }
      break;
    case MOUSE_DRAGGING: {
      CCellID cell = GetCellFromPt(point);
      // The drop cell serves the cursor shown during the drag. OnDrop looks up the cell again from
      // the point of release.
      m_dropCell = cell.IsValid() && cell.col >= m_nFixedCols ? cell : CCellID{};
      SetCursor(LoadCursor(nullptr, m_dropCell.IsValid() ? IDC_ARROW : IDC_NO));
      break;
    }
    default: break;
  }
  m_LastMousePoint = point;
}

void CGridCtrl::OnBeginDrag() {
  if (m_nDragHeaderCol < 0) return;
  m_nMouseMode = MOUSE_DRAGGING;
  m_dropCell = CCellID{};
}

void CGridCtrl::OnDrop(CPoint point) {
  m_nMouseMode = MOUSE_NOTHING;
  CCellID cell = GetCellFromPt(point);
  int from = m_nDragHeaderCol;
  if (cell.IsValid() && cell.row < m_nFixedRows && cell.col >= m_nFixedCols && from >= m_nFixedCols &&
      cell.col != from) {
    // The moved column ends at the target's display position in either direction. From order 0 1 2
    // 3, dragging position 1 to 3 gives 0 2 3 1, and dragging 3 to 1 gives 0 3 1 2. Widths,
    // attributes and texts are kept by logical column and need no change.
    UINT logical = m_colOrder[from];
    m_colOrder.RemoveAt(from);
    m_colOrder.InsertAt(cell.col, logical);
  }
  m_nDragHeaderCol = -1;
  m_dropCell = CCellID{};
  Invalidate();
}

// Losing the capture to another window gives up a column drag without a drop. OnLButtonUp resets
// the mode before it releases the capture, so its own release does not enter this branch.
LRESULT CGridCtrl::OnCaptureChanged(WPARAM, LPARAM) {
  if (m_nMouseMode == MOUSE_DRAGGING) {
    m_nMouseMode = MOUSE_NOTHING;
    m_nDragHeaderCol = -1;
  }
  return 0;
}

LRESULT CGridCtrl::OnSetCursorMessage(WPARAM, LPARAM) {
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // TRUE marks the message as handled, so default processing does not set another cursor.
  // OnMouseMove then shows the sizing cursor over a divider.
  return TRUE;
}

void CGridCtrl::OnLButtonUp(UINT, CPoint point) {
  // The mode is copied because it is reset before the capture is released, while the branches
  // below still need it.
  int mode = m_nMouseMode;
  HWND self = m_hWnd;
  m_bLMouseButtonDown = FALSE;
  // Our own release is no lost capture: the drag ends here, with its drop.
  m_nMouseMode = MOUSE_NOTHING;
  if (GetCapture() == this) ReleaseCapture();
  ClipCursor(nullptr);
  if (mode == MOUSE_SIZING_COL) {
    DrawSizingLine(-1);
    // A press and release at one point leaves the width alone. Otherwise the new width is the
    // distance from the column's left edge: with the edge at 100, a release at 180 gives 80.
    if (point != m_LeftClickDownPoint && point != CPoint(0, 0)) {
      SetColumnWidth(m_nSizingCol, std::max(0, point.x - DisplayColumnLeft(m_nSizingCol)), TRUE);
      Invalidate();
    }
  } else if (mode == MOUSE_DRAGGING) {
    OnDrop(point);
  } else if ((mode == MOUSE_PREPARE_DRAG && GetCellFromPt(point) == m_clickCell) ||
             (mode == MOUSE_NOTHING && m_clickCell.IsValid() && m_clickCell.row < m_nFixedRows)) {
    m_nDragHeaderCol = -1;
    // This must be worked out before the click is handled, because OnFixedRowClick clears
    // m_nSortColumn in just this case. The owner has then been posted ACT_GRID_SORTED, and the
    // WM_COMMAND at the end is not posted.
    bool ending = m_bSortOnClick && GetLogicalColumn(m_clickCell.col) == m_nSortColumn && !m_bAscending;
    OnFixedRowClick(m_clickCell);
    if (ending) {
      m_nMouseMode = MOUSE_NOTHING;
      return;
    }
  } else if (m_focusCell.IsValid() && m_clickCell.IsValid()) {
    SendGridNotify(GVN_SELCHANGED, m_focusCell.row, m_focusCell.col);
    // The owner handles the notification at once and may destroy the grid or remove rows. So the
    // window is tested here, and the row count again before the cell is used.
    if (!IsWindow(self)) return;
    int col = GetLogicalColumn(m_clickCell.col);
    if (m_clickCell.row < GetRowCount() && col >= 0) {
      m_rows[static_cast<size_t>(m_clickCell.row)][static_cast<size_t>(col)].OnClick(this, m_clickCell.row, col);
      // The click may have changed a check-box text, so the row's search probe is made again.
      NoteRowTextChanged(m_clickCell.row);
    }
    SendGridNotify(NM_CLICK, m_clickCell.row, m_clickCell.col);
    if (!IsWindow(self)) return;
  }
  m_nMouseMode = MOUSE_NOTHING;
  m_nDragHeaderCol = -1;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // The command carries the control's id in its low word with a notification code of 0, and is
  // posted, so the owner sees it after this handler has finished.
  if (m_clickCell.IsValid()) PostToOwner(WM_COMMAND, GetDlgCtrlID() & 0xFFFF, static_cast<LPARAM>(m_hWnd));
}

void CGridCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (m_byDisplayMode == GDM_QUOTE || m_byDisplayMode == GDM_NEWS)
    PostToOwner(WM_LBUTTONDBLCLK, nFlags, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
  int divider = ColumnDividerAt(point);
  if (divider < 0) {
    CCellID cell = GetCellFromPt(point);
    if (cell.IsValid()) SendGridNotify(NM_DBLCLK, cell.row, cell.col);
    return;
  }
  // On a divider the column is fitted to its widest text. Header rows and rows that are filtered
  // out are measured as well. If all cells of the column are empty, the width stays as it was.
  int col = GetLogicalColumn(divider);
  CDC* dc = GetDC();
  int widest = 0;
  for (int r = 0; r < GetRowCount(); ++r) {
    CGridCell& cell = m_rows[static_cast<size_t>(r)][static_cast<size_t>(col)];
    if (cell.m_strText.IsEmpty()) continue;
    widest = std::max(widest, static_cast<int>(cell.GetCellExtent(this, r, col, dc).cx));
  }
  if (dc) ReleaseDC(dc);
  if (widest > 0) {
    m_colWidths[static_cast<size_t>(col)] = widest;
    ResetScrollBars();
    Invalidate();
  }
}

void CGridCtrl::OnRButtonUp(UINT nFlags, CPoint point) {
  if (m_byDisplayMode == GDM_QUOTE || m_byDisplayMode == GDM_NEWS)
    PostToOwner(WM_RBUTTONUP, nFlags, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
  CCellID cell = GetCellFromPt(point);
  if (!cell.IsValid()) {
    SendGridNotify(NM_RCLICK, -1, -1);
    return;
  }
  SetFocusCell(cell.row, cell.col);
  // A right click on the selected row leaves the selection alone, so the owner is not told of a
  // change that did not happen.
  if (cell.row >= m_nFixedRows && cell.row != GetSelectedRow()) SelectRows(cell.row, cell.row, TRUE, TRUE);
  SendGridNotify(NM_RCLICK, cell.row, cell.col);
}

void CGridCtrl::OnKillFocus(CWnd* pNewWnd) {
  if (CWnd* owner = NotifyWindow()) owner->SendMessage(WM_KILLFOCUS, pNewWnd ? pNewWnd->GetSafeHwnd() : 0, 0);
}

// --- keys ---

BOOL CGridCtrl::PreTranslateMessage(MSG* pMsg) {
  // In these two modes the owner gets most keys, and the grid keeps the ones that move within it.
  // In the other modes messages take their normal course.
  if (m_byDisplayMode != GDM_QUOTE && m_byDisplayMode != GDM_NEWS) return FALSE;
  if (pMsg->hwnd != m_hWnd) return FALSE;
  bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && pMsg->message != WM_CHAR;
  if (!key && pMsg->message != WM_HOTKEY) return FALSE;
  if (key) {
    switch (pMsg->wParam) {
      case VK_RETURN:
        // The owner is told on the key press alone, so the release of Enter does not post a second
        // message. FALSE lets the key go on to normal handling as well.
        if (pMsg->message == WM_KEYDOWN) PostToOwner(UM_GRID_ENTER, 0, 0);
        return FALSE;
      case VK_PRIOR:
      case VK_NEXT:
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        return FALSE;
      default: break;
    }
  }
  // TRUE ends the handling here: the key is neither translated into a WM_CHAR nor dispatched to
  // the grid.
  PostToOwner(pMsg->message, pMsg->wParam, pMsg->lParam);
  return TRUE;
}

void CGridCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
  if (!m_focusCell.IsValid()) return;
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  CCellID next = m_focusCell;
  // The four searches start one place outside the data area, so the first or last shown row or
  // column can itself be the result.
  auto firstRow = [&] { return NextRowWithHeight(m_nFixedRows - 1, 1); };
  auto lastRow = [&] { return NextRowWithHeight(GetRowCount(), -1); };
  auto firstCol = [&] { return NextColumnWithWidth(m_nFixedCols - 1, 1); };
  auto lastCol = [&] { return NextColumnWithWidth(GetColumnCount(), -1); };
  auto orStay = [](int v, int stay) { return v < 0 ? stay : v; };
  switch (nChar) {
    case VK_DOWN: next.row = orStay(NextRowWithHeight(next.row, 1), next.row); break;
    case VK_UP: next.row = orStay(NextRowWithHeight(next.row, -1), next.row); break;
    case VK_RIGHT: next.col = orStay(NextColumnWithWidth(next.col, 1), next.col); break;
    case VK_LEFT: next.col = orStay(NextColumnWithWidth(next.col, -1), next.col); break;
    case VK_NEXT:
    case VK_PRIOR: {
      bool down = nChar == VK_NEXT;
      // The focus follows the distance really scrolled, which near the end of the list is less
      // than a page. A scroll of 300 with rows of 20 moves the focus 15 shown rows.
      int before = m_nVScrollPos;
      OnVScroll(down ? SB_PAGEDOWN : SB_PAGEUP, 0, nullptr);
      int moved = std::abs(m_nVScrollPos - before);
      // Nothing scrolled, so the list is already at that end and the focus goes to its last or
      // first shown row.
      if (moved == 0) {
        next.row = orStay(down ? lastRow() : firstRow(), next.row);
        break;
      }
      for (int covered = 0; covered < moved;) {
        int r = NextRowWithHeight(next.row, down ? 1 : -1);
        if (r < 0) break;
        next.row = r;
        covered += GetRowHeight(r);
      }
      break;
    }
    case VK_HOME:
      next.col = orStay(firstCol(), next.col);
      if (ctrl) next.row = orStay(firstRow(), next.row);
      break;
    case VK_END:
      next.col = orStay(lastCol(), next.col);
      if (ctrl) next.row = orStay(lastRow(), next.row);
      break;
    case VK_TAB: {
      if (!m_bHandleTabKey) return;
      int c = NextColumnWithWidth(next.col, shift ? -1 : 1);
      if (c >= 0) {
        next.col = c;
      } else {
        int r = NextRowWithHeight(next.row, shift ? -1 : 1);
        if (r >= 0) {
          next.row = r;
          next.col = orStay(shift ? lastCol() : firstCol(), next.col);
        }
      }
      break;
    }
    case 'A':
      if (ctrl) OnEditSelectAll();
      return;
    default: return;
  }
  if (next == m_focusCell) return;
  if (!shift || nChar == VK_TAB) m_selStartCell = next;
  HWND self = m_hWnd;
  // SendGridNotify returns nothing, so the owner cannot refuse the move, but it may destroy the
  // grid. That is why the window is tested after each notification.
  SendGridNotify(GVN_SELCHANGING, next.row, next.col);
  if (!IsWindow(self)) return;
  SetFocusCell(next.row, next.col);
  SelectRows(next.row, next.row, TRUE, TRUE);
  SendGridNotify(GVN_SELCHANGED, next.row, next.col);
  if (!IsWindow(self)) return;
  // Scrolling comes last, so it works with the rows as the owner's handlers have left them.
  EnsureVisible(next.row, next.col);
  Invalidate();
}

// --- sorting ---

void CGridCtrl::SwapRows(int a, int b) {
  // A row's texts and its attributes share one index and must move together. The search probes are
  // not moved, so whoever swaps rows has to drop them afterwards, as SortTextItems does.
  std::swap(m_rows[static_cast<size_t>(a)], m_rows[static_cast<size_t>(b)]);
  std::swap(m_rowAttrs[static_cast<size_t>(a)], m_rowAttrs[static_cast<size_t>(b)]);
}

// A quicksort in place on the rows lo to hi, both included. Equal rows may change their order.
// Without a compare function texts are compared byte by byte, so "10" comes before "9".
void CGridCtrl::SortRange(int lo, int hi, int col, BOOL bAscending, LPARAM lParam) {
  auto compare = [&](int a, int b) {
    const CGridCell* x = &m_rows[static_cast<size_t>(a)][static_cast<size_t>(col)];
    const CGridCell* y = &m_rows[static_cast<size_t>(b)][static_cast<size_t>(col)];
    int c = m_pfnCompare ? m_pfnCompare(x, y, lParam) : std::strcmp(x->GetText(), y->GetText());
    return bAscending ? c : -c;
  };
  // Recurse into the smaller part only, so the depth stays logarithmic on any order.
  while (lo < hi) {
    // Taking the middle row as the pivot splits a list that is already in order evenly. It waits
    // at hi during the pass.
    int mid = lo + (hi - lo) / 2;
    SwapRows(mid, hi);
    // Rows from lo up to store compare below the pivot, and the rows from store up to i do not.
    // The swap after the loop puts the pivot between the two parts, in its final place.
    int store = lo;
    for (int i = lo; i < hi; ++i) {
      if (compare(i, hi) < 0) SwapRows(i, store++);
    }
    SwapRows(store, hi);
    if (store - lo < hi - store) {
      SortRange(lo, store - 1, col, bAscending, lParam);
      lo = store + 1;
    } else {
      SortRange(store + 1, hi, col, bAscending, lParam);
      hi = store - 1;
    }
  }
}

void CGridCtrl::SortTextItems(int logicalCol, BOOL bAscending, LPARAM lParam) {
  if (logicalCol < 0 || logicalCol >= GetColumnCount()) return;
  int old = m_nSortColumn;
  m_nSortColumn = logicalCol;
  m_bAscending = bAscending;
  if (old >= 0) RedrawCell(0, old);
  RedrawCell(0, logicalCol);
  // Selection, focus and insert position are row indexes and would name other rows after the sort,
  // so they are cleared first.
  for (ST_GridRowAttr& attr : m_rowAttrs) attr.flags &= ~GRF_SELECTED;
  m_nSelectedRow = -1;
  m_focusCell = CCellID{};
  m_nInsertCursor = -1;
  SortRange(m_nFixedRows, GetRowCount() - 1, logicalCol, bAscending, lParam);
  NoteRowsChanged();
  Invalidate();
}

void CGridCtrl::ReSort() {
  // The compare function gets the default lParam of 0 here, as the value of an earlier sort is not
  // kept.
  if (m_nSortColumn >= 0) SortTextItems(m_nSortColumn, m_bAscending);
}

// --- search and filters ---

CGridCtrl::SearchProbe CGridCtrl::ProbeOf(int row) const {
  // Column 0 with "abc" gives the head 0x00434241 and the tail 0x43424100: the head starts at the
  // low byte, while the tail ends at the high one. Short texts leave zero bytes in the unused
  // places, and missing columns stay all zero.
  SearchProbe probe{};
  const std::vector<CGridCell>& cells = m_rows[static_cast<size_t>(row)];
  for (size_t c = 0; c < 3 && c < cells.size(); ++c) {
    const CString& s = cells[c].m_strText;
    const char* text = s;
    const int len = s.GetLength();
    // The first byte decides for the whole text, by the same rule that the search passes to
    // MatchAt. The two must agree, or probe and text would give different answers.
    const bool upper = c != 1 && IsLowerAscii(text[0]);
    probe.len[c] = static_cast<uint16_t>(std::min(len, 0xFFFF));
    bool trail = false;
    for (int i = 0; i < len; ++i) {
      char b = text[i];
      bool isTrail = trail;
      trail = !trail && IsLeadByte(b);
      if (upper && !isTrail) b = UpperAscii(b);
      uint32_t byte = static_cast<BYTE>(b);
      if (i < 4) probe.head[c] |= byte << (8 * i);
      if (c != 1 && i >= len - 4) probe.tail[c / 2] |= byte << (8 * (i - (len - 4)));
    }
  }
  return probe;
}

// One changed text means one new probe, but the row may now belong in other buckets, so all lists
// are built again before the next search. With stale probes there is nothing to mend.
void CGridCtrl::NoteRowTextChanged(int row) {
  if (!m_bProbesStale && row >= 0 && row < static_cast<int>(m_probes.size())) {
    m_probes[static_cast<size_t>(row)] = ProbeOf(row);
    m_bBucketsStale = true;
  }
}

namespace {

// The search's row lists, each by the bytes a match must have: one, or the first (last) two to
// four of the typed text, hashed.
enum SearchBucket {
  kFirstByte,     // column searched first, its first byte
  kCol1Byte,      // column 1 where it is searched, its first byte
  kFuturesByte,   // column searched first of a futures row, its first byte (the variety rule)
  kFirstBytes,    // + 0..2 for 2..4 bytes: column searched first of a row that is no futures row
  kCol1Bytes = kFirstBytes + 3,      // + 0..2: column 1
  kStockLastBytes = kCol1Bytes + 3,  // + 0..2: the last bytes of a stock row's first column
  // Comes to 12, the size of m_bucketRows in the class. A new list needs both to grow.
  kSearchBuckets = kStockLastBytes + 3
};
// 4096 is 2 to the power 12, which is what the shift by 20 in BucketOf leaves of 32 bits. The two
// must change together.
constexpr int kBucketsPerList = 4096;

// The low k bytes of a word (k = 1: the byte itself).
uint32_t BucketOf(uint32_t word, int k) {
  if (k == 1) return word & 0xFF;
  // Four bytes are taken whole because a shift by 32 bits is undefined. Different words may share
  // a bucket, so a bucket yields candidates that the search still has to compare.
  const uint32_t kept = k == 4 ? word : word & ((1u << (8 * k)) - 1);
  return (kept * 2654435761u) >> 20;
}

}  // namespace

// A counting sort: one pass counts the rows of each bucket, running sums turn the counts into
// starting places, and a second pass writes the row numbers. Counts of 2 and 3 give starts 0, 2
// and 5. The probes must be up to date before this runs.
void CGridCtrl::BuildSearchBuckets() {
  const int rows = GetRowCount();
  const int cols = GetColumnCount();
  // Each list has one entry more than its buckets, so a bucket's end can be read as the start of
  // the next one.
  m_bucketStart.assign(static_cast<size_t>(kSearchBuckets) * (kBucketsPerList + 1), 0);
  auto each = [&](auto&& visit) {
    for (int r = m_nFixedRows; r < rows; ++r) {
      const ST_GridRowAttr& attr = m_rowAttrs[static_cast<size_t>(r)];
      const SearchProbe& probe = m_probes[static_cast<size_t>(r)];
      const int first = (attr.searchFlags & GRS_USECOL2) ? 2 : 0;
      // The subtraction is unsigned, so keys below GRID_KEY_FUTURES wrap to very large numbers and
      // fail the one comparison.
      const bool futures = (attr.key - GRID_KEY_FUTURES) < (GRID_KEY_COMMAND - GRID_KEY_FUTURES);
      if (first < cols) {
        const uint32_t head = probe.head[first];
        visit(kFirstByte, head & 0xFF, r);
        if (futures) visit(kFuturesByte, head & 0xFF, r);
        for (int k = 2; k <= 4; ++k) {
          if (!futures) visit(kFirstBytes + k - 2, BucketOf(head, k), r);
          // The tail is right-aligned, so the shift brings the last k bytes down to the low end:
          // for k = 2 it is shifted by 16 bits.
          if (attr.key < GRID_KEY_FUTURES) visit(kStockLastBytes + k - 2, BucketOf(probe.tail[first / 2] >> (8 * (4 - k)), k), r);
        }
      }
      if (!(attr.searchFlags & GRS_SKIPCOL1) && cols > 1) {
        visit(kCol1Byte, probe.head[1] & 0xFF, r);
        for (int k = 2; k <= 4; ++k) visit(kCol1Bytes + k - 2, BucketOf(probe.head[1], k), r);
      }
    }
  };
  auto start = [this](int list, uint32_t bucket) -> int32_t& {
    return m_bucketStart[static_cast<size_t>(list) * (kBucketsPerList + 1) + bucket];
  };
  // Counts go one place further up, so that the sums below turn them into starts directly. Both
  // passes must visit the same rows, or the second would write outside its buckets.
  each([&](int list, uint32_t bucket, int) { ++start(list, bucket + 1); });
  for (int list = 0; list < kSearchBuckets; ++list) {
    for (int i = 0; i < kBucketsPerList; ++i) start(list, static_cast<uint32_t>(i + 1)) += start(list, static_cast<uint32_t>(i));
    m_bucketRows[list].resize(static_cast<size_t>(start(list, kBucketsPerList)));
  }
  std::vector<int32_t> fill(m_bucketStart);
  each([&](int list, uint32_t bucket, int r) {
    int32_t& at = fill[static_cast<size_t>(list) * (kBucketsPerList + 1) + bucket];
    m_bucketRows[list][static_cast<size_t>(at++)] = r;
  });
  m_matchedRows.reserve(static_cast<size_t>(rows));
  m_carriedRows.reserve(static_cast<size_t>(rows));
  m_bBucketsStale = false;
}

// Marks the rows that do not match the typed text, scrolls to the best match and selects it. NULL
// counts as empty text. Probes and buckets are brought up to date first, then the rows shown
// before are unmatched, and last the candidate buckets are compared. Returns the best row, or -1
// without a match.
int CGridCtrl::FindRowsByPrefix(const char* text, int filter) {
  char typed[kMaxTyped + 1];
  int n = 0;
  if (text != nullptr) {
    n = static_cast<int>(strnlen(text, kMaxTyped));
    std::memcpy(typed, text, static_cast<size_t>(n));
  }
  typed[n] = '\0';
  int best = -1, bestLen = 2147483647, matches = 0;
  const int cols = GetColumnCount();
  // The order matters: buckets are filled from probes. New or moved rows also make the list of the
  // last matches useless, so this search starts from all rows.
  if (m_bProbesStale) {
    m_probes.resize(static_cast<size_t>(GetRowCount()));
    for (int r = 0; r < GetRowCount(); ++r) m_probes[static_cast<size_t>(r)] = ProbeOf(r);
    m_bProbesStale = false;
    m_bBucketsStale = true;
    m_bMatchesKnown = false;
  }
  if (m_bBucketsStale) BuildSearchBuckets();
  // Rows the search leaves as they are: filtered out, or outside the filter of this call.
  auto skipped = [filter, n](const ST_GridRowAttr& attr) {
    if (attr.flags & GRF_HIDDEN) return true;
    if (filter == 0) return false;
    const ST_CodeRec* rec = CodeRecOfKey(attr.key);
    // With a filter set, only code rows of markets '0' to '5' take part. Rows without a code
    // record are passed over.
    if (rec == nullptr || rec->market < '0' || rec->market > '5') return true;
    if (filter & 2) {
      const ST_QhContract* contract = ContractOfKey(attr.key);
      if (contract == nullptr || !(contract->kindFlags & QH_KIND_FUTURES)) return true;
      // With one typed character, this filter admits only contracts whose second character is a
      // digit: "m2405" takes part and "rb2405" does not.
      if (n == 1 && !IsDigit(contract->instrumentId[1])) return true;
    }
    return false;
  };
  // Empty text brings back the rows in the filter and returns the first of them, without moving
  // the selection. Rows that are passed over keep their flags but count towards the height if they
  // are shown.
  if (n == 0) {
    int shownRows = 0;
    for (int r = m_nFixedRows; r < GetRowCount(); ++r) {
      ST_GridRowAttr& attr = m_rowAttrs[static_cast<size_t>(r)];
      if (skipped(attr)) {
        shownRows += !(attr.flags & (GRF_NOMATCH | GRF_HIDDEN));
        continue;
      }
      attr.flags &= ~GRF_NOMATCH;
      ++shownRows;
      if (best < 0) best = r;
    }
    // Every row may be shown now, so the next search starts from all of them.
    m_bMatchesKnown = false;
    ResetScrollBars(shownRows * m_nRowHeight);
    Invalidate();
    return best;
  }
  const bool oneChar = n == 1;
  const bool futuresLength = n >= 2 && n <= 4;
  // The typed text's first and last (up to) four bytes, laid out as the probes hold them.
  const int word = std::min(n, 4);
  uint32_t typedHead = 0, typedTail = 0, tailMask = 0;
  for (int i = 0; i < word; ++i) {
    // Typed "600" gives the head 0x00303036 with mask 0x00FFFFFF, and the tail 0x30303600 with
    // mask 0xFFFFFF00.
    typedHead |= static_cast<uint32_t>(static_cast<BYTE>(typed[i])) << (8 * i);
    int at = 4 - word + i;
    typedTail |= static_cast<uint32_t>(static_cast<BYTE>(typed[n - word + i])) << (8 * at);
    tailMask |= 0xFFu << (8 * at);
  }
  const uint32_t headMask = word == 4 ? 0xFFFFFFFFu : (1u << (8 * word)) - 1;
  // The futures rule needs the variety's letters in common, one when a digit follows the first.
  const uint32_t futuresMask = n >= 2 && IsDigit(typed[1]) ? 0xFFu : 0xFFFFu;

  // Every row the last search left shown goes back to unmatched, unless this search leaves it
  // alone; then only the rows whose first or last byte can match are looked at.
  // The rows shown afterwards are those carried over unhidden and those this search matches.
  m_carriedRows.clear();
  int carriedShown = 0;
  ST_GridRowAttr* const attrs = m_rowAttrs.data();
  const bool known = m_bMatchesKnown;
  const int* shownBefore = m_matchedRows.data();
  // When the last matches are known, only they can lack GRF_NOMATCH, so a keystroke need not touch
  // the other rows.
  const int unmatchCount = known ? static_cast<int>(m_matchedRows.size()) : GetRowCount() - m_nFixedRows;
  for (int i = 0; i < unmatchCount; ++i) {
    const int r = known ? shownBefore[i] : m_nFixedRows + i;
    ST_GridRowAttr& attr = attrs[r];
    if (!skipped(attr)) {
      attr.flags |= GRF_NOMATCH;
    } else if (!(attr.flags & GRF_NOMATCH)) {
      // Rows that are passed over but do not carry GRF_NOMATCH must stay on the list, hidden ones
      // too, or the next search would fail to unmatch them. Only the unhidden ones add to the
      // height.
      m_carriedRows.push_back(r);
      carriedShown += !(attr.flags & GRF_HIDDEN);
    }
  }
  // The list now begins with the carried rows, and the matches found below are added after them.
  // ShownRowsAbove relies on this split at carried.
  m_matchedRows.swap(m_carriedRows);
  const size_t carried = m_matchedRows.size();

  // One character: the rows beginning with it; more: the rows whose first or last two bytes agree,
  // and the futures rows of the variety's first letter.
  const uint32_t t0 = static_cast<BYTE>(typed[0]);
  const int k = std::min(n, 4);
  struct Pick {
    int list;
    uint32_t bucket;
  };
  const Pick oneCharPicks[] = {{kFirstByte, t0}, {kCol1Byte, t0}};
  // A row can match by the start of its first searched column, by the futures rule, by column 1 or
  // by the end of a stock code. Each way has its list, and from five typed bytes on only four of
  // them choose the bucket.
  const Pick morePicks[] = {{kFirstBytes + k - 2, BucketOf(typedHead, k)},
                            {kFuturesByte, t0},
                            {kCol1Bytes + k - 2, BucketOf(typedHead, k)},
                            {kStockLastBytes + k - 2, BucketOf(typedTail >> (8 * (4 - k)), k)}};
  const Pick* picks = oneChar ? oneCharPicks : morePicks;
  const int nLists = oneChar ? 2 : 4;
  const int* lists[4];
  size_t counts[4] = {0, 0, 0, 0};
  for (int b = 0; b < nLists; ++b) {
    const size_t base = static_cast<size_t>(picks[b].list) * (kBucketsPerList + 1) + picks[b].bucket;
    lists[b] = m_bucketRows[picks[b].list].data() + m_bucketStart[base];
    counts[b] = static_cast<size_t>(m_bucketStart[base + 1] - m_bucketStart[base]);
  }
  // Up to four typed bytes the probes decide alone; only the futures rule and longer texts read
  // the cell. A row is looked at once: after its first match it no longer carries GRF_NOMATCH.
  const bool probeDecides = n <= 4;
  // One typed byte takes neither the futures rule nor codes' endings, and its own copy of the loop.
  const SearchProbe* const probes = m_probes.data();
  auto matchLists = [&](auto oneCharTag) {
    constexpr bool kOneChar = decltype(oneCharTag)::value;
    for (int b = 0; b < nLists; ++b) {
      for (size_t i = 0; i < counts[b]; ++i) {
        const int r = lists[b][i];
        ST_GridRowAttr& attr = attrs[r];
        // A row may stand in several lists. Having lost GRF_NOMATCH at its first match, it is
        // passed over here later and is neither counted nor listed twice.
        if (!(attr.flags & GRF_NOMATCH) || skipped(attr)) continue;
        const SearchProbe& probe = probes[r];
        const int first = (attr.searchFlags & GRS_USECOL2) ? 2 : 0;
        const uint32_t head = probe.head[first] ^ typedHead;
        // No length test is needed: typed bytes are never 0, so a text shorter than the typed one
        // leaves a zero in the probe that differs.
        const bool begins = (head & headMask) == 0;
        const bool hasFirst = first < cols;
        // Most rows of the lists begin with the text, which decides them with nothing else read.
        int matchedLen = (begins & hasFirst & (kOneChar || probeDecides)) ? probe.len[first] : -1;
        if (matchedLen < 0) {
          bool maybeFutures = false, ends = false;
          if constexpr (!kOneChar) {
            const bool stock = attr.key < GRID_KEY_FUTURES;
            const bool futures = (attr.key - GRID_KEY_FUTURES) < (GRID_KEY_COMMAND - GRID_KEY_FUTURES);
            maybeFutures = futures & futuresLength & ((head & futuresMask) == 0);
            // Stock codes are also found by their last characters: "001" finds "600001".
            ends = stock & (((probe.tail[first / 2] ^ typedTail) & tailMask) == 0);
          }
          const bool col1 = !(attr.searchFlags & GRS_SKIPCOL1) & (cols > 1) & (((probe.head[1] ^ typedHead) & headMask) == 0);
          if (!((hasFirst & (begins | maybeFutures | ends)) | col1)) continue;
          if (hasFirst && (kOneChar || probeDecides) && ends) {
            matchedLen = probe.len[first];
          } else if (!kOneChar && hasFirst && (begins || maybeFutures || ends)) {
            const CString& text = m_rows[static_cast<size_t>(r)][static_cast<size_t>(first)].m_strText;
            const char* cell = text;
            const int len = text.GetLength();
            // The length test comes first because the comparison with the end starts at len - n,
            // which must not be negative.
            if (len >= n) {
              const bool upper = IsLowerAscii(cell[0]);
              if ((!probeDecides && begins && MatchAt(cell, 0, typed, n, upper)) ||
                  (!probeDecides && ends && MatchAt(cell, len - n, typed, n, upper)) || MatchesFuturesCode(cell, attr.key, typed, n))
                matchedLen = len;
            }
          }
          if (matchedLen < 0 && col1) {
            if (kOneChar || probeDecides) {
              matchedLen = probe.len[1];
            } else {
              const CString& text = m_rows[static_cast<size_t>(r)][1].m_strText;
              // Column 1 is compared as it stands, without upper-casing, which agrees with how its
              // probe is made.
              if (text.GetLength() >= n && std::memcmp(static_cast<LPCSTR>(text), typed, static_cast<size_t>(n)) == 0)
                matchedLen = text.GetLength();
            }
          }
          if (matchedLen < 0) continue;
        }
        attr.flags &= ~GRF_NOMATCH;
        m_matchedRows.push_back(r);
        ++matches;
        // The shortest match wins, the first row of equal ones.
        if (matchedLen < bestLen || (matchedLen == bestLen && r < best)) {
          best = r;
          bestLen = matchedLen;
        }
      }
    }
  };
  if (oneChar) matchLists(std::true_type{});
  else matchLists(std::false_type{});
  m_bMatchesKnown = true;
  // The height comes from rows counted on the way, which saves a scan of all rows for each
  // keystroke.
  const int height = (carriedShown + matches) * m_nRowHeight;
  ResetScrollBars(height);
  // Without a match the selection is left as it was. The scroll bars must be set first, since the
  // position is limited by the new height.
  if (matches > 0) ScrollToRow(best, FALSE, ShownRowsAbove(best, carried) * m_nRowHeight, height);
  Invalidate();
  return best;
}

// Shows rows with a key under below or from lo up to, but not including, hi, and hides the rest.
// For example lo 0x10000, hi 0x20000 and below 0 leave the stock rows. Only GRF_HIDDEN changes, so
// a search result stays in force alongside the filter.
int CGridCtrl::FilterRowsByKeyRange(uint32_t lo, uint32_t hi, uint32_t below) {
  if (m_bCodesOnly) {
    // 0xFFFFFFFF stands for no upper limit. When only codes are wanted, the limit is drawn in to
    // where commands begin.
    if (hi == 0xFFFFFFFF) hi = GRID_KEY_COMMAND;
    if (below == 0xFFFFFFFF) below = GRID_KEY_COMMAND;
    lo = std::max(lo, GRID_KEY_STOCK);
  }
  int first = -1;
  for (int r = m_nFixedRows; r < GetRowCount(); ++r) {
    ST_GridRowAttr& attr = m_rowAttrs[static_cast<size_t>(r)];
    bool shown = attr.key < below || (attr.key >= lo && attr.key < hi);
    attr.flags = shown ? (attr.flags & ~GRF_HIDDEN) : (attr.flags | GRF_HIDDEN);
    // Rows with keys below GRID_KEY_STOCK can be shown but are not returned as the first row. The
    // result does not look at GRF_NOMATCH either.
    if (shown && first < 0 && attr.key >= GRID_KEY_STOCK) first = r;
  }
  ResetScrollBars();
  Invalidate();
  return first;
}

int CGridCtrl::FilterRowsByMarkets(const CByteArray& markets) {
  int first = -1;
  for (int r = m_nFixedRows; r < GetRowCount(); ++r) {
    ST_GridRowAttr& attr = m_rowAttrs[static_cast<size_t>(r)];
    const ST_CodeRec* rec = CodeRecOfKey(attr.key);
    // A row with a code record is shown if its market is in the list, so an empty list hides all
    // such rows.
    if (rec != nullptr) {
      bool listed = false;
      for (int i = 0; i < markets.GetSize() && !listed; ++i) listed = markets[i] == rec->market;
      attr.flags = listed ? (attr.flags & ~GRF_HIDDEN) : (attr.flags | GRF_HIDDEN);
    } else if (attr.key >= GRID_KEY_COMMAND) {
      // Command and formula rows belong to no market: a market range keeps them unless only codes are listed.
      attr.flags = m_bCodesOnly ? (attr.flags | GRF_HIDDEN) : (attr.flags & ~GRF_HIDDEN);
    } else if (m_bCodesOnly) {
      // Rows that have neither a code record nor a command key are hidden when only codes are
      // wanted. Otherwise they keep the state they had.
      attr.flags |= GRF_HIDDEN;
    }
    // The flag is tested after the row has been dealt with, so a row that was left as it was can
    // also be the first one.
    if (first < 0 && !(attr.flags & GRF_HIDDEN)) first = r;
  }
  ResetScrollBars();
  Invalidate();
  return first;
}

// Works as FilterRowsByMarkets does, but with a range that includes both ends: '0' to '5' shows
// six market codes. If lo is greater than hi, all rows with a code record are hidden.
int CGridCtrl::FilterRowsByMarketRange(BYTE lo, BYTE hi) {
  int first = -1;
  for (int r = m_nFixedRows; r < GetRowCount(); ++r) {
    ST_GridRowAttr& attr = m_rowAttrs[static_cast<size_t>(r)];
    const ST_CodeRec* rec = CodeRecOfKey(attr.key);
    if (rec != nullptr) {
      bool inRange = rec->market >= lo && rec->market <= hi;
      attr.flags = inRange ? (attr.flags & ~GRF_HIDDEN) : (attr.flags | GRF_HIDDEN);
    } else if (attr.key >= GRID_KEY_COMMAND) {
      // Command and formula rows belong to no market: a market range keeps them unless only codes are listed.
      attr.flags = m_bCodesOnly ? (attr.flags | GRF_HIDDEN) : (attr.flags & ~GRF_HIDDEN);
    } else if (m_bCodesOnly) {
      attr.flags |= GRF_HIDDEN;
    }
    if (first < 0 && !(attr.flags & GRF_HIDDEN)) first = r;
  }
  ResetScrollBars();
  Invalidate();
  return first;
}
