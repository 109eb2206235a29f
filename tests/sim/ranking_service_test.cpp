// The simulator's minute prices behind the five-minute change, and the ranking requests it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/bytes.h"
#include "sim/ranking_service.h"

namespace {

// Sets stock 0's last price and moves the quote clock a minute on, the minute observed.
void Minute(CSimMarket& m, CSimMinutePrices& ring, int32_t price) {
  // The price is set and observed before the clock moves, so it is recorded under the minute that
  // is ending; afterwards the clock stands in a minute with no record.
  m.SetStockLastPrice(0, price);
  ring.Observe(m);
  for (int s = 0; s < 60; ++s) m.Tick();
}

}  // namespace

TEST(SimMinutePrices, FiveMinutesBackOrTheOldestMinuteKept) {
  CSimMarket m(1, 20261218, 1797556200);
  CSimMinutePrices ring;
  EXPECT_EQ(ring.FiveMinutesAgo(m, 0), m.Stocks()[0].prevClose) << "nothing kept yet";
  for (int32_t p = 1000; p <= 1002; ++p) Minute(m, ring, p);
  EXPECT_EQ(ring.FiveMinutesAgo(m, 0), 1000) << "three minutes passed: the oldest";
  for (int32_t p = 1003; p <= 1009; ++p) Minute(m, ring, p);
  // Five minutes are counted back from the newest record, not from the clock: 1009 less five
  // records is 1004.
  EXPECT_EQ(ring.FiveMinutesAgo(m, 0), 1004) << "the newest minute kept is 1009's";
  m.SetStockLastPrice(0, 2000);
  ring.Observe(m);
  ring.Observe(m);
  // The new minute's record moves the answer on by one, to 1005; a second record from the repeated
  // call would have made it 1006.
  EXPECT_EQ(ring.FiveMinutesAgo(m, 0), 1005) << "one record a minute, however often observed";
  EXPECT_EQ(ring.FiveMinutesAgo(m, -1), 0);
  EXPECT_EQ(ring.FiveMinutesAgo(m, static_cast<int>(m.Stocks().size())), 0);
}

TEST(SimRanking, RequestsOfAnotherSizeOrKindGetNoAnswer) {
  CSimMarket m(1, 20261218, 1797556200);
  CSimMinutePrices ring;
  std::vector<uint8_t> p(SIM_RANK_REQUEST_SIZE, 0);
  p[12] = 0x11;
  StoreLE<int16_t>(p.data() + 15, 10);
  for (uint16_t type : {0x0805, 0x0806, 0x0807}) {
    StoreLE<uint16_t>(p.data(), type);
    EXPECT_TRUE(AnswerRankingPage(m, ring, p.data(), p.size(), SimRankFault::kNone).empty()) << type;
  }
  // Only the type differs from the requests refused above, so those were refused for their type.
  // The same bytes then fail when one byte short and one byte long.
  StoreLE<uint16_t>(p.data(), 0x0801);
  EXPECT_FALSE(AnswerRankingPage(m, ring, p.data(), p.size(), SimRankFault::kNone).empty());
  EXPECT_TRUE(AnswerRankingPage(m, ring, p.data(), p.size() - 1, SimRankFault::kNone).empty());
  p.push_back(0);
  EXPECT_TRUE(AnswerRankingPage(m, ring, p.data(), p.size(), SimRankFault::kNone).empty());
}
