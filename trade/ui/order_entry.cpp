// The trade panel's order entry: it opens the order window pre-filled, takes its submit, turns it
// into records and sends them, and answers the window's margin and openable-hands questions.
#include "trade/ui/order_entry.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "res/batch_order_ids.h"
#include "res/order_ids.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/sfit_session.h"
#include "trade/session/sfit_spi.h"
#include "trade/ui/dlg_batch_order.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

int g_nArbLinkage = 0;

namespace {

// These are positions in g_abTaBaseCfg, read through Option, so each must match the slot where the
// settings code stores that choice.
constexpr int kOptionConfirm = 1;
constexpr int kOptionReverseTogether = 6;
constexpr int kOptionBatchWindow = 9;
constexpr int kOptionKeepOpen = 11;
constexpr int kOptionClearQty = 13;
constexpr int kOptionQtyFirst = 17;
constexpr int kOptionTrailDefault = 19;
constexpr int kOptionSimpleStops = 20;
constexpr int kOptionStopDefault = 4;
constexpr int kOptionProfitDefault = 5;
// Seconds after a submit before a window that stays open is due to check its closable hands again.
constexpr int kRecheckSeconds = 2;

// A position outside the settings array reads as switched off.
bool Option(int n) { return n >= 0 && n < TA_BASE_CFG_SIZE && g_abTaBaseCfg[n] != 0; }

// Returns nullptr for an unknown contract or a variety number outside the table, so callers need a
// fallback for the tick and the default stops.
const ST_FutVarity* VarityOf(const ST_ContractKey& key) {
  if (g_pQhContracts == nullptr || key.index < 0 || key.index >= g_nQhCodes) return nullptr;
  const int v = g_pQhContracts[key.index].varity;
  return v >= 0 && v < static_cast<int>(g_futVarities.size()) ? &g_futVarities[static_cast<size_t>(v)] : nullptr;
}

}  // namespace

bool AccountHasTradingCode(const ST_TradeAccount& a, char exchange) {
  // The marks are compared as raw bytes, not as a string. Code 0 is refused separately, since a
  // zero byte among the marks would otherwise match it.
  return std::memchr(a.exchangeMarks, exchange, sizeof a.exchangeMarks) != nullptr && exchange != 0;
}

// Finds the margin ratio for a contract and starts a server query where one is needed. CTP
// accounts keep a positive ratio the caller already has; other accounts take the stored one
// whenever it exists. The result tells where the ratio came from, and MARGIN_RATIO_NONE means that
// this call didn't set it.
int GetMarginRatio(ST_TradeAccount& account, const ST_ContractKey& key, int hedge, const char* instrument,
                   double* ratio, CTradeBar* panel, int quickSlot) {
  int result = MARGIN_RATIO_NONE;
  if (account.IsCtp()) {
    if (account.session == nullptr) return MARGIN_RATIO_NONE;
    if (!(*ratio > 0)) {
      if (const ST_MarginRatio* r = FindMarginRatio(account.marginRatios, key)) {
        *ratio = r->ratio;
        result = MARGIN_RATIO_TABLE;
      }
    }
    // No ratio is known yet, so the query is queued and then sent. Its answer comes later, and
    // this call still returns MARGIN_RATIO_NONE.
    if (*ratio == 0 && instrument != nullptr && instrument[0] != 0) {
      account.session->Spi()->QueueMarginRateQuery(instrument);
      account.session->Spi()->SendQryInstrumentMarginRate();
    }
    return result;
  }
  if (const ST_MarginRatio* r = FindMarginRatio(account.marginRatios, key)) {
    *ratio = r->ratio;
    result = MARGIN_RATIO_STORED;
  }
  // Only slots 0 and 1 track openable hands. Any other value asks for the ratio alone and leaves
  // the account's quick fields untouched.
  if (quickSlot < 0 || quickSlot > 1) return result;
  account.speculation = static_cast<uint8_t>(hedge != 0 ? 1 : 0);
  account.quickContract[quickSlot] = key.index;
  // The old count belongs to another contract or hedge kind, so it is marked unknown before the
  // query is posted. OnQueryMaxVolume reads the contract and hedge kind back from the account,
  // which is why they are stored first.
  account.quickOpenable[quickSlot] = QUICK_HANDS_UNKNOWN;
  // The slot goes into the low 16 bits and the account id above them: slot 2 with account 5 gives
  // 0x00050002.
  if (panel != nullptr && panel->GetSafeHwnd() != 0)
    panel->PostMessage(UM_QUERY_MAX_VOLUME, static_cast<WPARAM>(account.slot | (account.accountId << 16)), quickSlot);
  return result;
}

// Tells whether a new order window may be opened, and destroys the present one to make room. An
// arbitrage window is not replaced; it is brought up instead and the answer is false.
bool CTradeBar::ReleaseOrderDlg() {
  if (AccountCount() == 0) return false;
  if (m_pDlgOrder == nullptr) return true;
  if (m_pDlgOrder->Kind() == ORDER_KIND_ARBITRAGE) {
    m_pDlgOrder->ShowWindow(SW_SHOW);
    return false;
  }
  DestroyOrderDlg();
  return true;
}

void CTradeBar::DestroyOrderDlg() {
  CDlgOrder* dlg = m_pDlgOrder;
  // The member is cleared before the window is torn down, so a handler that runs during
  // DestroyWindow finds no order window rather than a half-destroyed one.
  m_pDlgOrder = nullptr;
  if (dlg == nullptr) return;
  dlg->ReleaseCodeSearch();
  if (dlg->GetSafeHwnd() != 0) dlg->DestroyWindow();
  delete dlg;
}

// Takes ownership of the dialog. On failure it is already deleted, so callers must not touch it
// after this call. The member is set only once the window exists.
bool CTradeBar::ShowOrderDlg(CDlgOrder* dlg) {
  if (!dlg->CreateOrderWindow(this)) {
    delete dlg;
    return false;
  }
  m_pDlgOrder = dlg;
  dlg->ShowWindow(SW_SHOW);
  return true;
}

ST_TradeAccount* CTradeBar::OrderDlgAccount() {
  if (m_pDlgOrder == nullptr) return nullptr;
  return AccountAt(m_pDlgOrder->m_nAccount);
}

void CTradeBar::OpenOrderDlg(const ST_ContractKey* key, int direction, const char* contract, int32_t price, int quantity,
                             int offset, int hedge, const ST_AccountKey* account, bool keepClosable) {
  if (!ReleaseOrderDlg()) return;
  CDlgOrder* dlg = nullptr;
  if (Option(kOptionBatchWindow)) {
    const UINT batchTemplate = Option(kOptionQtyFirst) ? IDD_BATCH_ORDER_QTY_FIRST : IDD_BATCH_ORDER;
    dlg = new CDlgBatchOrder(&m_arrAccount, key, static_cast<int>(batchTemplate), account, this);
  } else {
    const int templateId = static_cast<int>(Option(kOptionQtyFirst) ? IDD_ORDER_QTY_FIRST : IDD_ORDER);
    dlg = new CDlgOrder(&m_arrAccount, key, templateId, ORDER_KIND_NORMAL, account, this);
    // keepClosable takes precedence over an empty quantity. Without it, a quantity of 0 selects
    // ORDER_AUTO_CLOSE_MODE, and a given quantity switches automatic closing off.
    dlg->m_nAutoClose = keepClosable ? ORDER_AUTO_CLOSE_QTY : quantity == 0 ? ORDER_AUTO_CLOSE_MODE : 0;
  }
  dlg->m_nDirection = static_cast<uint8_t>(direction != 0 ? 1 : 0);
  dlg->m_strContract = contract != nullptr ? contract : "";
  // The price arrives as a scaled integer: 35210 with a divisor of 10 becomes 3521.0. The divisor
  // is the dialog's own, so this has to follow its construction.
  dlg->m_dPrice = static_cast<double>(price) / dlg->m_nDivisor;
  dlg->m_nQuantity = quantity;
  // An offset outside 0 to 2 falls back to 0, which opens.
  dlg->m_nOffset = offset >= 0 && offset <= 2 ? offset : 0;
  dlg->m_nHedge = static_cast<uint8_t>(hedge != 0 ? 1 : 0);
  ShowOrderDlg(dlg);
}

int CTradeBar::OpenOrderDlgWith(const ST_WtOrder& image, const ST_AccountKey* account, bool carry) {
  if (!ReleaseOrderDlg()) return 0;
  const int templateId = static_cast<int>(Option(kOptionQtyFirst) ? IDD_ORDER_QTY_FIRST : IDD_ORDER);
  // An account passed by the caller wins over the one stored in the image.
  ST_AccountKey key = account != nullptr ? *account : ST_AccountKey{image.slot, image.accountId};
  auto* dlg = new CDlgOrder(&m_arrAccount, &image.key, templateId, ORDER_KIND_NORMAL, &key, this);
  dlg->m_nConditions = image.conditions;
  dlg->m_nDirection = static_cast<uint8_t>((image.flags & WT_SELL) ? 1 : 0);
  dlg->m_strContract = CString(image.instrument, static_cast<int>(strnlen(image.instrument, TRADE_INSTRUMENT_LEN)));
  dlg->m_dPrice = image.price;
  dlg->m_nQuantity = image.qty;
  // Close-today is tested first, giving 2, then plain close, giving 1; neither flag gives 0.
  // FillOrderFromDlg maps the numbers back to flags. The hedge field runs the other way round: 0
  // stands for WT_HEDGE.
  dlg->m_nOffset = (image.flags & WT_CLOSE_TODAY) ? 2 : (image.flags & WT_CLOSE) ? 1 : 0;
  dlg->m_nHedge = static_cast<uint8_t>((image.flags & WT_HEDGE) ? 0 : 1);
  dlg->m_dTrailDistance = image.trailDistance;
  // Stop prices are taken over only where their condition bit is set, so an unset one keeps the
  // dialog's own default.
  if (image.conditions & TRIG_STOP_LOSS) dlg->m_dStopLoss = image.stopLoss;
  if (image.conditions & TRIG_TAKE_PROFIT) dlg->m_dTakeProfit = image.takeProfit;
  dlg->m_nOrderType = image.timeCondition;
  // Carrying the origin links the window to the trigger it came from, so that FillOrderFromDlg can
  // mark that trigger as sent by hand.
  if (carry) {
    dlg->m_abCarry[0] = image.origin;
    dlg->m_abCarry[1] = image.originState;
    dlg->m_nManualCloseTrigger = image.originIndex;
  }
  ShowOrderDlg(dlg);
  return 0;
}

int CTradeBar::EditTriggerOrder(int n) {
  ST_CfTrigger trigger;
  {
    CSingleLock lock(&m_mutexOrder, TRUE);
    if (n < 0 || n >= m_arrTrigger.GetSize() || m_arrTrigger[n].state >= TRIG_ST_CANCELLED) return 0;
    // The trigger is copied under the lock and the window is filled from the copy, since the array
    // may change while the dialog is being built.
    trigger = m_arrTrigger[n];
  }
  if (!ReleaseOrderDlg()) return 0;
  const int templateId = static_cast<int>(Option(kOptionQtyFirst) ? IDD_ORDER_QTY_FIRST : IDD_ORDER);
  const ST_WtOrder& image = trigger.order;
  ST_AccountKey key{image.slot, image.accountId};
  auto* dlg = new CDlgOrder(&m_arrAccount, &image.key, templateId, ORDER_KIND_NORMAL, &key, this);
  dlg->m_nConditions = image.conditions;
  dlg->m_nDirection = static_cast<uint8_t>((image.flags & WT_SELL) ? 1 : 0);
  dlg->m_strContract = CString(image.instrument, static_cast<int>(strnlen(image.instrument, TRADE_INSTRUMENT_LEN)));
  dlg->m_dPrice = image.price;
  dlg->m_nQuantity = image.qty;
  dlg->m_nOffset = (image.flags & WT_CLOSE_TODAY) ? 2 : (image.flags & WT_CLOSE) ? 1 : 0;
  dlg->m_nHedge = static_cast<uint8_t>((image.flags & WT_HEDGE) ? 0 : 1);
  dlg->m_dTrailDistance = image.trailDistance;
  dlg->m_dStopLoss = image.stopLoss;
  dlg->m_dTakeProfit = image.takeProfit;
  dlg->m_nOrderType = image.timeCondition;
  if (image.conditions & TRIG_PRICE) {
    dlg->m_dTriggerPrice = trigger.triggerPrice;
    dlg->m_nTriggerCompare = trigger.compare;
  }
  // A non-negative index here makes the submit update the existing trigger instead of creating an
  // order. The trigger may finish while the window is open, so OnOrderDlgNotify checks its range
  // and state again.
  dlg->m_nModifiedTriggerState = trigger.state;
  dlg->m_nModifiedTrigger = static_cast<int16_t>(n);
  ShowOrderDlg(dlg);
  return 0;
}

// Turns the open window's fields into an order record. m_pDlgOrder must not be null. Account,
// batch number and send time are left to the caller.
void CTradeBar::FillOrderFromDlg(int hands, ST_WtOrder& order) {
  const CDlgOrder& d = *m_pDlgOrder;
  order.key = d.m_key;
  order.key.selector = 0;
  order.exchange = static_cast<char>(order.key.market);
  std::memset(order.instrument, 0, sizeof order.instrument);
  std::snprintf(order.instrument, sizeof order.instrument, "%s", static_cast<const char*>(d.m_strContract));
  order.decimals = d.m_nDecimals;
  uint8_t flags = d.m_nDirection == 1 ? WT_SELL : 0;
  if (d.m_nHedge == 0) flags |= WT_HEDGE;
  if (d.m_nOffset == 1) flags |= WT_CLOSE;
  else if (d.m_nOffset == 2) flags |= WT_CLOSE_TODAY;
  order.flags = flags;
  order.timeCondition = d.m_nOrderType;
  order.qty = hands;
  order.price = d.m_dPrice;
  if (d.m_bSimple) {
    const ST_FutVarity* v = d.m_pVarity;
    // The simple window has no stop fields, so an opening order gets the variety's defaults when
    // the option is on. Closing orders and unknown varieties get none.
    if (!Option(kOptionSimpleStops) || d.m_nOffset != 0 || v == nullptr) return;
    const bool buy = d.m_nDirection == 0;
    if (Option(kOptionTrailDefault) && v->trailingPoints > 0) {
      order.conditions |= TRIG_TRAILING;
      order.trailDistance = v->trailingPoints * v->priceTick;
    }
    if (Option(kOptionStopDefault) && v->stopLossPoints > 0) {
      // Offsets are signed distances, and TRIG_OFFSETS marks them as such. With 10 points and a
      // tick of 0.2, a buy gets a stop offset of -2.0 and a sell +2.0; the take-profit signs below
      // are the reverse.
      order.stopLossOffset = (buy ? -1 : 1) * v->stopLossPoints * v->priceTick;
      order.conditions |= TRIG_STOP_LOSS | TRIG_OFFSETS;
    }
    if (Option(kOptionProfitDefault) && v->takeProfitPoints > 0) {
      order.takeProfitOffset = (buy ? 1 : -1) * v->takeProfitPoints * v->priceTick;
      order.conditions |= TRIG_TAKE_PROFIT | TRIG_OFFSETS;
    }
    return;
  }
  if (d.m_nConditions & TRIG_TRAILING) order.trailDistance = d.m_dTrailDistance;
  if (d.m_nConditions & TRIG_STOP_LOSS) order.stopLoss = d.m_dStopLoss;
  if (d.m_nConditions & TRIG_TAKE_PROFIT) order.takeProfit = d.m_dTakeProfit;
  order.conditions = d.m_nConditions;
  if (d.m_abCarry[0] != 0) {
    order.origin = d.m_abCarry[0];
    order.originState = d.m_abCarry[1];
    order.originIndex = static_cast<int16_t>(d.m_nManualCloseTrigger < 0 ? 0 : d.m_nManualCloseTrigger);
    // The index is checked under the lock. The trigger and the order get the same state, so both
    // show that the trigger was handled by hand.
    CSingleLock lock(&m_mutexOrder, TRUE);
    const int t = d.m_nManualCloseTrigger;
    if (t >= 0 && t < m_arrTrigger.GetSize()) {
      m_arrTrigger[t].state = TRIG_ST_MANUAL_SENT;
      order.originState = TRIG_ST_MANUAL_SENT;
    }
  }
}

// Checks an order from the window and sends it down one of three paths: parked for later, stored
// as a price trigger, or added to the order list and sent at once. Nothing is returned, so a
// caller detects a new order by the growth of m_arrOrder.
void CTradeBar::SubmitOrder(int accountIndex, int hands, uint8_t flags, int32_t batchNo, bool closeToday) {
  ST_TradeAccount* account = AccountAt(accountIndex);
  if (account == nullptr || m_pDlgOrder == nullptr) return;
  if (hands <= 0) {
    m_ring.ShowMessage("委托手数应大于0!");
    return;
  }
  CDlgOrder& d = *m_pDlgOrder;
  if (!AccountHasTradingCode(*account, static_cast<char>(d.m_key.market))) {
    m_ring.ShowMessage("该帐户无交易编码! 如帐户分组中某帐户新开通交易编码,需重新建立分组!");
    return;
  }
  const bool trigger = (flags & TRIG_PRICE) != 0;
  // Only orders that leave immediately through a non-CTP account need the link here. Parked and
  // triggered ones are merely stored.
  if (!account->IsCtp() && d.m_nSendMode == ORDER_SEND_NORMAL && !trigger && CheckLink(account) != LINK_OK) {
    m_ring.ShowMessage("断线, 不能委托!");
    return;
  }
  ST_WtOrder order;
  order.followUp = -1;
  order.slot = static_cast<uint16_t>(accountIndex);
  order.accountId = account->accountId;
  FillOrderFromDlg(hands, order);
  order.batchNo = batchNo;
  // The plain close flag is removed before the close-today flag is set, so an order doesn't carry
  // both.
  if (closeToday) order.flags = static_cast<uint8_t>((order.flags & ~WT_CLOSE) | WT_CLOSE_TODAY);
  const int32_t now = static_cast<int32_t>(std::time(nullptr));
  // Parking is tested before the trigger, so a parked order with a price condition is stored as
  // parked.
  if (d.m_nSendMode == ORDER_SEND_PARKED) {
    order.sendTime = now;
    AddParked(order);
    return;
  }
  if (trigger) {
    ST_CfTrigger t;
    ClearTriggerOrder(t);
    t.order = order;
    t.order.conditions = flags;
    t.createTime = now;
    t.triggerPrice = d.m_dTriggerPrice;
    t.compare = d.m_nTriggerCompare;
    AddTrigger(t);
    return;
  }
  const bool closing = !IsOpenFlags(order.flags);
  // A reversal applies only to closing orders. With the option on, the opening order goes out
  // together with the close; otherwise the close carries WT_FOLLOWUP_REVERSE instead of a second
  // order being added here.
  const bool reverseNow = d.m_bReverse && closing && Option(kOptionReverseTogether);
  if (d.m_bReverse && closing && !reverseNow) order.originState = WT_FOLLOWUP_REVERSE;
  CSingleLock lock(&m_mutexOrder, TRUE);
  // Both orders are added before either is sent, and they are kept as indexes because adding the
  // second may move the array's storage. The lock is held until both are sent, so the indexes stay
  // valid.
  const int first = AddOrder(order);
  int second = -1;
  if (reverseNow) {
    ST_WtOrder reverse = order;
    // The direction stays and only the close flags go. A sell that closes 3 longs is thus followed
    // by a sell that opens 3 shorts.
    reverse.flags = static_cast<uint8_t>(reverse.flags & ~(WT_CLOSE | WT_CLOSE_TODAY));
    second = AddOrder(reverse);
  }
  SendOrder(m_arrOrder[first], *account);
  if (second >= 0) SendOrder(m_arrOrder[second], *account);
}

// Handles the order window's closing message. With ACT_FLAG_OK it submits by window kind or
// updates the trigger being edited; then the window is either kept for another order or destroyed.
LRESULT CTradeBar::OnOrderDlgNotify(WPARAM wParam, LPARAM lParam) {
  if ((wParam != ACT_ORDER_SUBMIT && wParam != (ACT_ORDER_SUBMIT | ACT_FLAG_OK)) || m_pDlgOrder == nullptr) return 0;
  CDlgOrder& d = *m_pDlgOrder;
  bool keep = false;
  if ((wParam & ACT_FLAG_OK) && d.m_nSendMode != 0 && AccountCount() > 0 && d.Kind() == ORDER_KIND_BATCH) {
    SubmitBatch();
    keep = Option(kOptionKeepOpen);
  }
  if ((wParam & ACT_FLAG_OK) && d.m_nSendMode != 0 && AccountCount() > 0 && d.Kind() == ORDER_KIND_ARBITRAGE)
    OnArbOrderSubmit();
  if ((wParam & ACT_FLAG_OK) && d.m_nSendMode != 0 && AccountCount() > 0 && d.Kind() == ORDER_KIND_NORMAL) {
    ST_TradeAccount* account = AccountAt(d.m_nAccount);
    if (account == nullptr) {
      m_ring.ShowMessage("下单输入有误!");
    } else if (d.m_nModifiedTrigger < 0) {
      bool confirmed = true;
      // Only orders sent at once are confirmed. Parked orders and price triggers skip the prompt.
      if (Option(kOptionConfirm) && d.m_nSendMode == ORDER_SEND_NORMAL && !(d.m_nConditions & TRIG_PRICE)) {
        ST_WtOrder temp;
        temp.followUp = -1;
        FillOrderFromDlg(d.m_nQuantity, temp);
        confirmed = ConfirmOrder(&temp, account, 0, d.m_bReverse != 0) == 1;
      }
      if (confirmed) {
        // The count before the submit shows afterwards whether an order was really added, since
        // SubmitOrder can refuse one with just a message.
        const int before = m_arrOrder.GetSize();
        SubmitOrder(d.m_nAccount, d.m_nQuantity, d.m_nConditions);
        if (m_pDlgOrder != nullptr && d.m_nSendMode == ORDER_SEND_NORMAL && !(d.m_nConditions & TRIG_PRICE) &&
            m_arrOrder.GetSize() > before) {
          const bool sell = d.m_nDirection == 1;
          // Counts stop at zero: 5 less 3 leaves 2, while 3 less 5 leaves 0. This keeps the hands
          // shown in the window current until fresh figures arrive.
          auto lower = [](int32_t& n, int by) { n = n > by ? n - by : 0; };
          if (d.m_nOffset == 0 && d.m_nOpenable > 0) lower(d.m_nOpenable, d.m_nQuantity);
          // A sell uses up long hands and a buy short ones. Close-today also lowers today's count,
          // since those hands are part of the closable total.
          if (d.m_nOffset >= 1) lower(sell ? d.m_nLongClosable : d.m_nShortClosable, d.m_nQuantity);
          if (d.m_nOffset == 2) lower(sell ? d.m_nLongToday : d.m_nShortToday, d.m_nQuantity);
        }
      }
      if (d.m_nSendMode == ORDER_SEND_NORMAL && !(d.m_nConditions & TRIG_PRICE)) m_notify.PostRefresh(TRADE_TAB_ORDERS);
      else if (d.m_nConditions & TRIG_PRICE) {
        if (g_nTradeTab == TRADE_TAB_TRIGGERS) m_notify.PostRefresh(TRADE_TAB_TRIGGERS);
      } else if (g_nTradeTab == TRADE_TAB_PARKED) {
        m_notify.PostRefresh(TRADE_TAB_PARKED);
      }
      keep = Option(kOptionKeepOpen) && (d.Kind() & ORDER_KIND_NORMAL);
    } else {
      CSingleLock lock(&m_mutexOrder, TRUE);
      const int m = d.m_nModifiedTrigger;
      if (m < m_arrTrigger.GetSize() && m_arrTrigger[m].state < TRIG_ST_CANCELLED) {
        ST_CfTrigger& t = m_arrTrigger[m];
        // The old trailing state must be read before the next line overwrites the conditions.
        const bool trailingBefore = (t.order.conditions & TRIG_TRAILING) != 0;
        t.order.conditions = d.m_nConditions;
        if (d.m_nConditions & TRIG_PRICE) {
          t.triggerPrice = d.m_dTriggerPrice;
          t.compare = d.m_nTriggerCompare;
          // The order price changes only while the trigger is still in state 0; in later states
          // the edit leaves it alone.
          if (t.state == 0) t.order.price = d.m_dPrice;
        }
        // The dialog's conditions were copied from the trigger and may still hold the started bit.
        // It is cleared when trailing is new or its distance changed, so that trailing begins
        // afresh with the new distance.
        if ((d.m_nConditions & TRIG_TRAILING) && (!trailingBefore || t.order.trailDistance != d.m_dTrailDistance))
          t.order.conditions = static_cast<uint8_t>(t.order.conditions & ~TRIG_TRAIL_STARTED);
        t.order.trailDistance = d.m_dTrailDistance;
        t.order.stopLoss = d.m_dStopLoss;
        t.order.takeProfit = d.m_dTakeProfit;
        MarkMonitorsStale();
      } else {
        // The lock is released first, so it isn't held while the message is shown.
        lock.Unlock();
        m_ring.ShowMessage("触发单已经撤单或完成, 不能再修改!");
      }
    }
  }
  // The pointer is tested before d is used again, because the submit may have destroyed the window
  // d refers to. Editing a trigger closes the window whatever the keep-open option says.
  if (m_pDlgOrder != nullptr && d.ModifiesTrigger()) {
    m_notify.PostRefresh(g_nTradeTab);
    keep = false;
  }
  if (m_pDlgOrder == nullptr) return 0;
  if (keep && (wParam & ACT_FLAG_OK)) {
    d.UpdateClosable(d.Kind() == ORDER_KIND_BATCH ? 0x80 : 0);
    d.m_tRecheck = static_cast<int32_t>(std::time(nullptr)) + kRecheckSeconds;
    if (Option(kOptionClearQty)) d.ClearQuantity();
    else d.SetInitialFocus();
    return 0;
  }
  DestroyOrderDlg();
  if ((lParam & 0xFF) != 0 && !g_bTradeBarActive) RestoreFocus();
  return 0;
}

// Closes by hand the position that a trigger watches. It returns 0 when nothing was done, 8 when
// the order window was opened for the user, and 1 when the order was sent directly.
int CTradeBar::TriggerToOrder(int n, bool sendNow, const ST_AccountKey* key) {
  ST_WtOrder image;
  ST_TradeAccount* account = nullptr;
  {
    CSingleLock lock(&m_mutexOrder, TRUE);
    if (n < 0 || n >= m_arrTrigger.GetSize() || m_arrTrigger[n].state >= TRIG_ST_CANCELLED) return 0;
    const ST_CfTrigger& t = m_arrTrigger[n];
    ST_AccountKey k{t.order.slot, t.order.accountId};
    const int a = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), k);
    if (a < 0) return 0;
    account = &m_arrAccount[a];
    image.key = t.order.key;
    image.slot = static_cast<uint16_t>(a);
    image.accountId = t.order.accountId;
    image.exchange = t.order.exchange;
    std::memcpy(image.instrument, t.order.instrument, sizeof image.instrument);
    image.decimals = t.order.decimals;
    image.qty = t.order.qty;
    // The new order takes the opposite side of the trigger's order: a buy of 2 hands is closed by
    // a sell of 2.
    const bool sell = (t.order.flags & WT_SELL) == 0;
    image.flags = static_cast<uint8_t>((sell ? WT_SELL : 0) |
                                       (IsCloseTodayExchange(image.exchange) ? WT_CLOSE_TODAY : WT_CLOSE));
    image.origin = WT_ORIGIN_TRIGGER;
    image.originState = t.state;
    image.originIndex = static_cast<int16_t>(n);
  }
  if (CheckLink(account) != LINK_OK) return 0;
  if (!sendNow) {
    OpenOrderDlgWith(image, key, true);
    return 8;
  }
  {
    CSingleLock lock(&m_mutexOrder, TRUE);
    // The lock was released after the image was taken, so the index is checked again. The trigger
    // is marked before the order is sent, and the image then takes the same state.
    if (n >= m_arrTrigger.GetSize()) return 0;
    m_arrTrigger[n].state = TRIG_ST_MANUAL_SENT;
  }
  image.originState = TRIG_ST_MANUAL_SENT;
  image.price = TriggerOrderPrice(image);
  CSingleLock lock(&m_mutexOrder, TRUE);
  const int index = AddOrder(image);
  SendOrder(m_arrOrder[index], *account);
  return 1;
}

double CTradeBar::TriggerOrderPrice(const ST_WtOrder& image) const {
  // Exchanges without a close-today flag get a price of 0, as do contracts without a quote.
  // Elsewhere the price is worked out from the live quote, the variety's tick and
  // g_nShfeMarketTicks.
  if (!IsCloseTodayExchange(image.exchange)) return 0;
  const ST_ContractKey& key = image.key;
  if (g_pQhHq == nullptr || key.index < 0 || key.index >= g_nQhCodes) return 0;
  const ST_OrderQuote q = ReadOrderQuote(g_pQhHq[key.index], GetPriceDivisor(image.decimals));
  const ST_FutVarity* v = VarityOf(key);
  return MarketablePrice(image.exchange, (image.flags & WT_SELL) == 0, q, v != nullptr ? v->priceTick : 0, g_nShfeMarketTicks);
}

// Answers the message posted by GetMarginRatio by asking the gateway how many hands can be opened.
// The account is found again from the packed key, as the list may have changed since the message
// was posted.
LRESULT CTradeBar::OnQueryMaxVolume(WPARAM wParam, LPARAM lParam) {
  ST_AccountKey key = AccountKeyFromWParam(wParam);
  const int a = FindAccount(m_arrAccount.GetData(), m_arrAccount.GetSize(), key);
  if (a < 0) return 0;
  ST_TradeAccount& account = m_arrAccount[a];
  const int s = static_cast<int>(lParam);
  if (account.IsCtp() || account.gateway == nullptr || s < 0 || s > 1) return 0;
  const int16_t index = account.quickContract[s];
  if (g_pQhCodes == nullptr || g_pQhContracts == nullptr || index < 0 || index >= g_nQhCodes) return 0;
  const ST_CodeRec& rec = g_pQhCodes[index];
  if (!AccountHasTradingCode(account, static_cast<char>(rec.market)) || CheckLink(&account) != LINK_OK) return 0;
  CGatewayConnection* connection = account.gateway->Connection();
  if (connection == nullptr) return 0;
  // Set only after the checks above pass and before the packet goes out, so the pending mark
  // stands for a query actually being sent.
  account.quickOpenable[s] = QUICK_HANDS_PENDING;
  const ST_QhContract& c = g_pQhContracts[index];
  const int32_t divisor = GetPriceDivisor(c.decimals);
  int32_t raw = g_pQhHq != nullptr ? g_pQhHq[index].Word(HQ_WORD_LAST) : 0;
  // A contract that hasn't traded yet has no last price, so the previous settlement stands in for
  // it.
  if (raw == 0 && g_pQhHq != nullptr) raw = g_pQhHq[index].Word(QH_WORD_PREV_SETTLEMENT);
  GwMaxVolumeQuery q;
  q.quickSlot = static_cast<uint16_t>(s);
  q.slot = account.slot;
  q.accountId = account.accountId;
  q.market = static_cast<char>(rec.market);
  char code[QH_INSTRUMENT_LEN + 1] = {};
  GetInstrumentCode(index, code);
  q.instrument = code;
  q.hedge = account.speculation == 0;
  q.price = static_cast<double>(raw) / divisor;
  q.codeIndex = index;
  const std::vector<uint8_t> packet = BuildGwMaxVolume(TakeTradeSeq(), q);
  connection->SendPacket(packet.data(), static_cast<int>(packet.size()));
  return 0;
}

void CTradeBar::OnMaxVolume(ST_TradeAccount& account, int16_t codeIndex) {
  // The quick order window is told only if its slot still holds the answered contract. An answer
  // for a contract the user has since left is ignored.
  if (m_pDlgQuickOrder != nullptr && m_pDlgQuickOrder->GetSafeHwnd() != 0 && account.quickContract[QUICK_ORDER_SLOT] == codeIndex)
    m_pDlgQuickOrder->PostMessage(UM_ORDER_UPDATE, static_cast<WPARAM>(account.slot | (account.accountId << 16)), QUICK_ORDER_SLOT);
  if (m_pDlgOrder == nullptr || m_pDlgOrder->GetSafeHwnd() == 0) return;
  // Both slots may hold the same contract, in which case the order window gets one message for
  // each.
  for (int s = 0; s < 2; ++s) {
    if (account.quickContract[s] != codeIndex) continue;
    m_pDlgOrder->PostMessage(UM_ORDER_UPDATE, static_cast<WPARAM>(account.slot | (account.accountId << 16)), s);
  }
}

// Spreads a change of funds to the funds tab and to whichever order windows are open. The windows
// are told by posted messages, so they refresh later from their own message handling, not inside
// this call.
void CTradeBar::OnFundsMoved(ST_TradeAccount& account) {
  m_notify.PostRefresh(TRADE_TAB_FUNDS);
  if (m_pDlgQuickOrder != nullptr && m_pDlgQuickOrder->GetSafeHwnd() != 0)
    m_pDlgQuickOrder->PostMessage(UM_ACCOUNT_UPDATE, static_cast<WPARAM>(account.slot | (account.accountId << 16)), 0);
  if (m_pDlgOrder == nullptr || m_pDlgOrder->GetSafeHwnd() == 0) return;
  m_pDlgOrder->PostMessage(UM_ACCOUNT_UPDATE, static_cast<WPARAM>(account.slot | (account.accountId << 16)), 0);
}
