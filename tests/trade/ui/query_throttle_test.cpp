// The list queries held per kind: a repeat within 2 s waits, and the timer's round robin sends it.
#include <gtest/gtest.h>

#include "trade/ui/trade_upkeep.h"

namespace {

TEST(QueryThrottle, ARepeatWithinTwoSecondsIsHeldAndTheRoundRobinSendsItInTurn) {
  CQueryThrottle q;
  ASSERT_TRUE(q.Take(1, false, 100));
  q.Sent(1, true, 100);
  EXPECT_FALSE(q.Take(1, false, 102));  // at most 2 s old: held
  EXPECT_TRUE(q.Held(1));
  EXPECT_TRUE(q.Take(1, true, 102));  // forced goes at once
  q.Sent(1, true, 102);
  // Nothing while the last query is 2 s old or younger; then one kind per pass, 0 to 3 in turn.
  EXPECT_EQ(q.NextHeld(104), -1);
  EXPECT_EQ(q.NextHeld(105), -1);  // kind 0's turn, nothing held
  EXPECT_EQ(q.NextHeld(106), 1);
  EXPECT_FALSE(q.Held(1));
  EXPECT_TRUE(q.Take(1, false, 106));
}

TEST(QueryThrottle, PositionsAndOrdersHoldBothAndASetBackClockHolds) {
  CQueryThrottle q;
  ASSERT_TRUE(q.Take(TRADE_QUERY_POSITIONS_AND_ORDERS, false, 100));
  EXPECT_TRUE(q.Held(2));  // the orders follow by the round robin
  q.Sent(TRADE_QUERY_POSITIONS_AND_ORDERS, true, 100);
  EXPECT_FALSE(q.Take(TRADE_QUERY_POSITIONS_AND_ORDERS, false, 101));
  EXPECT_TRUE(q.Held(1));
  EXPECT_TRUE(q.Held(2));
  q.Sent(3, true, 200);
  EXPECT_FALSE(q.Take(3, false, 150));  // the clock went back
  EXPECT_TRUE(q.Held(3));
  EXPECT_TRUE(q.Take(3, false, 153));
  // A query of one account among several does not count as the kind asked.
  q.Sent(0, false, 300);
  EXPECT_TRUE(q.Take(0, false, 301));
}

}  // namespace
