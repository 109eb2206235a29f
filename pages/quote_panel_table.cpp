/*
 * Lays out the quote fields of one contract as two groups of rows, taken from fixed lists, and
 * keeps the column width that belongs to the contract's kind. Build picks the list from the quote
 * kind in m_byFlags and from the global panel mode, so both must be set before it runs.
 * SetContracts first stores the width under the outgoing contract, then finds one for the new
 * contract. HitTest and OnRowAction form a pair: the first packs a row into its result, the second
 * unpacks it and calls the installed hook.
 */
#include "pages/quote_panel_table.h"

#include <iterator>

#include "core/frame_settings.h"
#include "core/sys_control.h"
#include "pages/base_page_view.h"
#include "pages/measure_dc_p.h"
#include "pages/panel_widths.h"
#include "pages/table_hooks.h"

IMPLEMENT_DYNAMIC(CQuotePanelTable, CDrawTable)

namespace {

using Entry = CDrawTable::ST_FieldEntry;
constexpr BYTE S = 0x80;  // a separator line after the row

const Entry kCompactBidAsk[] = {{7, "最新", 0}, {42, "涨跌", 0}};
const Entry kCompact[] = {{11, "买量", 0}, {41, "均价", 0}, {17, "卖量", 0}, {42, "涨跌", 0}};
const Entry kFutures[] = {
    {16, "卖①", 0}, {10, "买①", S}, {47, "委比", S}, {7, "最新", 0}, {8, "总量", S}, {32, "持仓", 0},
    {44, "增仓", 0}, {1, "外盘", 0}, {2, "内盘", S}, {36, "多开", 0}, {38, "空开", S},
    {17, "", 0}, {11, "", S}, {48, "", S}, {42, "涨跌", 0}, {43, "涨%", S}, {41, "均价", 0},
    {4, "开盘", 0}, {5, "最高", 0}, {6, "最低", S}, {37, "多平", 0}, {39, "空平", S}};
const Entry kBidAsk[] = {{10, "买", S}, {7, "最新", 0}, {43, "涨%", 0}, {42, "涨跌", 0},
                         {16, "卖", S}, {4, "开盘", 0}, {5, "最高", 0}, {6, "最低", S}};
const Entry kOther[] = {{47, "委比", S}, {16, "卖①", 0}, {10, "买①", S}, {7, "最新", 0}, {43, "涨%", 0}, {8, "总量", 0},
                        {3, "现量", S}, {1, "外盘", 0}, {48, "", S}, {17, "", 0}, {11, "", S}, {42, "涨跌", 0},
                        {4, "开盘", 0}, {5, "最高", 0}, {6, "最低", S}, {2, "内盘", 0}};
// Build cuts each list in the middle, so entry i of the first half stands beside entry i of the
// second. Here 19 rows face 19 rows: 16 at index 5 is level with 17 at index 24. Adding or moving
// a row in one half needs the matching change in the other.
const Entry kStocks[] = {
    {47, "委比", S}, {28, "  ⑤", 0}, {26, "  ④", 0}, {20, "  ③", 0}, {18, "  ②", 0}, {16, "卖①", S},
    {10, "买①", 0}, {12, "  ②", 0}, {14, "  ③", 0}, {22, "  ④", 0}, {24, "  ⑤", S}, {7, "最新", 0},
    {42, "涨跌", 0}, {43, "涨%", 0}, {53, "震%", 0}, {8, "总量", 0}, {9, "金额", 0}, {49, "量比", S},
    {1, "外盘", S},
    {48, "", S}, {29, "", 0}, {27, "", 0}, {21, "", 0}, {19, "", 0}, {17, "", S},
    {11, "", 0}, {13, "", 0}, {15, "", 0}, {23, "", 0}, {25, "", S}, {41, "均价", 0},
    {4, "开盘", 0}, {5, "最高", 0}, {6, "最低", 0}, {57, "净资", 0}, {63, "换手", 0}, {61, "市盈", S},
    {2, "内盘", S}};
static_assert(std::size(kFutures) == 22 && std::size(kOther) == 16 && std::size(kStocks) == 38);

constexpr int kFramePenColour = 35;
constexpr int kTitleColour = 33;
constexpr int kFontKey = 3;
constexpr int kWidthFutures5 = 245;
constexpr int kWidthFutures = 240;
constexpr int kWidthOptions = 220;

struct ST_RowTable {
  const Entry* rows;
  int count;
};

template <size_t N>
ST_RowTable Table(const Entry (&rows)[N]) {
  return {rows, static_cast<int>(N)};
}

// The order of the tests matters. The compact mode wins over the kind, and kind 2 is compared as a
// whole before bit 2 is tested. Kind 3 has that bit clear and is neither 0 nor 1, so it ends at
// kOther.
ST_RowTable RowsFor(BYTE quoteKind) {
  if (g_bySidePanelMode == SIDE_PANEL_MODE_COMPACT) return (quoteKind & PANEL_QUOTE_BID_ASK) ? Table(kCompactBidAsk) : Table(kCompact);
  if (quoteKind == PANEL_QUOTE_FUTURES) return Table(kFutures);
  if (quoteKind & PANEL_QUOTE_BID_ASK) return Table(kBidAsk);
  if (quoteKind != 0 && quoteKind != 1) return Table(kOther);
  return Table(kStocks);
}

// '5' lies inside '0'..'?', so it must be tested before that range. A market outside the ranges
// keeps the current width.
int DefaultWidth(uint8_t market, int current) {
  if (market == '5') return kWidthFutures5;
  if (market >= '0' && market <= '?') return kWidthFutures;
  if (market >= 'P' && market <= 'S') return kWidthOptions;
  return current;
}

}  // namespace

BYTE QuoteKindOf(const ST_ContractKey& key) {
  if (!IsQhMarket(key.market)) return 0;
  return key.market <= '?' ? PANEL_QUOTE_FUTURES : 3;
}

CQuotePanelTable::CQuotePanelTable(const RECT& position) : CDrawTable(position) {
  m_wStyle = 0x9F00;
  m_bHighlight = 1;
}

void CQuotePanelTable::Build(CBasePageView* view) {
  CTableLineArray cols, rows;
  auto* col = new ST_TableLine;
  col->InitTitled(0, "12345678", 0x0300, static_cast<int16_t>(DT_CENTER), -1, kTitleColour);
  cols.Add(col);
  const ST_RowTable table = RowsFor(m_byFlags);
  const ST_LinePen pen{PS_INSIDEFRAME, 1, 1, kFramePenColour};
  AddFieldColumns(&rows, table.count, table.rows, &pen, kTitleColour);
  // With 22 rows this gives 11 per group. The division rounds down, so the lists need an even
  // number of rows.
  ST_TableSetup s{0, 1, table.count / 2, 2, GetSchemeFont(kFontKey), PS_INSIDEFRAME, 1, 1, kFramePenColour, &cols, &rows, view};
  Setup(&s);
  m_nRowsUsed = table.count;
}

void CQuotePanelTable::SetContracts(const ST_ContractKey* keys, int count, CBasePageView* view) {
  // This has to come before the base class takes the new keys: RememberWidth files the width under
  // m_pKeys[0], which is still the old contract here.
  if (view != nullptr && view->m_nSavedPanelWidth > 49) RememberWidth(view);
  if (count > 0 && keys != nullptr) {
    // Passing -1 instead of a width is the lookup form; RememberWidth passes a real width to the
    // same function.
    const ST_PanelWidth* known = FindPanelWidth(&keys[0], -1);
    // Without a view the table's own rectangle supplies the fallback width.
    const int current = view != nullptr ? view->m_nSavedPanelWidth : m_position.Width();
    m_nPanelWidth = known != nullptr ? known->width : DefaultWidth(keys[0].market, current);
    if (view != nullptr) view->m_nSavedPanelWidth = m_nPanelWidth;
  }
  CDrawTable::SetContracts(keys, count, view);
  m_nRowsUsed = m_rows.GetSize();
}

void CQuotePanelTable::RememberWidth(CBasePageView* view) {
  if (view == nullptr || m_nKeys < 1) return;
  CRect cell;
  view->GetLayoutCellRect(1, 0, &cell);
  if (cell.Width() > PANEL_WIDTH_MIN_EXCLUSIVE) view->m_nSavedPanelWidth = cell.Width();
  const int width = view->m_nSavedPanelWidth;
  // The view already holds the measured width at this point. A width above PANEL_WIDTH_MAX
  // therefore stays in the view but is not filed for the contract's kind.
  if (width == m_nPanelWidth || width <= PANEL_WIDTH_MIN_EXCLUSIVE || width > PANEL_WIDTH_MAX) return;
  FindPanelWidth(&m_pKeys[0], width);
  m_nPanelWidth = width;
  g_bPanelWidthsChanged = true;
}

void CQuotePanelTable::OnViewDestroy(CBasePageView* view) { RememberWidth(view); }

// Only the text itself counts as a hit, not the whole cell, so each candidate's text is measured
// with the table's font. With no order hook installed nothing is reported.
int CQuotePanelTable::HitTest(int x, int y, CBasePageView* view, int) {
  const ST_TableHooks* hooks = TableHooks();
  if (m_nRowsUsed <= 0 || hooks == nullptr || hooks->sendQuoteToOrderEntry == nullptr) return 0;
  MeasureDC dc(view, m_hFont);
  const CPoint p(x, y);
  for (int row = 0; row < m_nRowsUsed && row < m_rows.GetSize(); ++row) {
    const int field = static_cast<const ST_TableLine*>(m_rows[row])->fieldId;
    if (field != FIELD_BID_PRICE && field != FIELD_ASK_PRICE) continue;
    CRect text;
    if (!GetCellRect(0, row, &text)) continue;
    GetCellTextRect(&text, ColRowToCell(0, row), dc.Get());
    // The flag keeps a hit on row 0 apart from the result 0, which means no hit.
    if (text.PtInRect(p)) return row | HIT_ORDER_PRICE;
  }
  return 0;
}

void CQuotePanelTable::OnRowAction(int hit, CBasePageView* view) {
  if (!(hit & HIT_ORDER_PRICE) || m_nKeys < 1) return;
  const int row = hit & ~HIT_ORDER_PRICE;
  // The hit is a plain number that may have been obtained before the rows were rebuilt, so it is
  // checked against the present rows.
  if (row < 0 || row >= m_rows.GetSize()) return;
  const int field = static_cast<const ST_TableLine*>(m_rows[row])->fieldId;
  const ST_TableHooks* hooks = TableHooks();
  if (hooks == nullptr || hooks->sendQuoteToOrderEntry == nullptr) return;
  if (field == FIELD_BID_PRICE) hooks->sendQuoteToOrderEntry(&m_pKeys[0], 1, view);
  if (field == FIELD_ASK_PRICE) hooks->sendQuoteToOrderEntry(&m_pKeys[0], 0, view);
}
