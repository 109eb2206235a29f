/*
 * Runs a quote report page: it builds a contract list from the page descriptor, shows the part
 * that fits in one table and asks the server for quotes. m_rows is the full list and m_nTopRow its
 * first shown row; the table's selected row counts from that top, so the two are added to reach a
 * list row. Scrolling and row deletion change these fields and then call RequestData, which
 * redraws and picks the request that the sort flags need. OnReportCommData matches sorting replies
 * by the tag of the last row or ranking request, and TickTables renews server sorts by the clock.
 * m_nRowsChanged decides whether rows may be deleted or saved as a block.
 */
#include "market/report_page_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/composite_fields.h"
#include "core/ini_helpers.h"
#include "core/messages.h"
#include "core/frame_clock.h"
#include "core/menu_items.h"
#include "core/quote_session.h"
#include "core/quote_store.h"
#include "platform/afx/atomic_file.h"
#include "market/block_files.h"
#include "market/block_name_dlg.h"
#include "market/report_hooks.h"
#include "market/report_lists.h"
#include "market/report_sort.h"
#include "market/report_wire.h"
#include "market/title_set_dlg.h"
#include "pages/title_sets.h"
#include "pages/multi_contracts.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/answerer.h"
#include "platform/ui/wm.h"

// The hooks are function pointers that may be unset, so the code here tests one for null before
// calling it.
ST_ReportHooks g_reportHooks;
// Ids of the blocks shown with composite columns. OnCompositeFields adds or removes an id, and
// OnInitialUpdate sets the page's column flag from this list.
std::vector<int> g_compositeBlocks;
bool g_bCompositeBlocksChanged = false;

IMPLEMENT_DYNCREATE(CReportPageView, CBasePageView)

BEGIN_MESSAGE_MAP(CReportPageView, CBasePageView)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnReportCommData)
  ON_COMMAND_RANGE(ID_SORT_DESCENDING, ID_SORT_CANCEL, OnSortCommandRange)
  ON_UPDATE_COMMAND_UI(ID_SORT_CANCEL, OnUpdateCancelSort)
  ON_COMMAND(ID_BIG_ORDER_FIELDS, OnBigOrderFields)
  ON_COMMAND(ID_COMPOSITE_FIELDS, OnCompositeFields)
  ON_COMMAND(ID_COMPOSITE_LINK, OnCompositeFieldLink)
  ON_COMMAND_RANGE(ID_SELECT_CONTRACT_A, ID_SELECT_CONTRACT_B, OnSelectContract)
  ON_COMMAND_RANGE(ID_SELECT_OPTION_MENU, ID_SELECT_OPTION_MENU, OnSelectListMenu)
  ON_COMMAND_RANGE(ID_SELECT_COMB_MENU, ID_SELECT_COMB_MENU, OnSelectListMenu)
  ON_MESSAGE(UM_BIGORDER_CHANGED, OnBigOrderChanged)
  ON_COMMAND(ID_BLOCK_SAVE, OnBlockSave)
  ON_UPDATE_COMMAND_UI(ID_BLOCK_SAVE, OnUpdateBlockSave)
  ON_COMMAND(ID_BLOCK_SAVE_AS, OnBlockSaveAs)
  ON_COMMAND(ID_RESTORE_DEFAULT_TITLE, OnRestoreDefaultTitle)
  ON_UPDATE_COMMAND_UI(ID_BLOCK_SAVE_AS, OnUpdateBlockSaveAs)
  ON_COMMAND_RANGE(ID_ADD_TO_BLOCK, ID_ADD_ALL_CONTRACTS, OnAddToBlock)
  ON_COMMAND_RANGE(ID_ADD_TO_USER_BLOCK_FIRST, ID_ADD_TO_USER_BLOCK_LAST, OnAddToBlock)
END_MESSAGE_MAP()

namespace {

// OnBigOrderFields does nothing when g_byDadanLevel is at or above this value.
constexpr uint8_t kDadanLevels = 6;

// Copies the leading bytes of the row, so the key must match the start of ST_BlkItem in layout.
// BuildRowList copies a descriptor key into a row the other way, which makes the layouts depend on
// each other in both directions.
ST_ContractKey KeyOf(const ST_BlkItem& row) {
  ST_ContractKey key;
  std::memcpy(&key, &row, sizeof key);
  return key;
}

}  // namespace

// Gives the one-based number of the first shown row, so a page scrolled to m_nTopRow 20 starts its
// numbering at 21. Any other kind of view yields 0.
int CReportTable::RowNumberBase(CBasePageView* view) {
  auto* page = dynamic_cast<CReportPageView*>(view);
  return page != nullptr ? page->m_nTopRow + 1 : 0;
}

// Ties PAGE_REPORT to the runtime class, through which MFC can create the page without naming its
// type.
void RegisterReportPage() { SetPageViewClass(PAGE_REPORT, RUNTIME_CLASS(CReportPageView)); }

CReportPageView::CReportPageView() { InitMembers(); }

// Also used when a sort is cancelled, so it clears the list, sort and request state but leaves the
// table pointer and block identity alone. The -1 in m_nRowsChanged stands until BuildRowList finds
// an editable source.
void CReportPageView::InitMembers() {
  m_rows.clear();
  m_nTopRow = 0;
  m_nRowsChanged = -1;
  m_nPendingType = 0;
  m_bySort = m_bySortField = 0;
  m_serverKeys.clear();
  m_bUserBlock = 0;
  m_tLastRequest = 0;
  m_nReqFirst = m_nReqEnd = -1;
  m_byScrollDir = 0;
}

// Replaces byte n, 0 to 3, and keeps the other three. With n = 2 and value 0x15 it clears bits 16
// to 23 and sets 0x150000. Byte 1 holds the report kind; bytes 0, 2 and 3 hold the sort flags,
// sort field and column flags.
void CReportPageView::SetParamByte(int n, BYTE value) {
  uint32_t p = static_cast<uint32_t>(m_pageDesc.param);
  p = (p & ~(0xFFu << (8 * n))) | (static_cast<uint32_t>(value) << (8 * n));
  m_pageDesc.param = static_cast<int32_t>(p);
}

int16_t CReportPageView::NextTag() { return g_reportHooks.nextRequestTag != nullptr ? g_reportHooks.nextRequestTag() : 0; }

void CReportPageView::Send(std::vector<uint8_t>& request, bool keepTag) {
  // The tag sits at byte 8 of the request. Row and ranking requests keep it so that their reply
  // can be recognised; insert and big-order requests pass false, so they do not displace a tag
  // still awaited.
  if (keepTag) m_nReqTag = LoadLE<int16_t>(request.data() + 8);
  if (g_reportHooks.sendViewRequest != nullptr)
    g_reportHooks.sendViewRequest(request.data(), static_cast<int32_t>(request.size()), this);
}

// ---- rows ----

void CReportPageView::BuildRowList() {
  // Fills m_rows in definition order, with no sorting. The caller must request or show the rows
  // afterwards.
  m_rows.clear();
  const int32_t kind = m_pageDesc.param & REPORT_KIND_MASK;
  if (kind == REPORT_KIND_CATEGORY) {
    const uint8_t m = m_pageDesc.key.market;
    // Appends one category as a run of neighbouring entries in g_pZqCodes. The row's index is its
    // position in that table, and the second loop test stops a run that would reach past the
    // table's end.
    auto addCategory = [this](uint8_t market) {
      int first = GetZqCategoryFirst(market), n = GetZqCategoryCount(market);
      for (int i = first; i < first + n && i < g_nZqCodes; ++i) {
        ST_BlkItem row{};
        row.market = g_pZqCodes[i].market;
        std::memcpy(row.code, g_pZqCodes[i].code, sizeof row.code);
        row.index = static_cast<int16_t>(i);
        m_rows.push_back(row);
      }
    };
    // A market below 0x10 stands for two categories, listed one after the other: market 1 adds
    // 0x21 first and then 0x11.
    if (m < 0x10) {
      addCategory(static_cast<uint8_t>(m | 0x20));
      addCategory(static_cast<uint8_t>(m | 0x10));
    } else {
      addCategory(m);
    }
    // One key holding just the market lets a ranking request name the whole category instead of
    // its rows. An empty list gets no key, and OnSortCommand then avoids server ranking.
    if (!m_rows.empty()) {
      ST_WireKey key{};
      key.market = m;
      m_serverKeys.assign(1, key);
    }
  } else if (kind == REPORT_KIND_LIST) {
    const ST_MenuItemRec* item = MenuItem();
    if (item == nullptr) return;
    ST_RowListBuild list;
    BuildDefinedRows(*item, &list);
    m_rows = std::move(list.rows);
    m_serverKeys = std::move(list.keys);
    int id = 0;
    // A 'Z' item whose parameter parses as a block id makes the page an editable block, and 0
    // marks its rows as unchanged since loading.
    if (item->kind == 'Z' && ParseBlockId(item->parameter, &id)) {
      m_nBlockId = id;
      m_strBlockName = item->text;
      m_bUserBlock = 1;
      m_nRowsChanged = 0;
    }
    // Going back to -1 blocks row deletion and both save commands, so a partly read list is not
    // written over the block's file.
    if (!list.damagedBlock.IsEmpty()) {
      m_nRowsChanged = -1;
      AfxMessageBox(BlockFileDamagedText(list.damagedBlock));
    }
  } else if (kind == REPORT_KIND_CONTRACT) {
    // The page's own key becomes the single row. It counts as changed from the start, so it can be
    // saved as a block at once; SaveBlock asks for the name.
    ST_BlkItem row;
    std::memcpy(&row, &m_pageDesc.key, sizeof row);
    m_rows.push_back(row);
    m_nRowsChanged = 1;
  }
}

int16_t CReportPageView::GetDefaultTitleSet() const {
  // The lowest matching number wins, whatever the row order: markets 0x47 and 0x11 give min(3, 1)
  // = 1. One row in 0x30 to 0x3F decides for 0 immediately. The starting 5 means that no row
  // matched, which also ends as 0.
  int result = 5;
  for (const ST_BlkItem& r : m_rows) {
    const uint8_t m = r.market;
    if (m >= 0x30 && m <= 0x3F) return 0;
    if (m < 0x30 || (m >= 0x50 && m <= 0x53)) result = std::min(result, 1);
    else if (m >= 0x60 && m <= 0x64) result = std::min(result, 2);
    else if (m == 0x47) result = std::min(result, 3);
    else if (m == 0x75) result = std::min(result, 4);
  }
  return static_cast<int16_t>(result == 5 ? 0 : result);
}

BOOL CReportPageView::HasStockRows() const {
  // One row is enough: the market must be below 0x30 and its low four bits 1 or 2. So 0x11 and
  // 0x22 count, while 0x13 and 0x31 do not.
  for (const ST_BlkItem& r : m_rows)
    if (r.market < 0x30 && ((r.market & 0x0F) == 1 || (r.market & 0x0F) == 2)) return TRUE;
  return FALSE;
}

// ---- opening and layout ----

void CReportPageView::OnInitialUpdate() {
  CBasePageView::OnInitialUpdate();
  CRect client;
  GetLogicalClientRect(&client);
  m_byViewKind = VIEW_KIND_REPORT;
  if (const ST_MenuItemRec* item = MenuItem()) {
    if (item->key == MENU_BLOCK_OPTIONS) m_byViewKind = VIEW_KIND_OPTIONS;
    if (item->key == MENU_BLOCK_COMBINATIONS) m_byViewKind = VIEW_KIND_COMBINATIONS;
  }
  // A list that is already filled, for instance through GiveRows, is kept, and with it the order
  // its rows came in.
  if (m_rows.empty()) BuildRowList();
  if (m_pageDesc.type != PAGE_REPORT) {
    m_bPageFailed = 1;
    return;
  }
  // The global list overrides the composite bit that came with the descriptor. The lookup needs
  // m_nBlockId, which BuildRowList sets, so it must follow the row building.
  const bool composite = std::find(g_compositeBlocks.begin(), g_compositeBlocks.end(), m_nBlockId) != g_compositeBlocks.end();
  SetParamByte(3, composite ? ParamByte(3) | FIELD_FLAG_COMPOSITE : ParamByte(3) & static_cast<BYTE>(~FIELD_FLAG_COMPOSITE));
  m_pTable = new CReportTable(client);
  m_pTable->m_byRefreshFlags = ParamByte(3);
  // A sidePanel of -1 means that no column set was chosen. The set is then derived from the
  // markets of the rows, so the rows must exist by now, and it is written back to the descriptor.
  if (m_pageDesc.sidePanel == -1) {
    m_nDefaultTitleSet = GetDefaultTitleSet();
    m_pTable->m_nTitleSet = m_nDefaultTitleSet;
    m_pageDesc.sidePanel = m_nDefaultTitleSet;
  } else {
    m_pTable->m_nTitleSet = m_pageDesc.sidePanel;
  }
  m_nVisRows = CalcRowsPerPage(client.left, client.top, client.right, client.bottom);
  m_pTable->SetFont(GetPageFont());
  // The composite columns come from the rows' keys, so the table needs these and its flags before
  // BuildColumns runs.
  GiveRowsToTable();
  m_pTable->BuildColumns(this, m_nVisRows);
  AddPane(m_pTable);
  Select(m_pTable, FALSE);
  // The sort state is read back from the descriptor before RequestData, which chooses its request
  // by these flags.
  m_bySort = ParamByte(0);
  m_bySortField = ParamByte(2);
  ApplySortMark();
  RequestData();
  m_strTitle = GetPageTitle(m_pageDesc.type, m_pageDesc.param, m_pageDesc.key);
  UpdateFrameTitle();
}

BOOL CReportPageView::LayoutPanes() {
  // FALSE tells the caller that nothing was laid out here: there is no table yet, or the page has
  // layout columns.
  if (m_layoutCols.GetSize() > 0 || m_pTable == nullptr) return FALSE;
  CRect client;
  GetLogicalClientRect(&client);
  // A window this small, as while it is being collapsed, counts as handled and keeps the old row
  // count, so no request goes out for it.
  if (client.Width() <= 9 || client.Height() <= 9) return TRUE;
  int rows = CalcRowsPerPage(client.left, client.top, client.right, client.bottom);
  // A new row count changes which rows are visible, so their quotes are requested again before the
  // table is moved.
  if (rows != m_nVisRows) {
    m_nVisRows = rows;
    m_pTable->SetRowsPerGroup(rows);
    RequestData();
  }
  return m_pTable->MoveTo(&client, this);
}

// ---- the visible window and its requests ----

int CReportPageView::GetVisibleCount() {
  // Returns how many rows fit from m_nTopRow on, and pulls the top back when it lies past the end.
  // With 50 rows and 20 lines, top 40 gives 10 and stays; top 60 gives e - t = -10, so the top
  // becomes 30 and the result 20. An empty list gives 0.
  const int n = Rows(), v = m_nVisRows, t = m_nTopRow;
  const int e = std::min(n, t + v);
  if (e - t > 0) return e - t;
  const int shown = std::min(n, v);
  m_nTopRow = e - shown;
  return m_nTopRow >= 0 && shown > 0 ? shown : 0;
}

void CReportPageView::ShowRowsFromTop(int count) {
  if (m_pTable == nullptr) return;
  // The count must come from GetVisibleCount, which has already put m_nTopRow in range; the loop
  // indexes m_rows without a check of its own.
  m_shown.resize(static_cast<size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) m_shown[static_cast<size_t>(i)] = KeyOf(m_rows[static_cast<size_t>(m_nTopRow + i)]);
  m_pTable->SetContracts(m_shown.data(), count, this);
}

int CReportPageView::ShowVisibleRows() {
  int count = GetVisibleCount();
  ShowRowsFromTop(count);
  return count;
}

void CReportPageView::ApplySortMark() {
  if (m_pTable == nullptr) return;
  m_pTable->m_bySortField = m_bySortField;
  m_pTable->m_bySortDir = m_bySort;
}

void CReportPageView::RequestData() {
  // Showing comes first because GetVisibleCount may correct m_nTopRow, which the requests below
  // use.
  const int count = ShowVisibleRows();
  // With no sort, or one already sent, scrolling needs just the quotes of the new window. Under
  // SORT_ALL_ROWS the whole list has been requested, so nothing more is sent.
  if (m_bySort == 0 || (m_bySort & SORT_SENT)) {
    if (!(m_bySort & SORT_ALL_ROWS)) RequestRows(m_nTopRow, count);
    return;
  }
  ApplySortMark();
  if (m_pTable != nullptr) m_pTable->Remeasure(this);
  // Sorting here by a quoted value needs quotes for the whole list, not just the window. A server
  // ranking instead returns the rows for the window, and a local sort needs quotes for the visible
  // rows alone.
  if (m_bySort & SORT_ALL_ROWS) RequestRows(0, Rows());
  else if (m_bySort & SORT_SERVER) RequestRanking();
  else RequestRows(m_nTopRow, count);
  // Marks this sort as sent, so later calls take the short path above until OnSortCommand assigns
  // a fresh m_bySort.
  m_bySort |= SORT_SENT;
  m_tLastRequest = static_cast<int>(g_tNow);
}

void CReportPageView::RequestRows(int first, int count) {
  if (m_rows.empty() || count <= 0) return;
  // After a line scroll the last requested range may already cover the window, and then nothing is
  // sent. Otherwise the range grows by LOOK_AHEAD_ROWS in the scroll direction, so the next steps
  // are covered. The direction is used once and reset.
  if (m_byScrollDir != 0 && m_nReqFirst >= 0 && m_nReqEnd >= 0) {
    const BYTE dir = m_byScrollDir;
    m_byScrollDir = 0;
    // In a list of 100 with rows 41 to 60 requested, an upward step to first 40 with count 20 asks
    // from 24 up to but not including 60, 36 rows.
    if (dir == 1) {
      if (m_nReqFirst <= first) return;
      const int end = std::min(first + count, Rows());
      first = std::max(first - LOOK_AHEAD_ROWS, 0);
      count = end - first;
    } else {
      // In the same list with the requested range ending before row 60, a downward step to first
      // 41 with count 20 needs end 61. The end becomes 77, which again gives 36 rows.
      int end = first + count;
      if (m_nReqEnd >= end) return;
      end = std::min(end + LOOK_AHEAD_ROWS, Rows());
      count = end - first;
    }
  }
  // Keeps the range inside the list before BuildRowRequest reads from m_rows. A first equal to the
  // row count leaves a count of 0, and nothing is sent.
  first = std::clamp(first, 0, Rows());
  count = std::clamp(count, 0, Rows() - first);
  if (count == 0) return;
  // Stored as a half-open range, which the next line scroll compares with its window.
  m_nReqFirst = first;
  m_nReqEnd = first + count;
  std::vector<uint8_t> request =
      BuildRowRequest(m_rows.data(), first, count, (m_bySort & SORT_ALL_ROWS) != 0, BigOrderShown(), NextTag());
  Send(request, true);
}

void CReportPageView::RequestRanking() {
  // Called before m_nTopRow is read for the request, since it may move the top back into the list.
  const int visible = GetVisibleCount();
  if (visible < 1) return;
  std::vector<uint8_t> request = BuildRankingRequest(m_bySortField, m_bySort, BigOrderShown(), NextTag(), m_nTopRow,
                                                     visible, m_serverKeys.data(), static_cast<int>(m_serverKeys.size()));
  Send(request, true);
}

void CReportPageView::SendBigOrderRequest() {
  std::vector<uint8_t> request = BuildBigOrderRequest(BigOrderShown(), NextTag(), g_byDadanLevel);
  Send(request, false);
}

// ---- replies and ticks ----

LRESULT CReportPageView::OnReportCommData(WPARAM wParam, LPARAM lParam) {
  const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
  // Only a finished data event with a buffer goes further; anything else ends here and does not
  // reach the base class.
  if (e == nullptr || e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return 0;
  const size_t size = e->nTotal > 0 ? static_cast<size_t>(e->nTotal) : 0;
  // The size test comes before the header is read. A reply with another tag, such as one overtaken
  // by a newer scroll, takes no part in sorting but still goes to the base class below.
  if (size >= REQ_HEAD_SIZE && ReplyTag(e->pData) == m_nReqTag) {
    const uint16_t type = LoadLE<uint16_t>(e->pData);
    // The big-order flag is masked off so that replies with and without those fields are both
    // recognised. The inner test covers a sort that was changed or cancelled while the reply was
    // on its way.
    if ((type & ~REQ_BIG_ORDER_FLAG) == REQ_ALL_ROWS) {
      if (m_bySort & SORT_ALL_ROWS) {
        SortRows();
        ShowVisibleRows();
        m_tLastRequest = static_cast<int>(g_tNow);
      }
    } else if (IsRankingType(type)) {
      // A null result counts as success, and just then are the rows in m_rows shown and the
      // refresh clock restarted.
      if (ReadRankingReply(e->pData, size, &m_rows) == nullptr) {
        ShowVisibleRows();
        m_tLastRequest = static_cast<int>(g_tNow);
      }
    }
  }
  return CBasePageView::OnCommData(wParam, lParam);
}

void CReportPageView::TickTables(int now) {
  CBasePageView::TickTables(now);
  // Sorts without SORT_SERVER are not renewed here, and a hidden page waits until it is visible
  // again.
  if (!IsWindowVisible() || !(m_bySort & SORT_SERVER)) return;
  if (m_bySort & SORT_ALL_ROWS) {
    // The limit itself does not count as elapsed: a sort at second 100 is skipped at 110 and
    // repeated at 111. The ranking branch compares in the same way with its longer interval.
    if (now - m_tLastRequest <= ALL_ROWS_RESORT_SECONDS) return;
    SortRows();
    ShowVisibleRows();
  } else {
    if (now - m_tLastRequest <= RANKING_REFRESH_SECONDS) return;
    RequestRanking();
  }
  m_tLastRequest = now;
}

// ---- sorting ----

void CReportPageView::SortRows() { SortReportRows(m_rows.data(), Rows(), m_bySortField, m_bySort); }

void CReportPageView::OnUpdateCancelSort(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bySort != 0); }

void CReportPageView::OnSortCommand(UINT id) {
  if (m_pTable == nullptr) return;
  if (id == ID_SORT_CANCEL) {
    if (m_bySort == 0) return;
    m_pTable->m_bySortField = m_pTable->m_bySortDir = 0;
    SetParamByte(0, 0);
    SetParamByte(2, 0);
    // Sorting reorders m_rows in place and no copy of the first order is kept, so cancelling
    // clears the state and builds the list again from the page's definition.
    InitMembers();
    BuildRowList();
    RequestData();
    m_pTable->Remeasure(this);
    CRect client;
    GetLogicalClientRect(&client);
    m_pTable->MoveTo(&client, this);
    return;
  }
  // The earlier flags are needed at the end, to tell whether a request for the whole list was
  // already made.
  const BYTE before = m_bySort;
  const BYTE d = id == ID_SORT_DESCENDING ? SORT_DESCENDING : SORT_ASCENDING;
  // Tests the point where the menu was opened. For a header the result carries HIT_HEADER, and the
  // remaining bits are the column number.
  const int hit = m_pTable->HitTest(m_ptMenu.x, m_ptMenu.y, this, 0);
  if (hit & HIT_HEADER) {
    const BYTE f = m_pTable->GetColumnField(hit & ~HIT_HEADER);
    // Just the direction bit is compared, because m_bySort also carries class and progress flags.
    // The same field in the same direction changes nothing.
    if (m_bySortField != 0 && f == m_bySortField && (m_bySort & SORT_ASCENDING) == (d & SORT_ASCENDING)) return;
    m_bySortField = f;
    // Each case assigns m_bySort afresh, which also drops SORT_SENT and SORT_ALL_ROWS from the
    // previous sort, so RequestData will send a new request.
    switch (GetFieldSortClass(f)) {
      case FieldSortClass::kNotSortable: m_bySort = 0; break;
      case FieldSortClass::kLocal: m_bySort = d | SORT_LOCAL; break;
      case FieldSortClass::kServer: m_bySort = d | SORT_SERVER; break;
    }
  }
  // Ends here for a column that cannot be sorted. The marks are cleared, but unlike a cancel the
  // rows stay in their present order.
  if (m_bySort == 0) {
    m_pTable->m_bySortField = m_pTable->m_bySortDir = 0;
    m_bySortField = 0;
    SetParamByte(0, 0);
    SetParamByte(2, 0);
    return;
  }
  ApplySortMark();
  SetParamByte(0, m_bySort);
  SetParamByte(2, m_bySortField);
  m_pTable->Remeasure(this);
  m_nTopRow = 0;
  // A local sort does not wait for a reply, so the rows are ordered first and quotes are then
  // requested for those that end up visible.
  if (m_bySort & SORT_LOCAL) {
    SortRows();
    RequestData();
    return;
  }
  // A list of 25 rows is fetched whole; one of 26 is ranked by the server, provided there are keys
  // to name it. SORT_SERVER stays set beside the new flag, since TickTables tests it.
  if (Rows() < SMALL_LIST_ROWS || m_serverKeys.empty()) m_bySort |= SORT_ALL_ROWS;
  // Stored again because SORT_ALL_ROWS may have been added after the first store.
  SetParamByte(0, m_bySort);
  if (!(m_bySort & SORT_ALL_ROWS)) {
    RequestData();
    return;
  }
  SortRows();
  // Quotes for the whole list were already requested by the previous sort, so a new order needs no
  // new request. RequestData is skipped, so the sent mark and the clock are set by hand.
  if (before & SORT_ALL_ROWS) {
    ShowVisibleRows();
    m_bySort |= SORT_SENT;
    m_tLastRequest = static_cast<int>(g_tNow);
  } else {
    RequestData();
  }
}

void CReportPageView::OnBigOrderFields() {
  if (g_byDadanLevel >= kDadanLevels || m_pTable == nullptr) return;
  // Switching the fields off is possible for any list, switching them on needs at least one stock
  // row.
  if (BigOrderShown()) {
    SetParamByte(3, ParamByte(3) & static_cast<BYTE>(~FIELD_FLAG_BIG_ORDER));
  } else if (HasStockRows()) {
    SetParamByte(3, ParamByte(3) | FIELD_FLAG_BIG_ORDER);
  } else {
    return;
  }
  // Sent after the flag has changed, because the request takes its on or off state from
  // BigOrderShown.
  SendBigOrderRequest();
  m_pTable->m_byRefreshFlags = ParamByte(3);
  GiveRowsToTable();
  m_pTable->RebuildColumns(this, m_nVisRows);
  ShowVisibleRows();
}

void CReportPageView::OnCompositeFields() {
  // The page's bit and the id in the global list are flipped together, so that the next opening of
  // this block shows the same columns.
  SetParamByte(3, ParamByte(3) ^ FIELD_FLAG_COMPOSITE);
  auto it = std::find(g_compositeBlocks.begin(), g_compositeBlocks.end(), m_nBlockId);
  if (it == g_compositeBlocks.end()) g_compositeBlocks.push_back(m_nBlockId);
  else g_compositeBlocks.erase(it);
  g_bCompositeBlocksChanged = true;
  if (m_pTable == nullptr) return;
  // One row with a composite field is enough to rebuild the columns, so the work is done once and
  // the loop left. With none the table stays as it is, but the choice is still recorded.
  for (const ST_BlkItem& row : m_rows) {
    if (FindCompositeField(KeyOf(row)) == nullptr) continue;
    m_pTable->m_byRefreshFlags = ParamByte(3);
    GiveRowsToTable();
  m_pTable->RebuildColumns(this, m_nVisRows);
    ShowVisibleRows();
    return;
  }
}

void CReportPageView::GiveRowsToTable() {
  // Clearing first also empties the table's keys when the composite columns were switched off.
  // Needs an existing table, and must run before the columns are built.
  m_pTable->m_compositeRowKeys.clear();
  if (!(ParamByte(3) & FIELD_FLAG_COMPOSITE)) return;
  for (const ST_BlkItem& row : m_rows) m_pTable->m_compositeRowKeys.push_back(KeyOf(row));
}

LRESULT CReportPageView::OnBigOrderChanged(WPARAM, LPARAM) {
  // The request carries the big-order level, so a change of it is sent again, but only while those
  // columns are shown.
  if (BigOrderShown()) SendBigOrderRequest();
  return 0;
}

// Adds the top row to the table's selection: top 40 and selection 3 give row 43. The input line
// after the last row gives NULL. The pointer goes into m_rows and is invalid once that list is
// changed.
const ST_BlkItem* CReportPageView::SelectedRow() const {
  if (m_pTable == nullptr || m_pTable->m_nSelRow < 0) return nullptr;
  const int row = m_nTopRow + m_pTable->m_nSelRow;
  return row < Rows() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

void CReportPageView::OnSelectContract(UINT id) {
  const ST_BlkItem* row = SelectedRow();
  if (row == nullptr) return;
  (id == ID_SELECT_CONTRACT_A ? g_multiContracts.head.keyA : g_multiContracts.head.keyB) = KeyOf(*row);
}

// Without a selection keyA keeps its former contract. The dialog command is posted, so this
// handler returns before the frame acts on it.
void CReportPageView::OnCompositeFieldLink() {
  if (const ST_BlkItem* row = SelectedRow()) g_multiContracts.head.keyA = KeyOf(*row);
  if (CWnd* frame = PageMainFrame(this)) frame->PostMessage(UM_ACTION, ACT_COMPOSITE_DLG, 0);
}

const ST_MenuItemRec* CReportPageView::MenuItem() const {
  const int key = MenuItemId();
  // The flag bit is stripped before the lookup; an id of 0 means that no menu item defines the
  // page.
  return key != 0 ? FindMenuItemRec(static_cast<int>(static_cast<uint32_t>(key) & ~MENU_KEY_FLAG)) : nullptr;
}

int CReportPageView::MenuItemId() const {
  // A single-contract page keeps a real contract code in these bytes, so they must not be read as
  // an id there.
  if ((m_pageDesc.param & REPORT_KIND_MASK) == REPORT_KIND_CONTRACT) return 0;
  int32_t id;
  std::memcpy(&id, m_pageDesc.key.code, sizeof id);
  return id;
}

void CReportPageView::OnSelectListMenu(UINT id) {
  const ST_MenuItemRec* item = MenuItem();
  const bool options = id == ID_SELECT_OPTION_MENU;
  // The option command works just on the options page and the other one on the combinations page.
  if (item == nullptr || item->key != (options ? MENU_BLOCK_OPTIONS : MENU_BLOCK_COMBINATIONS)) return;
  unsigned exchange = 0;
  // The item's text must start with a hexadecimal exchange number: "31" followed by a blank reads
  // as 0x31 and selects the _DceOpt or _DceComb section. An exchange outside the table below
  // writes nothing.
  if (std::sscanf(item->text, "%x", &exchange) != 1) return;
  struct Section {
    unsigned exchange;
    const char* options;
    const char* combinations;
  };
  static const Section kSections[] = {
      {0x30, "_ShOpt", "_ShComb"}, {0x31, "_DceOpt", "_DceComb"}, {0x32, "_ZzOpt", "_ZzComb"},
      {0x33, "_IneOpt", "_IneComb"}, {0x35, "_CffexOpt", "_CffexComb"},
  };
  for (const Section& s : kSections) {
    if (s.exchange != exchange) continue;
    CString value;
    value.Format(options ? "L %s" : "M %s", static_cast<const char*>(item->text));
    WriteIniString(options ? s.options : s.combinations, options ? "Opt" : "Comb", value, g_strBlkAttrCfg);
    return;
  }
}

int CReportPageView::RelativeRowIndex() const {
  const ST_BlkItem* row = SelectedRow();
  // The row's index refers to the futures tables only for a futures market, and it is checked
  // against g_nQhCodes before it is used.
  if (row == nullptr || !IsQhMarket(row->market) || row->index < 0 || row->index >= g_nQhCodes) return -1;
  return (g_pQhContracts[row->index].varietyFlags & QH_VF_LISTED) ? row->index : -1;
}

BOOL CReportPageView::HasRelativeContracts() { return RelativeRowIndex() >= 0 ? TRUE : FALSE; }

// Hands the contract over through the code-input globals; they stay untouched when the row does
// not qualify.
BOOL CReportPageView::OpenRelativeContract(BYTE selector) {
  const int index = RelativeRowIndex();
  if (index < 0) return 0;
  g_nCodeInputMode = selector + 3;
  g_pSelectedCode = &g_pQhCodes[index];
  return 1;
}

// ---- keys ----

BOOL CReportPageView::OnReturn(int row) {
  const int n = Rows();
  // With no code picked, Enter prepares the row for the frame: the globals are filled and 0 is
  // returned so that the key goes on. With a pick, the code goes into the list instead.
  if (g_nCodeInputSel == -1) {
    g_pSelectedCode = nullptr;
    if (row < 0) row = 0;
    // Past the last row Enter opens the input line, unless the table reports one already there.
    if (row >= n) {
      if (m_pTable->CheckLastLine() != 1) m_pTable->AppendContractRow(this);
      return 1;
    }
    ST_ContractKey key = KeyOf(m_rows[static_cast<size_t>(row)]);
    const ST_CodeRec* rec = FindCodeRec(&key, true);
    if (rec == nullptr) return 0;
    g_pSelectedCode = rec;
    if (IsQhMarket(key.market)) {
      g_nCodeInputMode = 2;
      g_nCodeInputSel = key.index;
    } else {
      g_nCodeInputMode = 1;
    }
    return 0;
  }
  if (g_pSelectedCode == nullptr || row < 0 || row > n) return 0;
  // The pick goes into a block's row, the input line after the last row or an empty list; on a
  // list row of any other report the frame opens it.
  if (m_nRowsChanged == -1 && row < n) return 0;
  ST_BlkItem picked{};
  picked.market = g_pSelectedCode->market;
  std::memcpy(picked.code, g_pSelectedCode->code, sizeof picked.code);
  picked.index = static_cast<int16_t>(g_nCodeInputSel);
  // An empty list takes the pick directly as its first row, without the insert request and reply
  // used below.
  if (n == 0) {
    m_rows.assign(1, picked);
    m_nRowsChanged = 1;
    if (g_reportHooks.resetCodeInput != nullptr) g_reportHooks.resetCodeInput();
    RequestData();
    return 1;
  }
  const uint16_t type = row == n ? REQ_INSERT_APPEND : REQ_INSERT_REPLACE;
  int16_t code = ROW_CODE_APPEND;
  // A row code that would name a row of another family is never sent.
  if (type == REQ_INSERT_REPLACE && !RowCodeOf(m_rows[static_cast<size_t>(row)], g_nZqHqSh, &code)) {
    if (g_reportHooks.resetCodeInput != nullptr) g_reportHooks.resetCodeInput();
    return 1;
  }
  // The list is not changed yet. The pick and its row wait here until OnInsertReply confirms them.
  m_pendingKey = picked;
  m_nPendingRow = static_cast<int16_t>(row);
  m_nPendingType = static_cast<int16_t>(type);
  std::vector<uint8_t> request = BuildInsertRequest(type, code, m_pTable->m_nSelRow, picked);
  Send(request, false);
  if (g_reportHooks.resetCodeInput != nullptr) g_reportHooks.resetCodeInput();
  return 1;
}

BOOL CReportPageView::PreTranslateKey(UINT vk, UINT repeat, UINT flags) {
  if (m_pTable == nullptr) return CBasePageView::PreTranslateKey(vk, repeat, flags);
  // The table sees the key first. A positive result ends the handling; zero or a negative value
  // goes on, and VK_DOWN also reads the negative value.
  const int tableResult = m_pTable->OnKeyDown(static_cast<int>(vk), static_cast<int>(repeat), static_cast<int>(flags), this);
  if (tableResult > 0) return tableResult;
  // At least one line, because VK_PRIOR divides by it. An empty list responds just to Enter, which
  // can add its first row.
  const int n = Rows(), v = std::max(1, m_nVisRows);
  if (n == 0 && vk != VK_RETURN) return 0;
  const int steps = repeat == 0 ? 1 : static_cast<int>(repeat);
  const int row = m_nTopRow + m_pTable->m_nSelRow;
  switch (vk) {
    case VK_RETURN:
      // Enter acts on the row shown selected; without one the top row becomes it.
      if (m_pTable->m_nSelRow < 0 && n > 0) {
        m_pTable->SelectCellAt(0, 0, this);
        return OnReturn(m_nTopRow);
      }
      return OnReturn(row);
    case VK_PRIOR:
      // Page up at the top wraps to the start of the last page. With 50 rows and 20 lines that is
      // 20 * (49 / 20) = 40; with exactly 40 rows the n - 1 gives 20, a full page rather than an
      // empty one.
      m_nTopRow = m_nTopRow == 0 ? v * ((n - 1) / v) : std::max(0, m_nTopRow - v);
      RequestData();
      return 1;
    case VK_NEXT:
      m_nTopRow += v;
      // Wraps once the new top is past the last row, also when the page size divides the rows.
      if (m_nTopRow >= n) m_nTopRow = 0;
      RequestData();
      return 1;
    case VK_LEFT:
      m_pTable->ScrollColumnsLeft(this);
      return 1;
    case VK_RIGHT:
      m_pTable->ScrollColumnsRight(this);
      return 1;
    case VK_UP:
      if (m_nTopRow == 0) return 1;
      m_nTopRow -= steps;
      // A step cut off at the top leaves the direction unset, so RequestRows asks for the plain
      // window without look-ahead. VK_DOWN does the same at the end of the list.
      if (m_nTopRow < 0) m_nTopRow = 0;
      else m_byScrollDir = 1;
      RequestData();
      return 1;
    case VK_DOWN:
      // A negative result is measured from the top row: top 40 and -20 in a list of 60 reach the
      // end, so the input line opens. Otherwise the key ends here without scrolling.
      if (tableResult < 0) {
        if (m_nTopRow - tableResult == n) m_pTable->AppendContractRow(this);
        return 1;
      }
      if (m_nTopRow >= n) return 1;
      if (m_nTopRow + steps >= n) {
        m_nTopRow = n - 1;
      } else {
        m_nTopRow += steps;
        m_byScrollDir = 2;
      }
      RequestData();
      return 1;
    case VK_DELETE:
      // Rows can be deleted just from an editable list. RequestData then recounts the window and
      // moves the top back if the list has become too short.
      if (m_pTable->m_nSelRow >= 0 && row < n && m_nRowsChanged != -1) {
        m_rows.erase(m_rows.begin() + row);
        m_nRowsChanged = 1;
        RequestData();
      }
      return 1;
    case VK_F1:
    case VK_F2: {
      // Returning 0 after setting the globals passes the key on, so that the chosen code can be
      // acted on outside this view. Futures rows are left out.
      if (m_pTable->m_nSelRow < 0 || row >= n || IsQhMarket(m_rows[static_cast<size_t>(row)].market)) return 0;
      ST_ContractKey key = KeyOf(m_rows[static_cast<size_t>(row)]);
      g_pSelectedCode = FindCodeRec(&key, true);
      g_nCodeInputMode = 4;
      return 0;
    }
    case VK_F10:
      if (m_pTable->m_nSelRow >= 0 && row < n && !IsQhMarket(m_rows[static_cast<size_t>(row)].market) &&
          g_reportHooks.openCompanyInfo != nullptr) {
        g_reportHooks.openCompanyInfo(KeyOf(m_rows[static_cast<size_t>(row)]), this);
      }
      return 1;
    default: return 0;
  }
}

// ---- insertion and row moves ----

void CReportPageView::OnInsertReply(const uint8_t* packet, size_t size) {
  const bool append = m_nPendingType == REQ_INSERT_APPEND;
  // The row count is taken before anything is added, so for an append it is also the new row's
  // position.
  const int n = Rows(), row = m_nPendingRow;
  // The list may have shrunk since the request: a replaced row must still be there.
  if (m_pTable == nullptr || (!append && (row < 0 || row >= n))) return;
  // An append is checked against the new contract, a replacement against the contract still
  // standing in that row. A reply that does not match leaves the insertion pending.
  const ST_BlkItem& target = append ? m_pendingKey : m_rows[static_cast<size_t>(row)];
  if (!InsertReplyMatches(packet, size, append, target, g_nZqHqSh)) return;
  ST_ContractKey key = KeyOf(m_pendingKey);
  if (append) {
    // The table counts from the top row: appending to 50 rows with top 40 fills table row 10.
    m_pTable->SetRowContract(&key, n - m_nTopRow, this, 0);
    m_rows.push_back(m_pendingKey);
  } else {
    m_pTable->SetRowContract(&key, row - m_nTopRow, this, 0);
    m_rows[static_cast<size_t>(row)] = m_pendingKey;
  }
  m_nPendingType = 0;
  // Just an unchanged block becomes changed. A -1 stays, so an inserted row does not make another
  // kind of report savable.
  if (m_nRowsChanged == 0) m_nRowsChanged = 1;
}

void CReportPageView::MoveRow(int from, int to) {
  const int n = Rows();
  // Both positions count from the top row, and a drop below the end lands on the last row.
  from += m_nTopRow;
  to = std::min(to + m_nTopRow, n - 1);
  if (from < 0 || from >= n || to < 0 || from == to) return;
  ST_BlkItem moved = m_rows[static_cast<size_t>(from)];
  // After the erase, the target is the row's final position: moving 0 to 2 in A B C D gives B C A
  // D.
  m_rows.erase(m_rows.begin() + from);
  m_rows.insert(m_rows.begin() + to, moved);
  // Set just from 0, so an earlier change of the contents, marked 1, is not turned into a mere
  // reordering.
  if (m_nRowsChanged == 0) m_nRowsChanged = 2;
  ShowVisibleRows();
}

const ST_ContractKey* CReportPageView::GetCurrentContract() {
  if (m_pTable == nullptr || m_pTable->m_nSelRow < 0) return nullptr;
  const int row = m_nTopRow + m_pTable->m_nSelRow;
  if (row >= Rows()) return nullptr;
  // The returned pointer refers to this member, so the next call overwrites the key.
  m_current = KeyOf(m_rows[static_cast<size_t>(row)]);
  return &m_current;
}

// ---- the pane history ----

void CReportPageView::TakeRowList(ST_ListRows* out) {
  // Hands the list over without copying and leaves this page with no rows; clear gives the
  // moved-from vector a defined state.
  out->rows = std::move(m_rows);
  m_rows.clear();
  out->sortByte = m_bySort;
  out->secondList.clear();
}

void CReportPageView::GiveRows(std::vector<ST_BlkItem>&& rows) { m_rows = std::move(rows); }

void CReportPageView::GiveSortByte(uint8_t sort) {
  if (sort == 255) return;
  // The rows came back in their sorted order; only a later refresh asks again.
  m_bySort = static_cast<BYTE>(sort | SORT_SENT);
  ApplySortMark();
}

int CReportPageView::GetSelectedRow() const { return m_pTable != nullptr ? m_pTable->m_nSelRow : -1; }

void CReportPageView::SetSelectedRow(int row) {
  if (m_pTable != nullptr) m_pTable->SelectCellAt(0, row, this);
}

int CReportPageView::GetTableRowCount() const { return m_pTable != nullptr ? m_pTable->m_nRowsUsed : 0; }

// ---- blocks ----

void CReportPageView::ReloadRows() {
  m_rows.clear();
  m_serverKeys.clear();
  BuildRowList();
  m_nTopRow = 0;
  // BuildRowList returns definition order, so a local sort has to be applied again before the rows
  // are shown.
  if (m_bySort & SORT_LOCAL) SortRows();
  if (m_pTable == nullptr) return;
  RequestData();
  m_pTable->Remeasure(this);
  Invalidate(FALSE);
}

bool CReportPageView::TakeBlockForName(const CString& name) {
  // An id of 0 means that none is free; the page and the settings are then left as they were.
  const int id = TakeNewBlockId();
  if (id == 0) {
    AfxMessageBox(kNoFreeBlockId);
    return false;
  }
  CString value;
  value.Format("%d", id);
  WriteIniString(kUserBlockSection, name, value, g_strBlkAttrCfg);
  // From here on the page is the new block. WriteBlock derives its path from this id, so it must
  // run after this method.
  m_nBlockId = id;
  m_strBlockName = name;
  m_bUserBlock = 1;
  if (g_reportHooks.rebuildBlockMenu != nullptr) g_reportHooks.rebuildBlockMenu();
  m_strTitle = name;
  UpdateFrameTitle();
  return true;
}

void CReportPageView::WriteBlock() {
  const CString path = BlockFilePath(m_nBlockId);
  switch (WriteBlockFileMerged(m_rows.data(), Rows(), path)) {
    // Just a completed write marks the rows as unchanged. After a damaged file or a failure the
    // mark stays, and saving can be tried again.
    case BlockWriteResult::kWritten: m_nRowsChanged = 0; break;
    case BlockWriteResult::kDamaged: AfxMessageBox(BlockFileDamagedText(path)); break;
    // errno is read while the message is being built, before the message box can change it.
    case BlockWriteResult::kFailed: AfxMessageBox(WriteFailureText(static_cast<LPCSTR>(path), errno).c_str()); break;
    case BlockWriteResult::kUnchanged: break;
  }
}

void CReportPageView::SaveBlock() {
  if ((m_nRowsChanged != 1 && m_nRowsChanged != 2) || m_rows.empty()) return;
  if ((m_pageDesc.param & REPORT_KIND_MASK) == REPORT_KIND_CONTRACT) {
    CBlockNameDlg dlg(m_strBlockName, this);
    if (dlg.DoModal() != IDOK) return;
    // A new id is taken for a new name or for a page that has no block yet; saving again under the
    // same name writes to the same block.
    if ((dlg.m_strName != m_strBlockName || m_nBlockId == 0) && !TakeBlockForName(dlg.m_strName)) return;
  } else if (!m_bUserBlock || MenuItem() == nullptr) {
    return;
  }
  WriteBlock();
}

void CReportPageView::OnBlockSaveAs() {
  if (m_nRowsChanged == -1 || m_rows.empty()) return;
  CBlockNameDlg dlg(m_strBlockName, this);
  // The same name is ignored here, since writing to the current block is the task of the plain
  // save command.
  if (dlg.DoModal() != IDOK || dlg.m_strName == m_strBlockName) return;
  if (TakeBlockForName(dlg.m_strName)) WriteBlock();
}

void CReportPageView::OnAddToBlock(UINT id) {
  if (const ST_BlkItem* row = SelectedRow()) AddRowToBlockCommand(id, row);
}

// Follows the first test of SaveBlock: 1 and 2 enable the command, 0 has nothing to save.
void CReportPageView::OnUpdateBlockSave(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nRowsChanged > 0); }

// A 0 is enough here, because an unchanged block can still be copied under another name.
void CReportPageView::OnUpdateBlockSaveAs(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nRowsChanged >= 0); }

// ---- column sets ----

inline constexpr char kBigOrderHeaderLocked[] = "用户不能改变大单抬头!";
inline constexpr char kSystemHeaderLocked[] = "用户不能修改系统抬头,请另存抬头。";

bool CReportPageView::HeaderLocked() {
  // The whole flag byte is tested, so composite columns lock the header as well. The message is
  // shown here, and callers just return.
  if (m_pTable == nullptr || m_pTable->m_byRefreshFlags == 0) return false;
  AfxMessageBox(kBigOrderHeaderLocked);
  return true;
}

int CReportPageView::SetTitleSet(int16_t index) {
  // A -1 passes and forgets the remembered set; other indexes must name an existing one.
  if (index < -1 || index >= g_titleSetNames.GetSize()) return -1;
  if (HeaderLocked()) return -1;
  const int id = MenuItemId();
  if (id == 0) return -1;
  // Changes just the descriptor and the stored setting. The visible table follows when
  // ApplyTitleSet is called.
  m_pageDesc.sidePanel = index;
  SetBlkTitle(id, index, g_strBlkAttrCfg);
  return 0;
}

void CReportPageView::ApplyTitleSet(int16_t index) {
  if (m_pTable == nullptr) return;
  // The set must be chosen before the columns are rebuilt from it. The rows are then shown again,
  // and the table is measured and placed for its new widths.
  m_pTable->m_nTitleSet = index;
  m_pageDesc.sidePanel = index;
  m_pTable->RebuildColumns(this, m_nVisRows);
  ShowVisibleRows();
  m_pTable->Remeasure(this);
  CRect client;
  GetLogicalClientRect(&client);
  m_pTable->MoveTo(&client, this);
  Invalidate(FALSE);
}

void CReportPageView::SaveHeader() {
  if (m_pTable == nullptr || HeaderLocked()) return;
  const int set = m_pTable->m_nTitleSet;
  // The first SYSTEM_TITLE_SETS sets are fixed for the user and lead to a message; the later ones
  // are overwritten in place.
  if (set >= SYSTEM_TITLE_SETS) m_pTable->SaveHeaderSet(set, nullptr, TRUE);
  else if (g_reportHooks.showSysMessage != nullptr) g_reportHooks.showSysMessage(kSystemHeaderLocked);
}

void CReportPageView::SaveHeaderAs() {
  if (m_pTable == nullptr || HeaderLocked()) return;
  CTitleSaveAsDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;
  const int added = m_pTable->SaveHeaderSet(0, dlg.m_strName, FALSE);
  // A negative index means that nothing was added. Otherwise the new set is remembered for the
  // page's menu item.
  if (added >= 0) SetTitleSet(static_cast<int16_t>(added));
}

void CReportPageView::EditHeader() {
  if (m_pTable == nullptr || HeaderLocked()) return;
  CTitleSetDlg dlg(m_pTable->m_nTitleSet, this);
  if (dlg.DoModal() != IDOK || dlg.m_nResult < 0) return;
  const auto chosen = static_cast<int16_t>(dlg.m_nResult);
  // When the choice is refused, the table keeps its present columns.
  if (SetTitleSet(chosen) != 0) return;
  // A value other than -1 means that a default set was worked out for this page, and it then
  // follows the user's choice.
  if (m_nDefaultTitleSet != -1) m_nDefaultTitleSet = chosen;
  ApplyTitleSet(chosen);
}

void CReportPageView::OnRestoreDefaultTitle() {
  if (m_pTable == nullptr) return;
  m_nDefaultTitleSet = GetDefaultTitleSet();
  // The order matters: SetTitleSet stores -1 as the remembered choice and in the descriptor, then
  // ApplyTitleSet puts the set worked out from the present rows into the descriptor and the table.
  SetTitleSet(-1);
  ApplyTitleSet(m_nDefaultTitleSet);
}
