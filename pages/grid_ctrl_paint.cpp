// The grid's painting and its cells' looks by display mode, with the news rows read from the
// news-title table.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/display_names.h"
#include "core/sys_control.h"
#include "pages/dc_scope.h"
#include "pages/grid_ctrl.h"
#include "pages/grid_ctrl_news.h"
#include "platform/ui/dc.h"
#include "platform/ui/sys_colors.h"

// Must be ordered by ascending unsigned newsId, because NewsTextOf looks at neighbouring entries
// and then halves the range.
ST_NewsTitle* g_pNewsTitles = nullptr;
int g_nNewsTitles = 0;
// Zero means that no news type is highlighted.
int16_t g_nNewsHighlightItem = 0;
// May stay null; news rows are then coloured without the highlight test.
bool (*g_pfnIsNewsTypeInMenuItem)(int16_t type, int item) = nullptr;

namespace {

constexpr uint32_t kGridFontKey = 25;
// Upper limit in pixels; a cell with less room gets a smaller box.
constexpr int kCheckBoxSize = 13;

// The hex values are COLORREFs, blue in the high byte and red in the low one, so 0xC08000 is red
// 0, green 128, blue 192. Codes without a case, such as 3, keep the normal colour.
COLORREF ColorCodeColor(BYTE code, COLORREF normal) {
  switch (code) {
    case 1: return RGB(255, 0, 0);
    case 2: return RGB(0, 0, 255);
    case 4: return RGB(0, 0, 0);
    case 5: return 0xC08000;
    case 6: return 0x804000;
    case 7: return 0x008080;
    default: return normal;
  }
}

}  // namespace

// --- the news rows ---

bool CGridCtrl::NewsTextOf(int row, int logicalCol, CString* text, COLORREF* color) {
  // Without a table a row draws nothing; rows never change during a paint.
  if (g_pNewsTitles == nullptr || g_nNewsTitles <= 0) return false;
  const int n = g_nNewsTitles;
  const uint32_t key = GetRowKey(row);
  // Ids compare unsigned, as the table is ordered.
  auto idAt = [](int i) { return g_pNewsTitles[i].newsId; };
  const uint32_t want = key;
  int found = -1;
  int lo = 0, hi = n - 1;
  // The last hit serves as a hint, since the columns of a row ask for the same id and the next row
  // often for a neighbouring one. With ids 10, 20, 30, 40, 50 and the cursor at 1, key 30 is found
  // at once, key 25 fails because it lies between two neighbours, and key 50 goes on to the search
  // with lo = 3. A cursor outside the table means a search of the whole table.
  int c = m_nNewsCursor;
  if (c >= 0 && c < n) {
    uint32_t id = idAt(c);
    if (id == want) {
      found = c;
    } else if (id < want) {
      // The cursor is on the last entry, so a larger id cannot be in the table.
      if (c + 1 >= n) return false;
      uint32_t next = idAt(c + 1);
      if (next == want) found = c + 1;
      else if (want < next) return false;  // the news has left the table
      else lo = c + 2;
    } else {
      if (c - 1 < 0) return false;
      uint32_t prev = idAt(c - 1);
      if (prev == want) found = c - 1;
      else if (want > prev) return false;
      else hi = c - 2;
    }
  }
  // The entries compared above are already outside lo and hi. For key 50 in the example, mid = 3
  // holds 40, lo becomes 4 and the next step hits.
  while (found < 0 && lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    uint32_t id = idAt(mid);
    if (id == want) found = mid;
    else if (id < want) lo = mid + 1;
    else hi = mid - 1;
  }
  // Reached when the search ran out; misses settled beside the cursor have returned above without
  // a log entry.
  if (found < 0) {
    WriteErrorLog(100, 118, 810, "新闻标题显示时出错!");
    return false;
  }
  // Moved on a hit only, so a miss leaves the hint where it was.
  m_nNewsCursor = found;
  const ST_NewsTitle& title = g_pNewsTitles[found];
  // The order is the priority: flag 0x02 beats 0x04, and both beat the menu highlight.
  if (title.flags & 0x02) *color = m_crNews[2];
  else if (title.flags & 0x04) *color = m_crNews[3];
  else if (g_nNewsHighlightItem != 0 && g_pfnIsNewsTypeInMenuItem && g_pfnIsNewsTypeInMenuItem(title.type, g_nNewsHighlightItem))
    *color = m_crNews[1];
  else *color = m_crNews[0];
  if (logicalCol == 0) {
    char stamp[16];
    time_t t = title.time;
    struct tm local {};
    localtime_r(&t, &local);
    // The format gives 11 characters, such as "03-15 09:30", so it fits the buffer with its
    // terminator.
    size_t len = strftime(stamp, sizeof(stamp), "%m-%d %H:%M", &local);
    *text = CString(stamp, static_cast<int>(len));
  } else {
    *text = CString(title.title, static_cast<int>(strnlen(title.title, sizeof(title.title))));
  }
  return true;
}

// --- cells ---

BOOL CGridCell::Draw(CGridCtrl* grid, CDC* dc, int row, int col, CRect rect, BOOL bEraseBkgnd) {
  // Here col is a logical column, and rect.right and rect.bottom name the cell's last pixel rather
  // than the one after it.
  if (rect.IsRectEmpty()) return FALSE;
  const ST_GridRowAttr& attr = grid->GetRowAttr(row);
  const ST_GridColAttr& colAttr = grid->GetColAttr(col);
  const bool header = row < grid->GetFixedRowCount();
  const BYTE mode = grid->m_byDisplayMode;
  CString newsText;
  const char* text = m_strText;
  int len = m_strText.GetLength();
  COLORREF fore = grid->m_crText, back = grid->m_crBack;
  bool paint = bEraseBkgnd;
  bool drawText = true;
  if (mode == GDM_NEWS) {
    // A row without a title returns before anything is drawn and keeps the background OnDraw has
    // filled.
    if (!grid->NewsTextOf(row, col, &newsText, &fore)) return FALSE;
    text = newsText;
    len = newsText.GetLength();
    paint = true;
  } else if (mode == GDM_COLORLIST && col == 0 && !header) {
    // The row key itself is the colour to show, and the text takes its complement: key 0x0000FF,
    // red, gets 0xFFFF00, cyan.
    back = attr.key & 0xFFFFFF;
    fore = (attr.key ^ 0xFFFFFF) & 0xFFFFFF;
    paint = true;
  } else if (mode == GDM_QUOTE) {
    back = GetSchemeColor(SCHEME_BACKGROUND_KEY);
    if (header) {
      fore = GetSchemeColor(SCHEME_HEADER_TEXT);
      paint = true;
    } else if (colAttr.type == GCT_SIGNED) {
      fore = GetSchemeColor(SCHEME_LEVEL);
      // The sign is turned into a colour and dropped from the text: "+1.25" is drawn as "1.25" in
      // the rise colour. Text without a sign keeps the level colour.
      if (len > 0 && (text[0] == '+' || text[0] == '-')) {
        fore = GetSchemeColor(text[0] == '+' ? SCHEME_RISE : SCHEME_FALL);
        ++text;
        --len;
      }
    } else {
      fore = GetSchemeColor(col == 1 ? SCHEME_NAME_TEXT : SCHEME_LEVEL);
    }
  } else if (mode == GDM_COLORCODE) {
    if (header) {
      fore = grid->m_crText;
      back = grid->m_crFace;
    } else {
      back = grid->m_crWindow;
      if (colAttr.type == GCT_COLORCODE) {
        // The first byte of such a cell is a colour code and not text, so it is stepped over; an
        // empty cell has no code to read and draws no text.
        drawText = len > 0;
        if (len > 0) {
          fore = ColorCodeColor(static_cast<BYTE>(text[0]), grid->m_crText);
          ++text;
          --len;
        }
      }
    }
    paint = true;
  } else {
    // A row text colour of 0 stands for the default; other values are offsets from the scheme's
    // text base.
    fore = GetSchemeColor(attr.textColor ? SCHEME_GRID_TEXT_BASE + attr.textColor : SCHEME_GRID_ROW_TEXT);
    if (attr.backColor) {
      back = GetSchemeColor(SCHEME_GRID_BACK_BASE + attr.backColor);
    } else {
      back = grid->m_crBack;
      paint = true;
    }
  }
  // Runs after the mode's own colours, so the selection overrides them. Header rows and columns
  // before m_nHighlightFromCol keep their look.
  if ((attr.flags & GRF_SELECTED) && col >= grid->m_nHighlightFromCol && !header) {
    if (mode == GDM_QUOTE) {
      back = GetSchemeColor(SCHEME_GRID_FIXED_COLUMN);
    } else if (mode == GDM_COLORCODE) {
      // Takes 0x50 from the low byte, which is red: white 0xFFFFFF becomes 0xFFFFAF, a pale cyan.
      // The window colour needs at least 0x50 of red, or the subtraction borrows from green.
      back = back - 0x50;
    } else {
      back = GetSysColor(COLOR_HIGHLIGHT);
      fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    paint = true;
  }
  DCScope scope(dc);
  // FillSolidRect leaves out the right and bottom edge, so one is added to cover the cell's last
  // pixels.
  if (paint) dc->FillSolidRect(CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), back);
  dc->SetTextColor(fore);
  dc->SetBkMode(TRANSPARENT);
  if (((attr.flags & GRF_3D) || (colAttr.flags & GCF_3D)) && grid->m_nGridLines != 0) {
    CCellID focus = grid->GetFocusCell();
    // The focus cell holds a display column while col is logical, so it is converted before
    // comparing. The whole row and column through the focus cell are sunken, not just the cell.
    if (mode == GDM_ROWCOLOR && grid->m_bTrackFocusCell && focus.IsValid() &&
        (focus.row == row || grid->GetLogicalColumn(focus.col) == col)) {
      CRect edge = rect;
      dc->DrawEdge(&edge, BDR_SUNKENINNER, BF_RECT);
    } else {
      dc->Draw3dRect(&rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    }
    rect.DeflateRect(1, 1);
  }
  if (grid->m_font.IsCreated()) dc->SelectObject(&grid->m_font);
  rect.DeflateRect(grid->m_nMargin, grid->m_nMargin);
  // Turns the inclusive edges into exclusive ones for the text calls. A flat cell 80 wide with
  // margin 3 goes from 0..79 to 3..76 and then to 3..77, leaving 74 pixels.
  rect.right += 1;
  rect.bottom += 1;
  if (row == 0 && header && col == grid->m_nSortColumn) {
    // The arrow is a square box sized from the font and the cell height. With M 16 high, a rect 18
    // high, right edge 180 and margin 3, size is 12, the arrow spans 165 to 177, and the text then
    // ends at 162.
    int size = static_cast<int>(dc->GetTextExtent("M", 1).cy) - 4;
    size = std::min(size, static_cast<int>(rect.Height()) - 4);
    if (size > 0 && rect.Width() > size + grid->m_nMargin) {
      int right = rect.right - grid->m_nMargin;
      int left = right - size;
      int top = rect.top + (rect.Height() - size) / 2;
      int bottom = top + size;
      int mid = left + size / 2;
      CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      CPen* old = dc->SelectObject(&shadow);
      if (grid->m_bAscending) {
        dc->MoveTo(mid, top);
        dc->LineTo(left, bottom);
        // LineTo continues from the current position, so changing the pen between calls gives one
        // outline in two tones.
        dc->SelectObject(&light);
        dc->LineTo(right, bottom);
        dc->LineTo(mid, top);
      } else {
        dc->MoveTo(left, top);
        dc->LineTo(right, top);
        dc->SelectObject(&light);
        dc->LineTo(mid, bottom);
        dc->SelectObject(&shadow);
        dc->LineTo(left, top);
      }
      // The old pen goes back before shadow and light are destroyed at the end of this block.
      dc->SelectObject(old);
      rect.right = left - grid->m_nMargin;
    }
  }
  if (!drawText || rect.IsRectEmpty()) return TRUE;
  if (colAttr.type == GCT_CHECKBOX && !header) {
    // An empty cell shows no box at all; '1' as first character is checked and any other is
    // unchecked.
    if (len == 0) return TRUE;
    int side = std::min({kCheckBoxSize, static_cast<int>(rect.Width()), static_cast<int>(rect.Height())});
    // In a rect 40 by 20 the side is 13, and the box starts 13 pixels in and 3 down.
    CRect box(rect.left + (rect.Width() - side) / 2, rect.top + (rect.Height() - side) / 2, 0, 0);
    box.right = box.left + side;
    box.bottom = box.top + side;
    dc->DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (text[0] == '1' ? DFCS_CHECKED : 0));
    return TRUE;
  }
  dc->DrawText(text, len, &rect, colAttr.format);
  return TRUE;
}

// Uses the caller's DC, or borrows the grid's window DC and releases it on both return paths.
// Without text or a DC the answer is the cell's present size.
CSize CGridCell::GetTextExtent(CGridCtrl* grid, int row, int col, LPCSTR text, CDC* dc) {
  CDC* use = dc;
  CDC* own = nullptr;
  if (use == nullptr && grid->GetSafeHwnd() != 0) use = own = grid->GetDC();
  if (text == nullptr || text[0] == '\0' || use == nullptr) {
    if (own) grid->ReleaseDC(own);
    // Widths are kept by display column while col is logical, so the mapping is searched
    // backwards.
    int displayCol = -1;
    for (int c = 0; c < grid->GetColumnCount(); ++c) {
      if (grid->GetLogicalColumn(c) == col) displayCol = c;
    }
    return CSize(grid->GetColumnWidth(displayCol), grid->GetRowHeight(row));
  }
  CSize size;
  {
    // The block ends the scope before a borrowed DC is released below.
    DCScope scope(use);
    if (CFont* font = GetSchemeFont(kGridFontKey)) use->SelectObject(font);
    UINT format = grid->GetColAttr(col).format;
    if ((format & DT_SINGLELINE) || !(format & DT_WORDBREAK)) {
      size = use->GetTextExtent(text, static_cast<int>(std::strlen(text)));
    } else {
      int widest = 0;
      // Measures each line between newlines; an empty line counts as width 0, and the last one
      // ends at the terminator.
      for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        int n = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        widest = std::max(widest, static_cast<int>(use->GetTextExtent(line, n).cx));
        line += n + (end ? 1 : 0);
      }
      // One pixel wider than the longest line, so word breaking adds no lines and DrawText works
      // out the height.
      CRect calc(0, 0, widest + 1, 0);
      use->DrawText(text, static_cast<int>(std::strlen(text)), &calc, format | DT_CALCRECT);
      size = CSize(calc.Width(), calc.Height());
    }
  }
  if (own) grid->ReleaseDC(own);
  // Adds back the margin that Draw takes off on both sides.
  size.cx += 2 * grid->m_nMargin;
  size.cy += 2 * grid->m_nMargin;
  return size;
}

CSize CGridCell::GetCellExtent(CGridCtrl* grid, int row, int col, CDC* dc) {
  CSize size = GetTextExtent(grid, row, col, m_strText, dc);
  if ((grid->GetRowAttr(row).flags & GRF_3D) || (grid->GetColAttr(col).flags & GCF_3D)) {
    size.cx += 1;
    size.cy += 1;
  }
  return size;
}

// Flips the first character between '0' and '1' and keeps the rest; anything but '1' becomes '1'.
// The empty test must come first, as SetAt needs a character at 0.
void CGridCell::OnClick(CGridCtrl* grid, int row, int col) {
  if (row < grid->GetFixedRowCount() || grid->GetColAttr(col).type != GCT_CHECKBOX || m_strText.IsEmpty()) return;
  m_strText.SetAt(0, m_strText[0] == '1' ? '0' : '1');
  grid->RedrawCell(row, col);
}

// --- the grid ---

void CGridCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect clip;
  if (dc.GetClipBox(&clip) != SIMPLEREGION) return;
  // One memory bitmap of the clip box per paint, copied out at once, so nothing flickers.
  CDC memory;
  CBitmap bitmap;
  if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, clip.Width(), clip.Height())) {
    // Without a memory bitmap the grid is drawn straight to the window.
    OnDraw(&dc);
    return;
  }
  CBitmap* old = memory.SelectObject(&bitmap);
  // Lets OnDraw keep using client coordinates: with clip.left at 200, x = 200 lands in the
  // bitmap's first column.
  memory.SetWindowOrg(clip.left, clip.top);
  // A new bitmap has undefined content, and OnDraw may return without drawing while the whole box
  // is still copied out.
  memory.FillSolidRect(&clip, dc.GetBkColor());
  OnDraw(&memory);
  dc.BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &memory, clip.left, clip.top, SRCCOPY);
  // The bitmap must be out of the DC before it is destroyed.
  memory.SelectObject(old);
}

void CGridCtrl::OnDraw(CDC* pDC) {
  CRect clip;
  if (!m_bAllowDraw || pDC->GetClipBox(&clip) != SIMPLEREGION) return;
  CRect client = clip;
  if (m_hWnd != 0) GetClientRect(&client);
  const int fixedH = GetFixedRowHeight();
  const int fixedW = GetFixedColumnWidth();
  // The non-fixed rows and display columns in view, through a visitor: f(index, start, size).
  auto forRows = [&](bool fixed, auto f) {
    if (fixed) {
      int y = 0;
      for (int r = 0; r < m_nFixedRows; ++r) {
        int h = GetRowHeight(r);
        if (h > 0) f(r, y, h);
        y += h;
      }
      return;
    }
    // With a 20 pixel header, rows 20 high and a scroll position of 40, the rows start at -20, 0
    // and 20; the first two end at or above the header's edge and are skipped.
    int y = fixedH - m_nVScrollPos;
    for (int r = m_nFixedRows; r < GetRowCount() && y < client.bottom; ++r) {
      int h = GetRowHeight(r);
      if (h > 0 && y + h > fixedH) f(r, y, h);
      y += h;
    }
  };
  auto forCols = [&](bool fixed, auto f) {
    int x = fixed ? 0 : fixedW - m_nHScrollPos;
    int from = fixed ? 0 : m_nFixedCols, to = fixed ? m_nFixedCols : GetColumnCount();
    for (int c = from; c < to && x < client.right; ++c) {
      int w = GetColumnWidth(c);
      if (w > 0 && (fixed || x + w > fixedW)) f(c, x, w);
      x += w;
    }
  };
  // A dry run of the same visitors finds where the cells end. With nothing in view both stay at
  // the fixed edge, and the areas and lines based on them are empty.
  int lastBottom = fixedH, lastRight = fixedW;
  forRows(false, [&](int, int y, int h) { lastBottom = y + h; });
  forCols(false, [&](int, int x, int w) { lastRight = x + w; });

  if (m_byDisplayMode == GDM_ROWCOLOR) {
    auto fill = [&](CRect r, COLORREF color) {
      r &= clip;
      if (!r.IsRectEmpty()) pDC->FillSolidRect(&r, color);
    };
    fill(CRect(fixedW, fixedH, clip.right, clip.bottom), m_crBack);
    fill(CRect(0, lastBottom, fixedW, clip.bottom), m_crBack);
    fill(CRect(lastRight, 0, clip.right, fixedH), m_crBack);
    fill(CRect(0, 0, fixedW, fixedH), GetSchemeColor(SCHEME_GRID_CORNER));
    fill(CRect(0, fixedH, fixedW, lastBottom), GetSchemeColor(SCHEME_GRID_FIXED_COLUMN));
    // Starts one pixel inside the corner, so it has to follow the corner's fill.
    fill(CRect(fixedW - 1, 0, lastRight, fixedH), GetSchemeColor(SCHEME_GRID_FIXED_ROW));
  } else {
    pDC->FillSolidRect(&clip, m_crBack);
  }

  auto drawCell = [&](int r, int y, int h, int c, int x, int w) {
    CRect rect(x, y, x + w - 1, y + h - 1);
    if ((CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1) & clip).IsRectEmpty()) return;
    // The visitors count display columns, but cells are stored by logical column.
    int col = GetLogicalColumn(c);
    m_rows[static_cast<size_t>(r)][static_cast<size_t>(col)].Draw(this, pDC, r, col, rect, FALSE);
  };
  forRows(true, [&](int r, int y, int h) { forCols(true, [&](int c, int x, int w) { drawCell(r, y, h, c, x, w); }); });
  forRows(false, [&](int r, int y, int h) { forCols(true, [&](int c, int x, int w) { drawCell(r, y, h, c, x, w); }); });
  forRows(true, [&](int r, int y, int h) { forCols(false, [&](int c, int x, int w) { drawCell(r, y, h, c, x, w); }); });
  forRows(false, [&](int r, int y, int h) { forCols(false, [&](int c, int x, int w) { drawCell(r, y, h, c, x, w); }); });

  // The lines run on each cell's last pixel, which the cell's own fill covers, so they are drawn
  // after the cells.
  if (m_nGridLines != 0) {
    DCScope scope(pDC);
    CPen pen(PS_SOLID, 1, m_crGridLine);
    pDC->SelectObject(&pen);
    if (m_nGridLines & 2) {
      auto vertical = [&](int, int x, int w) {
        pDC->MoveTo(x + w - 1, fixedH);
        pDC->LineTo(x + w - 1, lastBottom);
      };
      forCols(true, vertical);
      forCols(false, vertical);
    }
    if (m_nGridLines & 1) {
      forRows(false, [&](int, int y, int h) {
        pDC->MoveTo(fixedW, y + h - 1);
        pDC->LineTo(lastRight, y + h - 1);
      });
    }
  }
}
