/*
 * Two views serve the ranking page: one moves a window over a single ranking, the other shows nine
 * top lists in a three by three grid. Requests go through Send, which keeps the tag that replies
 * are matched against, and ticks repeat them while the page is visible. In the single ranking,
 * m_nTopRow, m_nVisRows and m_nTotal define the window, so keys, layout and short replies adjust
 * them before RequestData runs. Enter leaves the picked stock in globals for the frame to open.
 */
#include "market/ranking_pages.h"

#include <algorithm>
#include <cstring>

#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/menu_items.h"
#include "core/sys_control.h"
#include "market/block_files.h"
#include "market/report_hooks.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "pages/page_commands.h"
#include "platform/ui/wm.h"

// The order is the screen order: entry i sits in column i % 3 and row i / 3, and the same index
// links a panel with its title.
const ST_RankPanel g_rankPanels[PANEL_KINDS] = {
    {1, "今日涨幅排名"},  {4, "5分钟涨幅排名"}, {16, "今日委比前六名"}, {2, "今日跌幅排名"},   {8, "5分钟跌幅排名"},
    {32, "今日委比后六名"}, {64, "今日震幅排名"}, {128, "今日量比排名"},  {256, "今日总金额排名"},
};

IMPLEMENT_DYNCREATE(CSpecialReportPageView, CBasePageView)

BEGIN_MESSAGE_MAP(CSpecialReportPageView, CBasePageView)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnRankCommData)
  ON_COMMAND(ID_ADD_TO_BLOCK, OnAddToMainBlock)
  ON_UPDATE_COMMAND_UI(ID_SAVE_HEADER, OnUpdateHeaderCommand)
  ON_UPDATE_COMMAND_UI(ID_SAVE_HEADER_AS, OnUpdateHeaderCommand)
  ON_UPDATE_COMMAND_UI(ID_EDIT_HEADER, OnUpdateHeaderCommand)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CSpecialReportPageView11, CBasePageView)

BEGIN_MESSAGE_MAP(CSpecialReportPageView11, CBasePageView)
  ON_COMMAND(ID_ADD_TO_BLOCK, OnAddToMainBlock)
END_MESSAGE_MAP()

namespace {

constexpr BYTE kViewKindRanking = 4;
constexpr int16_t kColumnSetStocks = 1;
constexpr int16_t kColumnSetPlain = 0;
constexpr int kTextPlain = 86;
constexpr int kTextTitle = 22;
constexpr int kFramePen = 6;
constexpr uint16_t kReplyFamily = 0x0800;

// The categories Tab steps through, in order.
constexpr uint8_t kTabCycle[] = {0x11, 0x12, 0x21, 0x22, 0x14, 0x24};

// 0x24 wraps round to 0x11. A category outside the cycle is returned unchanged, so Tab then only
// restarts it from the top.
uint8_t NextCategory(uint8_t market) {
  constexpr size_t n = sizeof kTabCycle;
  for (size_t i = 0; i < n; ++i)
    if (kTabCycle[i] == market) return kTabCycle[(i + 1) % n];
  return market;
}

int16_t NextTag() { return g_reportHooks.nextRequestTag != nullptr ? g_reportHooks.nextRequestTag() : 0; }

void Send(std::vector<uint8_t>& request, CBasePageView* view) {
  // The tag is read back from the request's bytes 8 and 9, the offset where replies carry it too,
  // and is stored before sending so that a reply finds it in place.
  view->m_nReqTag = LoadLE<int16_t>(request.data() + 8);
  if (g_reportHooks.sendViewRequest != nullptr)
    g_reportHooks.sendViewRequest(request.data(), static_cast<int32_t>(request.size()), view);
}

// The wizard's pick becomes the stock so that the frame opens it.
bool PickStock(const ST_ContractKey& row) {
  ST_ContractKey key = row;
  const ST_CodeRec* rec = FindCodeRec(&key, true);
  // The globals are touched only once the record is found; otherwise an earlier pick stays as it
  // was.
  if (rec == nullptr) return false;
  g_pSelectedCode = rec;
  g_nCodeInputMode = 1;
  return true;
}

void AddToMainBlock(const ST_ContractKey* key) {
  if (key == nullptr) return;
  ST_BlkItem row;
  // Copies the size of a block item out of the key, so ST_BlkItem must be no larger than
  // ST_ContractKey and match the layout of its beginning.
  std::memcpy(&row, key, sizeof row);
  AddRowToBlockCommand(ID_ADD_TO_BLOCK, &row);
}

}  // namespace

void RegisterRankingPages() {
  SetPageViewClass(PAGE_RANKING, RUNTIME_CLASS(CSpecialReportPageView));
  // The extra argument registers the nine-panel class for that variant of the same page type.
  SetPageViewClass(PAGE_RANKING, RUNTIME_CLASS(CSpecialReportPageView11), RANKING_NINE_PANELS);
}

// ---- one ranking ----

void CSpecialReportPageView::OnInitialUpdate() {
  m_byViewKind = kViewKindRanking;
  CBasePageView::OnInitialUpdate();
  m_strTitle = GetPageTitle(m_pageDesc.type, m_pageDesc.param, m_pageDesc.key);
  if (Kind() != RANKING_KIND_PANELS) {
    CRect client;
    GetLogicalClientRect(&client);
    m_pTable = new CReportTable(client);
    // A kind without a request type gets the plain columns, and RequestData sends nothing for it.
    m_pTable->m_nTitleSet = RankingRequestType(Kind()) != 0 ? kColumnSetStocks : kColumnSetPlain;
    m_nVisRows = CalcRowsPerPage(client.left, client.top, client.right, client.bottom);
    m_pTable->SetFont(GetPageFont());
    m_pTable->BuildColumns(this, m_nVisRows);
    AddPane(m_pTable);
    Select(m_pTable, FALSE);
    // Needed before RequestData, which clips the window to this total and would send nothing at 0.
    m_nTotal = GetZqCategoryCount(m_pageDesc.key.market);
    RequestData();
  }
  UpdateFrameTitle();
}

void CSpecialReportPageView::RequestData() {
  const uint16_t type = RankingRequestType(Kind());
  if (m_pTable == nullptr || type == 0) return;
  // With top row 40, 20 visible rows and a total of 50, rows 40 to 49 are asked: first 40, count
  // 10.
  const int t = m_nTopRow, v = m_nVisRows, e = std::min(t + v, m_nTotal);
  int first = t, count = e - t;
  if (count <= 0) {
    // Past the end: the last full window, or nothing while the ranking is shorter than a window.
    first = e - v;
    count = v;
    m_nTopRow = std::max(first, 0);
    if (first < 0 || v <= 0) return;
  }
  std::vector<uint8_t> request = BuildRankWindowRequest(type, NextTag(), m_pageDesc.key.market, first, count);
  Send(request, this);
  // The early returns leave the old time in place, so a later tick soon tries again with the
  // corrected top row.
  m_tLastRequest = static_cast<int>(g_tNow);
}

LRESULT CSpecialReportPageView::OnRankCommData(WPARAM wParam, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  if (e == nullptr || e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr ||
      e->nTotal < static_cast<int32_t>(RANK_REPLY_HEAD) || m_pTable == nullptr)
    return CBasePageView::OnCommData(wParam, lParam);
  const uint16_t type = LoadLE<uint16_t>(e->pData);
  // Replies to an older request, or of another type family, are left to the base view.
  if (LoadLE<int16_t>(e->pData + 8) != m_nReqTag || (type & 0xFF00) != kReplyFamily)
    return CBasePageView::OnCommData(wParam, lParam);
  const int v = m_nVisRows, t = m_nTopRow;
  const int expected = std::max(0, std::min(v, m_nTotal - t));
  const int n = RankWindowEntries(e->pData, static_cast<size_t>(e->nTotal), expected);
  // A short reply means the ranking has fewer rows than assumed. With a total of 50, top row 40
  // and 7 entries where 10 were expected, the total drops to 47.
  if (n < expected) m_nTotal -= expected - n;
  if (n < 1) {
    // Nothing came for this window, so it moves to the start of the last page: 40 rows left at 20
    // per page give 20 * (39 / 20) = 20.
    m_nTopRow = v > 0 && m_nTotal > 0 ? v * ((m_nTotal - 1) / v) : 0;
    // Asking again cannot go on forever: an empty reply with expected above 0 has lowered
    // m_nTotal, and at a total of 0 RequestData sends nothing.
    if (expected > 0) RequestData();
    return 0;
  }
  m_pRows.clear();
  for (int i = 0; i < n; ++i) {
    ST_ContractKey key;
    // Entries without a usable key are skipped, so m_nRows can end below n.
    if (RankEntryKey(e->pData, RANK_REPLY_HEAD, RANK_REPLY_ENTRY, i, &key)) m_pRows.push_back(key);
  }
  m_nRows = static_cast<int>(m_pRows.size());
  m_pTable->SetContracts(m_pRows.data(), m_nRows, this);
  return CBasePageView::OnCommData(wParam, lParam);
}

void CSpecialReportPageView::TickTables(int now) {
  CBasePageView::TickTables(now);
  // A hidden page does not ask; its first tick after being shown does, once the interval has
  // passed.
  if (now - m_tLastRequest >= RANKING_REFRESH_AFTER && IsWindowVisible()) RequestData();
}

BOOL CSpecialReportPageView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  // The base view has first claim on a key; what it handles never reaches the ranking.
  if (BOOL handled = CBasePageView::PreTranslateKey(vk, repeat, flags)) return handled;
  if (m_pTable == nullptr) return 0;
  // At least 1, as the paging below divides by it.
  const int v = std::max(1, m_nVisRows);
  switch (vk) {
    case VK_TAB:
      m_pageDesc.key.market = NextCategory(m_pageDesc.key.market);
      m_nTopRow = 0;
      // The new category has its own size, and the old total would clip its first window wrongly.
      m_nTotal = GetZqCategoryCount(m_pageDesc.key.market);
      RequestData();
      return 1;
    case VK_RETURN: {
      if (g_nCodeInputSel != -1 || m_nRows == 0) return 0;
      int row = m_pTable->m_nSelRow;
      // Without a selected filled row, Enter takes the first one, which exists because m_nRows is
      // not 0 here.
      if (row < 0 || row >= m_nRows) row = 0;
      PickStock(m_pRows[static_cast<size_t>(row)]);
      // Reported as not handled even after a pick, so that the key travels on to the frame.
      return 0;
    }
    case VK_PRIOR:
      m_nTopRow -= v;
      // Going above the top wraps to the last page: a total of 50 at 20 per page gives 20 * (49 /
      // 20) = 40. This also happens from a top row of 5, which does not stop at 0 first.
      if (m_nTopRow < 0) m_nTopRow = m_nTotal > 0 ? v * ((m_nTotal - 1) / v) : 0;
      break;
    case VK_NEXT:
      m_nTopRow += v;
      // From top row 40 of 50, a page of 20 leads to 60, which wraps to 0.
      if (m_nTopRow >= m_nTotal) m_nTopRow = 0;
      break;
    case VK_UP:
      if (m_nTopRow > 0) --m_nTopRow;
      break;
    case VK_DOWN:
      // The top row may reach the last row of the ranking, leaving a window of one row.
      if (m_nTopRow + 1 < m_nTotal) ++m_nTopRow;
      break;
    case VK_LEFT:
      m_pTable->ScrollColumnsLeft(this);
      return 1;
    case VK_RIGHT:
      m_pTable->ScrollColumnsRight(this);
      return 1;
    default:
      return 0;
  }
  // The paging and line keys all end here, so the window is asked again even when the top row
  // could not move.
  RequestData();
  return 1;
}

BOOL CSpecialReportPageView::LayoutPanes() {
  if (m_layoutCols.GetSize() > 0 || m_pTable == nullptr) return FALSE;
  CRect client;
  GetLogicalClientRect(&client);
  // A client area this small keeps the previous row count, so no window is requested for it.
  if (client.Width() <= 9 || client.Height() <= 9) return TRUE;
  const int rows = CalcRowsPerPage(client.left, client.top, client.right, client.bottom);
  // A new height changes how many rows fit: the table is resized and its cells reset before the
  // request, so the reply meets a table of the new size.
  if (rows != m_nVisRows) {
    m_nVisRows = rows;
    m_pTable->SetRowsPerGroup(rows);
    m_pTable->ResetCells();
    RequestData();
  }
  return m_pTable->MoveTo(&client, this);
}

int CSpecialReportPageView::GetSelectedRow() const { return m_pTable != nullptr ? m_pTable->m_nSelRow : -1; }

void CSpecialReportPageView::SetSelectedRow(int row) {
  if (m_pTable != nullptr) m_pTable->SelectCellAt(0, row, this);
}

int CSpecialReportPageView::GetTableRowCount() const { return m_nRows; }

void CSpecialReportPageView::OnAddToMainBlock() {
  if (m_pTable == nullptr) return;
  const int row = m_pTable->m_nSelRow;
  // The selected line may be a blank one below the filled rows.
  if (row >= 0 && row < m_nRows) AddToMainBlock(&m_pRows[static_cast<size_t>(row)]);
}

// ---- nine top lists ----

void CSpecialReportPageView11::OnInitialUpdate() {
  m_byViewKind = kViewKindRanking;
  CBasePageView::OnInitialUpdate();
  m_strTitle = GetPageTitle(m_pageDesc.type, m_pageDesc.param, m_pageDesc.key);
  CRect client;
  GetLogicalClientRect(&client);
  for (int i = 0; i < PANEL_KINDS; ++i) {
    // The whole client area is only a starting position; LayoutPanes gives each panel its cell.
    m_panels[i] = new CRankTable(g_rankPanels[i].kind, client);
    m_panels[i]->Setup(this, m_nPanelRows);
    m_panels[i]->SelectCell(-1, this);
    AddPane(m_panels[i]);
  }
  m_panels[0]->SelectCellAt(0, 0, this);
  Select(m_panels[0], FALSE);
  m_nFocus = 0;
  m_nPrevFocus = -1;
  // The same three lines serve as columns and as rows: 33 percent twice, with the last taking what
  // remains.
  ST_LayoutLine lines[3] = {{LAYOUT_PERCENT | 33, 0, 0, 0}, {LAYOUT_PERCENT | 33, 0, 0, 0}, {LAYOUT_FILL, 0, 0, 0}};
  ST_LayoutCell cells[PANEL_KINDS];
  // Panel 5, for example, goes to column 2, row 1.
  for (int i = 0; i < PANEL_KINDS; ++i) cells[i] = {0, LAYOUT_CELL, i % 3, i / 3, 1, 1};
  SetupLayout(3, 3, lines, lines, cells);
  RequestData();
  UpdateFrameTitle();
}

void CSpecialReportPageView11::RequestData() {
  // One request with one tag covers all panels, and each table takes the reply of its own kind. A
  // newer request changes the tag, so late replies to the previous one are ignored.
  std::vector<uint8_t> request = BuildRankPanelsRequest(NextTag(), m_pageDesc.key.market, m_nPanelRows);
  Send(request, this);
  m_tLastRequest = static_cast<int>(g_tNow);
}

BOOL CSpecialReportPageView11::LayoutPanes() {
  if (m_layoutCols.GetSize() == 0) return TRUE;
  for (int i = 0; i < PANEL_KINDS; ++i) {
    if (m_panels[i] == nullptr) continue;
    CRect cell;
    GetLayoutCellRect(i % 3, i / 3, &cell);
    // The title bar is cut at the cell's bottom when the cell is lower than m_nTitleHeight, and
    // the table below it is then empty.
    m_rcTitles[i] = CRect(cell.left, cell.top, cell.right, std::min(cell.bottom, cell.top + m_nTitleHeight));
    CRect table(cell.left, m_rcTitles[i].bottom, cell.right, cell.bottom);
    if (table.IsRectEmpty()) table.SetRectEmpty();
    m_panels[i]->Resize(&table);
    m_panels[i]->m_position = table;
  }
  Invalidate(FALSE);
  return TRUE;
}

void CSpecialReportPageView11::DrawPageContent(CDC* pDC) {
  CPen pen(PS_SOLID, 1, GetSchemeColor(kFramePen));
  CPen* oldPen = pDC->SelectObject(&pen);
  pDC->SetTextColor(GetSchemeColor(g_bReportPlain ? kTextPlain : kTextTitle));
  pDC->SetBkMode(TRANSPARENT);
  for (int i = 0; i < PANEL_KINDS; ++i) {
    CRect r = m_rcTitles[i];
    if (r.IsRectEmpty()) continue;
    pDC->MoveTo(r.left, r.top);
    // The right and bottom edges of a rectangle lie just outside it, hence the - 1. LineTo leaves
    // out its end point, but each next line starts there and the last one closes on the first.
    pDC->LineTo(r.right - 1, r.top);
    pDC->LineTo(r.right - 1, r.bottom - 1);
    pDC->LineTo(r.left, r.bottom - 1);
    pDC->LineTo(r.left, r.top);
    pDC->DrawText(g_rankPanels[i].title, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The pen must be out of the device context before it is destroyed at the end of this function.
  pDC->SelectObject(oldPen);
}

void CSpecialReportPageView11::TickTables(int now) {
  CBasePageView::TickTables(now);
  if (now - m_tLastRequest >= RANKING_REFRESH_AFTER && IsWindowVisible()) RequestData();
}

void CSpecialReportPageView11::FocusPanel(int to) {
  CRankTable* from = m_panels[m_nFocus];
  const int line = std::max(from->m_nSelRow, 0);
  from->SelectCell(-1, this);
  m_nPrevFocus = m_nFocus;
  m_nFocus = to;
  m_panels[to]->SelectCellAt(0, line, this);
  Select(m_panels[to], FALSE);
}

BOOL CSpecialReportPageView11::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  switch (vk) {
    case VK_RETURN: {
      if (m_selection.size() != 1 || g_nCodeInputSel != -1) return 0;
      auto* panel = dynamic_cast<CRankTable*>(m_selection[0]);
      const ST_ContractKey* key = panel != nullptr ? panel->GetSelectedKey() : nullptr;
      // GetSelectedKey gives null for a line without a stock, so Enter there picks nothing.
      if (key == nullptr || !PickStock(*key)) return 0;
      if (g_reportHooks.setCodeInput != nullptr) {
        // One zeroed byte beyond the key's code keeps a code that fills its field terminated.
        char code[sizeof key->code + 1] = {};
        std::memcpy(code, key->code, sizeof key->code);
        g_reportHooks.setCodeInput(code);
      }
      return 0;
    }
    case VK_LEFT:
      // Adding PANEL_KINDS - 1 steps back without a negative operand: from panel 0 it gives 8.
      FocusPanel((m_nFocus + PANEL_KINDS - 1) % PANEL_KINDS);
      return 1;
    case VK_RIGHT:
      FocusPanel((m_nFocus + 1) % PANEL_KINDS);
      return 1;
    default:
      return CBasePageView::PreTranslateKey(vk, repeat, flags);
  }
}

void CSpecialReportPageView11::OnPanelClick(CDrawObj* selected, CDrawObj* clicked) {
  for (int i = 0; i < PANEL_KINDS; ++i) {
    if (m_panels[i] != clicked) continue;
    m_nPrevFocus = m_nFocus;
    m_nFocus = i;
    // Has to come before the new selection: when the clicked panel was already the selected one,
    // clearing later would wipe the line just chosen.
    if (auto* before = dynamic_cast<CRankTable*>(selected)) before->SelectCell(-1, this);
    const int hit = clicked->HitTest(m_ptLastLog.x, m_ptLastLog.y, this, 0);
    // Hits count cells from 1, so hit 1 selects cell 0. A hit of 0, or from HIT_HEADER up, moves
    // the focus without selecting a line.
    if (hit >= 1 && hit < HIT_HEADER) m_panels[i]->SelectCell(hit - 1, this);
    return;
  }
}

const ST_ContractKey* CSpecialReportPageView11::GetCurrentContract() {
  // With several panes selected, or none, there is no single current stock.
  if (m_selection.size() != 1) return nullptr;
  auto* panel = dynamic_cast<CRankTable*>(m_selection[0]);
  return panel != nullptr ? panel->GetSelectedKey() : nullptr;
}

// The key may be null here; AddToMainBlock then does nothing.
void CSpecialReportPageView11::OnAddToMainBlock() { AddToMainBlock(GetCurrentContract()); }
