// What the chart panes' line studies lend the page views' mouse: grabbing, dragging, editing and
// deleting a drawing, and whether a page has a pane to draw on.
#include "chart/drawing_hooks.h"

#include "chart/draw_tool_dlgs.h"
#include "chart/kline_page_view.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "pages/base_page_view.h"

namespace {

// A null chart, or one that is not a CTechGraph, gives null, so the callers test for it.
CTechGraph* Pane(CDrawObj* chart) { return dynamic_cast<CTechGraph*>(chart); }

BOOL HasChartPane(CBasePageView* view) {
  auto* page = dynamic_cast<CTechAnalisysPageView*>(view);
  return page != nullptr && page->m_pChart != nullptr && !page->m_pChart->m_panes.empty();
}

// Without a pane the answer is -1 and *handle stays as the caller set it.
int HitTestDrawing(CDrawObj* chart, CPoint q, int* handle) {
  CTechGraph* pane = Pane(chart);
  return pane != nullptr ? pane->HitTestDrawing(q.x, q.y, handle) : -1;
}

int SelectDrawing(CDrawObj* chart, CPoint q, int index, int handle, CBasePageView* view) {
  CTechGraph* pane = Pane(chart);
  return pane != nullptr ? pane->SelectDrawing(q.x, q.y, index, handle, view) : -1;
}

void DragDrawing(CDrawObj* chart, CPoint q, CBasePageView* view) {
  if (CTechGraph* pane = Pane(chart)) pane->DragDrawing(q.x, q.y, view);
}

// Storing here, once the drag has ended, keeps StoreDrawings and its rewrite of the whole data
// file out of each DragDrawing step.
void EndDragDrawing(CDrawObj* chart, CBasePageView* view, int flags) {
  if (CTechGraph* pane = Pane(chart)) {
    pane->EndDragDrawing(view, flags);
    pane->StoreDrawings();
  }
}

// Stores only when DeleteSelDrawing returns true. The global is cleared in either case, so the
// pane does not stay marked as holding the selection.
void DeleteSelectedDrawing(CBasePageView* view) {
  if (auto* pane = dynamic_cast<CTechGraph*>(g_pSelectedDrawing)) {
    if (pane->DeleteSelDrawing(view)) pane->StoreDrawings();
  }
  g_pSelectedDrawing = nullptr;
}

BOOL CanWriteNote() { return HasPaneTextEditor() ? TRUE : FALSE; }

}  // namespace

// CanWriteNote asks HasPaneTextEditor at the time of the call, so its hook may be set before
// InstallPaneTextEditor runs.
void InstallDrawingHooks() {
  g_pagePaneHooks.hasChartPane = HasChartPane;
  g_pagePaneHooks.hitTestDrawing = HitTestDrawing;
  g_pagePaneHooks.selectDrawing = SelectDrawing;
  g_pagePaneHooks.dragDrawing = DragDrawing;
  g_pagePaneHooks.endDragDrawing = EndDragDrawing;
  g_pagePaneHooks.deleteSelectedDrawing = DeleteSelectedDrawing;
  g_pagePaneHooks.canWriteNote = CanWriteNote;
  g_pagePaneHooks.drawToolSettings = ShowDrawToolSettings;
  InstallPaneTextEditor(EditDrawingText);
}
