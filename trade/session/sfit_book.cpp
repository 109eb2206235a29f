/*
 * Writes what a CTP session reports into the shared CTradeStore: logins, margin rates, positions,
 * orders and fills. Each report finds its account by broker and user, maps the instrument to a
 * contract, and updates or adds a record under that array's lock. Index arguments below 0 mean a
 * pushed report, others a queried record, which updates the store without the account bookkeeping.
 * Where locks nest here, m_mutexPosition comes before m_mutexTrade and m_mutexTrade before
 * m_mutexOrder. Messages and notices leave through optional callbacks, and failed sends wait in a
 * queue until ApplyOrderFailures removes their orders.
 */
#include "trade/session/sfit_book.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/messages.h"
#include "core/push_subscription.h"
#include "platform/ctp/ctp_wire.h"
#include "trade/session/order_desk.h"
#include "trade/session/report_followups.h"
#include "trade/session/sfit_session.h"

namespace {

constexpr size_t kFailuresMax = 1024;

// A report that would move an order back: a lower status, another status after a final one, or
// fewer filled hands. Filled never drops, whether the report is pushed, queried or replayed.
bool IsStaleReport(const ST_WtOrder& stored, char status, int32_t filled) {
  // With 3 hands filled in the store, a report of 2 is stale whatever its status.
  if (filled < stored.filledQty) return true;
  // Status 0 carries nothing to compare, so the filled hands alone decide.
  if (status == 0) return false;
  // Once an order is final, the same status may repeat but no other may replace it.
  if (IsFinalWtStatus(stored.status)) return status != stored.status;
  return WtStatusRank(status) < WtStatusRank(stored.status);
}

// A return's instrument code with its NUL, copied once onto the stack for the lookups and texts.
struct InstrumentText {
  // One byte longer than the field, so a code that fills the field completely still gets its NUL.
  char text[sizeof CThostFtdcOrderField::InstrumentID + 1];
  explicit InstrumentText(const char (&field)[sizeof CThostFtdcOrderField::InstrumentID]) {
    std::memcpy(text, field, sizeof field);
    text[sizeof field] = 0;
  }
};

}  // namespace

SfitBook::SfitBook(CTradeStore* store, SfitContractLookup lookup) : store_(store), lookup_(lookup) {}

// A clock set by the owner takes the place of system time.
int64_t SfitBook::Now() const { return clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr)); }

int SfitBook::AddAccount(const ST_TradeAccount& account) {
  ST_TradeAccount copy = account;
  // The margin table is allocated for the stored record. A copied pointer would make two records
  // share one table.
  copy.marginRatios = nullptr;
  return store_->AddAccount(copy);
}

int SfitBook::AccountCount() const {
  CSingleLock lock(&store_->m_mutexAccount, TRUE);
  return store_->m_arrAccount.GetSize();
}

ST_TradeAccount SfitBook::AccountAt(int index) const {
  CSingleLock lock(&store_->m_mutexAccount, TRUE);
  ST_TradeAccount a = store_->m_arrAccount[index];
  // The caller gets the account without its table, which may change once the lock is gone;
  // MarginRatiosOf copies the ratios instead.
  a.marginRatios = nullptr;
  return a;
}

// A known account keeps its record and index on a new login. Its state is reset because OnCtpLogin
// turns away an account still marked as failed.
int SfitBook::StartAccount(const ST_TradeAccount& account) {
  CSingleLock lock(&store_->m_mutexAccount, TRUE);
  const int i = store_->FindAccountOfUser(account.broker, account.userId);
  if (i < 0) return AddAccount(account);
  ST_TradeAccount& a = store_->m_arrAccount[i];
  a.state = 0;
  a.loginResult = 0;
  a.loginTime = account.loginTime;
  return i;
}

std::vector<ST_MarginRatio> SfitBook::MarginRatiosOf(int index) const {
  // The array moves when AddAccount grows it.
  CSingleLock lock(&store_->m_mutexAccount, TRUE);
  std::vector<ST_MarginRatio> out;
  const CMarginRatioArray* table = store_->m_arrAccount[index].marginRatios;
  if (table)
    for (int i = 0; i < table->GetSize(); ++i) out.push_back(table->GetAt(i));
  return out;
}

// The pointer leads into m_arrAccount, so callers hold m_mutexAccount and drop it before releasing
// the lock.
ST_TradeAccount* SfitBook::AccountOf(uint8_t broker, const char* userId) {
  const int i = store_->FindAccountOfUser(broker, userId);
  return i < 0 ? nullptr : &store_->m_arrAccount[i];
}

void SfitBook::Message(const std::string& text, int type) {
  if (addMessage) addMessage(text, type);
}

void SfitBook::OnSfitBankMessage(uint8_t, const char*, const char* text) { Message(text, SFIT_MSG_ALERT); }

void SfitBook::Notify(WPARAM code, LPARAM lParam) {
  if (post) post(code, lParam);
}

// False means the caller must drop the report. A combination code that has no contract is dropped
// silently, any other with a message. The exchange code is written even when the lookup fails.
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

// False only when the account is already marked as failed; an account not in the store gives true
// and changes nothing.
bool SfitBook::OnCtpLogin(uint8_t broker, const char* userId, int32_t tradingDay, bool relogin, const char* front) {
  std::string text;
  {
    CSingleLock lock(&store_->m_mutexAccount, TRUE);
    ST_TradeAccount* found = AccountOf(broker, userId);
    if (found == nullptr) return true;
    ST_TradeAccount& a = *found;
    if (a.state == ACC_STATE_LOGIN_FAILED) return false;
    if (a.tradingDay != tradingDay) a.tradingDay = tradingDay;
    if (relogin) {
      a.loginResult |= ACC_LOGIN_OK;
      text = std::string(userId) + " 交易登录（重连）成功 " + (front ? front : "");
    }
    a.state = ACC_STATE_CTP_LOGGED_IN;
  }
  // The text is built under the lock and shown after it is released, so the callback does not run
  // while m_mutexAccount is held.
  if (!text.empty()) Message(text, SFIT_MSG_PLAIN);
  return true;
}

void SfitBook::ShowSfitError(uint8_t broker, const char* userId, int operation, int errorId, const char* errorMsg) {
  char text[200];
  if (operation == SFIT_OP_LOGIN) {
    {
      CSingleLock lock(&store_->m_mutexAccount, TRUE);
      if (ST_TradeAccount* a = AccountOf(broker, userId)) {
        a->state = ACC_STATE_LOGIN_FAILED;
        // Only a login error changes the account; the other operations just produce a message.
        a->loginTime = static_cast<int32_t>(Now());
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
  // An empty client code means no trading code at that exchange, so the exchange is not marked.
  if (code.ClientID[0] == 0) return;
  const SfitExchange e = SfitExchangeOf(code.ExchangeID);
  if (e.code == 0) return;
  CSingleLock lock(&store_->m_mutexAccount, TRUE);
  if (ST_TradeAccount* a = AccountOf(broker, userId)) a->exchangeMarks[e.index] = e.code;
}

void SfitBook::SetSfitMarginRate(uint8_t broker, const char* userId, const CThostFtdcInstrumentMarginRateField& rate) {
  {
    CSingleLock lock(&store_->m_mutexAccount, TRUE);
    // Checked first to spare the lookups for an account not in the store.
    if (AccountOf(broker, userId) == nullptr) return;
  }
  const std::string instrument = ctp::FieldText(rate.InstrumentID);
  // The answer carries no exchange: the instrument code alone names the contract.
  SfitContract c{};
  bool found = false;
  // The exchanges are tried in index order, and the first that knows the code wins.
  for (uint8_t x = 0; x < SFIT_EXCHANGES && !found; ++x) found = lookup_(SfitExchangeCodeAt(x), instrument.c_str(), &c);
  if (!found || c.multiplier == 0) return;
  ST_MarginRatio ratio;
  ratio.key = c.key;
  ratio.ratio = rate.LongMarginRatioByMoney;
  ratio.funds = 0;
  CSingleLock lock(&store_->m_mutexAccount, TRUE);
  // Found again, because the lock was released during the lookups and the account may have moved.
  ST_TradeAccount* a = AccountOf(broker, userId);
  if (a == nullptr) return;
  // The table is created with the first ratio, so null means none has come yet.
  if (a->marginRatios == nullptr) a->marginRatios = new CMarginRatioArray;
  a->marginRatios->Add(ratio);
}

// Copies the key out under the lock, so the report handlers can go on to take other locks without
// holding the account's.
bool SfitBook::AccountKeyOf(uint8_t broker, const char* userId, ST_AccountKey* key) const {
  CRankedHold lock(store_->m_mutexAccount);
  const int i = store_->FindAccountOfUser(broker, userId);
  if (i < 0) return false;
  *key = {store_->m_arrAccount[i].slot, store_->m_arrAccount[i].accountId};
  return true;
}

void SfitBook::SfitRspQryInvestorPosition(uint8_t broker, const char* userId, const CThostFtdcInvestorPositionField* r,
                                          int counter) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  CSingleLock lock(&store_->m_mutexPosition, TRUE);
  auto& positions = store_->m_arrPosition;
  // The first record of an answer replaces all the account has, and the later ones add to it.
  // Removal runs from the end so that the remaining indexes stay right.
  if (counter == 0) {
    for (int i = positions.GetSize() - 1; i >= 0; --i)
      if (positions[i].accountId == key.id) positions.RemoveAt(i);
    store_->m_nPositionCount = positions.GetSize();
  }
  // This comes after the removal, so an empty answer leaves the account without positions. Records
  // with no hands or with CTP's net direction '1' are passed over.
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
    for (int i = 0; i < positions.GetSize(); ++i) {
      ST_CcPosition& q = positions[i];
      // The direction is not compared: long and short records of one instrument and hedge kind go
      // into the same position.
      if (q.accountId == key.id && q.hedge == hedge && instrument == q.instrument) p = &q;
    }
  if (p == nullptr) {
    // The pointer into the array holds only while m_mutexPosition is held and nothing else is
    // inserted.
    p = store_->InsertPosition(key.slot);
    p->key = c.key;
    p->slot = key.slot;
    p->accountId = key.id;
    p->exchange = exchange;
    ctp::PutField(p->instrument, instrument.c_str());
    p->hedge = hedge;
    // Only a contract not subscribed before calls for a new subscription.
    if (AddSubscription(c.key) && postResubscribe) postResubscribe();
  }
  MergeSfitPosition(*r, c.multiplier, *p);
  p->lastPrice = c.lastPrice;
  p->updateTime = static_cast<int32_t>(Now());
  CSingleLock trades(&store_->m_mutexTrade, TRUE);
  // Searched from the newest fill back, so the first match is the latest trade of this contract.
  for (int t = store_->m_arrTrade.GetSize() - 1; t >= 0; --t) {
    const ST_CjTrade& fill = store_->m_arrTrade[t];
    if (fill.accountId == key.id && std::memcmp(&fill.key, &p->key, 7) == 0) {
      p->lastTradeNo = fill.tradeNo;
      break;
    }
  }
}

int SfitBook::AppendOrder(const ST_WtOrder& order) {
  CSingleLock lock(&store_->m_mutexOrder, TRUE);
  // The counter is guarded by m_mutexOrder, like the orders it counts.
  ++orderChanges_;
  return store_->AddOrder(order);
}

void SfitBook::SfitRtnOrder(uint8_t broker, const char* userId, const CThostFtdcOrderField& in, int index) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  const InstrumentText instrument(in.InstrumentID);
  SfitContract c{};
  char exchange = 0;
  if (!MapContract(in.ExchangeID, instrument.text, "SfitRtnOrder有误", &c, &exchange)) return;
  const bool pushed = index < 0;
  const SfitOrderStatus status = SfitOrderStatusOf(in.OrderStatus, in.SequenceNo);
  const int32_t orderRef = SfitNumber(in.OrderRef);
  std::string line;
  int book = -1;  // the order whose hands and margin the account's own bookkeeping follows
  bool changed = false;
  {
    CRankedHold lock(store_->m_mutexOrder);
    // CTP identifies an order by front, session and OrderRef before the exchange gives it a
    // number, so this also finds orders sent from here that have none yet.
    const int found = store_->FindCtpOrder(key.id, orderRef, in.FrontID, in.SessionID);
    if (found < 0) {
      const int at = store_->AddOrder(NewSfitOrder(in, c, key, exchange, pushed, static_cast<int32_t>(Now())));
      ++orderChanges_;
      changed = true;
      // Only a pushed order that already has a sequence number is booked. A queried one just
      // enters the list.
      if (pushed && in.SequenceNo > 0) book = at;
    } else {
      ST_WtOrder& o = store_->m_arrOrder[found];
      // A report that would move the order back is dropped whole, with no message or notice.
      if (IsStaleReport(o, status.status, in.VolumeTraded)) return;
      const char before = o.status;
      const int32_t filledBefore = o.filledQty;
      const int32_t numberBefore = o.orderNo, frontBefore = o.frontId, sessionBefore = o.sessionId;
      ApplySfitOrder(in, pushed, static_cast<int32_t>(Now()), o);
      // A repeat keeps the numbers the order is found by: its lookups stand as they are.
      if (o.orderNo != numberBefore || o.frontId != frontBefore || o.sessionId != sessionBefore)
        store_->IndexOrderAt(found);
      if (o.status != before || o.filledQty != filledBefore) {
        changed = true;
        if (pushed) ++orderChanges_;
        // Booked only when the filled hands are unchanged: fills are booked by SfitRtnTrade, and
        // doing both would count them twice.
        if (pushed && in.SequenceNo > 0 && o.filledQty == filledBefore) book = found;
        // This may append a reissued order and move the array, so o must not be used afterwards;
        // the line below reads the order by index again.
        if (o.orderNo != 0) ProcessOrderReport(*store_, found, desk_);
        // CTP's unknown status 'a' gives no line. For a cancelled order, '5', the front's own
        // message is shown because it can hold the reason.
        if (in.OrderStatus != 'a') {
          const std::string text =
              in.OrderStatus == '5' ? ctp::FieldText(in.StatusMsg) : std::string(status.text ? status.text : "");
          line = FormatOrderLine(store_->m_arrOrder[found], "报单回报", 0, text.c_str());
        }
      }
    }
  }
  if (!line.empty()) Message(line, SFIT_MSG_PLAIN);
  // Runs after m_mutexOrder is released, as do the message and the notice.
  if (book >= 0) UpdateOrderFromSfit(key.id, book, 0);
  // A query's records are shown once, at its last answer.
  if (pushed && changed) Notify(TN_REFRESH_LIST + 2, 0);
}

void SfitBook::SfitRtnTrade(uint8_t broker, const char* userId, const CThostFtdcTradeField& in, int index) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  const InstrumentText instrument(in.InstrumentID);
  SfitContract c{};
  char exchange = 0;
  if (!MapContract(in.ExchangeID, instrument.text, "SfitRtnTrade", &c, &exchange)) return;
  // The 32-bit trade number can collide; the whole TradeID kept beside the record cannot.
  const std::string tradeId = ctp::FieldText(in.TradeID);
  ST_CjTrade fill;
  int order = -1;
  int32_t openQty = -1;
  {
    // Found and put under one hold, so a fill another thread puts meanwhile is not added twice; its
    // order is read under the order lock taken inside it, so the open hands stored on the fill are
    // the ones of that moment.
    CRankedHold trades(store_->m_mutexTrade);
    // Decides whether a stored fill makes this report a repeat. With reportSeq 120 stored, a
    // pushed report numbered 120 is dropped and 121 is taken; a queried record is always taken.
    const auto known = [&](int at) {
      return at >= 0 && !(store_->m_arrTrade[at].reportSeq < in.SequenceNo || index >= 0);
    };
    // A repeat is found by its TradeID before the record is made: the numbers are read for new fills.
    int at = store_->FindCtpTradeId(key.id, exchange, tradeId);
    if (known(at)) return;
    fill = NewSfitTrade(in, c, key, exchange);
    // When the TradeID finds nothing, the trade and order numbers are tried before the fill counts
    // as new.
    if (at < 0) at = store_->FindCtpTrade(key.id, exchange, std::string(), fill.tradeNo, fill.orderNo);
    if (known(at)) return;
    at = store_->PutCtpTrade(at, fill, tradeId);
    const int32_t orderRef = SfitNumber(in.OrderRef);
    CRankedHold orders(store_->m_mutexOrder);
    // The newest matching order is taken. Number and OrderRef must both agree, as must account and
    // exchange.
    for (int i = store_->m_arrOrder.GetSize() - 1; i >= 0 && order < 0; --i) {
      ST_WtOrder& o = store_->m_arrOrder[i];
      if (o.accountId != key.id || o.exchange != exchange || o.orderNo != fill.orderNo || o.orderRef != orderRef)
        continue;
      // This is the price of the latest fill, not an average over several.
      o.fillPrice = fill.price;
      openQty = o.openQty;
      order = i;
    }
    if (order >= 0) store_->m_arrTrade[at].orderOpenQty = openQty;
  }
  // A fill without its order is kept in the trade list, but there is nothing to follow up or book.
  if (order < 0) return;
  // Queried fills reach this too, so follow-ups missed while disconnected are still made; the
  // order's own flag keeps them from being made twice.
  if (openQty == 0) ProcessTradeReport(*store_, order, desk_);
  if (index >= 0) return;
  UpdateOrderFromSfit(key.id, order, fill.qty);
  if (openQty == 0) {
    CSfitSession* session = nullptr;
    {
      CSingleLock lock(&store_->m_mutexAccount, TRUE);
      const int i = store_->FindAccountOfUser(broker, userId);
      // Only the pointer is read under the lock; the query is sent after it is released.
      if (i >= 0) session = store_->m_arrAccount[i].session;
    }
    // The front's positions replace the ones kept here once the order is done.
    if (session != nullptr) session->Spi()->SendQryInvestorPosition();
  } else {
    Notify(TN_REFRESH_LIST + 1, 0);
  }
  Notify(TN_REFRESH_LIST + 2, 0);
}

void SfitBook::OnSfitInstrumentStatus(const CThostFtdcInstrumentStatusField& s, int64_t loginTime, int32_t) {
  const int enter = SfitEnterSeconds(s.EnterTime);
  const int64_t now = Now();
  std::tm tm{};
  const time_t t = static_cast<time_t>(now);
  localtime_r(&t, &tm);
  const int64_t secondOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  // An unreadable time counts as 0 here, and the check below is told so through enter >= 0. A
  // status entered at 09:00:00 is 32400 seconds into the day; at 09:00:05 the deviation is 5.
  const int64_t deviation = secondOfDay - (enter < 0 ? 0 : enter);
  const SfitExchange e = SfitExchangeOf(s.ExchangeID);
  if (!IsSfitStatusCurrent(static_cast<int>(deviation < 0 ? -deviation : deviation), e.index, enter >= 0,
                           now - loginTime))
    return;
  // The session windows and exchange states belong to the window thread: the state is posted.
  if (postExchangeStatus) postExchangeStatus(e.index, SfitExchState(s.InstrumentStatus));
}

// Only notes the failure with the numbers that identify the order. ApplyOrderFailures does the
// removal later.
void SfitBook::OnSfitSendFailed(uint8_t broker, const char* userId, int32_t orderRef, int32_t frontId, int32_t sessionId,
                                const char* reason) {
  ST_AccountKey key{};
  if (!AccountKeyOf(broker, userId, &key)) return;
  const uint16_t id = key.id;
  {
    // Records are removed on the window thread only.
    std::lock_guard lock(failureMutex_);
    // The queue is bounded; when it is full, further failures are dropped.
    if (failures_.size() >= kFailuresMax) return;
    failures_.push_back({id, orderRef, frontId, sessionId, reason ? reason : ""});
  }
}

void SfitBook::ApplyOrderFailures() {
  // The panel's pass calls this every second; a pass with nothing told allocates nothing.
  std::unique_lock told(failureMutex_);
  if (failures_.empty()) return;
  std::deque<Failure> failures;
  // The queue is taken whole and its lock released before m_mutexOrder is taken, so sending
  // threads are not held up and the two locks never nest here.
  failures.swap(failures_);
  told.unlock();
  for (const Failure& f : failures) {
    std::string line;
    {
      CSingleLock lock(&store_->m_mutexOrder, TRUE);
      const int found = store_->FindCtpOrder(f.accountId, f.orderRef, f.frontId, f.sessionId);
      // An order that has a number after all did reach the exchange, so it stays. One already gone
      // is skipped.
      if (found < 0 || store_->m_arrOrder[found].orderNo != 0) continue;
      const ST_WtOrder& o = store_->m_arrOrder[found];
      // Formatted before the removal, since o refers to the element about to go.
      line = FormatOrderLine(o, "报单失败", 0, f.reason.c_str());
      store_->RemoveOrder(found);
      ++orderChanges_;
    }
    Message(line, SFIT_MSG_ALERT);
    Notify(TN_REFRESH_LIST + 2, 0);
  }
}

namespace {

// Copies the records under their lock, so the caller works on a snapshot that no later report
// changes.
template <typename T>
std::vector<T> Copy(const CArray<T, const T&>& records, CRankedMutex& mutex) {
  CSingleLock lock(&mutex, TRUE);
  return std::vector<T>(records.GetData(), records.GetData() + records.GetSize());
}

}  // namespace

std::vector<ST_WtOrder> SfitBook::Orders() const { return Copy(store_->m_arrOrder, store_->m_mutexOrder); }
std::vector<ST_CjTrade> SfitBook::Trades() const { return Copy(store_->m_arrTrade, store_->m_mutexTrade); }
std::vector<ST_CcPosition> SfitBook::Positions() const { return Copy(store_->m_arrPosition, store_->m_mutexPosition); }
// Rises when an order is added or removed and when a push changes its status or filled hands. A
// queried record that merely updates a known order does not count.
int SfitBook::OrderChanges() const {
  CSingleLock lock(&store_->m_mutexOrder, TRUE);
  return orderChanges_;
}
