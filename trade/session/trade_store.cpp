#include "trade/session/trade_store.h"

#include <cstring>

namespace {

template <typename T>
void PutBytes(std::string& key, T value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

CTradeStore::~CTradeStore() {
  for (int i = 0; i < m_arrAccount.GetSize(); ++i) {
    delete m_arrAccount[i].marginRatios;
    m_arrAccount[i].marginRatios = nullptr;
  }
}

int CTradeStore::AddAccount(const ST_TradeAccount& account) {
  CSingleLock lock(&m_mutexAccount, TRUE);
  return static_cast<int>(m_arrAccount.Add(account));
}

int CTradeStore::AddOrder(const ST_WtOrder& order) {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_arrOrder.SetSize(m_arrOrder.GetSize(), TradeArrayGrowBy(TradeArray::Order));
  const int index = static_cast<int>(m_arrOrder.Add(order));
  IndexOrder(index);
  return index;
}

int CTradeStore::AddParked(const ST_WtOrder& order) {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_arrParked.SetSize(m_arrParked.GetSize(), TradeArrayGrowBy(TradeArray::Parked));
  return static_cast<int>(m_arrParked.Add(order));
}

int CTradeStore::AddPosition(const ST_CcPosition& position) {
  CSingleLock lock(&m_mutexPosition, TRUE);
  m_arrPosition.SetSize(m_arrPosition.GetSize(), TradeArrayGrowBy(TradeArray::Position));
  const int index = static_cast<int>(m_arrPosition.Add(position));
  m_nPositionCount = m_arrPosition.GetSize();
  return index;
}

int CTradeStore::AddTrade(const ST_CjTrade& trade) {
  CSingleLock lock(&m_mutexTrade, TRUE);
  return PutCtpTrade(-1, trade, std::string());
}

int CTradeStore::AddTrigger(const ST_CfTrigger& trigger) {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_arrTrigger.SetSize(m_arrTrigger.GetSize(), TradeArrayGrowBy(TradeArray::Trigger));
  return static_cast<int>(m_arrTrigger.Add(trigger));
}

int CTradeStore::AddArbitrage(const ST_TaoliOrder& order) {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_arrArbitrage.SetSize(m_arrArbitrage.GetSize(), TradeArrayGrowBy(TradeArray::Arbitrage));
  return static_cast<int>(m_arrArbitrage.Add(order));
}

int CTradeStore::AddExecOrder(const ST_ExecOrder& order) {
  CSingleLock lock(&m_mutexExec, TRUE);
  m_arrExecOrder.SetSize(m_arrExecOrder.GetSize(), TradeArrayGrowBy(TradeArray::ExecOrder));
  const int index = static_cast<int>(m_arrExecOrder.Add(order));
  IndexExecOrderAt(index);
  return index;
}

int CTradeStore::FindCtpExecOrder(uint16_t accountId, int32_t execRef, int32_t frontId, int32_t sessionId) const {
  const auto found = execIndex_.find(OrderKey(accountId, execRef, frontId, sessionId));
  return found == execIndex_.end() ? -1 : found->second;
}

void CTradeStore::IndexExecOrderAt(int index) {
  const ST_ExecOrder& e = m_arrExecOrder[index];
  if (e.frontId != 0 || e.sessionId != 0) execIndex_[OrderKey(e.accountId, e.execRef, e.frontId, e.sessionId)] = index;
}

void CTradeStore::ClearTriggerOrder(ST_CfTrigger& trigger) { std::memset(static_cast<void*>(&trigger), 0, sizeof trigger); }

ST_CcPosition* CTradeStore::InsertPosition(uint16_t slot) {
  CSingleLock lock(&m_mutexPosition, TRUE);
  int at = m_arrPosition.GetSize();
  while (at > 0 && m_arrPosition[at - 1].slot > slot) --at;
  m_arrPosition.SetSize(m_arrPosition.GetSize(), TradeArrayGrowBy(TradeArray::Position));
  m_arrPosition.InsertAt(at, ST_CcPosition{});
  m_nPositionCount = m_arrPosition.GetSize();
  return &m_arrPosition[at];
}

int CTradeStore::FindAccountOfUser(uint8_t broker, const char* userId) const {
  for (int i = 0; i < m_arrAccount.GetSize(); ++i) {
    const ST_TradeAccount& a = m_arrAccount[i];
    if (a.broker == broker && std::strncmp(a.userId, userId, ACC_USER_ID_LEN) == 0) return i;
  }
  return -1;
}

std::string CTradeStore::OrderKey(uint16_t accountId, int32_t orderRef, int32_t frontId, int32_t sessionId) {
  std::string key;
  key.reserve(14);
  PutBytes(key, accountId);
  PutBytes(key, orderRef);
  PutBytes(key, frontId);
  PutBytes(key, sessionId);
  return key;
}

std::string CTradeStore::TradeIdKey(uint16_t accountId, char exchange, const std::string& tradeId) {
  std::string key(1, 'T');
  PutBytes(key, accountId);
  key.push_back(exchange);
  key += tradeId;
  return key;
}

std::string CTradeStore::TradeNoKey(const ST_CjTrade& trade) {
  std::string key(1, 'N');
  PutBytes(key, trade.accountId);
  key.push_back(trade.exchange);
  PutBytes(key, trade.tradeNo);
  PutBytes(key, trade.orderNo);
  return key;
}

void CTradeStore::IndexOrder(int index) {
  const ST_WtOrder& o = m_arrOrder[index];
  if (o.orderNo != 0) {
    // The first record of a number stays the one found, as a scan from the start would.
    const auto [at, added] = numberIndex_.emplace(NumberKey(o.accountId, o.orderNo), index);
    if (!added && at->second > index) at->second = index;
  }
  // Only CTP orders carry a front and a session; gateway orders are found by their numbers.
  if (o.frontId != 0 || o.sessionId != 0) orderIndex_[OrderKey(o.accountId, o.orderRef, o.frontId, o.sessionId)] = index;
}

void CTradeStore::IndexTrade(int index) {
  const ST_CjTrade& t = m_arrTrade[index];
  const std::string& id = tradeIds_[static_cast<size_t>(index)];
  tradeIndex_[id.empty() ? TradeNoKey(t) : TradeIdKey(t.accountId, t.exchange, id)] = index;
}

int CTradeStore::FindCtpOrder(uint16_t accountId, int32_t orderRef, int32_t frontId, int32_t sessionId) const {
  const auto found = orderIndex_.find(OrderKey(accountId, orderRef, frontId, sessionId));
  return found == orderIndex_.end() ? -1 : found->second;
}

int CTradeStore::FindOrderByNumber(uint16_t accountId, int32_t orderNo) const {
  const auto found = numberIndex_.find(NumberKey(accountId, orderNo));
  return found == numberIndex_.end() ? -1 : found->second;
}

void CTradeStore::RemoveOrder(int index) {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_arrOrder.RemoveAt(index);
  orderIndex_.clear();
  numberIndex_.clear();
  for (int i = 0; i < m_arrOrder.GetSize(); ++i) IndexOrder(i);
}

int CTradeStore::FindCtpTrade(uint16_t accountId, char exchange, const std::string& tradeId, int32_t tradeNo,
                              int32_t orderNo) const {
  auto found = tradeIndex_.find(TradeIdKey(accountId, exchange, tradeId));
  if (found != tradeIndex_.end()) return found->second;
  ST_CjTrade numbers;
  numbers.accountId = accountId;
  numbers.exchange = exchange;
  numbers.tradeNo = tradeNo;
  numbers.orderNo = orderNo;
  found = tradeIndex_.find(TradeNoKey(numbers));
  return found == tradeIndex_.end() ? -1 : found->second;
}

int CTradeStore::PutCtpTrade(int index, const ST_CjTrade& trade, const std::string& tradeId) {
  CSingleLock lock(&m_mutexTrade, TRUE);
  tradeIds_.resize(static_cast<size_t>(m_arrTrade.GetSize()));
  if (index < 0) {
    m_arrTrade.SetSize(m_arrTrade.GetSize(), TradeArrayGrowBy(TradeArray::Trade));
    index = static_cast<int>(m_arrTrade.Add(trade));
    tradeIds_.push_back(tradeId);
  } else {
    std::string& id = tradeIds_[static_cast<size_t>(index)];
    // A loaded fill seen again takes its TradeID: later repeats find it by the whole text.
    if (id.empty() && !tradeId.empty()) tradeIndex_.erase(TradeNoKey(m_arrTrade[index]));
    if (!tradeId.empty()) id = tradeId;
    m_arrTrade[index] = trade;
  }
  IndexTrade(index);
  return index;
}

void CTradeStore::RebuildCtpIndexes() {
  CSingleLock trades(&m_mutexTrade, TRUE);
  CSingleLock orders(&m_mutexOrder, TRUE);
  // Records loaded or moved keep no TradeID text: they are found by their numbers.
  tradeIds_.assign(static_cast<size_t>(m_arrTrade.GetSize()), std::string());
  tradeIndex_.clear();
  for (int i = 0; i < m_arrTrade.GetSize(); ++i) IndexTrade(i);
  orderIndex_.clear();
  numberIndex_.clear();
  for (int i = 0; i < m_arrOrder.GetSize(); ++i) IndexOrder(i);
  CSingleLock exec(&m_mutexExec, TRUE);
  execIndex_.clear();
  for (int i = 0; i < m_arrExecOrder.GetSize(); ++i) IndexExecOrderAt(i);
}
