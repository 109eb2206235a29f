/*
 * Builds the index trend pages and binds page types to their view classes. On its first update a
 * page resolves its own contract, creates the trend pane and, except on the leading page, a side
 * column, then sets up the layout grid and last sends its request. If the contract is unknown it
 * stops before the trend pane exists, and the request and layout steps test for that null. The
 * trend is one pane over all rows of column 0: the grid rows only measure out the shares its inner
 * parts get when the layout runs.
 */
#include "market/index_pages.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "core/page_types.h"
#include "core/sys_control.h"
#include "market/big_main_index_page.h"
#include "market/dadan_view.h"
#include "market/dapan_zoushi_obj.h"
#include "market/index_zoushi_obj.h"
#include "market/market_box_table.h"
#include "market/report_hooks.h"
#include "pages/cursor_info_table.h"
#include "pages/header_tables.h"
#include "pages/page_desc.h"
#include "pages/page_layout.h"
#include "platform/ui/dc.h"

IMPLEMENT_DYNCREATE(CDaPanADMPageView, CBasePageView)
IMPLEMENT_DYNCREATE(CDaPanPageView, CBasePageView)
IMPLEMENT_DYNCREATE(CLeadPageView, CBasePageView)

namespace {

constexpr uint32_t kTitleLineFont = 7;
constexpr int kDefaultSideWidth = 200;
const float kIndexVolumeFraction = 0.4166667f;

ST_LayoutLine Line(int flags, int size = 0) { return ST_LayoutLine{flags, size, 0, 0}; }
ST_LayoutCell Cell(int col, int row, int rowSpan = 1) { return ST_LayoutCell{0, 3, col, row, 1, rowSpan}; }

// The page's own key from its code record; false when the contract is unknown.
bool OwnKey(CBasePageView* view, ST_ContractKey* out) {
  // The market and code are taken from the record found, and its index is stored with them; a
  // negative index counts as unknown even when a record came back.
  ST_ContractKey k = view->m_pageDesc.key;
  int index = -1;
  const ST_CodeRec* rec = FindCodeRecCached(&k, &index);
  if (rec == nullptr || index < 0) return false;
  *out = ST_ContractKey{};
  out->market = rec->market;
  std::memcpy(out->code, rec->code, sizeof out->code);
  out->index = static_cast<int16_t>(index);
  return true;
}

// The tag is kept on the view as well as in the request, because a reply is matched to the page by
// it; each new request replaces it. Type 0 sends nothing and keeps the old tag, and without a tag
// hook the tag is 0.
void SendPageRequest(CBasePageView* view, uint16_t type, const ST_ContractKey& key) {
  if (type == 0) return;
  const int16_t tag = g_reportHooks.nextRequestTag != nullptr ? g_reportHooks.nextRequestTag() : 0;
  ST_IndexTrendRequest r = MakeIndexTrendRequest(type, tag, key);
  view->m_nReqTag = tag;
  if (g_reportHooks.sendViewRequest != nullptr) g_reportHooks.sendViewRequest(&r, sizeof r, view);
}

// The contract title and the market box of the side column.
void BuildSide(CBasePageView* view, const ST_ContractKey& key, ST_IndexSide* side) {
  {
    // The title's height comes from its font: a height of 16 with an external leading of 1 gives
    // 19. LayoutSide uses the result later.
    CClientDC dc(view);
    view->OnPrepareDC(&dc);
    if (CFont* font = GetSchemeFont(kTitleLineFont)) dc.SelectObject(font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    side->titleHeight = tm.tmHeight + tm.tmExternalLeading + 2;
  }
  side->title = new CContractTitleTable(CRect());
  side->title->SetContracts(&key, 1, view);
  view->AddPane(side->title);
  ST_ContractKey keys[MARKET_BOX_MAX_KEYS];
  // Only the upper four bits of the market are passed, so 0x11 goes in as 0x10. The count that
  // comes back is needed to build the box before its contracts are set.
  const int n = BuildIndexBoxKeys(key, key.market & 0xF0, keys, MARKET_BOX_MAX_KEYS);
  side->box = new CMarketBoxTable(CRect());
  side->box->Build(view, n);
  side->box->SetContracts(keys, n, view);
  // A saved width of 30 becomes 200, while 50 is kept.
  if (view->m_nSavedPanelWidth < 50) view->m_nSavedPanelWidth = kDefaultSideWidth;
  view->AddPane(side->box);
}

void AddTrendTables(CBasePageView* view, CIndexTrendObj* trend) {
  view->AddPane(trend->m_pCursorBox);
  view->AddPane(trend->m_pQuoteStrip);
  view->Select(trend, FALSE);
}

void LayoutSide(CBasePageView* view, ST_IndexSide& side) {
  CRect cell;
  // Cell (1, 0) spans every row of the grid on both pages with a side column, so it is the whole
  // column; the title takes its fixed height and the box the rest.
  view->GetLayoutCellRect(1, 0, &cell);
  CRect title(cell.left, cell.top, cell.right, cell.top + side.titleHeight);
  CRect box(cell.left, title.bottom, cell.right, cell.bottom);
  side.title->MoveTo(&title, view);
  side.box->MoveTo(&box, view);
}

// Column 0 from the top of row 0 to the bottom of row last.
CRect TrendArea(CBasePageView* view, int last) {
  CRect top, bottom;
  view->GetLayoutCellRect(0, 0, &top);
  view->GetLayoutCellRect(0, last, &bottom);
  return CRect(top.left, top.top, top.right, bottom.bottom);
}

float Share(CBasePageView* view, int row, int total) {
  CRect cell;
  view->GetLayoutCellRect(0, row, &cell);
  return total > 0 ? static_cast<float>(cell.Height()) / total : 0;
}

}  // namespace

void RegisterMarketPages() {
  for (uint16_t t : {21, 22, 23, 34, 35, 36}) SetPageViewClass(t, RUNTIME_CLASS(CDaPanADMPageView));
  for (uint16_t t : {16, 17, 18, 20, 29, 30, 31, 33, 39}) SetPageViewClass(t, RUNTIME_CLASS(CDaPanPageView));
  for (uint16_t t : {19, 32}) SetPageViewClass(t, RUNTIME_CLASS(CLeadPageView));
  SetPageViewClass(47, RUNTIME_CLASS(CBigMainIndexPageView));
  SetPageViewClass(PAGE_DADAN, RUNTIME_CLASS(CDadanView));
}

// ---- market overview ----

void CDaPanADMPageView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  if (!OwnKey(this, &m_key)) return;
  m_pTrend = new CDaPanZoushiObj(CRect(), this, &m_key, m_pageDesc.type);
  m_pTrend->AddToView(this);
  // The trend object decides which request this page sends, so the type has to be copied before
  // RequestData runs at the end.
  m_nRequestType = m_pTrend->m_nRequestType;
  BuildSide(this, m_key, &m_side);
  AddTrendTables(this, m_pTrend);
  ST_LayoutLine cols[] = {Line(LAYOUT_FILL), Line(0)};
  ApplySidePanelState(&cols[1], TRUE);
  // The two lower rows take 20 percent each and the first row the rest; the second cell spans all
  // three rows for the side column.
  ST_LayoutLine rows[] = {Line(LAYOUT_FILL), Line(LAYOUT_PERCENT | 20), Line(LAYOUT_PERCENT | 20)};
  ST_LayoutCell cells[] = {Cell(0, 0), Cell(1, 0, 3), Cell(0, 1), Cell(0, 2)};
  SetupLayout(2, 3, cols, rows, cells);
  m_strTitle = "大盘走势";
  UpdateFrameTitle();
  NotifySidePanelPane();
  RequestData();
}

void CDaPanADMPageView::RequestData() {
  if (m_pTrend != nullptr) SendPageRequest(this, m_nRequestType, m_key);
}

BOOL CDaPanADMPageView::LayoutPanes() {
  // With an incomplete grid or no panes there is nothing to place and the call still returns TRUE;
  // FALSE is kept for an area without height.
  if (m_layoutCells.GetSize() < 4 || m_pTrend == nullptr || m_side.box == nullptr || m_side.title == nullptr) return TRUE;
  CRect area = TrendArea(this, 2);
  if (area.Height() <= 0) return FALSE;
  m_pTrend->MoveTo(&area, this);
  // The fractions are shares of the same area the pane was just moved to: a row 120 high in an
  // area of 600 gives 0.2.
  m_pTrend->SetPaneFractions(Share(this, 1, area.Height()), Share(this, 2, area.Height()), this);
  LayoutSide(this, m_side);
  return TRUE;
}

// ---- index trend ----

void CDaPanPageView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  if (!OwnKey(this, &m_key)) return;
  // The fixed volume fraction holds only until LayoutPanes replaces it with the share of the
  // second row.
  m_pTrend = new CIndexZoushiObj(CRect(), kIndexVolumeFraction, &m_key, this, FALSE);
  m_pTrend->AddToView(this);
  BuildSide(this, m_key, &m_side);
  AddTrendTables(this, m_pTrend);
  ST_LayoutLine cols[] = {Line(LAYOUT_FILL), Line(0)};
  ApplySidePanelState(&cols[1], TRUE);
  ST_LayoutLine rows[] = {Line(LAYOUT_PERCENT | 66), Line(LAYOUT_FILL)};
  ST_LayoutCell cells[] = {Cell(0, 0), Cell(1, 0, 2), Cell(0, 1)};
  SetupLayout(2, 2, cols, rows, cells);
  m_strTitle = "大盘走势";
  UpdateFrameTitle();
  NotifySidePanelPane();
  RequestData();
}

void CDaPanPageView::RequestData() {
  if (m_pTrend != nullptr) SendPageRequest(this, INDEX_TREND_REQUEST, m_key);
}

BOOL CDaPanPageView::LayoutPanes() {
  if (m_layoutCells.GetSize() < 3 || m_pTrend == nullptr || m_side.box == nullptr) return TRUE;
  CRect area = TrendArea(this, 1);
  if (area.Height() <= 0) return FALSE;
  m_pTrend->MoveTo(&area, this);
  m_pTrend->SetVolumeFraction(Share(this, 1, area.Height()), this);
  LayoutSide(this, m_side);
  return TRUE;
}

// ---- leading indicator ----

void CLeadPageView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  if (!OwnKey(this, &m_key)) return;
  m_pTrend = new CIndexZoushiObj(CRect(), kIndexVolumeFraction, &m_key, this, TRUE);
  m_pTrend->AddToView(this);
  AddTrendTables(this, m_pTrend);
  ST_ContractKey k = m_key;
  const ST_CodeRec* rec = FindCodeRec(&k, true);
  // The title takes at most the first four bytes of the name, without trailing blanks.
  CString name(rec->name, 4);
  name.TrimRight();
  m_strTitle = name + "领先";
  ST_LayoutLine cols[] = {Line(LAYOUT_FILL)};
  ST_LayoutLine rows[] = {Line(LAYOUT_FILL), Line(LAYOUT_PERCENT | 34)};
  ST_LayoutCell cells[] = {Cell(0, 0), Cell(0, 1)};
  SetupLayout(1, 2, cols, rows, cells);
  UpdateFrameTitle();
  RequestData();
}

void CLeadPageView::RequestData() {
  if (m_pTrend != nullptr) SendPageRequest(this, LEAD_TREND_REQUEST, m_key);
}

BOOL CLeadPageView::LayoutPanes() {
  if (m_layoutCells.GetSize() < 2 || m_pTrend == nullptr) return TRUE;
  CRect area = TrendArea(this, 1);
  if (area.Height() <= 0) return FALSE;
  m_pTrend->MoveTo(&area, this);
  m_pTrend->SetVolumeFraction(Share(this, 1, area.Height()), this);
  return TRUE;
}

// Neither page class derives from the other, so at most one cast applies. The trend stays null for
// other views and for a page whose contract was not found, and both give FALSE. The point is
// converted because the hover test is given logical coordinates.
BOOL IndexPageHoverTip(CBasePageView* view, CPoint device) {
  CIndexZoushiObj* trend = nullptr;
  if (view == nullptr) return FALSE;
  if (view->IsKindOf(RUNTIME_CLASS(CDaPanPageView))) trend = static_cast<CDaPanPageView*>(view)->m_pTrend;
  if (view->IsKindOf(RUNTIME_CLASS(CLeadPageView))) trend = static_cast<CLeadPageView*>(view)->m_pTrend;
  if (trend == nullptr) return FALSE;
  CPoint logical = device;
  view->DeviceToLogicalPoint(&logical);
  return trend->OnInfoMineHover(logical.x, logical.y, view);
}
