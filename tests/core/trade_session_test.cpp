#include "core/trade_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

ST_JyTime Record(char kind, uint8_t first, uint8_t last = 0) {
  ST_JyTime r{};
  r.kind = kind;
  r.hex1 = first;
  r.hex2 = last;
  return r;
}

ST_NightTradeEntry Night(uint8_t market, const char* prefix, uint8_t record) {
  ST_NightTradeEntry e{};
  e.market = market;
  std::memcpy(e.prefix, prefix, std::min<size_t>(std::strlen(prefix), sizeof e.prefix));
  e.nightRecord = record;
  return e;
}

ST_ContractKey Key(uint8_t market, const char* code) {
  ST_ContractKey k{};
  k.market = market;
  std::memcpy(k.code, code, std::min<size_t>(std::strlen(code), sizeof k.code));
  return k;
}

class TradeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pJyTimes = records_.data();
    g_nJyTimes = static_cast<int>(records_.size());
    const ST_NightTradeEntry map[] = {Night(0x30, "au", 0), Night(0x30, "cu", 2), Night(0x30, "cu2", 1),
                                      Night(0x31, "m2", 3), Night(0x33, "12", 2)};
    std::memcpy(g_nightTradeMap, map, sizeof map);
    g_nNightTrade = 5;
  }
  void TearDown() override {
    g_pJyTimes = nullptr;
    g_nJyTimes = 0;
    g_nNightTrade = 0;
  }
  std::vector<ST_JyTime> records_ = {
      Record('S', 0x30),        // 0
      Record('C', 0x31, 0x33),  // 1
      Record('S', 0x31),        // 2: the range before it answers first
      Record('P', 0),           // 3: ends the search
      Record('S', 0x35),        // 4: reached only through the built-in prefix
      Record('S', 0x50),        // 5: behind the stop
  };
};

TEST_F(TradeSession, NightVarietiesThenTheFirstDayRecordForTheMarketUpToAStop) {
  struct Case {
    ST_ContractKey key;
    const ST_JyTime* expected;
  };
  const Case cases[] = {
      {Key(0x30, "cu2606"), &g_pNightTimes[1]},  // three characters before two
      {Key(0x30, "au2606"), &g_pNightTimes[0]},  // a letter code matches on two
      {Key(0x31, "m2605"), &g_pNightTimes[3]},
      {Key(0x33, "123456"), &records_[1]},       // a digit code matches on three only
      {Key(0x31, "c2605"), &records_[1]},
      {Key(0x32, "SR605"), &records_[1]},
      {Key(0x30, "zn2605"), &records_[0]},
      {Key(0x35, "IF2606"), &records_[4]},       // the built-in prefix reaches past the stop
      {Key(0x35, "TF2606"), nullptr},            // the stop comes first
      {Key(0x50, "00700"), nullptr},
      {Key(0x40, "au2606"), nullptr},            // the night entries name their market
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindTradeSession(c.key), c.expected) << +c.key.market << " " << std::string(c.key.code, 6);
  }
}

TEST_F(TradeSession, WithoutTablesThereIsNoSession) {
  g_pJyTimes = nullptr;
  g_nJyTimes = 0;
  g_nNightTrade = 0;
  EXPECT_EQ(FindTradeSession(Key(0x35, "IF2606")), nullptr);
  EXPECT_EQ(FindTradeSession(Key(0x30, "au2606")), nullptr);
}

}  // namespace
