/*
 * Shows one kind of trading record at a time (funds, positions, orders, trades, triggers, parked
 * or arbitrage orders) in a grid and turns clicks, keys and menu commands on a row into trading
 * actions. BuildColumns fits the grid to the kind, then Refresh formats records from the trade
 * bar's arrays through one shared row buffer. A row carries its record's array index as its key,
 * so an action first passes VerifiedRecord, which checks that the key still fits what the row
 * displays. Records are copied under the bar's mutexes and looked up again after a prompt, because
 * the arrays can change while a dialog is open. A second small dialog wraps a report list, filled
 * directly or through a cell callback, and serves the group summary.
 */
#include "trade/ui/dlg_order_list.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <map>
#include <utility>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/futures_varieties.h"
#include "core/grid_layouts.h"
#include "core/messages.h"
#include "core/sys_control.h"
#include "platform/afx/clock.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_map.h"
#include "platform/ui/window_macros.h"
#include "res/order_ids.h"
#include "res/trade_bar_ids.h"
#include "trade/ui/dlg_confirm.h"
#include "trade/ui/list_columns.h"
#include "trade/ui/option_commands.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

namespace {

// Used twice: as the gap under which an unforced Refresh is dropped in performance mode, and as
// the quiet time OnTimerTick waits for before it catches up.
constexpr uint32_t kThrottleMs = 200;
constexpr uint32_t kMinusTwiceMs = 3000;
constexpr int kOptionCancelConfirm = 2;
constexpr int kOptionParkedConfirm = 3;
constexpr int kOptionListFont = 21;
constexpr int kOptionPerformance = 18;
constexpr UINT kBeepHz = 330;
constexpr UINT kBeepMs = 100;

// An option number outside the configuration table reads as switched off, so callers need no range
// check of their own.
bool Option(int n) { return n >= 0 && n < TA_BASE_CFG_SIZE && g_abTaBaseCfg[n] != 0; }

// A letter other than R or C falls through to the plain base format, which draws left aligned.
UINT AlignFormat(char align) {
  const UINT base = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  return align == 'R' ? base | DT_RIGHT : align == 'C' ? base | DT_CENTER : base;
}

// The market codes run from '0' (0x30) to '?' (0x3F), sixteen values; a key outside them is not
// looked up in the futures tables.
bool IsFuturesKey(const ST_ContractKey& key) { return key.market >= '0' && key.market <= '?'; }

// A record's contract still names the code record it was made for.
bool KeyStillListed(const ST_ContractKey& key) {
  // The range check must come before the memcmp, since the index addresses the table. The first 7
  // bytes of the code record are compared with the key, so a key whose index now points at a
  // different contract fails and its row is left out.
  if (!IsFuturesKey(key) || g_pQhCodes == nullptr || key.index < 0 || key.index >= g_nQhCodes) return false;
  return std::memcmp(&g_pQhCodes[key.index], &key, 7) == 0;
}

// Gives 0 decimals when the contract table is not loaded or the index is out of range, so prices
// are then treated as whole numbers.
int DecimalsOf(const ST_ContractKey& key) {
  if (g_pQhContracts == nullptr || key.index < 0 || key.index >= g_nQhCodes) return 0;
  return g_pQhContracts[key.index].decimals;
}

// Record fields may fill their whole width without a terminating zero; strnlen stops at the
// field's size, where a plain string conversion would read on into the next field.
CString Text(const char* bytes, size_t size) { return CString(bytes, static_cast<int>(strnlen(bytes, size))); }

}  // namespace

// The whole ID range lands in OnCommandRange. A new list command has to have an ID between the two
// ends, or it will not reach that handler.
BEGIN_MESSAGE_MAP(CDlgOrderList, CDialog)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(UM_ACTION, OnAction)
ON_COMMAND_RANGE(ID_LIST_CANCEL, ID_LIST_GROUP_SUMMARY, OnCommandRange)
END_MESSAGE_MAP()

CDlgOrderList::CDlgOrderList(CTradeBar* bar, int kind, CWnd* parent)
    : CDialog(IDD_ORDER_LIST, parent), m_pBar(bar), m_nKind(kind == 4 ? 1 : kind) {}

// The layout is saved while the arrays bound to the grid still exist. The summary dialog is owned
// by this object, and its window is destroyed before the object behind it is deleted.
CDlgOrderList::~CDlgOrderList() {
  StoreLayout();
  if (m_pSummary != nullptr) {
    if (m_pSummary->GetSafeHwnd() != 0) m_pSummary->DestroyWindow();
    delete m_pSummary;
  }
}

BOOL CDlgOrderList::CreateList() { return Create(IDD_ORDER_LIST, m_pParentWnd); }

BOOL CDlgOrderList::OnInitDialog() {
  CDialog::OnInitDialog();
  BuildColumns();
  return TRUE;
}

// Kind 4 has no layout slot because it is shown as kind 1, so the kinds above it move down by one:
// 5, 6 and 7 use slots 4, 5 and 6.
int CDlgOrderList::LayoutSlot() const { return m_nKind < 4 ? m_nKind : m_nKind - 1; }

// Works from m_nBuiltKind, not m_nKind, because SetKind has already changed m_nKind by the time
// BuildColumns calls this. Switching from kind 5 to kind 2 thus saves the user's columns to slot
// 4, where they belong. Nothing is copied unless the grid's layout was modified.
void CDlgOrderList::StoreLayout() {
  if (!m_bLayoutModified || m_nBuiltKind < 0) return;
  const int slot = m_nBuiltKind < 4 ? m_nBuiltKind : m_nBuiltKind - 1;
  if (slot < 0 || slot >= GRID_LAYOUT_SLOTS) return;
  g_gridLayoutOrder[slot].assign(m_layoutOrder.GetData(), m_layoutOrder.GetData() + m_layoutOrder.GetSize());
  g_gridLayoutWidths[slot].assign(m_layoutWidths.GetData(), m_layoutWidths.GetData() + m_layoutWidths.GetSize());
  g_gridLayoutModified[slot] = 1;
  m_bLayoutModified = 0;
}

// Runs at creation and again at each change of kind. The old layout has to be stored first,
// because the order and width arrays are emptied and refilled further down for the new kind.
void CDlgOrderList::BuildColumns() {
  StoreLayout();
  // The grid window is made once and reused for later kinds. It takes the place and the control ID
  // of the template's placeholder, which is destroyed before the grid is created so that two
  // children do not share the ID.
  if (m_grid.GetSafeHwnd() == 0) {
    CRect r;
    if (CWnd* placeholder = GetDlgItem(IDC_LIST_GRID)) {
      placeholder->GetWindowRect(&r);
      ScreenToClient(&r);
      placeholder->DestroyWindow();
    }
    m_grid.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, r, this, IDC_LIST_GRID);
    m_grid.SetOwner(this);
    m_grid.SetUserData(m_pBar);
    m_grid.m_bSortOnClick = TRUE;
    m_grid.m_byScrollStyle = 0;
    m_grid.m_nHighlightFromCol = 0;
    m_grid.m_byDisplayMode = GDM_COLORCODE;
    m_grid.SetGridLines(3);
    const uint8_t font = g_abTaBaseCfg[kOptionListFont];
    if (CFont* f = GetSchemeFont(font == 1 ? 26 : font == 2 ? 8 : 22)) {
      // The scheme font is copied by its description, so the grid holds a font of its own. The old
      // font object must be deleted first, because a font can only be created into an empty CFont.
      m_grid.m_font.DeleteObject();
      m_grid.m_font.CreateFontIndirect(&f->m_logFont);
    }
    m_grid.FitRowHeightToFont(10);
  }
  int count = 0;
  const ST_ListColumn* cols = ListColumns(m_nKind, &count);
  m_grid.SetRowCount(0);
  // The columns of the kind shown before go with their kinds of cell: a coloured one would read
  // the first byte of a plain text as its colour.
  m_grid.SetColumnCount(0);
  m_grid.SetColumnCount(count);
  m_grid.SetRowCount(1);
  m_grid.SetFixedRowCount(1);
  // One row's worth of cells, LIST_CELL_BYTES for each column. Refresh formats one record after
  // another into this buffer, so its size must follow the column count.
  m_block.assign(static_cast<size_t>(count) * LIST_CELL_BYTES, 0);
  for (int c = 0; c < count; ++c) {
    const char* header = cols[c].header;
    // The positions' today column names the closable hands for the gateway of broker type 34.
    if (m_nKind == 1 && c == 3 && m_pBar->AccountCount() > 0 && m_pBar->m_arrAccount[0].brokerType == 34) header = "今可用";
    m_grid.SetColumnAttr(c, AlignFormat(cols[c].align), cols[c].type, header);
    m_grid.SetColumnWidth(c, cols[c].width, FALSE);
  }
  // Column roles are cleared first so that none is left over from the previous kind. A role still
  // at -1 means the kind has no such column; AccountTextCol then yields -1 and the account text is
  // taken as empty.
  m_nAccountCol = m_nContractCol = m_nOrderNoCol = m_nBatchCol = m_nOrderStopCol = -1;
  m_nWeightCol = m_nPositionStopCol = m_nFloatProfitCol = m_nFirstValueCol = m_nPositionAccountCol = -1;
  switch (m_nKind) {
    case 0: m_nAccountCol = 0; m_nWeightCol = 15; m_nFundsCols = count; break;
    case 1: m_nContractCol = 0; m_nFloatProfitCol = 6; m_nFirstValueCol = 12; m_nPositionAccountCol = 16;
            m_nPositionStopCol = 19; m_nPositionCols = count; break;
    case 2: m_nOrderNoCol = 0; m_nBatchCol = 9; m_nOrderStopCol = 11; m_nAccountCol = 18; m_nOrderCols = count; break;
    case 3: m_nOrderNoCol = 7; m_nAccountCol = 9; break;
    case 5: m_nAccountCol = 15; break;
    case 6: m_nAccountCol = 11; break;
    case 7: m_nAccountCol = 16; break;
    default: break;
  }
  // The saved order and widths are loaded before the grid is given pointers to them, and the
  // modified flag is cleared so that merely loading a layout does not count as a change by the
  // user.
  const int slot = LayoutSlot();
  m_layoutOrder.RemoveAll();
  m_layoutWidths.RemoveAll();
  if (slot >= 0 && slot < GRID_LAYOUT_SLOTS) {
    for (uint32_t v : g_gridLayoutOrder[slot]) m_layoutOrder.Add(v);
    for (uint32_t v : g_gridLayoutWidths[slot]) m_layoutWidths.Add(v);
  }
  m_bLayoutModified = 0;
  m_grid.BindColumnLayout(&m_bLayoutModified, &m_layoutOrder, &m_layoutWidths);
  // Must be set before Refresh, which returns at once while the built kind and the wanted kind
  // differ.
  m_nBuiltKind = m_nKind;
  Refresh(TRUE);
}

// Before the window exists only the kind is recorded; OnInitDialog then builds the columns for it.
void CDlgOrderList::SetKind(int kind) {
  if (kind == 4) kind = 1;
  m_nKind = kind;
  if (GetSafeHwnd() != 0) BuildColumns();
}

// Catches up on refreshes that performance mode dropped. With the last forced time at 1000 and
// requests at 1500 and 1600, a tick at 1750 does nothing, as only 150 ms have passed; a tick at
// 1850 refreshes and sets both times to 1850, so the next tick finds no difference. The signed
// test rejects a request time older than the forced one, whose unsigned difference would look
// huge.
void CDlgOrderList::OnTimerTick() {
  const uint32_t now = GetTickCount();
  if (m_tLastRequest - m_tLastForced > kThrottleMs && now - m_tLastRequest > kThrottleMs &&
      static_cast<int32_t>(m_tLastRequest - m_tLastForced) > 0) {
    m_tLastRequest = m_tLastForced = now;
    Refresh(TRUE);
  }
}

// Rewrites the grid from the bar's arrays. Existing rows are overwritten in place and the surplus
// is cut at the end, so the grid is not emptied first.
void CDlgOrderList::Refresh(BOOL forced) {
  // Guards against drawing records of one kind into columns laid out for another.
  if (m_grid.GetSafeHwnd() == 0 || m_nBuiltKind != m_nKind) return;
  if (!forced && Option(kOptionPerformance)) {
    const uint32_t now = GetTickCount();
    // The gap is measured from the previous request, not from the previous redraw. A stream of
    // requests less than 200 ms apart is therefore dropped until it pauses, and OnTimerTick then
    // does the pending refresh. Unsigned subtraction keeps the gap right when the tick counter
    // wraps.
    const uint32_t last = m_tLastRequest;
    m_tLastRequest = now;
    if (now - last < kThrottleMs) return;
  }
  CTradeBar& bar = *m_pBar;
  const int cols = m_grid.GetColumnCount();
  char* block = m_block.data();
  int row = 1;
  const ST_TradeAccount* accounts = bar.m_arrAccount.GetData();
  const int accountCount = bar.m_arrAccount.GetSize();
  // Finds the account by slot and id together. A null account tells the caller to skip the record;
  // a broker number beyond the name table gives a null name but keeps the row.
  auto accountOf = [&](uint16_t slot, uint16_t id) -> ST_ListAccount {
    ST_AccountKey key{slot, id};
    const int a = FindAccountIndex(accounts, accountCount, key);
    if (a < 0) return {nullptr, nullptr};
    const ST_TradeAccount& t = accounts[a];
    return {&t, t.broker < g_astrBrokerName.GetSize() ? static_cast<const char*>(g_astrBrokerName[t.broker]) : nullptr};
  };
  // Overwrites a row while one is left and appends after that. With a header and 5 rows in the
  // grid and 3 records to show, rows 1 to 3 are rewritten, row ends at 4, and the row count is
  // later cut to 4.
  auto put = [&](uint32_t key) {
    if (row < m_grid.GetRowCount()) m_grid.SetRowFromBlock(row, key, block, 0, 0);
    else m_grid.InsertRowFromBlock(-1, key, block, 0, 0);
    ++row;
  };
  // The buffer is shared by all rows, so it is zeroed before each record; text of the previous
  // record would otherwise remain in cells a formatter leaves alone.
  auto clear = [&] { std::memset(block, 0, static_cast<size_t>(cols) * LIST_CELL_BYTES); };
  switch (m_nKind) {
    case 0:
      for (int i = 0; i < accountCount; ++i) {
        clear();
        const ST_TradeAccount& t = accounts[i];
        FormatFundsRow(block, {&t, t.broker < g_astrBrokerName.GetSize() ? static_cast<const char*>(g_astrBrokerName[t.broker]) : nullptr});
        put(static_cast<uint32_t>(i));
      }
      break;
    case 1: {
      // The order mutex is taken further down while this one is held. Code that needs both must
      // keep to position first, then order, or the two threads can deadlock.
      CSingleLock lock(&bar.m_mutexPosition, TRUE);
      const int n = bar.m_arrPosition.GetSize();
      for (int i = 0; i < n; ++i) {
        ST_CcPosition& p = bar.m_arrPosition[i];
        const ST_ListAccount a = accountOf(p.slot, p.accountId);
        if (a.account == nullptr || !KeyStillListed(p.key)) continue;
        const int decimals = DecimalsOf(p.key);
        const int32_t divisor = GetPriceDivisor(decimals);
        double last = 0;
        // Quotes hold the price as a whole number. With no last price yet, the contract's base
        // price stands in, and the result is then scaled by the divisor for the contract's
        // decimals.
        if (g_pQhHq != nullptr) last = g_pQhHq[p.key.index].Word(HQ_WORD_LAST);
        if (last == 0) last = g_pQhCodes[p.key.index].priceBase;
        last /= divisor;
        // One position record can give two rows, one for the long and one for the short quantity;
        // a side without a quantity gives none.
        for (int side = 0; side < 2; ++side) {
          if ((side == 0 ? +p.longQty : +p.shortQty) <= 0) continue;
          // The linked trigger holds only while it is a protective order of this contract and side.
          const int16_t link = side == 0 ? +p.longTrigger : +p.shortTrigger;
          const ST_CfTrigger* trigger = nullptr;
          // Links count from 1 and 0 means none, so link 5 refers to m_arrTrigger[4]. A link that
          // no longer fits is set back to 0 in the record itself, which is why the position is not
          // taken as const.
          if (link > 0) {
            CSingleLock orders(&bar.m_mutexOrder, TRUE);
            const int t = link - 1;
            if (t < bar.m_arrTrigger.GetSize() && bar.m_arrTrigger[t].mode == TRIG_MODE_POSITION_EXIT &&
                std::memcmp(&bar.m_arrTrigger[t].order.key, &p.key, 7) == 0 &&
                (bar.m_arrTrigger[t].order.flags & WT_SELL) == (side == 0 ? 0 : WT_SELL))
              trigger = &bar.m_arrTrigger[t];
            else if (side == 0)
              p.longTrigger = 0;
            else
              p.shortTrigger = 0;
          }
          clear();
          FormatPositionRow(block, p, side, a, last, decimals, trigger,
                            accountCount > 0 && accounts[0].brokerType == 34);
          // The key packs the array index and the side: position 3 gives 6 for long and 7 for
          // short. Readers undo it with key / 2 and key % 2.
          put(static_cast<uint32_t>(i * 2 + side));
        }
      }
      break;
    }
    case 2: {
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      // In keypad mode the user's own filter is ignored: picking an order to cancel forces filter
      // 1, and otherwise filter 0 applies.
      const int filter = bar.m_bKeypadMode ? (g_bCancelPick ? 1 : 0) : g_nOrderFilter;
      // Walking backwards puts the records added last at the top, while the key remains the true
      // array index.
      for (int i = bar.m_arrOrder.GetSize() - 1; i >= 0; --i) {
        ST_WtOrder& o = bar.m_arrOrder[i];
        // A held cancel has nothing left to act on once the order has reached a final status, so
        // the mark is dropped here, before the filter looks at the order.
        if (o.cancelStatus == WT_CANCEL_HELD && IsFinalWtStatus(o.status)) o.cancelStatus = 0;
        if (!PassesOrderFilter(o, filter) || !KeyStillListed(o.key)) continue;
        const ST_ListAccount a = accountOf(o.slot, o.accountId);
        if (a.account == nullptr) continue;
        clear();
        FormatOrderRow(block, o, a);
        put(static_cast<uint32_t>(i));
      }
      break;
    }
    case 3: {
      CSingleLock lock(&bar.m_mutexTrade, TRUE);
      for (int i = bar.m_arrTrade.GetSize() - 1; i >= 0; --i) {
        const ST_CjTrade& t = bar.m_arrTrade[i];
        if (!KeyStillListed(t.key)) continue;
        const ST_ListAccount a = accountOf(t.slot, t.accountId);
        if (a.account == nullptr) continue;
        clear();
        FormatTradeRow(block, t, DecimalsOf(t.key), a);
        put(static_cast<uint32_t>(i));
      }
      break;
    }
    case 5: {
      // Triggers, parked orders and arbitrage orders are guarded by the order mutex too; they have
      // no mutex of their own.
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      for (int i = bar.m_arrTrigger.GetSize() - 1; i >= 0; --i) {
        const ST_CfTrigger& t = bar.m_arrTrigger[i];
        if (!KeyStillListed(t.order.key)) continue;
        const ST_ListAccount a = accountOf(t.order.slot, t.order.accountId);
        if (a.account == nullptr) continue;
        clear();
        FormatTriggerRow(block, t, i, a);
        put(static_cast<uint32_t>(i));
      }
      break;
    }
    case 6: {
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      // Parked orders are listed even when their contract is no longer in the code table; only a
      // missing account hides them.
      for (int i = bar.m_arrParked.GetSize() - 1; i >= 0; --i) {
        const ST_WtOrder& o = bar.m_arrParked[i];
        const ST_ListAccount a = accountOf(o.slot, o.accountId);
        if (a.account == nullptr) continue;
        clear();
        FormatParkedRow(block, o, a);
        put(static_cast<uint32_t>(i));
      }
      break;
    }
    case 7: {
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      for (int i = bar.m_arrArbitrage.GetSize() - 1; i >= 0; --i) {
        const ST_TaoliOrder& o = bar.m_arrArbitrage[i];
        const ST_ListAccount a = accountOf(o.slot, o.accountId);
        if (a.account == nullptr) continue;
        clear();
        FormatArbitrageRow(block, o, i, a);
        put(static_cast<uint32_t>(i));
      }
      break;
    }
    default:
      break;
  }
  // Surplus rows are cut before sorting, so that records no longer present cannot be sorted in
  // among the current ones.
  if (m_grid.GetRowCount() != row) m_grid.SetRowCount(row);
  m_grid.ResetScrollBars();
  if (m_grid.m_nSortColumn >= 0) m_grid.ReSort();
  m_grid.Invalidate(FALSE);
  if (m_nKind == 0) {
    // The funds list follows the current account. An account number out of range goes back to 0,
    // and the row is searched by key because sorting can put account 0 on a row other than 1.
    if (g_nCurAccount < 0 || g_nCurAccount >= accountCount) g_nCurAccount = 0;
    const int r = m_grid.FindRowByKey(static_cast<uint32_t>(g_nCurAccount));
    if (r > 0) {
      m_grid.SelectRow(r, TRUE, TRUE);
      m_grid.ScrollToRow(r, TRUE);
    }
  } else if (row > 1) {
    // In the other kinds the selection stays at its row number, whatever record now sits there.
    // The first row is picked only when the old selection is the header or past the end.
    const int selected = m_grid.GetSelectedRow();
    if (selected < 1 || selected >= row) m_grid.SelectRow(1, TRUE, TRUE);
  }
}

int CDlgOrderList::AccountTextCol() const { return m_nKind == 1 ? m_nPositionAccountCol : m_nAccountCol; }

// Keys are array indexes from the last Refresh, and records may have been added, removed or moved
// since. The contract or order number and the account's user id are therefore compared with the
// text in the row, and -1 means that nothing may be done. For positions the result is the packed
// key with its side, otherwise the plain index.
int CDlgOrderList::VerifiedRecord(int row) const {
  if (row < 1 || row >= m_grid.GetRowCount()) return -1;
  const uint32_t key = m_grid.GetRowKey(row);
  CTradeBar& bar = *m_pBar;
  const int accountCol = AccountTextCol();
  const CString accountText = accountCol >= 0 ? CString(m_grid.GetCellText(row, accountCol)) : CString();
  auto userOf = [&](uint16_t slot, uint16_t id) {
    ST_AccountKey k{slot, id};
    const int a = FindAccountIndex(bar.m_arrAccount.GetData(), bar.m_arrAccount.GetSize(), k);
    // An account that is not found yields a control character, which does not match the account
    // text of a row, so the check fails.
    return a < 0 ? CString("\x01") : Text(bar.m_arrAccount[a].userId, ACC_USER_ID_LEN);
  };
  switch (m_nKind) {
    case 1: {
      CSingleLock lock(&bar.m_mutexPosition, TRUE);
      const int i = static_cast<int>(key / 2);
      if (i >= bar.m_arrPosition.GetSize()) return -1;
      const ST_CcPosition& p = bar.m_arrPosition[i];
      if (Text(p.instrument, TRADE_INSTRUMENT_LEN) != m_grid.GetCellText(row, m_nContractCol)) return -1;
      return userOf(p.slot, p.accountId) == accountText ? static_cast<int>(key) : -1;
    }
    case 2: {
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      const int i = static_cast<int>(key);
      if (i >= bar.m_arrOrder.GetSize()) return -1;
      const ST_WtOrder& o = bar.m_arrOrder[i];
      CString number;
      // An order without a number is compared as empty text, which is how a blank number cell
      // reads, so such an order can still be acted on.
      if (o.orderNo != 0) number.Format("%d", o.orderNo);
      if (number != m_grid.GetCellText(row, m_nOrderNoCol)) return -1;
      return userOf(o.slot, o.accountId) == accountText ? i : -1;
    }
    case 5: case 6: case 7: {
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      const int i = static_cast<int>(key);
      const char* instrument = nullptr;
      uint16_t slot = 0, id = 0;
      if (m_nKind == 5 && i < bar.m_arrTrigger.GetSize()) {
        instrument = bar.m_arrTrigger[i].order.instrument;
        slot = bar.m_arrTrigger[i].order.slot;
        id = bar.m_arrTrigger[i].order.accountId;
      } else if (m_nKind == 6 && i < bar.m_arrParked.GetSize()) {
        instrument = bar.m_arrParked[i].instrument;
        slot = bar.m_arrParked[i].slot;
        id = bar.m_arrParked[i].accountId;
      } else if (m_nKind == 7 && i < bar.m_arrArbitrage.GetSize()) {
        // An arbitrage order leaves the instrument null, which skips the contract comparison
        // below; the account alone is compared.
        slot = bar.m_arrArbitrage[i].slot;
        id = bar.m_arrArbitrage[i].accountId;
      } else {
        return -1;
      }
      if (instrument != nullptr && Text(instrument, TRADE_INSTRUMENT_LEN) != m_grid.GetCellText(row, 1)) return -1;
      return userOf(slot, id) == accountText ? i : -1;
    }
    default:
      // Funds and trade rows are not compared with their records. The row actions for these two
      // kinds do not use the record number.
      return static_cast<int>(key);
  }
}

// Works on a copy, so the order mutex is not held while a confirmation is open.
void CDlgOrderList::CancelOrderRow(int index) {
  CTradeBar& bar = *m_pBar;
  ST_WtOrder order;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (index < 0 || index >= bar.m_arrOrder.GetSize()) return;
    order = bar.m_arrOrder[index];
  }
  // A parked order is cancelled by changing its local status; no cancel request goes out. The
  // index is tested again after the confirmation because the array may have become shorter.
  if (order.status == WT_ST_PARKED) {
    ST_AccountKey k{order.slot, order.accountId};
    const int a = FindAccountIndex(bar.m_arrAccount.GetData(), bar.m_arrAccount.GetSize(), k);
    if (Option(kOptionCancelConfirm) && bar.ConfirmOrder(&order, bar.AccountAt(a), 4, false) != 1) return;
    {
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      if (index < bar.m_arrOrder.GetSize()) SetWtStatus(bar.m_arrOrder[index], WT_ST_CANCELLED_UNREPORTED);
    }
    Refresh(TRUE);
    ::PostMessage(bar.FrameWindow(), UM_BEEP, kBeepHz, kBeepMs);
    return;
  }
  // The desk takes the account lock before the orders' own.
  if (index < bar.m_arrOrder.GetSize()) bar.CancelOrder(bar.m_arrOrder[index], false);
}

// The key carries the side: even for long, odd for short.
void CDlgOrderList::ClosePositionRow(int key) {
  CTradeBar& bar = *m_pBar;
  ST_CcPosition p;
  {
    CSingleLock lock(&bar.m_mutexPosition, TRUE);
    const int i = key / 2;
    if (i < 0 || i >= bar.m_arrPosition.GetSize()) return;
    p = bar.m_arrPosition[i];
  }
  const bool isLong = key % 2 == 0;
  const int today = isLong ? +p.longToday : +p.shortToday;
  // Some exchanges close today's lots separately, and there today's part goes first. For 5 long
  // lots with 2 from today, such an exchange gets an order for 2 with close type 2, and another
  // exchange gets 5 with type 1. The older 3 lots need a further close.
  const bool closeToday = IsCloseTodayExchange(p.exchange) && today > 0;
  const int qty = closeToday ? today : isLong ? +p.longQty : +p.shortQty;
  // Closing a long position sells, so it starts from the bid; closing a short one buys, from the
  // ask. Without a quote the price stays 0.
  int32_t price = 0;
  if (g_pQhHq != nullptr && p.key.index >= 0 && p.key.index < g_nQhCodes)
    price = g_pQhHq[p.key.index].Word(isLong ? HQ_WORD_BID : HQ_WORD_ASK);
  // The extra byte keeps the text terminated even when the instrument fills its whole field.
  char instrument[TRADE_INSTRUMENT_LEN + 1] = {};
  std::memcpy(instrument, p.instrument, TRADE_INSTRUMENT_LEN);
  ST_AccountKey account{p.slot, p.accountId};
  if (Option(TRADE_OPTION_QUICK_CLOSE)) {
    bar.QuickClose(&p.key, isLong, instrument, qty, closeToday ? 2 : 1, true, account);
    return;
  }
  bar.OpenOrderDlg(&p.key, isLong ? 1 : 0, instrument, price, qty, closeToday ? 2 : 1, 1, &account, false);
}

void CDlgOrderList::ExerciseRow(int key) {
  ST_CcPosition p;
  {
    CSingleLock lock(&m_pBar->m_mutexPosition, TRUE);
    const int i = key / 2;
    if (i < 0 || i >= m_pBar->m_arrPosition.GetSize()) return;
    p = m_pBar->m_arrPosition[i];
  }
  // Exercising is a right of the holder, so a short row, which has an odd key, is ignored, as is a
  // contract that is not a series option.
  if (key % 2 == 0 && IsSeriesOption(p.key)) m_pBar->ExercisePrompt(p);
}

// Opens the stop settings for one side of a position and stores the resulting trigger in the
// position's link. The settings work on an order image, taken from the linked trigger while that
// is unfinished and otherwise built from the position.
void CDlgOrderList::PositionStops(int key) {
  CTradeBar& bar = *m_pBar;
  const int i = key / 2;
  const bool isLong = key % 2 == 0;
  ST_CcPosition p;
  {
    CSingleLock lock(&bar.m_mutexPosition, TRUE);
    if (i < 0 || i >= bar.m_arrPosition.GetSize()) return;
    p = bar.m_arrPosition[i];
  }
  const int qty = isLong ? +p.longQty : +p.shortQty;
  if (qty <= 0) return;
  // Turns the stored 1-based link into an index; no link becomes -1 and fails the range test
  // below.
  const int link = (isLong ? +p.longTrigger : +p.shortTrigger) - 1;
  ST_WtOrder image;
  bool linked = false;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (link >= 0 && link < bar.m_arrTrigger.GetSize() && !IsFinishedTrigState(bar.m_arrTrigger[link].state)) {
      image = bar.m_arrTrigger[link].order;
      image.followUp = static_cast<int16_t>(link);
      image.origin |= WT_ORIGIN_FOLLOWUP_MADE;
      linked = true;
    }
  }
  if (!linked) {
    image.key = p.key;
    image.slot = p.slot;
    image.accountId = p.accountId;
    image.exchange = p.exchange;
    std::memcpy(image.instrument, p.instrument, sizeof image.instrument);
    // The image stands for the order that opened the position, so a short side is marked as a
    // sell. Refresh expects the same mark when it matches a trigger to its side.
    image.flags = isLong ? 0 : WT_SELL;
    image.qty = qty;
    image.fillPrice = p.lastPrice;
    if (g_pQhContracts != nullptr && p.key.index >= 0 && p.key.index < g_nQhCodes)
      image.decimals = g_pQhContracts[p.key.index].decimals;
  }
  // The exit closes the side as it stands now: all of it, today's part apart on SHFE and INE.
  image.qty = qty;
  // In this image the two time fields carry quantities: the whole side and today's part. A long
  // side of 5 with 2 from today gives 5 and 2 on an exchange that closes today apart, and 5 and 0
  // elsewhere.
  image.sendTime = qty;
  image.cancelTime = IsCloseTodayExchange(p.exchange) ? (isLong ? +p.longToday : +p.shortToday) : 0;
  const int n = bar.SetOrderStops(&image, true);
  // A result of -100 leaves the link as it was. Other negative results clear it, and a trigger
  // index n is stored as n + 1, so index 0 becomes link 1.
  if (n == -100) return;
  CSingleLock lock(&bar.m_mutexPosition, TRUE);
  if (i >= bar.m_arrPosition.GetSize()) return;
  // The position is looked up again and must still have the same account and contract, or the link
  // would be written to a record that has moved into this place.
  ST_CcPosition& now = bar.m_arrPosition[i];
  if (now.accountId != p.accountId || std::memcmp(&now.key, &p.key, 7) != 0) return;
  const int16_t value = static_cast<int16_t>(n >= 0 ? n + 1 : 0);
  if (isLong) now.longTrigger = value;
  else now.shortTrigger = value;
}

void CDlgOrderList::OrderStops(int index) {
  CTradeBar& bar = *m_pBar;
  ST_WtOrder order;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (index < 0 || index >= bar.m_arrOrder.GetSize()) return;
    order = bar.m_arrOrder[index];
  }
  // Exits after the fact: an opening order filled whole that has no follow-up of its own.
  if (!IsOpenFlags(order.flags) || order.filledQty <= 0 || order.filledQty < order.qty) return;
  // An order that already has a follow-up is refused unless its origin carries the follow-up mark,
  // in which case the exits can be edited again.
  if (order.followUp >= 0 && !(order.origin & WT_ORIGIN_FOLLOWUP_MADE)) return;
  const int n = bar.SetOrderStops(&order, false);
  if (n < 0) return;
  CSingleLock lock(&bar.m_mutexOrder, TRUE);
  if (index >= bar.m_arrOrder.GetSize()) return;
  ST_WtOrder& now = bar.m_arrOrder[index];
  if (now.accountId != order.accountId || now.orderNo != order.orderNo) return;
  // Just these two fields are copied back. Writing the whole copy would undo status or fill
  // changes that arrived while the settings were open.
  now.followUp = order.followUp;
  now.origin = order.origin;
}

// Sends a copy as a new order; the parked record is not removed here and stays in its list. The
// account, the confirmation and the link are checked in that order, before anything is added.
void CDlgOrderList::SendParked(int index) {
  CTradeBar& bar = *m_pBar;
  ST_WtOrder order;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (index < 0 || index >= bar.m_arrParked.GetSize()) return;
    order = bar.m_arrParked[index];
  }
  ST_AccountKey k{order.slot, order.accountId};
  ST_TradeAccount* account = bar.AccountAt(FindAccountIndex(bar.m_arrAccount.GetData(), bar.m_arrAccount.GetSize(), k));
  if (account == nullptr) return;
  if (Option(kOptionParkedConfirm) && bar.ConfirmOrder(&order, account, 5, false) != 1) return;
  if (bar.CheckLink(account) != 0) return;
  // MarkCheckedParked keeps a tick mark in the low bits of orderRef, so the field is cleared to
  // keep that mark out of the order that is sent.
  order.flagsB = 0;
  order.orderRef = 0;
  // The lock spans both calls because SendOrder is given a reference into the array, and another
  // thread's insertion could otherwise move the element.
  CSingleLock lock(&bar.m_mutexOrder, TRUE);
  const int i = bar.AddOrder(order);
  bar.SendOrder(bar.m_arrOrder[i], *account);
}

// Offers cancel or modify for a live trigger and restore for a cancelled one; a state at or above
// TRIG_ST_COMPLETED gets no prompt.
void CDlgOrderList::TriggerPrompt(int index) {
  CTradeBar& bar = *m_pBar;
  uint8_t state;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (index < 0 || index >= bar.m_arrTrigger.GetSize()) return;
    state = bar.m_arrTrigger[index].state;
  }
  CString text;
  // The number shown counts from 1, so record 0 appears as order 1.
  text.Format("触发单号:%d", index + 1);
  const bool cancelled = state >= TRIG_ST_CANCELLED && state < TRIG_ST_COMPLETED;
  if (state >= TRIG_ST_COMPLETED) return;
  CDlgConfirm dlg(cancelled ? "朔禾触发单恢复" : "朔禾触发单", text, cancelled ? "恢复" : "撤单", cancelled ? "" : "修改",
                  false, 0, this);
  if (dlg.DoModal() != IDOK) return;
  if (dlg.m_nResult == 2 && !cancelled) {
    bar.EditTriggerOrder(index);
    return;
  }
  if (dlg.m_nResult != 1) return;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (index >= bar.m_arrTrigger.GetSize()) return;
    uint8_t& s = bar.m_arrTrigger[index].state;
    // Cancelling sets a flag on top of the existing state instead of replacing it, so restoring
    // only has to clear the flag and the earlier state comes back. After a restore the monitors
    // are also marked stale.
    s = static_cast<uint8_t>(cancelled ? s & ~TRIG_ST_CANCELLED : s | TRIG_ST_CANCELLED);
    if (cancelled) bar.MarkMonitorsStale();
  }
  Refresh(TRUE);
}

// States from 64 up get no prompt. Cancelling sets bit 0x40, which is 64, so state 3 becomes 67
// and the order cannot be opened from here again; unlike a trigger, it has no restore.
void CDlgOrderList::ArbitragePrompt(int index) {
  CTradeBar& bar = *m_pBar;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (index < 0 || index >= bar.m_arrArbitrage.GetSize() || bar.m_arrArbitrage[index].state >= 64) return;
  }
  CString text;
  text.Format("套利单号:%d", index + 1);
  CDlgConfirm dlg("朔禾套利", text, "撤单", "修改", false, 0, this);
  if (dlg.DoModal() != IDOK) return;
  if (dlg.m_nResult == 2) {
    bar.EditArbOrder(index);
    return;
  }
  if (dlg.m_nResult != 1) return;
  {
    CSingleLock lock(&bar.m_mutexOrder, TRUE);
    if (index < bar.m_arrArbitrage.GetSize()) bar.m_arrArbitrage[index].state |= 0x40;
  }
  Refresh(TRUE);
}

// Takes the logical column of a double click, or -1 when the action comes from Enter. With -1 the
// column tests below do not match, so Enter closes a position or cancels an order.
void CDlgOrderList::OnRowAction(int row, int col) {
  // The focus is remembered before any dialog can take it and given back at the end, provided that
  // window still exists.
  CWnd* focus = CWnd::GetFocus();
  const int record = VerifiedRecord(row);
  if (record < 0) return;
  switch (m_nKind) {
    case 0:
      // A double click only: the weight cell sets the weight, any other shows the USD funds.
      if (col < 0) break;
      m_pBar->PostMessage(WM_COMMAND, col == m_nWeightCol ? ID_ACCOUNT_WEIGHT : ID_USD_ACCOUNT, 0);
      break;
    case 1:
      if (col == m_nFloatProfitCol && m_pBar->AccountCount() > 1) {
        SendMessage(WM_COMMAND, ID_LIST_GROUP_SUMMARY, 0);
        break;
      }
      // For positions, columns 19 to 21 open the stops, 16 to 18 do nothing, 12 to 15 lead to
      // exercise, and the rest close the position. With a single account the floating profit
      // column closes as well.
      if (col >= m_nPositionStopCol && col < m_nPositionStopCol + 3) {
        PositionStops(record);
        break;
      }
      // The account columns do nothing.
      if (col >= 16 && col <= 18) break;
      if (col >= m_nFirstValueCol && col <= m_nFirstValueCol + 3) {
        ExerciseRow(record);
        break;
      }
      ClosePositionRow(record);
      break;
    case 2:
      // For orders, columns 11 to 13 open the stops and column 9 re-prices the batch; a double
      // click elsewhere in the row cancels the order.
      if (col >= m_nOrderStopCol && col < m_nOrderStopCol + 3) {
        OrderStops(record);
        break;
      }
      if (col >= 0 && col == m_nBatchCol) {
        RepriceBatch(record, true);
        break;
      }
      CancelOrderRow(record);
      break;
    case 5: TriggerPrompt(record); break;
    case 6: SendParked(record); break;
    case 7: ArbitragePrompt(record); break;
    default: break;
  }
  Refresh(TRUE);
  if (focus != nullptr && IsWindow(focus->GetSafeHwnd())) focus->SetFocus();
  m_pBar->MarkActive();
}

void CDlgOrderList::ActOnSelection() { OnRowAction(m_grid.GetSelectedRow(), -1); }

void CDlgOrderList::OnCancelCmd() {
  const int row = m_grid.GetSelectedRow();
  const int record = VerifiedRecord(row);
  if (record < 0) return;
  CTradeBar& bar = *m_pBar;
  switch (m_nKind) {
    case 2: CancelOrderRow(record); break;
    case 5: TriggerPrompt(record); break;
    case 6: {
      CSingleLock lock(&bar.m_mutexOrder, TRUE);
      // A parked order is deleted without a prompt. The records behind it move down by one, so the
      // Refresh below is needed to give the rows their new keys.
      if (record < bar.m_arrParked.GetSize()) bar.m_arrParked.RemoveAt(record);
      break;
    }
    case 7: ArbitragePrompt(record); break;
    default: break;
  }
  Refresh(TRUE);
}

// A conditional order opens in the order window, an arbitrage order in its window, an order is
// re-priced.
void CDlgOrderList::OnModifyCmd() {
  if (m_nKind != 5 && m_nKind != 2 && m_nKind != 7) return;
  const int record = VerifiedRecord(m_grid.GetSelectedRow());
  if (record < 0) return;
  if (m_nKind == 5) m_pBar->EditTriggerOrder(record);
  else if (m_nKind == 7) m_pBar->EditArbOrder(record);
  else m_pBar->RepriceOrder(0, record);
}

// An order with a batch number is re-priced with its batch. Without one, a double click has a
// batch number assigned, while the menu command shows a message instead. A record of -1 is
// accepted and ignored, so callers can pass VerifiedRecord's result straight in.
void CDlgOrderList::RepriceBatch(int record, bool numberWithout) {
  int32_t batch = 0;
  {
    CSingleLock lock(&m_pBar->m_mutexOrder, TRUE);
    if (record < 0 || record >= m_pBar->m_arrOrder.GetSize()) return;
    batch = m_pBar->m_arrOrder[record].batchNo;
  }
  if (batch != 0) m_pBar->RepriceOrder(batch, record);
  else if (numberWithout) m_pBar->RepriceOrder(REPRICE_NUMBER_BATCH, record);
  else MessageBox("不能按批号改价下单!", nullptr, MB_OK);
}

// Transfers the grid's ticks to the parked orders. The ticks are gathered first and the marks then
// written in one pass under the lock, so an unticked order also loses its old mark.
void CDlgOrderList::MarkCheckedParked() {
  CTradeBar& bar = *m_pBar;
  std::vector<int> ticked;
  for (int row = 1; row < m_grid.GetRowCount(); ++row) {
    if (!m_grid.GetCheck(row, 0)) continue;
    const int record = VerifiedRecord(row);
    if (record >= 0) ticked.push_back(record);
  }
  CSingleLock lock(&bar.m_mutexOrder, TRUE);
  for (int i = 0; i < bar.m_arrParked.GetSize(); ++i) {
    ST_WtOrder& o = bar.m_arrParked[i];
    const bool mark = std::find(ticked.begin(), ticked.end(), i) != ticked.end();
    // Replaces the low 16 bits with 1 or 0 and keeps the high ones: 0x00050001 becomes 0x00050000
    // when the tick is gone.
    o.orderRef = static_cast<int32_t>((static_cast<uint32_t>(o.orderRef) & 0xFFFF0000u) | (mark ? 1u : 0u));
  }
}

void CDlgOrderList::ClearChecks() {
  for (int row = 1; row < m_grid.GetRowCount(); ++row) m_grid.SetCheck(row, 0, FALSE);
  m_grid.Invalidate(FALSE);
}

void CDlgOrderList::ShowMenu(int row, int col, CPoint screen) {
  UINT id = 0;
  if (row != 0 && m_nKind == 0) {
    // The account menu is the panel's: its commands go to the panel.
    CMenu bar;
    if (!bar.LoadMenu(IDR_MENU_ACCOUNT)) return;
    CMenu* menu = bar.GetSubMenu(0);
    if (menu == nullptr) return;
    const ST_TradeAccount* a = m_pBar->AccountAt(g_nCurAccount);
    // The statement, password and bank transfer commands need a CTP account with a session; for
    // other accounts they are greyed.
    const bool ctp = a != nullptr && a->IsCtp() && a->session != nullptr;
    for (UINT ctpOnly : {ID_VIEW_STATEMENT, ID_STATEMENT_BY_DATE, ID_CFMMC_STATEMENT, ID_USD_FUND_PASSWORD,
                         ID_FUND_PASSWORD, ID_TRADING_PASSWORD, ID_BANK_TRANSFER, ID_USD_ACCOUNT})
      if (!ctp) menu->EnableMenuItem(ctpOnly, MF_GRAYED);
    if (a == nullptr || a->group == 0) menu->EnableMenuItem(ID_GROUP_LOGOUT, MF_GRAYED);
    menu->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, m_pBar);
    return;
  }
  if (row == 0) id = IDR_MENU_LIST_HEADER;
  else if (m_nKind == 1) id = IDR_MENU_POSITION_LIST;
  else if (m_nKind == 2) id = IDR_MENU_ORDER_LIST;
  else if (m_nKind == 5) id = IDR_MENU_TRIGGER_LIST;
  else if (m_nKind == 7) id = IDR_MENU_ARB_LIST;
  // Trade and parked rows have no menu, so a right click there ends here. The header menu is
  // available for all kinds.
  if (id == 0) return;
  // Remembered until the hide command arrives; a click on a data row resets it to -1, which makes
  // that command do nothing.
  m_nHeaderCol = row == 0 ? col : -1;
  CMenu bar;
  if (!bar.LoadMenu(id)) return;
  CMenu* menu = bar.GetSubMenu(0);
  if (menu == nullptr) return;
  // What waits for its own part is grey: cancelling by batch or group, rolling.
  if (m_nKind != 5 && m_nKind != 2 && m_nKind != 7) menu->EnableMenuItem(ID_LIST_MODIFY, MF_GRAYED);
  for (UINT grey : {ID_LIST_CANCEL_ALL, ID_LIST_CANCEL_BATCH, ID_LIST_CANCEL_GROUP, ID_LIST_SHOW_ACCOUNTS, ID_LIST_ROLL})
    menu->EnableMenuItem(grey, MF_GRAYED);
  if (m_nKind == 1) GreySelfHedge(*menu);
  if (m_pBar->AccountCount() < 2) menu->EnableMenuItem(ID_LIST_GROUP_SUMMARY, MF_GRAYED);
  // Filter commands have consecutive IDs, so the filter number is the offset from the first one.
  // OnCommandRange does the reverse subtraction.
  if (m_nKind == 2) menu->CheckMenuItem(ID_LIST_FILTER_FIRST + g_nOrderFilter, MF_CHECKED);
  menu->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CDlgOrderList::OnCommandRange(UINT id) {
  switch (id) {
    case ID_LIST_CANCEL: OnCancelCmd(); break;
    case ID_LIST_MANUAL_CLOSE:
    case ID_LIST_MARKET_CLOSE: {
      const int record = VerifiedRecord(m_grid.GetSelectedRow());
      if (m_nKind == 5 && record >= 0) m_pBar->TriggerToOrder(record, id == ID_LIST_MARKET_CLOSE, nullptr);
      Refresh(TRUE);
      break;
    }
    case ID_LIST_HIDE_COLUMN:
      if (m_nHeaderCol >= 0) m_grid.HideColumn(m_nHeaderCol, FALSE);
      break;
    case ID_LIST_SHOW_COLUMNS: m_grid.HideColumn(0, TRUE); break;
    case ID_LIST_GROUP_SUMMARY: GroupSummary(); break;
    case ID_LIST_SELF_HEDGE: m_pBar->RequestOptionSelfClose(g_nCurAccount); break;
    case ID_LIST_SELF_HEDGE_QUICK: QuickSelfHedge(VerifiedRecord(m_grid.GetSelectedRow())); break;
    case ID_LIST_SELF_HEDGE_QUERY: m_pBar->QueryOptionSelfClose(g_nCurAccount); break;
    case ID_LIST_MODIFY: OnModifyCmd(); break;
    case ID_LIST_REPRICE_BATCH:
      if (m_nKind == 2) RepriceBatch(VerifiedRecord(m_grid.GetSelectedRow()), false);
      break;
    default:
      if (id >= ID_LIST_FILTER_FIRST && id <= ID_LIST_FILTER_LAST) {
        // Choosing the filter already in force is ignored, which saves a refresh.
        const uint8_t filter = static_cast<uint8_t>(id - ID_LIST_FILTER_FIRST);
        if (filter != g_nOrderFilter) {
          g_nOrderFilter = filter;
          m_pBar->PostRefresh(2);
          m_pBar->ShowOrderFilter();
        }
      }
      break;
  }
}

// Adds up the positions of all accounts by account group and contract, then shows a row for each
// side that has a quantity. The sums are finished before the window is touched, so the position
// mutex is not held during display.
void CDlgOrderList::GroupSummary() {
  CTradeBar& bar = *m_pBar;
  if (bar.AccountCount() < 2) return;
  struct Sum {
    int longQty = 0, shortQty = 0, longToday = 0, shortToday = 0;
    double longMark = 0, shortMark = 0, longFloat = 0, shortFloat = 0;
    double longHold = 0, shortHold = 0, longOpen = 0, shortOpen = 0;
    int decimals = 0;
    int16_t index = -1;
  };
  // The map is ordered by its key, so rows come out by group number and then by contract text.
  std::map<std::pair<int, std::string>, Sum> sums;
  {
    CSingleLock lock(&bar.m_mutexPosition, TRUE);
    for (int i = 0; i < bar.m_arrPosition.GetSize(); ++i) {
      const ST_CcPosition& p = bar.m_arrPosition[i];
      ST_AccountKey k{p.slot, p.accountId};
      const int a = FindAccountIndex(bar.m_arrAccount.GetData(), bar.m_arrAccount.GetSize(), k);
      if (a < 0) continue;
      Sum& s = sums[{bar.m_arrAccount[a].group, std::string(p.instrument, strnlen(p.instrument, TRADE_INSTRUMENT_LEN))}];
      // Averages cannot be added directly, so they are weighted by quantity here and divided by
      // the total on display: 2 lots at 100 and 3 at 110 give 530 / 5 = 106.
      s.longHold += p.longHoldAvg * p.longQty;
      s.shortHold += p.shortHoldAvg * p.shortQty;
      s.longOpen += p.longOpenAvg * p.longQty;
      s.shortOpen += p.shortOpenAvg * p.shortQty;
      s.longQty += p.longQty;
      s.shortQty += p.shortQty;
      s.longToday += p.longToday;
      s.shortToday += p.shortToday;
      s.longMark += p.longMarkProfit;
      s.shortMark += p.shortMarkProfit;
      s.longFloat += p.longFloatProfit;
      s.shortFloat += p.shortFloatProfit;
      s.decimals = DecimalsOf(p.key);
      s.index = p.key.index;
    }
  }
  // The window is created at first use and kept, so the columns are inserted once. If creation
  // fails, the pointer goes back to null and the next call tries again. The null owner means a
  // double click in this list posts nothing.
  if (m_pSummary == nullptr) {
    m_pSummary = new CDlgListView(nullptr);
    if (!m_pSummary->CreateView(this)) {
      delete m_pSummary;
      m_pSummary = nullptr;
      return;
    }
    static const struct {
      const char* header;
      int width;
      bool right;
    } kCols[] = {{"组", 48, true},      {"合约", 70, false},     {"买卖", 48, false},     {"买持仓", 70, true},
                 {"卖持仓", 70, true},  {"今买仓", 70, true},    {"今卖仓", 70, true},    {"盯市盈亏", 120, true},
                 {"浮动盈亏", 120, true}, {"持仓均价", 100, true}, {"开仓均价", 100, true}, {"最新价", 100, true}};
    for (int c = 0; c < 12; ++c)
      m_pSummary->m_list.InsertColumn(c, kCols[c].header, kCols[c].right ? LVCFMT_RIGHT : LVCFMT_LEFT, kCols[c].width);
  }
  char when[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%H:%M:%S", &local);
  CString title;
  title.Format("持仓按组汇总            查询时间 %s ", when);
  m_pSummary->SetWindowText(title);
  CListCtrl& list = m_pSummary->m_list;
  list.DeleteAllItems();
  int item = 0;
  for (const auto& [key, s] : sums) {
    for (int side = 0; side < 2; ++side) {
      const int qty = side == 0 ? s.longQty : s.shortQty;
      // Also protects the two average columns below, which divide by this quantity.
      if (qty <= 0) continue;
      CString cell;
      cell.Format("%d", key.first);
      list.InsertItem(item, cell);
      list.SetItemText(item, 1, key.second.c_str());
      list.SetItemText(item, 2, side == 0 ? "买" : "　卖");
      // Columns 3 to 6 repeat the totals of both sides on either row; the profit and average
      // columns belong to the row's own side.
      cell.Format("%d", s.longQty);
      list.SetItemText(item, 3, cell);
      cell.Format("%d", s.shortQty);
      list.SetItemText(item, 4, cell);
      cell.Format("%d", s.longToday);
      list.SetItemText(item, 5, cell);
      cell.Format("%d", s.shortToday);
      list.SetItemText(item, 6, cell);
      cell.Format("%.2f", side == 0 ? s.longMark : s.shortMark);
      list.SetItemText(item, 7, cell);
      cell.Format("%.2f", side == 0 ? s.longFloat : s.shortFloat);
      list.SetItemText(item, 8, cell);
      cell.Format("%.2f", (side == 0 ? s.longHold : s.shortHold) / qty);
      list.SetItemText(item, 9, cell);
      cell.Format("%.2f", (side == 0 ? s.longOpen : s.shortOpen) / qty);
      list.SetItemText(item, 10, cell);
      double last = 0;
      if (g_pQhHq != nullptr && s.index >= 0 && s.index < g_nQhCodes)
        last = static_cast<double>(g_pQhHq[s.index].Word(HQ_WORD_LAST)) / GetPriceDivisor(s.decimals);
      cell.Format("%.*f", s.decimals, last);
      list.SetItemText(item, 11, cell);
      ++item;
    }
  }
  m_pSummary->ShowWindow(SW_SHOW);
}

// Notifications from other controls go to the base class before any grid field is used.
BOOL CDlgOrderList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
  if (nm == nullptr || nm->hdr.idFrom != IDC_LIST_GRID) return CDialog::OnNotify(wParam, lParam, pResult);
  // The user can reorder or hide columns, so the displayed column is translated to its logical
  // number, which is what the column roles refer to.
  const int col = nm->iColumn >= 0 ? m_grid.GetLogicalColumn(nm->iColumn) : -1;
  switch (nm->hdr.code) {
    case NM_DBLCLK:
      if (nm->iRow >= 1) OnRowAction(nm->iRow, col);
      return TRUE;
    case NM_RCLICK: {
      CPoint p;
      GetCursorPos(&p);
      // A right click below the rows is passed as row 1, so it opens the kind's row menu and not
      // the header menu.
      ShowMenu(nm->iRow < 0 ? 1 : nm->iRow, col, p);
      return TRUE;
    }
    default:
      if (nm->hdr.code == GN_SELROWCHANGED && m_nKind == 0 && nm->iRow >= 1) {
        const uint32_t key = m_grid.GetRowKey(nm->iRow);
        // The key is compared with the number of accounts because the list may still show an
        // account that is gone.
        if (static_cast<int>(key) < m_pBar->AccountCount()) {
          g_nCurAccount = static_cast<int16_t>(key);
          m_pBar->ShowNextAccount(false);
        }
      }
      return CDialog::OnNotify(wParam, lParam, pResult);
  }
}

// A sort leads to a full refresh, and a left click in the grid marks the panel as active.
LRESULT CDlgOrderList::OnAction(WPARAM wParam, LPARAM) {
  if (wParam == ACT_GRID_SORTED) Refresh(TRUE);
  else if (wParam == ACT_GRID_LBUTTON) m_pBar->MarkActive();
  return 0;
}

// Handled keys are swallowed on both press and release but act on the press alone, so one
// keystroke does not act twice.
BOOL CDlgOrderList::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_KEYUP) return CDialog::PreTranslateMessage(pMsg);
  const bool down = pMsg->message == WM_KEYDOWN;
  const auto key = static_cast<UINT>(pMsg->wParam);
  // Without this the dialog's default handling would treat Enter as OK and close the list.
  if (key == VK_RETURN) {
    if (down) ActOnSelection();
    return TRUE;
  }
  if (m_pBar->m_bKeypadMode && (key == VK_ESCAPE || key == VK_DIVIDE || key == VK_OEM_2)) {
    if (down && m_pBar->KeypadPanel() != nullptr && IsWindowVisible()) m_pBar->ShowKeypadPanel();
    return TRUE;
  }
  // Keypad minus twice within 3 seconds cancels every order that can be.
  if (m_pBar->m_bKeypadMode && key == VK_SUBTRACT) {
    if (!down) return TRUE;
    const uint32_t now = GetTickCount();
    // Zero means that no first press is waiting. A press at 10000 followed by one at 12500
    // cancels; a second press at 13500 is 3500 ms later and counts as a new first press. A tick
    // count of exactly 0 is stored as 1 so that it is not taken for none.
    if (m_tLastMinus != 0 && now - m_tLastMinus <= kMinusTwiceMs) {
      m_tLastMinus = 0;
      m_pBar->CancelAllOrders(0, 0);
    } else {
      m_tLastMinus = now != 0 ? now : 1;
    }
    return TRUE;
  }
  // The one-click hot keys go to the panel.
  if (((key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)) && OneClickHotKey(key) != 0) {
    m_pBar->PostMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CDlgOrderList::OnSize(UINT, int cx, int cy) {
  // Sizing messages can arrive before BuildColumns has created the grid.
  if (m_grid.GetSafeHwnd() != 0) m_grid.MoveWindow(0, 0, cx, cy);
}

void CDlgOrderList::OnLButtonDown(UINT, CPoint) { m_pBar->RestoreFocus(); }

BEGIN_MESSAGE_MAP(CDlgListView, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgListView::CDlgListView(CWnd* owner, CellSource cells)
    : CDialog(IDD_LIST_VIEW, nullptr), m_pOwner(owner), m_cells(std::move(cells)) {}

BOOL CDlgListView::CreateView(CWnd* parent) { return Create(IDD_LIST_VIEW, parent); }

// Without a cell callback the template's own list is taken over and filled by the caller. With
// one, the list holds no text and asks for it through OnNotify.
BOOL CDlgListView::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_cells) {
    m_list.SubclassDlgItem(IDC_LIST_VIEW, this);
    return TRUE;
  }
  // A list is owner data from its creation: the template's list makes way for one of its style.
  DWORD style = LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP;
  if (CWnd* templated = GetDlgItem(IDC_LIST_VIEW)) {
    style = templated->GetStyle();
    templated->DestroyWindow();
  }
  CRect client;
  GetClientRect(&client);
  m_list.Create(style | LVS_OWNERDATA | WS_CHILD | WS_VISIBLE, client, this, IDC_LIST_VIEW);
  return TRUE;
}

// Supplies cell text to an owner-data list and reports double clicks to the owner.
BOOL CDlgListView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
  if (nm != nullptr && nm->hdr.idFrom == IDC_LIST_VIEW && nm->hdr.code == LVN_GETDISPINFO && m_cells) {
    LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(lParam)->item;
    if ((item.mask & LVIF_TEXT) && item.pszText != nullptr && item.cchTextMax > 0) {
      // The buffer is made empty first, so a callback that writes nothing leaves a blank cell and
      // not old text. The callback receives the buffer's size and must stay within it.
      item.pszText[0] = 0;
      m_cells(item.iItem, item.iSubItem, item.pszText, static_cast<size_t>(item.cchTextMax));
    }
    *pResult = 0;
    return TRUE;
  }
  if (nm != nullptr && nm->hdr.idFrom == IDC_LIST_VIEW && nm->hdr.code == NM_DBLCLK && m_pOwner != nullptr &&
      nm->iItem >= 0) {
    // An owner-data list stores no item data, so the item number identifies the row; a filled list
    // passes the value stored with the item. The message is posted, so the owner handles it after
    // this notification has returned.
    const LPARAM row = m_cells ? static_cast<LPARAM>(nm->iItem) : static_cast<LPARAM>(m_list.GetItemData(nm->iItem));
    m_pOwner->PostMessage(UM_TRADE_NOTIFY, TN_SELFCLOSE_CANCEL, row);
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgListView::OnSize(UINT, int cx, int cy) {
  // The first size message can come before the list control is attached or created.
  if (m_list.GetSafeHwnd() != 0) m_list.MoveWindow(0, 0, cx, cy);
}
