// The layout grid of CBasePageView: installing, sizing, chart layouts, the side panel, splitters.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/frame_settings.h"
#include "pages/base_page_view.h"
#include "pages/header_tables.h"
#include "platform/afx/bytes.h"
#include "platform/ui/dc.h"

namespace {

// Refuses a fill flag other than on the first or the last line, or on both of them.
bool FillFlagsValid(int count, const ST_LayoutLine* lines) {
  for (int i = 1; i + 1 < count; ++i)
    if (lines[i].flags & LAYOUT_FILL) return false;
  return !(count >= 2 && (lines[0].flags & LAYOUT_FILL) && (lines[count - 1].flags & LAYOUT_FILL));
}

// Percentage sizes, then the fill line takes what is left (not less than its minimum). Returns the
// fill line's index (-1 none) and its old size.
int SizeLines(CArray<ST_LayoutLine>& lines, int client, bool proportions, int* oldFillSize) {
  int fill = -1;
  int sum = 0;
  for (int i = 0; i < lines.GetSize(); ++i) {
    ST_LayoutLine& line = lines[i];
    if (line.flags & LAYOUT_PERCENT) {
      int size;
      // Only rows are sized with proportions on; a column's proportion is ignored. In a client 600
      // high, a share of 0.25 gives 150, while a row without a share and with 21 percent gets 126.
      if (proportions && line.proportion != 0) {
        size = static_cast<int>(static_cast<double>(line.proportion) * client);
      } else {
        int percent = line.flags & LAYOUT_PERCENT_MASK;
        if (percent > 100) percent = 0;
        size = static_cast<int>(static_cast<int64_t>(client) * percent / 100);
      }
      if (size >= line.min) line.size = size;
    }
    if (line.flags & LAYOUT_FILL) {
      fill = i;
    } else {
      sum += line.size;
    }
  }
  if (fill >= 0) {
    ST_LayoutLine& line = lines[fill];
    *oldFillSize = line.size;
    // With a client of 1000 and 300 in the other lines, the fill line gets 700. When its minimum
    // wins instead, the lines together exceed the client.
    line.size = std::max(client - sum, line.min);
  }
  return fill;
}

// The sum of the first count lines is the leading edge of line number count; one past the last
// line gives the far edge of the grid.
int SumSizes(const CArray<ST_LayoutLine>& lines, int count) {
  int sum = 0;
  for (int i = 0; i < count && i < lines.GetSize(); ++i) sum += lines[i].size;
  return sum;
}

bool Meets(const CRect& a, const RECT* clip) {
  if (clip == nullptr) return !a.IsRectEmpty();
  CRect overlap;
  return overlap.IntersectRect(&a, clip);
}

}  // namespace

void CBasePageView::FreeLayout() {
  m_layoutCols.RemoveAll();
  m_layoutRows.RemoveAll();
  m_layoutCells.RemoveAll();
}

// Everything is checked before the present grid is touched, so a refused layout leaves the old one
// in place. Zero columns or rows clear the grid and count as success. The arrays are copied after
// FreeLayout, so they must not point into the view's own lines or cells.
BOOL CBasePageView::SetupLayout(int cols, int rows, const ST_LayoutLine* colLines, const ST_LayoutLine* rowLines,
                                const ST_LayoutCell* cells) {
  if (cols < 0 || rows < 0) return FALSE;
  if (cols == 0 || rows == 0) {
    FreeLayout();
    return TRUE;
  }
  if (!FillFlagsValid(cols, colLines) || !FillFlagsValid(rows, rowLines)) return FALSE;
  // A cell must lie inside the grid with its spans, or the sizes read past the lines; the cells
  // are read only until their areas fill the grid, and refused once they pass it.
  const int64_t area = static_cast<int64_t>(cols) * rows;
  int64_t covered = 0;
  int count = 0;
  // The cell count follows from the areas: a grid of 2 columns and 3 rows is full at 6, for
  // instance after one cell 1 wide and 3 high and three single cells. Each accepted cell adds at
  // least 1, so the loop ends.
  while (covered < area) {
    const ST_LayoutCell& c = cells[count++];
    if (c.col < 0 || c.row < 0 || c.colSpan < 1 || c.rowSpan < 1 || c.colSpan > cols - c.col ||
        c.rowSpan > rows - c.row)
      return FALSE;
    covered += static_cast<int64_t>(c.colSpan) * c.rowSpan;
  }
  if (covered != area) return FALSE;
  FreeLayout();
  m_layoutCols.SetSize(cols);
  std::memcpy(m_layoutCols.GetData(), colLines, sizeof(ST_LayoutLine) * static_cast<size_t>(cols));
  m_layoutRows.SetSize(rows);
  std::memcpy(m_layoutRows.GetData(), rowLines, sizeof(ST_LayoutLine) * static_cast<size_t>(rows));
  m_layoutCells.SetSize(count);
  std::memcpy(m_layoutCells.GetData(), cells, sizeof(ST_LayoutCell) * static_cast<size_t>(count));
  RecalcLayout();
  return TRUE;
}

void CBasePageView::RecalcLayout() {
  CRect client;
  GetLogicalClientRect(&client);
  if (client.IsRectEmpty()) return;
  int oldCol = 0, oldRow = 0;
  int fillCol = SizeLines(m_layoutCols, client.Width(), false, &oldCol);
  int fillRow = SizeLines(m_layoutRows, client.Height(), true, &oldRow);
  if (!LayoutPanes()) {
    if (fillCol >= 0) m_layoutCols[fillCol].size = oldCol;
    if (fillRow >= 0) m_layoutRows[fillRow].size = oldRow;
  }
  m_rects.RemoveAll();
}

// Builds the chart grid: charts stacked in column 0, the side panel in column 1. A row count out
// of range leaves the present grid alone. There is one cell more than there are rows, and
// AddLayoutRows and SplitRowsEvenly recognise a chart layout by that.
void CBasePageView::SetupChartLayout(int rows, BOOL mayShowPanel) {
  if (rows < 1 || rows > LAYOUT_MAX_CHART_ROWS) return;
  FreeLayout();
  m_layoutCols.SetSize(2);
  m_layoutRows.SetSize(rows);
  m_layoutCells.SetSize(rows + 1);
  for (int i = 0; i <= rows; ++i) m_layoutCells[i] = ST_LayoutCell{0, LAYOUT_CELL, 0, 0, 1, 1};
  m_layoutCols[0].flags = LAYOUT_FILL;
  m_layoutCols[1].min = 0;
  // The panel's width must be settled before RecalcLayout, because the fill column takes what the
  // panel leaves.
  ApplySidePanelState(&m_layoutCols[1], mayShowPanel);
  SplitRowsEvenly(TRUE);
  RecalcLayout();
  NotifySidePanelPane();
}

// A negative n takes rows off the end. From 3 rows and 4 cells, n = 2 gives 5 rows and 6 cells, n
// = -2 gives 1 row and 2 cells. Saved proportions are dropped and the height is divided anew.
BOOL CBasePageView::AddLayoutRows(int n) {
  int oldRows = m_layoutRows.GetSize();
  if (m_layoutCols.GetSize() != 2 || m_layoutCells.GetSize() != oldRows + 1) return FALSE;
  int rows = oldRows + n;
  if (rows < 1 || rows > LAYOUT_MAX_CHART_ROWS) return FALSE;
  m_layoutRows.SetSize(rows);
  m_layoutCells.SetSize(rows + 1);
  for (int i = oldRows; i < rows; ++i) m_layoutRows[i] = ST_LayoutLine{};
  for (int i = oldRows + 1; i <= rows; ++i) m_layoutCells[i] = ST_LayoutCell{0, LAYOUT_CELL, 0, 0, 1, 1};
  SplitRowsEvenly(FALSE);
  RecalcLayout();
  return TRUE;
}

float CBasePageView::SavedRowProportion(int row) const {
  if (m_pSavedRowProps == nullptr || row >= m_nSavedRowProps) return 0;
  // The floats start one byte into the block, so they may be unaligned and are read through
  // LoadLE.
  float p = LoadLE<float>(m_pSavedRowProps + 1 + sizeof(float) * static_cast<size_t>(row));
  // The block comes from a file: only a share of the height is one.
  return std::isfinite(p) && p > 0 && p <= 1 ? p : 0;
}

BOOL CBasePageView::SplitRowsEvenly(BOOL useSaved) {
  int rows = m_layoutRows.GetSize();
  // At least 2 cells, and one more cell than rows, also means that row 0 exists for the writes
  // below.
  if (m_layoutCells.GetSize() < 2 || m_layoutCols.GetSize() != 2 || m_layoutCells.GetSize() != rows + 1)
    return FALSE;
  m_layoutRows[0].flags = LAYOUT_FILL;
  m_layoutRows[0].proportion = 0;
  // Row 0 counts as 2.65 shares, each other row as one. With 3 rows, 100 / 4.65 is cut to 21, so
  // rows 1 and 2 get 21 percent each and row 0, the fill line, about 58.
  int percent = static_cast<int>(100 / (rows - 1 + 2.65));
  for (int i = 1; i < rows; ++i) {
    m_layoutRows[i].flags = LAYOUT_PERCENT | percent;
    m_layoutRows[i].proportion = useSaved ? SavedRowProportion(i) : 0;
  }
  const int chart = LAYOUT_CELL | LAYOUT_CHART_CELL;
  m_layoutCells[0] = ST_LayoutCell{0, chart, 0, 0, 1, 1};
  // Cell 1 is the side panel over the full height, which is why the chart of row i from 1 on lies
  // in cell i + 1.
  m_layoutCells[1] = ST_LayoutCell{0, chart, 1, 0, 1, rows};
  for (int i = 1; i < rows; ++i) m_layoutCells[i + 1] = ST_LayoutCell{0, chart, 0, i, 1, 1};
  return TRUE;
}

// An undecided panel shows from a client width of LAYOUT_PANEL_MIN_CLIENT, one already SHOWN at
// any width. The outcome is written back to m_nSidePanelState, so the width decides only once:
// undecided at 599 becomes HIDDEN, and a later call at 900 keeps it hidden.
void CBasePageView::ApplySidePanelState(ST_LayoutLine* panelColumn, BOOL mayShow) {
  CRect client;
  GetLogicalClientRect(&client);
  if (mayShow && g_bySidePanelMode != 0 && m_nSidePanelState != SIDE_PANEL_HIDDEN &&
      (m_nSidePanelState == SIDE_PANEL_SHOWN || client.Width() >= LAYOUT_PANEL_MIN_CLIENT)) {
    panelColumn->size = m_nSavedPanelWidth;
    m_nSidePanelState = SIDE_PANEL_SHOWN;
    return;
  }
  // A width of 0 is not saved, or the panel would have no width to come back with.
  if (panelColumn->size > 0) m_nSavedPanelWidth = panelColumn->size;
  panelColumn->size = 0;
  m_nSidePanelState = SIDE_PANEL_HIDDEN;
}

// Hiding gives the panel's whole width to column 0; showing takes the saved width back, as far as
// the minimum of column 0 allows in MoveSplitter. The state is set before NotifySidePanelPane
// reads it.
void CBasePageView::OnToggleSidePanel() {
  if (m_layoutCols.GetSize() != 2) return;
  int width = m_layoutCols[1].size;
  if (width > 0) {
    m_nSavedPanelWidth = width;
    m_nSidePanelState = SIDE_PANEL_HIDDEN;
    MoveSplitter(1, width);
  } else {
    m_nSidePanelState = SIDE_PANEL_SHOWN;
    MoveSplitter(1, -m_nSavedPanelWidth);
  }
  NotifySidePanelPane();
}

void CBasePageView::NotifySidePanelPane() {
  for (CDrawObj* pane : m_panes) {
    if (pane->m_byKind != PANE_KIND_QUOTE_STRIP) continue;
    if (auto* strip = dynamic_cast<CQuoteStripTable*>(pane)) strip->SetShown(m_nSidePanelState == SIDE_PANEL_HIDDEN, this);
    return;
  }
}

// Spans are half-open: a cell at column 1 with colSpan 2 covers columns 1 and 2. The pointer goes
// into m_layoutCells and does not outlive a new layout.
ST_LayoutCell* CBasePageView::FindLayoutCell(int col, int row) {
  for (int i = 0; i < m_layoutCells.GetSize(); ++i) {
    ST_LayoutCell& c = m_layoutCells[i];
    if (c.col <= col && col < c.col + c.colSpan && c.row <= row && row < c.row + c.rowSpan) return &c;
  }
  return nullptr;
}

CPoint CBasePageView::GetLayoutOrigin(int col, int row) const {
  return CPoint(SumSizes(m_layoutCols, col), SumSizes(m_layoutRows, row));
}

void CBasePageView::GetLayoutCellRect(int col, int row, RECT* out) {
  const ST_LayoutCell* c = FindLayoutCell(col, row);
  if (c == nullptr) {
    *out = CRect();
    return;
  }
  *out = CRect(GetLayoutOrigin(c->col, c->row), GetLayoutOrigin(c->col + c->colSpan, c->row + c->rowSpan));
}

// The splitter covers the first unbroken run of rows in which a cell begins at column i; a cell
// that runs across the edge ends the run. An edge at x = 300 gives a rectangle from 298 to 302.
CRect CBasePageView::GetColumnSplitterRect(int i) {
  int x = SumSizes(m_layoutCols, i);
  int first = -1, last = -1;
  for (int row = 0; row < m_layoutRows.GetSize(); ++row) {
    const ST_LayoutCell* c = FindLayoutCell(i, row);
    bool starts = c != nullptr && c->col == i;
    if (starts) {
      if (first < 0) first = row;
      last = row;
    } else if (first >= 0) {
      break;
    }
  }
  if (first < 0) return CRect();
  return CRect(x - LAYOUT_SPLITTER_HALF, GetLayoutOrigin(0, first).y, x + LAYOUT_SPLITTER_HALF,
               GetLayoutOrigin(0, last + 1).y);
}

CRect CBasePageView::GetRowSplitterRect(int j) {
  int y = SumSizes(m_layoutRows, j);
  int first = -1, last = -1;
  for (int col = 0; col < m_layoutCols.GetSize(); ++col) {
    const ST_LayoutCell* c = FindLayoutCell(col, j);
    bool starts = c != nullptr && c->row == j;
    if (starts) {
      if (first < 0) first = col;
      last = col;
    } else if (first >= 0) {
      break;
    }
  }
  if (first < 0) return CRect();
  return CRect(GetLayoutOrigin(first, 0).x, y - LAYOUT_SPLITTER_HALF, GetLayoutOrigin(last + 1, 0).x,
               y + LAYOUT_SPLITTER_HALF);
}

// Columns are tried first, so a column splitter wins where two cross. Row 2 is returned as 1002; 0
// means no hit and leaves m_rcSplitter as it was. LAYOUT_SPLITTER is not tested, so the rows of
// chart layouts can be hit although DrawSplitters passes over them.
int CBasePageView::SplitterHitTest(POINT logical) {
  for (int i = 1; i < m_layoutCols.GetSize(); ++i) {
    CRect r = GetColumnSplitterRect(i);
    if (r.PtInRect(logical)) {
      m_rcSplitter = r;
      return i;
    }
  }
  for (int j = 1; j < m_layoutRows.GetSize(); ++j) {
    CRect r = GetRowSplitterRect(j);
    if (r.PtInRect(logical)) {
      m_rcSplitter = r;
      return LAYOUT_ROW_SPLITTER_BASE + j;
    }
  }
  return 0;
}

void CBasePageView::InvalidateSplitters() {
  for (int i = 1; i < m_layoutCols.GetSize(); ++i) {
    if (!(m_layoutCols[i].flags & LAYOUT_SPLITTER)) continue;
    CRect r = GetColumnSplitterRect(i);
    LogicalToDeviceRect(&r);
    InvalidateRect(&r, FALSE);
  }
  for (int j = 1; j < m_layoutRows.GetSize(); ++j) {
    if (!(m_layoutRows[j].flags & LAYOUT_SPLITTER)) continue;
    CRect r = GetRowSplitterRect(j);
    LogicalToDeviceRect(&r);
    InvalidateRect(&r, FALSE);
  }
}

// Moves the edge between lines i - 1 and i. What one line gains the other loses, so the rest of
// the grid keeps its place.
void CBasePageView::MoveSplitter(int splitter, int delta) {
  CArray<ST_LayoutLine>* lines;
  int i;
  if (splitter >= 1 && splitter < m_layoutCols.GetSize()) {
    lines = &m_layoutCols;
    i = splitter;
  } else if (splitter > LAYOUT_ROW_SPLITTER_BASE && splitter - LAYOUT_ROW_SPLITTER_BASE < m_layoutRows.GetSize()) {
    lines = &m_layoutRows;
    i = splitter - LAYOUT_ROW_SPLITTER_BASE;
  } else {
    return;
  }
  const ST_LayoutLine before = (*lines)[i - 1];
  const ST_LayoutLine after = (*lines)[i];
  // A move that goes too far is cut short: from size 100 with a minimum of 80, a delta of -50
  // becomes -20. If the other line is still under its own minimum after that, the move is refused.
  if (before.size + delta < before.min) {
    delta = before.min - before.size;
  } else if (after.size - delta < after.min) {
    delta = after.size - after.min;
  }
  int newBefore = before.size + delta;
  int newAfter = after.size - delta;
  if (newBefore < before.min || newAfter < after.min) return;
  // Called before and after the sizes change, so that both the old and the new places are
  // repainted.
  InvalidateSplitters();
  (*lines)[i - 1].size = newBefore;
  (*lines)[i].size = newAfter;
  // A page may re-lay its grid while it places the panes: restore only lines that are still there.
  if (!LayoutPanes() && i < lines->GetSize()) {
    (*lines)[i - 1].size = before.size;
    (*lines)[i].size = after.size;
  }
  InvalidateSplitters();
}

HCURSOR CBasePageView::GetSplitterCursor(int splitter) const {
  if (splitter >= 1 && splitter < m_layoutCols.GetSize()) return ::LoadCursor(nullptr, IDC_SIZEWE);
  if (splitter > LAYOUT_ROW_SPLITTER_BASE && splitter - LAYOUT_ROW_SPLITTER_BASE < m_layoutRows.GetSize())
    return ::LoadCursor(nullptr, IDC_SIZENS);
  return ::LoadCursor(nullptr, IDC_ARROW);
}

void CBasePageView::DrawSplitters(CDC* pDC, const RECT* clip) {
  for (int i = 1; i < m_layoutCols.GetSize(); ++i) {
    if (!(m_layoutCols[i].flags & LAYOUT_SPLITTER)) continue;
    CRect r = GetColumnSplitterRect(i);
    // DrawFocusRect XORs its frame, so drawing it twice over the same pixels removes it.
    if (Meets(r, clip)) pDC->DrawFocusRect(&r);
  }
  for (int j = 1; j < m_layoutRows.GetSize(); ++j) {
    if (!(m_layoutRows[j].flags & LAYOUT_SPLITTER)) continue;
    CRect r = GetRowSplitterRect(j);
    if (Meets(r, clip)) pDC->DrawFocusRect(&r);
  }
}
