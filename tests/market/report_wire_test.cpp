/*
 * Checks, byte for byte, the packets built for row, ranking and insertion requests, and how
 * replies are matched and read back. Head and the two append helpers build the expected bytes
 * separately from the builders under test: a 12-byte head, then keys of 7 bytes. The rows come
 * from the fixture's market_, so codes and indices must agree with its tables, where stock row 1
 * is 600000 and row 2 is 600001.
 */
#include "market/report_wire.h"

#include <cstring>
#include <vector>

#include "platform/afx/bytes.h"
#include "report_market_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes 2 to 7 stay zero. The parameter types matter: StoreLE takes its width from them, so each
// field here is two bytes.
Bytes Head(uint16_t type, int16_t tag, int16_t n) {
  Bytes p(12, 0);
  StoreLE(p.data(), type);
  StoreLE(p.data() + 8, tag);
  StoreLE(p.data() + 10, n);
  return p;
}

void Append(Bytes& p, std::initializer_list<uint8_t> bytes) { p.insert(p.end(), bytes); }
// Copies exactly six characters and no terminator, so code must be at least that long.
void AppendStock(Bytes& p, uint8_t market, const char* code) {
  p.push_back(market);
  p.insert(p.end(), code, code + 6);
}
// Index and two zero bytes fill the six bytes where a stock has its code, so both kinds of key are
// equally long.
void AppendFutures(Bytes& p, uint8_t market, int32_t index) {
  p.push_back(market);
  uint8_t b[6] = {};
  std::memcpy(b, &index, 4);
  p.insert(p.end(), b, b + 6);
}

class ReportWire : public ReportMarketTest {};

}  // namespace

TEST_F(ReportWire, RowRequestsCarryTheRowsKeysByteForByte) {
  std::vector<ST_BlkItem> rows = {market_->ZqRow(1), market_->ZqRow(2), market_->QhRow(3)};
  Bytes expected = Head(0x300, 77, 2);
  AppendStock(expected, 0x11, "600001");
  AppendFutures(expected, '0', 3);
  // Starts at row 1 and takes two, so row 0 must not appear in the packet.
  EXPECT_EQ(BuildRowRequest(rows.data(), 1, 2, false, false, 77), expected);
  Bytes all = BuildRowRequest(rows.data(), 0, 3, true, true, 5);
  EXPECT_EQ(LoadLE<uint16_t>(all.data()), 0x3A8);
  EXPECT_EQ(all.size(), 12u + 21u);
  EXPECT_EQ(BuildRowRequest(rows.data(), 0, 0, false, false, 1), Head(0x300, 1, 0));
}

TEST_F(ReportWire, RankingRequestsNameTheFieldDirectionWindowAndServerKeys) {
  ST_WireKey key{};
  key.market = 0x11;
  // The low byte of the type is the field (25 is 0x19), sort 0x22 adds 0x100 and the big-order
  // cases add 0x200: 0x7000 + 0x200 + 0x100 + 0x19 = 0x7319.
  struct Case {
    uint8_t field, sort;
    bool bigOrder;
    uint16_t type;
  } cases[] = {{1, 0x21, false, 0x7001}, {1, 0x22, false, 0x7101}, {25, 0x21, true, 0x7219}, {25, 0x22, true, 0x7319}};
  for (const Case& c : cases) {
    Bytes expected = Head(c.type, 9, 2);
    // The window stands where a first key would: a zero byte, then 20 and 40 as two-byte numbers.
    // It is counted, so one server key gives a head count of 2.
    Append(expected, {0, 20, 0, 40, 0, 0, 0});
    Append(expected, {0x11, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(BuildRankingRequest(c.field, c.sort, c.bigOrder, 9, 20, 40, &key, 1), expected) << std::hex << c.type;
  }
  Bytes big(19, 0);
  // The explicit types keep the fields two bytes wide; a bare literal would be stored as a
  // four-byte int.
  StoreLE<uint16_t>(big.data(), 0x21);
  StoreLE<int16_t>(big.data() + 8, 4);
  StoreLE<int16_t>(big.data() + 10, 1);
  big[13] = 3;
  EXPECT_EQ(BuildBigOrderRequest(false, 4, 3), big);
}

TEST_F(ReportWire, RowCodesRefuseWhatWouldOverlapAnotherFamily) {
  const int sh = market_->ShanghaiStocks();
  // Market 0x11 has codes 0 to 4999, market 0x21 has 5000 to 9999 counted from its own first row,
  // and futures start at 10000. Index 5000 of 0x11 would read as the first row of 0x21, and
  // futures 22768 would pass the int16_t limit of 32767.
  struct Case {
    uint8_t market;
    int index;
    bool ok;
    int16_t code;
  } cases[] = {
      {0x11, 5, true, 5},       {0x11, 4999, true, 4999},      {0x11, 5000, false, 0},
      {0x21, sh + 3, true, 5003}, {0x21, sh + 4999, true, 9999}, {0x21, sh + 5000, false, 0},
      {'0', 4, true, 10004},    {'0', 22767, true, 32767},     {'0', 22768, false, 0},
  };
  for (const Case& c : cases) {
    ST_BlkItem row{};
    row.market = c.market;
    row.index = static_cast<int16_t>(c.index);
    int16_t code = 0;
    EXPECT_EQ(RowCodeOf(row, sh, &code), c.ok) << int(c.market) << " " << c.index;
    if (c.ok) {
      EXPECT_EQ(code, c.code);
    }
  }
}

TEST_F(ReportWire, AnInsertionRequestAndItsReplyMatchOnlyTheirRow) {
  const int sh = market_->ShanghaiStocks();
  ST_BlkItem target = market_->ZqRow(market_->FirstSzA() + 2);
  ST_BlkItem incoming = market_->ZqRow(1);
  Bytes request = BuildInsertRequest(0x310, 5002, 3, incoming);
  Bytes expected = Head(0x310, 5002, -3);
  AppendStock(expected, 0x11, "600000");
  EXPECT_EQ(request, expected);
  // The request serves as its own reply: code 5002 is the third row of market 0x21, which is the
  // target.
  EXPECT_TRUE(InsertReplyMatches(request.data(), request.size(), false, target, sh));
  EXPECT_FALSE(InsertReplyMatches(request.data(), request.size(), true, target, sh)) << "an append wants -2";
  ST_BlkItem other = market_->ZqRow(market_->FirstSzA() + 1);
  EXPECT_FALSE(InsertReplyMatches(request.data(), request.size(), false, other, sh)) << "the row holds another contract now";
  EXPECT_FALSE(InsertReplyMatches(request.data(), request.size(), false, market_->QhRow(2), sh));
  Bytes append = BuildInsertRequest(0x311, ROW_CODE_APPEND, 0, incoming);
  EXPECT_TRUE(InsertReplyMatches(append.data(), append.size(), true, target, sh));
  EXPECT_FALSE(InsertReplyMatches(append.data(), 11, true, target, sh));
}

TEST_F(ReportWire, RankingRepliesGiveRowsInRankOrderAndRefuseWhatDoesNotFit) {
  Bytes reply = Head(0x7101, 3, 5);
  AppendStock(reply, 0x21, "000001");
  AppendFutures(reply, '0', 2);
  AppendStock(reply, 0x11, "699999");  // no such stock
  AppendFutures(reply, '0', 0x10000 + 1);  // an index past the table, not futures 1
  AppendStock(reply, 0x11, "600003");
  std::vector<ST_BlkItem> rows;
  // A null result means accepted. The two keys without a table entry are dropped and do not fail
  // the reply, so five keys give three rows.
  ASSERT_EQ(ReadRankingReply(reply.data(), reply.size(), &rows), nullptr);
  ASSERT_EQ(rows.size(), 3u);
  // The plus makes a temporary int, so the assertion binds no reference to the field itself.
  EXPECT_EQ(+rows[0].index, market_->FirstSzA() + 1);
  EXPECT_EQ(std::memcmp(rows[0].code, "000001", 6), 0);
  EXPECT_EQ(+rows[1].index, 2);
  EXPECT_EQ(std::memcmp(rows[1].code, market_->qh[2].code, 6), 0);
  EXPECT_EQ(+rows[2].index, 4);
  EXPECT_EQ(rows[2].selector, 0);

  const std::vector<ST_BlkItem> before = rows;
  Bytes counted = reply;
  StoreLE<int16_t>(counted.data() + 10, 6);
  Bytes none = Head(0x7000, 3, 0);
  struct Case {
    const char* what;
    const Bytes& bytes;
    size_t size;
  } cases[] = {{"count past the packet", counted, counted.size()}, {"count 0", none, none.size()},
               {"shorter than a head", reply, 11}, {"cut inside a key", reply, reply.size() - 1}};
  // A refused reply must leave the earlier three rows in place.
  for (const Case& c : cases) {
    EXPECT_NE(ReadRankingReply(c.bytes.data(), c.size, &rows), nullptr) << c.what;
    EXPECT_EQ(rows.size(), before.size()) << c.what;
  }
}
