// The trigger and arbitrage monitors of the panel, run after every quote packet: a record whose
// condition holds at the live prices sends its orders once, and the firing reaches the day's file
// in the same pass so that a restart does not send it again.
#include "trade/ui/trigger_monitor.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_settings.h"
#include "core/futures_varieties.h"
#include "res/trade_bar_ids.h"
#include "trade/session/gateway_connection.h"
#include "trade/session/gateway_session.h"
#include "trade/session/sfit_session.h"
#include "trade/session/sfit_spi.h"
#include "trade/session/trigger_rules.h"
#include "trade/ui/order_rules.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

CString g_strCfLogPath;

namespace {

// Lines wait for the timer in storage taken once; a burst beyond this many is dropped rather than held.
constexpr size_t kCfLogQueueMax = 1024;

// The live quote of a futures contract the key names, or nullptr when the contract is unknown or
// has no quote yet (stamp 0 or last price 0).
const ST_QhHq* LiveQuote(const ST_ContractKey& key) {
  if (g_pQhHq == nullptr || g_pQhCodes == nullptr || g_pQhContracts == nullptr) return nullptr;
  if (key.index < 0 || key.index >= g_nQhCodes) return nullptr;
  if (std::memcmp(&g_pQhCodes[key.index], &key, 7) != 0) return nullptr;
  const ST_QhHq& hq = g_pQhHq[key.index];
  if (hq.stamp == 0 || hq.Word(HQ_WORD_LAST) == 0) return nullptr;
  return &hq;
}

int32_t DivisorOf(const ST_ContractKey& key) { return GetPriceDivisor(g_pQhContracts[key.index].decimals); }

const ST_FutVarity* VarityOfKey(const ST_ContractKey& key) {
  const int v = g_pQhContracts[key.index].varity;
  return v >= 0 && v < static_cast<int>(g_futVarities.size()) ? &g_futVarities[static_cast<size_t>(v)] : nullptr;
}

// The price an order that stands for a market order goes out at: beyond the opposite price within
// the known limits on SHFE and INE (the limit itself without a variety), else 0.
double StandInPrice(char exchange, bool buy, const ST_ContractKey& key) {
  if (!IsCloseTodayExchange(exchange)) return 0;
  const ST_OrderQuote q = ReadOrderQuote(g_pQhHq[key.index], DivisorOf(key));
  const ST_FutVarity* v = VarityOfKey(key);
  return MarketablePrice(exchange, buy, q, v != nullptr ? v->priceTick : 0, g_nShfeMarketTicks);
}

// Whether the last price a trigger was decided at still stands.
bool LastStands(const CMonitorWatch::Entry& e) {
  const int c = e.contracts[0];
  return e.decided && g_pQhHq != nullptr && c >= 0 && c < g_nQhCodes && g_pQhHq[c].Word(HQ_WORD_LAST) == e.seen[0];
}

// Whether both legs' bids and asks a spread was decided at still stand.
bool SpreadQuotesStand(const CMonitorWatch::Entry& e) {
  if (!e.decided || g_pQhHq == nullptr) return false;
  const int a = e.contracts[0], b = e.contracts[1];
  return a >= 0 && a < g_nQhCodes && b >= 0 && b < g_nQhCodes && g_pQhHq[a].Word(HQ_WORD_BID) == e.seen[0] &&
         g_pQhHq[a].Word(HQ_WORD_ASK) == e.seen[1] && g_pQhHq[b].Word(HQ_WORD_BID) == e.seen[2] &&
         g_pQhHq[b].Word(HQ_WORD_ASK) == e.seen[3];
}

}  // namespace

void FormatMonitorLine(char* line, size_t size, const char* what, int index, unsigned conditions,
                       double distance, double stopLoss, double takeProfit, double level, double last, int reason) {
  const int n = std::snprintf(line, size, "%s: Num=%d TriType=%x Zz=%0.2f Zs=%0.2f Hl=%0.2f Zzzs=%0.2f Hq=%0.2f", what,
                        index, conditions, distance, stopLoss, takeProfit, level, last);
  if (reason >= 0 && n > 0 && static_cast<size_t>(n) < size)
    std::snprintf(line + n, size - static_cast<size_t>(n), " cHowdo=%x", static_cast<unsigned>(reason));
}

bool CTradeBar::MonitorLinkUp(const ST_TradeAccount& account) const {
  if (account.IsCtp()) return account.session != nullptr && account.session->Spi()->OrdersReady();
  const CGatewayConnection* c = account.gateway != nullptr ? account.gateway->Connection() : nullptr;
  return c != nullptr && c->IsConnected() && c->GatewayLinkUp();
}

ST_TradeAccount* CTradeBar::MonitorAccount(uint16_t slot, uint16_t accountId) {
  ST_AccountKey k{slot, accountId};
  const int a = FindAccountIndex(m_arrAccount.GetData(), m_arrAccount.GetSize(), k);
  return a < 0 ? nullptr : &m_arrAccount[a];
}

void CTradeBar::QueueCfLog(const char* what, int index, const ST_WtOrder& image, double last, int reason) {
  if (m_cfLog.empty()) m_cfLog.resize(kCfLogQueueMax);
  if (m_nCfLogLines >= m_cfLog.size()) return;
  FormatMonitorLine(m_cfLog[m_nCfLogLines++].data(), CF_LOG_LINE_SIZE, what, index, image.conditions, image.trailDistance, image.stopLoss,
                    image.takeProfit, image.trailLevel, last, reason);
}

void CTradeBar::FlushCfLog() {
  if (m_nCfLogLines == 0) return;
  if (!g_strCfLogPath.IsEmpty())
    for (size_t i = 0; i < m_nCfLogLines; ++i) AppendLogLine(g_strCfLogPath, m_cfLog[i].data());
  m_nCfLogLines = 0;
}

int CTradeBar::SendMonitorOrder(const ST_WtOrder& order, ST_TradeAccount& account) {
  const int index = AddOrder(order);
  SendOrder(m_arrOrder[index], account);
  // A send the back end refused took the order out again: nothing left.
  return index < m_arrOrder.GetSize() ? index : -1;
}

void CTradeBar::TriggerCheck() {
  // Held over the pass: the API threads append records and would move the array under a reader.
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_watchTriggers.Refresh(m_arrTrigger.GetData(), m_arrTrigger.GetSize());
  size_t kept = 0;
  const size_t watched = m_watchTriggers.Count();
  for (size_t w = 0; w < watched; ++w) {
    const int n = m_watchTriggers.At(w).index;
    if (n >= m_arrTrigger.GetSize()) continue;
    if (LastStands(m_watchTriggers.At(w))) {
      m_watchTriggers.Keep(kept++, w);
      continue;
    }
    // Only waiting and watched records are the monitor's: one test of the state skips the rest.
    const uint8_t state = m_arrTrigger.GetData()[n].state;
    if (state >= 64) continue;
    CMonitorWatch::Entry& seen = m_watchTriggers.Keep(kept++, w);
    if (state > TRIG_ST_ENTRY_FILLED || state == TRIG_ST_ENTRY_SENT || state == TRIG_ST_ENTRY_ACKED) continue;
    ST_CfTrigger& t = m_arrTrigger[n];
    if (t.mode == TRIG_MODE_ROLL && t.state != 0) continue;
    const ST_ContractKey key = t.order.key;
    seen.decided = false;
    ST_TradeAccount* account = MonitorAccount(t.order.slot, t.order.accountId);
    if (account == nullptr) continue;
    if (LiveQuote(key) == nullptr) continue;
    const int32_t rawLast = g_pQhHq[key.index].Word(HQ_WORD_LAST);
    const double last = static_cast<double>(rawLast) / DivisorOf(key);
    const bool closeToday = IsCloseTodayExchange(t.order.exchange);
    if (t.mode == TRIG_MODE_ROLL) {
      if (!MonitorLinkUp(*account) || (closeToday && VarityOfKey(key) == nullptr)) continue;
      ST_WtOrder o = t.order;
      o.price = StandInPrice(o.exchange, (o.flags & WT_SELL) == 0, key);
      FireTrigger(n, TRIG_ST_ENTRY_SENT, 0, {o}, 1, *account);
      continue;
    }
    TrailMove move;
    const uint8_t reason = DecideTrigger(t, last, &move);
    const ST_WtOrder& img = t.order;
    if (move != TrailMove::kNone) {
      QueueCfLog(move == TrailMove::kStarted ? "ZzMonitorBegin" : "ZzNewZsprice", n, img, last, -1);
    }
    if (reason == 0) {
      if (move == TrailMove::kNone) seen = {n, true, {key.index, -1}, {rawLast, 0, 0, 0}};
      continue;
    }
    if (last < 0) {
      m_ring.ShowMessage("Error: TriggerCheck pos 123!");
      continue;
    }
    // A record that cannot go yet is tried at the next refresh; its line waits until it goes, so
    // that a link down for minutes does not write one line a push.
    if (!MonitorLinkUp(*account) || (closeToday && VarityOfKey(key) == nullptr)) continue;
    if (t.mode == TRIG_MODE_POSITION_EXIT && reason != TRIG_REASON_PRICE && img.sendTime < 1) continue;
    QueueCfLog("!!!!Triggered", n, img, last, reason);
    if (reason == TRIG_REASON_PRICE) {
      ST_WtOrder o = img;
      if (o.price == 0) {
        const ST_OrderQuote q = ReadOrderQuote(g_pQhHq[key.index], DivisorOf(key));
        o.price = (o.flags & WT_SELL) ? q.bid : q.ask;
        if (o.price == 0) o.price = q.last;
        if (o.price == 0) o.price = t.triggerPrice;
      }
      FireTrigger(n, TRIG_ST_ENTRY_SENT, reason, {o}, 1, *account);
      continue;
    }
    ST_WtOrder o;
    o.key = img.key;
    o.slot = img.slot;
    o.accountId = img.accountId;
    o.exchange = img.exchange;
    std::memcpy(o.instrument, img.instrument, sizeof o.instrument);
    o.decimals = img.decimals;
    o.qty = img.qty;
    const bool sell = (img.flags & WT_SELL) == 0;
    o.flags = static_cast<uint8_t>((sell ? WT_SELL : 0) | (img.flags & WT_HEDGE));
    o.price = StandInPrice(o.exchange, !sell, key);
    if (t.mode != TRIG_MODE_POSITION_EXIT) {
      o.flags |= closeToday ? WT_CLOSE_TODAY : WT_CLOSE;
      FireTrigger(n, TRIG_ST_EXIT_SENT, reason, {o}, 1, *account);
      continue;
    }
    const int total = img.sendTime, today = img.cancelTime;
    if (closeToday && today >= 1) {
      ST_WtOrder rest = o;
      o.qty = today < total ? today : total;
      o.flags |= WT_CLOSE_TODAY;
      rest.qty = total - o.qty;
      rest.flags |= WT_CLOSE;
      FireTrigger(n, TRIG_ST_POSITION_EXIT_FIRED, reason, {o, rest}, rest.qty > 0 ? 2 : 1, *account);
    } else {
      o.qty = total;
      o.flags |= WT_CLOSE;
      FireTrigger(n, TRIG_ST_POSITION_EXIT_FIRED, reason, {o}, 1, *account);
    }
  }
  m_watchTriggers.Trim(kept);
}

void CTradeBar::FireTrigger(int n, uint8_t state, uint8_t reason, std::array<ST_WtOrder, 2> orders, int count,
                            ST_TradeAccount& account) {
  ST_CfTrigger& t = m_arrTrigger[n];
  const uint8_t before = t.state;
  const uint8_t reasonBefore = t.reason;
  t.state = state;
  if (reason != 0 && reason != TRIG_REASON_PRICE) t.reason = reason;
  // Written before anything leaves: a crash after the send must not send it again.
  m_files.PersistRecord(TradeFile::Cf, n);
  bool sent = false;
  for (int i = 0; i < count; ++i) {
    ST_WtOrder& o = orders[static_cast<size_t>(i)];
    o.origin = WT_ORIGIN_TRIGGER;
    o.originIndex = static_cast<int16_t>(n);
    o.originState = state;
    sent = SendMonitorOrder(o, account) >= 0 || sent;
  }
  if (!sent) {
    // Nothing reached the back end: the record stays armed for the next refresh.
    m_arrTrigger[n].state = before;
    m_arrTrigger[n].reason = reasonBefore;
    m_files.PersistRecord(TradeFile::Cf, n);
  }
  FlushCfLog();
  PostRefresh(TRADE_TAB_TRIGGERS);
}

void CTradeBar::ArbitrageCheck() {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_watchArbitrage.Refresh(m_arrArbitrage.GetData(), m_arrArbitrage.GetSize());
  size_t kept = 0;
  const size_t watched = m_watchArbitrage.Count();
  for (size_t w = 0; w < watched; ++w) {
    const int n = m_watchArbitrage.At(w).index;
    if (n >= m_arrArbitrage.GetSize()) continue;
    if (SpreadQuotesStand(m_watchArbitrage.At(w))) {
      m_watchArbitrage.Keep(kept++, w);
      continue;
    }
    const uint8_t state = m_arrArbitrage.GetData()[n].state;
    if (state >= 64) continue;
    CMonitorWatch::Entry& seen = m_watchArbitrage.Keep(kept++, w);
    if (state > ARB_ST_MONITORING || state == ARB_ST_ENTRY_SENT || state == ARB_ST_ENTRY_ACKED) continue;
    ST_TaoliOrder& r = m_arrArbitrage[n];
    seen.decided = false;
    ST_TradeAccount* account = MonitorAccount(r.slot, r.accountId);
    if (account == nullptr) continue;
    bool quoted = true;
    for (ST_TaoliLeg& leg : r.legs) {
      if (LiveQuote(leg.key) == nullptr) {
        quoted = false;
        break;
      }
      const ST_QhHq& hq = g_pQhHq[leg.key.index];
      const double divisor = DivisorOf(leg.key);
      leg.bid = hq.Word(HQ_WORD_BID) / divisor;
      leg.ask = hq.Word(HQ_WORD_ASK) / divisor;
    }
    // A leg at its limit has no price on one side: no spread, no decision.
    if (!quoted || r.legs[0].bid == 0 || r.legs[0].ask == 0 || r.legs[1].bid == 0 || r.legs[1].ask == 0) continue;
    const ST_Spreads s = ArbitrageSpreads(r, r.legs[0].bid, r.legs[0].ask, r.legs[1].bid, r.legs[1].ask);
    TrailMove move;  // the file's flush sees the moved level
    const uint8_t reason = DecideArbitrage(r, s, &move);
    if (reason == 0 && move == TrailMove::kNone) {
      const ST_QhHq& qa = g_pQhHq[r.legs[0].key.index];
      const ST_QhHq& qb = g_pQhHq[r.legs[1].key.index];
      seen = {n, true, {r.legs[0].key.index, r.legs[1].key.index},
              {qa.Word(HQ_WORD_BID), qa.Word(HQ_WORD_ASK), qb.Word(HQ_WORD_BID), qb.Word(HQ_WORD_ASK)}};
    }
    if (reason == 0 || !MonitorLinkUp(*account)) continue;
    FireArbitrage(n, reason, *account);
  }
  m_watchArbitrage.Trim(kept);
}

void CTradeBar::FireArbitrage(int n, uint8_t reason, ST_TradeAccount& account) {
  ST_TaoliOrder& r = m_arrArbitrage[n];
  const bool entry = reason == TRIG_REASON_PRICE;
  const uint8_t before = r.state;
  const bool sellSpread = r.direction != 0;
  r.state = entry ? ARB_ST_ENTRY_SENT : ARB_ST_EXIT_SENT;
  if (entry) r.entryTime = static_cast<int32_t>(std::time(nullptr));
  else {
    r.exitTime = static_cast<int32_t>(std::time(nullptr));
    r.exitReason = reason;
  }
  m_files.PersistRecord(TradeFile::Taoli, n);
  const uint8_t state = r.state;
  bool sent = false;
  for (int leg = 0; leg < 2; ++leg) {
    const ST_TaoliLeg& l = m_arrArbitrage[n].legs[leg];
    ST_WtOrder o;
    o.key = l.key;
    o.slot = r.slot;
    o.accountId = r.accountId;
    o.exchange = static_cast<char>(l.key.market);
    std::memcpy(o.instrument, l.instrument, sizeof o.instrument);
    o.qty = l.hands * m_arrArbitrage[n].qty;
    o.decimals = l.decimals;
    // Entry: leg A sells when the spread is sold, leg B the other way; an exit turns both round.
    bool sell = (leg == 0) == sellSpread;
    if (!entry) sell = !sell;
    o.flags = static_cast<uint8_t>(sell ? WT_SELL : 0);
    const bool closeToday = IsCloseTodayExchange(o.exchange);
    if (entry) o.flags |= ArbitrageEntryFlags(m_arrArbitrage[n].openClose, leg);
    else o.flags |= closeToday ? WT_CLOSE_TODAY : WT_CLOSE;
    o.price = StandInPrice(o.exchange, !sell, l.key);
    o.origin = WT_ORIGIN_ARBITRAGE;
    o.leg = static_cast<uint8_t>(leg);
    o.originIndex = static_cast<int16_t>(n);
    o.originState = state;
    sent = SendMonitorOrder(o, account) >= 0 || sent;
  }
  if (!sent) {
    m_arrArbitrage[n].state = before;
    m_files.PersistRecord(TradeFile::Taoli, n);
  }
  PostRefresh(TRADE_TAB_ARBITRAGE);
}

void CTradeBar::OnMonitorRefresh(void* bar) {
  auto* self = static_cast<CTradeBar*>(bar);
  if (self->m_bClosing) return;
  self->TriggerCheck();
  self->ArbitrageCheck();
  if (g_bOneClick && !g_abTaBaseCfg[TRADE_OPTION_KEYBOARD_ONECLICK] && self->IsShown(IDC_TB_ONECLICK_BUY))
    self->UpdateOneClickPanel();
}
