// The deal list, the price table and the index minute list from their replies: session times, the
// carried prices, levels that a second reply replaces, the five-minute rows and refused counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "market/deal_pages.h"
#include "market/deal_tables.h"
#include "market/index_detail_table.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "report_market_fixture.h"

namespace {

// Replies are put together in memory and given straight to the tables, so these tests need no
// connection. The record count in a reply is set apart from the number of bytes that follow, which
// lets a test claim more records than it sends. Each table gets its key and columns first, then
// the reply, and is judged by its rows, its levels or the text of its cells. Quote changes are
// written directly into the quote store and picked up by Refresh.
std::vector<uint8_t> Reply(uint16_t type, int16_t tag, int16_t n, const void* records, size_t bytes) {
  std::vector<uint8_t> p(DEAL_REPLY_HEAD + bytes, 0);
  StoreLE<uint16_t>(p.data(), type);
  StoreLE<int16_t>(p.data() + 8, tag);
  StoreLE<int16_t>(p.data() + 10, n);
  if (bytes > 0) std::memcpy(p.data() + DEAL_REPLY_HEAD, records, bytes);
  return p;
}

void Deliver(CDrawTable* table, const std::vector<uint8_t>& p, CBasePageView* view) {
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = e.nReceived = static_cast<int32_t>(p.size());
  e.pData = p.data();
  table->OnCommData(&e, view);
}

std::string Cell(const CDrawTable& t, int col, int row) {
  CString s;
  t.GetCellText(col, row, &s);
  return std::string(static_cast<const char*>(s));
}

class DealTables : public ReportMarketTest {
 protected:
  void SetUp() override {
    ReportMarketTest::SetUp();
    LoadColumns();
    // The tables accept only replies with this tag, so the tests build theirs with 5.
    view_.m_nReqTag = 5;
  }
  ST_ContractKey Key(int index) {
    ST_ContractKey k{};
    // A code record begins with the market and the six characters of the code, so seven bytes fill
    // the key; the index is already known and needs no lookup.
    std::memcpy(&k, &g_pZqCodes[index], 7);
    k.index = static_cast<int16_t>(index);
    return k;
  }
  CBasePageView view_;
};

}  // namespace

TEST_F(DealTables, TheDealListWritesSessionTimesCarriedPricesAndSides) {
  const ST_ContractKey key = Key(market_->FirstShA());
  const int32_t close = g_pZqCodes[key.index].priceBase;
  CDealDetailTable t(CRect(0, 0, 600, 400));
  t.SetContractKeys(&key, 1, &view_);
  t.SetupColumns(&view_);
  // Each record holds the minute joined with the side flag, the price and the day's running
  // volume. The second trade is therefore 500 - 300 = 200 shares.
  const ST_DealRec records[] = {
      {static_cast<int16_t>(0 | DEAL_BUY), close + 10, 300, close + 9, close + 10},
      {static_cast<int16_t>(120 | DEAL_SELL), 0, 500, close + 8, close + 10},
      {121, close - 20, 600, close - 21, close - 20},
  };
  Deliver(&t, Reply(DEALS_REQUEST, 5, 3, records, sizeof records), &view_);
  ASSERT_EQ(t.m_nRowsUsed, 3);
  // Minutes count trading time from 09:30: 120 is the end of the morning at 11:30, and 121 is
  // already 13:01 because the midday break is left out.
  struct Row {
    const char* time;
    char side;
  } rows[] = {{"09:30", '+'}, {"11:30", '-'}, {"13:01", ' '}};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(Cell(t, 0, r), rows[r].time) << r;
    EXPECT_EQ(Cell(t, 5, r)[0], rows[r].side) << r;
  }
  EXPECT_EQ(Cell(t, 1, 1), Cell(t, 1, 0)) << "a price of 0 is the one before";
  EXPECT_EQ(Cell(t, 5, 1).substr(1), "2") << "200 shares in lots of 100";

  Deliver(&t, Reply(DEALS_REQUEST, 6, 3, records, sizeof records), &view_);
  EXPECT_EQ(t.m_nRowsUsed, 3) << "another request's reply";
  Deliver(&t, Reply(DEALS_REQUEST, 5, 0, nullptr, 0), &view_);
  EXPECT_EQ(t.m_nRowsUsed, 0);
  // The packet carries three records, so 4 claims one too many, while -1 and 32767 are the
  // negative and the largest case. The list was emptied just before, so any row would come from a
  // refused reply.
  for (int16_t n : {4, -1, 32767}) {
    Deliver(&t, Reply(DEALS_REQUEST, 5, n, records, sizeof records), &view_);
    EXPECT_EQ(t.m_nRowsUsed, 0) << "a count of " << n << " is refused";
  }
}

TEST_F(DealTables, PriceLevelsSumTradesHighestFirstAndASecondReplyReplacesThem) {
  const ST_ContractKey key = Key(market_->FirstShA());
  const int32_t close = g_pZqCodes[key.index].priceBase;
  CPriceVolumeTable t(CRect(0, 0, 600, 400));
  t.SetContractKeys(&key, 1, &view_);
  t.SetupColumns(&view_);
  // The volumes are running totals, so the trades are 100, 200, 50, 50 and 600. The third has
  // price 0 and counts at close + 5, making 200 + 50 = 250 there; the level at close gets 100 +
  // 600 = 700.
  const ST_DealRec records[] = {
      {0, close, 100, 0, 0}, {1, close + 5, 300, 0, 0}, {2, 0, 350, 0, 0}, {3, close - 5, 400, 0, 0}, {4, close, 1000, 0, 0},
  };
  const std::vector<uint8_t> p = Reply(DEALS_REQUEST, 5, 5, records, sizeof records);
  // The second pass would show 500 and 1400 if the old levels were kept and added to.
  for (int pass = 0; pass < 2; ++pass) {
    Deliver(&t, p, &view_);
    ASSERT_EQ(t.m_levels.size(), 3u) << pass;
    EXPECT_EQ(t.m_levels[0].price, close + 5);
    EXPECT_EQ(t.m_levels[0].volume, 250);
    EXPECT_EQ(t.m_levels[1].volume, 700) << "two trades at one price make one level";
    EXPECT_EQ(t.m_levels[2].price, close - 5);
    EXPECT_EQ(t.m_nRowsUsed, 3);
  }
  ST_ZqHq& q = g_pZqHq[key.index];
  q.stamp = 9;
  q.marks = HQ_MARK_CHANGED;
  q.SetWord(HQ_WORD_LAST, close - 9);
  // The reply ended at 1000, so the new trade is 1100 - 1000 = 100; a second Refresh finds a
  // difference of 0.
  q.SetWord(HQ_WORD_VOLUME, 1100);
  t.Refresh(&view_);
  ASSERT_EQ(t.m_levels.size(), 4u);
  EXPECT_EQ(t.m_levels[3].price, close - 9) << "a price below every level goes last";
  EXPECT_EQ(t.m_levels[3].volume, 100);
  t.Refresh(&view_);
  EXPECT_EQ(t.m_levels[3].volume, 100) << "the same quote adds nothing";
}

TEST_F(DealTables, FiveMinuteIndexRowsSumTheirMinutes) {
  const ST_ContractKey key = Key(0);
  const int32_t close = g_pZqCodes[0].priceBase;
  std::vector<ST_IndexMinuteRec> minutes;
  // Volume and amount are running totals that grow by 1000 and 10 a minute, so every row has to
  // show a difference.
  for (int i = 0; i < 7; ++i)
    minutes.push_back({close + i * 100, 1000 * (i + 1), 10 * (i + 1), static_cast<int16_t>(i), static_cast<int16_t>(7 - i)});
  for (bool five : {false, true}) {
    CIndexDetailTable t(CRect(0, 0, 900, 400), five);
    t.SetContractKeys(&key, 1, &view_);
    t.SetupColumns(&view_);
    Deliver(&t, Reply(INDEX_MINUTES_REQUEST, 5, 7, minutes.data(), minutes.size() * sizeof minutes[0]), &view_);
    if (!five) {
      EXPECT_EQ(t.m_nRowsUsed, 7);
      // Minute 3 alone: 40 - 30 = 10.
      EXPECT_EQ(Cell(t, 7, 3).substr(1), "10");
      continue;
    }
    // Minute 0 has a row to itself, minutes 1 to 5 share the next, and minute 6 opens a third that
    // is not yet full.
    ASSERT_EQ(t.m_nRowsUsed, 3) << "minutes 0, 5 and 6";
    EXPECT_EQ(Cell(t, 0, 1), "09:35");
    EXPECT_EQ(Cell(t, 0, 2), "09:36");
    EXPECT_EQ(Cell(t, 7, 1).substr(1), "50") << "the amount of minutes 1 to 5";
    // From minute 0 to minute 5 the total goes from 1000 to 6000, and 5000 in hundreds is 50.
    EXPECT_EQ(Cell(t, 9, 1).substr(1), "50") << "their volume in hundreds";
    EXPECT_EQ(t.RowOfMinute(6), 2);
    // The row is the minute divided by five, rounded up: 6 gives 2 and 11 gives 3.
    EXPECT_EQ(t.RowOfMinute(11), 3);
  }
}
