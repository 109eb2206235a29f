// The index trend composites: the overview and index replies, the leading indicator, pushed
// minutes, the cross-hair's keys and line, the time labels and the information-mine list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/code_tables.h"
#include "core/init_data.h"
#include "market/dapan_zoushi_obj.h"
#include "market/index_panes.h"
#include "market/index_zoushi_obj.h"
#include "pages/base_page_view.h"
#include "pages/cursor_info_table.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/wm.h"
#include "report_market_fixture.h"

namespace {

constexpr int16_t kTag = 77;

struct Minute {
  int32_t price, cum, a = 0, b = 0;
};

// A trend reply: the echoed head, high, low, the count and records of the stride.
std::vector<uint8_t> Reply(uint16_t type, int16_t tag, const std::vector<Minute>& minutes, int16_t count, size_t stride) {
  std::vector<uint8_t> p(20 + stride * minutes.size(), 0);
  StoreLE<uint16_t>(p.data(), type);
  StoreLE<int16_t>(p.data() + 8, tag);
  StoreLE<int32_t>(p.data() + 10, 310000);
  StoreLE<int32_t>(p.data() + 14, 290000);
  StoreLE<int16_t>(p.data() + 18, count);
  for (size_t i = 0; i < minutes.size(); ++i) {
    uint8_t* r = p.data() + 20 + stride * i;
    StoreLE<int32_t>(r, minutes[i].price);
    StoreLE<int32_t>(r + 4, minutes[i].cum);
    if (stride == 12) StoreLE<int32_t>(r + 8, minutes[i].a);
    if (stride == 14) {
      StoreLE<int16_t>(r + 8, static_cast<int16_t>(minutes[i].a));
      StoreLE<int16_t>(r + 10, static_cast<int16_t>(minutes[i].a));
      StoreLE<int16_t>(r + 12, static_cast<int16_t>(minutes[i].b));
    }
    if (stride == 16) {
      StoreLE<int32_t>(r + 8, minutes[i].a);
      StoreLE<int32_t>(r + 12, minutes[i].b);
    }
  }
  return p;
}

void Deliver(CDrawObj& obj, const std::vector<uint8_t>& p, CBasePageView* view) {
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.pData = p.data();
  e.nTotal = static_cast<int32_t>(p.size());
  obj.OnCommData(&e, view);
}

const std::vector<Minute> kFour = {{0, 0, 5, 1}, {301000, 300, 7, 2}, {0, 0, 0, 0}, {302000, 500, 9, 3}};

class IndexTrend : public ReportMarketTest {
 protected:
  void SetUp() override {
    ReportMarketTest::SetUp();
    g_shMarketHead.date = g_szMarketHead.date = 20260105;
    const ST_BlkItem row = market_->ZqRow(0);
    std::memcpy(&key_, &row, 7);
    key_.index = 0;
    view_.m_nReqTag = kTag;
    refs_.assign(market_->zq.size(), ST_ZqRefPrice{{300000, 300000, 0}});
    g_pZqRefPrices = refs_.data();
    market_->zqHq[0].stamp = 0;
  }
  void TearDown() override {
    g_pZqRefPrices = nullptr;
    ReportMarketTest::TearDown();
  }
  void Push(int m, int32_t price, int32_t cum) {
    ST_ZqHq& q = market_->zqHq[0];
    q.stamp = static_cast<int16_t>(q.stamp + 1);
    q.marks = HQ_MARK_CHANGED;
    q.SetWord(HQ_WORD_TIME, m);
    q.SetWord(HQ_WORD_LAST, price);
    q.SetWord(HQ_WORD_VOLUME, cum);
    q.SetWord(HQ_WORD_HIGH, price + 5);
    q.SetWord(HQ_WORD_LOW, price - 5);
    q.SetWord(14, 900);
    q.SetWord(15, 400);
    q.SetWord(16, 1234);
    q.SetWord(17, 150);
    q.SetWord(18, 60);
    q.SetWord(19, 20);
  }
  ST_ContractKey key_{};
  CBasePageView view_;
  std::vector<ST_ZqRefPrice> refs_;
};

}  // namespace

// An index reply fills the day: a silent minute repeats the price before (minute 0 the previous
// close), the count is cut to the packet and the axis, and a second reply starts its volumes
// again rather than counting on from the first.
TEST_F(IndexTrend, AnIndexReplyFillsTheDayCutToPacketAndAxis) {
  struct Case {
    const char* name;
    uint16_t type;
    int16_t tag;
    std::vector<Minute> minutes;
    int16_t count;
    int filled;
  } cases[] = {
      {"as sent", 0x0600, kTag, kFour, 4, 4},
      {"another request's tag", 0x0600, kTag + 1, kFour, 4, 0},
      {"another type", 0x0500, kTag, kFour, 4, 0},
      {"a count past the packet", 0x0600, kTag, kFour, 400, 4},
      {"a negative count", 0x0600, kTag, kFour, -2, 0},
      {"300 lead records use 241", 0x0700, kTag, std::vector<Minute>(300, Minute{300100, 10}), 300, 241},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIndexZoushiObj trend(CRect(0, 0, 600, 400), 0.4166667f, &key_, &view_, FALSE);
    ASSERT_EQ(trend.m_series.m_axis.points, 241);
    Deliver(trend, Reply(c.type, c.tag, c.minutes, c.count, c.type == 0x0700 ? 14 : 8), &view_);
    ASSERT_EQ(trend.m_series.m_nCount, c.filled);
    EXPECT_EQ(trend.m_pPrice->m_nFilled, c.filled);
    if (c.filled != 4) continue;
    EXPECT_EQ(trend.m_series.m_price[0], 300000);
    EXPECT_EQ(trend.m_series.m_price[2], 301000);
    EXPECT_EQ(trend.m_series.m_volume[3], 200);
    EXPECT_TRUE(trend.m_line.empty()) << "the index page draws no unweighted line";
    EXPECT_EQ(trend.m_pPrice->m_pLine, nullptr);
    Deliver(trend, Reply(c.type, c.tag, kFour, 4, 8), &view_);
    EXPECT_EQ(trend.m_series.m_volume[1], 300) << "a second reply's volumes start at 0";
  }
}

// The leading reply: a zero change repeats the one before; the line is the previous close moved by
// the change; the sticks are the oscillator's step over 4; the same minute pushed twice is computed
// again from the committed state and the next minute commits it.
TEST_F(IndexTrend, TheLeadReplyDrawsTheLineAndTheCommittedOscillator) {
  CIndexZoushiObj trend(CRect(0, 0, 600, 400), 0.4166667f, &key_, &view_, TRUE);
  std::vector<Minute> m = {{300000, 100, 100}, {301000, 200, 0}, {302000, 300, 250}};
  Deliver(trend, Reply(0x0700, kTag, m, 3, 14), &view_);
  ASSERT_EQ(trend.m_series.m_nCount, 3);
  ASSERT_FALSE(trend.m_lead.empty());
  EXPECT_EQ(trend.m_line[0], 303000);
  EXPECT_EQ(trend.m_line[1], 303000) << "a zero change repeats the one before";
  EXPECT_EQ(trend.m_line[2], 307500);
  EXPECT_EQ(trend.m_pPrice->m_pLead, trend.m_lead.data());

  CIndexZoushiObj fresh(CRect(0, 0, 600, 400), 0.4166667f, &key_, &view_, TRUE);
  fresh.LoadLeadState();
  int expected[3];
  for (int i = 0; i < 3; ++i) expected[i] = fresh.LeadStep(m[static_cast<size_t>(i)].price, i) / 4;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(trend.m_lead[static_cast<size_t>(i)], expected[i]) << i;
  EXPECT_GT(trend.m_lead[2], 0) << "a rising index gives rising sticks";

  const int once = fresh.LeadStep(305000, 3);
  EXPECT_EQ(fresh.LeadStep(305000, 3), once) << "the same minute again: from the committed state";
  const int working = fresh.LeadStep(299000, 3);
  EXPECT_NE(working, once);
  const int next = fresh.LeadStep(299000, 4);
  CIndexZoushiObj replay(CRect(0, 0, 600, 400), 0.4166667f, &key_, &view_, TRUE);
  replay.LoadLeadState();
  for (int i = 0; i < 3; ++i) replay.LeadStep(m[static_cast<size_t>(i)].price, i);
  replay.LeadStep(299000, 3);
  EXPECT_EQ(replay.LeadStep(299000, 4), next) << "minute 4 commits the last value of minute 3";

  Push(3, 303000, 400);
  trend.Refresh(&view_);
  ASSERT_EQ(trend.m_series.m_nCount, 4);
  EXPECT_EQ(trend.m_line[3], 304500) << "field 17 moves the line";
}

// Pushes after a reply: a skipped minute is filled flat, the same stamp twice changes nothing and a
// minute at or past the axis is ignored; the overview's third pane takes its quote fields.
TEST_F(IndexTrend, PushedMinutesFollowTheReplyAndStayOnTheAxis) {
  struct Case {
    int pageType;
    size_t stride;
  } cases[] = {{21, 12}, {22, 14}, {23, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageType);
    CDaPanZoushiObj trend(CRect(0, 0, 600, 500), &view_, &key_, c.pageType);
    ASSERT_NE(trend.m_pThird, nullptr);
    Deliver(trend, Reply(OverviewRequestType(c.pageType), kTag, kFour, 4, c.stride), &view_);
    ASSERT_EQ(trend.m_series.m_nCount, 4);
    const int third = c.pageType == 21 ? trend.m_adl[3] : c.pageType == 22 ? trend.m_longShort[3] : trend.m_sell[3];
    EXPECT_EQ(third, c.pageType == 21 ? 9 : c.pageType == 22 ? 6 : 3) << "ADL; a - b; sell";
    Push(6, 303000, 800);
    trend.Refresh(&view_);
    ASSERT_EQ(trend.m_series.m_nCount, 7);
    EXPECT_EQ(trend.m_series.m_price[5], 302000) << "the skipped minute is flat";
    EXPECT_EQ(trend.m_series.m_volume[5], 0);
    EXPECT_EQ(trend.m_series.m_volume[6], 300);
    EXPECT_EQ(trend.m_adl[5], c.pageType == 21 ? 9 : 0);
    EXPECT_EQ(trend.m_adl[6], 1234);
    EXPECT_EQ(trend.m_longShort[6], 40);
    EXPECT_EQ(trend.m_buy[6], 900);
    EXPECT_EQ(trend.m_buy[5], 0);
    trend.Refresh(&view_);
    EXPECT_EQ(trend.m_series.m_volume[6], 300) << "the same stamp again";
    Push(241, 309000, 900);
    trend.Refresh(&view_);
    EXPECT_EQ(trend.m_series.m_nCount, 7) << "past the axis";
    Push(400, 309000, 900);
    trend.Refresh(&view_);
    EXPECT_EQ(trend.m_series.m_nCount, 7);
  }
  CDaPanZoushiObj plain(CRect(0, 0, 600, 500), &view_, &key_, 16);
  EXPECT_EQ(plain.m_pThird, nullptr);
  EXPECT_EQ(OverviewRequestType(34), ADL_TREND_REQUEST);
  EXPECT_EQ(OverviewRequestType(35), DUOKONG_TREND_REQUEST);
  EXPECT_EQ(OverviewRequestType(36), BUYSELL_TREND_REQUEST);
}

// The panes one above the other by the fractions; -1 keeps one.
TEST_F(IndexTrend, PaneFractionsPlaceTheSubPanes) {
  CDaPanZoushiObj trend(CRect(0, 0, 600, 500), &view_, &key_, 21);
  trend.MoveTo(CRect(0, 0, 600, 500), &view_);
  EXPECT_EQ(trend.m_rcThird, CRect(0, 400, 600, 480));
  EXPECT_EQ(trend.m_rcVolume, CRect(0, 234, 600, 399));
  EXPECT_EQ(trend.m_rcPrice, CRect(0, 0, 600, 243));
  trend.SetPaneFractions(-1, 0.3f, &view_);
  EXPECT_EQ(trend.m_rcThird.top, 350);
  EXPECT_EQ(trend.m_rcVolume.top, 350 - 165 - 1);
  CIndexZoushiObj index(CRect(0, 0, 600, 480), 0.25f, &key_, &view_, FALSE);
  index.MoveTo(CRect(0, 0, 600, 480), &view_);
  EXPECT_EQ(index.m_rcVolume, CRect(0, 360, 600, 460));
  EXPECT_EQ(index.m_rcPrice.bottom, 369);
}

// The cross-hair's keys: with none shown Left goes to the last minute and Right to the first; End,
// Home and Esc act only while shown; with no minutes only Enter acts. The line is XOR-drawn and
// the box follows it; the ADL label moves with it.
TEST_F(IndexTrend, KeysMoveTheCrossHairAndTheLineIsXorDrawn) {
  g_nPageKeyCount = 0;
  CDaPanZoushiObj trend(CRect(0, 0, 600, 500), &view_, &key_, 21);
  trend.MoveTo(CRect(0, 0, 600, 500), &view_);
  EXPECT_TRUE(trend.OnKeyDown(VK_LEFT, 1, 0, &view_));
  EXPECT_EQ(trend.m_nCursor, -1) << "no minutes";
  EXPECT_FALSE(trend.OnKeyDown(VK_END, 1, 0, &view_));
  Deliver(trend, Reply(ADL_TREND_REQUEST, kTag, kFour, 4, 12), &view_);
  struct Step {
    UINT vk;
    BOOL used;
    int cursor;
  } steps[] = {{VK_HOME, FALSE, -1}, {VK_LEFT, TRUE, 3}, {VK_RIGHT, TRUE, 3}, {VK_HOME, TRUE, 0},
               {VK_LEFT, TRUE, 0},   {VK_END, TRUE, 3},   {VK_ESCAPE, TRUE, -1}, {VK_ESCAPE, FALSE, -1},
               {VK_RIGHT, TRUE, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(trend.OnKeyDown(static_cast<int>(s.vk), 1, 0, &view_), s.used) << s.vk;
    EXPECT_EQ(trend.m_nCursor, s.cursor) << s.vk;
  }
  EXPECT_TRUE(trend.m_pCursorBox->IsVisible());
  trend.OnKeyDown(VK_END, 1, 0, &view_);
  EXPECT_EQ(static_cast<CAdlGraph*>(trend.m_pThird)->m_nLabelPoint, 3);
  CRecordingDC dc;
  trend.Draw(&dc, nullptr);
  const auto lines = dc.Find(DrawOp::kLine);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rop2, R2_XORPEN);
  EXPECT_EQ(lines[0].points.front().x, trend.m_pPrice->GetPointX(3));
  EXPECT_EQ(lines[0].points.back().y, trend.m_pThird->m_rcPlot.bottom) << "down to the third pane";
  EXPECT_TRUE(trend.OnKeyDown(VK_RETURN, 1, 0, &view_)) << "shown: Enter is taken and does nothing";
  EXPECT_EQ(g_nPageKeyCount, 0);
  trend.OnKeyDown(VK_ESCAPE, 1, 0, &view_);
  EXPECT_FALSE(trend.m_pCursorBox->IsVisible());
  EXPECT_TRUE(trend.OnKeyDown(VK_RETURN, 1, 0, &view_));
  EXPECT_EQ(g_nPageKeyCount, 1) << "Enter toggles to the K-line and back";
  g_nPageKeyCount = 0;
}

// A 9:30-11:30 / 13:00-15:00 day labels every second grid line.
TEST_F(IndexTrend, TimeLabelsReadTheHalfHours) {
  CIndexZoushiObj trend(CRect(0, 0, 600, 400), 0.4166667f, &key_, &view_, FALSE);
  trend.MoveTo(CRect(0, 0, 600, 400), &view_);
  CRecordingDC dc;
  trend.DrawTimeLabels(&dc, nullptr);
  const std::vector<CString> expected = {"09:30", "10:30", "11:30", "14:00", "15:00"};
  EXPECT_EQ(dc.Texts(), expected);
}

// The information-mine list: only its tag and the page's contract; n must fit the packet; bit 0 of
// the type replaces the list, else items are appended up to 500.
TEST_F(IndexTrend, TheInfoMineListIsCheckedAndBounded) {
  CIndexZoushiObj trend(CRect(0, 0, 600, 400), 0.4166667f, &key_, &view_, FALSE);
  auto list = [&](uint16_t type, int16_t tag, uint32_t n, size_t items, uint8_t market) {
    std::vector<uint8_t> p(72 + 80 * items, 0);
    StoreLE<uint16_t>(p.data(), type);
    StoreLE<int16_t>(p.data() + 8, tag);
    p[10] = market;
    std::memcpy(p.data() + 11, key_.code, 6);
    StoreLE<uint32_t>(p.data() + 17, n);
    for (size_t i = 0; i < items; ++i) {
      StoreLE<int32_t>(p.data() + 72 + 80 * i, 20260105);
      StoreLE<int32_t>(p.data() + 76 + 80 * i, 100000);
      std::memcpy(p.data() + 80 + 80 * i, "title", 5);
    }
    return p;
  };
  Deliver(trend, list(0x0B31, INFO_MINE_TAG, 3, 3, key_.market), &view_);
  EXPECT_EQ(trend.m_infoMine.size(), 3u);
  Deliver(trend, list(0x0B30, INFO_MINE_TAG, 2, 2, key_.market), &view_);
  EXPECT_EQ(trend.m_infoMine.size(), 5u) << "appended";
  Deliver(trend, list(0x0B31, INFO_MINE_TAG, 4000000000u, 2, key_.market), &view_);
  EXPECT_EQ(trend.m_infoMine.size(), 5u) << "n past the packet";
  Deliver(trend, list(0x0B31, INFO_MINE_TAG + 1, 1, 1, key_.market), &view_);
  Deliver(trend, list(0x0B31, INFO_MINE_TAG, 1, 1, 0x20), &view_);
  EXPECT_EQ(trend.m_infoMine.size(), 5u) << "another tag or contract";
  for (int i = 0; i < 3; ++i) Deliver(trend, list(0x0B30, INFO_MINE_TAG, 200, 200, key_.market), &view_);
  EXPECT_EQ(trend.m_infoMine.size(), static_cast<size_t>(INFO_MINE_MAX_ITEMS));
  Deliver(trend, list(0x0B31, INFO_MINE_TAG, 1, 1, key_.market), &view_);
  EXPECT_EQ(trend.m_infoMine.size(), 1u) << "replaced";
}

// The page request: 19 bytes, count 1, the index's market byte and code.
TEST_F(IndexTrend, ThePageRequestIsNineteenBytes) {
  const ST_IndexTrendRequest r = MakeIndexTrendRequest(ADL_TREND_REQUEST, 321, key_);
  uint8_t bytes[sizeof r];
  std::memcpy(bytes, &r, sizeof r);
  const uint8_t expected[19] = {0x02, 0x06, 0, 0, 0, 0, 0, 0, 0x41, 0x01, 1, 0, 0x10, '0', 'A', '0', '0', '0', '1'};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 19), std::vector<uint8_t>(expected, expected + 19));
}
