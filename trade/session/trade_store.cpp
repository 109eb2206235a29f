/*
 * Keeps the trading records in arrays and, beside them, hash lookups from CTP identifiers and
 * order numbers to array indexes. Orders, fills and exercise records are appended under their lock
 * and then indexed; the other kinds are only stored. A fill's TradeID text lives in a vector
 * parallel to the fills and decides whether the fill is indexed by that text or by its numbers.
 * Lookups return plain indexes, so code that loads or shifts these records itself must call
 * RebuildCtpIndexes before it looks anything up.
 */
#include "trade/session/trade_store.h"

#include <cstring>

CTradeStore::~CTradeStore() {
  for (int i = 0; i < m_arrAccount.GetSize(); ++i) {
    // Each entry's table is deleted here, so no two accounts may point to the same one.
    delete m_arrAccount[i].marginRatios;
    m_arrAccount[i].marginRatios = nullptr;
  }
}

int CTradeStore::AddAccount(const ST_TradeAccount& account) {
  CSingleLock lock(&m_mutexAccount, TRUE);
  return static_cast<int>(m_arrAccount.Add(account));
}

int CTradeStore::AddOrder(const ST_WtOrder& order) {
  CRankedHold lock(m_mutexOrder);
  // The size passed is the current one, so this changes only the growth step; it comes before Add,
  // which may have to grow the array.
  m_arrOrder.SetSize(m_arrOrder.GetSize(), TradeArrayGrowBy(TradeArray::Order));
  const int index = static_cast<int>(m_arrOrder.Add(order));
  IndexOrder(index);
  return index;
}

// Parked orders share the order lock but enter no lookup: FindCtpOrder and FindOrderByNumber see
// m_arrOrder alone.
int CTradeStore::AddParked(const ST_WtOrder& order) {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_arrParked.SetSize(m_arrParked.GetSize(), TradeArrayGrowBy(TradeArray::Parked));
  return static_cast<int>(m_arrParked.Add(order));
}

int CTradeStore::AddPosition(const ST_CcPosition& position) {
  CSingleLock lock(&m_mutexPosition, TRUE);
  m_arrPosition.SetSize(m_arrPosition.GetSize(), TradeArrayGrowBy(TradeArray::Position));
  const int index = static_cast<int>(m_arrPosition.Add(position));
  // The count mirrors the array's size and has to be refreshed whenever that size changes.
  m_nPositionCount = m_arrPosition.GetSize();
  return index;
}

int CTradeStore::AddTrade(const ST_CjTrade& trade) {
  CSingleLock lock(&m_mutexTrade, TRUE);
  // Without a TradeID the fill is indexed by its numbers. The trade lock is taken again inside,
  // which a ranked mutex allows its holder.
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
  const auto found = execIndex_.find(OrderKey{accountId, execRef, frontId, sessionId});
  return found == execIndex_.end() ? -1 : found->second;
}

void CTradeStore::IndexExecOrderAt(int index) {
  const ST_ExecOrder& e = m_arrExecOrder[index];
  // With front and session both 0 there is no CTP key yet, so the record stays out; for a repeated
  // key the latest call wins.
  if (e.frontId != 0 || e.sessionId != 0)
    execIndex_[OrderKey{e.accountId, e.execRef, e.frontId, e.sessionId}] = index;
}

// memset bypasses the member defaults, which would make followUp -1; the record is trivially
// copyable, so writing its bytes is valid.
void CTradeStore::ClearTriggerOrder(ST_CfTrigger& trigger) { std::memset(static_cast<void*>(&trigger), 0, sizeof trigger); }

// Walks back from the end past higher slots: with slots 1, 2, 2, 5 a new 2 goes in at index 3. The
// record starts with slot 0, so the caller must set its slot before letting go of the lock, or the
// order breaks. Later positions move up by one, and the pointer holds only until the array next
// grows or shifts.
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
    // The comparison stops at ACC_USER_ID_LEN, so a stored id that fills its field needs no NUL.
    if (a.broker == broker && std::strncmp(a.userId, userId, ACC_USER_ID_LEN) == 0) return i;
  }
  return -1;
}

// The first overflow moves the bytes gathered so far to the heap, and later appends follow them
// there. Account and exchange take 3 bytes of the 48, so a TradeID of 45 characters still fits and
// one of 46 spills.
void CTradeStore::KeyText::Spill(const void* bytes, size_t size) {
  if (spill_.empty()) spill_.assign(bytes_, size_);
  spill_.append(static_cast<const char*>(bytes), size);
}

size_t CTradeStore::OrderKeyHash::operator()(const OrderKey& k) const {
  // The signed fields are cast to uint32_t before widening: a negative reference would otherwise
  // sign-extend and cover the account in the upper half.
  uint64_t h = (uint64_t{k.accountId} << 32 | static_cast<uint32_t>(k.ref)) * 0x9E3779B97F4A7C15ull;
  h ^= (uint64_t{static_cast<uint32_t>(k.frontId)} << 32 | static_cast<uint32_t>(k.sessionId)) + (h >> 29);
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ h >> 32);
}

size_t CTradeStore::KeyHash::operator()(std::string_view key) const {
  // A key is a few words long (account, exchange, TradeID): a word at a time, the last word read
  // where the key ends (overlapping the one before), the length mixed in first.
  const auto mix = [](uint64_t h, uint64_t word) {
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    return h ^ h >> 31;
  };
  const auto word = [&key](size_t at) {
    uint64_t w;
    std::memcpy(&w, key.data() + at, 8);
    return w;
  };
  const size_t size = key.size();
  uint64_t h = size * 0x9E3779B97F4A7C15ull;
  if (size >= 8) {
    // The strict bound leaves the last word to the line below. For 11 bytes the loop reads 0 to 7
    // and the final word 3 to 10; for exactly 8 the loop does nothing and the word is read once.
    for (size_t at = 0; at + 8 < size; at += 8) h = mix(h, word(at));
    h = mix(h, word(size - 8));
  } else {
    uint64_t w = 0;
    // Reading a full word would run past a key this short, so its bytes are gathered singly, byte
    // i at bit 8 * i.
    for (size_t i = 0; i < size; ++i) w |= uint64_t{static_cast<unsigned char>(key[i])} << 8 * i;
    h = mix(h, w);
  }
  h *= 0x94D049BB133111EBull;
  return static_cast<size_t>(h ^ h >> 32);
}

void CTradeStore::PutKey(KeyIndex& map, const KeyText& key, int index) {
  const std::string_view bytes = key.View();
  // Looking up by view first means a std::string is built only for a new key.
  const auto found = map.find(bytes);
  if (found != map.end())
    found->second = index;
  else
    map.emplace(std::string(bytes), index);
}

int CTradeStore::FindKey(const KeyIndex& map, const KeyText& key) {
  const auto found = map.find(key.View());
  return found == map.end() ? -1 : found->second;
}

CTradeStore::KeyText CTradeStore::TradeIdKey(uint16_t accountId, char exchange, const std::string& tradeId) {
  KeyText key;
  // The fixed-size parts come first and the text last, so different accounts, exchanges or
  // TradeIDs cannot run together into the same bytes.
  key.Put(accountId);
  key.Put(exchange);
  key.Append(tradeId.data(), tradeId.size());
  return key;
}

size_t CTradeStore::TradeNoKeyHash::operator()(const TradeNoKey& k) const {
  uint64_t h = (uint64_t{k.accountId} << 8 | static_cast<uint8_t>(k.exchange)) * 0x9E3779B97F4A7C15ull;
  h ^= (uint64_t{static_cast<uint32_t>(k.tradeNo)} << 32 | static_cast<uint32_t>(k.orderNo)) + (h >> 29);
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ h >> 32);
}

void CTradeStore::IndexOrder(int index) {
  const ST_WtOrder& o = m_arrOrder[index];
  // Number 0 means none yet; such orders stay out, and looking up 0 gives -1.
  if (o.orderNo != 0) {
    // The first record of a number stays the one found, as a scan from the start would.
    const auto [at, added] = numberIndex_.try_emplace(NumberKey(o.accountId, o.orderNo), index);
    // Matters when an earlier record gets its number late: if order 7 is indexed under a number
    // and order 3 then takes it, the entry moves to 3.
    if (!added && at->second > index) at->second = index;
  }
  // Only CTP orders carry a front and a session; gateway orders are found by their numbers.
  if (o.frontId != 0 || o.sessionId != 0)
    orderIndex_[OrderKey{o.accountId, o.orderRef, o.frontId, o.sessionId}] = index;
}

void CTradeStore::IndexTrade(int index) {
  const ST_CjTrade& t = m_arrTrade[index];
  // The text must already be in tradeIds_ at this index, as it picks the lookup the fill enters.
  const std::string& id = tradeIds_[static_cast<size_t>(index)];
  if (id.empty())
    tradeNoIndex_[TradeNoKey(t)] = index;
  else
    PutKey(tradeIdIndex_, TradeIdKey(t.accountId, t.exchange, id), index);
}

int CTradeStore::FindCtpOrder(uint16_t accountId, int32_t orderRef, int32_t frontId, int32_t sessionId) const {
  const auto found = orderIndex_.find(OrderKey{accountId, orderRef, frontId, sessionId});
  return found == orderIndex_.end() ? -1 : found->second;
}

int CTradeStore::FindOrderByNumber(uint16_t accountId, int32_t orderNo) const {
  const auto found = numberIndex_.find(NumberKey(accountId, orderNo));
  return found == numberIndex_.end() ? -1 : found->second;
}

void CTradeStore::RemoveOrder(int index) {
  CSingleLock lock(&m_mutexOrder, TRUE);
  m_arrOrder.RemoveAt(index);
  // Orders behind the removed one moved down, so stored indexes past it are wrong: after removing
  // 2, the order at 5 is at 4. Indexes a caller kept are stale too.
  orderIndex_.clear();
  numberIndex_.clear();
  for (int i = 0; i < m_arrOrder.GetSize(); ++i) IndexOrder(i);
}

int CTradeStore::FindCtpTrade(uint16_t accountId, char exchange, const std::string& tradeId, int32_t tradeNo,
                              int32_t orderNo) const {
  const int found = FindCtpTradeId(accountId, exchange, tradeId);
  if (found >= 0) return found;
  ST_CjTrade numbers;
  numbers.accountId = accountId;
  numbers.exchange = exchange;
  numbers.tradeNo = tradeNo;
  numbers.orderNo = orderNo;
  // Reached even with a TradeID, since a loaded fill is known only by numbers. IndexTrade keeps
  // fills with a text out of this map, so equal numbers alone do not match them.
  const auto numbered = tradeNoIndex_.find(TradeNoKey(numbers));
  return numbered == tradeNoIndex_.end() ? -1 : numbered->second;
}

int CTradeStore::FindCtpTradeId(uint16_t accountId, char exchange, const std::string& tradeId) const {
  // An empty TradeID names no fill: fills without one are found by their numbers.
  return tradeId.empty() ? -1 : FindKey(tradeIdIndex_, TradeIdKey(accountId, exchange, tradeId));
}

int CTradeStore::PutCtpTrade(int index, const ST_CjTrade& trade, const std::string& tradeId) {
  CRankedHold lock(m_mutexTrade);
  // Brings the texts level with the array, giving fills loaded without one an empty text;
  // otherwise the push_back or the access below would miss the fill's index.
  tradeIds_.resize(static_cast<size_t>(m_arrTrade.GetSize()));
  if (index < 0) {
    m_arrTrade.SetSize(m_arrTrade.GetSize(), TradeArrayGrowBy(TradeArray::Trade));
    index = static_cast<int>(m_arrTrade.Add(trade));
    tradeIds_.push_back(tradeId);
  } else {
    std::string& id = tradeIds_[static_cast<size_t>(index)];
    // A loaded fill seen again takes its TradeID: later repeats find it by the whole text.
    if (id.empty() && !tradeId.empty()) tradeNoIndex_.erase(TradeNoKey(m_arrTrade[index]));
    // An empty tradeId leaves a text already known in place.
    if (!tradeId.empty()) id = tradeId;
    // Overwritten only now, because the erase above builds its key from the old record's numbers.
    m_arrTrade[index] = trade;
  }
  IndexTrade(index);
  return index;
}

void CTradeStore::RebuildCtpIndexes() {
  // Locks are taken in rising rank: trade, order, then exercise below. A caller holding only the
  // order lock would abort here.
  CSingleLock trades(&m_mutexTrade, TRUE);
  CSingleLock orders(&m_mutexOrder, TRUE);
  // Records loaded or moved keep no TradeID text: they are found by their numbers.
  tradeIds_.assign(static_cast<size_t>(m_arrTrade.GetSize()), std::string());
  tradeIdIndex_.clear();
  tradeNoIndex_.clear();
  // Texts are gone now, so each fill is indexed by numbers until PutCtpTrade gives it a TradeID
  // again.
  for (int i = 0; i < m_arrTrade.GetSize(); ++i) IndexTrade(i);
  orderIndex_.clear();
  numberIndex_.clear();
  for (int i = 0; i < m_arrOrder.GetSize(); ++i) IndexOrder(i);
  CSingleLock exec(&m_mutexExec, TRUE);
  execIndex_.clear();
  for (int i = 0; i < m_arrExecOrder.GetSize(); ++i) IndexExecOrderAt(i);
}
