/*
 * Builds a one-column table of index quotes and picks the indices to show in it. Build lays out
 * two rows for each of three or four contracts, followed by the day figures. SetContracts later
 * writes the contract names into the rows Build made, so Build has to come first.
 * BuildIndexBoxKeys works apart from the table and lists the keys such a box can be given.
 */
#include "market/market_box_table.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "core/display_names.h"
#include "core/sys_control.h"
#include "core/table_line.h"
#include "pages/base_page_view.h"

IMPLEMENT_DYNAMIC(CMarketBoxTable, CDrawTable)

namespace {

using Entry = CDrawTable::ST_FieldEntry;
constexpr BYTE S = 0x80;
constexpr int kFramePenColour = 35;
constexpr int kTitleColour = 33;
constexpr int kFontKey = 3;

// The contract rows, then the first contract's day.
const Entry kRows[] = {
    {7, "", 0}, {42, "涨跌", S | 0}, {7, "", 1}, {42, "涨跌", S | 1}, {7, "", 2}, {42, "涨跌", S | 2},
    {7, "", 3}, {42, "涨跌", S | 3}, {9, "成交总额", 0}, {8, "成交手数", S}, {4, "开盘", 0}, {5, "最高", 0},
    {6, "最低", S}, {17, "委卖手数", 0}, {11, "委买手数", S}, {47, "委比", S}, {50, "上涨家数", 0},
    {52, "平盘家数", 0}, {51, "下跌家数", S}};
constexpr int kFourRows = 19;
constexpr int kThreeSkip = 2;  // the fourth contract's two rows

bool SameRec(const ST_CodeRec* a, const ST_ContractKey& k) {
  return a->market == k.market && std::memcmp(a->code, k.code, sizeof a->code) == 0;
}

}  // namespace

CMarketBoxTable::CMarketBoxTable(const RECT& position) : CDrawTable(position) {
  m_wStyle = 0x9F00;
  m_bHighlight = 1;
  m_nReserved = 1;
}

void CMarketBoxTable::Build(CBasePageView* view, int kind) {
  CTableLineArray cols, rows;
  auto* col = new ST_TableLine;
  col->InitTitled(0, "1234567890", 0x0300, static_cast<int16_t>(DT_CENTER), -1, kTitleColour);
  cols.Add(col);
  Entry entries[kFourRows];
  int n = 0;
  for (int i = 0; i < kFourRows; ++i) {
    // For kind 3 the fourth contract's pair is left out, so n ends at 17 instead of 19.
    if (kind == 3 && (i == 6 || i == 7)) continue;
    entries[n++] = kRows[i];
  }
  static_assert(kFourRows - kThreeSkip == 17);
  const ST_LinePen pen{PS_INSIDEFRAME, 1, 1, kFramePenColour};
  AddFieldColumns(&rows, n, entries, &pen, kTitleColour);
  ST_TableSetup s{0, 1, n, 1, GetSchemeFont(kFontKey), PS_INSIDEFRAME, 1, 1, kFramePenColour, &cols, &rows, view};
  Setup(&s);
}

void CMarketBoxTable::SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) {
  if (view != nullptr) view->m_nSavedPanelWidth = m_position.Width();
  CDrawTable::SetContracts(keys, count, view);
  for (int i = 0; i < count && keys != nullptr; ++i) {
    ST_ContractKey k = keys[i];
    const ST_CodeRec* rec = FindCodeRec(&k, false);
    // Price rows stand at even places: contract 2 has its name in row 4 and its change in row 5.
    // An unknown contract ends the loop, so those after it keep the titles they have.
    if (rec == nullptr || 2 * i >= m_rows.GetSize()) break;
    GetSecurityDisplayName(rec);
    auto* row = static_cast<ST_TableLine*>(m_rows[2 * i]);
    const size_t len = std::min<size_t>(std::strlen(g_szSecName), sizeof row->title - 1);
    std::memcpy(row->title, g_szSecName, len);
    row->title[len] = 0;
  }
}

int BuildIndexBoxKeys(const ST_ContractKey& own, int marketHigh, ST_ContractKey* out, int max) {
  int n = 0;
  const auto add = [&](const ST_CodeRec* rec) {
    // Skips a contract that was not found, one beyond max and one already listed: when the page's
    // own index is also the market's main index, it appears once.
    if (rec == nullptr || n >= max) return;
    for (int i = 0; i < n; ++i)
      if (SameRec(rec, out[i])) return;
    ST_ContractKey k{};
    k.market = rec->market;
    std::memcpy(k.code, rec->code, sizeof k.code);
    k.index = static_cast<int16_t>(GetCodeRecIndex(rec));
    out[n++] = k;
  };
  ST_ContractKey k = own;
  add(FindCodeRec(&k, false));
  add(GetMarketIndexRec(static_cast<uint8_t>(marketHigh & 0xF0)));
  // Only the high four bits choose: 0x12 gives 0x10 and so the types 17 and 18, 0x20 the types 30
  // and 31.
  const bool sh = (marketHigh & 0xF0) == 0x10;
  add(GetIndexCodeRec(sh ? 17 : 30));
  add(GetIndexCodeRec(sh ? 18 : 31));
  return n;
}
