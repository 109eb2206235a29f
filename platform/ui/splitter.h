// CSplitterWnd: a window whose panes lie in rows and columns with bars between them that the
// user drags; derived splitters replace the hit zones, the tracking and the bar drawing.
#pragma once

#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"

#include <memory>

// The window may split further: dragging a splitter box adds a row or column, and a bar dragged
// past its neighbour's minimum removes one.
constexpr DWORD SPLS_DYNAMIC_SPLIT = 0x0001;

struct SplitterOverlay;

// Geometry: the inside rectangle (the client area) holds the cells of the rows and columns with
// a gap of m_cxSplitterGap / m_cySplitterGap between them; a pane window lies in its cell inside
// a border of m_cxBorder / m_cyBorder. A row's or column's current size is its pane window's
// size; every row and column but the last takes its ideal size as far as room is left, the last
// takes the rest. Pane ids are AFX_IDW_PANE_FIRST + 16 x row + column.
class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)

 public:
  enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
  // HitTest values: the splitter boxes, a bar after row j (101 + j), a bar after column i
  // (201 + i), and their crossing (301 + i + 15 x j).
  enum HitTestValue {
    noHit = 0,
    vSplitterBox = 1,
    hSplitterBox = 2,
    bothSplitterBox = 3,
    vSplitterBar1 = 101,
    vSplitterBar15 = 115,
    hSplitterBar1 = 201,
    hSplitterBar15 = 215,
    splitterIntersection1 = 301,
    splitterIntersection225 = 525,
  };

  CSplitterWnd();
  ~CSplitterWnd() override;

  using CWnd::Create;
  // A dynamic splitter of one pane made with pContext's view class, growing to nMaxRows x
  // nMaxCols panes; sizeMin is every row's and column's minimum.
  BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | SPLS_DYNAMIC_SPLIT, UINT nID = AFX_IDW_PANE_FIRST);
  // A fixed grid; the caller makes each pane with CreateView.
  BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  // Makes the pane at (row, col) from pViewClass; FALSE when the place is taken or creation fails.
  virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int GetMaxRowCount() const { return m_nMaxRows; }
  int GetMaxColumnCount() const { return m_nMaxCols; }
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  // The ideal size takes effect with the next RecalcLayout.
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  void SetColumnInfo(int col, int cxIdeal, int cxMin);

  CWnd* GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
  // Whether pWnd is one of this splitter's panes, and where.
  BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const;
  // The frame's active view (or the focus) when it is one of the panes; NULL otherwise.
  virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
  // A view becomes the frame's active view, any other pane takes the focus.
  virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);

  // Sizes the rows and columns, moves the panes and redraws the bars.
  virtual void RecalcLayout();
  // cyBefore / cxBefore: where the new bar goes, in client coordinates. FALSE when the splitter
  // cannot split there (not dynamic, at its maximum, or a part would be below its minimum).
  virtual BOOL SplitRow(int cyBefore);
  virtual BOOL SplitColumn(int cxBefore);
  // Destroys the panes of the row or column; the later ones move up and take its ids.
  virtual void DeleteRow(int rowDelete);
  virtual void DeleteColumn(int colDelete);

  // Draws one part in pDC; with no DC it only marks the rectangle for repainting.
  virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
  // Inverts rect on the splitter (drawing it twice restores it), shown above the panes as well.
  virtual void OnInvertTracker(const CRect& rect);

 protected:
  struct CRowColInfo {
    int nMinSize;
    int nIdealSize;
    int nCurSize;
  };

  // Sets the window up for nMaxRows x nMaxCols (taken from the members) without any pane.
  BOOL CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID);

  virtual int HitTest(CPoint pt) const;
  // The column and row bars under pt (-1 for none); false when pt lies outside the inside rectangle.
  bool BarsAt(CPoint pt, int* colHit, int* rowHit) const;
  // The hit code of the bars BarsAt found: their crossing, one of them, or noHit.
  static int BarHitCode(int colHit, int rowHit);
  // The bar (or box) a hit code names, in client coordinates.
  virtual void GetHitRect(int ht, CRect& rect);
  virtual void GetInsideRect(CRect& rect) const;
  // y / x: where the bar was dropped, in client coordinates.
  virtual void TrackRowSize(int y, int row);
  virtual void TrackColumnSize(int x, int col);
  virtual void SetSplitCursor(int ht);
  // Captures the mouse and shows the tracker for a hit; StopTracking hides it and, when
  // accepted, resizes, splits or deletes as the bar was dropped.
  virtual void StartTracking(int ht);
  virtual void StopTracking(BOOL bAccept);
  // Every bar and every pane border; with no DC only marks them for repainting.
  virtual void DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside);

  // The cells of the rows and columns as the last RecalcLayout placed them.
  CRect CellRect(int row, int col) const;

  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

  CRuntimeClass* m_pDynamicViewClass = nullptr;
  int m_nMaxRows = 1;
  int m_nMaxCols = 1;
  int m_nRows = 1;
  int m_nCols = 1;
  std::unique_ptr<CRowColInfo[]> m_pRowInfo;  // m_nMaxRows entries
  std::unique_ptr<CRowColInfo[]> m_pColInfo;  // m_nMaxCols entries
  int m_cxSplitter = 6;
  int m_cySplitter = 6;
  int m_cxSplitterGap = 6;
  int m_cySplitterGap = 6;
  int m_cxBorder = 2;
  int m_cyBorder = 2;

  BOOL m_bTracking = FALSE;
  BOOL m_bTracking2 = FALSE;  // an intersection moves m_rectTracker2 (the column bar) as well
  int m_htTrack = noHit;
  CPoint m_ptTrackOffset;     // the pointer's place on the tracker
  CRect m_rectLimit;          // where the tracker may go
  CRect m_rectTracker;
  CRect m_rectTracker2;

 private:
  // The pixels of each row and column laid out by the ideal sizes.
  void LayoutSizes();
  HWND m_hFocusBeforeTracking = 0;
  CPoint m_ptDown;
  SplitterOverlay* m_pOverlay = nullptr;
  DECLARE_MESSAGE_MAP()
};
