/*
 * Makes the report's columns out of a list of field ids and serves cell geometry, cursor keys,
 * column moves and insertion answers. MakeColumnList copies descriptors, BuildColumns hands them
 * to Setup, and RebuildColumns drops the old ones first. The scrolling methods change
 * m_nHiddenCols and GetCellRect reads it: column 0 stays in place and that many columns after it
 * are skipped. Cells and change times are flat arrays with m_nCols entries per row, so whatever
 * reorders m_cols must reorder both of them too.
 */
#include "market/report_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/composite_fields.h"
#include "core/quote_columns.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "pages/measure_dc_p.h"
#include "pages/title_sets.h"
#include "platform/comm/comm.h"
#include "platform/ui/wm.h"

namespace {

constexpr uint16_t kNameFlagsCleared = TLF_WIDEN | TLF_EVEN;
constexpr int kColumnsBeforeInsert = 4;
constexpr size_t kReqHeadSize = 12;

const ST_TableLine* Line(const CPtrArray& lines, int i) { return static_cast<const ST_TableLine*>(lines[i]); }

// The id must already be in range. The caller owns the copy, so its flags, title and width can
// change without touching the shared definition.
ST_TableLine* CopyOfDefinition(int id) { return new ST_TableLine(*static_cast<const ST_TableLine*>(g_quoteColumns[id])); }

bool IsFieldSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

BOOL HasColumnField(const CPtrArray* columns, short id) {
  for (int i = 0; i < columns->GetSize(); ++i)
    if (Line(*columns, i)->fieldId == id) return TRUE;
  return FALSE;
}

CReportTable::CReportTable(const RECT& position) : CDrawTable(position) {
  m_wStyle = REPORT_TABLE_STYLE;
  m_nTitleSet = 0;
  m_bIconLeft = 0;
  m_bListTable = 1;
  m_nFirstField = 1;
  m_bHighlight = 1;
}

int CReportTable::MakeColumnList(CPtrArray* columns, CBasePageView*) {
  const int defs = g_quoteColumns.GetSize();
  if (m_nTitleSet < 0 || m_nTitleSet >= g_titleSetFields.GetSize()) m_nTitleSet = 0;
  if (defs <= FIELD_NAME) return 0;
  ST_TableLine* name = CopyOfDefinition(FIELD_NAME);
  if ((name->flags & kNameFlagsCleared) == kNameFlagsCleared) name->flags &= ~kNameFlagsCleared;
  columns->Add(name);
  // Still true after the fallback to set 0 only when there are no sets, and then the name column
  // stands alone.
  if (m_nTitleSet >= g_titleSetFields.GetSize()) return columns->GetSize();
  CString ids = g_titleSetFields[m_nTitleSet];
  const char* p = ids;
  while (*p != '\0') {
    while (IsFieldSeparator(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !IsFieldSeparator(*p)) ++p;
    std::string token(start, p);
    char* end = nullptr;
    long id = std::strtol(token.c_str(), &end, 10);
    // strtol leaves end at the start when the token has no leading number, so such tokens are
    // skipped; one like 12x counts as 12.
    if (end == token.c_str() || id < 0 || id >= defs) continue;
    if (m_byRefreshFlags & (FIELD_FLAG_BIG_ORDER | FIELD_FLAG_COMPOSITE)) {
      if (id == FIELD_CODE) continue;
      // The name column counts too, so the extra columns go in after the first three ids kept from
      // the list.
      if ((m_byRefreshFlags & FIELD_FLAG_BIG_ORDER) && columns->GetSize() == kColumnsBeforeInsert) {
        for (int i = 0; i < g_dadanColumns.GetSize(); ++i)
          if (g_dadanColumns[i] < defs) columns->Add(CopyOfDefinition(g_dadanColumns[i]));
      }
      if ((m_byRefreshFlags & FIELD_FLAG_COMPOSITE) && columns->GetSize() == kColumnsBeforeInsert) AddCompositeColumns(columns);
    }
    columns->Add(CopyOfDefinition(static_cast<int>(id)));
  }
  return columns->GetSize();
}

void CReportTable::AddCompositeColumns(CPtrArray* columns) const {
  for (const ST_ContractKey& key : m_compositeRowKeys) {
    const ST_CompositeField* field = FindCompositeField(key);
    if (field == nullptr) continue;
    const int count = field->ItemCount();
    for (int i = 0; i < count && i < COMPOSITE_ITEMS; ++i) {
      const ST_CompositeFieldItem item = field->Item(i);
      // Two associations may share a field id; the first one met gives the column and its title.
      if (HasColumnField(columns, short(item.fieldId))) continue;
      ST_TableLine* column = CopyOfDefinition(0);
      column->fieldId = item.fieldId;
      column->SetTitle(std::string(item.szField, strnlen(item.szField, sizeof item.szField)).c_str());
      columns->Add(column);
    }
  }
}

int CReportTable::BuildColumns(CBasePageView* view, int rowsPerGroup) {
  MeasureDC dc(view, m_hFont);
  return BuildColumns(view, rowsPerGroup, dc.Get());
}

int CReportTable::BuildColumns(CBasePageView* view, int rowsPerGroup, CDC* dc) {
  CTableLineArray cols, rows;
  int n = MakeColumnList(&cols, view);
  auto* row = new ST_TableLine;
  row->InitTitled(0, "", TLF_PERCENT, 2, -1, 5);
  rows.Add(row);
  ST_TableSetup s{0, n, rowsPerGroup, 1, m_hFont, 6, 1, 1, 6, &cols, &rows, view};
  Setup(&s, dc);
  return n;
}

int CReportTable::RebuildColumns(CBasePageView* view, int rowsPerGroup) {
  DeleteTableLines(&m_rows);
  DeleteTableLines(&m_cols);
  // The count refers to the old columns and must not carry over to the new ones.
  m_nHiddenCols = 0;
  return BuildColumns(view, rowsPerGroup);
}

void CReportTable::SetRowsPerGroup(int rows) {
  int slots = m_nCols > 0 ? CellCount() / m_nCols : 0;
  // Rounds up to whole groups: 45 rows wanted, 20 held and 10 per group give (25 + 9) / 10 = 3
  // more. The count is in groups of the old size, so m_nRowsPerGroup changes only afterwards.
  if (slots < rows) AddRowGroups((rows - slots + std::max(1, m_nRowsPerGroup) - 1) / std::max(1, m_nRowsPerGroup));
  m_nRowsPerGroup = std::max(1, rows);
}

BYTE CReportTable::GetColumnField(int column) const {
  if (column < 0 || column >= m_cols.GetSize()) return 0;
  return static_cast<BYTE>(Line(m_cols, column)->fieldId & 0xFF);
}

BOOL CReportTable::GetCellRect(int col, int row, RECT* out) {
  *out = CRect();
  const int o = m_nHiddenCols;
  row -= m_nScrollRow;
  // A zero in m_nGroups or m_nRowsPerGroup makes the product 0 and ends here, before either
  // divides below.
  if (row < 0 || row >= m_nGroups * m_nRowsPerGroup || col < 0 || col >= m_nCols || col >= m_cols.GetSize())
    return FALSE;
  // A hidden column is a valid cell with an empty rectangle, so the answer is TRUE.
  if (col >= 1 && col <= o) return TRUE;
  const CRect r = ContentRect();
  int g = row / m_nRowsPerGroup, j = row % m_nRowsPerGroup;
  int x = r.left + g * (r.Width() / m_nGroups);
  if (col > 0) x += Line(m_cols, 0)->size + ColumnsWidth(o + 1, col, false);
  const ST_TableLine* line = GetTableLine(&m_rows, g * m_nRowsPerGroup + j);
  if (line == nullptr) return FALSE;
  const int y = r.top + RowsHeight(g, j);
  *out = CRect(x, y, x + Line(m_cols, col)->size, y + line->size);
  return TRUE;
}

void CReportTable::InvalidateScrolledPart(CBasePageView* view) {
  CRect area(m_position);
  if (m_cols.GetSize() > 0) area.left = std::min(area.right, area.left + Line(m_cols, 0)->size);
  m_rcInvalid = area;
  if (view != nullptr) view->InvalObj(this);
}

void CReportTable::ScrollColumnsRight(CBasePageView* view) {
  if (m_nCols <= 0 || view == nullptr) return;
  CRect last, client;
  // Passing m_nScrollRow asks for the top visible line, since GetCellRect takes the scroll off
  // again. Once the last column itself is hidden, its empty rectangle stops further hiding.
  if (!GetCellRect(m_nCols - 1, m_nScrollRow, &last)) return;
  view->GetLogicalClientRect(&client);
  if (last.right > client.right) ++m_nHiddenCols;
  InvalidateScrolledPart(view);
}

void CReportTable::ScrollColumnsLeft(CBasePageView* view) {
  if (m_nHiddenCols > 0) --m_nHiddenCols;
  InvalidateScrolledPart(view);
}

int CReportTable::CheckLastLine() const {
  if (m_nRowsUsed > 0 && m_nSelCol >= 0) {
    int i = ColRowToCell(m_nSelCol, m_nRowsUsed - 1);
    // AppendContractRow leaves the input line's cells empty; a typed blank counts the same.
    if (i >= 0 && (m_cells[i].IsEmpty() || m_cells[i] == " ")) return 1;
  }
  return -m_nRowsUsed;
}

BOOL CReportTable::OnKeyDown(int vk, int repeat, int, CBasePageView* view) {
  if (!(m_wStyle & DOS_CELL_CURSOR) || CellCount() == 0 || m_nRowsUsed <= 0 || m_nSelCol < 0 || m_nSelRow < 0)
    return FALSE;
  // Marks the old cursor cell for repainting while m_nSelCol and m_nSelRow still name it.
  InvalidateCell(m_nSelCol, m_nSelRow, view, FALSE);
  const int steps = repeat == 0 ? 1 : repeat;
  const int r = m_nRowsPerGroup, s = m_nSelRow, u = m_nRowsUsed;
  int line;
  switch (vk) {
    case VK_LEFT:
      if (m_nGroups < 2) return FALSE;
      line = s - r < 0 ? s : s - r;
      break;
    case VK_UP:
      line = s - steps;
      if (line < 0) return FALSE;
      break;
    case VK_RIGHT:
      if (m_nGroups < 2) return FALSE;
      line = s + r;
      // Past the last used row the cursor wraps to the same line of the first group: 25 + 10 with
      // 30 used becomes 35 % 10 = 5. That line is never beyond the old one, so it is in use.
      if (line >= u) line %= r;
      break;
    case VK_DOWN:
      line = s + steps;
      // When the used rows do not fill one group, the caller gets 1 or a negative count instead of
      // FALSE; both are non-zero.
      if (line >= u) return u < r ? CheckLastLine() : FALSE;
      break;
    default:
      return FALSE;
  }
  SelectCellAt(0, line, view);
  return TRUE;
}

void CReportTable::MoveColumn(int from, int to, CBasePageView* view) {
  const int n = m_cols.GetSize();
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return;
  void* moved = m_cols[from];
  m_cols.RemoveAt(from);
  m_cols.InsertAt(to, moved);
  if (m_nCols > 0) {
    for (int base = 0; base + m_nCols <= CellCount(); base += m_nCols) {
      CString text = m_cells[base + from];
      DWORD time = base + from < m_changeTimes.GetSize() ? m_changeTimes[base + from] : 0;
      int step = from < to ? 1 : -1;
      // Moving 1 to 3 shifts the texts of 2 and 3 one place left before the saved one lands at 3.
      for (int c = from; c != to; c += step) {
        m_cells[base + c] = m_cells[base + c + step];
        if (base + c + step < m_changeTimes.GetSize()) m_changeTimes[base + c] = m_changeTimes[base + c + step];
      }
      m_cells[base + to] = text;
      if (base + to < m_changeTimes.GetSize()) m_changeTimes[base + to] = time;
    }
  }
  if (view != nullptr) Invalidate(view);
}

void CReportTable::OnHeaderDrag(int from, int to, CBasePageView* view) { MoveColumn(from, to, view); }

void CReportTable::OnCommData(const ST_CommEvent* event, CBasePageView* view) {
  if (event == nullptr || event->nKind != COMM_DATA || event->nState != COMM_STATE_COMPLETE || event->pData == nullptr ||
      event->nTotal < static_cast<int32_t>(kReqHeadSize))
    return;
  uint16_t type = 0;
  std::memcpy(&type, event->pData, sizeof type);
  // A page that does not implement the sink takes no insertions, and its packets are left alone.
  auto* sink = dynamic_cast<CInsertReplySink*>(view);
  // Only the answer to the insertion that waits: a ranking reply such as 0x7310 has the bits too.
  if (sink == nullptr || (type != REQ_INSERT_REPLACE && type != REQ_INSERT_APPEND) || sink->PendingInsertion() != type)
    return;
  sink->OnInsertReply(event->pData, static_cast<size_t>(event->nTotal));
}
