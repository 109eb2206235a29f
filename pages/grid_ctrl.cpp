/*
 * Keeps a grid window's rows, columns and cell texts, and finds, inserts and deletes rows by a
 * numeric key. Cells sit in m_rows by row and logical column; m_rowAttrs runs parallel to the
 * rows, m_colWidths and m_colAttrs to the logical columns, and m_colOrder maps a display position
 * to a logical column. Changes to the row structure are announced through NoteRowsChanged, changes
 * of text through NoteRowTextChanged. The fixed count, focus, selection and insert cursor are
 * plain row indexes, so code that inserts or erases rows must move them too. InsertRowByKey relies
 * on keys descending below the fixed rows.
 */
#include "pages/grid_ctrl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/frame_settings.h"
#include "core/sys_control.h"
#include "platform/ui/dc.h"
#include "platform/ui/sys_colors.h"

IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

namespace {

constexpr int kNewColumnWidth = 80;
constexpr UINT kNewColumnFormat = 0x824;  // single line, vertically centred, no prefix, left
constexpr uint32_t kGridFontKey = 25;
constexpr int kBlockSlot = 50;  // bytes per text of a row block

// The length of text cut to at most max bytes without splitting a double-byte character.
int CutGbk(const char* text, int len, int max) {
  // The walk starts at the front because a trail byte can have a lead byte's value, so the end
  // alone does not show where a character begins. With one ASCII letter and two double-byte
  // characters (5 bytes), max 4 gives 3: the steps reach 1, then 3, and the next would reach 5.
  if (len <= max) return len;
  int i = 0;
  while (i < max) {
    int step = (static_cast<BYTE>(text[i]) >= 0x81 && static_cast<BYTE>(text[i]) <= 0xFE) ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return i;
}

// Stays silent until the window exists, which covers the counts set by the constructor.
void ReportMemory(CWnd* wnd) {
  if (wnd->GetSafeHwnd() != 0) wnd->MessageBox("内存不足。");
}

}  // namespace

// The counts go through the setters so that the parallel arrays grow together. Rows made first
// have no cells yet; SetColumnCount then resizes them. A fixed count larger than the plain count
// enlarges the grid.
CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : m_crBack(GetSysColor(COLOR_WINDOW)),
      m_crText(GetSysColor(COLOR_WINDOWTEXT)),
      m_crWindow(GetSysColor(COLOR_WINDOW)),
      m_crFace(GetSysColor(COLOR_BTNFACE)),
      m_crShadow(GetSysColor(COLOR_BTNSHADOW)) {
  SetRowCount(nRows);
  SetColumnCount(nCols);
  SetFixedRowCount(nFixedRows);
  SetFixedColumnCount(nFixedCols);
}

// DeleteAllItems writes a bound column layout back, so the arrays given to BindColumnLayout must
// outlive the grid.
CGridCtrl::~CGridCtrl() {
  DeleteAllItems();
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CGridCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The font is built from a copy of the scheme font's LOGFONT, so the grid owns its own. Without
  // a scheme font m_font stays as it is and creation goes on.
  if (CFont* scheme = GetSchemeFont(kGridFontKey)) m_font.CreateFontIndirect(&scheme->m_logFont);
  if (!CWnd::Create("MFCGridCtrl", nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  ResetScrollBars();
  return TRUE;
}

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
  ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
END_MESSAGE_MAP()

void CGridCtrl::OnSize(UINT, int, int) {
  // Showing or hiding a scroll bar changes the client area and can send WM_SIZE again from inside
  // ResetScrollBars; the flag ends that recursion.
  if (m_bInSize) return;
  m_bInSize = true;
  ResetScrollBars();
  m_bInSize = false;
}

LRESULT CGridCtrl::OnGetDlgCode(WPARAM, LPARAM) {
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // Tab is claimed only while Ctrl is up, so Ctrl+Tab is left to the dialog.
  if (m_bHandleTabKey && !(GetKeyState(VK_CONTROL) & 0x8000)) code |= DLGC_WANTTAB;
  return code;
}

LRESULT CGridCtrl::OnSetFont(WPARAM wParam, LPARAM) {
  // wParam carries a CFont pointer, not a font handle. The LOGFONT is copied before m_font is
  // deleted, so passing the grid's own font works too. The row height is not refitted here.
  if (auto* font = reinterpret_cast<CFont*>(wParam)) {
    LOGFONT lf = font->m_logFont;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
  }
  Invalidate();
  return 0;
}

CWnd* CGridCtrl::NotifyWindow() const { return GetOwner(); }

// Takes a display column but reports the logical one in iColumn; a negative column passes through
// unchanged. The message is sent, not posted, because the structure lives on this stack frame: the
// owner must not keep the pointer.
void CGridCtrl::SendGridNotify(UINT code, int row, int displayCol) {
  CWnd* owner = NotifyWindow();
  if (owner == nullptr || m_hWnd == 0) return;
  NM_GRIDVIEW nm{};
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = GetDlgCtrlID();
  nm.hdr.code = code;
  nm.iRow = row;
  nm.iColumn = displayCol < 0 ? displayCol : GetLogicalColumn(displayCol);
  owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CGridCtrl::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam) {
  if (CWnd* owner = NotifyWindow()) ::PostMessage(owner->GetSafeHwnd(), message, wParam, lParam);
}

// --- counts and columns ---

void CGridCtrl::DestroyCell(int row, int col) {
  // The selection and the flags belong to the whole row, so destroying one cell drops them for its
  // neighbours as well.
  if (m_nSelectedRow == row) m_nSelectedRow = -1;
  m_rowAttrs[static_cast<size_t>(row)].flags = 0;
  m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)].Empty();
}

BOOL CGridCtrl::SetRowCount(int n) {
  if (n < 0) return FALSE;
  int cols = GetColumnCount();
  try {
    while (GetRowCount() > n) {
      int last = GetRowCount() - 1;
      for (int c = 0; c < cols; ++c) DestroyCell(last, c);
      m_rows.pop_back();
      m_rowAttrs.pop_back();
    }
    // With room reserved for both arrays, the step below that can still run out of memory is
    // building a row's cells. It comes before the attribute is added, so a failure there leaves
    // m_rows and m_rowAttrs equally long.
    m_rows.reserve(static_cast<size_t>(n));
    m_rowAttrs.reserve(static_cast<size_t>(n));
    while (GetRowCount() < n) {
      m_rows.emplace_back(static_cast<size_t>(cols));
      m_rowAttrs.push_back(ST_GridRowAttr{});
    }
  } catch (const std::bad_alloc&) {
    ReportMemory(this);
    return FALSE;
  }
  NoteRowsChanged();
  if (m_focusCell.row >= n) m_focusCell = CCellID{};
  if (m_nFixedRows > n) m_nFixedRows = n;
  // Needed besides DestroyCell, which is not called for the trimmed rows when the grid has no
  // columns.
  if (m_nSelectedRow >= n) m_nSelectedRow = -1;
  if (m_nInsertCursor >= n) m_nInsertCursor = -1;
  ResetScrollBars();
  Invalidate();
  return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int n) {
  if (n < 0) return FALSE;
  try {
    for (int r = 0; r < GetRowCount(); ++r) {
      for (int c = n; c < GetColumnCount(); ++c) DestroyCell(r, c);
      m_rows[static_cast<size_t>(r)].resize(static_cast<size_t>(n));
    }
    // Columns that stay keep their width and attributes; the defaults go to new ones.
    m_colWidths.resize(static_cast<size_t>(n), kNewColumnWidth);
    m_colAttrs.resize(static_cast<size_t>(n), ST_GridColAttr{kNewColumnFormat, 0, GCT_TEXT});
  } catch (const std::bad_alloc&) {
    ReportMemory(this);
    return FALSE;
  }
  NoteRowsChanged();
  m_colOrder.SetSize(n);
  // The display order falls back to the logical order, so a layout must be bound after the count
  // is set.
  for (int i = 0; i < n; ++i) m_colOrder[i] = static_cast<UINT>(i);
  if (m_focusCell.col >= n) m_focusCell = CCellID{};
  if (m_nFixedCols > n) m_nFixedCols = n;
  if (m_nSortColumn >= n) m_nSortColumn = -1;
  ResetScrollBars();
  Invalidate();
  return TRUE;
}

// Sets how many leading rows are fixed, adding rows if there are too few. Selection, focus and
// selection start are dropped even when n does not change.
BOOL CGridCtrl::SetFixedRowCount(int n) {
  if (n < 0) return FALSE;
  if (n > GetRowCount() && !SetRowCount(n)) return FALSE;
  for (int r = 0; r < GetRowCount(); ++r) {
    uint8_t& flags = RowAttr(r).flags;
    flags = r < n ? (flags | GRF_FIXED | GRF_3D) : (flags & ~(GRF_FIXED | GRF_3D));
    flags &= ~GRF_SELECTED;
  }
  m_nSelectedRow = -1;
  m_focusCell = CCellID{};
  m_selStartCell = CCellID{};
  m_nFixedRows = n;
  ResetScrollBars();
  Invalidate();
  return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int n) {
  if (n < 0) return FALSE;
  if (n > GetColumnCount() && !SetColumnCount(n)) return FALSE;
  for (int c = m_nFixedCols; c < n; ++c) m_colAttrs[static_cast<size_t>(c)].flags = GCF_FIXED | GCF_3D;
  m_nFixedCols = n;
  ResetScrollBars();
  Invalidate();
  return TRUE;
}

// A zero format or type and a null header leave that part as it is. The header is simply the text
// of row 0 in this logical column, so it is stored only when a row exists.
void CGridCtrl::SetColumnAttr(int col, UINT format, int type, LPCSTR header) {
  if (col < 0 || col >= GetColumnCount()) return;
  ST_GridColAttr& attr = m_colAttrs[static_cast<size_t>(col)];
  if (format != 0) attr.format = format;
  if (type != 0) attr.type = static_cast<uint8_t>(type);
  if (header != nullptr && GetRowCount() > 0) {
    m_rows[0][static_cast<size_t>(col)].SetText(header);
    NoteRowTextChanged(0);
  }
}

int CGridCtrl::GetRowHeight(int row) const {
  if (row < 0 || row >= GetRowCount()) return -1;
  // Filtered or hidden rows keep their index and take no height, so 0 means present but not shown,
  // while -1 means no such row.
  return (m_rowAttrs[static_cast<size_t>(row)].flags & (GRF_NOMATCH | GRF_HIDDEN)) ? 0 : m_nRowHeight;
}

int CGridCtrl::GetLogicalColumn(int displayCol) const {
  if (displayCol < 0 || displayCol >= m_colOrder.GetSize()) return -1;
  // With m_colOrder {2, 0, 1}, display position 0 shows logical column 2. Widths, attributes and
  // cells are indexed by the result.
  return static_cast<int>(m_colOrder[displayCol]);
}

int CGridCtrl::GetColumnWidth(int displayCol) const {
  int col = GetLogicalColumn(displayCol);
  return col < 0 ? -1 : m_colWidths[static_cast<size_t>(col)];
}

BOOL CGridCtrl::SetColumnWidth(int displayCol, int width, BOOL bRecalc) {
  int col = GetLogicalColumn(displayCol);
  if (col < 0 || width < 0) return FALSE;
  m_colWidths[static_cast<size_t>(col)] = width;
  if (bRecalc) ResetScrollBars();
  return TRUE;
}

void CGridCtrl::SetRowHeight(int h) {
  m_nRowHeight = std::max(h, 0);
  ResetScrollBars();
}

// Measures a sample text in the grid's font, in a memory DC while there is no window. For a text
// 16 high, mode 10 gives rows of 22; other modes give 18 plus g_nExtraRowSpacing, and in the news
// display also fit logical column 0 to the sample's width plus 8.
void CGridCtrl::FitRowHeightToFont(int mode) {
  CDC* dc = m_hWnd != 0 ? GetDC() : nullptr;
  CDC memory;
  CDC* use = dc;
  if (use == nullptr) {
    memory.CreateCompatibleDC(nullptr);
    use = &memory;
  }
  // The old font goes back before the DC is released, so m_font is not left selected in it.
  CFont* old = m_font.IsCreated() ? use->SelectObject(&m_font) : nullptr;
  CSize size = use->GetTextExtent("08-05 06:20");
  if (old) use->SelectObject(old);
  if (dc) ReleaseDC(dc);
  if (mode == 10) {
    SetRowHeight(size.cy + 6);
    return;
  }
  if (m_byDisplayMode == GDM_NEWS && GetColumnCount() > 0) m_colWidths[0] = size.cx + 8;
  SetRowHeight(g_nExtraRowSpacing + size.cy + 2);
}

void CGridCtrl::StretchLastColumn() {
  int last = -1;
  for (int c = GetColumnCount() - 1; c >= 0; --c) {
    if (m_colWidths[static_cast<size_t>(c)] != 0) {
      last = c;
      break;
    }
  }
  // Nothing is stretched when no column is visible or when column 0 is the last visible one.
  if (last <= 0) return;
  m_byScrollStyle |= GSS_NO_HORZ;
  if (m_hWnd != 0) ShowScrollBar(SB_HORZ, FALSE);
  m_byScrollStyle &= static_cast<BYTE>(~GSS_HORZ_SHOWN);
  CRect client;
  if (m_hWnd != 0) GetClientRect(&client);
  int used = 0;
  for (int w : m_colWidths) used += w;
  // Widths 100, 80, 0 and 120 use 300; in a client 500 wide the last grows from 120 to 320.
  // Columns already filling the client are never narrowed.
  if (client.Width() > used) m_colWidths[static_cast<size_t>(last)] += client.Width() - used;
  ResetScrollBars();
}

// Width 0 is what marks a column as hidden. The former width is not remembered: showing all
// ignores col and gives the hidden columns the default of 80.
void CGridCtrl::HideColumn(int col, BOOL bShowAll) {
  bool changed = false;
  if (!bShowAll) {
    if (col >= 0 && col < GetColumnCount() && m_colWidths[static_cast<size_t>(col)] != 0) {
      m_colWidths[static_cast<size_t>(col)] = 0;
      changed = true;
    }
  } else {
    for (int& w : m_colWidths) {
      if (w == 0) {
        w = kNewColumnWidth;
        changed = true;
      }
    }
  }
  if (changed) {
    ResetScrollBars();
    Invalidate();
  }
}

void CGridCtrl::SetGridLines(int mode) {
  m_nGridLines = std::clamp(mode, 0, 3);
  Invalidate();
}

// Keeps the three pointers for WriteLayoutBack and applies a saved layout if there is one. With a
// null or empty order the grid keeps its current layout, and the arrays are filled at the next
// write back.
void CGridCtrl::BindColumnLayout(BYTE* pModified, CUIntArray* pOrder, CUIntArray* pWidths) {
  m_pLayoutModified = pModified;
  m_pLayoutOrder = pOrder;
  m_pLayoutWidths = pWidths;
  if (pOrder == nullptr || pOrder->IsEmpty()) return;
  int n = GetColumnCount();
  // A layout saved for another number of columns is discarded. The emptied arrays then differ in
  // size from the grid, so a later write back stores them anew.
  if (pOrder->GetSize() != n || (pWidths && pWidths->GetSize() != n)) {
    pOrder->RemoveAll();
    if (pWidths) pWidths->RemoveAll();
    return;
  }
  // A saved order is taken only when it is a permutation, so that every column stays reachable.
  std::vector<bool> seen(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    UINT c = (*pOrder)[i];
    if (c >= static_cast<UINT>(n) || seen[c]) return;
    seen[c] = true;
  }
  for (int i = 0; i < n; ++i) {
    if (m_colOrder[i] != (*pOrder)[i]) m_colOrder[i] = (*pOrder)[i];
    // Here i is a logical column, while in the order array it is a display position.
    // WriteLayoutBack stores the two arrays the same way.
    if (pWidths && m_colWidths[static_cast<size_t>(i)] != static_cast<int>((*pWidths)[i]))
      m_colWidths[static_cast<size_t>(i)] = static_cast<int>((*pWidths)[i]);
  }
  ResetScrollBars();
  Invalidate();
}

void CGridCtrl::WriteLayoutBack() {
  int n = GetColumnCount();
  // Grids of two columns or fewer are not saved. This also keeps a second reset, when the columns
  // are already gone, from overwriting the saved layout with an empty one.
  if (m_pLayoutOrder == nullptr || n <= 2) return;
  // Writes one array only if its size or a value differs, and sets the modified flag only then, so
  // an unchanged layout leaves the flag alone.
  auto store = [&](CUIntArray* bound, auto valueAt) {
    if (bound == nullptr) return;
    bool differs = bound->GetSize() != n;
    if (differs) bound->SetSize(n);
    for (int i = 0; i < n && !differs; ++i) differs = (*bound)[i] != valueAt(i);
    if (!differs) return;
    for (int i = 0; i < n; ++i) (*bound)[i] = valueAt(i);
    if (m_pLayoutModified) *m_pLayoutModified = 1;
  };
  store(m_pLayoutOrder, [&](int i) { return m_colOrder[i]; });
  store(m_pLayoutWidths, [&](int i) { return static_cast<UINT>(m_colWidths[static_cast<size_t>(i)]); });
}

// --- text ---

BOOL CGridCtrl::SetItemText(int row, int displayCol, LPCSTR text) {
  int col = GetLogicalColumn(displayCol);
  if (row < 0 || row >= GetRowCount() || col < 0) return FALSE;
  m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)].SetText(text);
  NoteRowTextChanged(row);
  return TRUE;
}

LPCSTR CGridCtrl::GetCellText(int row, int logicalCol) const {
  if (row < 0 || row >= GetRowCount() || logicalCol < 0 || logicalCol >= GetColumnCount()) return "";
  return m_rows[static_cast<size_t>(row)][static_cast<size_t>(logicalCol)].GetText();
}

int CGridCtrl::GetItemText(int row, int logicalCol, char* buf, int bufSize) const {
  if (buf == nullptr || bufSize <= 0) return 0;
  buf[0] = '\0';
  if (row < 0 || row >= GetRowCount() || logicalCol < 0 || logicalCol >= GetColumnCount()) return 0;
  const CString& text = m_rows[static_cast<size_t>(row)][static_cast<size_t>(logicalCol)].m_strText;
  // One byte is kept back for the NUL, and a double-byte character that does not fit whole is left
  // out. The return value is the number of bytes copied.
  int n = CutGbk(text, text.GetLength(), bufSize - 1);
  std::memcpy(buf, static_cast<LPCSTR>(text), static_cast<size_t>(n));
  buf[n] = '\0';
  return n;
}

// --- rows by key ---

int CGridCtrl::InsertRow(LPCSTR heading, int before) {
  int n = GetRowCount();
  // -1 appends. Positions among the fixed rows are refused, and so is the row count itself:
  // callers must pass -1 for the end.
  if (before != -1 && (before < m_nFixedRows || before >= n)) return -1;
  if (GetColumnCount() == 0 && !SetColumnCount(1)) return -1;
  int at = before == -1 ? n : before;
  try {
    m_rows.insert(m_rows.begin() + at, std::vector<CGridCell>(static_cast<size_t>(GetColumnCount())));
    m_rowAttrs.insert(m_rowAttrs.begin() + at, ST_GridRowAttr{});
  } catch (const std::bad_alloc&) {
    // If the attribute insert fails, the row just added is taken out again so that both arrays
    // stay the same length.
    if (static_cast<int>(m_rows.size()) > n) m_rows.erase(m_rows.begin() + at);
    ReportMemory(this);
    return -1;
  }
  NoteRowsChanged();
  if (heading != nullptr) SetItemText(at, 0, heading);
  // Indexes at or below the new row move down with their rows. An unset index of -1 is never
  // touched, since the insert position is at least 0.
  if (m_focusCell.row >= at) ++m_focusCell.row;
  if (m_nSelectedRow >= at) ++m_nSelectedRow;
  if (m_nInsertCursor >= at) ++m_nInsertCursor;
  return at;
}

int CGridCtrl::AppendRow(uint32_t key, const char* const* texts, int textColour, int backColour) {
  int row = InsertRow(nullptr, -1);
  if (row < 0) return -1;
  SetRow(row, key, texts, textColour, backColour, 0);
  return row;
}

int CGridCtrl::InsertRowFromBlock(int before, uint32_t key, const char* block, int textColour, int backColour) {
  int row = InsertRow(nullptr, before);
  if (row < 0) return -1;
  SetRowFromBlock(row, key, block, textColour, backColour);
  return row;
}

// Overwrites a row in place. texts is indexed by logical column and needs an entry for each
// column; a null entry, or a null texts, leaves blank cells. The key is stored without moving the
// row, so the caller keeps the descending order.
int CGridCtrl::SetRow(int row, uint32_t key, const char* const* texts, int textColour, int backColour,
                      int extraSearchFlags) {
  if (row < 0 || row >= GetRowCount()) return -1;
  ST_GridRowAttr& attr = RowAttr(row);
  attr.key = key;
  attr.textColor = static_cast<uint8_t>(textColour);
  attr.backColor = static_cast<uint8_t>(backColour);
  std::vector<CGridCell>& cells = m_rows[static_cast<size_t>(row)];
  for (size_t c = 0; c < cells.size(); ++c) cells[c].SetText(texts && texts[c] ? texts[c] : "");
  if (m_byDisplayMode == GDM_SEARCH) {
    // Rows whose logical column 1 is missing or empty are marked, in the search display only; the
    // flags are worked out afresh from the new texts.
    bool noCol1 = cells.size() < 2 || cells[1].m_strText.IsEmpty();
    attr.searchFlags = static_cast<uint8_t>((noCol1 ? GRS_SKIPCOL1 : 0) | extraSearchFlags);
  }
  NoteRowTextChanged(row);
  return row;
}

// Each cell takes its slot's text into the buffer it already has, so rows overwritten in place
// allocate nothing once their texts have grown to size.
int CGridCtrl::SetRowFromBlock(int row, uint32_t key, const char* block, int textColour, int backColour) {
  if (row < 0 || row >= GetRowCount() || block == nullptr) return -1;
  ST_GridRowAttr& attr = RowAttr(row);
  attr.key = key;
  attr.textColor = static_cast<uint8_t>(textColour);
  attr.backColor = static_cast<uint8_t>(backColour);
  std::vector<CGridCell>& cells = m_rows[static_cast<size_t>(row)];
  for (size_t c = 0; c < cells.size(); ++c) {
    // Slots follow logical columns, so column 3 starts at byte 150, and the block must hold 50
    // bytes per column. A slot filled to its last byte has no NUL and is copied by length instead,
    // so reading does not run into the next slot.
    const char* slot = block + c * kBlockSlot;
    if (strnlen(slot, kBlockSlot) < static_cast<size_t>(kBlockSlot)) cells[c].SetText(slot);
    else cells[c].m_strText = CString(slot, kBlockSlot);
  }
  if (m_byDisplayMode == GDM_SEARCH) {
    bool noCol1 = cells.size() < 2 || cells[1].m_strText.IsEmpty();
    attr.searchFlags = static_cast<uint8_t>(noCol1 ? GRS_SKIPCOL1 : 0);
  }
  NoteRowTextChanged(row);
  return row;
}

// The text goes to one cell, but the colours apply to its whole row. An unknown key changes
// nothing and gives -1.
int CGridCtrl::SetCellTextByKey(int logicalCol, uint32_t key, LPCSTR text, int textColour, int backColour) {
  int row = FindRowByKey(key);
  if (row < 0 || logicalCol < 0 || logicalCol >= GetColumnCount()) return -1;
  ST_GridRowAttr& attr = RowAttr(row);
  attr.textColor = static_cast<uint8_t>(textColour);
  attr.backColor = static_cast<uint8_t>(backColour);
  m_rows[static_cast<size_t>(row)][static_cast<size_t>(logicalCol)].SetText(text);
  NoteRowTextChanged(row);
  return row;
}

// Returns the row that has the key, or inserts a blank one at its sorted place. The last position
// is tried first, so runs of neighbouring keys need no search. With keys 90, 70, 50, 30 and the
// cursor on 70, key 60 lies between 70 and 50 and goes in before 50 at once.
int CGridCtrl::InsertRowByKey(uint32_t key) {
  const int first = m_nFixedRows;
  const int n = GetRowCount();
  int lo = first, hi = n - 1;  // search range when the neighbours do not decide
  int pos = -1;
  int c = m_nInsertCursor;
  if (c >= first && c < n) {
    uint32_t at = GetRowKey(c);
    if (key == at) return c;
    if (key > at) {
      if (c == first) {
        pos = first;
      } else {
        uint32_t up = GetRowKey(c - 1);
        if (key == up) return m_nInsertCursor = c - 1;
        // The key lies between the row above and the cursor's row, so it takes the cursor's place;
        // a larger key narrows the search to the rows above.
        if (key < up) pos = c;
        else hi = c - 1;
      }
    } else if (c + 1 >= n) {
      pos = n;
    } else {
      uint32_t down = GetRowKey(c + 1);
      if (key == down) return m_nInsertCursor = c + 1;
      if (key > down) pos = c + 1;
      else if (c + 2 > n - 1) pos = n;
      else lo = c + 2;
    }
  }
  if (pos < 0) {
    // Keys descend down the rows: the first row whose key is not above the new one.
    while (lo <= hi) {
      // Without a usable cursor, key 40 among 90, 70, 50, 30 in rows 1 to 4 probes rows 2, 3 and
      // 4, and ends with lo at 4, before the 30. With no rows below the fixed ones the loop is
      // skipped and the row is appended.
      int mid = lo + (hi - lo) / 2;
      uint32_t k = GetRowKey(mid);
      if (k == key) return m_nInsertCursor = mid;
      if (k > key) lo = mid + 1;
      else hi = mid - 1;
    }
    pos = lo;
  }
  int row = InsertRow(nullptr, pos >= n ? -1 : pos);
  if (row < 0) return -1;
  RowAttr(row).key = key;
  m_nInsertCursor = row;
  return row;
}

int CGridCtrl::SetRowKey(int row, uint32_t key) {
  if (row < 0 || row >= GetRowCount()) return -1;
  RowAttr(row).key = key;
  // The key says which search rules a row takes part in.
  m_bBucketsStale = true;
  return 0;
}

// A missing row gives 0xFFFFFFFF, which a stored key can equal as well, so check the row number
// where that matters.
uint32_t CGridCtrl::GetRowKey(int row) const {
  if (row < 0 || row >= GetRowCount()) return 0xFFFFFFFF;
  return m_rowAttrs[static_cast<size_t>(row)].key;
}

// Scans from the top and skips the fixed rows; with duplicate keys the uppermost row wins.
int CGridCtrl::FindRowByKey(uint32_t key) const {
  for (int r = m_nFixedRows; r < GetRowCount(); ++r) {
    if (m_rowAttrs[static_cast<size_t>(r)].key == key) return r;
  }
  return -1;
}

// m_nSelectedRow is a cache: it counts only while its row is flagged selected and is neither
// filtered out nor hidden. Otherwise the rows are scanned and the first match is remembered.
int CGridCtrl::GetSelectedRow() {
  auto selected = [&](int r) {
    uint8_t f = m_rowAttrs[static_cast<size_t>(r)].flags;
    return (f & GRF_SELECTED) && !(f & (GRF_NOMATCH | GRF_HIDDEN));
  };
  if (m_nSelectedRow >= 0 && m_nSelectedRow < GetRowCount() && selected(m_nSelectedRow)) return m_nSelectedRow;
  for (int r = 0; r < GetRowCount(); ++r) {
    if (selected(r)) return m_nSelectedRow = r;
  }
  return -1;
}

BOOL CGridCtrl::DeleteRow(int row) {
  if (row < 0 || row >= GetRowCount()) return FALSE;
  for (int c = 0; c < GetColumnCount(); ++c) DestroyCell(row, c);
  m_rows.erase(m_rows.begin() + row);
  m_rowAttrs.erase(m_rowAttrs.begin() + row);
  NoteRowsChanged();
  if (row < m_nFixedRows) --m_nFixedRows;
  if (m_focusCell.row == row) m_focusCell = CCellID{};
  else if (m_focusCell.row > row) --m_focusCell.row;
  // A selection on the deleted row was already cleared by DestroyCell, so only one further down
  // has to move up.
  if (m_nSelectedRow > row) --m_nSelectedRow;
  if (m_nInsertCursor == row) m_nInsertCursor = -1;
  else if (m_nInsertCursor > row) --m_nInsertCursor;
  return TRUE;
}

BOOL CGridCtrl::DeleteRows(int first, int count) {
  // Comparing count with the rows left, rather than adding first and count, cannot overflow; a
  // first beyond the end makes the difference negative and fails too.
  if (first < 0 || count <= 0 || count > GetRowCount() - first) return FALSE;
  const int end = first + count;
  for (int r = first; r < end; ++r)
    for (int c = 0; c < GetColumnCount(); ++c) DestroyCell(r, c);
  m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
  m_rowAttrs.erase(m_rowAttrs.begin() + first, m_rowAttrs.begin() + end);
  NoteRowsChanged();
  // Only the fixed rows inside the range are subtracted: with 2 fixed rows, deleting 3 from row 1
  // takes away min(3, 1) = 1.
  if (first < m_nFixedRows) m_nFixedRows -= std::min(count, m_nFixedRows - first);
  if (m_focusCell.row >= end) m_focusCell.row -= count;
  else if (m_focusCell.row >= first) m_focusCell = CCellID{};
  if (m_nSelectedRow >= end) m_nSelectedRow -= count;
  else if (m_nSelectedRow > first) m_nSelectedRow = first;
  if (m_nInsertCursor >= end) m_nInsertCursor -= count;
  else if (m_nInsertCursor >= first) m_nInsertCursor = -1;
  return TRUE;
}

// Removes rows with lo <= key < hi, wherever they stand, fixed rows included. From keys 9, 7, 5, 3
// the range 4 to 8 removes 7 and 5, and 3 moves from row 3 to row 1.
int CGridCtrl::DeleteRowsByKeyRange(uint32_t lo, uint32_t hi) {
  // One pass that keeps the order, so that removing thousands of rows costs what one costs.
  const int n = GetRowCount();
  int count = 0, fixedRemoved = 0;
  int focus = -1, selected = -1, cursor = -1;
  size_t kept = 0;
  for (int r = 0; r < n; ++r) {
    const uint32_t k = m_rowAttrs[static_cast<size_t>(r)].key;
    if (k >= lo && k < hi) {
      ++count;
      if (r < m_nFixedRows) ++fixedRemoved;
      continue;
    }
    // Records where a surviving row ends up. An index whose row is removed stays at -1 and is
    // cleared below.
    if (r == m_focusCell.row) focus = static_cast<int>(kept);
    if (r == m_nSelectedRow) selected = static_cast<int>(kept);
    if (r == m_nInsertCursor) cursor = static_cast<int>(kept);
    // Until the first removal a row is already in place, and moving a vector onto itself could
    // lose its cells.
    if (kept != static_cast<size_t>(r)) {
      m_rows[kept] = std::move(m_rows[static_cast<size_t>(r)]);
      m_rowAttrs[kept] = m_rowAttrs[static_cast<size_t>(r)];
    }
    ++kept;
  }
  if (count > 0) {
    m_rows.resize(kept);
    m_rowAttrs.resize(kept);
    m_nFixedRows -= fixedRemoved;
    if (focus < 0) m_focusCell = CCellID{};
    else m_focusCell.row = focus;
    m_nSelectedRow = selected;
    m_nInsertCursor = cursor;
    NoteRowsChanged();
  }
  ResetScrollBars();
  Invalidate();
  return count;
}

void CGridCtrl::DeleteNonFixedRows() {
  // Going from the bottom up, each erase takes the last row, so no other row has to move.
  for (int r = GetRowCount() - 1; r >= m_nFixedRows; --r) DeleteRow(r);
  ResetScrollBars();
  Invalidate();
}

BOOL CGridCtrl::DeleteAllItems() {
  ResetContents();
  ResetScrollBars();
  return TRUE;
}

void CGridCtrl::ResetContents() {
  // Must run before the columns are cleared, as it reads their order and widths.
  WriteLayoutBack();
  m_nDragHeaderCol = -1;
  m_bAscending = TRUE;
  m_nSortColumn = -1;
  m_pfnCompare = nullptr;
  m_nSelectedRow = -1;
  m_focusCell = CCellID{};
  m_nInsertCursor = -1;
  m_rows.clear();
  m_rowAttrs.clear();
  m_colWidths.clear();
  m_colAttrs.clear();
  m_colOrder.RemoveAll();
  m_nFixedRows = 0;
  m_nFixedCols = 0;
  NoteRowsChanged();
}

BOOL CGridCtrl::GetCheck(int row, int logicalCol) const {
  if (row < m_nFixedRows || row >= GetRowCount() || logicalCol < 0 || logicalCol >= GetColumnCount()) return FALSE;
  if (m_colAttrs[static_cast<size_t>(logicalCol)].type != GCT_CHECKBOX) return FALSE;
  return GetCellText(row, logicalCol)[0] == '1';
}

// The result says whether the cell is on screen and was redrawn, not whether the mark changed: a
// cell scrolled out of view is updated and still gives FALSE. Columns of another type and empty
// texts keep their text.
BOOL CGridCtrl::SetCheck(int row, int logicalCol, BOOL bCheck) {
  if (row < m_nFixedRows || row >= GetRowCount() || logicalCol < 0 || logicalCol >= GetColumnCount()) return FALSE;
  CString& text = m_rows[static_cast<size_t>(row)][static_cast<size_t>(logicalCol)].m_strText;
  if (m_colAttrs[static_cast<size_t>(logicalCol)].type == GCT_CHECKBOX && !text.IsEmpty()) {
    text.SetAt(0, bCheck ? '1' : '0');
    NoteRowTextChanged(row);
  }
  CRect rect;
  int displayCol = -1;
  // GetCellRect wants a display position, so the column order is searched backwards from the
  // logical column; RedrawCell takes the logical one.
  for (int i = 0; i < m_colOrder.GetSize(); ++i) {
    if (static_cast<int>(m_colOrder[i]) == logicalCol) displayCol = i;
  }
  if (!GetCellRect(row, displayCol, &rect)) return FALSE;
  CRect client;
  if (m_hWnd != 0) GetClientRect(&client);
  if ((rect & client).IsRectEmpty()) return FALSE;
  RedrawCell(row, logicalCol);
  return TRUE;
}
