/*
 * Feeds pushed quote packets to OnPushQuote and checks the quote tables, marks, big order totals
 * and refresh notices that result. Packets come from the simulator's encoders or are put together
 * entry by entry with CSimPushWriter. Most tests first set the old quote by hand, because a
 * partial entry is judged by its difference from what the table already holds. The fixture loads
 * the market, counts refreshes through an observer and starts with generation 1 and big order
 * level 0. The last test adds trade hooks that infer an open exchange from arriving volume.
 */
#include <cstring>

#include "market_fixture.h"
#include "core/code_tables.h"
#include "core/frame_clock.h"
#include "core/quote_store.h"

namespace {

class PushQuote : public MarketFixture {
 protected:
  void SetUp() override {
    MarketFixture::SetUp();
    LoadMarket();
    refreshes = 0;
    AddQuoteRefreshObserver(CountRefresh, this);
    g_nHqGeneration = 1;
    g_byDadanLevel = 0;
  }
  // The observer holds a pointer to this fixture, so it has to be removed before the fixture goes
  // away.
  void TearDown() override {
    RemoveQuoteRefreshObserver(CountRefresh, this);
    MarketFixture::TearDown();
  }
  static void CountRefresh(void* self) { ++static_cast<PushQuote*>(self)->refreshes; }

  bool Push(const SimPacket& p) { return OnPushQuote(p.data(), p.size()); }
  // The raw bytes of both quote tables, so a comparison also notices a changed stamp or mark.
  std::string Quotes() const {
    return std::string(reinterpret_cast<const char*>(g_pZqHq), sizeof(ST_ZqHq) * static_cast<size_t>(g_nZqCodes)) +
           std::string(reinterpret_cast<const char*>(g_pQhHq), sizeof(ST_QhHq) * static_cast<size_t>(g_nQhCodes));
  }
  // A stock of Shanghai category 1 (A shares) by its index within Shanghai.
  int16_t ShStock() const { return sim_.Categories(0)[1].first; }
  int refreshes = 0;
};

// Word 5 is bit 1 and word 30 is bit 26. Bit 0 carries the price base of a futures entry, bit 27
// the big orders of a full stock entry and bit 31 the time in word 1.
constexpr uint32_t Bit(int word) { return 1u << (word - 4); }  // push bit of word 5-30
constexpr uint32_t kTime = 1u << 31;

// Full snapshots bring the tables level with the simulator, then 300 random pushes have to keep
// them so. An entry decoded with the wrong length or applied to the wrong record would leave some
// word different at the end.
TEST_F(PushQuote, SimulatedPushesMatchTheSimulatorsQuotes) {
  for (int s = 0; s < g_nZqCodes; s += 200) ASSERT_TRUE(Push(EncodeSnapshotPush(sim_, s, 200, 0, 0)));
  ASSERT_TRUE(Push(EncodeSnapshotPush(sim_, 0, 0, 0, g_nQhCodes)));
  // The snapshots have sent refreshes too; only the random pushes are to be counted, one for each
  // packet.
  refreshes = 0;
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(Push(EncodeRandomPush(sim_, 120, 80, 8)));
  EXPECT_EQ(refreshes, 300);
  int checked = 0;
  for (int s = 0; s < g_nZqCodes; ++s) {
    ++checked;
    const SimStock& st = sim_.Stocks()[static_cast<size_t>(s)];
    ASSERT_EQ(g_pZqHq[s].Word(1), st.words[1]) << s;
    for (int w = 5; w <= 30; ++w) ASSERT_EQ(g_pZqHq[s].Word(w), st.words[w]) << s << " word " << w;
  }
  for (int c = 0; c < g_nQhCodes; ++c) {
    ++checked;
    const SimContract& ct = sim_.Contracts()[static_cast<size_t>(c)];
    // The unary plus hands the test macro a plain value instead of a reference to the record's
    // field.
    ASSERT_EQ(+g_pQhCodes[c].priceBase, ct.priceBase) << c;
    ASSERT_EQ(g_pQhHq[c].Word(1), ct.words[1]) << c;
    ASSERT_EQ(g_pQhHq[c].Word(4), ct.words[4]) << c;
    for (int w = 5; w <= 30; ++w) ASSERT_EQ(g_pQhHq[c].Word(w), ct.words[w]) << c << " word " << w;
  }
  EXPECT_EQ(checked, g_nZqCodes + g_nQhCodes);
}

// Word 9 is the total volume, and its increase is the step stored in word 4. A trade at the ask
// adds the step to word 2, one at the bid to word 3. Between them, with bid equal to ask or with
// no ask, the step is halved and no side is marked; the odd unit goes to word 2, so 151 becomes 76
// and 75.
TEST_F(PushQuote, PartialStockEntrySplitsTheVolumeStep) {
  struct Case {
    const char* name;
    int32_t bid, ask, oldLast, newLast, step;
    int32_t outside, inside;
    uint16_t side;
  };
  const Case cases[] = {
      {"at the ask", 1000, 1001, 1000, 1001, 150, 150, 0, HQ_MARK_BUY},
      {"between bid and ask", 1000, 1002, 1000, 1001, 150, 75, 75, 0},
      {"bid equal to ask", 1000, 1000, 1000, 1000, 151, 76, 75, 0},
      {"at the bid", 1000, 1001, 1001, 1000, 40, 0, 40, HQ_MARK_SELL},
      {"no ask", 1000, 0, 1000, 1001, 10, 5, 5, 0},
  };
  for (const Case& c : cases) {
    ST_ZqHq& q = g_pZqHq[ShStock()];
    std::memset(&q, 0, sizeof q);
    q.SetWord(9, 5000);
    q.SetWord(11, c.bid);
    q.SetWord(17, c.ask);
    q.SetWord(8, c.oldLast);
    q.SetWord(2, 100);
    q.SetWord(3, 200);
    // Both side marks are set beforehand, so the test also shows that the old side is cleared.
    q.marks = HQ_MARK_SELL | HQ_MARK_BUY;
    int32_t words[31] = {};
    words[8] = c.newLast;
    words[9] = 5000 + c.step;
    words[1] = 600;
    CSimPushWriter w;
    w.AddStock(0, 0x11, ShStock(), Bit(8) | Bit(9) | kTime, words);
    ASSERT_TRUE(Push(w.Take())) << c.name;
    EXPECT_EQ(q.Word(2), 100 + c.outside) << c.name;
    EXPECT_EQ(q.Word(3), 200 + c.inside) << c.name;
    EXPECT_EQ(q.Word(4), c.step) << c.name;
    EXPECT_EQ(q.marks & (HQ_MARK_SELL | HQ_MARK_BUY), c.side) << c.name;
    EXPECT_TRUE(q.marks & HQ_MARK_CHANGED) << c.name;
    uint16_t dir = c.newLast > c.oldLast ? HQ_MARK_UP : c.newLast < c.oldLast ? HQ_MARK_DOWN : 0;
    EXPECT_EQ(q.marks & (HQ_MARK_UP | HQ_MARK_DOWN), dir) << c.name;
    // The entry is stamped with the generation current during the push, which is advanced
    // afterwards; hence the minus 1.
    EXPECT_EQ(+q.stamp, static_cast<int16_t>(g_nHqGeneration - 1)) << c.name;
  }
}

// The total falls from 5000 to 4970, a step of -30. Although the price is at the ask, nothing may
// be taken from words 2 and 3 and no side is marked, but the quote still counts as changed.
TEST_F(PushQuote, NegativeVolumeStepLeavesInsideAndOutsideVolume) {
  ST_ZqHq& q = g_pZqHq[ShStock()];
  q.SetWord(9, 5000);
  q.SetWord(11, 1000);
  q.SetWord(17, 1001);
  q.SetWord(8, 1000);
  q.SetWord(2, 100);
  q.SetWord(3, 200);
  int32_t words[31] = {};
  words[8] = 1001;
  words[9] = 4970;
  CSimPushWriter w;
  w.AddStock(0, 0x11, ShStock(), Bit(8) | Bit(9), words);
  ASSERT_TRUE(Push(w.Take()));
  EXPECT_EQ(q.Word(2), 100);
  EXPECT_EQ(q.Word(3), 200);
  EXPECT_EQ(q.marks & (HQ_MARK_SELL | HQ_MARK_BUY), 0);
  EXPECT_TRUE(q.marks & HQ_MARK_CHANGED);
}

// At level 5 the volume decides, and 500 is enough; the amount is the rise of word 10, here 7000.
// At the other levels shown the value is last * step / 100000: 6000 * 1000 gives 60 and counts at
// level 0, while 1000 * 1000 gives 10 and does not. At level 4, 400 is too little and 600 enough.
// A step of 100 does not count even at a value of 900, whereas 101 does with 909.
TEST_F(PushQuote, BigOrdersByLevel) {
  struct Case {
    uint8_t level;
    int32_t last, step, amountStep;
    bool counted;
    float value;
  };
  const Case cases[] = {
      {5, 1000, 499, 7000, false, 0},    {5, 1000, 500, 7000, true, 7000},
      {0, 1000, 1000, 0, false, 0},      {0, 6000, 1000, 0, true, 60},
      {4, 60000, 1000, 0, true, 600},    {4, 40000, 1000, 0, false, 0},
      {0, 900000, 100, 0, false, 0},     {0, 900000, 101, 0, true, 909},
  };
  for (const Case& c : cases) {
    g_byDadanLevel = c.level;
    ST_ZqHq& q = g_pZqHq[ShStock()];
    std::memset(&q, 0, sizeof q);
    q.SetWord(9, 100);
    q.SetWord(10, 50000);
    // Puts the last price at the ask, so the order falls on the buying side and the selling count
    // has to stay 0.
    q.SetWord(11, c.last - 1);
    q.SetWord(17, c.last);
    q.SetWord(8, c.last);
    int32_t words[31] = {};
    words[8] = c.last;
    words[9] = 100 + c.step;
    words[10] = 50000 + c.amountStep;
    CSimPushWriter w;
    w.AddStock(0, 0x11, ShStock(), Bit(8) | Bit(9) | Bit(10), words);
    ASSERT_TRUE(Push(w.Take()));
    EXPECT_EQ(+q.buyBig.count, c.counted ? 1 : 0) << int(c.level) << " " << c.step;
    EXPECT_EQ(+q.sellBig.count, 0);
    if (c.counted) {
      // The amount is a float, so it is compared within one part in ten thousand.
      EXPECT_NEAR(+q.buyBig.amount, c.value, c.value * 1e-4);
      EXPECT_EQ(+q.buyBig.volume, static_cast<float>(c.step));
    }
  }
}

TEST_F(PushQuote, FullEntryReplacesEveryWordPartialKeepsThem) {
  int16_t s = ShStock();
  ST_ZqHq& q = g_pZqHq[s];
  // Fills the record with a value the packet does not contain, so each word left untouched would
  // show.
  for (int w = 1; w <= 30; ++w) q.SetWord(w, 7);
  int32_t words[31] = {};
  words[8] = 1234;
  words[2] = 11;
  words[1] = 5;
  SimBigOrders sell{3, 1.5f, 900}, buy{4, 2.5f, 1200};
  CSimPushWriter w;
  w.AddStock(PUSH_FULL | PUSH_UP | PUSH_BUY, 0x11, s, Bit(8) | (1u << 27) | kTime, words, &sell, &buy);
  ASSERT_TRUE(Push(w.Take()));
  // In a full entry, words that are not carried fall to 0 instead of keeping the 7.
  for (int n = 2; n <= 30; ++n) EXPECT_EQ(q.Word(n), n == 8 ? 1234 : n == 2 ? 11 : 0) << n;
  EXPECT_EQ(q.Word(1), 5);
  EXPECT_EQ(+q.marks, HQ_MARK_UP | HQ_MARK_CHANGED | HQ_MARK_BUY);
  EXPECT_EQ(+q.sellBig.count, 3);
  EXPECT_EQ(+q.buyBig.volume, 1200);

  words[8] = 1230;
  // A partial entry with the price alone: word 2 keeps its 11, the direction turns to down because
  // 1230 is below 1234, and the changed mark goes away because the volume did not move.
  w.AddStock(0, 0x11, s, Bit(8), words);
  ASSERT_TRUE(Push(w.Take()));
  EXPECT_EQ(q.Word(8), 1230);
  EXPECT_EQ(q.Word(2), 11);
  EXPECT_EQ(q.marks & (HQ_MARK_UP | HQ_MARK_DOWN | HQ_MARK_CHANGED), HQ_MARK_DOWN);

  // Futures: words 4 and 31 fall to 0 in any entry that does not carry them, 2 and 3 only in full ones.
  ST_QhHq& f = g_pQhHq[0];
  for (int n = 1; n <= 31; ++n) f.SetWord(n, 9);
  int32_t fw[32] = {};
  fw[8] = 500;
  w.AddFutures(0, g_pQhCodes[0].market, 0, Bit(8), 0, fw);
  ASSERT_TRUE(Push(w.Take()));
  EXPECT_EQ(f.Word(8), 500);
  EXPECT_EQ(f.Word(2), 9);
  EXPECT_EQ(f.Word(3), 9);
  EXPECT_EQ(f.Word(4), 0);
  EXPECT_EQ(f.Word(31), 0);
  EXPECT_EQ(f.Word(9), 9);
  // Bit 0 brings the price base. The full entry after this one leaves the bit out, and the base
  // then falls to 0 rather than staying at 4321.
  w.AddFutures(PUSH_FULL, g_pQhCodes[0].market, 0, 1u | Bit(8), 4321, fw);
  ASSERT_TRUE(Push(w.Take()));
  EXPECT_EQ(+g_pQhCodes[0].priceBase, 4321);
  EXPECT_EQ(f.Word(2), 0);
  EXPECT_EQ(f.Word(9), 0);
  w.AddFutures(PUSH_FULL, g_pQhCodes[0].market, 0, Bit(8), 0, fw);
  ASSERT_TRUE(Push(w.Take()));
  EXPECT_EQ(+g_pQhCodes[0].priceBase, 0);
}

// Every mask bit set: each family takes only the values it carries, in bit order, so the entries
// after it still line up.
TEST_F(PushQuote, AllMaskBitsFillEveryCarriedWord) {
  int16_t partial = ShStock(), full = static_cast<int16_t>(ShStock() + 1);
  int32_t words[32];
  // Each word has its own value, so a word read one place too early or too late cannot match.
  for (int n = 0; n < 32; ++n) words[n] = 1000 + n;
  SimBigOrders sell{3, 1.5f, 900}, buy{4, 2.5f, 1200};
  CSimPushWriter w;
  w.AddStock(0, 0x11, partial, 0xFFFFFFFFu, words);
  w.AddStock(PUSH_FULL, 0x11, full, 0xFFFFFFFFu, words, &sell, &buy);
  w.AddFutures(0, g_pQhCodes[2].market, 2, 0xFFFFFFFFu, 77, words);
  ASSERT_TRUE(Push(w.Take()));
  // Words 2 to 4 of a partial stock entry are left out here, as they are worked out from the
  // volume step.
  for (int n : {1, 5, 17, 30}) EXPECT_EQ(g_pZqHq[partial].Word(n), 1000 + n) << n;
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(g_pZqHq[full].Word(n), 1000 + n) << n;
  EXPECT_EQ(+g_pZqHq[full].sellBig.count, 3);
  EXPECT_EQ(+g_pZqHq[full].buyBig.volume, 1200);
  EXPECT_EQ(+g_pQhCodes[2].priceBase, 77);
  for (int n = 1; n <= 31; ++n) EXPECT_EQ(g_pQhHq[2].Word(n), 1000 + n) << n;
}

// With no mask bits the buy flag is ignored as well, so the record looks as if no entry had come.
// The packet itself is valid and still sends its one refresh.
TEST_F(PushQuote, EmptyEntryChangesNeitherStampNorMarks) {
  int16_t s = ShStock();
  g_pZqHq[s].stamp = 0;
  g_pZqHq[s].marks = HQ_MARK_SELL;
  g_pQhHq[1].stamp = 0;
  g_pQhHq[1].marks = HQ_MARK_UP;
  int32_t words[32] = {};
  CSimPushWriter w;
  w.AddStock(PUSH_BUY, 0x11, s, 0, words);
  w.AddFutures(PUSH_BUY, g_pQhCodes[1].market, 1, 0, 0, words);
  ASSERT_TRUE(Push(w.Take()));
  EXPECT_EQ(+g_pZqHq[s].stamp, 0);
  EXPECT_EQ(+g_pZqHq[s].marks, HQ_MARK_SELL);
  EXPECT_EQ(+g_pQhHq[1].stamp, 0);
  EXPECT_EQ(+g_pQhHq[1].marks, HQ_MARK_UP);
  EXPECT_EQ(refreshes, 1);
}

// Contracts with QH_VF_PRICE_CHANGE count as changed when the price moves, the other futures when
// the volume does. Here only the price moves, from 100 to 101. The sell flag of the entry shows up
// as a mark only under the volume rule, while the up mark is set under both.
TEST_F(PushQuote, FuturesChangeMarkFollowsTheVarietyRule) {
  int byPrice = -1, byVolume = -1;
  for (int c = 0; c < g_nQhCodes; ++c) {
    if (g_pQhContracts[c].varietyFlags & QH_VF_PRICE_CHANGE) byPrice = c;
    else if (g_pQhContracts[c].kindFlags & QH_KIND_FUTURES) byVolume = c;
  }
  ASSERT_GE(byPrice, 0);
  ASSERT_GE(byVolume, 0);
  for (int c : {byPrice, byVolume}) {
    g_pQhHq[c].SetWord(8, 100);
    g_pQhHq[c].SetWord(9, 10);
    int32_t words[32] = {};
    words[8] = 101;  // the price moves, the volume does not
    words[9] = 10;
    CSimPushWriter w;
    w.AddFutures(PUSH_SELL, g_pQhCodes[c].market, static_cast<int16_t>(c), Bit(8) | Bit(9), 0, words);
    ASSERT_TRUE(Push(w.Take()));
    bool priceRule = c == byPrice;
    EXPECT_EQ((g_pQhHq[c].marks & HQ_MARK_CHANGED) != 0, priceRule) << c;
    EXPECT_EQ((g_pQhHq[c].marks & HQ_MARK_SELL) != 0, !priceRule) << c;
    EXPECT_TRUE(g_pQhHq[c].marks & HQ_MARK_UP);
  }
}

// Several packets begin with a valid entry before the bad one. Since the tables must stay the same
// byte for byte, the whole packet has to be checked before its first entry is applied.
TEST_F(PushQuote, HostilePacketChangesNothingAndSendsNoRefresh) {
  int32_t words[32] = {};
  words[8] = 1;
  struct Case {
    const char* name;
    SimPacket packet;
  };
  auto build = [&](auto add) {
    CSimPushWriter w;
    add(w);
    return w.Take();
  };
  std::vector<Case> cases;
  cases.push_back({"stock entry of market 0x30", build([&](CSimPushWriter& w) {
                     w.AddStock(0, 0x11, ShStock(), Bit(8), words);
                     w.AddStock(0, 0x30, 0, Bit(8), words);
                   })});
  cases.push_back({"stock index beyond Shenzhen", build([&](CSimPushWriter& w) {
                     w.AddStock(0, 0x11, ShStock(), Bit(8), words);
                     // Indexes count from 0, so the number of Shenzhen quotes is the first index
                     // beyond them.
                     w.AddStock(0, 0x21, static_cast<int16_t>(g_nZqHqSz), Bit(8), words);
                   })});
  cases.push_back({"negative stock index", build([&](CSimPushWriter& w) { w.AddStock(0, 0x11, -1, Bit(8), words); })});
  cases.push_back({"futures entry of a stock market", build([&](CSimPushWriter& w) {
                     w.AddFutures(0, '0', 0, Bit(8), 0, words);
                     w.AddFutures(0, 0x2F, 0, Bit(8), 0, words);
                   })});
  cases.push_back({"futures index beyond the table", build([&](CSimPushWriter& w) {
                     w.AddFutures(0, '0', static_cast<int16_t>(g_nQhCodes), Bit(8), 0, words);
                   })});
  SimPacket good = build([&](CSimPushWriter& w) {
    w.AddStock(PUSH_FULL, 0x11, ShStock(), Bit(8) | (1u << 27), words, nullptr, nullptr);
    w.AddFutures(0, '0', 0, Bit(8), 0, words);
  });
  SimPacket cut = good;
  cut.pop_back();
  cases.push_back({"cut short", cut});
  SimPacket longer = good;
  longer.push_back(0);
  cases.push_back({"bytes after the last entry", longer});
  SimPacket negative = good;
  // The entry count is a signed 16-bit number at bytes 4 and 5, so 0xFFFF reads as -1.
  negative[4] = 0xFF;
  negative[5] = 0xFF;
  cases.push_back({"negative count", negative});
  cases.push_back({"head only", SimPacket(good.begin(), good.begin() + 4)});
  std::string before = Quotes();
  int16_t generation = g_nHqGeneration;
  for (const Case& c : cases) {
    badInputs = 0;
    EXPECT_FALSE(Push(c.packet)) << c.name;
    EXPECT_EQ(badInputs, 1) << c.name;
    EXPECT_EQ(Quotes(), before) << c.name;
  }
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(g_nHqGeneration, generation);
  // The unaltered packet is accepted, which shows that the cut, extended and negative variants
  // were refused for their alteration alone.
  EXPECT_TRUE(Push(good));
  EXPECT_EQ(refreshes, 1);
}

// The generation is used as the stamp of a quote, and a stamp of 0 stands for no data, so the
// counter goes from -1 to 1. It wraps from 32767 to -32768, and a packet without entries advances
// it too.
TEST_F(PushQuote, GenerationSkipsZero) {
  struct Case {
    int16_t from, to;
  } cases[] = {{1, 2}, {32767, -32768}, {-2, -1}, {-1, 1}};
  for (const Case& c : cases) {
    g_nHqGeneration = c.from;
    ASSERT_TRUE(Push(CSimPushWriter().Take()));
    EXPECT_EQ(g_nHqGeneration, c.to) << c.from;
  }
}

// Trade-panel state the inference reads and what it reported.
struct FakeTrade {
  static bool ready;
  static uint8_t state;
  static bool inWindow;
  static int lastSet;
  static std::vector<int> reported;
  static int refreshes;
};
bool FakeTrade::ready;
uint8_t FakeTrade::state;
bool FakeTrade::inWindow;
int FakeTrade::lastSet;
std::vector<int> FakeTrade::reported;
int FakeTrade::refreshes;

// Volume arriving on a futures contract while its exchange is not open and no session window
// applies means that trading has begun, so state 8 is reported for that exchange. The exchange
// number is not the market digit: market 5 is exchange 3 and market 3 is exchange 4. A quote 100
// seconds old still counts, one 121 seconds old does not, and neither does a contract whose
// earlier volume was 0.
TEST_F(PushQuote, ExchangeOpensWhenTradesArriveOutsideTheSessionWindows) {
  // Static, so the table outlives the SetTradeQuoteHooks call that is given its address.
  static const ST_TradeQuoteHooks hooks = {
      [] { return FakeTrade::ready; },
      [](int) { return FakeTrade::state; },
      [](int set, int64_t) {
        FakeTrade::lastSet = set;
        return FakeTrade::inWindow;
      },
      [](int exchange, int state, int flag) {
        EXPECT_EQ(state, 8);
        EXPECT_EQ(flag, 1);
        FakeTrade::reported.push_back(exchange);
      },
      [] { ++FakeTrade::refreshes; },
  };
  SetTradeQuoteHooks(&hooks);
  FakeTrade::refreshes = 0;
  auto find = [](uint8_t market) {
    for (int c = 0; c < g_nQhCodes; ++c)
      if (g_pQhCodes[c].market == market && (g_pQhContracts[c].kindFlags & QH_KIND_FUTURES)) return c;
    return -1;
  };
  struct Case {
    const char* name;
    uint8_t market;
    bool ready;
    uint8_t state;
    bool inWindow;
    int64_t lag;
    int32_t oldVolume;
    int expected;     // exchange reported, -1 none
    int64_t now = 0;  // 0: the simulator's data time
  };
  const Case cases[] = {
      {"SHFE outside the windows", '0', true, 0, false, 10, 5, 0},
      {"DCE", '1', true, 0, false, 10, 5, 1},
      {"CZCE", '2', true, 0, false, 10, 5, 2},
      {"CFFEX uses the second set", '5', true, 0, false, 10, 5, 3},
      {"INE", '3', true, 0, false, -100, 5, 4},
      {"panel not ready", '0', false, 0, false, 10, 5, -1},
      {"already open", '0', true, 8, false, 10, 5, -1},
      {"inside a window", '0', true, 0, true, 10, 5, -1},
      {"quote too old", '0', true, 0, false, -121, 5, -1},
      {"first volume of the day", '0', true, 0, false, 10, 0, -1},
      {"month-coded market", 'P', true, 0, false, 10, 5, -1},
      {"quote time after 2038", '0', true, 0, false, 10, 5, 0, 0x80000000LL + 60},
      {"quote time in 2106", '1', true, 0, false, -30, 5, 1, 0xFFFFFFFFLL - 10},
  };
  for (const Case& c : cases) {
    g_tNow = c.now ? c.now : sim_.DataTime();
    int idx = find(c.market);
    ASSERT_GE(idx, 0) << c.name;
    FakeTrade::ready = c.ready;
    FakeTrade::state = c.state;
    FakeTrade::inWindow = c.inWindow;
    // Neither window set has the number -1, so a set that was never asked for cannot pass as the
    // right one.
    FakeTrade::lastSet = -1;
    FakeTrade::reported.clear();
    g_pQhHq[idx].SetWord(9, c.oldVolume);
    int32_t words[32] = {};
    words[9] = c.oldVolume + 3;
    words[1] = static_cast<int32_t>(g_tNow + c.lag);
    CSimPushWriter w;
    w.AddFutures(0, c.market, static_cast<int16_t>(idx), Bit(9) | kTime, 0, words);
    ASSERT_TRUE(Push(w.Take())) << c.name;
    EXPECT_EQ(FakeTrade::reported, c.expected < 0 ? std::vector<int>{} : std::vector<int>{c.expected}) << c.name;
    if (c.expected >= 0) {
      EXPECT_EQ(FakeTrade::lastSet, c.market == '5' ? 1 : 0) << c.name;
    }
  }
  // The panel is refreshed once for each push, whether or not an exchange was reported.
  EXPECT_EQ(FakeTrade::refreshes, static_cast<int>(std::size(cases)));
}

}  // namespace
