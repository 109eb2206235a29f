// CBasePageView: the base of every page a pane shows; it owns the page's panes, lays them out,
// paints them double-buffered and passes them data, keys and the mouse.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/page_desc.h"
#include "pages/page_layout.h"
#include "platform/afx/archive.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
#include "platform/ui/cursor.h"
#include "platform/ui/frame.h"
#include "platform/ui/scroll_view.h"

class CDrawObj;
class CNestSplitWnd;

// What the frame lends its page views; installed by the frame, all null before.
struct ST_PageViewHooks {
  // The pane number of the leaf hosting a view (it names the page font).
  uint16_t (*paneNumber)(const CNestSplitWnd* pane) = nullptr;
};
extern ST_PageViewHooks g_pageViewHooks;

class CBasePageView : public CScrollView {
  DECLARE_DYNAMIC(CBasePageView)

 public:
  CBasePageView();
  // Deletes the panes.
  ~CBasePageView() override;

  // Called by the frame when it makes the page.
  void SetPageDesc(const ST_PageDesc* desc) { m_pageDesc = *desc; }

  // The page's own operations; the base behaviour of each is the page that overrides nothing.
  virtual const ST_ContractKey* GetCurrentContract() { return nullptr; }
  virtual void OnFontChanged(CFont*) {}
  virtual void DrawPageContent(CDC*) {}
  virtual void TickTables(int now);
  virtual void OnFormulaChanged(const char*) {}
  virtual void RedrawPage();
  virtual void WheelToKeys(UINT flags, short delta, int x, int y);
  virtual BOOL PreTranslateKey(UINT vk, UINT repeat, UINT flags);
  virtual BOOL OpenRelativeContract(BYTE) { return FALSE; }
  virtual BOOL HasRelativeContracts() { return FALSE; }
  virtual void OnPeriodChanged(int) {}
  virtual void SaveHeader() {}
  virtual void SaveHeaderAs() {}
  virtual void EditHeader() {}
  virtual void OnPageSize(int, int, BOOL) {}
  virtual void RequestData() {}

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

  ST_PageDesc m_pageDesc = FreshPageDesc();
  int16_t m_nReqTag = 0;   // the page's latest quote request; panes drop replies with another
  int16_t m_nReqTag2 = 0;  // the latest news-text request made for it
  BYTE m_byRelSelector = 0;  // 0 a real contract, 1..6 C1..C6, 7 main contract, 8 variety index
  int16_t m_nLayoutSlot = -1;  // the chart layout record the saved row proportions come from
  BYTE m_byLayoutMatch = 0;
  BYTE m_bPageFailed = 0;  // set in OnInitialUpdate when the page cannot be shown
  BOOL m_bActive = FALSE;
  CString m_strTitle;
  BYTE m_byViewKind = 0;
  int m_nDrawTool = 0;
  int m_bToolBusy = 0;
  CNestSplitWnd* m_pSplitPane = nullptr;  // the leaf hosting the view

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
  // The whole client is painted by OnDraw: nothing is erased, so the page never flickers.
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  // Invalidates every drawn splitter of both directions.
  void InvalidateSplitters();
  float SavedRowProportion(int row) const;
};
