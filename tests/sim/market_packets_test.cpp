/*
 * Encodes markets built from fixed seeds into packets and reads the bytes back at literal offsets,
 * so the layout is checked apart from the encoder's own structures. The initial-data tests read
 * counts from the packet, work out where the next section starts and compare the end with the
 * packet size. The push tests walk entries that carry no length, so each entry's flags and mask
 * must give the position of the next. Small little-endian readers serve all the layout tests.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/market_model.h"
#include "sim/market_packets.h"

namespace {

// Used for packet types with the top bit set: 0x8101 stays positive here, while I16 would return
// it as a negative number.
int32_t U16(const SimPacket& p, size_t at) { return p.at(at) | p.at(at + 1) << 8; }
int32_t I16(const SimPacket& p, size_t at) { return static_cast<int16_t>(p.at(at) | p.at(at + 1) << 8); }
// The top byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
// does not fit a signed int.
int32_t I32(const SimPacket& p, size_t at) {
  return static_cast<int32_t>(p.at(at) | p.at(at + 1) << 8 | p.at(at + 2) << 16 | static_cast<uint32_t>(p.at(at + 3)) << 24);
}
// Cuts at the first NUL; a field filled to its end has none, and all n bytes are kept.
std::string Text(const SimPacket& p, size_t at, size_t n) {
  std::string s(reinterpret_cast<const char*>(&p.at(at)), n);
  return s.substr(0, s.find('\0'));
}

// December 2026 is the trading month, which is why the futures test expects zn2612 to be present
// and rb2611 to be absent.
constexpr int32_t kDate = 20261218;

TEST(SimMarket, SameSeedGivesTheSameMarketAndPushes) {
  CSimMarket a(5, kDate, 1000), b(5, kDate, 1000), c(6, kDate, 1000);
  EXPECT_EQ(EncodeZqInit(a), EncodeZqInit(b));
  EXPECT_EQ(EncodeQhInit(a), EncodeQhInit(b));
  EXPECT_NE(EncodeZqInit(a), EncodeZqInit(c));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(EncodeRandomPush(a, 50, 50, 5), EncodeRandomPush(b, 50, 50, 5));
}

TEST(SimMarket, StockInitialDataLayout) {
  CSimMarket m(1, kDate, 1797561000);
  SimPacket p = EncodeZqInit(m);
  EXPECT_EQ(I16(p, 0), 0x102);
  EXPECT_EQ(I16(p, 2), 0);
  EXPECT_EQ(I32(p, 10), 1797561000);
  int totals[2];
  for (int market = 0; market < 2; ++market) {
    // Each head takes 4 + 6 x 20 = 124 bytes, so the one at 14 ends at 138 and the one at 138 ends
    // at 262, where the two map counts are read.
    size_t head = market == 0 ? 138 : 14;  // Shenzhen head first
    EXPECT_EQ(I32(p, head), kDate);
    int expectFirst = 0;
    for (int c = 0; c < 6; ++c) {
      // A category record holds its stock count at 2 and its first index at 4; the running sum of
      // the counts must equal the next first index and ends as the market's total.
      size_t cat = head + 4 + 20 * static_cast<size_t>(c);
      EXPECT_EQ(I16(p, cat + 4), expectFirst) << market << c;  // firsts count within the market
      expectFirst += I16(p, cat + 2);
      EXPECT_GT(I16(p, cat + 6), 0);
      EXPECT_LT(I16(p, cat + 12), I16(p, cat + 14));
    }
    totals[market] = expectFirst;
  }
  int n = totals[0] + totals[1];
  EXPECT_GT(n, 2000);
  int m1 = I16(p, 262), m2 = I16(p, 264);
  EXPECT_EQ(p.size(), 274 + 31 * static_cast<size_t>(n) + 45 * static_cast<size_t>(m1 + m2));
  // Records: Shanghai first, sorted by market byte and code within each category, numbers inside the maps.
  for (int i = 0; i < n; ++i) {
    size_t at = 274 + 31 * static_cast<size_t>(i);
    uint8_t market = p[at];
    // Market bytes below 0x20 are Shanghai's, and they must fill exactly the first totals[0]
    // records.
    EXPECT_EQ(market < 0x20, i < totals[0]) << i;
    EXPECT_EQ(I16(p, at + 21) < (market < 0x20 ? m1 : m2), true);
    if (i > 0 && p[at - 31] == market) {
      // Seven bytes cover the market byte and the six-character code. The comparison is strict, so
      // a repeated code fails too.
      EXPECT_LT(std::memcmp(&p[at - 31], &p[at], 7), 0) << i;
    }
  }
  EXPECT_EQ(Text(p, 274 + 1, 6), "0A0001");
}

TEST(SimMarket, FuturesInitialDataLayout) {
  CSimMarket m(1, kDate, 1797561000);
  SimPacket p = EncodeQhInit(m);
  EXPECT_EQ(U16(p, 0), 0x8101);
  int count = I16(p, 14), markets = I16(p, 16), keys = I16(p, 18);
  // Three tables of variable length follow the 22-byte header: 49 bytes a contract, 18 a market
  // and 10 a key. A wrong count or record size moves the series head and the size check fails.
  size_t head = 22 + 49 * static_cast<size_t>(count) + 18 * static_cast<size_t>(markets) + 10 * static_cast<size_t>(keys);
  int series = I16(p, head), bank1 = I16(p, head + 2), first = I16(p, head + 4), optionLike = I16(p, head + 6);
  EXPECT_EQ(p.size(), head + 8 + 46 * static_cast<size_t>(series));
  EXPECT_EQ(first + optionLike, count);
  std::map<std::string, std::string> codes;  // instrument id -> quote code
  for (int i = 0; i < count; ++i) {
    size_t at = 22 + 49 * static_cast<size_t>(i);
    uint8_t kind = p[at + 35];
    // Bit 0x40 must split the contracts exactly at first, with none of either sort on the wrong
    // side.
    EXPECT_EQ(i >= first, (kind & 0x40) != 0) << i;
    if (i < first) {
      codes[Text(p, at + 8, 14)] = Text(p, at + 1, 6);
      if (p[at] <= '5') {
        int s = I16(p, at + 22);
        ASSERT_TRUE(s >= 0 && s < bank1) << i;
        EXPECT_GT(p[head + 8 + 46 * static_cast<size_t>(s) + 30], 0);  // ranked
      }
    } else {
      int s = I16(p, at + 47);
      // An option-like contract's series counts within the second bank.
      EXPECT_TRUE(s == -1 || (s >= 0 && s < series - bank1)) << i;
    }
  }
  // Quote codes: the exchange's fixed prefixes, else the letters padded with '0', then the year digit and month.
  EXPECT_EQ(codes.at("cu2701"), "117701");
  // ZN is padded to ZN0, then 6 for 2026 and 12 for the month give ZN0612. T needs two zeros and
  // HSI none; rb keeps its small letters.
  EXPECT_EQ(codes.at("zn2612"), "ZN0612");
  EXPECT_EQ(codes.at("m2701"), "282701");
  EXPECT_EQ(codes.at("rb2612"), "rb0612");
  EXPECT_EQ(codes.at("SR701"), "SR0701");
  EXPECT_EQ(codes.at("IF2701"), "IF0701");
  EXPECT_EQ(codes.at("T2703"), "T00703");
  EXPECT_EQ(codes.count("T2701"), 0u);  // quarterly months only
  EXPECT_EQ(codes.at("HSI2701"), "HSI701");
  EXPECT_EQ(codes.count("rb2611"), 0u);  // months before the trading month are gone
  // A contract update carries each contract's index at 33.
  SimPacket u = EncodeQhUpdate(m, {3, first}, 77);
  EXPECT_EQ(U16(u, 0), 0x8106);
  EXPECT_EQ(I16(u, 14), 2);
  EXPECT_EQ(I16(u, 22 + 33), 3);
  EXPECT_EQ(I16(u, 22 + 49 + 33), first);
  EXPECT_EQ(u.size(), 22 + 98u);
}

TEST(SimMarket, PushEntriesHaveTheirLayoutLength) {
  CSimMarket m(1, kDate, 1797561000);
  for (int k = 0; k < 50; ++k) {
    SimPacket p = EncodeRandomPush(m, 40, 40, 3);
    ASSERT_EQ(I16(p, 0), 0x500);
    int stocks = I16(p, 2), futures = I16(p, 4);
    ASSERT_EQ(stocks, 40);
    ASSERT_EQ(futures, 40);
    size_t at = 6;
    for (int i = 0; i < stocks + futures; ++i) {
      uint8_t flags = p.at(at);
      uint32_t mask = static_cast<uint32_t>(I32(p, at + 4));
      size_t len;
      if (i < stocks) {
        ASSERT_LT(p[at + 1], 0x30);
        bool full = flags & 1;
        if (!full) {
          ASSERT_EQ(mask & 0x79000001u, 0u);  // bits 0 and 27-30 mean nothing in partial entries
        }
        // In a full entry bits 27 to 29 add a value each. Flags 0x41 with mask 0x08000006 give 8 +
        // 4 x (2 + 1) = 20 bytes, and flag 0x40 then adds 10, making 30.
        len = 8 + 4 * static_cast<size_t>(std::popcount(mask & 0x87FFFFFEu) + (full ? std::popcount(mask & 0x38000000u) : 0));
        if (full && (flags & 0x40)) len += 10;
        if (full && (flags & 0x80)) len += 10;
      } else {
        ASSERT_GE(p[at + 1], 0x30);
        ASSERT_LT(I16(p, at + 2), static_cast<int>(m.Contracts().size()));
        len = 8 + 4 * static_cast<size_t>(std::popcount(mask));
      }
      at += len;
    }
    // A wrong length would make the walk read later entries from the wrong place, so it must end
    // exactly on the packet's last byte.
    ASSERT_EQ(at, p.size());
  }
}

// The followed stocks and contracts close the stock and the futures part of every push.
TEST(SimMarket, EveryPushCarriesTheFollowedEntries) {
  CSimMarket m(1, kDate, 1797561000);
  const int shanghai = m.ShanghaiTotal();
  // Followed stocks are numbered through both markets, Shanghai first, while a push entry holds
  // the index within its own market: shanghai + 7 comes back as 7.
  const std::vector<int> stocks = {3, shanghai + 7}, contracts = {5};
  for (int k = 0; k < 20; ++k) {
    SimPacket p = EncodeRandomPush(m, 10, 10, 1000000, stocks, contracts);
    ASSERT_EQ(I16(p, 2), 12);
    ASSERT_EQ(I16(p, 4), 11);
    std::vector<std::pair<int, int>> entries;  // market byte, index
    size_t at = 6;
    for (int i = 0; i < 23; ++i) {
      uint32_t mask = static_cast<uint32_t>(I32(p, at + 4));
      entries.emplace_back(p.at(at + 1), I16(p, at + 2));
      // Stock lengths count only the values a partial entry can hold, so this walk relies on no
      // full entry with extra fields turning up.
      at += 8 + 4 * static_cast<size_t>(std::popcount(i < 12 ? mask & 0x87FFFFFEu : mask));
    }
    ASSERT_EQ(at, p.size());
    EXPECT_EQ(entries[10], std::make_pair(int(m.Stocks()[3].market), 3));
    EXPECT_EQ(entries[11], std::make_pair(int(m.Stocks()[static_cast<size_t>(shanghai + 7)].market), 7));
    // The 12 stock entries come first, so the last of the 11 futures entries is number 22.
    EXPECT_EQ(entries[22].second, 5);
  }
}

}  // namespace
