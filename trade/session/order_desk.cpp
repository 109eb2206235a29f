/*
 * Sends, parks and cancels orders in the trade store's order array, through the gateway link or
 * the CTP session of the order's account. A send sets status, time and reference first, then calls
 * the back end; a refused order is reported and removed, so references into the array may not
 * outlive a send. Orders for a closed exchange are parked and some cancels are held, and
 * SendParkedOrders passes both through the same functions again. Where both locks are needed the
 * account lock comes before the order lock, and nested calls take them again, so they must be
 * re-entrant.
 */
#include "trade/session/order_desk.h"

#include <cstdio>
#include <ctime>

#include "core/push_subscription.h"
#include "trade/session/exchange_status.h"
#include "trade/session/gateway_session.h"
#include "trade/session/sfit_session.h"

namespace {

constexpr int kListOrders = 2;
constexpr int kOptionCancelConfirm = 2;
constexpr const char* kCancelCaption = "朔禾撤单确认";

int32_t Now() { return CGatewayConnection::Now(); }

bool KnowsCloseToday(char exchange) { return exchange == '0' || exchange == '3'; }

// Statuses a cancel does not go out for without asking again: refused, cancelled or under way.
bool IsCancelEndedStatus(char status) {
  // WT_ST_FILLED is not listed: CancelOrder has already stopped at its test for unfilled lots.
  switch (status) {
    case WT_ST_REFUSED_LOCALLY:
    case WT_ST_ERROR:
    case WT_ST_PART_CANCELLED:
    case WT_ST_CANCELLED:
    case WT_ST_CANCEL_SENT:
    case WT_ST_SYSTEM_CANCELLED:
    case WT_ST_EXCHANGE_REFUSED:
      return true;
    default:
      return false;
  }
}

// A result longer than 159 bytes is cut, so a longer format needs a larger buffer.
std::string Text(const char* format, int value) {
  char text[160];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

uint8_t ExchangeCharToIndex(char exchange) {
  // The codes do not follow the index order: '5' gives 3 and '3' gives 4, so subtracting '0' would
  // pick another exchange's state. Callers must test for NO_EXCHANGE before they index
  // g_abExchangeState with the result.
  switch (exchange) {
    case '0': return 0;
    case '1': return 1;
    case '2': return 2;
    case '5': return 3;
    case '3': return 4;
    default: return NO_EXCHANGE;
  }
}

std::string FormatOrderLine(const ST_WtOrder& order, const char* title, int filledLots, const char* extra) {
  char price[48];
  if (order.decimals == 0) std::snprintf(price, sizeof price, "%.0f", order.price);
  else std::snprintf(price, sizeof price, "%.*f", static_cast<int>(order.decimals), order.price);
  char filled[32] = "";
  if (filledLots != 0) std::snprintf(filled, sizeof filled, "  成交%d手", filledLots);
  char number[32] = "";
  if (order.orderNo != 0) std::snprintf(number, sizeof number, "委托号%d", order.orderNo);
  // The length is bounded by the array, so an instrument that fills the whole field without a
  // terminator is still read correctly.
  const std::string instrument(order.instrument, strnlen(order.instrument, sizeof order.instrument));
  // Close-today is tested first, so an order carrying both close flags reads 平今仓.
  const char* offset = (order.flags & WT_CLOSE_TODAY) ? "平今仓" : (order.flags & WT_CLOSE) ? "平仓" : "开仓";
  std::string line = std::string(title) + ": " + instrument + " " + price + " " + ((order.flags & WT_SELL) ? "卖" : "买") +
                     " " + std::to_string(order.qty) + "手" + filled + " " + number + " " + offset + " " +
                     ((order.flags & WT_HEDGE) ? "保值" : "投机") + " ";
  if (extra != nullptr && *extra != 0) line += std::string("   ") + extra;
  return line;
}

COrderDesk::COrderDesk(CTradeStore* store, OrderDeskListener* listener) : store_(store), listener_(listener) {}

// Works by address: a record that lies outside the array gives -1, which SendOrder uses to tell
// store records from loose ones.
int COrderDesk::IndexOf(const ST_WtOrder& order) const {
  const auto& orders = store_->m_arrOrder;
  if (orders.IsEmpty()) return -1;
  const ST_WtOrder* first = orders.GetData();
  if (&order < first || &order >= first + orders.GetSize()) return -1;
  return static_cast<int>(&order - first);
}

// Slot and account id must both match. The pointer leads into m_arrAccount and holds only while
// that array is unchanged.
ST_TradeAccount* COrderDesk::AccountOf(const ST_WtOrder& order) {
  ST_AccountKey key{order.slot, order.accountId};
  const int i = FindAccountIndex(store_->m_arrAccount.GetData(), store_->m_arrAccount.GetSize(), key);
  return i < 0 ? nullptr : &store_->m_arrAccount[i];
}

// The lock taken here ends on return while the pointer into the array lives on, so it is the
// caller's own lock that keeps the record in place until it is filled and sent.
ST_WtOrder* COrderDesk::AddPendingOrder() {
  CSingleLock lock(&store_->m_mutexOrder, TRUE);
  ST_WtOrder fresh;
  fresh.followUp = -1;
  return &store_->m_arrOrder[store_->AddOrder(fresh)];
}

// Settles the close flag, then the exchange, then whether to park, and only then touches a back
// end. When the back end refuses a record of the array, OrderFailed removes it, so the caller must
// not use order afterwards without checking that it is still there.
void COrderDesk::SendOrder(ST_WtOrder& order, ST_TradeAccount& account) {
  CSingleLock lock(&store_->m_mutexOrder, TRUE);
  // Only SHFE and INE know close-today.
  if ((order.flags & WT_CLOSE_TODAY) && !KnowsCloseToday(order.exchange))
    order.flags = static_cast<uint8_t>((order.flags & ~WT_CLOSE_TODAY) | WT_CLOSE);
  order.sendTime = Now();
  const int index = IndexOf(order);
  const uint8_t exchange = ExchangeCharToIndex(order.exchange);
  if (exchange == NO_EXCHANGE) {
    if (index >= 0) OrderFailed(index, nullptr);
    else if (!store_->m_arrOrder.IsEmpty()) order.status = WT_ST_REFUSED_LOCALLY;
    return;
  }
  // Parking returns before TakeTradeSeq, so a parked order gets its reference only when
  // SendParkedOrders sends it. For example, exchange '5' has index 3; if g_abExchangeState[3] is
  // 1, 5 or 9 the order waits.
  if (IsClosedExchangeState(g_abExchangeState[exchange])) {
    order.status = WT_ST_PARKED;
    ordersDirty_ = true;
    return;
  }
  SetWtStatus(order, WT_ST_SENT);
  // MarkUnconfirmedOrders measures the wait for an order number from this time.
  order.statusTime = Now();
  order.orderRef = TakeTradeSeq();
  ordersDirty_ = true;
  std::string why;
  bool sent = true;
  if (account.gateway != nullptr) {
    // The two back ends answer in opposite ways: the gateway returns nonzero for sent, the CTP
    // insert returns 0.
    sent = account.gateway->SendOrderInsert(order) != 0;
    if (!sent) why = "交易通讯断开, 委托未能发出";
  } else if (account.IsCtp() && account.session != nullptr) {
    sent = account.session->Spi()->SendOrderInsert(order, &why) == 0;
    // The reference, front and session the insert took find its returns.
    if (sent && index >= 0) store_->IndexOrderAt(index);
  }
  if (!sent && index >= 0) OrderFailed(index, why.c_str());
}

// Builds the text before RemoveOrder, since the record cannot be read afterwards. The listener is
// called once this function's own lock is released, though a caller such as SendOrder may still
// hold the same mutex. An index out of range is ignored without a message.
void COrderDesk::OrderFailed(int index, const char* reason) {
  std::string line;
  {
    CSingleLock lock(&store_->m_mutexOrder, TRUE);
    if (index < 0 || index >= store_->m_arrOrder.GetSize()) return;
    line = FormatOrderLine(store_->m_arrOrder[index], "报单失败", 0, reason);
    store_->RemoveOrder(index);
    ordersDirty_ = true;
  }
  listener_->PostRefresh(kListOrders);
  listener_->AddOrderMessage(line, 128);
}

void COrderDesk::SendParkedOrders(char exchange) {
  CSingleLock accounts(&store_->m_mutexAccount, TRUE);
  CSingleLock orders(&store_->m_mutexOrder, TRUE);
  // Going backwards means that a record removed by a failed send has already been visited. With
  // three orders, a failure at index 2 leaves two, and the walk goes on at index 1.
  for (int i = store_->m_arrOrder.GetSize() - 1; i >= 0; --i) {
    if (i >= store_->m_arrOrder.GetSize()) continue;  // a failed send removed records behind it
    ST_WtOrder& o = store_->m_arrOrder[i];
    if (o.exchange != exchange) continue;
    ST_TradeAccount* a = AccountOf(o);
    if (a == nullptr) continue;
    if (o.status == WT_ST_PARKED) SendOrder(o, *a);
    // A held cancel was confirmed when it was asked for: it goes without asking again.
    else if (o.cancelStatus == WT_CANCEL_HELD) CancelOrder(o, true);
  }
}

// Runs its refusals in order: no number to cancel by, nothing left to cancel, a status already
// ended, no account, an unanswered confirmation. Only then does the exchange state decide between
// holding the cancel and sending it. With silent set, an ended status returns at once instead of
// asking for a repeat.
void COrderDesk::CancelOrder(ST_WtOrder& order, bool silent) {
  CSingleLock accounts(&store_->m_mutexAccount, TRUE);
  CSingleLock orders(&store_->m_mutexOrder, TRUE);
  auto say = [&](const std::string& text) {
    if (!silent) listener_->PostFrameText(text);
  };
  // Either number is enough to go on; a CTP order can be named by its session before it has an
  // order number.
  if (order.sessionId == 0 && order.orderNo == 0) {
    say("委托号或系统号为零, 无法撤单!");
    return;
  }
  // With qty 5 and filledQty 3, two lots remain and the cancel continues; with 5 filled it stops
  // here.
  if (order.qty - order.filledQty <= 0) {
    say("未成交手数为零, 无法撤单!");
    return;
  }
  if (IsCancelEndedStatus(order.status)) {
    if (silent) return;
    const std::string text = Text("委托号: %d\r\n\r\n该委托单已经撤销或等待撤消\r\n\r\n您希望重复发撤单指令?", order.orderNo);
    if (!listener_->Confirm(kCancelCaption, text, "确认")) return;
  }
  ST_TradeAccount* a = AccountOf(order);
  if (a == nullptr) return;
  if (!silent && listener_->TradeOption(kOptionCancelConfirm)) {
    const std::string user(a->userId, strnlen(a->userId, sizeof a->userId));
    if (!listener_->Confirm(kCancelCaption, "客户号: " + user + "\r\n委托号: " + std::to_string(order.orderNo), "撤单"))
      return;
  }
  const uint8_t exchange = ExchangeCharToIndex(order.exchange);
  if (exchange == NO_EXCHANGE) return;
  const uint8_t state = g_abExchangeState[exchange];
  // State 1 also parks new orders, but a cancel in that state is still sent; only 5 and 9 hold it.
  // The hold is kept in cancelStatus and leaves status alone, and SendParkedOrders looks for it
  // there.
  if (state == 5 || state == 9) {
    order.cancelStatus = WT_CANCEL_HELD;
    ordersDirty_ = true;
    listener_->PostRefresh(kListOrders);
    return;
  }
  // On success the CTP branch leaves the status as it is, while the gateway branch sets
  // WT_ST_CANCEL_SENT itself.
  if (a->IsCtp()) {
    if (a->session != nullptr && a->session->Spi()->SendOrderAction(order, '0') != 0)
      listener_->AddOrderMessage(FormatOrderLine(order, "撤单失败", 0, "撤单请求未能发出"), 128);
  } else {
    if (CheckLink(a) != LINK_OK) {
      say("交易通讯断开, 无法撤单!  请您在交易通讯正常后再撤单");
      return;
    }
    // A cancel the link refused keeps the order's status, and says so.
    if (a->gateway->SendOrderCancel(order) == 0)
      listener_->AddOrderMessage(FormatOrderLine(order, "撤单失败", 0, "交易通讯断开, 撤单未能发出"), 128);
    else
      order.status = WT_ST_CANCEL_SENT;
  }
  ordersDirty_ = true;
  listener_->PostRefresh(kListOrders);
}

// Tests the hops from the client outwards, so the message names the first broken one. A null
// account fails without a message. An account with a session but no gateway connection passes
// without any test of the session's own state.
int COrderDesk::CheckLink(const ST_TradeAccount* account) {
  if (account == nullptr) return LINK_NONE;
  const CGatewayConnection* c = account->gateway != nullptr ? account->gateway->Connection() : nullptr;
  if (c == nullptr) {
    if (account->session != nullptr) return LINK_OK;
    listener_->AddOrderMessage("链路不通:客户<==>朔禾网关!", 128);
    return LINK_NONE;
  }
  if (!c->IsConnected()) {
    listener_->AddOrderMessage("链路不通:客户<==>朔禾网关!", 128);
    return LINK_CLIENT_DOWN;
  }
  if (!c->GatewayLinkUp()) {
    listener_->AddOrderMessage("链路不通:朔禾网关<==>交易网关!", 128);
    return LINK_GATEWAY_DOWN;
  }
  return LINK_OK;
}

// Asks for a resubscription when some AddSubscription call returned true, or when parked records
// were looked at and exist, even if none of their contracts was added. The position lock is
// released before the order lock is taken, so the two are not nested here.
void COrderDesk::WatchActiveCodes(int kind) {
  bool added = false;
  // The call stands first in the || so that it still runs for every key once added is true.
  auto watch = [&](const ST_ContractKey& key) { added = AddSubscription(key) || added; };
  bool parked = false;
  if (kind == 255 || kind == 1) {
    CSingleLock lock(&store_->m_mutexPosition, TRUE);
    for (int i = 0; i < store_->m_arrPosition.GetSize(); ++i) watch(store_->m_arrPosition[i].key);
    // The count is refreshed only for kinds 255 and 1, the ones that walk the positions.
    store_->m_nPositionCount = store_->m_arrPosition.GetSize();
  }
  {
    CSingleLock lock(&store_->m_mutexOrder, TRUE);
    if (kind == 255 || kind == 2)
      for (int i = 0; i < store_->m_arrOrder.GetSize(); ++i) watch(store_->m_arrOrder[i].key);
    if (kind == 255 || kind == 5)
      for (int i = 0; i < store_->m_arrTrigger.GetSize(); ++i)
        if (store_->m_arrTrigger[i].state < TRIG_ST_CANCELLED) watch(store_->m_arrTrigger[i].order.key);
    if (kind == 255 || kind == 7)
      for (int i = 0; i < store_->m_arrArbitrage.GetSize(); ++i)
        if (store_->m_arrArbitrage[i].state < TRIG_ST_CANCELLED)
          for (const ST_TaoliLeg& leg : store_->m_arrArbitrage[i].legs) watch(leg.key);
    if (kind == 255 || kind == 6) {
      for (int i = 0; i < store_->m_arrParked.GetSize(); ++i) watch(store_->m_arrParked[i].key);
      parked = !store_->m_arrParked.IsEmpty();
    }
  }
  if (added || parked) listener_->PostResubscribe();
}
