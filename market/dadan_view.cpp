/*
 * Keeps a running list of big orders in a grid that fills the page. A request goes out when the
 * page opens and again when the threshold changes; replies and pushes arrive through one handler,
 * which empties the grid for a reply and only appends for a push. Each row's key is the stock's
 * code number, which a double click turns back into a code record. Creating the grid can fail, so
 * the layout, redraw and data paths test its window handle first.
 */
#include "market/dadan_view.h"

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/quote_session.h"
#include "core/quote_store.h"
#include "core/sys_control.h"
#include "market/report_hooks.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/answerer.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wm.h"

IMPLEMENT_DYNCREATE(CDadanView, CBasePageView)

BEGIN_MESSAGE_MAP(CDadanView, CBasePageView)
  ON_WM_SIZE()
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnBigOrderCommData)
  ON_MESSAGE(UM_BIGORDER_CHANGED, OnBigOrderChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_DADAN_GRID, OnGridDblClk)
  ON_NOTIFY(NM_RCLICK, IDC_DADAN_GRID, OnGridRClick)
END_MESSAGE_MAP()

namespace {

constexpr int kRowHeightBase = 17;
constexpr UINT kTextFormat = 0x825;
constexpr UINT kValueFormat = 0x826;
constexpr uint32_t kBackColour = 87, kGridLineColour = 97;

}  // namespace

// The packet is 19 bytes, little-endian: the type at 0, the tag at 8, the value 1 at 10 and the
// level at 13. The bytes not written stay zero.
std::vector<uint8_t> BuildBigOrderListRequest(int16_t tag, uint8_t level) {
  std::vector<uint8_t> p(19, 0);
  StoreLE<uint16_t>(p.data(), BIG_ORDER_LIST_REQUEST);
  StoreLE<int16_t>(p.data() + 8, tag);
  StoreLE<int16_t>(p.data() + 10, 1);
  p[13] = level;
  return p;
}

void CDadanView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  CRect client;
  GetClientRect(&client);
  // Without a grid the page stops here, with no title and no request; the handle tests elsewhere
  // then turn the other steps into no-ops.
  if (!m_grid.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, client, this, IDC_DADAN_GRID)) {
    MessageBox("DadanDetail窗口创建失败!", nullptr, MB_OK);
    return;
  }
  SetColours();
  m_grid.SetColumnCount(4);
  m_grid.SetFixedRowCount(1);
  const int widths[] = {42, 65, 60, 60};
  for (int c = 0; c < 4; ++c) m_grid.SetColumnWidth(c, widths[c], FALSE);
  m_grid.SetColumnAttr(0, kTextFormat, GCT_TEXT, "时间");
  m_grid.SetColumnAttr(1, kTextFormat, GCT_TEXT, "名称");
  m_grid.SetColumnAttr(2, kValueFormat, GCT_SIGNED, "成交");
  m_grid.SetColumnAttr(3, kValueFormat, GCT_SIGNED, "现手");
  m_grid.m_byDisplayMode = GDM_QUOTE;
  m_grid.m_nHighlightFromCol = 0;
  m_grid.SetGridLines(g_nGridStyle);
  m_grid.SetRowHeight(g_nExtraRowSpacing + kRowHeightBase);
  // The columns and the fixed row are in place before data is asked for, because TakeBigOrders
  // counts its rows from the fixed row on.
  RequestData();
  m_strTitle = "主力大单成交明细";
  UpdateFrameTitle();
}

void CDadanView::SetColours() {
  m_grid.m_crBack = GetSchemeColor(kBackColour);
  m_grid.m_crGridLine = GetSchemeColor(kGridLineColour);
}

void CDadanView::RequestData() {
  if (!IsWindow(m_grid.GetSafeHwnd())) return;
  const int16_t tag = g_reportHooks.nextRequestTag != nullptr ? g_reportHooks.nextRequestTag() : 0;
  std::vector<uint8_t> request = BuildBigOrderListRequest(tag, g_byDadanLevel);
  // The tag is stored before the request is sent, so a reply is matched against the newest request
  // however soon it comes.
  m_nReqTag = tag;
  if (g_reportHooks.sendViewRequest != nullptr)
    g_reportHooks.sendViewRequest(request.data(), static_cast<int32_t>(request.size()), this);
}

BOOL CDadanView::LayoutPanes() {
  // The height is set only when the spacing setting has changed: a spacing of 3 gives 20, and a
  // grid already at 20 is left alone.
  if (IsWindow(m_grid.GetSafeHwnd()) && m_grid.m_nRowHeight != g_nExtraRowSpacing + kRowHeightBase) {
    m_grid.SetRowHeight(g_nExtraRowSpacing + kRowHeightBase);
    m_grid.Invalidate(FALSE);
  }
  return TRUE;
}

void CDadanView::RedrawPage() {
  if (!IsWindow(m_grid.GetSafeHwnd())) return;
  if (m_grid.m_nGridLines != g_nGridStyle) m_grid.SetGridLines(g_nGridStyle);
  SetColours();
  m_grid.Invalidate(FALSE);
}

void CDadanView::OnSize(UINT, int cx, int cy) {
  if (IsWindow(m_grid.GetSafeHwnd())) m_grid.MoveWindow(0, 0, cx, cy);
}

LRESULT CDadanView::OnBigOrderCommData(WPARAM wParam, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  if (e != nullptr && e->nKind == COMM_DATA && e->nState == COMM_STATE_COMPLETE && e->pData != nullptr &&
      e->nTotal >= static_cast<int32_t>(BIG_ORDER_PACKET_HEAD)) {
    const uint16_t type = LoadLE<uint16_t>(e->pData);
    if (type == BIG_ORDER_LIST_REQUEST || type == BIG_ORDER_PUSH) {
      // A reply is the whole list: a second one (another request, a reconnect) would repeat every row.
      if (type == BIG_ORDER_LIST_REQUEST && IsWindow(m_grid.GetSafeHwnd())) {
        // A reply to an earlier request is dropped before the rows are deleted, so the list on
        // screen survives it. Pushes skip this test.
        if (ReplyTag(e->pData) != m_nReqTag) return 0;
        m_grid.DeleteNonFixedRows();
      }
      TakeBigOrders(e->pData, static_cast<size_t>(e->nTotal));
      return 0;
    }
  }
  return CBasePageView::OnCommData(wParam, lParam);
}

int CDadanView::TakeBigOrders(const uint8_t* p, size_t size) {
  if (!IsWindow(m_grid.GetSafeHwnd()) || size < BIG_ORDER_PACKET_HEAD) return 0;
  const ST_BigOrderPacket packet = ReadBigOrderPacket(p, size);
  if (packet.count <= 0) return 0;
  if (packet.cut) WriteLog("DaDanDetail Comm Data Error: the count runs past the packet");
  const int fixed = m_grid.GetFixedRowCount();
  const int selected = m_grid.GetSelectedRow();
  // Taken before rows are added, since it compares with the old last row. With one fixed row and
  // 11 rows in all, a selection on row 5 holds the view still; one on row 10, or none below the
  // fixed row, lets it follow the new rows.
  const bool follow = !(selected > fixed - 1 && selected < m_grid.GetRowCount() - 1);
  int added = 0, unknown = 0;
  // The packet is walked from its end, so record 0 lands at the bottom of the list.
  for (int i = packet.count - 1; i >= 0; --i) {
    const ST_BigOrderRecord order = packet.At(i);
    const ST_CodeRec* rec = GetZqCodeRecByNumber(order.number);
    if (rec == nullptr) {
      ++unknown;
      continue;
    }
    ST_BigOrderRow row;
    FormatBigOrderRow(order, *rec, &row);
    const char* texts[] = {row.when, row.name, row.deal, row.lots};
    // The number passes through uint16_t so that a negative one is not sign-extended in the key:
    // -2 is stored as 65534, and OnGridDblClk casts it back to -2. A negative result from the grid
    // ends the loop.
    if (m_grid.AppendRow(static_cast<uint32_t>(static_cast<uint16_t>(order.number)), texts, 0, 0) < 0) break;
    ++added;
  }
  if (unknown > 0) WriteLog("DaDanDetail Comm Data Error! (stock numbers without a code record)");
  // The list keeps the newest rows only.
  const int excess = m_grid.GetRowCount() - fixed - BIG_ORDER_MAX_ROWS;
  // With one fixed row and 10051 rows in all, the excess is 50 and rows 1 to 50 go; the fixed row
  // stays.
  if (excess > 0) m_grid.DeleteRows(fixed, excess);
  m_grid.ResetScrollBars();
  if (follow && m_grid.GetRowCount() > fixed) m_grid.ScrollToRow(m_grid.GetRowCount() - 1, FALSE);
  m_grid.Invalidate(FALSE);
  return added;
}

LRESULT CDadanView::OnBigOrderChanged(WPARAM, LPARAM) {
  // Rows of two thresholds never mix: the list starts again at the new one.
  if (!IsWindow(m_grid.GetSafeHwnd())) return 0;
  // The rows go before the new request, so the list stays empty until orders at the new threshold
  // arrive.
  m_grid.DeleteNonFixedRows();
  m_grid.ResetScrollBars();
  m_grid.Invalidate(FALSE);
  RequestData();
  return 0;
}

void CDadanView::OnGridDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(pNMHDR);
  if (nm->iRow < m_grid.GetFixedRowCount() || nm->iRow >= m_grid.GetRowCount()) return;
  const ST_CodeRec* rec = GetZqCodeRecByNumber(static_cast<int16_t>(m_grid.GetRowKey(nm->iRow)));
  if (rec == nullptr) return;
  // The posted key is handled only after this method has returned to the message loop, so the code
  // and the input mode must be set before it is posted.
  g_pSelectedCode = rec;
  g_nCodeInputMode = 1;
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr) main = GetParentFrame();
  if (main != nullptr) main->PostMessage(WM_KEYDOWN, VK_RETURN, static_cast<LPARAM>(0xFFFF0000u));
}

void CDadanView::OnGridRClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // A right click jumps to the bottom row; with only the fixed row there is nothing to scroll to.
  if (m_grid.GetRowCount() > m_grid.GetFixedRowCount()) m_grid.ScrollToRow(m_grid.GetRowCount() - 1, TRUE);
}
