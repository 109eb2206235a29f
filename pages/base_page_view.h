// CBasePageView: the base of every page a pane shows; it owns the page's panes, lays them out,
// paints them double-buffered and passes them data, keys and the mouse.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/page_desc.h"
#include "pages/page_layout.h"
#include "pages/pane_host.h"
#include "platform/afx/archive.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
#include "platform/ui/cursor.h"
#include "platform/ui/frame.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/print.h"

class CDrawObj;
class CDrawTable;
class CMenu;
class CBasePageView;
class CNestSplitWnd;
class CHintPopup;
struct ST_CommEvent;

// What the frame lends its page views; installed by the frame, all null before.
struct ST_PageViewHooks {
  // The pane number of the leaf hosting a view (it names the page font).
  uint16_t (*paneNumber)(const CNestSplitWnd* pane) = nullptr;
  // Marks the bars and borders of the whole pane tree for repainting.
  void (*redrawPaneTree)() = nullptr;
  // The screen's dots per inch as measured at start-up (x in cx, y in cy).
  CSize (*screenLogPixels)() = nullptr;
  // The name of watch-list block i (1 the first after the main list); FALSE past the last block.
  BOOL (*userBlockName)(int i, CString* name) = nullptr;
  // The frame's one hint popup, which the charts show.
  CHintPopup* (*hintPopup)() = nullptr;
};
extern ST_PageViewHooks g_pageViewHooks;

// What the chart panes, the trade panel and the frame's print preview do for the base view; each
// fills its own entries when it starts, and a null entry leaves that part out.
struct ST_PagePaneHooks {
  // Charts: an indicator command; the price-adjust mode (0, 1, 2 or 4) set and read; whether the
  // indicator-overlay switch is on; the grabbed drawing deleted.
  void (*chartCommand)(CDrawObj* chart, UINT id, CBasePageView* view) = nullptr;
  void (*setPriceAdjust)(CDrawObj* chart, int mode, CBasePageView* view) = nullptr;
  int (*priceAdjustMode)(const CDrawObj* chart) = nullptr;
  BOOL (*indicatorOverlayOn)() = nullptr;
  void (*deleteSelectedDrawing)(CBasePageView* view) = nullptr;
  // The trade panel hears that a page view took the focus from it.
  void (*pageTookFocus)() = nullptr;
  // The frame's print-preview mode, on while a page previews.
  void (*setPrintPreviewMode)(BOOL on) = nullptr;
  // Charts: a hover tip for the device point, TRUE when one was shown; a double click on the shown
  // hint popup; the interval statistics of a drag between two device points (leftButton FALSE for
  // the right button).
  BOOL (*hoverTip)(CBasePageView* view, CPoint device) = nullptr;
  // The chart pane under the logical point that takes drawings, NULL when none.
  CDrawObj* (*chartPaneAt)(CBasePageView* view, CPoint logical) = nullptr;
  void (*hintDoubleClick)(CBasePageView* view) = nullptr;
  void (*intervalStat)(CBasePageView* view, CPoint from, CPoint to, BOOL leftButton) = nullptr;
  // The name of the built-in indicator of a number (the menus' 选择指标), FALSE when none.
  BOOL (*indicatorName)(int number, CString* name) = nullptr;
  // Charts: whether the page shows a chart pane that takes drawings; the drawing under a logical
  // point of a chart pane (-1 none; *handle a point index or 8888), its selection (1 already
  // selected, 0 newly, -1 none), its drag and its end (0x200 edits a note); the tools' settings dialog.
  BOOL (*hasChartPane)(CBasePageView* view) = nullptr;
  int (*hitTestDrawing)(CDrawObj* chart, CPoint logical, int* handle) = nullptr;
  int (*selectDrawing)(CDrawObj* chart, CPoint logical, int index, int handle, CBasePageView* view) = nullptr;
  void (*dragDrawing)(CDrawObj* chart, CPoint logical, CBasePageView* view) = nullptr;
  void (*endDragDrawing)(CDrawObj* chart, CBasePageView* view, int flags) = nullptr;
  void (*drawToolSettings)(CBasePageView* view) = nullptr;
  // Whether a text note can be written (its dialog installed).
  BOOL (*canWriteNote)() = nullptr;
};
extern ST_PagePaneHooks g_pagePaneHooks;

// Mouse states of a page view's gesture.
constexpr int MOUSE_IDLE = 0;
constexpr int MOUSE_RUBBER_BAND = 1;
constexpr int MOUSE_MOVE_PANES = 2;
constexpr int MOUSE_RESIZE_PANE = 3;
constexpr int MOUSE_SPLITTER = 4;
constexpr int MOUSE_CHART_DRAG = 5;
constexpr int MOUSE_RIGHT_DRAG = 6;
// A drag ends in an interval only beyond this Manhattan distance in pixels.
constexpr int INTERVAL_DRAG_MIN = 5;
constexpr int MOUSE_DRAWING = 7;
constexpr int MOUSE_DRAWING_HANDLE = 8;
constexpr int MOUSE_HEADER = 9;
constexpr int MOUSE_ROW_DRAG = 10;
// The table column whose header was pressed and the report row being dragged.
extern int g_nPressedColumn;
extern int g_nDragRow;

// The chart drawing the user has grabbed; cleared whenever a page view is made or goes.
extern CObject* g_pSelectedDrawing;
// Chart drawings hidden (隐藏/显示); the chart pane of the last tool click; the grabbed drawing's
// handle (8888 the whole drawing, -1 none), index and device point.
extern BOOL g_bHideDrawings;
extern CDrawObj* g_pToolPane;
extern int g_nDrawingHandle;
extern int g_nDrawingIndex;
extern CPoint g_ptDrawingDown;

// The context menu resource of a page's view kind, and that menu built in code (context_menus.cpp).
UINT ContextMenuId(BYTE viewKind);
BOOL BuildContextMenu(UINT menuId, CMenu* menu);

// The program's window of a page view: the application's main window, else the frame the view lies in.
CWnd* PageMainFrame(const CWnd* view);
// Whether the object's run-time class or one it derives from has the name; classes of libraries
// built later are known by name only.
BOOL IsKindOfName(const CObject* object, const char* className);

class CBasePageView : public CScrollView, public CPaneHost {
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

  // Panes are drawn from the first to the last and hit from the last; the view owns them.
  void AddPane(CDrawObj* pane);
  void AddPaneFirst(CDrawObj* pane);
  // Takes the pane out of the list; the caller owns it then.
  void RemovePane(CDrawObj* pane);
  void DrawPanes(CDC* pDC, const RECT* clip);
  // The last visible pane under the logical point; NULL when none.
  CDrawObj* ObjectAt(POINT logical);
  // Marks the pane's m_rcInvalid for painting, without erasing.
  void InvalObj(CDrawObj* pane);
  void InvalidateLogical(const RECT& logical) override;
  void InvalObjCopy(CDrawObj* pane);

  // Logical and device units through the mapping OnPrepareDC gives a screen DC.
  void GetLogicalClientRect(RECT* rect);
  void DeviceToLogicalPoint(POINT* point) override;
  void LogicalToDevicePoint(POINT* point) override;
  void DeviceToLogicalRect(RECT* rect);
  // Also normalises.
  void LogicalToDeviceRect(RECT* rect);
  // Scrolls so that the logical rectangle shows with a margin of 16 pixels.
  void ScrollToRect(int left, int top, int right, int bottom);

  // The main window's caption: the application title, then "-" and the page title when there is one.
  void UpdateFrameTitle();
  // The chart page's title by its class, then the caption.
  void SetChartPageTitle();
  // The font of the hosting pane, else the scheme's page font.
  CFont* GetPageFont();
  uint32_t PageFontKey();
  // The rows of the page font that fit below one header row, 1 to g_nMaxRowsPerPage.
  int CalcRowsPerPage(int left, int top, int right, int bottom);
  // List pages give the grid-line option to their table.
  void ApplyGridLines(BOOL repaint);
  // The panes laid out again while the spacing differences are set, which list tables add to their lines.
  void ApplySpacing();

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
  void OnInitialUpdate() override;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  // On screen through a memory bitmap of the clip box; printing draws directly.
  void OnDraw(CDC* pDC) override;
  void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CPreviewView* pView) override;
  void OnFilePrintPreview();

  // Places the panes into the layout cells; FALSE refuses the new sizes.
  virtual BOOL LayoutPanes() { return TRUE; }
  // A report row dragged from one visible row onto another; pages without movable rows ignore it.
  virtual void MoveRow(int, int) {}
  // A press on another pane than the one selected alone (the panels of the combined ranking).
  virtual void OnPanelClick(CDrawObj*, CDrawObj*) {}

  // The pane selection and the mouse (base_page_view_mouse.cpp).
  void Select(CDrawObj* pane, BOOL add);
  void Deselect(CDrawObj* pane, BOOL invalidate);
  using CView::IsSelected;
  BOOL IsSelected(CDrawObj* pane) const;
  // Selects every pane meeting the device rectangle; without add the selection is emptied first.
  void SelectWithinRect(const RECT& device, BOOL add);
  int m_nMouseState = 0;  // MOUSE_* of the gesture under way
  int m_nHit = 0;
  int m_nDownFlags = 0;
  CPoint m_ptDown;
  CPoint m_ptLast;
  CPoint m_ptLastLog;
  CPoint m_ptMenu;  // logical point where a header context menu was opened
  std::vector<CDrawObj*> m_selection;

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
  // The first quote strip shows itself exactly while the side column is hidden.
  void NotifySidePanelPane();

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
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
  LRESULT OnRefreshPanes(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  // The rubber band from m_ptDown, or the dragged splitter, drawn as an XOR focus rectangle for
  // the pointer at the device point; drawing it again in the same place erases it.
  void DrawDragFeedback(int state, CPoint to);
  // The column header's context menu (sort and column-set commands) at the device point.
  void ShowHeaderMenu(CPoint device);
  // The menu of the page's view kind at the device point; commands no one takes are greyed.
  void ShowContextMenu(CPoint device);

  void OnNavigateCommand(UINT nID);
  void OnRelativeContractCommand(UINT nID);
  // The drawing tools 32920..32943: a tool chosen or stopped, drawings hidden, the tools' settings.
  void OnDrawToolCommand(UINT nID);
  void OnUpdateDrawToolCommand(CCmdUI* pCmdUI);
  void OnPeriodCommand(UINT nID);
  void OnUpdatePeriod(CCmdUI* pCmdUI);
  void OnIndicatorCommand(UINT nID);
  void OnUpdateIndicatorOverlay(CCmdUI* pCmdUI);
  void OnPriceAdjustCommand(UINT nID);
  void OnUpdatePriceAdjust(CCmdUI* pCmdUI);
  void OnFontDialog();
  void ChangeFontSize(UINT nID);
  void OnSaveHeader() { SaveHeader(); }
  void OnSaveHeaderAs() { SaveHeaderAs(); }
  void OnEditHeader() { EditHeader(); }
  void OnLinkCommand();
  void OnUpdateLink(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // Invalidates every drawn splitter of both directions.
  void InvalidateSplitters();
  float SavedRowProportion(int row) const;

  CSize m_sizeFitted{-1, -1};  // the scroll size last taken from the client
  CBitmap m_paintBuffer;       // the memory bitmap of the screen paint, at the client's size
  CDC m_paintDC;               // the memory DC on it, kept with it
  // A DC with the view's screen mapping, for conversions; it draws nothing.
  void PrepareMappingDC(CDC* dc);
  void FillBackground(CDC* pDC, const RECT* rect);
  void DrawPage(CDC* pDC, const RECT* clip);
  // The first pane when it is a table (the table of a list page); NULL otherwise.
  CDrawTable* FirstTable() const;
  // The first pane that is a chart pane taking indicator commands; NULL when none.
  CDrawObj* FirstIndicatorPane() const;
  // A new font for the pane's key; afterDialog re-lays the panes, else the table fits its rows.
  void ApplyPageFont(const LOGFONT& lf, bool afterDialog);
};
