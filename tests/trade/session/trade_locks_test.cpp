#include <gtest/gtest.h>

#include <thread>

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
