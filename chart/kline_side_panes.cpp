// The side column of the chart pages: the contract header or the compact quote strip, the quote
// panel, the small trend (K-line pages) and the tick list, of which 35004 shows one at a time.
#include <algorithm>

#include "chart/kline_page_view.h"
#include "chart/tech_tu.h"
#include "core/frame_settings.h"
#include "market/right_zoushi_obj.h"
#include "pages/header_tables.h"
#include "pages/quote_panel_table.h"
#include "pages/tick_list_table.h"

// One flag serves every K-line page, so a switch made on one page shows on another when that page
// next lays out its side column.
bool g_bSmallPaneTicks = false;

namespace {

constexpr int kSideWidth = 200;
constexpr int kSmallTrendHeight = 200;
constexpr char kPanelStripSet[] = "RightHq";

}  // namespace

// The order of the list matters: LayoutSidePanes stacks the panes in it from top to bottom, and
// the small pane takes what is left, so the trend and the tick list must stay last. The start
// rectangle only holds until that layout.
void CTechAnalisysPageView::CreateSidePanes() {
  const CRect start(0, 0, kSideWidth, kSmallTrendHeight);
  CDrawObj* header = nullptr;
  if (g_bySidePanelMode == SIDE_PANEL_MODE_COMPACT) {
    auto* strip = new CQuoteStripTable(start, STRIP_MODE_PANEL);
    strip->BuildColumns(this, kPanelStripSet);
    strip->SetContract(&m_key, this);
    header = strip;
  } else {
    auto* title = new CContractTitleTable(start);
    title->DrawHeader(this, &m_key);
    header = title;
  }
  auto* panel = new CQuotePanelTable(start);
  // The kind is set before Build, and SetSidePanesContract keeps the same order when the contract
  // changes.
  panel->m_byFlags = QuoteKindOf(m_key);
  panel->Build(this);
  panel->SetContracts(&m_key, 1, this);
  std::vector<CDrawObj*> panes{header, panel};
  // A page whose own chart is a trend gets no small trend; SmallPane then answers the tick list
  // whatever the flag says.
  if (ChartDays() == 0) panes.push_back(new CRightZoushiObj(start, this, &m_key));
  auto* ticks = new CTickListTable(start);
  ticks->Build(this);
  ticks->SetContracts(&m_key, 1, this);
  panes.push_back(ticks);
  for (CDrawObj* pane : panes) {
    AddPane(pane);
    m_sidePanes.push_back(pane);
  }
}

// The hidden small pane gets the new contract too, so OnSwitchSmallPane only has to lay out and
// redraw. The tick list has no branch of its own and takes the last one.
void CTechAnalisysPageView::SetSidePanesContract() {
  for (CDrawObj* side : m_sidePanes) {
    if (auto* trend = dynamic_cast<CRightZoushiObj*>(side)) {
      trend->SetContract(&m_key, this);
    } else if (auto* title = dynamic_cast<CContractTitleTable*>(side)) {
      title->DrawHeader(this, &m_key);
    } else if (auto* strip = dynamic_cast<CQuoteStripTable*>(side)) {
      strip->SetContract(&m_key, this);
    } else if (auto* panel = dynamic_cast<CQuotePanelTable*>(side)) {
      panel->m_byFlags = QuoteKindOf(m_key);
      panel->Build(this);
      panel->SetContracts(&m_key, 1, this);
    } else {
      side->SetContracts(&m_key, 1, this);
    }
  }
}

CDrawObj* CTechAnalisysPageView::SmallPane() const {
  CDrawObj* trend = nullptr;
  CDrawObj* ticks = nullptr;
  for (CDrawObj* side : m_sidePanes) {
    if (dynamic_cast<CRightZoushiObj*>(side) != nullptr) trend = side;
    if (dynamic_cast<CTickListTable*>(side) != nullptr) ticks = side;
  }
  if (trend == nullptr) return ticks;
  return g_bSmallPaneTicks ? ticks : trend;
}

// Runs a y down the column. If MoveTo keeps the rectangles it is given, a column from 0 to 600
// with a header row of 20 and panel rows of 300 in total gives the header 0 to 22, the panel 22 to
// 324 and the small pane 324 to 600.
void CTechAnalisysPageView::LayoutSidePanes() {
  CRect side;
  GetLayoutCellRect(1, 0, &side);
  CDrawObj* small = SmallPane();
  int y = side.top;
  for (CDrawObj* pane : m_sidePanes) {
    const bool isSmall = dynamic_cast<CRightZoushiObj*>(pane) != nullptr || dynamic_cast<CTickListTable*>(pane) != nullptr;
    if (isSmall && pane != small) {
      // An empty layout rectangle keeps a table from drawing until it is laid out again.
      const CRect none(side.left, side.bottom, side.right, side.bottom);
      if (auto* table = dynamic_cast<CDrawTable*>(pane)) table->m_rcLayout = none;
      pane->m_position = none;
      continue;
    }
    // The bottom never lies above y, so a pane without room gets an empty rectangle, not an
    // inverted one.
    CRect r(side.left, y, side.right, std::max<int>(y, side.bottom));
    // A one-row header keeps one row: given the column it would repeat its row down to the bottom.
    const bool header = dynamic_cast<CContractTitleTable*>(pane) != nullptr || dynamic_cast<CQuoteStripTable*>(pane) != nullptr;
    if (auto* table = dynamic_cast<CDrawTable*>(pane); header && table->m_rows.GetSize() > 0)
      r.bottom = std::min<int>(r.bottom, r.top + static_cast<const ST_TableLine*>(table->m_rows[0])->size + 2);
    // The panel's rows would share out the whole column: it keeps the height of its rows.
    if (auto* panel = dynamic_cast<CQuotePanelTable*>(pane)) {
      int rows = 0;
      for (int j = 0; j < panel->m_nRowsPerGroup && j < panel->m_rows.GetSize(); ++j)
        rows += static_cast<const ST_TableLine*>(panel->m_rows[j])->min;
      r.bottom = std::min<int>(r.bottom, r.top + rows + 2);
    }
    if (auto* table = dynamic_cast<CDrawTable*>(pane)) {
      table->MoveTo(&r, this);
      // MoveTo may settle on another height than asked; the position is cut at the column's
      // bottom, and the next pane starts from this result, not from r.
      table->m_position.bottom = std::min<int>(table->m_position.bottom, side.bottom);
    } else {
      pane->m_position = r;
    }
    y = isSmall ? side.bottom : std::min<int>(pane->m_position.bottom, side.bottom);
  }
}

void CTechAnalisysPageView::OnSwitchSmallPane() {
  const bool hasTrend = std::any_of(m_sidePanes.begin(), m_sidePanes.end(), [](CDrawObj* p) { return dynamic_cast<CRightZoushiObj*>(p) != nullptr; });
  // Without a small trend there is nothing to exchange, and the shared flag must not change for
  // the other pages.
  if (!hasTrend) return;
  g_bSmallPaneTicks = !g_bSmallPaneTicks;
  LayoutSidePanes();
  Invalidate();
}
