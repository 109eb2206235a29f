// CDrawTable: the text table of every page, a grid of cell strings with a descriptor per column and
// per row, one contract per row, drawn with a header row or a title column and change highlights.
#pragma once

#include <cstdint>
#include <vector>

#include "core/composite_fields.h"
#include "core/market_records.h"
#include "core/table_line.h"
#include "pages/draw_obj.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ui/gdi.h"

class CFont;
class CPaneHost;
struct ST_ColumnDef;
struct ST_ZqFinance;

// Program-wide values of the tables.
extern int g_nHighlightSeconds;   // a changed cell shows the highlight this long
extern int g_nRowSpacingDelta;    // nonzero only while the spacing command re-lays out the pages
extern int g_nColSpacingDelta;

// m_byOptions.
constexpr BYTE DTO_NAMES_WITHOUT_HEADER = 0x01;
constexpr BYTE DTO_CLIP_RIGHT_EDGE = 0x04;  // a cell is drawn only when the clip reaches its right edge

// HitTest results beside the cell index + 1.
constexpr int HIT_ORDER_PRICE = 0x8000000;  // | cell index: a cell of an order-book price column
constexpr int HIT_HEADER = 0x100000;        // | column
constexpr int FIELD_COMPOSITE = 0x1000;

constexpr int TABLE_ARROW_ROOM = 9;     // pixels kept beside a value for its arrow
constexpr int CELL_NAME_CHARS = 30;     // a name cell holds at most this many bytes

// Scheme colours of the tables.
constexpr int TCLR_UP = 16;
constexpr int TCLR_FLAT = 17;
constexpr int TCLR_DOWN = 18;
constexpr int TCLR_HIGHLIGHT = 40;
constexpr int TCLR_HIGHLIGHT_BACK = 42;
constexpr int TCLR_BAND = 82;
constexpr int TCLR_PLAIN = 86;
constexpr int TCLR_LIST_BACK = 87;
constexpr int TCLR_GRID = 97;
constexpr int TCLR_SELECTION = 129;
constexpr int TCLR_SELECTION_BACK = 273;  // the selected row of a table without a title column

// The argument block of Setup, in its order.
// A price text's trend mark ('+', ' ', '-'; see FormatPriceMark), and the colour the quote tables
// show a marked value in (the rise colour for a text without a mark).
bool IsTrendMark(char c);
COLORREF TrendMarkColour(char mark);

struct ST_TableSetup {
  uint16_t style;        // added to m_wStyle
  int cols;
  int rowsPerGroup;
  int groups;
  CFont* font;           // NULL: the DC's
  int penStyle;
  int penWidthX;
  int penWidthY;
  int penColorKey;
  const CPtrArray* colLines;  // copied; the caller keeps its own
  const CPtrArray* rowLines;
  CBasePageView* view;
};

// What Refresh resolved for the row it fills.
struct ST_RefreshRow {
  ST_ContractKey key;
  const ST_CodeRec* code;
  const ST_ZqHq* zq;             // stocks and indices
  const ST_QhHq* qh;             // futures and options
  const ST_ZqFinance* finance;
  const ST_QhContract* contract;
  const ST_OptSeries* series;
  const ST_QhContract* underlying;
  const ST_QhHq* underlyingHq;
  const ST_ColumnDef* def;       // the column being filled
  int reference;
  int divisor;
  int16_t decimals;
};

// A text with characters outside ASCII (a name) and its extent, so that a name shown again, as a
// ranking reply shows most of the last one's, is measured once.
struct ST_WideExtent {
  static constexpr int kMaxText = 31;
  uint8_t length;
  char text[kMaxText];
  CSize extent;
};

// The widths of the ASCII characters and of the empty text in the font a DC last measured with, so
// that numbers are measured without asking the DC, which makes a string of every text it measures.
struct ST_TextWidths {
  bool valid;
  LOGFONT font;
  int mapMode;
  CSize windowExt;
  CSize viewportExt;
  BOOL printing;
  int height;
  int aveCharWidth;
  int emptyWidth;
  int16_t ascii[128];
  ST_WideExtent wide[256];  // pairs: the newer of a pair first
};

class CDrawTable : public CDrawObj {
  DECLARE_DYNCREATE(CDrawTable)

 public:
  CDrawTable();
  explicit CDrawTable(const RECT& position);
  ~CDrawTable() override;

  HCURSOR GetHandleCursor(int hit) override;
  void Refresh(CBasePageView* view) override;
  void SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) override;
  void Draw(CDC* pDC, const RECT* clip) override;
  BOOL MoveTo(const RECT* rect, CBasePageView* view) override;
  int HitTest(int x, int y, CBasePageView* view, int flags) override;
  void OnDoubleClick(int hit, CBasePageView* view) override;
  BOOL OnKeyDown(int vk, int repeat, int flags, CBasePageView* view) override;
  void OnRowAction(int hit, CBasePageView* view) override;

  virtual BOOL Setup(const ST_TableSetup* args);
  virtual BOOL GetCellRect(int col, int row, RECT* out);
  virtual BOOL FitToSize(SIZE* inOut);

  // The forms above measure with the page's client DC; these with the DC given.
  BOOL Setup(const ST_TableSetup* args, CDC* dc);
  void Refresh(CBasePageView* view, CDC* dc);
  void Remeasure(CDC* dc);
  void Remeasure(CBasePageView* view);

  // Cells = rows per group x groups x columns, all empty, change times cleared.
  void ResetCells();
  void AddRowGroups(int n);
  // Bit 0 solid row separators, bit 1 solid column separators, else none; colour key 97.
  void SetGridLines(int flags);
  void SetFont(CFont* font) { m_hFont = font; }
  // For each {field id, title, link}: a descriptor of the quote column's format; link bit 7 adds pen.
  struct ST_FieldEntry {
    int16_t field;
    char title[20];
    BYTE link;
  };
  static void AddFieldColumns(CPtrArray* out, int count, const ST_FieldEntry* entries, const ST_LinePen* pen,
                              int titleColour);

  void SetContractKeys(const ST_ContractKey* keys, int count, CBasePageView* view);
  void SetContractKeys(const ST_ContractKey* keys, int count, CDC* dc);
  // -1 for a row outside the keys or an unknown contract; the new row index otherwise.
  int SetRowContract(const ST_ContractKey* key, int row, CBasePageView* view, int flag);
  void AppendContractRow(CBasePageView* view);
  // TRUE when the column's minimum width grew.
  BOOL SetCellText(int col, int row, const char* text, CDC* dc, int noHighlight);
  void GetCellText(int col, int row, CString* out) const;
  // (index mod columns, index / columns) for an index of a cell, else (-1, -1).
  void CellToColRow(int index, int* col, int* row) const;
  int ColRowToCell(int col, int row) const;
  void SetScrollPos(CBasePageView* view, int col, int row);

  void Resize(const RECT* rect);
  // Keeps rect as the layout rectangle and gives the table's own rectangle at its top-left: the
  // lines fitted to what its frame leaves inside.
  CRect FitLayout(const RECT* rect);
  void FrameToContent(RECT* rect) const;
  void ContentToFrame(RECT* rect) const;
  BOOL GetCellRectByIndex(int index, RECT* out);
  BOOL GetRowRect(int row, RECT* out);
  // Where the selection of the row is drawn: the band of GetRowRect in a title-column table, the
  // whole row across its group in the others; empty when the row is not drawn.
  BOOL GetSelectionRect(int row, RECT* out);
  void GetCellTextRect(RECT* inOut, int index, CDC* dc);

  int SelectCell(int index, CBasePageView* view);
  void SelectCellAt(int col, int row, CBasePageView* view);
  void InvalidateCell(int col, int row, CBasePageView* view, BOOL scroll);
  // The field ids of columns 1.. as one set of [抬头]; index of the set, or -1.
  int SaveHeaderSet(int index, const char* name, BOOL overwrite);
  void ExpireHighlights(int64_t now, CBasePageView* view);

  // The raw value of the current row and column; 0x80000000 means the double in *out.
  int GetFieldValue(double* out);
  // out holds FORMAT_TEXT_SIZE bytes.
  void FormatDoubleCell(double value, short decimals, char* out) const;

  // Row numbers of the name column count from here (the report's top row + 1).
  virtual int RowNumberBase(CBasePageView* view);

  ST_RefreshRow m_row{};
  BYTE m_byOptions = 0;
  CStringArray m_cells;
  int m_nCols = 0;
  int m_nRowsUsed = 0;
  int m_nGroups = 1;
  int m_nKeys = 0;
  ST_ContractKey* m_pKeys = nullptr;
  CWordArray m_rowStamps;
  // What each row keeps of its composite fields: the linked quotes' stamps last seen and the last
  // value of each item, so that rows sharing one association never consume each other's changes.
  struct ST_CompositeRow {
    uint16_t linkedStamps[COMPOSITE_RELATED];
    double values[COMPOSITE_ITEMS];
  };
  std::vector<ST_CompositeRow> m_compositeRows;
  const ST_CompositeField* m_pComposite = nullptr;  // of the row being refreshed
  ST_ContractKey m_compositeKeys[4] = {};           // its contract and the linked ones
  bool m_bLinkedData = false;                       // every linked quote has data
  int m_nRefreshRow = 0;                            // the row being refreshed
  int m_nHeaderHeight = 0;
  int m_nTitleWidth = 0;
  int m_nSelCol = -1;
  int m_nSelRow = -1;
  int m_nScrollCol = 0;
  int m_nScrollRow = 0;
  CTableLineArray m_cols;
  CTableLineArray m_rows;
  CFont* m_hFont = nullptr;
  ST_LinePen m_framePen{};
  int m_nHiddenCols = 0;
  BYTE m_bIconLeft = 1;
  int m_nRowsPerGroup = 0;
  BYTE m_bShownOnly = 0;
  BYTE m_bHighlight = 0;
  CDWordArray m_changeTimes;
  int16_t m_nTitleSet = 0;
  int16_t m_nFirstField = 0;
  BYTE m_bySortField = 0;
  BYTE m_bySortDir = 0;
  BYTE m_byRefreshFlags = 0;
  BYTE m_bNoRefresh = 0;

 protected:
  void DrawFrame(CDC* dc, const CRect& clip);
  void DrawCell(CDC* dc, int index, const CRect& cell, const CRect& textRect, const ST_TableLine* line,
                const ST_TableLine* column);
  // The row height of the font: height + external leading (+ the row spacing for list tables).
  int FontRowHeight(CDC* dc) const;
  int TitleWidth(CDC* dc, const ST_TableLine* column) const;
  int CellWidth(CDC* dc, const ST_TableLine* line, const char* text, int length);
  int CellCount() const { return m_cells.GetSize(); }
  // dc's extent of the text, from the width table while the text is ASCII or the empty text.
  CSize TextExtent(CDC* dc, const char* text, int length);
  // dc's extent of a text with wider characters, remembered by the text.
  CSize WideExtent(CDC* dc, const char* text, int length);
  const ST_TableLine* LineOfCell(int col, int row) const;
  void WriteRowName(int row, CDC* dc, int number);
  BOOL HasNameColumn(int* col) const;
  // Empty highlight times and a cleared grid as large as the cells.
  void ClearChangeTimes();
  // The height of rows 0..j-1 of group g, and the width of columns [from, to) (only the shown
  // ones when shownOnly): from the offsets while a paint keeps them, else summed from the lines.
  int RowsHeight(int g, int j) const;
  int ColumnsWidth(int from, int to, bool shownOnly) const;

  // Running sums of the row slots' heights and of the columns' widths, kept only while Draw runs
  // (nothing resizes a line then), so that placing each cell costs no walk from the table's top.
  struct ST_LineOffsets {
    bool valid = false;
    std::vector<int> rowTop;     // slot s: heights of slots 0..s-1
    std::vector<int> colLeft;    // column i: widths of columns 0..i-1
    std::vector<int> shownLeft;  // column i: widths of the shown columns among 0..i-1
    CRect content;               // the inside of the frame, where the cells lie
    bool rowsRise = false;       // no slot's height is negative, so the slots lie in their order
    int widestRowPen = 0;        // the widest pen of a row line
  };
  void KeepLineOffsets();
  // FrameToContent of the table's rectangle.
  CRect ContentRect() const;
  // The top and bottom of a shown row from the kept offsets, as GetCellRect places its cells; false
  // when the offsets are not kept or the row is not shown.
  bool KeptRowSpan(int row, int* top, int* bottom) const;
  // Slots [*first, *last) of a one-group table that may come within margin pixels of the clip;
  // every shown row of another slot lies wholly above or below that. False when the kept offsets
  // cannot tell.
  bool SlotsNearClip(const CRect& clip, int margin, int* first, int* last) const;
  // A shown row that lies wholly above or below the clip, known from the kept offsets alone.
  bool RowMissesClip(int row, const CRect& clip) const {
    int top, bottom;
    return KeptRowSpan(row, &top, &bottom) && (bottom <= clip.top || top >= clip.bottom);
  }
  // Keeps the offsets while it lives: for passes that write cells but resize no line.
  struct ST_OffsetsScope {
    explicit ST_OffsetsScope(CDrawTable* table) : offsets(table->m_offsets) { table->KeepLineOffsets(); }
    ~ST_OffsetsScope() { offsets.valid = false; }
    ST_LineOffsets& offsets;
  };
  ST_LineOffsets m_offsets;

  ST_TextWidths m_widths{};

  // Refresh's pieces.
  bool ResolveRow(int w);
  bool RowUnchanged(int w) const;
  // A row of a real contract, its key's hint still on its record and no underlying to follow, whose
  // quote kept the stamp the row was filled under: ResolveRow would leave its key as it is and
  // RowUnchanged would skip it, so it is skipped without resolving.
  bool RowKeptItsStamp(int w) const;
  // The linked contracts of row w's association (m_pComposite): their keys and whether each quote has
  // data; each linked quote's change is seen once by the row. True when a linked quote changed. An
  // association without a first linked key, or with an unknown one, is dropped for this row.
  bool CheckCompareRows(int w);
  // The text of composite column fieldId for the current row; false when nothing is written.
  bool CalcCompositeField(int fieldId, char* out, size_t size);
  // The text of descriptor line for the current row; false when nothing is written.
  bool FieldText(const ST_TableLine* line, char* out, size_t size);
  bool StatisticsText(int code, char* out, size_t size);
  bool OptionText(int code, char* out, size_t size);
  void FinishMark(const ST_TableLine* line, char* text) const;
};

// Collects a table's changed cells and marks them for repaint, one rectangle per run of cells side
// by side in a row, so that the unchanged cells between are not repainted; cells not shown need no
// repaint.
class ChangedCells {
 public:
  ChangedCells(CDrawTable* table, CPaneHost* host) : table_(table), host_(host) {}
  // Returns whether the cell is shown.
  bool Add(int col, int row);
  // Marks the run collected last; Add does it when a cell does not follow it.
  void Flush();
  // The union of every rectangle marked.
  CRect All() const { return all_; }

 private:
  CDrawTable* table_;
  CPaneHost* host_;
  int row_ = -1;
  int col_ = -2;  // the run's last column
  CRect rowRect_;
  CRect all_;
};
