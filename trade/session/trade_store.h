// The one store of the trading records: accounts and the seven record arrays under the ranked locks,
// written by both back ends and only shown by the panel, with the CTP lookups kept beside them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/afx/collections.h"
#include "trade/session/accounts.h"
#include "trade/session/trade_locks.h"
#include "trade/session/trade_records.h"

class CTradeStore {
 public:
  CTradeStore() = default;
  // Frees the accounts' margin tables.
  virtual ~CTradeStore();
  CTradeStore(const CTradeStore&) = delete;
  CTradeStore& operator=(const CTradeStore&) = delete;

  // Appends a record under its array's lock, with the array's grow-by; its index. An order or a
  // trade of a CTP account enters the CTP lookups.
  int AddAccount(const ST_TradeAccount& account);
  int AddOrder(const ST_WtOrder& order);
  int AddParked(const ST_WtOrder& order);
  int AddPosition(const ST_CcPosition& position);
  int AddTrade(const ST_CjTrade& trade);
  int AddTrigger(const ST_CfTrigger& trigger);
  int AddArbitrage(const ST_TaoliOrder& order);
  int AddExecOrder(const ST_ExecOrder& order);
  // A new trigger record: all zero, its follow-up index too.
  static void ClearTriggerOrder(ST_CfTrigger& trigger);

  // A zeroed position inserted after the last one whose slot is not above `slot`, so the array
  // stays ordered by slot; the caller holds m_mutexPosition and fills the record.
  ST_CcPosition* InsertPosition(uint16_t slot);

  // The account of that broker and user id, or -1; the caller holds m_mutexAccount.
  int FindAccountOfUser(uint8_t broker, const char* userId) const;

  // The CTP order of the account with that OrderRef, FrontID and SessionID, or -1; the caller
  // holds m_mutexOrder.
  int FindCtpOrder(uint16_t accountId, int32_t orderRef, int32_t frontId, int32_t sessionId) const;
  // An order that took its number, or its OrderRef, FrontID and SessionID, after it was added; the
  // caller holds m_mutexOrder.
  void IndexOrderAt(int index) { IndexOrder(index); }
  // The first order of the account with that number, or -1; the caller holds m_mutexOrder.
  int FindOrderByNumber(uint16_t accountId, int32_t orderNo) const;
  // Removes an order (later ones move down) and rebuilds the lookups; the caller holds m_mutexOrder.
  void RemoveOrder(int index);
  // The CTP fill of the account and exchange with that whole TradeID or, for a fill loaded from a
  // file (which keeps no TradeID text), with the same trade and order numbers; -1 when none. The
  // caller holds m_mutexTrade.
  int FindCtpTrade(uint16_t accountId, char exchange, const std::string& tradeId, int32_t tradeNo,
                   int32_t orderNo) const;
  // The first half of that lookup: the fill with that whole TradeID, or -1 (an empty one names none).
  int FindCtpTradeId(uint16_t accountId, char exchange, const std::string& tradeId) const;
  // Appends or rewrites the fill at `index` (-1 appends), keeping its TradeID; its index. The
  // caller holds m_mutexTrade.
  int PutCtpTrade(int index, const ST_CjTrade& trade, const std::string& tradeId);
  // After the arrays were loaded, emptied or had records removed.
  void RebuildCtpIndexes();
  // The exercise record of the account with that ExecOrderRef, FrontID and SessionID, or -1; a
  // record that took them after it was added is indexed again. The caller holds m_mutexExec.
  int FindCtpExecOrder(uint16_t accountId, int32_t execRef, int32_t frontId, int32_t sessionId) const;
  void IndexExecOrderAt(int index);

  // Members in the panel's own order; the record arrays are guarded by the mutexes below them.
  CArray<ST_TradeAccount, const ST_TradeAccount&> m_arrAccount;
  CArray<ST_WtOrder, const ST_WtOrder&> m_arrOrder;
  CArray<ST_CcPosition, const ST_CcPosition&> m_arrPosition;
  CArray<ST_CjTrade, const ST_CjTrade&> m_arrTrade;
  CArray<ST_CfTrigger, const ST_CfTrigger&> m_arrTrigger;
  CArray<ST_WtOrder, const ST_WtOrder&> m_arrParked;
  CArray<ST_TaoliOrder, const ST_TaoliOrder&> m_arrArbitrage;
  CArray<ST_ExecOrder, const ST_ExecOrder&> m_arrExecOrder;
  mutable CRankedMutex m_mutexAccount{TradeLockRank::kAccount};
  mutable CRankedMutex m_mutexExec{TradeLockRank::kExec};
  mutable CRankedMutex m_mutexOrder{TradeLockRank::kOrder};
  mutable CRankedMutex m_mutexTrade{TradeLockRank::kTrade};
  mutable CRankedMutex m_mutexPosition{TradeLockRank::kPosition};
  int32_t m_nPositionCount = 0;

 private:
  // A lookup key's bytes put together on the stack, so a lookup allocates nothing; a key longer
  // than the buffer (a TradeID past what the front sends) is kept on the heap.
  class KeyText {
   public:
    void Append(const void* bytes, size_t size) {
      if (spill_.empty() && size_ + size <= sizeof bytes_) {
        std::memcpy(bytes_ + size_, bytes, size);
        size_ += size;
      } else {
        Spill(bytes, size);
      }
    }
    template <typename T>
    void Put(T value) {
      Append(&value, sizeof value);
    }
    std::string_view View() const {
      return spill_.empty() ? std::string_view(bytes_, size_) : std::string_view(spill_);
    }

   private:
    void Spill(const void* bytes, size_t size);
    char bytes_[48];
    size_t size_ = 0;
    std::string spill_;
  };
  // An order or exercise record's CTP key: account, reference, front and session.
  struct OrderKey {
    uint32_t accountId;
    int32_t ref;
    int32_t frontId;
    int32_t sessionId;
    bool operator==(const OrderKey&) const = default;
  };
  static_assert(sizeof(OrderKey) == 16);
  struct OrderKeyHash {
    size_t operator()(const OrderKey& k) const;
  };
  using OrderIndex = std::unordered_map<OrderKey, int, OrderKeyHash>;
  // A fill known by its numbers alone: account, exchange, trade and order number.
  struct TradeNoKey {
    uint16_t accountId;
    char exchange;
    char unused;
    int32_t tradeNo;
    int32_t orderNo;
    explicit TradeNoKey(const ST_CjTrade& t)
        : accountId(t.accountId), exchange(t.exchange), unused(0), tradeNo(t.tradeNo), orderNo(t.orderNo) {}
    bool operator==(const TradeNoKey&) const = default;
  };
  static_assert(sizeof(TradeNoKey) == 12);
  struct TradeNoKeyHash {
    size_t operator()(const TradeNoKey& k) const;
  };
  // The keys' maps are looked up by the bytes alone.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const;
  };
  using KeyIndex = std::unordered_map<std::string, int, KeyHash, std::equal_to<>>;
  static void PutKey(KeyIndex& map, const KeyText& key, int index);
  static int FindKey(const KeyIndex& map, const KeyText& key);

  // Account, exchange and TradeID: the usual TradeID keeps its key within a string's own bytes.
  static KeyText TradeIdKey(uint16_t accountId, char exchange, const std::string& tradeId);
  void IndexOrder(int index);
  void IndexTrade(int index);

  static uint64_t NumberKey(uint16_t accountId, int32_t orderNo) {
    return uint64_t{accountId} << 32 | static_cast<uint32_t>(orderNo);
  }

  OrderIndex orderIndex_;                          // account, OrderRef, FrontID, SessionID
  std::unordered_map<uint64_t, int> numberIndex_;  // account and order number
  KeyIndex tradeIdIndex_;                          // account, exchange, TradeID
  std::unordered_map<TradeNoKey, int, TradeNoKeyHash> tradeNoIndex_;  // fills without a TradeID
  std::vector<std::string> tradeIds_;              // parallel to m_arrTrade; empty when unknown
  OrderIndex execIndex_;                           // account, ExecOrderRef, FrontID, SessionID
};

// A store's account lock, none without a store: what the window thread takes when it writes an
// account's login fields, which the CTP threads write under that lock.
inline CSyncObject* AccountLockOf(CTradeStore* store) { return store != nullptr ? &store->m_mutexAccount : nullptr; }
