// The gateway session's answers and reports: each applied to the trade store's records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/futures_varieties.h"
#include "core/push_subscription.h"
#include "platform/afx/cstring.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/order_desk.h"
#include "trade/session/report_followups.h"

namespace {

// The contract multiplier of a futures code-table index; 0 without a variety.
int32_t MaxVolumeMultiplier(int16_t index) {
  // The index itself is not checked against the table here; OnMaxVolumeAnswer checks it against
  // g_nQhCodes before calling.
  if (g_pQhContracts == nullptr) return 0;
  const int16_t v = g_pQhContracts[index].varity;
  return v >= 0 && static_cast<size_t>(v) < g_futVarities.size() ? g_futVarities[v].lotSize : 0;
}

constexpr int kListFunds = 0;
constexpr int kListPositions = 1;
constexpr int kListOrders = 2;
constexpr int kListTrades = 3;
constexpr uint8_t kRed = 128;
constexpr uint16_t kEndOfList = 0xFFFF;
constexpr uint16_t kEndOfListToo = 0xFFFE;
constexpr double kFundsChangeTold = 10;

bool IsEndAux(uint16_t aux) { return aux == kEndOfList || aux == kEndOfListToo; }

// Text from outside: up to its NUL, whole GBK characters only.
std::string CleanText(const char* text, size_t size) {
  // The field may fill its whole size without a NUL, hence the bounded length. The copy gives
  // GbkSafeLength a terminated string, and its result drops a double-byte character cut in half at
  // the end.
  const size_t n = strnlen(text, size);
  const std::string bounded(text, n);
  return std::string(text, GbkSafeLength(bounded.c_str(), n));
}

template <size_t N>
std::string Instrument(const char (&field)[N]) {
  return CleanText(field, N);
}

// The format must hold exactly one %s. A longer result is cut at 199 bytes.
std::string Format(const char* format, const std::string& value) {
  char text[200];
  std::snprintf(text, sizeof text, format, value.c_str());
  return text;
}

bool IsFillStatus(char status) { return status == WT_ST_FILLED || status == WT_ST_PART_FILLED; }

// The account has an order sent but still without its number: a report may be ahead of its answer.
bool HasUnnumberedOrder(const CTradeStore& store, uint16_t accountId) {
  for (int i = 0; i < store.m_arrOrder.GetSize(); ++i) {
    const ST_WtOrder& o = store.m_arrOrder[i];
    if (o.accountId == accountId && o.orderNo == 0 && o.status == WT_ST_SENT) return true;
  }
  return false;
}

}  // namespace

// Dispatches on in.base through the table; a base that is not listed is ignored. Pushed reports
// and query answers share a handler where their records have the same layout, and the handler
// tells them apart by in.base again. No lock is held here: handlers that work on the store's lists
// take its mutexes themselves.
void CGatewaySession::OnAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in) {
  static const struct {
    uint16_t code;
    void (CGatewaySession::*handler)(ST_TradeAccount&, CTradeStore&, const Answer&);
  } kAnswers[] = {
      {GW_TRADING_CODE, &CGatewaySession::OnTradingCode},
      {GW_RSP_ORDER_INSERT, &CGatewaySession::OnInsertAnswer},
      {GW_RSP_ORDER_CANCEL, &CGatewaySession::OnCancelAnswer},
      {GW_RTN_ORDER, &CGatewaySession::OnOrderReport},
      {GW_RTN_ORDER_CANCELLED, &CGatewaySession::OnOrderReport},
      {GW_RSP_QRY_ORDERS, &CGatewaySession::OnOrderReport},
      {GW_RTN_TRADE, &CGatewaySession::OnTradeReport},
      {GW_RSP_QRY_TRADES, &CGatewaySession::OnTradeReport},
      {GW_RSP_QRY_POSITIONS, &CGatewaySession::OnPositionsAnswer},
      {GW_RSP_QRY_FUNDS, &CGatewaySession::OnFundsAnswer},
      {GW_RSP_MAX_VOLUME, &CGatewaySession::OnMaxVolumeAnswer},
      {GW_NOTICE, &CGatewaySession::OnNotice},
  };
  for (const auto& a : kAnswers)
    if (a.code == in.base) (this->*a.handler)(account, store, in);
}

void CGatewaySession::ShowError(const Answer& in) {
  std::string text;
  if (!GwReadErrorText(in.packet, in.length, &text)) return;
  listener_->AddGwMessage(CleanText(text.data(), text.size()), kRed);
}

// Puts a report aside when its order is unknown but the account still has a sent order without a
// number, since the report may belong to that one. Returns true when the packet was kept, and the
// caller must then stop without applying it. It scans the orders without locking, so both callers
// hold m_mutexOrder.
bool CGatewaySession::KeepIfEarly(const ST_TradeAccount& account, CTradeStore& store, const Answer& in,
                                  int32_t orderNo) {
  // During a replay nothing is kept again: a report that still finds no order is then handled as
  // one of an unknown order instead of going back into the queue.
  if (replaying_ || !HasUnnumberedOrder(store, account.accountId)) return false;
  const int32_t now = CGatewayConnection::Now();
  // Packets are appended in time order, so the expired ones are at the front. A full queue also
  // loses its oldest packet to make room for the new one.
  while (!kept_.empty() && (now - kept_.front().time > GW_KEPT_SECONDS || kept_.size() >= GW_KEPT_MAX))
    kept_.pop_front();
  // The bytes are copied because the packet has to outlive this call.
  kept_.push_back({now, orderNo, std::vector<uint8_t>(in.packet, in.packet + in.length)});
  return true;
}

// Called once an insert answer has given an order its number. Takes the packets kept for that
// number out of the queue, drops the expired ones, leaves the others waiting and passes the taken
// ones through OnPacket in the order they came.
void CGatewaySession::ReplayKept(ST_TradeAccount& account, int32_t orderNo) {
  const int32_t now = CGatewayConnection::Now();
  std::deque<Kept> due;
  for (auto k = kept_.begin(); k != kept_.end();) {
    // A keeping time later than now means the clock was set back; the age cannot be told then, so
    // the packet counts as expired.
    const bool expired = now - k->time > GW_KEPT_SECONDS || now < k->time;
    if (!expired && k->orderNo != orderNo) {
      ++k;
      continue;
    }
    if (!expired) due.push_back(std::move(*k));
    k = kept_.erase(k);
  }
  replaying_ = true;
  // The due packets were moved out of kept_ first, so handling them cannot disturb the loop over
  // the queue.
  for (const Kept& k : due) OnPacket(account, k.packet.data(), k.packet.size());
  replaying_ = false;
}

void CGatewaySession::OnTradingCode(ST_TradeAccount& account, CTradeStore&, const Answer& in) {
  GwTradingCode code;
  if (GwReadTradingCode(in.packet, in.length, &code)) account.exchangeMarks[code.exchangeIndex] = code.exchangeCode;
}

// Ties the gateway's order number to the record that was sent without one. The answer carries no
// local index, so the record is found by the account, a missing number, a status of sent or
// unconfirmed, and the sequence number equal to orderRef cut to 16 bits.
void CGatewaySession::OnInsertAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in) {
  int32_t confirmed = 0;
  {
    CSingleLock lock(&store.m_mutexOrder, TRUE);
    int index = -1;
    for (int i = 0; i < store.m_arrOrder.GetSize() && index < 0; ++i) {
      const ST_WtOrder& o = store.m_arrOrder[i];
      if (o.orderNo == 0 && o.accountId == account.accountId &&
          (o.status == WT_ST_SENT || o.status == WT_ST_UNCONFIRMED) && static_cast<uint16_t>(o.orderRef) == in.head.seq)
        index = i;
    }
    if (index < 0) {
      listener_->AddGwMessage("Error:委托回报找不到原委托单!", kRed);
    } else if (!in.Success()) {
      SetWtStatus(store.m_arrOrder[index], WT_ST_ERROR);
      ShowError(in);
    } else {
      GwRspOrderInsert r;
      if (!GwReadRspOrderInsert(in.packet, in.length, &r)) return;
      ST_WtOrder& o = store.m_arrOrder[index];
      // From here on reports find the order by this number, so it is stored before IndexOrderAt is
      // called for the record.
      o.orderNo = r.orderNo;
      store.IndexOrderAt(index);
      SetWtStatus(o, r.status);
      o.statusTime = r.statusTime;
      // The gateway may have turned a close into a close-today or back.
      if ((r.flags & (WT_CLOSE | WT_CLOSE_TODAY)) && r.flags != o.flags && (r.flags & WT_SELL) == (o.flags & WT_SELL))
        o.flags = r.flags;
      listener_->AddGwMessage(FormatOrderLine(o, "委托单已确认", 0, nullptr), 0);
      ProcessOrderReport(store, index, listener_->GwOrderDesk());
      // A later record of the same order is a duplicate.
      const ST_WtOrder copy = store.m_arrOrder[index];
      // Runs from the end down to just above index, so a removal shifts neither the records still
      // to be looked at nor the confirmed order. The copy is taken after ProcessOrderReport, which
      // works on the store and its orders.
      for (int i = store.m_arrOrder.GetSize() - 1; i > index; --i) {
        const ST_WtOrder& d = store.m_arrOrder[i];
        if (d.accountId == copy.accountId && d.orderNo == copy.orderNo && d.key.market == copy.key.market)
          store.RemoveOrder(i);
      }
      confirmed = copy.orderNo;
    }
  }
  listener_->PostGwRefresh(kListOrders);
  // Done after the lock's block has ended, because the replayed reports lock m_mutexOrder
  // themselves. confirmed stays 0 for a refused or unmatched insert, and nothing is replayed then.
  if (confirmed != 0) ReplayKept(account, confirmed);
}

// Finds the order by its 16-bit reference and ends the search at the first match. The confirmation
// is noted only if the low 16 bits of the order number agree as well. The order's status is left
// alone here; just cancelTime and cancelStatus are written.
void CGatewaySession::OnCancelAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in) {
  GwRspOrderCancel r;
  if (!GwReadRspOrderCancel(in.packet, in.length, &r)) return;
  {
    CSingleLock lock(&store.m_mutexOrder, TRUE);
    for (int i = 0; i < store.m_arrOrder.GetSize(); ++i) {
      ST_WtOrder& o = store.m_arrOrder[i];
      if (o.accountId != account.accountId || static_cast<uint16_t>(o.orderRef) != r.seq) continue;
      if (!in.Success()) {
        ShowError(in);
      } else if (static_cast<uint16_t>(o.orderNo) == r.orderNo) {
        o.cancelTime = CGatewayConnection::Now();
        o.cancelStatus = 0;
        listener_->AddGwMessage(FormatOrderLine(o, "撤单已确认", 0, nullptr), 0);
      }
      break;
    }
  }
  listener_->PostGwRefresh(kListOrders);
}

// Applies a pushed report or one record of the order query to the order with that number, or adds
// a new record when none fits. A list's end mark carries no order and just refreshes the panel.
void CGatewaySession::OnOrderReport(ST_TradeAccount& account, CTradeStore& store, const Answer& in) {
  if (!in.Success()) {
    ShowError(in);
    return;
  }
  if (in.base == GW_RSP_QRY_ORDERS && in.head.count < 0 && IsEndAux(in.head.aux)) {
    listener_->PostGwRefresh(kListOrders);
    return;
  }
  ST_GwOrderReport r;
  if (!GwReadBody(in.packet, in.length, &r)) return;
  // The wire field may be full to its last byte, and lookup_ takes it as a C string.
  r.instrument[sizeof r.instrument - 1] = 0;
  const bool pushed = in.base != GW_RSP_QRY_ORDERS;
  if (in.base == GW_RTN_ORDER) account.reportFlags |= ACC_REPORT_ORDER;
  if (in.base == GW_RTN_ORDER_CANCELLED) account.reportFlags |= ACC_REPORT_SYSTEM_CANCEL;
  if (pushed) account.reportTime = CGatewayConnection::Now();
  // The wire record is laid over the order starting at exchange, for the comparison and for the
  // copy into a new record. The assertion pins both ends of that span, bytes 14 to 96 or 82 bytes
  // in all; moving a field within it would make both read the wrong data.
  static_assert(offsetof(ST_WtOrder, exchange) == 14 && offsetof(ST_WtOrder, cancelTime) + 4 == 96);
  constexpr size_t kSameOrder = 33;  // exchange, instrument and flags
  std::string line;
  {
    CSingleLock lock(&store.m_mutexOrder, TRUE);
    int index = -1;
    // The number's first record, found at once; a scan goes on past records that differ.
    int first = store.FindOrderByNumber(account.accountId, r.orderNo);
    if (first < 0) first = store.m_arrOrder.GetSize();
    for (int i = first; i < store.m_arrOrder.GetSize() && index < 0; ++i) {
      ST_WtOrder& o = store.m_arrOrder[i];
      if (o.accountId != account.accountId || o.orderNo != r.orderNo) continue;
      // The same number with another exchange, instrument or flags is not taken as this order. The
      // search goes on, and if no later record agrees the report is treated as one of an unknown
      // order.
      if (std::memcmp(&o.exchange, &r, kSameOrder) != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "出错: 委托号=%d, 委托回报与原委托不一致!", r.orderNo);
        listener_->AddGwMessage(text, kRed);
        continue;
      }
      // Set before the fill check below, so a report skipped there still counts as found: the loop
      // ends and no second record is added.
      index = i;
      // A plain order report never overrides a fill status: the trade report sets it.
      if (in.base == GW_RTN_ORDER && (IsFillStatus(r.status) || IsFillStatus(o.status))) continue;
      SetWtStatus(o, r.status);
      // A zero time or price in the report means it has no value to give, so what the order
      // already holds stays. The quantities are taken over even when zero.
      if (r.statusTime != 0) o.statusTime = r.statusTime;
      if (r.fillPrice > 0) o.fillPrice = r.fillPrice;
      o.filledQty = r.filledQuantity;
      o.openQty = r.openQuantity;
      o.sysOrderNo = r.exchangeOrderNo;
      if (r.insertTime != 0) o.insertTime = r.insertTime;
      if (r.cancelTime != 0) o.cancelTime = r.cancelTime;
      ProcessOrderReport(store, i, listener_->GwOrderDesk());
    }
    if (index < 0) {
      // Just the plain order report waits; a system cancel or a query record of an unknown order
      // is added at once. Returning here also skips the funds query and the refreshes, which
      // follow when the packet is replayed.
      if (in.base == GW_RTN_ORDER && KeepIfEarly(account, store, in, r.orderNo)) return;
      ST_WtOrder fresh;
      fresh.followUp = -1;
      fresh.slot = account.slot;
      fresh.accountId = account.accountId;
      std::memcpy(&fresh.exchange, &r, sizeof r);
      // Gives an order of an unknown contract at least its market. A successful lookup replaces
      // the whole key.
      fresh.key.market = static_cast<uint8_t>(r.exchange);
      SfitContract c{};
      if (lookup_(r.exchange, r.instrument, &c)) {
        fresh.key = c.key;
        fresh.decimals = c.decimals;
      } else {
        listener_->AddGwMessage(Format("出错: 委托回报, 合约%s找不到对应的朔禾代码!", Instrument(r.instrument)), kRed);
      }
      index = store.AddOrder(fresh);
    }
    if (in.base == GW_RTN_ORDER_CANCELLED && in.head.errorLength > 0) {
      // The reason follows the fixed record. Its stated length is limited to what the packet still
      // holds: if the record ended at byte 100 of a 120-byte packet, a stated 40 would become 20,
      // and a packet that ends earlier gives 0.
      const size_t at = sizeof(ST_GwReplyHead) + sizeof r;
      const size_t n = std::min<size_t>(static_cast<size_t>(in.head.errorLength), in.head.length - std::min<size_t>(at, in.head.length));
      const std::string reason = CleanText(reinterpret_cast<const char*>(in.packet + at), n);
      line = FormatOrderLine(store.m_arrOrder[index], "系统撤单", 0, reason.c_str());
    }
  }
  if (!line.empty()) listener_->AddGwMessage(line, kRed);
  if (pushed) {
    const std::vector<uint8_t> q = BuildGwAccountRequest(GW_QRY_FUNDS, TakeTradeSeq(), account.slot, account.accountId);
    connection_->SendPacket(q.data(), static_cast<int>(q.size()));
    listener_->PostGwRefresh(kListPositions);
  }
  if (pushed || in.LastOfList()) listener_->PostGwRefresh(kListOrders);
}

// Applies a fill in three steps: the order's quantities under m_mutexOrder, the trade record under
// m_mutexTrade, then the follow-ups and queries with neither held. The two locks are never held
// together here.
void CGatewaySession::OnTradeReport(ST_TradeAccount& account, CTradeStore& store, const Answer& in) {
  if (!in.Success()) {
    ShowError(in);
    return;
  }
  const bool pushed = in.base == GW_RTN_TRADE;
  if (!pushed && in.head.count < 0 && IsEndAux(in.head.aux)) {
    listener_->PostGwRefresh(kListTrades);
    listener_->PostGwRefresh(kListOrders);
    return;
  }
  ST_GwTradeReport r;
  if (!GwReadBody(in.packet, in.length, &r)) return;
  r.instrument[sizeof r.instrument - 1] = 0;
  if (static_cast<uint32_t>(r.tradeNo) > account.lastTradeNo) account.lastTradeNo = static_cast<uint32_t>(r.tradeNo);
  // Stays -1 when no order matches. The order follow-up is then skipped, and a pushed report takes
  // the partial-fill branch further down.
  int32_t openQty = -1;
  int orderIndex = -1;
  {
    CSingleLock lock(&store.m_mutexOrder, TRUE);
    int first = store.FindOrderByNumber(account.accountId, r.orderNo);
    if (first < 0) first = store.m_arrOrder.GetSize();
    for (int i = first; i < store.m_arrOrder.GetSize() && orderIndex < 0; ++i) {
      const ST_WtOrder& o = store.m_arrOrder[i];
      if (o.accountId == account.accountId && o.orderNo == r.orderNo && o.exchange == r.exchange) orderIndex = i;
    }
    if (orderIndex < 0) {
      // Returns before the trade is stored, so a kept report leaves no trace in the trade list
      // until its replay.
      if (pushed && KeepIfEarly(account, store, in, r.orderNo)) return;
    } else {
      ST_WtOrder& o = store.m_arrOrder[orderIndex];
      // The order is already full, as when its report was applied earlier or the push is a repeat,
      // so nothing more is subtracted.
      if (pushed && o.filledQty >= o.qty) {
        o.openQty = 0;
      } else if (r.openQuantity >= 0) {
        // With an open quantity in the report the filled one follows from it: an order of 10 with
        // 4 open has 6 filled.
        o.openQty = r.openQuantity;
        if (o.qty >= r.openQuantity) o.filledQty = o.qty - r.openQuantity;
      } else {
        // Without an open quantity the fill is subtracted from what was open. An order of 10 with
        // no fill price yet starts from 10, so a fill of 3 leaves 7; the next, of 2, starts from
        // openQty and leaves 5. A fill of the whole order leaves 0 directly.
        const int32_t base = o.fillPrice > 0 ? o.openQty : o.qty;
        o.openQty = r.quantity == o.qty ? 0 : std::max(0, base - r.quantity);
      }
      // Must come after the calculation above, which reads a positive fillPrice as the sign of an
      // earlier fill.
      o.fillPrice = r.price;
      o.sysOrderNo = r.exchangeOrderNo;
      openQty = o.openQty;
      if (pushed) {
        SetWtStatus(o, r.status);
        listener_->AddGwMessage(FormatOrderLine(o, "成交回报", r.quantity, nullptr), 0);
      }
    }
  }
  // The trade is stored even when no order was found. The report is copied over the record from
  // exchange on, and as with orders the market alone is set for a contract the lookup does not
  // know.
  ST_CjTrade fill;
  fill.slot = account.slot;
  fill.accountId = account.accountId;
  std::memcpy(&fill.exchange, &r, sizeof r);
  fill.key.market = static_cast<uint8_t>(r.exchange);
  SfitContract c{};
  const bool known = lookup_(r.exchange, r.instrument, &c);
  if (known) fill.key = c.key;
  {
    CSingleLock lock(&store.m_mutexTrade, TRUE);
    // A report of a fill already kept (a repeat, or the query after it) rewrites it.
    const int at = store.FindCtpTrade(account.accountId, r.exchange, std::string(), r.tradeNo, r.orderNo);
    store.PutCtpTrade(at, fill, std::string());
  }
  if (!known) {
    listener_->AddGwMessage(Format("查询成交明细有误: 合约%s找不到对应的朔禾代码!", Instrument(r.instrument)), kRed);
  } else if (orderIndex >= 0 && openQty == 0) {
    // Runs after the fill is in the trade list, and only for an order with nothing left open and a
    // known contract.
    ProcessTradeReport(store, orderIndex, listener_->GwOrderDesk());
  }
  if (pushed) {
    // A completed order asks for positions and funds at once. A partial fill just leaves a flag
    // and the time on the account, so a run of small fills does not send two queries each.
    if (openQty == 0) {
      for (uint16_t code : {GW_QRY_POSITIONS, GW_QRY_FUNDS}) {
        const std::vector<uint8_t> q = BuildGwAccountRequest(code, TakeTradeSeq(), account.slot, account.accountId);
        connection_->SendPacket(q.data(), static_cast<int>(q.size()));
      }
    } else {
      account.reportFlags |= ACC_REPORT_PART_FILL;
      account.reportTime = CGatewayConnection::Now();
    }
  }
  if (pushed || in.LastOfList()) {
    listener_->PostGwRefresh(kListTrades);
    listener_->PostGwRefresh(kListPositions);
    listener_->PostGwRefresh(kListOrders);
  }
}

// Reads two list forms. In the side form each record is one side of a contract, and the records
// are emptied at the start and pruned at the end. In the other form the account's records are
// removed at the start and built anew.
void CGatewaySession::OnPositionsAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in) {
  if (!in.Success()) {
    ShowError(in);
    return;
  }
  const bool sideForm = (in.code & GW_POSITION_SIDE_BIT) != 0;
  // The side form lists only the sides the account holds: a side it leaves out holds nothing, and
  // a record left with neither side goes once the list is complete.
  auto clearSides = [&](bool removeEmpty) {
    CSingleLock lock(&store.m_mutexPosition, TRUE);
    auto& positions = store.m_arrPosition;
    // Goes downwards so that RemoveAt does not shift records not yet visited.
    for (int i = positions.GetSize() - 1; i >= 0; --i) {
      ST_CcPosition& p = positions[i];
      if (p.accountId != account.accountId) continue;
      if (removeEmpty) {
        if (p.longQty <= 0 && p.shortQty <= 0) positions.RemoveAt(i);
        continue;
      }
      p.longQty = p.longToday = p.longClosable = p.longTodayClosable = p.longFrozen = 0;
      p.shortQty = p.shortToday = p.shortClosable = p.shortTodayClosable = p.shortFrozen = 0;
      p.longMarkProfit = p.longFloatProfit = p.shortMarkProfit = p.shortFloatProfit = p.markProfit = 0;
    }
    store.m_nPositionCount = positions.GetSize();
  };
  if (sideForm && IsEndAux(in.head.aux)) {
    // An account without positions may send the end mark alone, with no first record to empty the
    // sides. They are emptied here, and the next call then removes all its records.
    if (in.head.count <= 0) clearSides(false);
    clearSides(true);
    listener_->PostGwRefresh(kListPositions);
    return;
  }
  // The first record of a list empties the quantities but keeps the records. If an account held 3
  // long and 2 short and the list names only the long side, the short side stays at 0 and the
  // record survives.
  if (sideForm && in.head.aux == 0) clearSides(false);
  bool fresh = false;
  SfitContract c{};
  bool known = false;
  std::string instrument;
  {
    CSingleLock lock(&store.m_mutexPosition, TRUE);
    auto& positions = store.m_arrPosition;
    auto find = [&](char exchange, const std::string& code, uint8_t hedge) -> ST_CcPosition* {
      for (int i = 0; i < positions.GetSize(); ++i) {
        ST_CcPosition& p = positions[i];
        if (p.accountId == account.accountId && p.exchange == exchange && code == p.instrument && p.hedge == hedge)
          return &p;
      }
      return nullptr;
    };
    auto make = [&](char exchange, uint8_t hedge) {
      ST_CcPosition* p = store.InsertPosition(account.slot);
      p->slot = account.slot;
      p->accountId = account.accountId;
      p->exchange = exchange;
      // Copies at most one byte less than the field, leaving its last byte untouched for the
      // terminator.
      std::memcpy(p->instrument, instrument.data(), std::min(instrument.size(), sizeof p->instrument - 1));
      p->hedge = hedge;
      p->key.market = static_cast<uint8_t>(exchange);
      if (known) p->key = c.key;
      fresh = true;
      return p;
    };
    if (sideForm) {
      ST_GwPositionSide r;
      if (!GwReadBody(in.packet, in.length, &r)) return;
      instrument = Instrument(r.instrument);
      if (instrument.empty()) return;
      known = lookup_(r.exchange, instrument.c_str(), &c);
      const uint8_t hedge = (r.flags & POS_HEDGE) ? POS_HEDGE : 0;
      // Every answer updates the record it found: each query once added a copy of the first.
      ST_CcPosition* p = find(r.exchange, instrument, hedge);
      if (p == nullptr) p = make(r.exchange, hedge);
      const bool isShort = (r.flags & 0x01) != 0;
      // The fields are packed: each side is written field by field, never through a reference.
      const int32_t frozen = std::max(0, r.position - r.closable);
      // The side form gives no holding price, so it is worked back from the mark profit. With
      // multiplier 10, 2 hands, a last price of 3500 and a profit of 400, the move is 20: a long
      // was held at 3480, a short at 3520. An unknown contract or an empty side keeps the earlier
      // average.
      double holdAvg = isShort ? p->shortHoldAvg : p->longHoldAvg;
      if (known && c.multiplier > 0 && r.position > 0) {
        const double move = r.markProfit / (static_cast<double>(c.multiplier) * r.position);
        holdAvg = isShort ? r.lastPrice + move : r.lastPrice - move;
      }
      if (isShort) {
        p->shortQty = r.position;
        p->shortToday = r.today;
        p->shortClosable = r.closable;
        p->shortTodayClosable = r.todayClosable;
        p->shortOpenAvg = r.openPrice;
        p->shortMarkProfit = r.markProfit;
        p->shortFloatProfit = r.floatProfit;
        p->shortFrozen = frozen;
        p->shortHoldAvg = holdAvg;
      } else {
        p->longQty = r.position;
        p->longToday = r.today;
        p->longClosable = r.closable;
        p->longTodayClosable = r.todayClosable;
        p->longOpenAvg = r.openPrice;
        p->longMarkProfit = r.markProfit;
        p->longFloatProfit = r.floatProfit;
        p->longFrozen = frozen;
        p->longHoldAvg = holdAvg;
      }
      p->lastPrice = r.lastPrice;
      // Summed from the stored sides, since the record just read covers one of them.
      p->markProfit = p->longMarkProfit + p->shortMarkProfit;
      p->updateTime = CGatewayConnection::Now();
    } else {
      if (in.head.aux == 0)
        for (int i = positions.GetSize() - 1; i >= 0; --i)
          if (positions[i].accountId == account.accountId) positions.RemoveAt(i);
      store.m_nPositionCount = positions.GetSize();
      ST_GwPositionRec r;
      // A count of 0 is an empty list: the old records are gone by now and there is no body to
      // read.
      if (in.head.count != 0 && GwReadBody(in.packet, in.length, &r)) {
        instrument = Instrument(r.instrument);
        known = lookup_(r.exchange, instrument.c_str(), &c);
        static_assert(offsetof(ST_CcPosition, exchange) == 14 && offsetof(ST_CcPosition, hedge) == 118);
        const uint8_t hedge = r.hedge & POS_HEDGE;
        ST_CcPosition* p = find(r.exchange, instrument, hedge);
        // A contract's first record is copied whole. A later one for the same contract fills in
        // one side: after a record with 3 long, one with no long hands and 2 short leaves 3 long
        // and 2 short.
        if (p == nullptr) {
          p = make(r.exchange, hedge);
          std::memcpy(&p->exchange, &r, sizeof r);
          p->instrument[sizeof p->instrument - 1] = 0;
        } else if (r.longPosition != 0 || r.longToday != 0) {
          p->longQty = r.longPosition;
          p->longHoldAvg = r.longHoldPrice;
          p->longOpenAvg = r.longOpenPrice;
          p->longMarkProfit = r.longMarkProfit;
          p->longToday = r.longToday;
        } else {
          p->shortQty = r.shortPosition;
          p->shortHoldAvg = r.shortHoldPrice;
          p->shortOpenAvg = r.shortOpenPrice;
          p->shortMarkProfit = r.shortMarkProfit;
          p->shortToday = r.shortToday;
        }
        p->lastPrice = r.lastPrice;
        p->markProfit = p->longMarkProfit + p->shortMarkProfit;
        p->updateTime = CGatewayConnection::Now();
        // Stamps the position with the highest trade number OnTradeReport has seen for the account
        // so far.
        p->lastTradeNo = static_cast<int32_t>(account.lastTradeNo);
      }
    }
  }
  // Only a newly made record leads to a message or a subscription, so repeated queries do not
  // repeat them. Both happen after m_mutexPosition is released.
  if (fresh && !known) {
    listener_->AddGwMessage(Format("查询持仓有误: 合约%s找不到对应的朔禾代码!", instrument), kRed);
  } else if (fresh && AddSubscription(c.key)) {
    listener_->PostGwResubscribe();
  }
  // For the extended brokers the list also counts as complete three records early by aux: with a
  // count of 10, at aux 7.
  if (!sideForm && (in.head.count == 0 || in.LastOfList() ||
                    (IsExtendedPositionListBroker(account.brokerType) && in.head.count == in.head.aux + 3)))
    listener_->PostGwRefresh(kListPositions);
}

void CGatewaySession::OnFundsAnswer(ST_TradeAccount& account, CTradeStore&, const Answer& in) {
  if (!in.Success()) {
    ShowError(in);
    return;
  }
  ST_GwFundsRec f;
  if (!GwReadBody(in.packet, in.length, &f)) return;
  // Compared before the old funds are overwritten. The change must exceed 10: from 1000 to 1010 is
  // not told, to 1010.5 is.
  const bool moved = std::fabs(f.available - account.funds.available) > kFundsChangeTold;
  account.funds = f;
  const double margins = f.margin + f.deliveryMargin;
  // The risk ratio in the record is replaced by one of two scales. Equity 50000 with margins of
  // 20000 gives 2.5 as equity over margin, or 40 as a percentage. Without margins the first scale
  // shows 10; without equity the second shows 999 from margins of 2 upwards, else 0.
  if (listener_->GwRiskAsEquityOverMargin())
    account.funds.riskRatio = static_cast<float>(margins == 0 ? 10 : f.equity / margins);
  else
    account.funds.riskRatio = static_cast<float>(f.equity == 0 ? (margins >= 2 ? 999 : 0) : margins / f.equity * 100);
  if (moved) listener_->OnGwFundsMoved(account);
  listener_->PostGwRefresh(kListFunds);
}

void CGatewaySession::OnMaxVolumeAnswer(ST_TradeAccount& account, CTradeStore& store, const Answer& in) {
  GwRspMaxVolume r;
  if (!in.Success() || !GwReadRspMaxVolume(in.packet, in.length, &r)) return;
  // Two quick slots only: a larger slot byte would write past them.
  if (r.quickSlot >= sizeof account.quickContract / sizeof account.quickContract[0]) return;
  // The index is used below in both the code table and the contract table, so one out of range
  // must stop here, before any quick slot is written.
  if (r.market < '0' || r.market > '?' || r.codeIndex < 0 || r.codeIndex >= g_nQhCodes) return;
  account.quickContract[r.quickSlot] = r.codeIndex;
  account.quickOpenable[r.quickSlot] = r.hands;
  const int32_t multiplier = MaxVolumeMultiplier(r.codeIndex);
  if (r.hands > 0 && r.price > 0 && multiplier > 0 && g_pQhCodes != nullptr) {
    // The hands the funds buy tell the margin per unit of contract value at these funds.
    ST_MarginRatio m;
    m.key.market = static_cast<uint8_t>(r.market);
    std::memcpy(m.key.code, g_pQhCodes[r.codeIndex].code, sizeof m.key.code);
    m.key.index = r.codeIndex;
    const double available = account.funds.available;
    // Funds of 100000 that buy 25 hands at price 4000 with multiplier 10 give 100000 / 4000 / 10 /
    // 25 = 0.1.
    m.ratio = available / r.price / multiplier / r.hands;
    m.funds = available;
    CSingleLock lock(&store.m_mutexAccount, TRUE);
    // Created at the first ratio and left with the account, which holds it by pointer.
    if (account.marginRatios == nullptr) account.marginRatios = new CMarginRatioArray;
    int at = -1;
    // Hands are whole, so small funds give a coarse ratio. At 4000 margin a hand on a value of
    // 40000, funds of 7000 buy 1 hand and give 0.175, while 100000 buy 25 and give 0.1. A stored
    // ratio is therefore replaced only by one measured with larger funds.
    if (FindMarginRatio(account.marginRatios, m.key, &at) == nullptr) {
      account.marginRatios->Add(m);
    } else if ((*account.marginRatios)[at].funds < available) {
      (*account.marginRatios)[at].ratio = m.ratio;
      (*account.marginRatios)[at].funds = available;
    }
  }
  listener_->OnGwMaxVolume(account, r.codeIndex);
}

// Unlike the other handlers that check for success, a failed notice shows no error text.
void CGatewaySession::OnNotice(ST_TradeAccount&, CTradeStore&, const Answer& in) {
  GwNotice notice;
  if (in.Success() && GwReadNotice(in.packet, in.length, &notice))
    listener_->ShowGwNotice(CleanText(notice.text.data(), notice.text.size()));
}
