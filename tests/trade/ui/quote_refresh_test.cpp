/*
 * Checks which times count as inside a trading session and how pushed trades open an exchange and
 * refresh the panel. The window tests fill a global table, once computed from a midnight and once
 * by hand, and query it by set and time. The hook test loads simulated init data, then sends
 * growing volumes through OnPushQuote and watches the exchange state and a refresh counter.
 * Windows, states and flags are globals, so the tests reset them at the end for whichever test
 * runs next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/frame_clock.h"
#include "core/init_data.h"
#include "core/quote_store.h"
#include "sim/market_packets.h"
#include "tests/support/temp_dir.h"
#include "trade/session/exchange_status.h"
#include "trade/ui/quote_refresh.h"

namespace {

TEST(SessionWindows, TheDaysWindowsStartFromItsMidnight) {
  const int64_t day = 1'773'072'000;  // any midnight: the windows are offsets from it
  CalcSessionWindows(day);
  EXPECT_EQ(g_aSessionWindow[0].count, 4);
  EXPECT_EQ(g_aSessionWindow[1].count, 2);
  // Times are seconds from the given midnight. The first window of set 0 starts at 8:56:30
  // inclusive and is over at 8:59:30, and the same clock time a day later is outside, so the
  // windows must be calculated anew for each day.
  auto at = [day](int h, int m, int s) { return day + h * 3600 + m * 60 + s; };
  struct Case {
    int set;
    int64_t time;
    bool inside;
  } cases[] = {{0, at(8, 56, 29), false}, {0, at(8, 56, 30), true},  {0, at(8, 59, 30), false},
               {0, at(10, 13, 0), true},  {0, at(10, 29, 0), false}, {0, at(12, 0, 0), true},
               {0, at(13, 29, 0), false}, {0, at(20, 59, 29), true}, {0, at(9, 12, 0), false},
               {1, at(9, 11, 30), true},  {1, at(9, 14, 30), false}, {1, at(12, 58, 59), true},
               {1, at(12, 59, 0), false}, {1, at(8, 57, 0), false},  {0, at(8, 57, 0) + 86400, false}};
  for (const Case& c : cases) EXPECT_EQ(IsInSessionWindow(c.set, c.time), c.inside) << c.set << " " << c.time - day;
  g_aSessionWindow[0] = {};
  g_aSessionWindow[1] = {};
}

TEST(SessionWindows, HalfOpenWindowsOfEachSet) {
  // The fields are the count, the starts and the ends, so set 0 covers 100 to 199 and 300 to 399.
  // A set number beyond the two, such as 2, is never inside.
  g_aSessionWindow[0] = {2, {100, 300}, {200, 400}};
  g_aSessionWindow[1] = {1, {1000}, {2000}};
  struct Case {
    int set;
    int64_t time;
    bool inside;
  } cases[] = {{0, 99, false}, {0, 100, true}, {0, 199, true}, {0, 200, false}, {0, 350, true},
               {0, 400, false}, {1, 150, false}, {1, 1000, true}, {1, 2000, false}, {2, 150, false}};
  for (const Case& c : cases) EXPECT_EQ(IsInSessionWindow(c.set, c.time), c.inside) << c.set << " " << c.time;
  g_aSessionWindow[0].count = 99;  // a count beyond the array reads only the five windows
  EXPECT_FALSE(IsInSessionWindow(0, 5000));
  g_aSessionWindow[0] = {};
  g_aSessionWindow[1] = {};
}

TEST(TradeQuoteHooks, PushedTradesOpenTheExchangeAndRefreshThePanel) {
  const TempDir dir("trade_ui_test_");
  SetAppDir(dir.Path().c_str());
  CSimMarket sim(3, 20261218, 1797561000);
  CInitDataHost host;
  CInitData init(&host);
  SimPacket zq = EncodeZqInit(sim), qh = EncodeQhInit(sim);
  ASSERT_TRUE(init.ProcInitData(zq.data(), zq.size()));
  ASSERT_TRUE(init.ProcInitData(qh.data(), qh.size()));
  // The code and contract tables run in parallel, so one index serves both. The first DCE futures
  // contract found is the one the pushes name.
  int dce = -1;
  for (int c = 0; c < g_nQhCodes && dce < 0; ++c)
    if (g_pQhCodes[c].market == '1' && (g_pQhContracts[c].kindFlags & QH_KIND_FUTURES)) dce = c;
  ASSERT_GE(dce, 0);

  InstallTradeQuoteHooks();
  int refreshes = 0;
  const TradeRefreshFn count = [](void* n) { ++*static_cast<int*>(n); };
  AddTradeRefreshListener(count, &refreshes);
  g_tNow = sim.DataTime();
  g_abExchangeState[1] = 0;  // a login of an earlier test may have left it trading
  g_bTradeBarReady = 1;
  // The only window starts an hour ahead, so the clock stands outside the session windows while
  // the trades arrive.
  g_aSessionWindow[0] = {1, {g_tNow + 3600}, {g_tNow + 7200}};
  // Sends one futures record with just the volume in word 9 and the time in word 1 filled in; the
  // other words stay zero.
  auto trade = [&](int32_t volume) {
    int32_t words[32] = {};
    words[9] = volume;
    words[1] = static_cast<int32_t>(g_tNow);
    CSimPushWriter w;
    w.AddFutures(0, '1', static_cast<int16_t>(dce), (1u << 5) | (1u << 31), 0, words);
    SimPacket p = w.Take();
    ASSERT_TRUE(OnPushQuote(p.data(), p.size()));
  };
  trade(10);  // the first volume of the day proves nothing
  EXPECT_EQ(g_abExchangeState[1], 0);
  // The volume rises from 10 to 12, and this increase between two pushes is what marks the
  // exchange as trading.
  trade(12);
  EXPECT_EQ(g_abExchangeState[1], EXCHANGE_TRADING);
  EXPECT_EQ(refreshes, 0);  // the panel has no window yet
  SetTradeBarWindowOpen(true);
  trade(14);
  EXPECT_EQ(refreshes, 1);
  SetTradeBarWindowOpen(false);
  trade(16);
  EXPECT_EQ(refreshes, 1);

  // The listener holds the address of a local counter, so it has to be removed before the test
  // returns.
  RemoveTradeRefreshListener(count, &refreshes);
  SetTradeQuoteHooks(nullptr);
  g_bTradeBarReady = 0;
  g_aSessionWindow[0] = {};
  g_abExchangeState[1] = 0;
  FreeInitDataTables();
}

}  // namespace
