// The program's list window: rows of short texts in columns, addressed by row key, with one
// selected row, owner notifications, the code search of the keyboard wizard and six looks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/afx/collections.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

class CDC;
class CGridCtrl;

// Row flags (ST_GridRowAttr::flags).
constexpr uint8_t GRF_SELECTED = 0x02;
constexpr uint8_t GRF_NOMATCH = 0x04;  // does not match the search text: height 0
constexpr uint8_t GRF_FIXED = 0x10;    // header row
constexpr uint8_t GRF_3D = 0x20;       // cells framed raised
constexpr uint8_t GRF_HIDDEN = 0x40;   // filtered out: height 0
// Search flags of a row.
constexpr uint8_t GRS_SKIPCOL1 = 0x01;  // the prefix search does not look at column 1
constexpr uint8_t GRS_USECOL2 = 0x02;   // ... and compares column 2 in place of column 0
// Column flags and types.
constexpr uint8_t GCF_FIXED = 0x10;
constexpr uint8_t GCF_3D = 0x40;
constexpr uint8_t GCT_TEXT = 0;
constexpr uint8_t GCT_SIGNED = 1;
constexpr uint8_t GCT_CHECKBOX = 2;
constexpr uint8_t GCT_COLORCODE = 3;
// Display modes (m_byDisplayMode).
constexpr uint8_t GDM_ROWCOLOR = 0;
constexpr uint8_t GDM_QUOTE = 1;
constexpr uint8_t GDM_COLORLIST = 2;
constexpr uint8_t GDM_NEWS = 4;
constexpr uint8_t GDM_COLORCODE = 8;
constexpr uint8_t GDM_SEARCH = 0x10;
// m_byScrollStyle.
constexpr uint8_t GSS_HORZ_SHOWN = 0x01;
constexpr uint8_t GSS_VERT_SHOWN = 0x02;
constexpr uint8_t GSS_NO_HORZ = 0x10;
constexpr uint8_t GSS_NO_VERT = 0x20;

// Notification codes of WM_NOTIFY (NM_CLICK, NM_DBLCLK, NM_RCLICK are the others).
constexpr UINT GVN_SELCHANGING = static_cast<UINT>(-100);
constexpr UINT GVN_SELCHANGED = static_cast<UINT>(-101);
constexpr UINT GN_SELROWCHANGED = static_cast<UINT>(-174);
constexpr UINT ID_EDIT_SELECT_ALL = 57642;

// Key families of the code-search rows: stocks, futures, then commands and formulas.
constexpr uint32_t GRID_KEY_STOCK = 0x10000;
constexpr uint32_t GRID_KEY_FUTURES = 0x20000;
constexpr uint32_t GRID_KEY_COMMAND = 0x10000000;

#pragma pack(push, 1)
struct ST_GridRowAttr {
  uint32_t key;
  uint8_t textColor;  // GDM_ROWCOLOR colour index, 0 default
  uint8_t backColor;  // 0: the grid background
  uint8_t flags;      // GRF_*
  uint8_t searchFlags;  // GRS_*
};
static_assert(sizeof(ST_GridRowAttr) == 8);

struct ST_GridColAttr {
  uint32_t format;  // DrawText format of the column's cells
  uint8_t flags;    // GCF_*
  uint8_t type;     // GCT_*
};
static_assert(sizeof(ST_GridColAttr) == 6);
#pragma pack(pop)

struct CCellID {
  int row = -1;
  int col = -1;
  bool IsValid() const { return row >= 0 && col >= 0; }
  bool operator==(const CCellID&) const = default;
};

// What the grid's WM_NOTIFY carries: the header, then the cell (column logical).
struct NM_GRIDVIEW {
  NMHDR hdr;
  int iRow;
  int iColumn;
};

// One cell: its text only; how it looks comes from its row and column.
class CGridCell {
 public:
  void SetText(LPCSTR text) { m_strText = text; }
  LPCSTR GetText() const { return m_strText; }
  void Empty() { m_strText.Empty(); }
  // col is the logical column.
  BOOL Draw(CGridCtrl* grid, CDC* dc, int row, int col, CRect rect, BOOL bEraseBkgnd);
  CSize GetTextExtent(CGridCtrl* grid, int row, int col, LPCSTR text, CDC* dc);
  CSize GetCellExtent(CGridCtrl* grid, int row, int col, CDC* dc);
  // A check-box cell flips between "0" and "1" and is repainted.
  void OnClick(CGridCtrl* grid, int row, int col);

  CString m_strText;
};

using GridCompareFunc = int (*)(const CGridCell* a, const CGridCell* b, LPARAM lParam);

class CGridCtrl : public CWnd {
  DECLARE_DYNAMIC(CGridCtrl)

 public:
  CGridCtrl(int nRows = 0, int nCols = 0, int nFixedRows = 0, int nFixedCols = 0);
  ~CGridCtrl() override;

  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Counts and columns.
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  int GetColumnCount() const { return static_cast<int>(m_colWidths.size()); }
  int GetFixedRowCount() const { return m_nFixedRows; }
  int GetFixedColumnCount() const { return m_nFixedCols; }
  BOOL SetRowCount(int n);
  BOOL SetColumnCount(int n);
  BOOL SetFixedRowCount(int n);
  BOOL SetFixedColumnCount(int n);
  void SetColumnAttr(int col, UINT format, int type, LPCSTR header);
  const ST_GridRowAttr& GetRowAttr(int row) const { return m_rowAttrs[static_cast<size_t>(row)]; }
  ST_GridRowAttr& RowAttr(int row) { return m_rowAttrs[static_cast<size_t>(row)]; }
  const ST_GridColAttr& GetColAttr(int col) const { return m_colAttrs[static_cast<size_t>(col)]; }
  // 0 for a hidden or unmatched row, -1 outside the rows.
  int GetRowHeight(int row) const;
  // Whether row r (a valid index) is drawn: neither hidden nor unmatched.
  bool IsRowShown(int r) const { return !(m_rowAttrs[static_cast<size_t>(r)].flags & (GRF_NOMATCH | GRF_HIDDEN)); }
  // Of the logical column shown at the display position; -1 outside the columns.
  int GetColumnWidth(int displayCol) const;
  // The logical column shown at a display position, -1 outside.
  int GetLogicalColumn(int displayCol) const;
  const CUIntArray& GetColumnOrder() const { return m_colOrder; }
  BOOL SetColumnWidth(int displayCol, int width, BOOL bRecalc = TRUE);
  void SetRowHeight(int h);
  void FitRowHeightToFont(int mode);
  void StretchLastColumn();
  void HideColumn(int col, BOOL bShowAll);
  void SetGridLines(int mode);
  void BindColumnLayout(BYTE* pModified, CUIntArray* pOrder, CUIntArray* pWidths);

  // Text.
  BOOL SetItemText(int row, int displayCol, LPCSTR text);
  // Copies the text into buf of bufSize bytes, cut to fit with its NUL; the length copied, 0 for a
  // bad row or column.
  int GetItemText(int row, int logicalCol, char* buf, int bufSize) const;
  LPCSTR GetCellText(int row, int logicalCol) const;

  // Rows by key.
  int AppendRow(uint32_t key, const char* const* texts, int textColour, int backColour);
  int InsertRow(LPCSTR heading, int before = -1);
  int InsertRowFromBlock(int before, uint32_t key, const char* block, int textColour, int backColour);
  int SetRow(int row, uint32_t key, const char* const* texts, int textColour, int backColour, int extraSearchFlags = 0);
  int SetRowFromBlock(int row, uint32_t key, const char* block, int textColour, int backColour);
  int SetCellTextByKey(int logicalCol, uint32_t key, LPCSTR text, int textColour, int backColour);
  int InsertRowByKey(uint32_t key);
  int SetRowKey(int row, uint32_t key);
  uint32_t GetRowKey(int row) const;
  int FindRowByKey(uint32_t key) const;
  int GetSelectedRow();
  BOOL DeleteRow(int row);
  // count rows from first, as DeleteRow on each would leave them, in one pass.
  BOOL DeleteRows(int first, int count);
  int DeleteRowsByKeyRange(uint32_t lo, uint32_t hi);
  void DeleteNonFixedRows();
  BOOL DeleteAllItems();
  void ResetContents();
  void SetUserData(void* p) { m_pUserData = p; }
  BOOL SetCheck(int row, int logicalCol, BOOL bCheck);
  BOOL GetCheck(int row, int logicalCol) const;

  // Selection, focus and scrolling.
  int SelectRows(int from, int to, BOOL bRedraw, BOOL bSelect);
  void SelectRow(int row, BOOL bRedraw, BOOL bSelect);
  void ScrollToRow(int row, BOOL bRedraw);
  void SetFocusCell(int row, int col);
  CCellID GetFocusCell() const { return m_focusCell; }
  int GetScrollPosition(int nBar) const { return nBar == SB_VERT ? m_nVScrollPos : m_nHScrollPos; }
  void ResetScrollBars();

  // Sorting.
  void SortTextItems(int logicalCol, BOOL bAscending, LPARAM lParam = 0);
  void ReSort();

  // Search and filters; each returns the row it leaves best or first, -1 when none.
  int FindRowsByPrefix(const char* text, int filter);
  int FilterRowsByKeyRange(uint32_t lo, uint32_t hi, uint32_t below);
  int FilterRowsByMarkets(const CByteArray& markets);
  int FilterRowsByMarketRange(BYTE lo, BYTE hi);

  // Geometry in client coordinates. A cell's rectangle holds its right and bottom grid lines.
  CCellID GetCellFromPt(CPoint point) const;
  BOOL GetCellRect(int row, int displayCol, CRect* rect) const;
  int GetFixedRowHeight() const;
  int GetFixedColumnWidth() const;
  int GetVirtualHeight() const;
  int GetVirtualWidth() const;
  void RedrawCell(int row, int logicalCol);

  // Painting; the whole of OnDraw runs on one DC, which the tests give as a recording DC.
  virtual void OnDraw(CDC* pDC);

  // Written by the owner after creation.
  void* m_pUserData = nullptr;
  BYTE m_bCodesOnly = 0;
  int m_nHighlightFromCol = 0;
  BYTE m_byDisplayMode = GDM_ROWCOLOR;
  COLORREF m_crNews[4] = {0, 0, 0, 0};
  int m_nGridLines = 3;
  COLORREF m_crGridLine = 0xC0C0C0;
  COLORREF m_crBack;
  BYTE m_byScrollStyle = GSS_NO_HORZ;
  BOOL m_bSortOnClick = FALSE;
  BOOL m_bHandleTabKey = TRUE;
  BOOL m_bEnableSelection = TRUE;
  BOOL m_bTrackFocusCell = TRUE;
  BOOL m_bAllowDraw = TRUE;
  GridCompareFunc m_pfnCompare = nullptr;
  int m_nWheelLines = 3;  // -1: a page per notch

  // Read by the cells as they draw.
  int m_nMargin = 2;
  CFont m_font;
  int m_nNewsCursor = -1;
  int m_nRowHeight = 20;
  COLORREF m_crText, m_crWindow, m_crFace, m_crShadow;
  BOOL m_bAscending = TRUE;
  int m_nSortColumn = -1;

 protected:
  // Mouse modes.
  static constexpr int MOUSE_NOTHING = 0;
  static constexpr int MOUSE_SELECT_ROWS = 3;
  static constexpr int MOUSE_OVER_COL_DIVIDE = 8;
  static constexpr int MOUSE_SIZING_COL = 9;
  static constexpr int MOUSE_PREPARE_EDIT = 10;
  static constexpr int MOUSE_PREPARE_DRAG = 11;
  static constexpr int MOUSE_DRAGGING = 12;

  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKillFocus(CWnd* pNewWnd);
  void OnEditSelectAll();
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);

  void OnFixedRowClick(const CCellID& cell);
  void OnFixedColumnClick(const CCellID& cell);
  void OnBeginDrag();
  void OnDrop(CPoint point);

  // Sends WM_NOTIFY to the owner while it is a window; col is a display column.
  void SendGridNotify(UINT code, int row, int displayCol);
  void PostToOwner(UINT message, WPARAM wParam, LPARAM lParam);
  CWnd* NotifyWindow() const;

  void DestroyCell(int row, int col);
  void DrawCells(CDC* pDC, const CRect& clip);
  void DrawSizingLine(int x);
  // The display column whose right divider (within the capture range) lies under x, -1 none.
  int ColumnDividerAt(CPoint point) const;
  int DisplayColumnLeft(int displayCol) const;
  void SetScrollPosition(int nBar, int pos);
  // The same with the virtual height known, as a search knows it from the rows it changed.
  void ResetScrollBars(int virtualHeight);
  void SetScrollPosition(int nBar, int pos, int total);
  // Scrolls row to one row below the top, above being the height of the shown rows over it, then
  // selects and focuses it.
  void ScrollToRow(int row, BOOL bRedraw, int above, int virtualHeight);
  void ScrollBy(int nBar, int delta);
  int VisibleNonFixedHeight() const;
  int VisibleNonFixedWidth() const;
  // The first non-fixed row shown at the top, and the first non-fixed display column.
  int TopRow() const;
  int LeftColumn() const;
  void EnsureVisible(int row, int displayCol);
  int NextRowWithHeight(int row, int step) const;
  // Total height of the shown rows in [from, to), and their number.
  int ShownHeight(int from, int to) const { return ShownRows(from, to) * m_nRowHeight; }
  int ShownRows(int from, int to) const;
  // After a search, the shown non-fixed rows above row, from m_matchedRows when that is shorter
  // than the rows above; its first `carried` rows are the ones the search passed over.
  int ShownRowsAbove(int row, size_t carried) const;
  int NextColumnWithWidth(int displayCol, int step) const;
  void SortRange(int lo, int hi, int logicalCol, BOOL bAscending, LPARAM lParam);
  void SwapRows(int a, int b);
  void WriteLayoutBack();
  bool NewsTextOf(int row, int logicalCol, CString* text, COLORREF* color);

  // The bytes of columns 0 to 2 the code search looks at first, so that a keystroke touches the
  // texts of the few rows that can match: the first four bytes of columns 0 to 2 and the last four
  // of columns 0 and 2 as the search compares them (columns 0 and 2 upper-cased outside double-byte
  // characters when they begin with a lower-case letter), little-endian, the tail right-aligned.
  struct SearchProbe {
    uint32_t head[3];
    uint32_t tail[2];  // columns 0 and 2
    uint16_t len[3];   // of columns 0 to 2
  };
  // Every change of rows or their order drops the probes, which the next search builds again;
  // a change of one row's texts mends its probe.
  void NoteRowsChanged() { m_bProbesStale = true; }
  void NoteRowTextChanged(int row);
  SearchProbe ProbeOf(int row) const;
  // The rows by the byte a match must begin (or, for a code's ending, end) with, so that a
  // keystroke looks only at the rows that can match and at those the last one left shown.
  void BuildSearchBuckets();

  friend class CGridCell;
  DECLARE_MESSAGE_MAP()

  std::vector<std::vector<CGridCell>> m_rows;
  std::vector<ST_GridRowAttr> m_rowAttrs;
  std::vector<ST_GridColAttr> m_colAttrs;
  std::vector<int> m_colWidths;  // by logical column
  CUIntArray m_colOrder;         // display position -> logical column
  int m_nFixedRows = 0;
  int m_nFixedCols = 0;
  int m_nSelectedRow = -1;
  int m_nVScrollPos = 0;
  int m_nHScrollPos = 0;
  BYTE* m_pLayoutModified = nullptr;
  CUIntArray* m_pLayoutOrder = nullptr;
  CUIntArray* m_pLayoutWidths = nullptr;
  int m_nInsertCursor = -1;
  int m_nMouseMode = 0;
  int m_nDragHeaderCol = -1;  // display column whose header may be dragged
  CCellID m_clickCell, m_selStartCell, m_focusCell, m_dropCell;
  CPoint m_LeftClickDownPoint, m_LastMousePoint;
  BOOL m_bLMouseButtonDown = FALSE;
  int m_nResizeCaptureRange = 3;
  int m_nSizingCol = -1;    // display column being sized
  int m_nSizingLineX = -1;  // where the inverted line is drawn, -1 none
  bool m_bInSize = false;
  std::vector<SearchProbe> m_probes;
  bool m_bProbesStale = true;
  std::vector<int32_t> m_bucketStart;
  std::vector<int> m_bucketRows[12];
  bool m_bBucketsStale = true;
  // With m_bMatchesKnown, every row without GRF_NOMATCH is in m_matchedRows.
  std::vector<int> m_matchedRows;
  std::vector<int> m_carriedRows;
  bool m_bMatchesKnown = false;
};
