#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "trade/session/trade_locks.h"

namespace {

TEST(TradeLocks, LocksInTheProgramOrderNestAndRelock) {
  CRankedMutex account(TradeLockRank::kAccount), position(TradeLockRank::kPosition),
      order(TradeLockRank::kOrder), message(TradeLockRank::kMessage);
  {
    CSingleLock a(&account, TRUE);
    CSingleLock p(&position, TRUE);
    CSingleLock o(&order, TRUE);
    EXPECT_EQ(HeldTradeLockRank(), static_cast<int>(TradeLockRank::kOrder));
    CSingleLock again(&position, TRUE);  // held already: recursive, no inversion
    CSingleLock m(&message, TRUE);
    EXPECT_EQ(HeldTradeLockRank(), static_cast<int>(TradeLockRank::kMessage));
  }
  EXPECT_EQ(HeldTradeLockRank(), 0);
  // A walk that needs an earlier lock releases the later one first.
  CSingleLock o(&order, TRUE);
  o.Unlock();
  CSingleLock p(&position, TRUE);
  EXPECT_EQ(HeldTradeLockRank(), static_cast<int>(TradeLockRank::kPosition));
}

// A lock taken again inside its own hold stays held, whichever of the two goes first, until the
// last of them goes: another thread cannot take it between.
TEST(TradeLocks, ALockTakenAgainIsFreeOnlyAfterItsLastRelease) {
  CRankedMutex trade(TradeLockRank::kTrade), order(TradeLockRank::kOrder);
  const auto takenElsewhere = [&trade] {
    bool got = false;
    std::thread other([&] {
      got = trade.Lock(0) != FALSE;
      if (got) trade.Unlock();
    });
    other.join();
    return got;
  };
  for (const bool innerFirst : {true, false}) {
    SCOPED_TRACE(innerFirst ? "inner released first" : "outer released first");
    CSingleLock outer(&trade, TRUE);
    CSingleLock between(&order, TRUE);
    CSingleLock inner(&trade, TRUE);
    between.Unlock();
    (innerFirst ? inner : outer).Unlock();
    EXPECT_FALSE(takenElsewhere());
    EXPECT_EQ(HeldTradeLockRank(), static_cast<int>(TradeLockRank::kTrade));
    (innerFirst ? outer : inner).Unlock();
    EXPECT_EQ(HeldTradeLockRank(), 0);
    EXPECT_TRUE(takenElsewhere());
  }
}

// Threads that find the lock held wait for it, with or without a deadline, and every hold is alone:
// the counter written only under the lock loses no step, and a waiter gets through once it is freed.
TEST(TradeLocks, TakersThatFindTheLockHeldWaitAndEachHoldIsAlone) {
  CRankedMutex trade(TradeLockRank::kTrade);
  constexpr int kThreads = 6, kSteps = 5000;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const DWORD timeout = t % 3 == 0 ? INFINITE : t % 3 == 1 ? 50 : 0;
      for (int i = 0; i < kSteps;) {
        CSingleLock lock(&trade);
        if (!lock.Lock(timeout)) continue;
        const long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        ++i;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, long{kThreads} * kSteps);

  // Held here, a deadline passes; freed, the waiting thread goes on.
  CSingleLock held(&trade, TRUE);
  std::atomic<int> stage{0};
  std::thread waiter([&] {
    stage = trade.Lock(20) ? 1 : 2;
    if (stage == 2 && trade.Lock()) {
      stage = 3;
      trade.Unlock();
    }
  });
  while (stage.load() == 0) std::this_thread::yield();
  EXPECT_EQ(stage.load(), 2);
  held.Unlock();
  waiter.join();
  EXPECT_EQ(stage.load(), 3);
}

TEST(TradeLocksDeathTest, PositionInsideOrderAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    TradeLockRank held;
    TradeLockRank taken;
  } cases[] = {{TradeLockRank::kOrder, TradeLockRank::kPosition},
               {TradeLockRank::kMessage, TradeLockRank::kAccount},
               {TradeLockRank::kTrade, TradeLockRank::kTrade}};
  for (const Case& c : cases) {
    const auto nestWrongly = [&c] {
      CRankedMutex first(c.held);
      CRankedMutex second(c.taken);
      CSingleLock a(&first, TRUE);
      CSingleLock b(&second, TRUE);
    };
    EXPECT_DEATH(nestWrongly(), "trade lock order: inversion");
  }
}

}  // namespace
