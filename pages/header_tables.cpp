/*
 * Builds and fills one-row header tables on top of CDrawTable. LoadStripSets reads the named
 * column sets from the settings file into two parallel arrays, and BuildColumns later turns one
 * set into copies of the shared quote column definitions. Both tables first collect columns and a
 * row, pass them to Setup, and then receive a contract; the title table writes its cell texts
 * itself, while the strip relies on Refresh.
 */
#include "pages/header_tables.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/display_names.h"
#include "core/quote_columns.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/dc_scope.h"
#include "pages/measure_dc_p.h"
#include "platform/afx/profile.h"

IMPLEMENT_DYNAMIC(CContractTitleTable, CDrawTable)
IMPLEMENT_DYNAMIC(CQuoteStripTable, CDrawTable)

CStringArray g_arrStripSetNames;
CStringArray g_arrStripSetIds;
const char kStripSetSection[] = "标题行情";

namespace {

constexpr int kFramePenColour = 35;
constexpr int kHeaderColour = 22;
constexpr int kTitleFontKey = 7;
constexpr int kPlainFontKey = 3;
constexpr uint16_t kStripStyle = 0x1000;
// The page's relative selector: 1..6 the n-th listed contract, 7 the main contract, 8 the index.
constexpr BYTE kPageSelMain = 7;
constexpr BYTE kPageSelIndex = 8;

bool IsIdSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; }

void AddHeaderRow(CPtrArray* rows) {
  auto* row = new ST_TableLine;
  row->InitTitled(0, "", 0, 0, -1, kHeaderColour);
  rows->Add(row);
}

}  // namespace

// Replaces the sets loaded before. The section arrives as strings each ended by a zero, with an
// empty string after the last, which is where the loop stops. Entries without '=' or with nothing
// before it are skipped.
void LoadStripSets(const char* settingsFile) {
  g_arrStripSetNames.RemoveAll();
  g_arrStripSetIds.RemoveAll();
  std::vector<char> list(16 * 1024);
  const DWORD n = GetPrivateProfileSection(kStripSetSection, list.data(), static_cast<DWORD>(list.size()), settingsFile);
  for (const char* entry = list.data(); entry < list.data() + n && *entry != '\0'; entry += std::strlen(entry) + 1) {
    const char* eq = std::strchr(entry, '=');
    if (eq == nullptr || eq == entry) continue;
    CString name(entry, static_cast<int>(eq - entry));
    name.Trim();
    CString ids(eq + 1);
    ids.Trim();
    // Both arrays grow together, so one index serves a name and its ids.
    g_arrStripSetNames.Add(name);
    g_arrStripSetIds.Add(ids);
  }
}

// Selector 3 appends " C3"; 0 and values above 8 append nothing.
CString ContractCodeText(const ST_ContractKey& key, BYTE relSelector) {
  char code[QH_INSTRUMENT_LEN + 8] = {};
  if (key.market >= MKT_QH_FIRST && key.market <= '?') {
    GetInstrumentCode(key.index, code);
  } else {
    // Other markets carry the code in the key itself; the zeroed buffer supplies the terminator.
    std::memcpy(code, key.code, sizeof key.code);
  }
  CString text(code);
  text.TrimRight();
  if (relSelector == kPageSelMain) {
    text += " 主力";
  } else if (relSelector == kPageSelIndex) {
    text += " 指数";
  } else if (relSelector >= 1 && relSelector <= 6) {
    text += " C";
    text += static_cast<char>('0' + relSelector);
  }
  return text;
}

// ---- the contract header ----

CContractTitleTable::CContractTitleTable(const RECT& position) : CDrawTable(position) { m_bNoRefresh = 1; }

void CContractTitleTable::DrawHeader(CBasePageView* view, const ST_ContractKey* key) {
  // With no current contract info the contract counts as not option-like and gets the code column.
  const bool optionLike = g_pCurContractInfo != nullptr && (g_pCurContractInfo->kindFlags & QH_KIND_OPTION_LIKE);
  CTableLineArray cols, rows;
  auto* name = new ST_TableLine;
  name->InitTitled(0, "123456789", 0x8300, 0, kHeaderColour, kHeaderColour);
  cols.Add(name);
  if (!optionLike) {
    auto* code = new ST_TableLine;
    code->InitTitled(0, "12345678901", 0x8200, 0, 23, kHeaderColour);
    cols.Add(code);
  }
  AddHeaderRow(&rows);
  ST_TableSetup s{0, cols.GetSize(), 1, 1, GetSchemeFont(kTitleFontKey), PS_INSIDEFRAME, 1, 1, kFramePenColour, &cols, &rows, view};
  Setup(&s);
  // Has to follow Setup, because the override looks at m_nCols and writes into the cells.
  SetContracts(key, 1, view);
}

void CContractTitleTable::SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) {
  CDrawTable::SetContracts(keys, count, view);
  if (count < 1 || keys == nullptr) return;
  // Works on a copy, so resolving a relative contract leaves the caller's key as it was.
  ST_ContractKey key = keys[0];
  ResolveRelativeContract(&key);
  const ST_CodeRec* rec = FindCodeRec(&key, true);
  if (rec == nullptr) return;
  // The name comes back through the shared g_szSecName, so it is copied out straight away.
  GetSecurityDisplayName(rec);
  char name[CELL_NAME_CHARS + 1];
  CopyTrimRight(name, g_szSecName, CELL_NAME_CHARS);
  MeasureDC dc(view, m_hFont);
  bool widened = SetCellText(0, 0, name, dc.Get(), 1);
  // Option-like contracts have one column and skip this. The code is that of the resolved
  // contract, while the suffix still shows the page's relative choice.
  if (m_nCols > 1 && SetCellText(1, 0, ContractCodeText(key, view != nullptr ? view->m_byRelSelector : 0), dc.Get(), 1))
    widened = true;
  if (widened) Resize(&m_rcLayout);
  Invalidate(view);
}

// ---- the quote strip ----

CQuoteStripTable::CQuoteStripTable(const RECT& position, BYTE mode) : CDrawTable(position), m_byMode(mode) {
  m_wStyle |= kStripStyle;
  m_byOptions |= DTO_NAMES_WITHOUT_HEADER | DTO_CLIP_RIGHT_EDGE;
  m_byKind = PANE_KIND_QUOTE_STRIP;
  m_bHighlight = 1;
  // Column 0 holds the name, so the fields start after it.
  if (mode == STRIP_MODE_NAMED) m_nFirstField = 1;
}

void CQuoteStripTable::SetShown(BOOL shown, CBasePageView* view) {
  m_bShown = shown ? 1 : 0;
  Invalidate(view);
}

void CQuoteStripTable::Draw(CDC* pDC, const RECT* clip) {
  if (!m_bShown) return;
  CRect area(m_rcLayout);
  // Drawing is limited to the strip's own rectangle within the clip, and an empty overlap ends it
  // before the DC is touched.
  if (clip != nullptr) area.IntersectRect(&area, clip);
  if (area.IsRectEmpty()) return;
  DCScope scope(pDC);
  pDC->IntersectClipRect(&area);
  CDrawTable::Draw(pDC, &area);
}

void CQuoteStripTable::BuildColumns(CBasePageView* view, const char* setName) {
  CFont* font = GetSchemeFont(m_byMode == STRIP_MODE_PANEL ? kTitleFontKey : kPlainFontKey);
  const int defs = g_quoteColumns.GetSize();
  CTableLineArray cols, rows;
  // Copies keep the shared definitions apart from the table's own columns.
  auto copyOf = [](int id) { return new ST_TableLine(*static_cast<const ST_TableLine*>(g_quoteColumns[id])); };
  if (m_byMode == STRIP_MODE_NAMED && FIELD_NAME < defs) cols.Add(copyOf(FIELD_NAME));
  int set = -1;
  if (setName == nullptr) {
    set = g_arrStripSetNames.GetSize() > 0 ? 0 : -1;
  } else {
    // Stops at the first match, so of two sets with the same name the earlier one is used.
    for (int i = 0; i < g_arrStripSetNames.GetSize() && set < 0; ++i)
      if (g_arrStripSetNames[i] == setName) set = i;
  }
  if (set >= 0) {
    const CString ids = g_arrStripSetIds[set];
    const char* p = ids;
    while (*p != '\0') {
      while (IsIdSeparator(*p)) ++p;
      if (*p == '\0') break;
      const char* start = p;
      while (*p != '\0' && !IsIdSeparator(*p)) ++p;
      const std::string token(start, p);
      char* end = nullptr;
      const long id = std::strtol(token.c_str(), &end, 10);
      // The whole token must be a number that indexes a definition: "3, 12x 5" gives columns 3 and
      // 5, provided both are below defs.
      if (end != token.c_str() + token.size() || id < 0 || id >= defs) continue;
      cols.Add(copyOf(static_cast<int>(id)));
    }
  }
  AddHeaderRow(&rows);
  ST_TableSetup s{0, cols.GetSize(), 1, 1, font, PS_INSIDEFRAME, 1, 1, kFramePenColour, &cols, &rows, view};
  Setup(&s);
}

void CQuoteStripTable::SetContract(const ST_ContractKey* key, CBasePageView* view) {
  SetContractKeys(key, 1, view);
  // The values are refreshed before Resize, so the layout is worked out with the new contract's
  // contents.
  Refresh(view);
  Resize(&m_rcLayout);
  Invalidate(view);
}
