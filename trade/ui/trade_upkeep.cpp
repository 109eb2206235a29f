// The panel's list queries and the upkeep its timer runs once a second: held queries, unconfirmed
// orders, the gateway links' watchdogs and reconnects, the CTP sessions' request queues, accounts
// removed, profits at live prices.
#include "trade/ui/trade_upkeep.h"

#include <vector>

#include "core/frame_settings.h"
#include "core/messages.h"
#include "core/trade_link_state.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/record_upkeep.h"
#include "trade/session/sfit_session.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/dlg_quick_order.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"
#include "platform/afx/wipe.h"

namespace {

// Index into g_abTaBaseCfg of the switch for cancelling stale one-click orders; RunUpkeep also
// needs a delay above zero seconds.
constexpr int kOneClickAutoCancelOption = 12;

int32_t Now() { return CGatewayConnection::Now(); }

// The combined kind 4 has no code of its own and falls to positions; its orders half is held by
// Take and follows later.
uint16_t QueryCodeOf(int kind) {
  switch (kind) {
    case TRADE_TAB_FUNDS: return GW_QRY_FUNDS;
    case TRADE_TAB_ORDERS: return GW_QRY_ORDERS;
    case TRADE_TAB_TRADES: return GW_QRY_TRADES;
    default: return GW_QRY_POSITIONS;
  }
}

}  // namespace

// Only decides and marks: the times move in Sent, so a caller that gets true and then sends
// nothing starts no gap. The gap is strict: a kind sent to all accounts at 100 is held at 102 and
// goes at 103.
bool CQueryThrottle::Take(int kind, bool force, int64_t now) {
  if (kind < 0 || kind >= TRADE_QUERY_KINDS) return false;
  if (!force) {
    // A clock set back counts as just asked: the request waits its turn like a quick repeat.
    if (now < last_[kind]) last_[kind] = now;
    if (now - last_[kind] <= TRADE_QUERY_GAP_SECONDS) {
      // NextHeld walks kinds 0-3 only, so a held combined request is split into its two halves or
      // it would never be picked.
      if (kind == TRADE_QUERY_POSITIONS_AND_ORDERS) {
        pending_[TRADE_TAB_POSITIONS] = pending_[TRADE_TAB_ORDERS] = now;
      } else {
        pending_[kind] = now;
      }
      return false;
    }
  }
  // The caller sends just the positions now; the orders are left for NextHeld, even when the query
  // is forced.
  if (kind == TRADE_QUERY_POSITIONS_AND_ORDERS) pending_[TRADE_TAB_ORDERS] = now;
  return true;
}

// Any query delays the held ones through lastAny_, but one for a single account leaves the kind's
// own time alone, so that the others can still be asked.
void CQueryThrottle::Sent(int kind, bool allAccounts, int64_t now) {
  lastAny_ = now;
  if (allAccounts && kind >= 0 && kind < TRADE_QUERY_KINDS) last_[kind] = now;
}

int CQueryThrottle::NextHeld(int64_t now) {
  // After the clock is set back the wait restarts from now, instead of lasting until the old time
  // is reached again.
  if (now < lastAny_) lastAny_ = now;
  if (now - lastAny_ <= TRADE_QUERY_GAP_SECONDS) return -1;
  const int kind = next_;
  // The turn moves on even when this kind has nothing held, so a held kind may wait up to four
  // passes once the gap is over.
  next_ = (next_ + 1) % TRADE_QUERY_POSITIONS_AND_ORDERS;
  if (pending_[kind] == 0) return -1;
  pending_[kind] = 0;
  return kind;
}

void CTradeBar::QueryTradeData(int kind, bool force, int account) {
  const int64_t now = Now();
  if (!m_queries.Take(kind, force, now)) return;
  // Holds for forced queries too, and comes before Sent, so a query dropped here does not delay
  // the held ones.
  if ((kind == TRADE_TAB_ORDERS || kind == TRADE_TAB_TRADES) && g_bWtCjRefreshOff) return;
  const int count = AccountCount();
  m_queries.Sent(kind, account < 0 || count == 1, now);
  const uint16_t code = QueryCodeOf(kind);
  // One sequence number is shared by the gateway requests of all accounts in this query.
  const uint16_t seq = TakeTradeSeq();
  for (int i = 0; i < count; ++i) {
    if (account >= 0 && i != account) continue;
    ST_TradeAccount& a = m_arrAccount[i];
    if (a.broker >= m_nBrokerCount) continue;
    if (a.IsCtp()) {
      if (a.session == nullptr || (a.state & ACC_STATE_CTP_LOGGED_IN) == 0) continue;
      CSfitTraderSpi* spi = a.session->Spi();
      switch (kind) {
        case TRADE_TAB_FUNDS: spi->SendQryTradingAccount(); break;
        case TRADE_TAB_ORDERS: spi->SendQryOrder(); break;
        case TRADE_TAB_TRADES: spi->SendQryTrade(); break;
        default: spi->SendQryInvestorPosition(); break;
      }
    } else if (a.gateway != nullptr && CheckLink(&a) == LINK_OK) {
      const std::vector<uint8_t> q = BuildGwAccountRequest(code, seq, a.slot, a.accountId);
      a.gateway->Connection()->SendPacket(q.data(), static_cast<int>(q.size()));
    }
  }
}

// Forced, so the per-kind gap does not hold any of the four; g_bWtCjRefreshOff still stops orders
// and trades.
void CTradeBar::QueryAllLists(int account) {
  for (int kind : {TRADE_TAB_ORDERS, TRADE_TAB_TRADES, TRADE_TAB_POSITIONS, TRADE_TAB_FUNDS})
    QueryTradeData(kind, true, account);
}

void CTradeBar::RunUpkeep() {
  if (m_bClosing || g_nTradeState == 0) return;
  if (++m_nUpkeepTicks < TRADE_UPKEEP_TICKS) return;
  m_nUpkeepTicks = 0;
  const int32_t now = Now();
  const int held = m_queries.NextHeld(now);
  if (held >= 0) QueryTradeData(held, false, -1);
  for (const std::string& line : MarkUnconfirmedOrders(*this, now)) m_ring.AddMessage(line.c_str(), 0, 1);
  if (g_abTaBaseCfg[kOneClickAutoCancelOption] && g_nOnekeyAutoDelSecs > 0)
    CancelStaleOneClickOrders(*this, m_orders, now, g_nOnekeyAutoDelSecs);
  UpkeepAccounts(now);
  UpdateOneClickPanel();
  // Strictly more than five seconds: calculated at 100, next at 106. A clock set back recalculates
  // at once.
  if ((g_nTradeTab == TRADE_TAB_POSITIONS || g_nTradeTab == TRADE_TAB_LISTS) &&
      (now - m_tLastProfitCalc > TRADE_PROFIT_SECONDS || now < m_tLastProfitCalc)) {
    m_tLastProfitCalc = now;
    if (RefreshPositionProfits(*this)) m_notify.PostRefresh(TRADE_TAB_POSITIONS);
  }
}

void CTradeBar::UpkeepAccounts(int32_t now) {
  bool anyLoggedIn = false;
  bool removed = false;
  const bool waitOpen = LoginWait().open;
  // Runs from the end because RemoveAccount closes the gap in the array: only places already
  // visited shift.
  for (int i = AccountCount() - 1; i >= 0; --i) {
    ST_TradeAccount& a = m_arrAccount[i];
    if (a.reportFlags != 0 && (now - a.reportTime > TRADE_REPORT_REFRESH_SECONDS || now < a.reportTime)) {
      a.reportFlags = 0;
      QueryTradeData(TRADE_TAB_POSITIONS, true, i);
      QueryTradeData(TRADE_TAB_FUNDS, true, i);
    }
    // Compares the whole state, not a bit, and spares the failed account while the login wait
    // dialog is open.
    bool remove = a.state == ACC_STATE_LOGIN_FAILED && !waitOpen;
    if (CGatewayConnection* c = a.gateway != nullptr ? a.gateway->Connection() : nullptr) {
      // Tested before the link state, so a connection asked to close is not reconnected.
      if (c->CloseRequested()) {
        remove = true;
      } else if (c->IsConnected()) {
        c->CheckAlive();
      } else if (now - c->LastConnectTime() > TRADE_RECONNECT_SECONDS || now < c->LastConnectTime()) {
        a.gateway->Start(a);
      }
    }
    // Set once only; renewing it each pass would keep now > removeAt false for ever. Marked at
    // 100, the account goes in the first pass at 101 or later.
    if (remove && a.removeAt == 0) a.removeAt = now;
    if (a.loginResult & ACC_LOGIN_OK) anyLoggedIn = true;
    // A CTP session logged in sends its queued requests from this pass, and is not removed.
    if (a.state & ACC_STATE_CTP_LOGGED_IN) {
      if (a.IsCtp() && a.session != nullptr) a.session->Spi()->RunRequestQueue();
      continue;
    }
    if (a.removeAt != 0 && now > a.removeAt) {
      RemoveAccount(i);
      removed = true;
    }
  }
  // What the queues refused, and what the API threads told since the last pass, takes its orders out.
  m_sfit.ApplyOrderFailures();
  if (!anyLoggedIn) g_bTradeLoggedIn = 0;
  if (removed && g_nTradeTab == TRADE_TAB_FUNDS) m_notify.PostRefresh(TRADE_TAB_FUNDS);
  // The last account is gone after a login: the trade state is reset. Setting g_nTradeTab to -1
  // keeps this block from running again.
  if (m_login.LoginStarted() && AccountCount() == 0 && g_nTradeTab != -1) {
    g_nTradeState = 0;
    g_bTradeLoggedIn = 0;
    m_queryList.exists = false;
    g_nTradeTab = -1;
    ::PostMessage(FrameWindow(), UM_ACTION, ACT_TRADEBAR, 0);
  }
}

// The connection is detached and the password wiped while the element is still in place; after
// RemoveAt the reference a no longer names this account.
void CTradeBar::RemoveAccount(int index, uint32_t closeBy) {
  ST_TradeAccount& a = m_arrAccount[index];
  m_login.DetachConnection(a, closeBy);
  ReleaseTradeAccount(a);
  WipeBytes(a.password, sizeof a.password);
  {
    CSingleLock lock(&m_mutexAccount, TRUE);
    m_arrAccount.RemoveAt(index);
  }
  // The selected account stays the one it was; the removed one's place goes to the first.
  if (g_nCurAccount > index) --g_nCurAccount;
  else if (g_nCurAccount == index) g_nCurAccount = 0;
  // The order window lists the accounts by their places in the array.
  if (m_pDlgOrder != nullptr) m_pDlgOrder->OnAccountRemoved(index);
}

// The :: is needed: the member of the same name would otherwise hide the free function.
int CTradeBar::CancelAllOrders(int16_t group, int32_t batch) { return ::CancelAllOrders(*this, m_orders, group, batch); }

int CTradeBar::SendOrderCopy(const ST_WtOrder& image, ST_TradeAccount& account) {
  return ::SendOrderCopy(*this, m_orders, image, account);
}

void CTradeBar::OnPositionsChanged(int contract, int account, bool skipTriggers) {
  if (g_nTradeTab == TRADE_TAB_POSITIONS || g_nTradeTab == TRADE_TAB_LISTS) m_notify.PostRefresh(TRADE_TAB_POSITIONS);
  // Account in the high 16 bits, contract in the low: account 2 and contract 5 give 0x00020005.
  // The mask keeps a negative contract from overwriting the account.
  const WPARAM which = static_cast<WPARAM>(static_cast<uint32_t>(account) << 16 | (static_cast<uint32_t>(contract) & 0xFFFF));
  if (m_pDlgOrder != nullptr && IsWindow(m_pDlgOrder->GetSafeHwnd()) && m_pDlgOrder->IsWindowVisible())
    m_pDlgOrder->PostMessage(UM_POSITION_CHANGED, which, 0);
  if (CDlgQuickOrder* quick = QuickOrderBar(); quick != nullptr && IsWindow(quick->GetSafeHwnd()) && quick->IsWindowVisible())
    quick->PostMessage(UM_POSITION_CHANGED, which, 0);
  if (!skipTriggers) RelinkPositionTriggers(*this, static_cast<uint16_t>(account), Now(), &m_positionFinder);
}
