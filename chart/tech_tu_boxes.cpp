// The chart's value box, filled from the bar under the cursor, and the quote strip above its panes.
#include <algorithm>
#include <cmath>

#include "chart/tech_analysis_obj.h"
#include "chart/tech_graph.h"
#include "chart/tech_tu.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/init_data.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "pages/header_tables.h"
#include "pages/quote_panel_table.h"

namespace {

// Where the strip lies in the title band: after the contract title in the compact side mode.
constexpr int kStripLeft = 70;
constexpr int kStripLeftPanel = 200;
constexpr int kStripRight = 600;
constexpr int kStripHeight = 16;
constexpr int kBoxWidth = 150;
constexpr int kBoxInset = 2;
// The FenShiTu line that holds the average price.
constexpr size_t kAverageLine = 1;

bool PanelMode() { return g_bySidePanelMode == SIDE_PANEL_MODE_COMPACT; }

// A stock bar's turnover in hundredths of a percent of its tradable shares (kept in ten thousands, so
// that hands over them give the percentage); -1 without a finance record.
int32_t TurnoverOf(const ST_ContractKey& key, int32_t volume) {
  ST_ContractKey k = key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  const ST_ZqFinance* finance = rec != nullptr ? FindZqFinance(rec) : nullptr;
  if (finance == nullptr) return -1;
  const double shares = DecodeZqFinance(*finance).f1;
  if (!(shares > 0)) return -1;
  return static_cast<int32_t>(std::lround(std::min(double(volume) / shares * 100, 1e9)));
}

}  // namespace

void CTechTu::CreateBoxes(CBasePageView* view) {
  m_pDataBox = new CCursorInfoTable(CRect(0, 0, 40, 40));
  m_pTitleBox = new CQuoteStripTable(CRect(PanelMode() ? kStripLeftPanel : kStripLeft, 0, kStripRight, kStripHeight),
                                     PanelMode() ? STRIP_MODE_PANEL : STRIP_MODE_NAMED);
  m_pTitleBox->BuildColumns(view, nullptr);
}

bool CTechTu::TitleStripNamesContract() const {
  return m_pTitleBox != nullptr && m_pTitleBox->IsShown() && m_pTitleBox->m_byMode == STRIP_MODE_NAMED && m_pTitleBox->m_nCols > 0;
}

void CTechTu::SetBoxesContract(CBasePageView* view) {
  if (m_pDataBox != nullptr) {
    ST_ContractKey k = m_key;
    int16_t decimals = 0;
    uint8_t flag = 0;
    GetPriceUnit(&k, &decimals, &flag);
    m_pDataBox->m_byFlags = IsQhMarket(m_key.market) ? (m_byChartFlags & CHART_FLAGS_OPEN_INTEREST ? CURSOR_QUOTE_OPEN_INTEREST : 0) : 0;
    if (m_byKind == CHART_KIND_TICK && (m_byChartFlags & CURSOR_QUOTE_BID_ASK)) m_pDataBox->m_byFlags |= CURSOR_QUOTE_BID_ASK;
    m_pDataBox->SetContract(&m_key);
    m_pDataBox->m_nDivisors[0] = m_nPriceDivisor;
    m_pDataBox->m_nDecimalCodes[0] = m_nDecimals;
    m_pDataBox->BuildRows(view, m_byKind == CHART_KIND_TICK ? CURSOR_ROWS_TICK
                                : m_nDaysWanted > 0         ? CURSOR_ROWS_INDEX_TREND
                                                            : CURSOR_ROWS_KLINE);
    m_pDataBox->SetVisible(FALSE, view);
  }
  if (m_pTitleBox != nullptr) m_pTitleBox->SetContract(&m_key, view);
  PlaceBoxes();
}

void CTechTu::PlaceBoxes() {
  // A maximised pane is the top one on the page.
  const size_t first = m_nMaximisedPane > 0 && static_cast<size_t>(m_nMaximisedPane) < m_panes.size() ? static_cast<size_t>(m_nMaximisedPane) : 0;
  const CRect top = m_panes.empty() ? m_rcPaneArea : CRect(m_panes[first]->m_position);
  if (m_pDataBox != nullptr) {
    const int left = top.left + m_rcMargins.left + kBoxInset;
    // Below the pane's indicator titles, which it would cover.
    const int y = top.top + m_rcMargins.top + kBoxInset;
    const CRect box(left, y, left + kBoxWidth, y + 1);
    m_pDataBox->Resize(&box);
  }
  if (m_pTitleBox != nullptr) {
    const int left = m_position.left + (m_pTitleBox->m_byMode == STRIP_MODE_PANEL ? kStripLeftPanel : kStripLeft);
    const CRect strip(left, m_position.top, std::max<int>(left, std::min<int>(m_position.left + kStripRight, m_position.right)),
                      m_position.top + std::min(kStripHeight, m_nTextHeight));
    m_pTitleBox->Resize(&strip);
  }
}

void CTechTu::UpdateDataBox(CBasePageView* view) {
  if (m_pDataBox == nullptr) return;
  if (m_nCursor < 0 || m_pBars == nullptr || m_nCursor > LastCursorBar()) {
    m_pDataBox->SetVisible(FALSE, view);
    return;
  }
  if (m_nCursor >= m_nBarCount) {
    // A slot of the day past the last minute with data: its time, and every value marked empty.
    m_pDataBox->SetVisible(TRUE, view);
    m_pDataBox->FillWithoutData(CTimeToIntDate(CTime(CursorBarTime(m_nCursor)), true), view, nullptr);
    return;
  }
  const ST_KLine& bar = m_pBars[m_nCursor];
  const bool futures = IsQhMarket(m_key.market);
  const int divisor = std::max(m_nVolDivisor, 1);
  m_pDataBox->SetVisible(TRUE, view);
  if (m_nDaysWanted > 0) {
    ST_CursorPoint point{};
    point.time = CTimeToIntDate(CTime(bar.time), true);
    point.price = bar.close;
    const CTechAnalysisObj* line = m_panes.empty() ? nullptr : m_panes[0]->FirstIndicator();
    if (line != nullptr && line->m_lines.size() > kAverageLine && static_cast<size_t>(m_nCursor) < line->m_lines[kAverageLine].size()) {
      point.average = line->m_lines[kAverageLine][static_cast<size_t>(m_nCursor)];
      // A formula's lines are in the prices shown, the box's point in the quote's units.
      if (m_panes[0]->m_bFormulaPane) point.average *= std::max(m_nPriceDivisor, 1);
    }
    point.reference = m_nPriceBase;
    point.volume = bar.volume / divisor;
    point.openInterest = futures ? bar.extra : 0;
    ST_ContractKey k = m_key;
    if (futures && FindCodeRec(&k, true) != nullptr && g_pQhHq != nullptr && k.index >= 0 && k.index < g_nQhCodes)
      m_pDataBox->m_nBaseOI = g_pQhHq[k.index].Word(QH_WORD_PREV_OPEN_INTEREST);
    m_pDataBox->FillFromTick(point, view, nullptr, futures);
    return;
  }
  const ST_KLine* previous = m_nCursor > 0 ? &m_pBars[m_nCursor - 1] : nullptr;
  ST_CursorBar b{};
  b.v[0] = CTimeToIntDate(CTime(bar.time), IsIntradayPeriod(m_nPeriod));
  b.v[1] = bar.open;
  b.v[2] = bar.high;
  b.v[3] = bar.low;
  b.v[4] = bar.close;
  b.v[5] = futures ? 0 : bar.extra;
  b.v[6] = bar.volume / divisor;
  b.v[7] = futures ? bar.extra : 0;
  b.v[8] = previous != nullptr ? previous->close : bar.open;
  b.v[9] = futures ? (previous != nullptr ? ClampedDifference(bar.extra, previous->extra) : 0) : TurnoverOf(m_key, bar.volume);
  m_pDataBox->FillFromBar(b, view, nullptr);
}
