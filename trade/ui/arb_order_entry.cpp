// The trade panel's side of arbitrage orders: the window opened on the chosen pair or on a record,
// and its submit turned into a new record or applied to the modified one.
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "pages/multi_contracts.h"
#include "trade/ui/dlg_arb_order.h"
#include "trade/ui/order_entry.h"
#include "trade/ui/trade_bar.h"

namespace {

// A market of 0 marks a leg that has not been chosen.
bool KeySet(const ST_ContractKey& key) { return key.market != 0; }

}  // namespace

void CTradeBar::OpenArbOrderDlg() {
  // An order window that cannot be released stays, and no arbitrage window is opened.
  if (!ReleaseOrderDlg()) return;
  ST_ContractKey a = g_multiContracts.head.keyA;
  ST_ContractKey b = g_multiContracts.head.keyB;
  if (!KeySet(a) || !KeySet(b) || FindCodeRec(&a, true) == nullptr || FindCodeRec(&b, true) == nullptr) {
    m_ring.ShowMessage("请先指定套利合约(通过行情报价窗口弹出菜单选定)");
    return;
  }
  auto* dlg = new CDlgArbOrder(&m_arrAccount, nullptr, this);
  dlg->m_legs[0].key = a;
  dlg->m_legs[1].key = b;
  dlg->m_nDirection = 0;
  dlg->m_nQuantity = 1;
  dlg->m_nOffset = 0;
  ShowOrderDlg(dlg);
}

// Loads a record into a new order window. If an order window is already open it is only brought
// up, and the record asked for is not loaded. The return value is 0 on every path.
int CTradeBar::EditArbOrder(int n) {
  if (m_pDlgOrder != nullptr) {
    m_pDlgOrder->ShowWindow(SW_SHOW);
    return 0;
  }
  ST_TaoliOrder r;
  {
    CSingleLock lock(&m_mutexOrder, TRUE);
    // States from 64 up are finished or withdrawn and cannot be edited; OnArbOrderSubmit applies
    // the same limit.
    if (n < 0 || n >= m_arrArbitrage.GetSize() || m_arrArbitrage[n].state >= 64) return 0;
    // Copied under the lock so that the window is filled from one consistent state without holding
    // the lock while it is built.
    r = m_arrArbitrage[n];
  }
  ST_AccountKey key{r.slot, r.accountId};
  auto* dlg = new CDlgArbOrder(&m_arrAccount, &key, this);
  std::memcpy(static_cast<void*>(dlg->m_legs), r.legs, sizeof r.legs);
  dlg->m_nConditions = r.conditions;
  dlg->m_nDirection = static_cast<uint8_t>(r.direction != 0 ? 1 : 0);
  dlg->m_nDecimals = r.decimals;
  // A mode above ARB_OC_TODAY_OPEN is shown as 0, the plain opening of both legs.
  dlg->m_nOffset = r.openClose <= ARB_OC_TODAY_OPEN ? r.openClose : 0;
  dlg->m_nQuantity = r.qty;
  dlg->m_nTriggerCompare = static_cast<uint8_t>(r.compare != 0 ? 1 : 0);
  dlg->m_dTriggerPrice = r.triggerSpread;
  dlg->m_dTrailDistance = r.trailDistance;
  dlg->m_dStopLoss = r.stopLossSpread;
  dlg->m_dTakeProfit = r.takeProfitSpread;
  // This index makes OnArbOrderSubmit change the record instead of adding one; a negative value
  // there means a new order.
  dlg->m_nModifiedArb = static_cast<int16_t>(n);
  dlg->m_nModifiedArbState = r.state;
  ShowOrderDlg(dlg);
  return 0;
}

void CTradeBar::SubmitArbitrageOrder(int a, int hands) {
  auto* d = dynamic_cast<CDlgArbOrder*>(m_pDlgOrder);
  ST_TradeAccount* account = AccountAt(a);
  if (d == nullptr || account == nullptr) return;
  if (hands <= 0) {
    m_ring.ShowMessage("委托手数应大于0!");
    return;
  }
  // Both legs are checked before anything is built, since the account needs a trading code in each
  // leg's market.
  for (const ST_TaoliLeg& leg : d->m_legs) {
    if (!AccountHasTradingCode(*account, static_cast<char>(leg.key.market))) {
      m_ring.ShowMessage("该帐户无交易编码! 如帐户分组中某帐户新开通交易编码,需重新建立分组!");
      return;
    }
  }
  ST_TaoliOrder r;
  r.createTime = static_cast<int32_t>(std::time(nullptr));
  r.conditions = d->m_nConditions;
  r.triggerSpread = d->m_dTriggerPrice;
  r.compare = d->m_nTriggerCompare;
  for (int i = 0; i < 2; ++i) {
    r.legs[i] = d->m_legs[i];
    r.legs[i].key.selector = 0;
  }
  ClearLegPlaceholders(r);
  r.slot = static_cast<uint16_t>(a);
  r.accountId = account->accountId;
  r.direction = d->m_nDirection;
  r.openClose = static_cast<uint8_t>(d->m_nOffset);
  r.qty = hands;
  r.trailDistance = d->m_dTrailDistance;
  r.stopLossSpread = d->m_dStopLoss;
  r.takeProfitSpread = d->m_dTakeProfit;
  r.decimals = d->m_nDecimals;
  AddArbitrage(r);
  // Checks at once, so a record whose condition already holds, or which has no price condition,
  // need not wait for the next check.
  if (d->m_nSendMode == ORDER_SEND_NORMAL) ArbitrageCheck();
}

void CTradeBar::OnArbOrderSubmit() {
  auto* d = dynamic_cast<CDlgArbOrder*>(m_pDlgOrder);
  if (d == nullptr) return;
  if (AccountAt(d->m_nAccount) == nullptr) {
    m_ring.ShowMessage("下单输入有误!");
    return;
  }
  if (d->m_nSendMode != ORDER_SEND_NORMAL) return;
  const int m = d->m_nModifiedArb;
  if (m < 0) {
    SubmitArbitrageOrder(d->m_nAccount, d->m_nQuantity);
  } else {
    bool applied = false;
    {
      CSingleLock lock(&m_mutexOrder, TRUE);
      // Tested again under the lock because the record may have been filled or withdrawn while the
      // window was open.
      if (m < m_arrArbitrage.GetSize() && m_arrArbitrage[m].state < 64) {
        ST_TaoliOrder& r = m_arrArbitrage[m];
        const bool trailingBefore = (r.conditions & TRIG_TRAILING) != 0;
        // Turning trailing on, or changing its distance, asks for a new start, and the record's
        // started flag is not carried over. Without that flag DecideArbitrage sets the level
        // afresh from the entry spread: with direction 0, entry 11 and distance 3 it is 8. With an
        // unchanged distance the flag is kept, and so is the level already reached.
        const bool restart = (d->m_nConditions & TRIG_TRAILING) && (!trailingBefore || r.trailDistance != d->m_dTrailDistance);
        const uint8_t started = restart ? 0 : static_cast<uint8_t>(r.conditions & TRIG_TRAIL_STARTED);
        // Only the terms are replaced from here on; the legs, the account and the trailing level
        // stay the record's own.
        r.conditions = static_cast<uint8_t>(d->m_nConditions | started);
        r.triggerSpread = d->m_dTriggerPrice;
        r.compare = d->m_nTriggerCompare;
        r.direction = d->m_nDirection;
        r.openClose = static_cast<uint8_t>(d->m_nOffset);
        r.qty = d->m_nQuantity;
        r.trailDistance = d->m_dTrailDistance;
        r.stopLossSpread = d->m_dStopLoss;
        r.takeProfitSpread = d->m_dTakeProfit;
        r.decimals = d->m_nDecimals;
        MarkMonitorsStale();
        applied = true;
      }
    }
    // Runs after the block above has released the lock. When the record was already finished, the
    // user is told that nothing was changed.
    if (applied) ArbitrageCheck();
    else m_ring.ShowMessage("套利单已经撤单或完成, 不能再修改!");
  }
  if (g_nTradeTab == TRADE_TAB_ARBITRAGE) m_notify.PostRefresh(TRADE_TAB_ARBITRAGE);
}
