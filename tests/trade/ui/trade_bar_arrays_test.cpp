// The panel's record arrays: records added from several threads at once all arrive, each array
// under its own ranked lock, and a new trigger record is all zero, unlike a new order.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/ui/message_pump.h"
#include "trade/ui/trade_bar.h"

namespace {

TEST(TradeBarArrays, RecordsAddedFromSeveralThreadsAllArrive) {
  EnsureWidgetApplication();
  CTradeBar bar;
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&bar, t] {
      for (int i = 0; i < kEach; ++i) {
        ST_WtOrder order{};
        // Numbers are unique across the threads: thread 2 at i = 10 gives 1010, and together they
        // cover 0 to 1999.
        order.orderNo = t * kEach + i;
        bar.AddOrder(order);
        bar.AddTrade(ST_CjTrade{});
        bar.AddPosition(ST_CcPosition{});
        bar.AddExecOrder(ST_ExecOrder{});
        // Each add has to give its lock back before it returns; a rank still held by this thread
        // would show here.
        EXPECT_EQ(HeldTradeLockRank(), 0);
      }
    });
  }
  // Joined before the arrays are read, since the checks below take no lock.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bar.m_arrOrder.GetSize(), kThreads * kEach);
  EXPECT_EQ(bar.m_arrTrade.GetSize(), kThreads * kEach);
  EXPECT_EQ(bar.m_arrPosition.GetSize(), kThreads * kEach);
  EXPECT_EQ(bar.m_nPositionCount, kThreads * kEach);
  EXPECT_EQ(bar.m_arrExecOrder.GetSize(), kThreads * kEach);
  // The array holds 2000 records, so if all 2000 numbers are seen, no order was lost, doubled or
  // overwritten by another thread.
  std::vector<bool> seen(kThreads * kEach);
  for (int i = 0; i < bar.m_arrOrder.GetSize(); ++i) seen[bar.m_arrOrder[i].orderNo] = true;
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << i;
}

TEST(TradeBarArrays, ANewTriggerIsAllZeroItsFollowUpToo) {
  ST_CfTrigger trigger;
  // Filled with a nonzero pattern first, so that a byte ClearTriggerOrder left alone, padding
  // included, would still read 0x5A.
  std::memset(static_cast<void*>(&trigger), 0x5A, sizeof trigger);
  CTradeBar::ClearTriggerOrder(trigger);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&trigger);
  for (size_t i = 0; i < sizeof trigger; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(trigger.order.followUp, 0);
}

}  // namespace
