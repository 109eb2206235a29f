// The small trend beside the K-line chart: the chart's first reply's trend block, pushed quotes on
// the stock and futures axes, another day's trend by its own tag, and the click.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/quote_session.h"
#include "core/trade_session.h"
#include "core/trading_hours.h"
#include "market/right_zoushi_obj.h"
#include "market/trend_panes.h"
#include "pages/base_page_view.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/recording_dc.h"
#include "report_market_fixture.h"

namespace {

constexpr int16_t kBarTag = 40;

struct Minute {
  int32_t price, cum;
};

// A first chart reply: bars, the tail, the trend block's count, its 198 unread bytes and the minutes.
std::vector<uint8_t> FirstReply(uint16_t type, int16_t tag, int bars, const std::vector<Minute>& minutes, int16_t count) {
  std::vector<uint8_t> p(12 + 28 * static_cast<size_t>(bars) + 208 + 8 * minutes.size(), 0);
  StoreLE<uint16_t>(p.data(), type);
  StoreLE<int16_t>(p.data() + 8, tag);
  StoreLE<int16_t>(p.data() + 10, static_cast<int16_t>(bars));
  const size_t t = 12 + 28 * static_cast<size_t>(bars);
  StoreLE<int16_t>(p.data() + t + 8, count);
  for (size_t i = 0; i < minutes.size(); ++i) {
    StoreLE<int32_t>(p.data() + t + 208 + 8 * i, minutes[i].price);
    StoreLE<int32_t>(p.data() + t + 212 + 8 * i, minutes[i].cum);
  }
  return p;
}

std::vector<uint8_t> DayReply(int16_t tag, int32_t date, int32_t prevClose, const std::vector<Minute>& minutes, int16_t count) {
  std::vector<uint8_t> p(20 + 20 * minutes.size(), 0);
  StoreLE<uint16_t>(p.data(), DAY_TREND_REPLY);
  StoreLE<int16_t>(p.data() + 8, tag);
  StoreLE<int32_t>(p.data() + 10, date);
  StoreLE<int32_t>(p.data() + 14, prevClose);
  StoreLE<int16_t>(p.data() + 18, count);
  for (size_t i = 0; i < minutes.size(); ++i) {
    StoreLE<int32_t>(p.data() + 20 + 20 * i, minutes[i].price);
    StoreLE<int32_t>(p.data() + 24 + 20 * i, minutes[i].cum);
  }
  return p;
}

void Deliver(CRightZoushiObj& trend, const std::vector<uint8_t>& p, CBasePageView* view) {
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.pData = p.data();
  e.nTotal = static_cast<int32_t>(p.size());
  trend.OnCommData(&e, view);
}

class SmallTrend : public ReportMarketTest {
 protected:
  void SetUp() override {
    ReportMarketTest::SetUp();
    g_shMarketHead.date = g_szMarketHead.date = 20260105;
    index_ = market_->FirstShA();
    market_->zq[static_cast<size_t>(index_)].priceBase = 1000;
    const ST_BlkItem row = market_->ZqRow(index_);
    std::memcpy(&key_, &row, 7);
    key_.index = static_cast<int16_t>(index_);
    view_.m_nReqTag = kBarTag;
    // No quote yet: the block alone fills the trend.
    market_->zqHq[static_cast<size_t>(index_)].stamp = 0;
    market_->qhHq[0].stamp = 0;
  }
  // A pushed stock quote of trading minute m.
  void Push(int m, int32_t price, int32_t cum) {
    ST_ZqHq& q = market_->zqHq[static_cast<size_t>(index_)];
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.marks = HQ_MARK_CHANGED;
    q.SetWord(HQ_WORD_TIME, m);
    q.SetWord(HQ_WORD_LAST, price);
    q.SetWord(HQ_WORD_VOLUME, cum);
    q.SetWord(HQ_WORD_AMOUNT, 0);
    q.SetWord(HQ_WORD_HIGH, price + 5);
    q.SetWord(HQ_WORD_LOW, price - 5);
  }
  int index_ = 0;
  ST_ContractKey key_{};
  CBasePageView view_;
};

const std::vector<Minute> kFour = {{0, 0}, {1010, 300}, {0, 0}, {1020, 500}};

}  // namespace

// The block gives the day's minutes: one without trade or price repeats the one before (at minute 0
// the previous close); the count is cut to the packet and to the axis of 241 points.
TEST_F(SmallTrend, TheFirstRepliesBlockFillsTheDayCutToPacketAndAxis) {
  struct Case {
    const char* name;
    int16_t tag;
    std::vector<Minute> minutes;
    int16_t count;
    int filled;
  } cases[] = {
      {"as sent", kBarTag, kFour, 4, 4},
      {"another request's tag", kBarTag + 2, kFour, 4, 0},
      {"a count beyond the packet", kBarTag, kFour, 400, 4},
      {"a negative count", kBarTag, kFour, -3, 0},
      {"a block longer than the axis", kBarTag, std::vector<Minute>(300, Minute{1001, 10}), 300, 241},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRightZoushiObj trend(CRect(0, 0, 200, 200), &view_, &key_);
    ASSERT_EQ(trend.m_series.m_axis.points, 241);
    Deliver(trend, FirstReply(0x0993, c.tag, 2, c.minutes, c.count), &view_);
    ASSERT_EQ(trend.m_series.m_nCount, c.filled);
    EXPECT_EQ(trend.m_pPrice->m_nFilled, c.filled);
    EXPECT_EQ(trend.m_bHaveData, c.tag == kBarTag ? 1 : 0);
    if (c.filled != 4) continue;
    EXPECT_EQ(trend.m_series.m_price[0], 1000) << "minute 0 without a trade: the previous close";
    EXPECT_EQ(trend.m_series.m_price[2], 1010) << "a silent minute repeats the one before";
    EXPECT_EQ(trend.m_series.m_volume[1], 300);
    EXPECT_EQ(trend.m_series.m_volume[2], 0);
    EXPECT_EQ(trend.m_series.m_volume[3], 200);
    EXPECT_EQ(trend.m_series.m_average[3], (1010 * 300 + 1020 * 200 + 250) / 500);
    EXPECT_EQ(trend.m_pVolume->m_nDivisor, 100) << "the lot unit";
  }
}

// Pushes follow once the block came: the live minute moves, a skipped minute is filled flat, the
// same stamp twice changes nothing and a minute at or past the axis is ignored.
TEST_F(SmallTrend, PushedQuotesMoveTheLiveMinuteAndFillSkippedOnes) {
  CRightZoushiObj trend(CRect(0, 0, 200, 200), &view_, &key_);
  Push(3, 1020, 500);
  trend.Refresh(&view_);
  EXPECT_EQ(trend.m_series.m_nCount, 0) << "nothing before the block";
  Deliver(trend, FirstReply(0x0993, kBarTag, 0, kFour, 4), &view_);
  ASSERT_EQ(trend.m_series.m_nCount, 4);
  EXPECT_EQ(trend.m_nStamp, market_->zqHq[static_cast<size_t>(index_)].stamp) << "the quote seen before is taken with the block";
  Push(3, 1022, 600);
  trend.Refresh(&view_);
  EXPECT_EQ(trend.m_series.m_price[3], 1022);
  EXPECT_EQ(trend.m_series.m_volume[3], 300);
  trend.Refresh(&view_);
  EXPECT_EQ(trend.m_series.m_volume[3], 300) << "the same stamp again";
  Push(5, 1030, 650);
  trend.Refresh(&view_);
  ASSERT_EQ(trend.m_series.m_nCount, 6);
  EXPECT_EQ(trend.m_series.m_price[4], 1022) << "the skipped minute at the price before";
  EXPECT_EQ(trend.m_series.m_volume[4], 0);
  EXPECT_EQ(trend.m_series.m_price[5], 1030);
  EXPECT_EQ(trend.m_series.m_volume[5], 50);
  for (int m : {241, 5000, -1}) {
    Push(m, 1040, 700);
    trend.Refresh(&view_);
    EXPECT_EQ(trend.m_series.m_nCount, 6) << "minute " << m;
  }
}

// Another day's trend is taken only with the tag it was asked by, never the chart's; it shows its
// date and its own scale, pushes leave it, and the contract chosen again shows today.
TEST_F(SmallTrend, AnotherDaysTrendComesByItsOwnTagAndStopsThePushes) {
  CRightZoushiObj trend(CRect(0, 0, 200, 200), &view_, &key_);
  Deliver(trend, FirstReply(0x0993, kBarTag, 0, kFour, 4), &view_);
  const std::vector<Minute> past = {{2000, 100}, {2100, 300}, {1900, 400}};
  Deliver(trend, DayReply(kBarTag, 20251203, 2050, past, 3), &view_);
  EXPECT_EQ(trend.m_nShownDate, 20260105) << "the chart's tag is not the day's";
  trend.ExpectDayTrend(kBarTag + 1);
  Deliver(trend, DayReply(kBarTag + 1, 20251203, 2050, past, 90), &view_);
  EXPECT_EQ(trend.m_nShownDate, 20251203);
  ASSERT_EQ(trend.m_series.m_nCount, 3) << "the count cut to the packet";
  EXPECT_EQ(trend.m_pPrice->m_nRef, 2050);
  EXPECT_GE(trend.m_pPrice->m_nHalf, 150) << "the day's own range, far from today's";
  EXPECT_EQ(view_.m_nReqTag, kBarTag);
  CRecordingDC dc;
  trend.Draw(&dc, nullptr);
  const std::vector<DrawRecord> texts = dc.Find(DrawOp::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "20251203");
  Push(4, 1050, 900);
  trend.Refresh(&view_);
  EXPECT_EQ(trend.m_series.m_nCount, 3) << "pushes leave another day";
  Deliver(trend, DayReply(kBarTag + 1, 20251204, 2050, past, 3), &view_);
  EXPECT_EQ(trend.m_nShownDate, 20251203) << "one reply per request";
  trend.SetContracts(&key_, 1, &view_);
  EXPECT_EQ(trend.m_nShownDate, 20260105);
  EXPECT_EQ(trend.m_series.m_nCount, 0) << "today, empty until the chart's next first reply";
}

// A futures quote carries its time: its slot on the contract's session axis, the night first.
TEST_F(SmallTrend, AFuturesQuoteTakesTheSlotOfItsTimeOnTheNightAxis) {
  LoadTradingHours(SHUOHE_SOURCE_DIR "/dist/");
  ST_ContractKey key{};
  const ST_BlkItem row = market_->QhRow(0);
  std::memcpy(&key, &row, 7);
  key.index = 0;
  const ST_JyTime* session = FindTradeSession(key);
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->kind, 'N') << "copper trades at night";
  CRightZoushiObj trend(CRect(0, 0, 200, 200), &view_, &key);
  ASSERT_EQ(trend.m_series.m_axis.points, 240 + 225) << "the night to 01:00 and the day";
  Deliver(trend, FirstReply(0x8993, kBarTag, 0, {{70000, 10}}, 1), &view_);
  ASSERT_EQ(trend.m_series.m_nCount, 1);
  struct tm at {};
  at.tm_year = 126;
  at.tm_mon = 0;
  at.tm_mday = 5;
  at.tm_hour = 21;
  at.tm_min = 5;
  at.tm_isdst = -1;
  ST_QhHq& q = market_->qhHq[0];
  const auto push = [&](int32_t time, int32_t price, int32_t cum) {
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.marks = HQ_MARK_CHANGED;
    q.SetWord(HQ_WORD_TIME, time);
    q.SetWord(HQ_WORD_LAST, price);
    q.SetWord(HQ_WORD_VOLUME, cum);
    trend.Refresh(&view_);
  };
  const int32_t evening = static_cast<int32_t>(mktime(&at));
  push(evening, 70100, 30);
  ASSERT_EQ(trend.m_series.m_nCount, 6) << "21:05 is the night's sixth slot";
  EXPECT_EQ(trend.m_series.m_price[5], 70100);
  EXPECT_EQ(trend.m_series.m_average[5], (70000 * 10 + 70100 * 20 + 15) / 30);
  push(evening + 12 * 3600, 70200, 40);
  EXPECT_EQ(trend.m_series.m_nCount, session->nightLength + 6) << "09:05 next morning: the day part's sixth slot";
}
