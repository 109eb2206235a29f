// CBasePageView's mouse: selecting panes by click or rubber band, moving and resizing them, dragging
// layout splitters with their feedback, pressing and dragging a list table's header, dragging a
// report row, the left and right drags over a chart, hover tips and the hint popup, double clicks and the
// header's context menu, the chart drawing tools and the grabbing of chart drawings; the page's own
// context menu is in context_menus.cpp.
#include <algorithm>
#include <cstdlib>

#include "core/message_windows.h"

#include "pages/base_page_view.h"
#include "pages/draw_obj.h"
#include "pages/draw_table.h"
#include "pages/page_commands.h"
#include "platform/ui/menu.h"
#include "platform/ui/wm.h"
#include "res/resource.h"

// Header column under the last press, with HIT_HEADER stripped. The release compares it with the
// column under the cursor: the same one opens the header menu, another one is a column drag.
int g_nPressedColumn = -1;
// Row taken from the pressed cell, cell / m_nCols: cell 12 of a 4-column table is row 3. It has
// meaning only while the state is MOUSE_ROW_DRAG.
int g_nDragRow = -1;
BOOL g_bHideDrawings = FALSE;
// The chart that got the latest tool press. Moves and the release are passed on only while the
// cursor is over this same pane.
CDrawObj* g_pToolPane = nullptr;
int g_nDrawingHandle = -1;
int g_nDrawingIndex = -1;
// Device point where a drawing was grabbed; a release at exactly this point is a plain click and
// does not end a drag.
CPoint g_ptDrawingDown;

namespace {

constexpr int kHitHandles = 33;    // handles, and a table selects the cell it hits
constexpr int kHitPlain = 1;
constexpr int kHitDoubleClick = 0x81;
constexpr int kHitMenu = 32;
// Largest hit that still names a cell. Cell hits are one-based, so it stands for index 0xFFFFE.
constexpr int kCellHitLast = 0xFFFFF;

// True for the header flag with a column number in the low 16 bits. One further bit set makes it
// something else than a plain header hit.
bool IsHeaderHit(int hit) { return (hit & HIT_HEADER) != 0 && (hit & ~(HIT_HEADER | 0xFFFF)) == 0; }

// The cell index of a table hit, -1 for no cell.
int CellOfHit(int hit) {
  // An order price hit carries the cell index as it is, while a plain hit is one-based: hit 5 is
  // cell 4, and hit 0 gives -1.
  if (hit & HIT_ORDER_PRICE) return hit & ~HIT_ORDER_PRICE;
  return hit >= 1 && hit <= kCellHitLast ? hit - 1 : -1;
}

CHintPopup* ShownHintPopup() {
  CHintPopup* popup = g_pageViewHooks.hintPopup != nullptr ? g_pageViewHooks.hintPopup() : nullptr;
  return popup != nullptr && popup->m_bShown ? popup : nullptr;
}

bool IsChartPage(const CObject* view) {
  return IsKindOfName(view, "CTechAnalisysPageView") || IsKindOfName(view, "CQhTechCompView");
}

// The handle value meaning that the drawing is grabbed as a whole, not by one of its points. It
// selects the four-way cursor and MOUSE_DRAWING.
constexpr int kWholeDrawing = 8888;
// These bits are or'ed into the mouse flags to tell the receiver the phase; a press is passed with
// the plain flags.
constexpr int kToolMove = 0x0400;
constexpr int kToolUp = 0x0002;
constexpr int kEditNote = 0x0200;

CDrawObj* ToolObjectAt(CBasePageView* view, CPoint logical) {
  return g_pagePaneHooks.chartPaneAt != nullptr ? g_pagePaneHooks.chartPaneAt(view, logical) : nullptr;
}

HCURSOR ToolCursor(int tool) {
  return ::LoadCursor(AfxGetResourceHandle(), tool == static_cast<int>(ID_DRAW_TOOL_LAST) ? IDC_DRAW_ERASE_ALL : IDC_DRAW_TOOL);
}

HCURSOR DrawingCursor(int handle) {
  return handle == kWholeDrawing ? ::LoadCursor(nullptr, IDC_SIZEALL) : ::LoadCursor(AfxGetResourceHandle(), IDC_POINT_HAND);
}

// Adds the horizontal and vertical distance, so (100,100) to (103,104) counts as 7. The sum must
// exceed INTERVAL_DRAG_MIN; an equal one is still a click.
bool IsIntervalDrag(CPoint from, CPoint to) { return std::abs(to.x - from.x) + std::abs(to.y - from.y) > INTERVAL_DRAG_MIN; }

}  // namespace

// A null pane without add just clears the selection. A pane already in the list is not pushed
// again, so Select keeps entries unique, which Deselect relies on when it erases a single match.
void CBasePageView::Select(CDrawObj* pane, BOOL add) {
  if (!add) {
    // Runs before the clear, while m_selection still holds the panes that are about to lose their
    // selection.
    OnUpdate(nullptr, 2, nullptr);
    m_selection.clear();
  }
  if (pane != nullptr && !IsSelected(pane)) {
    m_selection.push_back(pane);
    InvalObj(pane);
  }
}

void CBasePageView::Deselect(CDrawObj* pane, BOOL invalidate) {
  auto it = std::find(m_selection.begin(), m_selection.end(), pane);
  if (it == m_selection.end()) return;
  m_selection.erase(it);
  if (invalidate) InvalObj(pane);
}

// Takes a device rectangle with its corners in whatever order the drag left them, and normalizes
// it after the conversion. A pane is picked by Intersects.
void CBasePageView::SelectWithinRect(const RECT& device, BOOL add) {
  if (!add) Select(nullptr, FALSE);
  CRect logical = device;
  DeviceToLogicalRect(&logical);
  logical.NormalizeRect();
  for (CDrawObj* pane : m_panes)
    if (pane->Intersects(&logical)) Select(pane, TRUE);
}

// DrawFocusRect inverts pixels, so drawing the same rectangle twice removes it. Callers pair each
// drawing with an erasing call for the same point, and m_ptDown, m_nHit and m_rcSplitter must not
// change between the two.
void CBasePageView::DrawDragFeedback(int state, CPoint to) {
  CClientDC dc(this);
  if (state == MOUSE_RUBBER_BAND) {
    CRect band(m_ptDown, to);
    band.NormalizeRect();
    if (!band.IsRectEmpty()) dc.DrawFocusRect(&band);
    return;
  }
  CRect bar = m_rcSplitter;
  LogicalToDeviceRect(&bar);
  // Hits from 1000 up are row splitters and slide vertically, lower ones horizontally. A row
  // splitter pressed at y 200 and dragged to 230 is drawn 30 pixels lower.
  if (m_nHit >= 1000) bar.OffsetRect(0, to.y - m_ptDown.y);
  else bar.OffsetRect(to.x - m_ptDown.x, 0);
  dc.DrawFocusRect(&bar);
}

BOOL CBasePageView::IsSelected(CDrawObj* pane) const {
  return std::find(m_selection.begin(), m_selection.end(), pane) != m_selection.end();
}

// Tries the possible targets in a fixed order: hint popup, splitter, parts of the one selected
// pane, drawing tool, existing drawing, chart or pane, empty page. The match leaves its kind in
// m_nMouseState, which OnMouseMove and OnLButtonUp then act on.
void CBasePageView::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_bActive) return;
  CPoint q = point;
  DeviceToLogicalPoint(&q);
  // Taken before the early returns, because OnLButtonUp ignores a release without capture and is
  // also what gives the capture back.
  SetCapture();
  // The device points anchor the feedback rectangles; the logical one is the base for the step by
  // which panes are moved.
  m_ptDown = m_ptLast = point;
  m_ptLastLog = q;
  m_nDownFlags = static_cast<int>(nFlags);
  m_nMouseState = MOUSE_IDLE;
  if (ShownHintPopup() != nullptr) return;
  if (m_nDrawTool == 0) {
    m_nHit = SplitterHitTest(q);
    if (m_nHit != 0) {
      m_nMouseState = MOUSE_SPLITTER;
      // Draws the bar at its resting place, so that the first move has something to erase.
      DrawDragFeedback(MOUSE_SPLITTER, point);
      return;
    }
  }
  CDrawObj* pane = ObjectAt(q);
  // Handles, headers and cells react only when the pane was already the sole selection; the press
  // that selects a pane does not reach them here.
  if (pane != nullptr && m_selection.size() == 1 && m_selection[0] == pane) {
    const int hit = pane->HitTest(q.x, q.y, this, kHitHandles);
    m_nHit = hit;
    if (pane->m_bListTable) {
      if (IsHeaderHit(hit)) {
        m_nMouseState = MOUSE_HEADER;
        g_nPressedColumn = hit & ~HIT_HEADER;
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
        return;
      }
      const int cell = CellOfHit(hit);
      auto* table = dynamic_cast<CDrawTable*>(pane);
      // Only a cell in the first column starts a row drag, and only on a report page: with 4
      // columns, cell 12 does (12 % 4 is 0) and cell 13 does not.
      if (cell >= 0 && table != nullptr && table->m_nCols > 0 && cell % table->m_nCols == 0 &&
          IsKindOfName(this, "CReportPageView")) {
        m_nMouseState = MOUSE_ROW_DRAG;
        g_nDragRow = cell / table->m_nCols;
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
        return;
      }
      // Another cell leaves the state idle, so dragging from it does not move the table.
      if (cell >= 0) return;
    }
    if (hit != 0) m_nMouseState = MOUSE_RESIZE_PANE;
  } else if (pane != nullptr && m_selection.size() == 1) {
    // Called while the old pane is still the selection; the switch to the new one comes further
    // down.
    OnPanelClick(m_selection[0], pane);
  }
  // Drops the drawing of an earlier press before looking for a new one, so a later move cannot
  // drag it.
  g_pSelectedDrawing = nullptr;
  CDrawObj* chart = ToolObjectAt(this, q);
  if (chart != nullptr && m_nDrawTool != 0) {
    g_pToolPane = chart;
    // A tool that does not take the press lets it go on as an ordinary press on the pane.
    if (chart->OnToolMouse(q.x, q.y, this, static_cast<int>(nFlags))) return;
  }
  if (chart != nullptr && m_nDrawTool == 0 && g_pagePaneHooks.hitTestDrawing != nullptr &&
      g_pagePaneHooks.selectDrawing != nullptr) {
    int handle = -1;
    const int i = g_pagePaneHooks.hitTestDrawing(chart, q, &handle);
    if (i != -1 && handle != -1) {
      const int rc = g_pagePaneHooks.selectDrawing(chart, q, i, handle, this);
      // A negative answer ends the press with no drawing grabbed and the state idle.
      if (rc < 0) return;
      g_pSelectedDrawing = chart;
      g_nDrawingHandle = handle;
      // A single point is dragged only when the hook answers 1 and the handle is not the whole
      // drawing; other combinations drag the drawing itself.
      m_nMouseState = rc == 1 && handle != kWholeDrawing ? MOUSE_DRAWING_HANDLE : MOUSE_DRAWING;
      ::SetCursor(DrawingCursor(handle));
      g_nDrawingIndex = i;
      g_ptDrawingDown = point;
      return;
    }
    // With no usable hit the hook is still called, with -1 for both the drawing and the handle.
    g_pagePaneHooks.selectDrawing(chart, q, -1, -1, this);
  }
  // Selecting and moving can happen in one press: an unselected pane is selected here and follows
  // the next moves. Shift adds it to the selection instead of replacing it.
  if (m_nMouseState == MOUSE_IDLE && pane != nullptr) {
    m_nMouseState = MOUSE_MOVE_PANES;
    if (!IsSelected(pane)) Select(pane, (nFlags & MK_SHIFT) != 0);
    if (pane->HitTest(q.x, q.y, this, kHitPlain) != 0 && !pane->m_bListTable) m_nMouseState = MOUSE_RESIZE_PANE;
  }
  // A press on a chart starts a drag that may become an interval; the chart keeps its place.
  if (chart != nullptr && m_nDrawTool == 0) {
    m_ptDown = m_ptLast = point;
    // Replaces a move or resize state set above; the selection made there stays.
    m_nMouseState = MOUSE_CHART_DRAG;
    return;
  }
  if (m_nMouseState != MOUSE_IDLE) return;
  // With Shift held the old selection is kept and the band adds to it. No band is drawn yet, as
  // one from a point to itself is empty.
  if (!(nFlags & MK_SHIFT)) Select(nullptr, FALSE);
  m_nMouseState = MOUSE_RUBBER_BAND;
}

void CBasePageView::OnLButtonUp(UINT nFlags, CPoint point) {
  // Without the capture the drag is not this page's to finish, so the release is dropped and the
  // state left as it is.
  if (CWnd::GetCapture() != this) return;
  CPoint q = point;
  DeviceToLogicalPoint(&q);
  // The state is copied and reset first, so hooks, the header menu and row moves below already see
  // an idle page.
  const int state = m_nMouseState;
  m_nMouseState = MOUSE_IDLE;
  if (state == MOUSE_CHART_DRAG) {
    // Removes the band drawn by the last move; it must be m_ptLast, not the release point, or a
    // stray frame would remain.
    DrawDragFeedback(MOUSE_RUBBER_BAND, m_ptLast);
    ::ReleaseCapture();
    if (IsIntervalDrag(m_ptDown, point) && IsChartPage(this) && g_pagePaneHooks.intervalStat != nullptr)
      g_pagePaneHooks.intervalStat(this, m_ptDown, point, TRUE);
    return;
  }
  if (m_nDrawTool != 0) {
    CDrawObj* chart = ToolObjectAt(this, q);
    // A release over another pane than the pressed one is not passed to the tool.
    if (chart != nullptr && chart == g_pToolPane) chart->OnToolMouse(q.x, q.y, this, static_cast<int>(nFlags) | kToolUp);
    // The tool's next point comes with the next click: the capture stays for it.
    if (m_nDrawTool != 0 && m_bToolBusy != 0) return;
  }
  if (state == MOUSE_DRAWING || state == MOUSE_DRAWING_HANDLE) {
    auto* chart = dynamic_cast<CDrawObj*>(g_pSelectedDrawing);
    if (chart != nullptr && point != g_ptDrawingDown && g_pagePaneHooks.endDragDrawing != nullptr)
      g_pagePaneHooks.endDragDrawing(chart, this, static_cast<int>(nFlags) | kToolUp);
  } else if (state == MOUSE_RUBBER_BAND) {
    DrawDragFeedback(MOUSE_RUBBER_BAND, m_ptLast);
    // Adds in either case: a press without Shift has already emptied the selection.
    SelectWithinRect(CRect(m_ptDown, m_ptLast), TRUE);
  } else if (state == MOUSE_SPLITTER) {
    DrawDragFeedback(MOUSE_SPLITTER, m_ptLast);
    const bool rowSplitter = m_nHit >= 1000;
    // m_nHit is still the splitter of the press, because OnMouseMove returns before its own hit
    // tests during a splitter drag.
    MoveSplitter(m_nHit, rowSplitter ? point.y - m_ptDown.y : point.x - m_ptDown.x);
  } else if ((state == MOUSE_HEADER || state == MOUSE_ROW_DRAG) && m_selection.size() == 1) {
    CDrawObj* pane = m_selection[0];
    const int hit = pane->HitTest(q.x, q.y, this, kHitPlain);
    if (state == MOUSE_HEADER && IsHeaderHit(hit)) {
      const int column = hit & ~HIT_HEADER;
      // Released where it was pressed. The capture is given back before the menu, which handles
      // the mouse itself while open.
      if (column == g_nPressedColumn) {
        m_ptMenu = q;
        ::ReleaseCapture();
        ShowHeaderMenu(point);
        return;
      }
      // Column 0 is fixed: it can be neither dragged nor dropped on. A press on 3 released on 1
      // passes (3, 1).
      if (column != 0 && g_nPressedColumn != 0) pane->OnHeaderDrag(g_nPressedColumn, column, this);
    }
    auto* table = dynamic_cast<CDrawTable*>(pane);
    const int cell = CellOfHit(hit);
    // The drop may be on a cell in whatever column: with 4 columns, cell 14 is row 3. A drop
    // outside the cells moves nothing.
    if (state == MOUSE_ROW_DRAG && cell >= 0 && table != nullptr && table->m_nCols > 0)
      MoveRow(g_nDragRow, cell / table->m_nCols);
  }
  ::ReleaseCapture();
}

void CBasePageView::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bActive) return;
  const bool captured = CWnd::GetCapture() == this;
  if (captured) {
    if (m_nMouseState == MOUSE_RUBBER_BAND || m_nMouseState == MOUSE_SPLITTER) {
      // Erases at the old point, draws at the new one, then records it; the next erase depends on
      // m_ptLast being the point last drawn.
      DrawDragFeedback(m_nMouseState, m_ptLast);
      DrawDragFeedback(m_nMouseState, point);
      m_ptLast = point;
      return;
    }
    if (m_nMouseState == MOUSE_HEADER || m_nMouseState == MOUSE_ROW_DRAG) return;
  }
  CPoint q = point;
  DeviceToLogicalPoint(&q);
  if (m_selection.size() == 1 && m_selection[0]->m_bHoverHit && ObjectAt(q) == m_selection[0])
    m_nHit = m_selection[0]->HitTest(q.x, q.y, this, kHitPlain);
  // Tested outside the captured branch, since OnRButtonDown starts its drag without taking the
  // capture.
  if (m_nMouseState == MOUSE_CHART_DRAG || m_nMouseState == MOUSE_RIGHT_DRAG) {
    DrawDragFeedback(MOUSE_RUBBER_BAND, m_ptLast);
    DrawDragFeedback(MOUSE_RUBBER_BAND, point);
    m_ptLast = point;
    return;
  }
  CDrawObj* chart = ToolObjectAt(this, q);
  // An active tool consumes the move whether or not a button is held, so no hover tip, pane move
  // or splitter cursor follows.
  if (m_nDrawTool != 0) {
    if (m_bToolBusy == 0) ::SetCursor(ToolCursor(m_nDrawTool));
    if (chart != nullptr && chart == g_pToolPane) {
      ::SetCursor(ToolCursor(m_nDrawTool));
      chart->OnToolMouse(q.x, q.y, this, static_cast<int>(nFlags) | kToolMove);
    }
    return;
  }
  // With no button down, a drawing under the cursor sets its cursor and suppresses the hover tip.
  if (chart != nullptr && !(nFlags & MK_LBUTTON) && !(nFlags & MK_RBUTTON) && g_pagePaneHooks.hitTestDrawing != nullptr) {
    int handle = -1;
    if (g_pagePaneHooks.hitTestDrawing(chart, q, &handle) != -1 && handle != -1) {
      ::SetCursor(DrawingCursor(handle));
      return;
    }
  }
  if ((nFlags & MK_LBUTTON) && (m_nMouseState == MOUSE_DRAWING || m_nMouseState == MOUSE_DRAWING_HANDLE)) {
    // Outside its own chart the drawing stands still, and the return keeps the selected panes from
    // moving with it.
    if (chart != nullptr && chart == g_pSelectedDrawing && g_pagePaneHooks.dragDrawing != nullptr)
      g_pagePaneHooks.dragDrawing(chart, q, this);
    return;
  }
  if (m_nDrawTool == 0) {
    // The tip hook may destroy this window. The handle is kept in a local so it can be tested
    // before a member is touched again.
    const HWND self = GetSafeHwnd();
    if (g_pagePaneHooks.hoverTip != nullptr && g_pagePaneHooks.hoverTip(this, point)) return;
    if (!IsWindow(self)) return;
    if (CHintPopup* popup = ShownHintPopup()) popup->Hide();
  }
  if (captured) {
    // Indexes, not iterators: a pane's move may change the selection.
    for (size_t i = 0; i < m_selection.size(); ++i) {
      CDrawObj* pane = m_selection[i];
      if (m_nMouseState == MOUSE_MOVE_PANES && (pane->m_wStyle & DOS_MOVABLE)) {
        CRect to(pane->m_position);
        // Moves by the step since the last move, not since the press: from logical (50,50) to
        // (53,48) each movable selected pane shifts by 3 and -2.
        to.OffsetRect(q.x - m_ptLastLog.x, q.y - m_ptLastLog.y);
        pane->MoveTo(&to, this);
      } else if (m_nMouseState == MOUSE_RESIZE_PANE && m_nHit != 0 && (pane->m_wStyle & DOS_RESIZABLE)) {
        pane->MoveHandleTo(m_nHit, q.x, q.y, this);
      }
    }
    // Updated after the loop, so that the selected panes get the same step.
    m_ptLastLog = q;
    m_ptLast = point;
    if (m_nMouseState == MOUSE_RESIZE_PANE && m_selection.size() == 1) ::SetCursor(m_selection[0]->GetHandleCursor(m_nHit));
    return;
  }
  // Reached with no capture: only the cursor is chosen here, a splitter going before the handles
  // of the single selected pane.
  m_nHit = SplitterHitTest(q);
  if (m_nHit != 0 && m_nDrawTool == 0) {
    ::SetCursor(GetSplitterCursor(m_nHit));
  } else if (m_selection.size() == 1 && m_selection[0]->HitTest(q.x, q.y, this, 0) != 0 && !m_selection[0]->m_bListTable) {
    ::SetCursor(m_selection[0]->GetHandleCursor(m_selection[0]->HitTest(q.x, q.y, this, kHitPlain)));
  } else {
    m_ptLast = point;
  }
}

void CBasePageView::OnLButtonDblClk(UINT, CPoint point) {
  if (!m_bActive) return;
  if (CHintPopup* popup = ShownHintPopup()) {
    // The hook may destroy the page or close the popup, so the window is tested and the popup
    // fetched again before it is hidden.
    const HWND self = GetSafeHwnd();
    if (g_pagePaneHooks.hintDoubleClick != nullptr) g_pagePaneHooks.hintDoubleClick(this);
    if (!IsWindow(self)) return;
    if ((popup = ShownHintPopup()) != nullptr) popup->Hide();
    return;
  }
  CPoint q = point;
  DeviceToLogicalPoint(&q);
  if (m_nDrawTool == 0 && g_pagePaneHooks.hitTestDrawing != nullptr && g_pagePaneHooks.endDragDrawing != nullptr) {
    CDrawObj* chart = ToolObjectAt(this, q);
    int handle = -1;
    if (chart != nullptr && g_pagePaneHooks.hitTestDrawing(chart, q, &handle) != -1) {
      g_pagePaneHooks.endDragDrawing(chart, this, kEditNote);
      // A double click takes no capture, so OnLButtonUp will ignore the release that follows and
      // the state has to be reset here.
      m_nMouseState = MOUSE_IDLE;
      return;
    }
  }
  if (m_selection.size() != 1) return;
  CDrawObj* pane = m_selection[0];
  m_nHit = pane->HitTest(q.x, q.y, this, kHitDoubleClick);
  // An order price goes to the row action and other hits to the pane's double click, a hit of 0
  // included. A plain header hit does nothing.
  if (m_nHit & HIT_ORDER_PRICE) {
    pane->OnRowAction(m_nHit, this);
  } else if (!IsHeaderHit(m_nHit)) {
    pane->OnDoubleClick(m_nHit, this);
  }
}

void CBasePageView::OnRButtonDown(UINT, CPoint point) {
  if (!m_bActive || !IsChartPage(this)) return;
  m_ptDown = m_ptLast = point;
  m_nMouseState = MOUSE_RIGHT_DRAG;
}

void CBasePageView::OnRButtonUp(UINT, CPoint point) {
  if (!m_bActive) return;
  if (m_nMouseState == MOUSE_RIGHT_DRAG) {
    DrawDragFeedback(MOUSE_RUBBER_BAND, m_ptLast);
    m_nMouseState = MOUSE_IDLE;
    // A drag too short for an interval falls through and is treated as an ordinary right click.
    // FALSE tells the hook it was the right button.
    if (IsIntervalDrag(m_ptDown, point)) {
      if (g_pagePaneHooks.intervalStat != nullptr) g_pagePaneHooks.intervalStat(this, m_ptDown, point, FALSE);
      return;
    }
  }
  // With a tool active the right click only puts the tool away; the menu needs another click.
  if (m_nDrawTool != 0) {
    m_nDrawTool = 0;
    m_bToolBusy = 0;
    return;
  }
  CPoint q = point;
  DeviceToLogicalPoint(&q);
  if (m_selection.size() == 1 && IsHeaderHit(m_selection[0]->HitTest(q.x, q.y, this, kHitPlain))) {
    m_ptMenu = q;
    ShowHeaderMenu(point);
    return;
  }
  // Stored before the menu opens. Away from the panes, m_nHit keeps its earlier value.
  if (CDrawObj* pane = ObjectAt(q)) m_nHit = pane->HitTest(q.x, q.y, this, pane->m_bHoverHit ? kHitPlain : kHitMenu);
  ShowContextMenu(point);
}

void CBasePageView::OnDrawToolCommand(UINT nID) {
  if (nID == ID_DRAW_TOOL_STOP) {
    m_nDrawTool = 0;
    m_bToolBusy = 0;
  } else if (nID == ID_DRAW_HIDE) {
    g_bHideDrawings = !g_bHideDrawings;
    // Hiding the drawings also drops the active tool, and the branch below refuses a new one until
    // they are shown again.
    if (g_bHideDrawings) {
      m_nDrawTool = 0;
      m_bToolBusy = 0;
    }
    Invalidate(TRUE);
  } else if (nID == ID_DRAW_SETTINGS) {
    if (g_pagePaneHooks.drawToolSettings != nullptr) g_pagePaneHooks.drawToolSettings(this);
  } else if (g_bHideDrawings) {
    MessageBox("请先取消隐藏,再选择画线工具!", nullptr, MB_OK);
  } else if (m_nDrawTool == 0 || m_bToolBusy == 0) {
    m_nDrawTool = static_cast<int>(nID);
    m_bToolBusy = 0;
  }
}

void CBasePageView::OnUpdateDrawToolCommand(CCmdUI* pCmdUI) {
  const UINT id = pCmdUI->m_nID;
  const bool charts = g_pagePaneHooks.hasChartPane != nullptr && g_pagePaneHooks.hasChartPane(this);
  bool enable = charts;
  // The settings depend on their dialog hook alone, so they stay available on a page without a
  // chart.
  if (id == ID_DRAW_SETTINGS) enable = g_pagePaneHooks.drawToolSettings != nullptr;
  // A note needs its dialog, and no points are ever taken for a polyline.
  if (id == ID_DRAW_TOOL_FIRST + 19) enable = charts && g_pagePaneHooks.canWriteNote != nullptr && g_pagePaneHooks.canWriteNote();
  if (id == ID_DRAW_TOOL_FIRST + 14) enable = false;
  pCmdUI->Enable(enable);
  if (id == ID_DRAW_HIDE) pCmdUI->SetCheck(g_bHideDrawings ? 1 : 0);
  else if (id != ID_DRAW_SETTINGS) pCmdUI->SetCheck(m_nDrawTool == static_cast<int>(id) ? 1 : 0);
}

// Takes a device point. Both callers store the same click in logical units in m_ptMenu first, and
// a new caller must do so too.
void CBasePageView::ShowHeaderMenu(CPoint device) {
  struct Item {
    UINT id;
    const char* text;
  };
  static const Item kItems[] = {{ID_SORT_DESCENDING, "排序↓"},     {ID_SORT_ASCENDING, "排序↑"},
                                {ID_SORT_CANCEL, "取消排序"},      {0, nullptr},
                                {ID_SAVE_HEADER, "保存抬头"},      {ID_SAVE_HEADER_AS, "另存抬头"},
                                {ID_EDIT_HEADER, "抬头设置"},      {ID_RESTORE_DEFAULT_TITLE, "恢复缺省抬头"}};
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  for (const Item& item : kItems) {
    if (item.text == nullptr) menu.AppendMenu(MF_SEPARATOR);
    else menu.AppendMenu(MF_STRING, item.id, item.text);
  }
  ClientToScreen(&device);
  // The page's commands go to the page itself, so the header's column is the one it asks about.
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, device.x, device.y, this);
}
