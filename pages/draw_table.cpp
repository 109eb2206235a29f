/*
 * Lays out, measures, fills, draws and hit-tests a grid whose rows and columns are described by
 * ST_TableLine records. Setup copies those records, and MoveTo and Resize fit them to a rectangle
 * through FitLayout and FitToSize. SetContractKeys names the rows, SetCellText stores values and
 * widens columns, and GetCellRect turns a column and row into the rectangle that drawing, hit
 * testing and repainting share. A cell's number is row * m_nCols + column, which indexes both the
 * texts and the change times. Writing text raises column minimums, and the sizes follow at the
 * next fit.
 */
#include "pages/draw_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/display_names.h"
#include "core/frame_clock.h"
#include "core/frame_settings.h"
#include "core/ini_helpers.h"
#include "core/quote_columns.h"
#include "core/sys_control.h"
#include "core/text_marks.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "pages/formatters.h"
#include "pages/measure_dc_p.h"
#include "pages/table_hooks.h"
#include "pages/title_sets.h"
#include "platform/ui/answerer.h"
#include "platform/ui/dc.h"
#include "platform/ui/wm.h"
#include "res/resource.h"

// DrawCell and ExpireHighlights both measure a highlight's age against this and must agree on the
// limit, or a cell would keep its highlight on the screen.
int g_nHighlightSeconds = 2;
// MoveTo adds this and the column delta to the minimum sizes of a list table's lines on each call,
// so a nonzero value may be in force for just one move of a table, or the spacing is added again.
int g_nRowSpacingDelta = 0;
int g_nColSpacingDelta = 0;

IMPLEMENT_DYNCREATE(CDrawTable, CDrawObj)

namespace {

const char kSortUp[] = "↑";
const char kSortDown[] = "↓";
constexpr int kArrowHead = 4;      // half the arrow's width, and its head's height
constexpr int kArrowGap = 4;       // between a value and its arrow
constexpr int kArrowGapTitled = 5; // left of the value in title-column tables
constexpr int kSelectionInset = 4;

// The first character of a cell with its arrow bits, and without them.
BYTE ArrowBits(char c) { return static_cast<BYTE>(c) & (CELL_ARROW_UP | CELL_ARROW_DOWN); }
char WithoutArrowBits(char c) { return static_cast<char>(static_cast<BYTE>(c) & ~(CELL_ARROW_UP | CELL_ARROW_DOWN)); }

// A filled triangle on a 3-pixel stem, its apex toward the arrow's direction.
void DrawArrow(CDC* dc, int x, const CRect& cell, bool up, COLORREF colour) {
  // The pen and brush are locals, so the old ones are selected back before the function ends: a
  // GDI object must not be destroyed while a DC still has it selected.
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  int mid = cell.top + cell.Height() / 2;
  const int head = kArrowHead;
  POINT tri[3];
  // With x 10 and mid 50 the up arrow has its apex at (14, 45) and its base from (10, 49) to (18,
  // 49); the stem starts at (13, 49), 3 wide and 5 high.
  if (up) {
    tri[0] = {x + head, mid - head - 1};
    tri[1] = {x, mid - 1};
    tri[2] = {x + 2 * head, mid - 1};
    dc->Polygon(tri, 3);
    dc->FillSolidRect(x + head - 1, mid - 1, 3, head + 1, colour);
  } else {
    tri[0] = {x + head, mid + head + 1};
    tri[1] = {x, mid + 1};
    tri[2] = {x + 2 * head, mid + 1};
    dc->Polygon(tri, 3);
    dc->FillSolidRect(x + head - 1, mid - head, 3, head + 1, colour);
  }
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

void DrawLine(CDC* dc, const ST_LinePen& pen, int x1, int y1, int x2, int y2, int width) {
  // A pen of PS_NULL stands for "no line", so callers can pass a line's pen without looking at it.
  if (pen.style == PS_NULL) return;
  CPen p(pen.style, width, GetSchemeColor(static_cast<uint32_t>(pen.colorKey)));
  CPen* old = dc->SelectObject(&p);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

}  // namespace

// A value text can carry its trend in its first character: blank for flat, '+' for up, '-' for
// down. DrawCell cuts the mark off for lines without TLF_KEEP_MARK.
bool IsTrendMark(char c) { return c == ' ' || c == '+' || c == '-'; }

// Whatever is neither a blank nor '-' takes the rising colour, so a text that begins with a digit
// counts as rising where the line's valueColor is -1.
COLORREF TrendMarkColour(char mark) {
  if (mark == ' ') return GetSchemeColor(TCLR_FLAT);
  if (mark == '-') return GetSchemeColor(TCLR_DOWN);
  return GetSchemeColor(TCLR_UP);
}

CDrawTable::CDrawTable() = default;

CDrawTable::CDrawTable(const RECT& position) : CDrawObj(position) {}

// m_pKeys is the table's own copy, allocated with new[] by SetContractKeys and AppendContractRow.
CDrawTable::~CDrawTable() { delete[] m_pKeys; }

// ---- set-up and measuring ----

int CDrawTable::FontRowHeight(CDC* dc) const {
  // Measures the font that is selected in dc, so the caller has to select m_hFont first, as
  // Remeasure does.
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  int h = tm.tmHeight + tm.tmExternalLeading;
  if (m_bListTable) h += g_nExtraRowSpacing;
  return h;
}

int CDrawTable::TitleWidth(CDC* dc, const ST_TableLine* column) const {
  // The width includes the sort arrow that DrawFrame puts before the title of the sorted column,
  // so the title still fits while the table is sorted by it. A m_bySortField of 0 means no
  // sorting.
  int width = dc->GetTextExtent(column->title, static_cast<int>(std::strlen(column->title))).cx;
  if (m_bySortField != 0 && column->fieldId == m_bySortField)
    width += dc->GetTextExtent((m_bySortDir & 0x02) ? kSortUp : kSortDown, 2).cx;
  return width;
}

// Adds up kept character widths instead of asking the DC about each text. The widths are taken
// anew when the font, mapping mode, extents or printing state of the DC differ from those they
// were measured with. A text with a byte outside 0x20..0x7E goes whole to WideExtent, and the
// empty-value text has a width of its own.
CSize CDrawTable::TextExtent(CDC* dc, const char* text, int length) {
  ST_TextWidths& w = m_widths;
  LOGFONT font{};
  if (const CFont* current = dc->GetCurrentFont()) font = current->m_logFont;
  if (!w.valid || std::memcmp(&font, &w.font, sizeof font) != 0 || w.mapMode != dc->GetMapMode() ||
      w.windowExt != dc->GetWindowExt() || w.viewportExt != dc->GetViewportExt() || w.printing != dc->IsPrinting()) {
    w.font = font;
    w.mapMode = dc->GetMapMode();
    w.windowExt = dc->GetWindowExt();
    w.viewportExt = dc->GetViewportExt();
    w.printing = dc->IsPrinting();
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    w.aveCharWidth = tm.tmAveCharWidth;
    w.height = dc->GetTextExtent("0", 1).cy;
    w.emptyWidth = dc->GetTextExtent(kEmptyValueText, static_cast<int>(std::strlen(kEmptyValueText))).cx;
    // A character's advance is rarely a whole pixel, and a text is as wide as its advances add up
    // to: each is taken from a run of ten and rounded up, so that no text is measured narrower than
    // it is drawn.
    constexpr int kRun = 10;
    for (int c = 0; c < 128; ++c) {
      char run[kRun];
      std::memset(run, c, sizeof run);
      // A run of ten that measures 63 gives (63 + 9) / 10 = 7 per character. Control characters
      // and 0x7F can stay at 0, because the adding loop below hands a text that holds one to
      // WideExtent before reading its entry.
      w.ascii[c] = static_cast<int16_t>(c >= 0x20 && c < 0x7F ? (dc->GetTextExtent(run, kRun).cx + kRun - 1) / kRun : 0);
    }
    // A length of 0 marks a slot as free. WideExtent looks for lengths above 0, so extents taken
    // with the former font can no longer match.
    for (ST_WideExtent& e : w.wide) e.length = 0;
    w.valid = true;
  }
  static const size_t kEmptyLength = std::strlen(kEmptyValueText);
  if (static_cast<size_t>(length) == kEmptyLength && std::memcmp(text, kEmptyValueText, kEmptyLength) == 0)
    return CSize(w.emptyWidth, w.height);
  int width = 0;
  for (int i = 0; i < length; ++i) {
    auto c = static_cast<BYTE>(text[i]);
    if (c < 0x20 || c >= 0x7F) return WideExtent(dc, text, length);
    width += w.ascii[c];
  }
  return CSize(width, w.height);
}

// Keeps extents of texts with multi-byte or control characters in pairs of slots picked by an
// FNV-1a hash. Go through TextExtent, which first drops the slots when the font or DC has changed.
// Empty texts and those longer than kMaxText are measured directly and not kept. A slot stores the
// length in a uint8_t, so kMaxText must stay at 255 or below.
CSize CDrawTable::WideExtent(CDC* dc, const char* text, int length) {
  if (length <= 0 || length > ST_WideExtent::kMaxText) return dc->GetTextExtent(text, length);
  uint32_t hash = 2166136261u;
  for (int i = 0; i < length; ++i) hash = (hash ^ static_cast<BYTE>(text[i])) * 16777619u;
  ST_WideExtent* pair = &m_widths.wide[(hash % (std::size(m_widths.wide) / 2)) * 2];
  for (int i = 0; i < 2; ++i)
    if (pair[i].length == length && std::memcmp(pair[i].text, text, static_cast<size_t>(length)) == 0) return pair[i].extent;
  // A new text takes the first slot of the pair and pushes the former one into the second, whose
  // own text is lost. A hit in the second slot does not move it forward, so the pair drops its
  // oldest entry, not the one unused for longest.
  pair[1] = pair[0];
  pair[0].extent = dc->GetTextExtent(text, length);
  pair[0].length = static_cast<uint8_t>(length);
  std::memcpy(pair[0].text, text, static_cast<size_t>(length));
  return pair[0].extent;
}

int CDrawTable::CellWidth(CDC* dc, const ST_TableLine* line, const char* text, int length) {
  // TextExtent has to run first: it refreshes m_widths, from which the average width and the digit
  // width below are read. The whole stored text is measured, its trend mark included, and a
  // triangle is given as much width as the text is high.
  CSize extent = TextExtent(dc, text, length);
  int width = extent.cx;
  if (line->flags & TLF_KEEP_MARK) width += m_widths.aveCharWidth;
  if (line->flags & TLF_ARROW) width += TABLE_ARROW_ROOM;
  if (line->flags & TLF_TRIANGLE) width += extent.cy;
  // A list table keeps a digit's width between neighbouring values, so that two never read as one.
  return width + (m_bListTable ? g_nColSpacing + m_widths.ascii[static_cast<int>('0')] + 2 : 2);
}

BOOL CDrawTable::Setup(const ST_TableSetup* args) {
  MeasureDC dc(args->view, args->font);
  return Setup(args, dc.Get());
}

// Rebuilds the table from args: copies the lines, sizes them with the font, empties the cells and
// lays everything out. Style bits are added and not cleared, so those of an earlier Setup remain,
// DOS_MULTI_ROW included. The font is kept as a pointer that later measuring and drawing use, so
// it must stay alive that long.
BOOL CDrawTable::Setup(const ST_TableSetup* args, CDC* dc) {
  m_wStyle |= args->style;
  m_nCols = std::max(0, args->cols);
  m_nRowsPerGroup = std::max(1, args->rowsPerGroup);
  m_nGroups = std::max(1, args->groups);
  m_hFont = args->font;
  m_framePen = {args->penStyle, args->penWidthX, args->penWidthY, args->penColorKey};

  DCScope scope(dc);
  if (m_hFont != nullptr) dc->SelectObject(m_hFont);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  int fontHeight = tm.tmHeight + tm.tmExternalLeading;
  DeleteTableLines(&m_rows);
  DeleteTableLines(&m_cols);
  m_nTitleWidth = 0;
  int rowCount = args->rowLines != nullptr ? args->rowLines->GetSize() : 0;
  for (int i = 0; i < rowCount; ++i) {
    // The table holds its own copy of the record; the one in args remains the caller's.
    auto* row = new ST_TableLine(*static_cast<const ST_TableLine*>(args->rowLines->GetAt(i)));
    // A list table's row gets at least the font height plus the extra spacing. In other tables a
    // given size stands unless it is lower than the font.
    if (m_bListTable) {
      row->min = fontHeight + g_nExtraRowSpacing;
      row->size = std::max(row->size, row->min);
    } else if (row->size < tm.tmHeight) {
      row->size = row->min = fontHeight;
    }
    if (m_wStyle & DOS_TITLE_COLUMN)
      m_nTitleWidth = std::max(m_nTitleWidth, static_cast<int>(dc->GetTextExtent(row->title, static_cast<int>(std::strlen(row->title))).cx));
    m_rows.Add(row);
  }
  if (rowCount > 1) {
    m_wStyle |= DOS_MULTI_ROW;
    // Rounded up, so the last group may be short: 25 rows in 2 groups give (25 + 1) / 2 = 13 rows
    // per group.
    m_nRowsPerGroup = (rowCount + m_nGroups - 1) / m_nGroups;
  }
  int extra = m_bListTable ? g_nColSpacing + tm.tmAveCharWidth : 0;
  int colCount = args->colLines != nullptr ? args->colLines->GetSize() : 0;
  for (int i = 0; i < colCount; ++i) {
    auto* col = new ST_TableLine(*static_cast<const ST_TableLine*>(args->colLines->GetAt(i)));
    int width = TitleWidth(dc, col) + extra;
    // A title that needs 40 gets 41. A column already that wide keeps the min it came with, and it
    // is min, not size, from which FitToSize starts.
    if (col->size < width + 1) col->size = col->min = width + 1;
    m_cols.Add(col);
  }
  const ST_TableLine* row0 = GetTableLine(&m_rows, 0);
  // Without DOS_MULTI_ROW the height decides the number of rows: 205 with rows of 20 gives 10.
  // FitToSize works it out again for the height left without frame and header.
  if (!(m_wStyle & DOS_MULTI_ROW) && row0 != nullptr && row0->size > 0)
    m_nRowsPerGroup = std::max(1, m_position.Height() / row0->size);
  // Needed before the MoveTo below, because FrameToContent takes the header height off the top.
  m_nHeaderHeight = (m_wStyle & DOS_HEADER_ROW) && row0 != nullptr ? row0->size : 0;
  // Sizes the cells from the row, group and column counts, so it has to wait until m_nRowsPerGroup
  // is settled.
  ResetCells();
  CRect position(m_position);
  // CDrawObj::MoveTo changes nothing when given the position the pane already has. Emptying
  // m_position first makes this count as a move even when the table stays in the same place.
  m_position.SetRectEmpty();
  MoveTo(&position, args->view);
  return TRUE;
}

void CDrawTable::Remeasure(CBasePageView* view) {
  MeasureDC dc(view, m_hFont);
  Remeasure(dc.Get());
}

// Recomputes row heights and column minimums from the current font, spacing and texts. The cell
// loop raises only min, and FitToSize is what copies min into size, so the table has to be fitted
// again before it is drawn.
void CDrawTable::Remeasure(CDC* dc) {
  DCScope scope(dc);
  if (m_hFont != nullptr) dc->SelectObject(m_hFont);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  int rowHeight = FontRowHeight(dc);
  for (int i = 0; i < m_rows.GetSize(); ++i) {
    auto* row = static_cast<ST_TableLine*>(m_rows[i]);
    row->size = row->min = rowHeight;
  }
  const ST_TableLine* row0 = GetTableLine(&m_rows, 0);
  m_nHeaderHeight = (m_wStyle & DOS_HEADER_ROW) && row0 != nullptr ? row0->size : 0;
  int extra = 2 + (m_bListTable ? g_nColSpacing + tm.tmAveCharWidth : 0);
  for (int i = 0; i < m_cols.GetSize(); ++i) {
    auto* col = static_cast<ST_TableLine*>(m_cols[i]);
    col->size = col->min = TitleWidth(dc, col) + extra;
  }
  bool header = (m_wStyle & DOS_HEADER_ROW) != 0;
  for (int i = 0; i < CellCount() && m_nCols > 0; ++i) {
    auto* col = static_cast<ST_TableLine*>(m_cols[i % m_nCols]);
    // Without a header row just the TLF_WIDEN columns grow with their contents.
    if (!header && !(col->flags & TLF_WIDEN)) continue;
    if (m_bShownOnly && !(col->flags & TLF_SHOWN)) continue;
    const CString& text = m_cells[i];
    col->min = std::max(col->min, CellWidth(dc, col, text, text.GetLength()));
  }
}

// Holds one entry per cell while highlighting is on and is empty otherwise, so readers check the
// index against its size. An entry is 0 before the first write, 1 when there is no change to show,
// and from 2 on the time of the last change.
void CDrawTable::ClearChangeTimes() {
  m_changeTimes.RemoveAll();
  if (m_bHighlight) m_changeTimes.SetSize(CellCount());
}

void CDrawTable::ResetCells() {
  m_cells.RemoveAll();
  m_cells.SetSize(m_nRowsPerGroup * m_nGroups * m_nCols);
  ClearChangeTimes();
}

void CDrawTable::AddRowGroups(int n) {
  // n counts rows: each adds m_nCols cells at the end, so existing cells keep their numbers. The
  // change times start afresh, which ends running highlights.
  if (n <= 0) return;
  m_cells.SetSize(CellCount() + n * m_nCols);
  ClearChangeTimes();
}

void CDrawTable::SetGridLines(int flags) {
  ST_LinePen solid{PS_SOLID, 1, 1, TCLR_GRID};
  ST_LinePen none{PS_NULL, 1, 1, TCLR_GRID};
  // The value 1 in flags stands for lines under the rows and 2 for lines after the columns. A
  // clear bit takes existing lines away, as the pen is replaced either way.
  for (int i = 0; i < m_rows.GetSize(); ++i) static_cast<ST_TableLine*>(m_rows[i])->pen = (flags & 1) ? solid : none;
  for (int i = 0; i < m_cols.GetSize(); ++i) static_cast<ST_TableLine*>(m_cols[i])->pen = (flags & 2) ? solid : none;
}

void CDrawTable::AddFieldColumns(CPtrArray* out, int count, const ST_FieldEntry* entries, const ST_LinePen* pen,
                                 int titleColour) {
  // The lines are created here and handed over in out. Setup copies lines and does not take them,
  // so whoever owns out has to delete them.
  for (int i = 0; i < count; ++i) {
    const ST_FieldEntry& e = entries[i];
    ST_ColumnDef def{};
    // A field outside g_colDefs still gets a column, with no type or flags and a value colour of
    // -1, which DrawCell reads as "colour by trend mark".
    def.crValue = -1;
    if (e.field >= 0 && e.field < g_colDefs.GetSize()) def = g_colDefs[e.field];
    // The entry's title may fill its array without a terminator, so it is copied into a zeroed
    // buffer one byte longer.
    char title[sizeof e.title + 1] = {};
    std::memcpy(title, e.title, sizeof e.title);
    auto* line = new ST_TableLine;
    line->InitField(e.field, titleColour, 0, title, ColumnTypeFlags(def.byType) | QUOTE_COLUMN_FORMAT,
                    static_cast<int16_t>(DT_RIGHT), def.crValue);
    line->colFlags = def.byFlags;
    // link packs two things: the low seven bits are the row link, and 0x80 asks for a line after
    // the column. 0x83 gives rowLink 3 and the pen.
    line->rowLink = static_cast<int16_t>(e.link & 0x7F);
    if ((e.link & 0x80) && pen != nullptr) line->pen = *pen;
    out->Add(line);
  }
}

// ---- contracts and cells ----

BOOL CDrawTable::HasNameColumn(int* col) const {
  if (!(m_wStyle & DOS_HEADER_ROW) && !(m_byOptions & DTO_NAMES_WITHOUT_HEADER)) return FALSE;
  for (int i = 0; i < m_cols.GetSize(); ++i) {
    if (static_cast<const ST_TableLine*>(m_cols[i])->fieldId == FIELD_NAME) {
      *col = i;
      return TRUE;
    }
  }
  return FALSE;
}

int CDrawTable::RowNumberBase(CBasePageView*) { return 0; }

// Writes the name of a row's contract, with the number before it when a table with a header row is
// sorted. The font must be selected in dc, since SetCellText measures with it to widen the column.
// Without a name column, a key for the row or a code record, the cell stays as it was.
void CDrawTable::WriteRowName(int row, CDC* dc, int number) {
  int col = 0;
  if (!HasNameColumn(&col) || row < 0 || row >= m_nKeys) return;
  // A copy is resolved, so the stored key stays relative and is resolved anew the next time.
  ST_ContractKey key = m_pKeys[row];
  ResolveRelativeContract(&key);
  const ST_CodeRec* rec = FindCodeRec(&key, true);
  if (rec == nullptr) return;
  // Leaves the name in the global g_szSecName, which has to be read before another lookup replaces
  // it.
  GetSecurityDisplayName(rec);
  // The number right-aligned in four places and a blank before the name (as "%4d %s"), written
  // directly: every ranking reply writes each shown row's name twice.
  char text[CELL_NAME_CHARS + 16];
  char* at = text;
  if ((m_wStyle & DOS_HEADER_ROW) && m_bySortField != 0) {
    char digits[12];
    const auto n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    // 7 becomes three blanks and "7", while a number of more than four digits is written in full.
    // An int takes up to 11 characters, which fit with the blank into the 16 bytes beyond the
    // name.
    for (size_t pad = n; pad < 4; ++pad) *at++ = ' ';
    std::memcpy(at, digits, n);
    at += n;
  }
  if (m_wStyle & DOS_HEADER_ROW) *at++ = ' ';
  CopyTrimRight(at, g_szSecName, CELL_NAME_CHARS);
  SetCellText(col, row, text, dc, 0);
}

void CDrawTable::SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) {
  // The order matters: writing names and values may raise column minimums, so the table is fitted
  // after Refresh and repainted last. The fit starts from m_rcLayout, the rectangle that was asked
  // for, since the fitted m_position may be smaller.
  SetContractKeys(keys, count, view);
  Refresh(view);
  Resize(&m_rcLayout);
  Invalidate(view);
}

void CDrawTable::SetContractKeys(const ST_ContractKey* keys, int count, CBasePageView* view) {
  MeasureDC dc(view, m_hFont);
  int base = RowNumberBase(view);
  SetContractKeys(keys, count, dc.Get());
  int visible = std::min(m_nKeys, m_nRowsPerGroup * m_nGroups);
  // The call above numbered the rows from 0. With another base the names of the visible rows are
  // written again: base 20 gives the third row the number 22.
  if (m_bySortField != 0 && base != 0) {
    ST_OffsetsScope offsets(this);
    for (int row = 0; row < visible; ++row) WriteRowName(row, dc.Get(), base + row);
  }
}

// Replaces the keys and clears what belonged to the old rows: stamps, composite rows, texts and
// change times. A null keys counts as an empty list. Keys beyond the rows that fit are stored but
// get no row: 30 keys in 2 groups of 10 make m_nRowsUsed 20.
void CDrawTable::SetContractKeys(const ST_ContractKey* keys, int count, CDC* dc) {
  count = std::max(0, keys != nullptr ? count : 0);
  if (count != m_nKeys) {
    delete[] m_pKeys;
    m_pKeys = count > 0 ? new ST_ContractKey[static_cast<size_t>(count)] : nullptr;
    m_nKeys = count;
  }
  if (count > 0) std::memcpy(m_pKeys, keys, sizeof(ST_ContractKey) * static_cast<size_t>(count));
  m_rowStamps.RemoveAll();
  m_rowStamps.SetSize(count);
  m_compositeRows.clear();
  m_cells.SetSize(m_nRowsPerGroup * m_nGroups * m_nCols);
  for (int i = 0; i < CellCount(); ++i) m_cells[i].Empty();
  ClearChangeTimes();
  m_nRowsUsed = std::min(count, m_nRowsPerGroup * m_nGroups);
  DCScope scope(dc);
  if (m_hFont != nullptr) dc->SelectObject(m_hFont);
  ST_OffsetsScope offsets(this);
  for (int row = 0; row < m_nRowsUsed; ++row) WriteRowName(row, dc, row);
}

int CDrawTable::SetRowContract(const ST_ContractKey* key, int row, CBasePageView* view, int flag) {
  if ((flag & 0xFF) || !((m_wStyle & DOS_HEADER_ROW) || (m_byOptions & DTO_NAMES_WITHOUT_HEADER))) return -1;
  if (key == nullptr || row < 0 || row >= m_nKeys) return -1;
  // The key is stored and the row's stamp reset before the lookup below. A contract without a code
  // record therefore still takes the row, but -1 is returned and neither the name nor the screen
  // is updated.
  m_pKeys[row] = *key;
  m_rowStamps[row] = 0;
  // m_compositeRows is empty after SetContractKeys and may be shorter than the key list, hence the
  // check against its size.
  if (size_t(row) < m_compositeRows.size()) m_compositeRows[size_t(row)] = ST_CompositeRow{};
  ST_ContractKey probe = *key;
  ResolveRelativeContract(&probe);
  if (FindCodeRec(&probe, true) == nullptr) return -1;
  {
    MeasureDC dc(view, m_hFont);
    WriteRowName(row, dc.Get(), RowNumberBase(view) + row);
  }
  Refresh(view);
  Invalidate(view);
  return row;
}

void CDrawTable::AppendContractRow(CBasePageView* view) {
  // The new key is zeroed by the trailing (). Keys, row stamps and, once in use, composite rows
  // run in parallel by row number, so all of them grow here together.
  auto* keys = new ST_ContractKey[static_cast<size_t>(m_nKeys + 1)]();
  if (m_nKeys > 0) std::memcpy(keys, m_pKeys, sizeof(ST_ContractKey) * static_cast<size_t>(m_nKeys));
  delete[] m_pKeys;
  m_pKeys = keys;
  ++m_nKeys;
  m_rowStamps.Add(0);
  if (!m_compositeRows.empty()) m_compositeRows.push_back(ST_CompositeRow{});
  for (int col = 0; col < m_nCols; ++col) {
    // Gives -1 when the array has no cells for the new row, and then there is nothing to clear.
    int i = ColRowToCell(col, m_nRowsUsed);
    if (i >= 0) m_cells[i].Empty();
  }
  if (m_nSelRow >= 0) ++m_nSelRow;
  ++m_nRowsUsed;
  Invalidate(view);
}

const ST_TableLine* CDrawTable::LineOfCell(int col, int row) const {
  // In a title-column table the row's record holds the format of its cells; in other tables the
  // column's record does.
  if (m_wStyle & DOS_TITLE_COLUMN) return GetTableLine(&m_rows, row);
  return col >= 0 && col < m_cols.GetSize() ? static_cast<const ST_TableLine*>(m_cols[col]) : nullptr;
}

// Stores the text and returns TRUE when it raised the column's minimum, which tells the caller
// that the table needs a new fit, as size is not touched here. The cell's rectangle is left in
// m_rcInvalid for a repaint. With a null dc the text is stored without widening.
BOOL CDrawTable::SetCellText(int col, int row, const char* text, CDC* dc, int noHighlight) {
  int index = ColRowToCell(col, row);
  if (index < 0) return FALSE;
  m_cells[index] = text;
  BOOL widened = FALSE;
  auto* column = col < m_cols.GetSize() ? static_cast<ST_TableLine*>(m_cols[col]) : nullptr;
  if (column != nullptr && !(m_bShownOnly && !(column->flags & TLF_SHOWN))) {
    bool grows = (m_wStyle & DOS_HEADER_ROW) || (m_byOptions & DTO_NAMES_WITHOUT_HEADER) || (column->flags & TLF_WIDEN);
    if (grows && dc != nullptr) {
      int width = CellWidth(dc, column, m_cells[index], m_cells[index].GetLength());
      if (width > column->min) {
        column->min = width;
        widened = TRUE;
      }
    }
  } else if (column != nullptr) {
    // A column that is not shown keeps the text but gets no change time and no area to repaint.
    return FALSE;
  }
  // A write without highlight still counts as the first, so the next change of the cell shows.
  if (m_bHighlight && index < m_changeTimes.GetSize()) {
    // The first write turns 0 into 1, and a second one at time 1000 stores 1000. With noHighlight
    // 1 an entry already set stays as it is, so a running highlight is not cut short.
    DWORD& t = m_changeTimes[index];
    if (t == 0) {
      t = 1;
    } else if (noHighlight != 1) {
      t = static_cast<DWORD>(g_tNow);
    }
  }
  CRect cell;
  if (GetCellRect(col, row, &cell)) m_rcInvalid = cell;
  return widened;
}

void CDrawTable::GetCellText(int col, int row, CString* out) const {
  int index = ColRowToCell(col, row);
  *out = index >= 0 ? m_cells[index] : CString();
}

// The reverse of ColRowToCell: with 7 columns, index 16 is column 2 of row 2. An index outside the
// cells gives -1 for both.
void CDrawTable::CellToColRow(int index, int* col, int* row) const {
  if (m_nCols <= 0 || index < 0 || index >= CellCount()) {
    *col = *row = -1;
    return;
  }
  *col = index % m_nCols;
  *row = index / m_nCols;
}

int CDrawTable::ColRowToCell(int col, int row) const {
  if (col < 0 || col >= m_nCols || row < 0) return -1;
  // Multiplied in 64 bits, so that a large row cannot overflow into an index that looks valid.
  int64_t index = static_cast<int64_t>(row) * m_nCols + col;
  return index < CellCount() ? static_cast<int>(index) : -1;
}

void CDrawTable::SetScrollPos(CBasePageView* view, int col, int row) {
  // One past the end is allowed for both column and row; Draw then has no cell left to draw.
  m_nScrollCol = std::clamp(col, 0, m_nCols);
  m_nScrollRow = std::clamp(row, 0, std::max(0, m_nRowsUsed));
  Invalidate(view);
}

// ---- geometry ----

void CDrawTable::FrameToContent(RECT* rect) const {
  // Takes off the frame, the header row and the title column and leaves the area of the first
  // group. With one group, no side frames and wx 1, a width of 400 becomes 399, and ContentToFrame
  // makes 400 of it again.
  CRect r(*rect);
  const int wx = m_framePen.widthX, wy = m_framePen.widthY;
  if (m_wStyle & DOS_FRAME_LEFT) r.left += wx;
  if (m_wStyle & DOS_FRAME_RIGHT) r.right -= wx;
  if (m_wStyle & DOS_FRAME_TOP) r.top += wy;
  if (m_wStyle & DOS_FRAME_BOTTOM) r.bottom -= wy;
  if (m_wStyle & DOS_HEADER_ROW) r.top += wy + m_nHeaderHeight;
  r.right = r.left + r.Width() / m_nGroups - wx;
  if (m_wStyle & DOS_TITLE_COLUMN) r.left += wx + m_nTitleWidth;
  *rect = r;
}

void CDrawTable::ContentToFrame(RECT* rect) const {
  // Undoes FrameToContent from its last step back to its first. The title column is given back
  // before the width is multiplied by the groups, because it was taken off after the division.
  CRect r(*rect);
  const int wx = m_framePen.widthX, wy = m_framePen.widthY;
  if (m_wStyle & DOS_TITLE_COLUMN) r.left -= wx + m_nTitleWidth;
  r.right = r.left + r.Width() * m_nGroups + wx;
  if (m_wStyle & DOS_HEADER_ROW) r.top -= wy + m_nHeaderHeight;
  if (m_wStyle & DOS_FRAME_LEFT) r.left -= wx;
  if (m_wStyle & DOS_FRAME_RIGHT) r.right += wx;
  if (m_wStyle & DOS_FRAME_TOP) r.top -= wy;
  if (m_wStyle & DOS_FRAME_BOTTOM) r.bottom += wy;
  *rect = r;
}

// Shares a content area out among the lines and writes back the size they take. The width written
// back is that of the shown columns, unless m_bShownOnly keeps the width asked for.
BOOL CDrawTable::FitToSize(SIZE* inOut) {
  int W = inOut->cx, H = inOut->cy;
  int rows = m_rows.GetSize();
  if (rows == 1) {
    auto* row = static_cast<ST_TableLine*>(m_rows[0]);
    if (m_wStyle & DOS_MULTI_ROW) {
      if (row->flags & TLF_PERCENT) row->size = std::max(row->min, H / m_nRowsPerGroup);
    } else if (row->size > 0) {
      int n = std::max(1, H / row->size);
      // Cells are added while m_nRowsPerGroup still holds the old count, which is needed to tell
      // how many rows are missing.
      if (n > m_nRowsPerGroup) AddRowGroups(n - std::max(m_nRowsUsed, m_nRowsPerGroup));
      m_nRowsPerGroup = n;
    }
    H = std::max(H, row->size * m_nRowsPerGroup);
  } else if (rows > 1) {
    int tallest = 0;
    for (int g = 0; g < m_nGroups; ++g) {
      ST_TableLine* fill = nullptr;
      int used = 0;
      for (int j = 0; j < m_nRowsPerGroup; ++j) {
        auto* row = GetTableLine(&m_rows, g * m_nRowsPerGroup + j);
        // A percentage above 100 counts as 0. 30 percent of a height of 400 gives 120, which is
        // taken if it exceeds min.
        int pct = row->flags & TLF_PERCENT_MASK;
        if (pct > 100) pct = 0;
        if ((row->flags & TLF_PERCENT) && pct * H / 100 > row->min) row->size = pct * H / 100;
        if ((row->flags & TLF_EVEN) && H / m_nRowsPerGroup > row->min) row->size = H / m_nRowsPerGroup;
        // The first TLF_FILL row of a group is kept out of the sum and later takes what the others
        // leave. A further one counts with its own size.
        if ((row->flags & TLF_FILL) && fill == nullptr) {
          fill = row;
        } else {
          used += row->size;
        }
      }
      if (fill != nullptr) {
        fill->size = std::max(fill->min, H - used);
        used += fill->size;
      }
      // Groups stand side by side, so the tallest one sets the height.
      tallest = std::max(tallest, used);
    }
    H = tallest;
  }

  int cols = m_cols.GetSize();
  auto col = [this](int i) { return static_cast<ST_TableLine*>(m_cols[i]); };
  const ST_TableLine* row0 = GetTableLine(&m_rows, 0);
  int rowHeight = row0 != nullptr ? row0->size : 0;
  // Starting from min keeps extra width of an earlier fit from piling up.
  for (int i = 0; i < cols; ++i) col(i)->size = col(i)->min;
  int share = 0;
  if (cols > 0 && (col(cols - 1)->flags & TLF_WIDEN)) {
    int first = 0;
    while (first < cols && !(col(first)->flags & TLF_WIDEN)) ++first;
    int free = W, shown = 0;
    for (int i = 0; i < first; ++i) free -= col(i)->size;
    for (int i = first; i < cols; ++i)
      if (col(i)->flags & TLF_SHOWN) {
        free -= col(i)->size;
        ++shown;
      }
    // What the leading fixed columns and the shown widening ones leave is split, with 4 row
    // heights as the limit. For a width of 600, 100 of it fixed, two widening columns of 150 and
    // rows of 20: 200 / 2 = 100, cut to 80.
    if (free > 0 && shown > 0) share = std::min(free / shown, 4 * rowHeight);
  }
  ST_TableLine* fill = nullptr;
  for (int i = 0; i < cols; ++i) {
    ST_TableLine* c = col(i);
    int pct = c->flags & TLF_PERCENT_MASK;
    if (pct > 100) pct = 0;
    if ((c->flags & TLF_PERCENT) && pct * W / 100 > c->min) c->size = pct * W / 100;
    if ((c->flags & TLF_EVEN) && !(c->flags & TLF_WIDEN) && W / cols > c->min) c->size = W / cols;
    if ((c->flags & TLF_EVEN) && (c->flags & TLF_WIDEN) && i > 0) c->size = c->min + share;
    if ((c->flags & TLF_FILL) && fill == nullptr) fill = c;
  }
  int sum = 0;
  for (int i = 0; i < cols; ++i)
    if (col(i) != fill && (col(i)->flags & TLF_SHOWN)) sum += col(i)->size;
  if (fill != nullptr) {
    fill->size = std::max(fill->min, W - sum);
    sum += (fill->flags & TLF_SHOWN) ? fill->size : 0;
  } else if ((m_wStyle & DOS_HEADER_ROW) && (m_wStyle & DOS_SEPARATORS) && cols > 0) {
    int rest = W - sum;
    if (rest >= 1 && rest < 4 * rowHeight) {
      // Pixels that do not divide evenly go one each to the leftmost columns: 7 over 3 columns
      // gives 3, 2 and 2. A rest of 4 row heights or more is not spread.
      for (int i = 0; i < cols; ++i) col(i)->size += rest / cols + (i < rest % cols ? 1 : 0);
      sum += rest;
    }
  }
  if (!m_bShownOnly) W = sum;
  inOut->cx = W;
  inOut->cy = H;
  return TRUE;
}

BOOL CDrawTable::MoveTo(const RECT* rect, CBasePageView* view) {
  if (m_bListTable && (g_nRowSpacingDelta != 0 || g_nColSpacingDelta != 0)) {
    for (int i = 0; i < m_rows.GetSize(); ++i) static_cast<ST_TableLine*>(m_rows[i])->min += g_nRowSpacingDelta;
    for (int i = 0; i < m_cols.GetSize(); ++i) static_cast<ST_TableLine*>(m_cols[i])->min += g_nColSpacingDelta;
    const ST_TableLine* row0 = GetTableLine(&m_rows, 0);
    if ((m_wStyle & DOS_HEADER_ROW) && row0 != nullptr) {
      // FitToSize restarts columns from min but can leave a row's size alone. A header row that
      // has become too low is therefore raised here, before FitLayout takes the header height off.
      if (static_cast<ST_TableLine*>(m_rows[0])->size < row0->min) static_cast<ST_TableLine*>(m_rows[0])->size = row0->min;
      m_nHeaderHeight = row0->size;
    }
  }
  // FitLayout changes the line sizes and m_rcLayout at once, so they hold even if the base class
  // then refuses the move and returns FALSE.
  const CRect fitted = FitLayout(rect);
  return CDrawObj::MoveTo(&fitted, view);
}

// Sets the position directly, past the checks of CDrawObj::MoveTo for an equal or too small
// rectangle. Repainting is left to the caller, as in SetContracts.
void CDrawTable::Resize(const RECT* rect) { m_position = FitLayout(rect); }

CRect CDrawTable::FitLayout(const RECT* rect) {
  // Remembers the rectangle asked for, so that a later fit can start from it again.
  m_rcLayout = *rect;
  CRect content(*rect);
  FrameToContent(&content);
  CSize size(content.Width(), content.Height());
  FitToSize(&size);
  content.right = content.left + size.cx;
  content.bottom = content.top + size.cy;
  ContentToFrame(&content);
  // The size may have changed in the conversions, but the top-left corner is put back where rect
  // has it.
  content.OffsetRect(rect->left - content.left, rect->top - content.top);
  return content;
}

BOOL CDrawTable::GetCellRect(int col, int row, RECT* out) {
  *out = CRect();
  // Slots count from the scrolled top: with m_nScrollRow 5, row 7 is slot 2. A row outside the
  // page gives FALSE and an empty rectangle, which ends loops such as the one in Draw.
  row -= m_nScrollRow;
  if (row < 0 || row >= m_nGroups * m_nRowsPerGroup || col < 0 || col >= m_nCols || col >= m_cols.GetSize())
    return FALSE;
  const CRect r = ContentRect();
  // Rows fill a group downward before the next group to its right begins: with 10 rows per group,
  // slot 13 is row 3 of group 1.
  int g = row / m_nRowsPerGroup, j = row % m_nRowsPerGroup;
  int x = r.left + g * (m_position.Width() / m_nGroups) + ColumnsWidth(0, col, true);
  const ST_TableLine* line = GetTableLine(&m_rows, g * m_nRowsPerGroup + j);
  if (line == nullptr) return FALSE;
  int y = r.top;
  if (m_rows.GetSize() == 1) {
    y += j * line->size;
  } else {
    y += RowsHeight(g, j);
  }
  *out = CRect(x, y, x + static_cast<const ST_TableLine*>(m_cols[col])->size, y + line->size);
  return TRUE;
}

// The height of the j rows above row j of group g. rowTop runs on through the groups, so the
// group's start is subtracted: with rows of 20 and 3 per group, g 1 and j 2 give 100 - 60 = 40.
int CDrawTable::RowsHeight(int g, int j) const {
  const int first = g * m_nRowsPerGroup;
  if (m_offsets.valid && first >= 0 && first + j < static_cast<int>(m_offsets.rowTop.size()))
    return m_offsets.rowTop[static_cast<size_t>(first + j)] - m_offsets.rowTop[static_cast<size_t>(first)];
  int height = 0;
  for (int k = 0; k < j; ++k) height += GetTableLine(&m_rows, first + k)->size;
  return height;
}

int CDrawTable::ColumnsWidth(int from, int to, bool shownOnly) const {
  if (from >= to) return 0;
  const std::vector<int>& left = shownOnly ? m_offsets.shownLeft : m_offsets.colLeft;
  // The kept sums match the sizes as long as no line is resized after KeepLineOffsets; without
  // them the sizes are added up below.
  if (m_offsets.valid && from >= 0 && to < static_cast<int>(left.size()))
    return left[static_cast<size_t>(to)] - left[static_cast<size_t>(from)];
  int width = 0;
  for (int i = from; i < to; ++i) {
    const auto* c = static_cast<const ST_TableLine*>(m_cols[i]);
    if (!shownOnly || (c->flags & TLF_SHOWN)) width += c->size;
  }
  return width;
}

CRect CDrawTable::ContentRect() const {
  if (m_offsets.valid) return m_offsets.content;
  CRect r(m_position);
  FrameToContent(&r);
  return r;
}

bool CDrawTable::KeptRowSpan(int row, int* top, int* bottom) const {
  row -= m_nScrollRow;
  // false can simply mean that no offsets are kept, so a caller must go on with GetCellRect and
  // not take the row for absent.
  if (!m_offsets.valid || row < 0 || row >= m_nGroups * m_nRowsPerGroup || m_nCols <= 0 || m_cols.GetSize() == 0) return false;
  const size_t first = static_cast<size_t>(row / m_nRowsPerGroup * m_nRowsPerGroup), slot = static_cast<size_t>(row);
  if (slot + 1 >= m_offsets.rowTop.size()) return false;
  *top = m_offsets.content.top + m_offsets.rowTop[slot] - m_offsets.rowTop[first];
  *bottom = *top + m_offsets.rowTop[slot + 1] - m_offsets.rowTop[slot];
  return true;
}

void CDrawTable::KeepLineOffsets() {
  // Cleared first, because ContentRect returns the kept rectangle while valid is set and would
  // hand back the old one. A table without row lines stays invalid, and lookups then add up the
  // sizes.
  m_offsets.valid = false;
  if (m_rows.GetSize() == 0) return;
  m_offsets.content = ContentRect();
  const int slots = std::max(0, m_nGroups * m_nRowsPerGroup);
  // One entry more than there are slots, so that the height of a slot is the difference between
  // two neighbours.
  m_offsets.rowTop.resize(static_cast<size_t>(slots) + 1);
  m_offsets.rowTop[0] = 0;
  m_offsets.rowsRise = true;
  m_offsets.widestRowPen = 0;
  for (int s = 0; s < slots; ++s) {
    const ST_TableLine* line = GetTableLine(&m_rows, s);
    m_offsets.rowTop[static_cast<size_t>(s) + 1] = m_offsets.rowTop[static_cast<size_t>(s)] + line->size;
    // A negative size would break the rising order that the binary searches in SlotsNearClip
    // depend on.
    m_offsets.rowsRise = m_offsets.rowsRise && line->size >= 0;
    m_offsets.widestRowPen = std::max(m_offsets.widestRowPen, line->pen.widthY);
  }
  const int cols = m_cols.GetSize();
  m_offsets.colLeft.resize(static_cast<size_t>(cols) + 1);
  m_offsets.shownLeft.resize(static_cast<size_t>(cols) + 1);
  m_offsets.colLeft[0] = m_offsets.shownLeft[0] = 0;
  for (int i = 0; i < cols; ++i) {
    const auto* c = static_cast<const ST_TableLine*>(m_cols[i]);
    const size_t k = static_cast<size_t>(i);
    m_offsets.colLeft[k + 1] = m_offsets.colLeft[k] + c->size;
    m_offsets.shownLeft[k + 1] = m_offsets.shownLeft[k] + ((c->flags & TLF_SHOWN) ? c->size : 0);
  }
  m_offsets.valid = true;
}

bool CDrawTable::SlotsNearClip(const CRect& clip, int margin, int* first, int* last) const {
  // With several groups the slots also lie side by side and their tops no longer rise with the
  // number, so the search is declined and the caller's bounds stay as they were.
  if (!m_offsets.valid || !m_offsets.rowsRise || m_nGroups != 1 || m_nCols <= 0 || m_cols.GetSize() == 0) return false;
  // Slot s spans [top + rowTop[s], top + rowTop[s + 1]), and both ends rise with s.
  const std::vector<int>& rowTop = m_offsets.rowTop;
  // With tops 0, 20, 40, 60, a content top of 100, a clip from 125 to 130 and no margin, 25 gives
  // first 1 and 30 gives last 2: slot 1 alone, as last is exclusive.
  const int top = m_offsets.content.top;
  *first = static_cast<int>(std::upper_bound(rowTop.begin() + 1, rowTop.end(), clip.top - margin - top) - (rowTop.begin() + 1));
  *last = static_cast<int>(std::lower_bound(rowTop.begin(), rowTop.end() - 1, clip.bottom + margin - top) - rowTop.begin());
  return true;
}

BOOL CDrawTable::GetCellRectByIndex(int index, RECT* out) {
  int col, row;
  CellToColRow(index, &col, &row);
  return GetCellRect(col, row, out);
}

// Returns just the 2-pixel strip at the bottom of the row, across the whole table. That is where
// DrawFrame marks the selected row of a title-column table.
BOOL CDrawTable::GetRowRect(int row, RECT* out) {
  CRect cell;
  if (!GetCellRect(0, row, &cell)) {
    *out = CRect();
    return FALSE;
  }
  *out = CRect(m_position.left, cell.bottom - 2, m_position.right, cell.bottom);
  return TRUE;
}

// The area to repaint when the selection comes or goes: the strip of GetRowRect in a title-column
// table, otherwise the row over the full width of its group.
BOOL CDrawTable::GetSelectionRect(int row, RECT* out) {
  if (m_wStyle & DOS_TITLE_COLUMN) return GetRowRect(row, out);
  CRect cell;
  *out = CRect();
  if (!GetCellRect(0, row, &cell)) return FALSE;
  const int groupWidth = m_position.Width() / m_nGroups;
  const int g = (row - m_nScrollRow) / m_nRowsPerGroup;
  const int left = m_position.left + g * groupWidth;
  *out = CRect(left, cell.top, left + groupWidth, cell.bottom);
  return TRUE;
}

void CDrawTable::GetCellTextRect(RECT* inOut, int index, CDC* dc) {
  if (index < 0 || index >= CellCount()) return;
  // The placeholder goes into the stored cell and not just to the screen, so GetCellText returns
  // it from then on.
  if (m_cells[index].IsEmpty()) m_cells[index] = kEmptyValueText;
  int col = index % m_nCols, row = index / m_nCols;
  const ST_TableLine* line = LineOfCell(col, row);
  if (line == nullptr) return;
  const CString& text = m_cells[index];
  // Without TLF_KEEP_MARK the first character is taken for the trend mark, which is not drawn, and
  // is left out of the width.
  int skip = (line->flags & TLF_KEEP_MARK) ? 0 : 1;
  CSize extent = TextExtent(dc, static_cast<const char*>(text) + skip, text.GetLength() - skip);
  if ((line->flags & TLF_UNDERLINE) && g_bDecimalUnderline && text.Find('.') >= 0) extent.cx -= TextExtent(dc, ".", 1).cx;
  CRect r(*inOut);
  int width = r.Width();
  if (line->align & DT_RIGHT) {
    // In a cell from 0 to 100 a text 40 wide starts at 60. Where an arrow follows the value, both
    // edges then move left to make room; in a title-column table the arrow stands before the value
    // and nothing moves.
    r.left += width - extent.cx;
    if ((line->flags & TLF_ARROW) && !(m_wStyle & DOS_TITLE_COLUMN)) {
      r.left -= TABLE_ARROW_ROOM;
      r.right -= TABLE_ARROW_ROOM;
    }
  } else if (line->align & DT_CENTER) {
    r.left += (width - extent.cx) / 2;
    r.right -= (width - extent.cx) / 2;
  }
  int dy = (r.Height() - extent.cy) / 2;
  r.top += dy;
  r.bottom -= dy;
  *inOut = r;
}

// ---- drawing ----

void CDrawTable::Draw(CDC* pDC, const RECT* clip) {
  if (m_rcLayout.IsRectEmpty()) return;
  ST_OffsetsScope offsets(this);
  DCScope scope(pDC);
  if (m_hFont != nullptr) pDC->SelectObject(m_hFont);
  pDC->SetBkMode(TRANSPARENT);
  CRect clipRect = clip != nullptr ? CRect(*clip) : m_position;
  if (!m_bListTable) DrawFrame(pDC, clipRect);

  if (m_bListTable && g_bOddEvenBack && GetSchemeColor(TCLR_BAND) != GetSchemeColor(TCLR_LIST_BACK)) {
    COLORREF band = GetSchemeColor(TCLR_BAND);
    for (int row = m_nScrollRow; row < m_nRowsUsed; ++row) {
      if (RowMissesClip(row, clipRect)) continue;
      CRect cell;
      if (!GetCellRect(0, row, &cell)) break;
      // Counted from the scroll position, so the top visible row has the band whatever its number.
      if ((row - m_nScrollRow) % 2 == 0) {
        CRect r(m_position.left, cell.top, m_position.right, cell.bottom);
        pDC->FillSolidRect(&r, band);
      }
    }
  }
  // Drawing can move the selection: when the used rows do not fill a group and it stands beyond
  // them, it is pulled back to the last one, from 5 to 4 with 5 rows used.
  if ((m_wStyle & DOS_CELL_CURSOR) && m_nRowsUsed < m_nRowsPerGroup && m_nRowsUsed > 0 && m_nSelRow >= m_nRowsUsed)
    m_nSelRow = m_nRowsUsed - 1;
  if ((m_wStyle & DOS_CELL_CURSOR) && !(m_wStyle & DOS_TITLE_COLUMN) && m_nSelRow >= m_nScrollRow &&
      m_nSelRow < m_nRowsUsed) {
    CRect selected;
    if (GetSelectionRect(m_nSelRow, &selected)) pDC->FillSolidRect(&selected, GetSchemeColor(TCLR_SELECTION_BACK));
  }

  // A changed row is repainted through its own clip: only the rows about it are looked at.
  int firstSlot = 0, lastSlot = m_nRowsUsed - m_nScrollRow;
  // When SlotsNearClip returns false it leaves the bounds set above, and the loop goes through the
  // used rows from the scroll position on.
  SlotsNearClip(clipRect, 0, &firstSlot, &lastSlot);
  for (int row = m_nScrollRow + firstSlot; row < m_nRowsUsed && row - m_nScrollRow < lastSlot; ++row) {
    // Every cell of a row shares its top and bottom: a row the clip misses has nothing to paint.
    if (RowMissesClip(row, clipRect)) continue;
    CRect cell;
    if (!GetCellRect(0, row, &cell)) break;
    if (cell.bottom <= clipRect.top || cell.top >= clipRect.bottom) continue;
    for (int col = std::min(m_nScrollCol, m_nCols); col < m_nCols; ++col) {
      const auto* column = static_cast<const ST_TableLine*>(m_cols[col]);
      if (m_bShownOnly && !(column->flags & TLF_SHOWN)) continue;
      int index = ColRowToCell(col, row);
      if (index < 0 || !GetCellRect(col, row, &cell)) continue;
      if (cell.right <= clipRect.left || cell.left >= clipRect.right || cell.bottom <= clipRect.top ||
          cell.top >= clipRect.bottom)
        continue;
      CRect text(cell);
      GetCellTextRect(&text, index, pDC);
      CRect overlap;
      if (!overlap.IntersectRect(&text, &clipRect)) continue;
      if ((m_byOptions & DTO_CLIP_RIGHT_EDGE) && clipRect.right < cell.right) continue;
      DrawCell(pDC, index, cell, text, LineOfCell(col, row), column);
    }
  }
  // Bands and the selection fill rows down to the pixel on which the row lines lie, so a list
  // table has its lines drawn after them.
  if (m_bListTable) DrawFrame(pDC, clipRect);
}

void CDrawTable::DrawCell(CDC* dc, int index, const CRect& cell, const CRect& textRect, const ST_TableLine* line,
                          const ST_TableLine* column) {
  if (line == nullptr) return;
  const CString& stored = m_cells[index];
  const char* text = stored;
  int len = stored.GetLength();
  char first = len > 0 ? text[0] : '\0';
  char mark = first;
  bool titled = (m_wStyle & DOS_TITLE_COLUMN) != 0;

  // The arrow bits never reach the text: a lead byte without its trail would reach the converter.
  bool arrowBits = (line->flags & TLF_ARROW) || (line->colFlags & TCF_ARROW_BITS);
  if ((line->flags & TLF_SHOWN) && arrowBits && ArrowBits(first) != 0) mark = WithoutArrowBits(first);
  char shown[FORMAT_TEXT_SIZE + CELL_NAME_CHARS];
  // Working on a copy, cut to the buffer, lets the first character lose its arrow bits while the
  // stored cell keeps them.
  int shownLen = std::min(len, static_cast<int>(sizeof shown) - 1);
  std::memcpy(shown, text, static_cast<size_t>(shownLen));
  shown[shownLen] = '\0';
  if (shownLen > 0) shown[0] = mark;

  int start = 0;
  if (line->flags & TLF_SHOWN) {
    if (line->flags & TLF_ARROW) {
      BYTE bits = ArrowBits(first);
      // Beside the value, but never out of its own cell: a value that fills the cell takes the gap.
      int x = titled ? std::max(textRect.left - kArrowGapTitled - 2 * kArrowHead, cell.left + 1)
                     : std::min(textRect.right + kArrowGap, cell.right - 2 * kArrowHead - 1);
      // Arrow bits come before the trend mark, which decides only when both bits are clear. With
      // both bits set no arrow is drawn.
      if (bits == CELL_ARROW_UP || (bits == 0 && mark == '+')) {
        DrawArrow(dc, x, cell, true, GetSchemeColor(TCLR_UP));
      } else if (bits == CELL_ARROW_DOWN || (bits == 0 && mark == '-')) {
        DrawArrow(dc, x, cell, false, GetSchemeColor(TCLR_DOWN));
      }
    }
    if ((line->flags & TLF_TRIANGLE) && std::strcmp(shown, kEmptyValueText) != 0) {
      COLORREF c = line->valueColor == -1 ? TrendMarkColour(mark) : GetSchemeColor(static_cast<uint32_t>(line->valueColor));
      CPen pen(PS_SOLID, 1, c);
      CBrush brush(c);
      CPen* oldPen = dc->SelectObject(&pen);
      CBrush* oldBrush = dc->SelectObject(&brush);
      int size = cell.Height() / 2 - 2;
      int x = m_bIconLeft ? cell.left + size + 1 : std::min(textRect.right + size + 1, cell.right - size - 1);
      DrawTriangleMark(dc, x, cell.top + cell.Height() / 2, size, mark == '+');
      dc->SelectObject(oldPen);
      dc->SelectObject(oldBrush);
    }
    if (!(line->flags & TLF_KEEP_MARK)) {
      // A text that does not begin with a mark, such as a name, is drawn whole.
      if (IsTrendMark(mark)) start = 1;
    } else if ((line->colFlags & TCF_DROP_PLUS) && mark == '+') {
      start = 1;
    }
  }

  COLORREF colour;
  DWORD changed = index < m_changeTimes.GetSize() ? m_changeTimes[index] : 0;
  bool highlighted = false;
  if (m_bHighlight && !(column->colFlags & TCF_NO_HIGHLIGHT) && g_nRefreshWay != 2 && changed >= 2) {
    // With 2 seconds, a change at time 100 is highlighted at 100 and 101 and is over at 102.
    // Entries below 2 are states and not times, so they do not get here.
    if (g_tNow - static_cast<int64_t>(changed) < g_nHighlightSeconds) {
      highlighted = true;
    } else {
      m_changeTimes[index] = 1;
    }
  }
  if (highlighted) {
    colour = GetSchemeColor(TCLR_HIGHLIGHT);
    // A g_nRefreshWay of 1 fills the cell as well, 2 turns highlights off, and other values change
    // just the text colour.
    if (g_nRefreshWay == 1) dc->FillSolidRect(&cell, GetSchemeColor(TCLR_HIGHLIGHT_BACK));
  } else if (m_bListTable && g_bReportPlain && !(line->colFlags & TCF_TRADE_SIDE)) {
    colour = GetSchemeColor(TCLR_PLAIN);
  } else if (line->valueColor == -1) {
    colour = TrendMarkColour(mark);
  } else {
    colour = GetSchemeColor(static_cast<uint32_t>(line->valueColor));
  }
  dc->SetTextColor(colour);

  // Drawn in the cell's width on the side away from the alignment, so that a text a pixel wider
  // than the width table measured is not cut.
  CRect r(textRect);
  UINT format = static_cast<UINT>(static_cast<uint16_t>(line->align)) | DT_SINGLELINE | DT_NOPREFIX;
  if (format & DT_RIGHT) {
    r.left = cell.left;
  } else if (format & DT_CENTER) {
    r.left = cell.left;
    r.right = cell.right;
  } else {
    r.right = cell.right;
  }
  if ((line->flags & TLF_UNDERLINE) && g_bDecimalUnderline) {
    CFont* font = m_hFont != nullptr ? m_hFont : dc->GetCurrentFont();
    DrawTextSplitDecimal(dc, shown + start, shownLen - start, &r, format, GetUnderlineFont(font));
  } else {
    dc->DrawText(shown + start, shownLen - start, &r, format);
  }
}

void CDrawTable::DrawFrame(CDC* dc, const CRect& clip) {
  if (m_wStyle & DOS_FILL_BACK)
    dc->FillSolidRect(&m_position, GetSchemeColor(m_bListTable ? TCLR_LIST_BACK : SCHEME_BACKGROUND_KEY));
  COLORREF frameColour = GetSchemeColor(static_cast<uint32_t>(m_framePen.colorKey));
  const int wx = m_framePen.widthX, wy = m_framePen.widthY;
  // inner shrinks by each side that is drawn, so the next line begins inside the former one. A
  // rectangle's right and bottom lie just outside it, hence the - 1 for those two lines.
  CRect inner(m_position);
  if (m_wStyle & DOS_FRAME_LEFT) {
    DrawLine(dc, m_framePen, inner.left, inner.top, inner.left, inner.bottom, wx);
    inner.left += wx;
  }
  if (m_wStyle & DOS_FRAME_TOP) {
    DrawLine(dc, m_framePen, inner.left, inner.top, inner.right, inner.top, wy);
    inner.top += wy;
  }
  if (m_wStyle & DOS_FRAME_RIGHT) {
    DrawLine(dc, m_framePen, inner.right - 1, inner.top, inner.right - 1, inner.bottom, wx);
    inner.right -= wx;
  }
  if (m_wStyle & DOS_FRAME_BOTTOM) {
    DrawLine(dc, m_framePen, inner.left, inner.bottom - 1, inner.right, inner.bottom - 1, wy);
    inner.bottom -= wy;
  }

  CRect content(m_position);
  FrameToContent(&content);
  int groupWidth = inner.Width() / m_nGroups;
  int usedBottom = content.top;
  // Column lines end below the used rows of the first group instead of running to the bottom of an
  // unfilled table.
  const int usedRows = std::min(m_nRowsUsed - m_nScrollRow, m_nRowsPerGroup);
  if (m_offsets.valid && usedRows > 0 && usedRows < static_cast<int>(m_offsets.rowTop.size())) {
    usedBottom += m_offsets.rowTop[static_cast<size_t>(usedRows)];
  } else {
    for (int j = 0; j < usedRows; ++j)
      usedBottom += GetTableLine(&m_rows, j) != nullptr ? GetTableLine(&m_rows, j)->size : 0;
  }
  for (int g = 0; g < m_nGroups; ++g) {
    int left = inner.left + g * groupWidth;
    if (g > 0 && (m_wStyle & DOS_ROW_GROUPS)) dc->FillSolidRect(left - wx, inner.top, wx, inner.Height(), frameColour);
    int x = content.left + g * (m_position.Width() / m_nGroups);
    int headerTop = content.top - m_nHeaderHeight;
    int last = m_cols.GetSize() - 1;
    for (int c = 0; c <= last; ++c) {
      // Skipped columns do not advance x, so the others close up. HitTest walks the header with
      // the same two conditions, and they must stay alike or clicks land on the wrong title.
      if (c > 0 && c <= m_nHiddenCols) continue;
      const auto* col = static_cast<const ST_TableLine*>(m_cols[c]);
      if (!(col->flags & TLF_SHOWN)) continue;
      if ((m_wStyle & DOS_HEADER_ROW) && x < clip.right && x + col->size > clip.left && headerTop < clip.bottom &&
          content.top > clip.top) {
        CString title;
        if (m_bySortField != 0 && col->fieldId == m_bySortField) title = (m_bySortDir & 0x02) ? kSortUp : kSortDown;
        title += col->title;
        CRect r(x, headerTop, x + col->size, content.top);
        UINT align = col->align == 0 ? DT_CENTER : static_cast<UINT>(static_cast<uint16_t>(col->align));
        dc->SetTextColor(GetSchemeColor(static_cast<uint32_t>(col->titleColor)));
        dc->DrawText(title, &r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      x += col->size;
      // As for the row lines below: a line far enough from the clip sets none of its pixels.
      const int reach = std::max(1, col->pen.widthX);
      if (c < last && x - 1 + reach >= clip.left && x - 1 - reach < clip.right)
        DrawLine(dc, col->pen, x - 1, headerTop, x - 1, usedBottom, col->pen.widthX);
    }
    if (!(m_wStyle & DOS_TITLE_COLUMN)) {
      // A row's line lies at its bottom and may be wider than a pixel: rows that far from the clip are looked at too.
      int firstSlot = 0, lastSlot = m_nRowsPerGroup;
      SlotsNearClip(clip, std::max(1, m_offsets.widestRowPen) + 1, &firstSlot, &lastSlot);
      // Lines are drawn under used rows only: with 25 used rows in groups of 10 and no scrolling,
      // the third group gets 5.
      for (int j = firstSlot; j < std::min({m_nRowsUsed - m_nScrollRow - g * m_nRowsPerGroup, m_nRowsPerGroup, lastSlot}); ++j) {
        // A line far enough from the clip sets none of its pixels.
        auto missesClip = [&](int y, int width) { return y + std::max(1, width) < clip.top || y - std::max(1, width) >= clip.bottom; };
        int top, bottom;
        if (KeptRowSpan(m_nScrollRow + g * m_nRowsPerGroup + j, &top, &bottom) &&
            missesClip(bottom - 1, GetTableLine(&m_rows, g * m_nRowsPerGroup + j)->pen.widthY))
          continue;
        CRect cell;
        if (!GetCellRect(0, m_nScrollRow + g * m_nRowsPerGroup + j, &cell)) break;
        const ST_TableLine* row = GetTableLine(&m_rows, g * m_nRowsPerGroup + j);
        DrawLine(dc, row->pen, left, cell.bottom - 1, left + groupWidth, cell.bottom - 1, row->pen.widthY);
      }
    }
  }
  if ((m_wStyle & DOS_HEADER_ROW) && (m_wStyle & DOS_SEPARATORS))
    dc->FillSolidRect(inner.left, content.top - wy, inner.Width(), wy, frameColour);

  if (!(m_wStyle & DOS_TITLE_COLUMN)) return;
  for (int g = 0; g < m_nGroups; ++g) {
    int left = inner.left + g * groupWidth + (g > 0 ? 4 : 0);
    if (m_wStyle & DOS_SEPARATORS)
      dc->FillSolidRect(inner.left + g * groupWidth + m_nTitleWidth, inner.top, wx, inner.Height(), frameColour);
    for (int j = 0; j < m_nRowsPerGroup; ++j) {
      int rowIndex = g * m_nRowsPerGroup + j;
      CRect cell;
      if (!GetCellRect(0, m_nScrollRow + rowIndex, &cell)) break;
      const ST_TableLine* row = GetTableLine(&m_rows, rowIndex);
      CRect r(left, cell.top, left + m_nTitleWidth, cell.bottom);
      dc->SetTextColor(GetSchemeColor(static_cast<uint32_t>(row->titleColor)));
      dc->DrawText(row->title, static_cast<int>(std::strlen(row->title)), &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      DrawLine(dc, row->pen, inner.left + g * groupWidth, cell.bottom - 1, inner.left + (g + 1) * groupWidth,
               cell.bottom - 1, row->pen.widthY);
      // These are the 2 pixels that GetRowRect returns. If the two differed, moving the selection
      // would leave parts of the old mark behind.
      if ((m_wStyle & DOS_CELL_CURSOR) && m_nGroups == 1 && m_nScrollRow + rowIndex == m_nSelRow)
        dc->FillSolidRect(inner.left + kSelectionInset, cell.bottom - 2, groupWidth - 2 * kSelectionInset, 2,
                          GetSchemeColor(TCLR_SELECTION));
    }
  }
}

// ---- interaction ----

int CDrawTable::HitTest(int x, int y, CBasePageView* view, int flags) {
  // Returns 0 for nothing, index + 1 for a cell, the index with HIT_ORDER_PRICE for a bid or ask
  // price, and HIT_HEADER with the column for a title. With 8 columns, column 3 of row 2 is index
  // 19: 20 as a plain cell, 19 with the bit as a price. A nonzero low byte of flags also selects
  // the row.
  if (!(m_wStyle & DOS_CELL_CURSOR) && !((flags & 0x80) && m_byKind == PANE_KIND_QUOTE_STRIP)) return 0;
  CPoint p(x, y);
  int rows = m_bListTable ? m_nRowsUsed : CellCount() / std::max(1, m_nCols);
  int hitCol = -1, hitRow = -1;
  for (int row = m_nScrollRow; row < rows && hitRow < 0; ++row) {
    for (int col = 0; col < m_nCols; ++col) {
      CRect cell;
      if (!GetCellRect(col, row, &cell)) continue;
      if (cell.PtInRect(p)) {
        hitCol = col;
        hitRow = row;
        break;
      }
    }
  }
  // In a list table the space below the last used row, as wide as the first column, counts as one
  // more row with the number m_nRowsUsed.
  if (hitRow < 0 && m_bListTable && m_nCols > 0) {
    CRect below;
    int lastRow = m_nRowsUsed - 1;
    CRect content(m_position);
    FrameToContent(&content);
    int top = content.top;
    if (lastRow >= m_nScrollRow && GetCellRect(0, lastRow, &below)) top = below.bottom;
    CRect area(content.left, top, content.left + static_cast<const ST_TableLine*>(m_cols[0])->size, m_position.bottom);
    if (area.PtInRect(p)) {
      hitCol = 0;
      hitRow = m_nRowsUsed;
    }
  }
  if (hitRow >= 0 && (hitRow < m_nRowsUsed || (m_bListTable && hitRow == m_nRowsUsed))) {
    if ((flags & 0xFF) && hitRow != m_nSelRow) {
      if (m_nSelRow >= 0) InvalidateCell(0, m_nSelRow, view, FALSE);
      m_nSelRow = hitRow;
      m_nSelCol = hitCol;
      InvalidateCell(0, hitRow, view, FALSE);
    }
    int index = hitRow * m_nCols + hitCol;
    int field = static_cast<const ST_TableLine*>(m_cols[hitCol])->fieldId;
    return (field == FIELD_BID_PRICE || field == FIELD_ASK_PRICE) ? (index | HIT_ORDER_PRICE) : index + 1;
  }
  if (!m_bListTable || m_nHeaderHeight <= 0) return 0;
  int hx = m_position.left + 1, top = m_position.top + 1;
  if (y < top || y >= top + m_nHeaderHeight) return 0;
  for (int c = 0; c < m_cols.GetSize(); ++c) {
    if (c > 0 && c <= m_nHiddenCols) continue;
    const auto* col = static_cast<const ST_TableLine*>(m_cols[c]);
    if (!(col->flags & TLF_SHOWN)) continue;
    if (x >= hx && x < hx + col->size) return HIT_HEADER | c;
    hx += col->size;
  }
  return 0;
}

HCURSOR CDrawTable::GetHandleCursor(int hit) {
  if (m_bListTable && hit != 0 && !(hit & HIT_ORDER_PRICE)) {
    bool header = (hit & HIT_HEADER) != 0 && (hit & ~(HIT_HEADER | 0xFFFF)) == 0;
    // hit - 1 undoes the + 1 of HitTest: with 8 columns the hits 1, 9 and 17 lie in the first
    // column and show the hand, as titles do.
    if (header || (m_nCols > 0 && (hit - 1) % m_nCols == 0))
      return ::LoadCursor(AfxGetResourceHandle(), IDC_POINT_HAND);
  }
  return ::LoadCursor(nullptr, IDC_ARROW);
}

void CDrawTable::InvalidateCell(int, int row, CBasePageView* view, BOOL scroll) {
  int page = m_nRowsPerGroup * m_nGroups;
  if (scroll && row >= 0) {
    // Scrolls just far enough to bring the row into the page: with 10 rows to a page and top 0,
    // row 12 makes the top 3. The whole table is then repainted, since each row has moved.
    int top = m_nScrollRow;
    if (row < top) top = row;
    if (row >= top + page) top = row - page + 1;
    if (top != m_nScrollRow) {
      m_nScrollRow = top;
      Invalidate(view);
      return;
    }
  }
  CRect band;
  // The whole row is repainted, whatever the column. A row outside the page has no rectangle and
  // needs nothing.
  if (!GetSelectionRect(row, &band)) return;
  m_rcInvalid = band;
  if (view != nullptr) view->InvalObj(this);
}

BOOL CDrawTable::OnKeyDown(int vk, int, int, CBasePageView* view) {
  if (!(m_wStyle & DOS_CELL_CURSOR) || CellCount() == 0 || m_nRowsUsed <= 0) return FALSE;
  if (m_nSelRow < 0 || m_nSelRow >= m_nRowsUsed) return FALSE;
  int row = m_nSelRow;
  int last = m_nRowsUsed - 1;
  switch (vk) {
    case VK_LEFT:
      if (m_nGroups < 2) return FALSE;
      // In the first group there is nothing to the left: the row stays, but the key still counts
      // as handled.
      if (row - m_nRowsPerGroup >= 0) row -= m_nRowsPerGroup;
      break;
    case VK_RIGHT:
      if (m_nGroups < 2) return FALSE;
      row += m_nRowsPerGroup;
      // Past the last row it wraps to the same place in the first group: with 25 rows in groups of
      // 10, row 23 goes to 33 and from there to 3.
      if (row > last) row %= m_nRowsPerGroup;
      break;
    case VK_UP: row = row == 0 ? last : row - 1; break;
    case VK_DOWN: row = row >= last ? 0 : row + 1; break;
    default: return FALSE;
  }
  // The old row is repainted before the selection leaves it; the new one may scroll the table to
  // come into view.
  InvalidateCell(0, m_nSelRow, view, FALSE);
  m_nSelRow = row;
  InvalidateCell(0, row, view, TRUE);
  return TRUE;
}

void CDrawTable::OnDoubleClick(int hit, CBasePageView* view) {
  if (hit == 0) return;
  const ST_TableHooks* hooks = TableHooks();
  if (hooks != nullptr && hooks->resetCodeInput != nullptr) hooks->resetCodeInput();
  // A double click acts as the Enter key. SendMessage returns once the view has handled it, and
  // the hook above has run by then.
  if (view != nullptr) view->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
}

void CDrawTable::OnRowAction(int hit, CBasePageView* view) {
  if (!(hit & HIT_ORDER_PRICE) || m_nCols <= 0) return;
  // A price hit carries the plain index, so there is no + 1 to take off here.
  int index = hit & ~HIT_ORDER_PRICE;
  int col = index % m_nCols, row = index / m_nCols;
  if (col >= m_cols.GetSize() || row < 0 || row >= m_nKeys) return;
  int field = static_cast<const ST_TableLine*>(m_cols[col])->fieldId;
  const ST_TableHooks* hooks = TableHooks();
  if (hooks == nullptr || hooks->sendQuoteToOrderEntry == nullptr) return;
  // The second argument tells the sides apart: 1 for the bid price and 0 for the ask price.
  if (field == FIELD_BID_PRICE) hooks->sendQuoteToOrderEntry(&m_pKeys[row], 1, view);
  if (field == FIELD_ASK_PRICE) hooks->sendQuoteToOrderEntry(&m_pKeys[row], 0, view);
}

int CDrawTable::SelectCell(int index, CBasePageView* view) {
  if (!(m_wStyle & DOS_CELL_CURSOR)) return -1;
  if (m_nSelRow >= 0) InvalidateCell(m_nSelCol, m_nSelRow, view, FALSE);
  // An index outside the cells, such as the -1 that SelectCellAt gets for a bad column or row,
  // clears the selection. The old row has been repainted by then.
  if (index < 0 || index >= CellCount()) {
    m_nSelCol = m_nSelRow = -1;
    return -1;
  }
  CellToColRow(index, &m_nSelCol, &m_nSelRow);
  InvalidateCell(m_nSelCol, m_nSelRow, view, FALSE);
  return index;
}

void CDrawTable::SelectCellAt(int col, int row, CBasePageView* view) { SelectCell(ColRowToCell(col, row), view); }

void CDrawTable::ExpireHighlights(int64_t now, CBasePageView* view) {
  if (!m_bHighlight) return;
  ChangedCells expired(this, view);
  // Asks for a repaint of the cells whose time is up and leaves their entries alone; DrawCell sets
  // them to 1 when it draws them.
  for (int i = 0; i < m_changeTimes.GetSize(); ++i) {
    DWORD& t = m_changeTimes[i];
    // Over exactly when Draw stops showing it, so a highlight lasts its seconds and no longer.
    if (t >= 2 && static_cast<int64_t>(t) + g_nHighlightSeconds <= now) {
      int col, row;
      CellToColRow(i, &col, &row);
      // A cell not shown is never drawn, so it ends its highlight here.
      if (!expired.Add(col, row)) t = 1;
    }
  }
  // The last run of cells is still pending, and All() covers flushed runs only.
  expired.Flush();
  if (!expired.All().IsRectEmpty()) m_rcInvalid = expired.All();
}

bool ChangedCells::Add(int col, int row) {
  CRect cell;
  if (!table_->GetCellRect(col, row, &cell)) return false;
  // Neighbouring cells of a row are gathered into one rectangle, and a gap or another row sends
  // the gathered one off. Columns 2, 3 and 5 of a row make two repaints: 2 with 3, then 5. A cell
  // without a rectangle returns false and leaves the pending run as it is.
  if (row != row_ || col != col_ + 1) Flush();
  row_ = row;
  col_ = col;
  if (rowRect_.IsRectEmpty()) rowRect_ = cell;
  else rowRect_.UnionRect(&rowRect_, &cell);
  return true;
}

void ChangedCells::Flush() {
  // Adds the run to the total and repaints it. With nothing pending it does nothing, so calling it
  // twice does no harm; without a host only the total is kept.
  if (rowRect_.IsRectEmpty()) return;
  if (all_.IsRectEmpty()) all_ = rowRect_;
  else all_.UnionRect(&all_, &rowRect_);
  if (host_ != nullptr) host_->InvalidateLogical(rowRect_);
  rowRect_.SetRectEmpty();
}

int CDrawTable::SaveHeaderSet(int index, const char* name, BOOL overwrite) {
  CString ids;
  // The first column is left out of the set. Fields 5, 12 and 7 after it are stored as "5 12 7".
  for (int c = 1; c < m_cols.GetSize(); ++c) {
    if (c > 1) ids += ' ';
    ids.AppendFormat("%d", static_cast<const ST_TableLine*>(m_cols[c])->fieldId);
  }
  if (overwrite) {
    if (index < 0 || index >= g_titleSetNames.GetSize()) return -1;
    CString question = CString("您将覆盖抬头：") + g_titleSetNames[index];
    // The question warns that the named set will be overwritten. On Cancel neither the list nor
    // the settings file is changed, and -1 is returned.
    if (AfxMessageBox(question, MB_OKCANCEL) != IDOK) return -1;
    g_titleSetFields[index] = ids;
    WriteIniString(kTitleSetSection, g_titleSetNames[index], ids, MainSettingsFile());
    return index;
  }
  if (name == nullptr || *name == '\0') return -1;
  // Taken before the Add, so it is the index of the new set. Names and field lists are parallel
  // arrays and must grow together.
  int added = g_titleSetNames.GetSize();
  g_titleSetNames.Add(name);
  g_titleSetFields.Add(ids);
  WriteIniString(kTitleSetSection, name, ids, MainSettingsFile());
  return added;
}
