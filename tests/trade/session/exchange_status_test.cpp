// The exchanges' states: which changes hold by the hour, the origin and the time since the last
// change, what each tells, and which release the parked orders or check the lists' trading day.
#include "trade/session/exchange_status.h"

#include <gtest/gtest.h>

#include <string>

#include "core/common_utils.h"
#include "tests/support/shanghai_time.h"

namespace {

time_t g_now = 0;
std::string g_told;
std::string g_opened;
int g_belowTrading = 0;

TEST(ExchangeStatus, ChangesHoldByTheHourTheOriginAndTheTimeSinceTheLast) {
  ResetExchangeStates();
  ST_ExchangeStatusHooks hooks;
  hooks.opened = [](void*, char code) { g_opened += code; };
  hooks.told = [](void*, const char* text) { g_told = text; };
  hooks.belowTrading = [](void*) { ++g_belowTrading; };
  SetExchangeStatusHooks(hooks);
  SetClock([] { return g_now; });
  const time_t day = ShanghaiTime(2026, 1, 5, 0, 0, 0);
  const struct {
    const char* name;
    int at;  // seconds after midnight of the day
    int exchange;
    int state;
    int origin;
    int stored;        // the exchange's state after
    const char* told;  // nullptr: nothing told
    const char* opened;
    bool below;
  } cases[] = {
      {"a state from the back end", 36000, 0, 1, 0, 1, "上期所 初始化", "", true},
      {"the same state again", 36001, 0, 1, 0, 1, nullptr, "", false},
      {"opening releases the parked orders", 36002, 0, 8, 0, 8, "上期所 节开盘", "0", false},
      {"a close within 10 s of opening", 36005, 0, 9, 0, 8, nullptr, "", false},
      {"a close 10 s after", 36012, 0, 9, 0, 9, "上期所 节收盘", "", false},
      {"quotes within 20 s of the change", 36020, 0, 8, 1, 9, nullptr, "", false},
      {"quotes 20 s after", 36032, 0, 8, 1, 8, "上期所 节开盘 行情已变化!", "0", false},
      {"a close at night", 22 * 3600 + 1800, 1, 9, 0, 0, nullptr, "", false},
      {"an opening at night", 22 * 3600 + 1800, 1, 8, 0, 8, "大商所 节开盘", "1", false},
      {"a call auction's end before five", 86400 + 4 * 3600 + 3599, 2, 5, 0, 0, nullptr, "", false},
      {"the same at five", 86400 + 5 * 3600, 2, 5, 0, 5, "郑商所 集合竞价报单结束", "", true},
      {"the market's close at 21:59", 86400 + 22 * 3600 - 1, 3, 11, 0, 11, "中金所 收市", "", false},
      {"an auction at three", 2 * 86400 + 3 * 3600, 4, 4, 0, 4, "沪能源集合竞价报单开始", "3", true},
      {"a state without a name", 2 * 86400 + 36000, 4, 7, 0, 7, "沪能源", "", true},
  };
  for (const auto& c : cases) {
    g_now = day + c.at;
    g_told = "<none>";
    g_opened.clear();
    g_belowTrading = 0;
    OnExchangeStatus(c.exchange, c.state, c.origin);
    EXPECT_EQ(+g_abExchangeState[c.exchange], c.stored) << c.name;
    EXPECT_EQ(g_told, c.told == nullptr ? "<none>" : c.told) << c.name;
    EXPECT_EQ(g_opened, c.opened) << c.name;
    EXPECT_EQ(g_belowTrading, c.below ? 1 : 0) << c.name;
  }
  OnExchangeStatus(5, 8, 0);
  OnExchangeStatus(-1, 8, 0);

  // A connect's list of states holds at night and within the gaps, and tells nothing.
  g_now = day + 2 * 86400 + 23 * 3600;
  g_told = "<none>";
  g_opened.clear();
  g_belowTrading = 0;
  StoreExchangeState(0, 9);
  StoreExchangeState(1, 4);
  StoreExchangeState(1, 4);
  EXPECT_EQ(+g_abExchangeState[0], 9);
  EXPECT_EQ(+g_abExchangeState[1], 4);
  EXPECT_EQ(g_told, "<none>");
  EXPECT_EQ(g_opened, "1");
  EXPECT_EQ(g_belowTrading, 2);
  StoreExchangeState(7, 8);
  SetClock(nullptr);
  SetExchangeStatusHooks({});
  ResetExchangeStates();
}

}  // namespace
