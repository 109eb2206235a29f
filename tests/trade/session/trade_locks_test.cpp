#include <gtest/gtest.h>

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
