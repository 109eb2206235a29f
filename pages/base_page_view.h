// CBasePageView: the page of a pane. So far only what its panes and its layout grid ask of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/afx/archive.h"
#include "platform/afx/object.h"
#include "platform/ui/cursor.h"
#include "pages/page_layout.h"
#include "platform/afx/collections.h"
#include "platform/ui/frame.h"

class CDrawObj;

class CBasePageView : public CView {
 public:
  CBasePageView() = default;
  // Deletes the panes.
  ~CBasePageView() override;

  // Panes are drawn from the first to the last; the view owns them.
  void AddPane(CDrawObj* pane);
  void DrawPanes(CDC* pDC, const RECT* clip);
  // Marks the pane's m_rcInvalid for painting, without erasing.
  void InvalObj(CDrawObj* pane);

  // Logical units are device pixels until the view scrolls or prints.
  void GetLogicalClientRect(RECT* rect) const;
  void LogicalToDevicePoint(POINT* point) const;
  void DeviceToLogicalRect(RECT* rect) const;
  // Also normalises.
  void LogicalToDeviceRect(RECT* rect) const;

  // Places the panes into the layout cells; FALSE refuses the new sizes.
  virtual BOOL LayoutPanes() { return TRUE; }

  // The layout grid. SetupLayout refuses (FALSE, the old layout stays) a grid whose fill lines or
  // cells break the rules; 0 columns or rows clear it.
  BOOL SetupLayout(int cols, int rows, const ST_LayoutLine* colLines, const ST_LayoutLine* rowLines,
                   const ST_LayoutCell* cells);
  void FreeLayout();
  // Sizes from the client rectangle, then LayoutPanes.
  void RecalcLayout();
  // Two columns (chart, side panel) and 1..12 rows; other counts do nothing.
  void SetupChartLayout(int rows, BOOL mayShowPanel);
  // FALSE unless a chart layout ends with 1..12 rows.
  BOOL AddLayoutRows(int n);
  // The rows and cells of a chart layout; FALSE for any other layout.
  BOOL SplitRowsEvenly(BOOL useSaved);
  void ApplySidePanelState(ST_LayoutLine* panelColumn, BOOL mayShow);
  // The cell covering the place, spans included; all zero when none does.
  void GetLayoutCellRect(int col, int row, RECT* out);
  ST_LayoutCell* FindLayoutCell(int col, int row);
  CPoint GetLayoutOrigin(int col, int row) const;
  // i for the splitter left of column i, 1000 + j above row j, 0 none; kept in m_rcSplitter.
  int SplitterHitTest(POINT logical);
  CRect GetColumnSplitterRect(int i);
  CRect GetRowSplitterRect(int j);
  // Moves a splitter by delta pixels, stopping where a neighbour reaches its minimum.
  void MoveSplitter(int splitter, int delta);
  HCURSOR GetSplitterCursor(int splitter) const;
  void DrawSplitters(CDC* pDC, const RECT* clip);
  void OnToggleSidePanel();

  CArray<ST_LayoutLine> m_layoutCols;
  CArray<ST_LayoutLine> m_layoutRows;
  CArray<ST_LayoutCell> m_layoutCells;
  CRect m_rcSplitter;  // the splitter last hit, logical
  // The page descriptor's side-panel state (SIDE_PANEL_*).
  int16_t m_nSidePanelState = SIDE_PANEL_UNDECIDED;
  int m_nSavedPanelWidth = 0;
  // Saved row proportions of a chart page: a leading byte, then one float per row; the block
  // holds m_nSavedRowProps of them. Not owned.
  const BYTE* m_pSavedRowProps = nullptr;
  int m_nSavedRowProps = 0;
  CArray<CRect> m_rects;  // scratch of the page classes, emptied by every re-layout
  std::vector<CDrawObj*> m_panes;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // Invalidates every drawn splitter of both directions.
  void InvalidateSplitters();
  float SavedRowProportion(int row) const;
};
