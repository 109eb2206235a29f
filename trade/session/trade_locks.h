// The trading side's locks, each with its rank in the one program-wide order, and the check that
// stops a thread which takes them out of order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/afx/locks.h"

// The order every thread takes them in: account, position, trade, order (with triggers, parked
// and arbitrage), kept gateway packets, exercise, message. A walk that needs an earlier lock
// releases the later one first.
enum class TradeLockRank : int { kAccount = 1, kPosition, kTrade, kOrder, kPending, kExec, kMessage };

// A recursive mutex that knows its rank. Taking it while the thread holds a lock of a later rank, or another
// lock of the same rank, is an inversion: the process aborts with the two ranks on stderr, so the
// deadlock shows in the first test that takes the wrong path instead of once in the field.
// Taking a lock the thread already holds is fine (it is recursive). The Lock timeout is in ms.
class CRankedMutex final : public CSyncObject {
 public:
  explicit CRankedMutex(TradeLockRank rank) : rank_(rank) {}
  BOOL Lock(DWORD timeout = INFINITE) override;
  BOOL Unlock() override;
  TradeLockRank Rank() const { return rank_; }

 private:
  // The held-lock list already knows a thread's own re-takes, so the lock under it is taken once a
  // nest and needs no recursion of its own. Free, it is one exchange each way; only a thread that
  // finds it held waits on the condition.
  BOOL LockNested(DWORD timeout);
  BOOL UnlockNested();
  bool Acquire(DWORD timeout) {
    uint32_t free = 0;
    return state_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed) ||
           AcquireWaiting(timeout);
  }
  void Release() {
    if (state_.exchange(0, std::memory_order_release) == 2) WakeWaiter();
  }
  bool AcquireWaiting(DWORD timeout);
  void WakeWaiter();

  std::atomic<uint32_t> state_{0};  // 0 free, 1 held, 2 held and a thread may be waiting
  std::mutex waitMutex_;
  std::condition_variable freed_;
  TradeLockRank rank_;
};

// Holds a ranked lock for a scope, calling it directly where CSingleLock goes through the base
// class: for the paths every CTP return takes.
class CRankedHold {
 public:
  explicit CRankedHold(CRankedMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~CRankedHold() { mutex_.Unlock(); }
  CRankedHold(const CRankedHold&) = delete;
  CRankedHold& operator=(const CRankedHold&) = delete;

 private:
  CRankedMutex& mutex_;
};

// The rank of the latest lock the calling thread holds; 0 when it holds none.
int HeldTradeLockRank();
