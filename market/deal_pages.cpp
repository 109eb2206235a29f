/*
 * Runs pages made of a single table that covers the client area. OpenPage takes the steps in
 * order: base, key, title, table, then data, either replayed from the saved reply or requested
 * anew. The subclasses supply the request type, the title and the table, while the base class
 * handles saving, scrolling and layout.
 */
#include "market/deal_pages.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "core/page_types.h"
#include "market/index_detail_table.h"
#include "market/report_hooks.h"
#include "pages/page_desc.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/wm.h"

IMPLEMENT_DYNAMIC(CDealTablePageView, CBasePageView)
IMPLEMENT_DYNCREATE(CStockDealTablePageView, CDealTablePageView)
IMPLEMENT_DYNCREATE(CFenPriceTablePageView, CDealTablePageView)
IMPLEMENT_DYNCREATE(CBigDealTablePageView, CDealTablePageView)

BEGIN_MESSAGE_MAP(CDealTablePageView, CBasePageView)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnDealCommData)
END_MESSAGE_MAP()

CString ShortName(const ST_CodeRec& rec) {
  // The name may fill its array with no terminator, so the length is found from the end. A name of
  // blanks gives an empty string.
  int n = static_cast<int>(sizeof rec.name);
  while (n > 0 && (rec.name[n - 1] == ' ' || rec.name[n - 1] == '\0')) --n;
  return CString(rec.name, n);
}

void RegisterDealPages() {
  SetPageViewClass(PAGE_DEALS, RUNTIME_CLASS(CStockDealTablePageView));
  SetPageViewClass(PAGE_PRICE_VOL, RUNTIME_CLASS(CFenPriceTablePageView));
  // Both index pages use one class, which tells them apart by the page type when it makes the
  // title and the table.
  SetPageViewClass(PAGE_INDEX_DEALS, RUNTIME_CLASS(CBigDealTablePageView));
  SetPageViewClass(PAGE_INDEX_DEALS + 1, RUNTIME_CLASS(CBigDealTablePageView));
}

void CDealTablePageView::OpenPage() {
  CBasePageView::OnInitialUpdate();
  // The page works on its own copy of the key, because the lookup may correct the index in it.
  m_tableKey = m_pageDesc.key;
  const ST_CodeRec* rec = FindCodeRec(&m_tableKey, true);
  // For an unknown code no table is made, and the null pointer then stops RequestData, the layout
  // and the scroll keys.
  if (rec == nullptr || m_tableKey.index < 0) return;
  m_strTitle = PageTitle(*rec);
  UpdateFrameTitle();
  if (m_pTable == nullptr) {
    CRect client;
    GetLogicalClientRect(&client);
    m_pTable = MakeTable(client);
    // Rows come from the reply and the pushes, none from the key itself.
    m_pTable->m_nRowsUsed = 0;
    AddPane(m_pTable);
  }
  if (!m_pSavedReply.empty()) {
    ST_CommEvent e{};
    e.nKind = COMM_DATA;
    e.nState = COMM_STATE_COMPLETE;
    e.nTotal = e.nReceived = static_cast<int32_t>(m_pSavedReply.size());
    e.pData = m_pSavedReply.data();
    // The replay goes straight to the base handler: OnDealCommData would assign the saved vector
    // from its own storage. No new tag is taken here either, since the tables compare the packet's
    // tag with m_nReqTag.
    CBasePageView::OnCommData(0, reinterpret_cast<LPARAM>(&e));
  } else {
    RequestData();
  }
}

void CDealTablePageView::RequestData() {
  if (m_pTable == nullptr) return;
  const int16_t tag = g_reportHooks.nextRequestTag != nullptr ? g_reportHooks.nextRequestTag() : 0;
  std::vector<uint8_t> request = BuildDealRequest(ReplyType(), tag, m_tableKey);
  m_nReqTag = tag;
  if (g_reportHooks.sendViewRequest != nullptr)
    g_reportHooks.sendViewRequest(request.data(), static_cast<int32_t>(request.size()), this);
}

LRESULT CDealTablePageView::OnDealCommData(WPARAM wParam, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  if (e != nullptr && e->nKind == COMM_DATA && e->nState == COMM_STATE_COMPLETE && e->pData != nullptr &&
      e->nTotal >= static_cast<int32_t>(DEAL_REPLY_HEAD) && LoadLE<uint16_t>(e->pData) == ReplyType())
    m_pSavedReply.assign(e->pData, e->pData + e->nTotal);
  return CBasePageView::OnCommData(wParam, lParam);
}

BOOL CDealTablePageView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  if (BOOL used = CBasePageView::PreTranslateKey(vk, repeat, flags)) return used;
  if (m_pTable == nullptr) return FALSE;
  const int page = std::max(1, m_pTable->m_nRowsPerGroup * m_pTable->m_nGroups);
  const int top = m_pTable->m_nScrollRow, rows = m_pTable->m_nRowsUsed;
  // The first row of the last page: 95 rows in pages of 40 give 80, while exactly 80 rows give 40,
  // not an empty page.
  const int last = rows > 0 ? page * ((rows - 1) / page) : 0;
  int to;
  switch (vk) {
    case VK_PRIOR:
      // Paging wraps round: Page Up from the top goes to the last page, and Page Down from row 80
      // of 95 goes back to 0.
      to = top - page < 0 ? last : top - page;
      break;
    case VK_NEXT:
      to = top + page < rows ? top + page : 0;
      break;
    case VK_END:
      to = last;
      break;
    case VK_HOME:
      to = 0;
      break;
    default:
      return FALSE;
  }
  m_pTable->SetScrollPos(this, 0, to);
  return TRUE;
}

BOOL CDealTablePageView::LayoutPanes() {
  // A page with layout cells of its own is not laid out here.
  if (m_layoutCells.GetSize() > 0 || m_pTable == nullptr) return FALSE;
  CRect client;
  GetLogicalClientRect(&client);
  return m_pTable->MoveTo(&client, this);
}

CDrawTable* CStockDealTablePageView::MakeTable(const RECT& rect) {
  auto* table = new CDealDetailTable(rect);
  // The key goes in before the columns, because the deal table's SetupColumns looks up the
  // market's session times by it.
  table->SetContractKeys(&m_tableKey, 1, this);
  table->SetupColumns(this);
  return table;
}

CDrawTable* CFenPriceTablePageView::MakeTable(const RECT& rect) {
  auto* table = new CPriceVolumeTable(rect);
  table->SetContractKeys(&m_tableKey, 1, this);
  table->SetupColumns(this);
  return table;
}

CString CBigDealTablePageView::PageTitle(const ST_CodeRec& rec) const {
  // The high four bits of the market choose the prefix: 0x11 gives 1 and so the first one.
  CString title = (rec.market >> 4) == 1 ? "[沪]" : "[深]";
  title += CString(rec.name, static_cast<int>(sizeof rec.name));
  if (m_pageDesc.type == PAGE_INDEX_DEALS) title += "  每1分钟成交明细";
  if (m_pageDesc.type == PAGE_INDEX_DEALS + 1) title += "  每5分钟成交明细";
  return title;
}

CDrawTable* CBigDealTablePageView::MakeTable(const RECT& rect) {
  auto* table = new CIndexDetailTable(rect, m_pageDesc.type == PAGE_INDEX_DEALS + 1);
  table->SetContractKeys(&m_tableKey, 1, this);
  table->SetupColumns(this);
  return table;
}
