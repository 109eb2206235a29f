#include "trade/session/sfit_book.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/messages.h"
#include "core/push_subscription.h"
#include "platform/ctp/ctp_wire.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr size_t kFailuresMax = 1024;

// A report that would move an order back: a lower status, another status after a final one, or
// fewer filled hands. Filled never drops, whether the report is pushed, queried or replayed.
bool IsStaleReport(const ST_WtOrder& stored, char status, int32_t filled) {
  if (filled < stored.filledQty) return true;
  if (status == 0) return false;
  if (IsFinalWtStatus(stored.status)) return status != stored.status;
  return WtStatusRank(status) < WtStatusRank(stored.status);
}

std::string TradeKey(uint16_t accountId, char exchange, const char (&tradeId)[21]) {
  std::string key(reinterpret_cast<const char*>(&accountId), sizeof accountId);
  key.push_back(exchange);
  key += ctp::FieldText(tradeId);
  return key;
}

}  // namespace

SfitBook::SfitBook(SfitContractLookup lookup) : lookup_(lookup) {}

SfitBook::~SfitBook() {
  for (ST_TradeAccount& a : accounts_) delete a.marginRatios;
}

int64_t SfitBook::Now() const { return clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr)); }

std::string SfitBook::OrderKey(uint16_t accountId, int32_t ref, int32_t front, int32_t session) {
  char key[14];
  std::memcpy(key, &accountId, 2);
  std::memcpy(key + 2, &ref, 4);
  std::memcpy(key + 6, &front, 4);
  std::memcpy(key + 10, &session, 4);
  return std::string(key, sizeof key);
}

int SfitBook::AddAccount(const ST_TradeAccount& account) {
  Lock lock(accountMutex_);
  accounts_.push_back(account);
  accounts_.back().marginRatios = nullptr;
  return static_cast<int>(accounts_.size()) - 1;
}

ST_TradeAccount SfitBook::AccountAt(int index) const {
  Lock lock(accountMutex_);
  ST_TradeAccount a = accounts_.at(static_cast<size_t>(index));
  a.marginRatios = nullptr;
  return a;
}

int SfitBook::StartAccount(const ST_TradeAccount& account) {
  Lock lock(accountMutex_);
  const int i = FindAccountOf(account.broker, account.userId);
  if (i < 0) return AddAccount(account);
  ST_TradeAccount& a = accounts_[static_cast<size_t>(i)];
  a.state = 0;
  a.loginResult = 0;
  a.loginTime = account.loginTime;
  return i;
}

std::vector<ST_MarginRatio> SfitBook::MarginRatiosOf(int index) const {
  // The array moves when AddAccount grows it.
  Lock lock(accountMutex_);
  std::vector<ST_MarginRatio> out;
  const CMarginRatioArray* table = accounts_.at(static_cast<size_t>(index)).marginRatios;
  if (table)
    for (int i = 0; i < table->GetSize(); ++i) out.push_back(table->GetAt(i));
  return out;
}

int SfitBook::FindAccountOf(uint8_t broker, const char* userId) const {
  for (size_t i = 0; i < accounts_.size(); ++i)
    if (accounts_[i].broker == broker && std::strncmp(accounts_[i].userId, userId, ACC_USER_ID_LEN) == 0)
      return static_cast<int>(i);
  return -1;
}

void SfitBook::Message(const std::string& text, int type) {
  if (addMessage) addMessage(text, type);
}

void SfitBook::Notify(WPARAM code, LPARAM lParam) {
  if (post) post(code, lParam);
}

bool SfitBook::MapContract(const char (&exchangeId)[9], const char* instrument, const char* what, SfitContract* out,
                           char* exchange) {
  const SfitExchange e = SfitExchangeOf(exchangeId);
  *exchange = e.code;
  if (e.code && lookup_(e.code, instrument, out)) return true;
  if (!IsSfitCombinationCode(instrument)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: 合约%s找不到对应的朔禾代码!", what, instrument);
    Message(text, SFIT_MSG_ALERT);
  }
  return false;
}

bool SfitBook::OnCtpLogin(uint8_t broker, const char* userId, int32_t tradingDay, bool relogin, const char* front) {
  std::string text;
  {
    Lock lock(accountMutex_);
    const int i = FindAccountOf(broker, userId);
    if (i < 0) return true;
    ST_TradeAccount& a = accounts_[static_cast<size_t>(i)];
    if (a.state == ACC_STATE_LOGIN_FAILED) return false;
    if (a.tradingDay != tradingDay) a.tradingDay = tradingDay;
    if (relogin) {
      a.loginResult |= ACC_LOGIN_OK;
      text = std::string(userId) + " 交易登录（重连）成功 " + (front ? front : "");
    }
    a.state = ACC_STATE_CTP_LOGGED_IN;
  }
  if (!text.empty()) Message(text, SFIT_MSG_PLAIN);
  return true;
}

void SfitBook::ShowSfitError(uint8_t broker, const char* userId, int operation, int errorId, const char* errorMsg) {
  char text[200];
  if (operation == SFIT_OP_LOGIN) {
    {
      Lock lock(accountMutex_);
      const int i = FindAccountOf(broker, userId);
      if (i >= 0) {
        accounts_[static_cast<size_t>(i)].state = ACC_STATE_LOGIN_FAILED;
        accounts_[static_cast<size_t>(i)].loginTime = static_cast<int32_t>(Now());
      }
    }
    std::snprintf(text, sizeof text, "交易登录失败: %s", errorMsg);
  } else if (operation == SFIT_OP_CANCEL) {
    std::snprintf(text, sizeof text, "撤单错误:%s", errorMsg);
  } else {
    std::snprintf(text, sizeof text, "错误: 代码%d, %s", errorId, errorMsg);
  }
  Message(text, SFIT_MSG_ALERT);
}

void SfitBook::SetTradingCodes(uint8_t broker, const char* userId, const CThostFtdcTradingCodeField& code) {
  if (code.ClientID[0] == 0) return;
  const SfitExchange e = SfitExchangeOf(code.ExchangeID);
  if (e.code == 0) return;
  Lock lock(accountMutex_);
  const int i = FindAccountOf(broker, userId);
  if (i >= 0) accounts_[static_cast<size_t>(i)].exchangeMarks[e.index] = e.code;
}

void SfitBook::SetSfitMarginRate(uint8_t broker, const char* userId, const CThostFtdcInstrumentMarginRateField& rate) {
  int i;
  {
    Lock lock(accountMutex_);
    i = FindAccountOf(broker, userId);
  }
  if (i < 0) return;
  const std::string instrument = ctp::FieldText(rate.InstrumentID);
  // The answer carries no exchange: the instrument code alone names the contract.
  SfitContract c{};
  bool found = false;
  for (uint8_t x = 0; x < SFIT_EXCHANGES && !found; ++x) found = lookup_(SfitExchangeCodeAt(x), instrument.c_str(), &c);
  if (!found || c.multiplier == 0) return;
  ST_MarginRatio ratio;
  ratio.key = c.key;
  ratio.ratio = rate.LongMarginRatioByMoney;
  ratio.funds = 0;
  Lock lock(accountMutex_);
  ST_TradeAccount& a = accounts_[static_cast<size_t>(i)];
  if (a.marginRatios == nullptr) a.marginRatios = new CMarginRatioArray;
  a.marginRatios->Add(ratio);
}

int SfitBook::InsertPosition(const ST_CcPosition& position) {
  Lock lock(positionMutex_);
  positions_.push_back(position);
  return static_cast<int>(positions_.size()) - 1;
}

bool SfitBook::AccountKeyOf(uint8_t broker, const char* userId, ST_AccountKey* key) const {
  Lock lock(accountMutex_);
  const int i = FindAccountOf(broker, userId);
  if (i < 0) return false;
  *key = {accounts_[static_cast<size_t>(i)].slot, accounts_[static_cast<size_t>(i)].accountId};
  return true;
}

void SfitBook::SfitRspQryInvestorPosition(uint8_t broker, const char* userId, const CThostFtdcInvestorPositionField* r,
                                          int counter) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  Lock lock(positionMutex_);
  if (counter == 0) {
    std::erase_if(positions_, [&](const ST_CcPosition& p) { return p.accountId == key.id; });
  }
  if (r == nullptr || r->Position == 0 || r->PosiDirection == '1') return;
  const std::string instrument = ctp::FieldText(r->InstrumentID);
  SfitContract c{};
  char exchange = 0;
  if (!MapContract(r->ExchangeID, instrument.c_str(), "Sfit查询持仓有误", &c, &exchange)) return;
  if (c.multiplier == 0) {
    Message("合约" + instrument + "在交易品种代码表找不到相应记录, 可能需升级本软件!", SFIT_MSG_ALERT);
    return;
  }
  const uint8_t hedge = SfitHedgeKind(r->HedgeFlag);
  ST_CcPosition* p = nullptr;
  if (counter > 0)
    for (ST_CcPosition& q : positions_)
      if (q.accountId == key.id && q.hedge == hedge && instrument == q.instrument) p = &q;
  if (p == nullptr) {
    ST_CcPosition fresh;
    fresh.key = c.key;
    fresh.slot = key.slot;
    fresh.accountId = key.id;
    fresh.exchange = exchange;
    ctp::PutField(fresh.instrument, instrument.c_str());
    fresh.hedge = hedge;
    p = &positions_[static_cast<size_t>(InsertPosition(fresh))];
    if (AddSubscription(c.key) && postResubscribe) postResubscribe();
  }
  MergeSfitPosition(*r, c.multiplier, *p);
  p->lastPrice = c.lastPrice;
  Lock trades(tradeMutex_);
  p->updateTime = static_cast<int32_t>(Now());
  for (auto t = trades_.rbegin(); t != trades_.rend(); ++t)
    if (t->accountId == key.id && std::memcmp(&t->key, &p->key, 7) == 0) {
      p->lastTradeNo = t->tradeNo;
      break;
    }
}

int SfitBook::SendOrder(CSfitTraderSpi& spi, const ST_WtOrder& order, std::string* why) {
  Lock lock(orderMutex_);
  ST_WtOrder sent = order;
  if (spi.SendOrderInsert(sent, why) != 0) return -1;
  return AppendOrder(sent);
}

int SfitBook::AppendOrder(const ST_WtOrder& order) {
  Lock lock(orderMutex_);
  orders_.push_back(order);
  const int index = static_cast<int>(orders_.size()) - 1;
  if (order.orderRef || order.sessionId)
    orderIndex_[OrderKey(order.accountId, order.orderRef, order.frontId, order.sessionId)] = index;
  ++orderChanges_;
  return index;
}

void SfitBook::ReindexOrders() {
  orderIndex_.clear();
  for (size_t i = 0; i < orders_.size(); ++i) {
    const ST_WtOrder& o = orders_[i];
    if (o.orderRef || o.sessionId) orderIndex_[OrderKey(o.accountId, o.orderRef, o.frontId, o.sessionId)] = static_cast<int>(i);
  }
}

void SfitBook::SfitRtnOrder(uint8_t broker, const char* userId, const CThostFtdcOrderField& in, int index) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  const std::string instrument = ctp::FieldText(in.InstrumentID);
  SfitContract c{};
  char exchange = 0;
  if (!MapContract(in.ExchangeID, instrument.c_str(), "SfitRtnOrder有误", &c, &exchange)) return;
  const bool pushed = index < 0;
  const SfitOrderStatus status = SfitOrderStatusOf(in.OrderStatus, in.SequenceNo);
  std::string line;
  {
    Lock lock(orderMutex_);
    const auto found = orderIndex_.find(OrderKey(key.id, SfitNumber(in.OrderRef), in.FrontID, in.SessionID));
    if (found == orderIndex_.end()) {
      orders_.push_back(NewSfitOrder(in, c, key, exchange, pushed, static_cast<int32_t>(Now())));
      orderIndex_[OrderKey(key.id, orders_.back().orderRef, in.FrontID, in.SessionID)] =
          static_cast<int>(orders_.size()) - 1;
      ++orderChanges_;
    } else {
      ST_WtOrder& o = orders_[static_cast<size_t>(found->second)];
      if (IsStaleReport(o, status.status, in.VolumeTraded)) return;
      const char before = o.status;
      const int32_t filledBefore = o.filledQty;
      ApplySfitOrder(in, pushed, static_cast<int32_t>(Now()), o);
      if (o.status != before || o.filledQty != filledBefore) {
        if (pushed) ++orderChanges_;
        if (in.OrderStatus != 'a') {
          line = "报单回报: " + instrument + " " +
                 (in.OrderStatus == '5' ? ctp::FieldText(in.StatusMsg) : std::string(status.text ? status.text : ""));
        }
      }
    }
  }
  if (!line.empty()) Message(line, SFIT_MSG_PLAIN);
  Notify(TN_REFRESH_LIST + 2, 0);
}

void SfitBook::SfitRtnTrade(uint8_t broker, const char* userId, const CThostFtdcTradeField& in, int index) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  const std::string instrument = ctp::FieldText(in.InstrumentID);
  SfitContract c{};
  char exchange = 0;
  if (!MapContract(in.ExchangeID, instrument.c_str(), "SfitRtnTrade", &c, &exchange)) return;
  const ST_CjTrade fill = NewSfitTrade(in, c, key, exchange);
  {
    Lock lock(tradeMutex_);
    // The 32-bit trade number can collide; the whole TradeID beside the record cannot.
    const std::string tradeKey = TradeKey(key.id, exchange, in.TradeID);
    const auto found = tradeIndex_.find(tradeKey);
    if (found == tradeIndex_.end()) {
      trades_.push_back(fill);
      tradeIndex_.emplace(tradeKey, static_cast<int>(trades_.size()) - 1);
    } else {
      ST_CjTrade& stored = trades_[static_cast<size_t>(found->second)];
      if (!(stored.reportSeq < fill.reportSeq || index >= 0)) return;
      stored = fill;
    }
  }
  int32_t openQty = -1;
  {
    Lock lock(orderMutex_);
    for (auto o = orders_.rbegin(); o != orders_.rend(); ++o) {
      if (o->accountId == key.id && o->exchange == exchange && o->orderNo == fill.orderNo &&
          o->orderRef == SfitNumber(in.OrderRef)) {
        o->fillPrice = fill.price;
        openQty = o->openQty;
        break;
      }
    }
  }
  if (openQty < 0) return;
  Lock lock(tradeMutex_);
  trades_[static_cast<size_t>(tradeIndex_[TradeKey(key.id, exchange, in.TradeID)])].orderOpenQty = openQty;
}

void SfitBook::OnSfitInstrumentStatus(const CThostFtdcInstrumentStatusField& s, int64_t loginTime, int32_t) {
  const int enter = SfitEnterSeconds(s.EnterTime);
  const int64_t now = Now();
  std::tm tm{};
  const time_t t = static_cast<time_t>(now);
  localtime_r(&t, &tm);
  const int64_t secondOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  const int64_t deviation = secondOfDay - (enter < 0 ? 0 : enter);
  const SfitExchange e = SfitExchangeOf(s.ExchangeID);
  if (!IsSfitStatusCurrent(static_cast<int>(deviation < 0 ? -deviation : deviation), e.index, enter >= 0,
                           now - loginTime))
    return;
  // The session windows and exchange states belong to the window thread: the state is posted.
  if (postExchangeStatus) postExchangeStatus(e.index, SfitExchState(s.InstrumentStatus));
}

void SfitBook::OnSfitSendFailed(uint8_t broker, const char* userId, int32_t orderRef, int32_t frontId, int32_t sessionId,
                                const char* reason) {
  uint16_t id;
  {
    Lock lock(accountMutex_);
    const int i = FindAccountOf(broker, userId);
    if (i < 0) return;
    id = accounts_[static_cast<size_t>(i)].accountId;
  }
  {
    // Records are removed on the window thread only.
    std::lock_guard lock(failureMutex_);
    if (failures_.size() >= kFailuresMax) return;
    failures_.push_back({id, orderRef, frontId, sessionId, reason ? reason : ""});
  }
}

void SfitBook::ApplyOrderFailures() {
  std::deque<Failure> failures;
  {
    std::lock_guard lock(failureMutex_);
    failures.swap(failures_);
  }
  for (const Failure& f : failures) {
    std::string line;
    {
      Lock lock(orderMutex_);
      const auto found = orderIndex_.find(OrderKey(f.accountId, f.orderRef, f.frontId, f.sessionId));
      if (found == orderIndex_.end() || orders_[static_cast<size_t>(found->second)].orderNo != 0) continue;
      const ST_WtOrder& o = orders_[static_cast<size_t>(found->second)];
      line = std::string("报单失败: ") + o.instrument + (f.reason.empty() ? "" : " " + f.reason);
      orders_.erase(orders_.begin() + found->second);
      ReindexOrders();
      ++orderChanges_;
    }
    Message(line, SFIT_MSG_ALERT);
    Notify(TN_REFRESH_LIST + 2, 0);
  }
}

std::vector<ST_WtOrder> SfitBook::Orders() const {
  Lock lock(orderMutex_);
  return orders_;
}
std::vector<ST_CjTrade> SfitBook::Trades() const {
  Lock lock(tradeMutex_);
  return trades_;
}
std::vector<ST_CcPosition> SfitBook::Positions() const {
  Lock lock(positionMutex_);
  return positions_;
}
int SfitBook::OrderChanges() const {
  Lock lock(orderMutex_);
  return orderChanges_;
}
