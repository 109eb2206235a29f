// The K-line chart object and its pages: replies checked and merged, the live last bar, zoom,
// keys, and the requests the pages send.
#include "chart/tech_tu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pages/axis_text.h"
#include "chart/bar_calendar.h"
#include "chart/comp_tech_tu.h"
#include "chart/kline_page_view.h"
#include "pages/draw_title.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/messages.h"
#include "core/quote_session.h"
#include "core/sys_control.h"
#include "core/trading_hours.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wm.h"
#include "stand_in_indicators.h"
#include "tests/support/temp_dir.h"

namespace {

CTechAnalysisObj* MakeAverage(BYTE) { return new CloseAverage("MA", 5); }
CTechAnalysisObj* MakeVol(BYTE) { return new CloseAverage("VOL", 1); }
CTechAnalysisObj* MakeMacd(BYTE) { return new CloseAverage("MACD", 12); }
CTechAnalysisObj* MakeKdj(BYTE) { return new CloseAverage("KDJ", 9); }
const ST_TechObjMaker kMakers[] = {
    {"MA", 1, MakeAverage}, {"VOL", 2, MakeVol}, {"MACD", 3, MakeMacd}, {"KDJ", 4, MakeKdj}};

// The base time of most bar series here, in seconds. It is a whole multiple of neither a minute
// nor a day, so bars counted from it in steps of 300 or 86400 do not start on a round time.
constexpr int32_t kDay0 = 1700000000;

// Builds n bars in rising time order whose prices need no repair: all are well above one and low <
// open < close < high. For i = 41 the close is 3500 + 1 = 3501, the open 3500, the high 3504, the
// low 3497 and the volume 51.
std::vector<ST_KLine> Bars(int n, int32_t firstTime, int32_t step = 300) {
  std::vector<ST_KLine> bars(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The close climbs for 40 bars and then falls back to 3500, so a long series stays between
    // 3500 and 3539 and the price scale does not grow with n.
    const int32_t c = 3500 + i % 40;
    bars[static_cast<size_t>(i)] = {firstTime + step * i, c - 1, c + 3, c - 4, c, 10 + i, 5000};
  }
  return bars;
}

// A reply: header with the type, tag and count n, then the bars and an optional tail.
std::vector<BYTE> Reply(uint16_t type, int16_t tag, int n, const std::vector<ST_KLine>& bars, bool tail = false) {
  // The body's length comes from the bars really given, while n goes into the header unchecked.
  // This lets a test claim more bars than it sends, or a negative count.
  const size_t barBytes = bars.size() * sizeof(ST_KLine);
  // The vector starts out zeroed, so the header bytes not written below, and the second half of
  // the tail, are zero.
  std::vector<BYTE> out(sizeof(ST_ReqHead) + barBytes + (tail ? 8 : 0));
  StoreLE<uint16_t>(out.data(), type);
  StoreLE<int16_t>(out.data() + 8, tag);
  StoreLE<int16_t>(out.data() + 10, static_cast<int16_t>(n));
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (barBytes > 0) std::memcpy(out.data() + sizeof(ST_ReqHead), bars.data(), barBytes);
  // The tail is eight bytes after the last bar. The first four carry 777, which the chart is later
  // expected to hold as its day volume.
  if (tail) StoreLE<int32_t>(out.data() + sizeof(ST_ReqHead) + barBytes, 777);
  return out;
}

// Wraps the bytes as one completed data event. The event points into the vector and copies
// nothing, so the callers keep the reply in a named local that outlives the call taking the event.
ST_CommEvent Event(const std::vector<BYTE>& bytes) {
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = static_cast<int32_t>(bytes.size());
  e.pData = bytes.data();
  return e;
}

// One futures contract and one Shanghai stock with their live quotes.
class ChartMarket : public ::testing::Test {
 protected:
  // Fills the code tables with one record each and points the globals at the fixture's own
  // members. The indicator makers are installed here too, before a test builds a chart, because
  // the chart's panes are made from them.
  void SetUp() override {
    InstallTechObjMakers(kMakers, 4);
    qhCode_ = {};
    qhCode_.market = MKT_SHFE;
    std::memcpy(qhCode_.code, "CU2609", 6);
    // The name field takes eight bytes without a terminator: two double-byte characters and four
    // digits.
    std::memcpy(qhCode_.name, "沪铜2609", 8);
    qhCode_.attr = 1;
    qhCode_.priceBase = 3500;
    qhContract_ = {};
    qhQuote_ = {};
    g_pQhCodes = &qhCode_;
    g_nQhCodes = 1;
    g_pQhContracts = &qhContract_;
    g_pQhHq = &qhQuote_;
    zqCode_ = {};
    zqCode_.market = 0x11;
    std::memcpy(zqCode_.code, "600000", 6);
    g_pZqCodes = &zqCode_;
    g_nZqCodes = 1;
    g_pZqHq = &zqQuote_;
    futures_ = {MKT_SHFE, {'C', 'U', '2', '6', '0', '9'}, 0, 0};
    stock_ = {0x11, {'6', '0', '0', '0', '0', '0'}, 0, 0};
  }
  // The globals point into this fixture, which dies after the test, so they are cleared along with
  // the counts that go with them. The maker table is taken out in the same way.
  void TearDown() override {
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    g_pQhHq = nullptr;
    g_pZqCodes = nullptr;
    g_nZqCodes = 0;
    g_pZqHq = nullptr;
    InstallTechObjMakers(nullptr, 0);
  }
  // Makes a chart without a window, which is why the tests pass a null window to its methods. It
  // is given a 900 by 600 area so that bars, panes and cursor have places to be in.
  std::unique_ptr<CTechTu> FuturesChart(int period = PERIOD_MIN5, BYTE flags = CHART_FLAGS_OPEN_INTEREST) {
    auto chart = std::make_unique<CTechTu>(nullptr, &futures_, period, flags, 0);
    // The chart reports the progress of its requests through this pointer. With it aimed at
    // state_, a test can read the outcome without a page.
    chart->m_pReqState = &state_;
    const CRect r(0, 0, 900, 600);
    chart->MoveTo(&r, nullptr);
    return chart;
  }

  ST_CodeRec qhCode_{}, zqCode_{};
  ST_QhContract qhContract_{};
  ST_QhHq qhQuote_{};
  ST_ZqHq zqQuote_{};
  ST_ContractKey futures_{}, stock_{};
  int32_t state_ = REQ_STATE_NORMAL;
};

// Replies go straight to the chart, one fresh chart per case so that no bars carry over. A header
// that does not fit its body costs the whole reply, while a time going backwards costs only the
// bars from that point on.
TEST_F(ChartMarket, ARepliesCountAndOrderAreCheckedBeforeItsBarsAreTaken) {
  struct Case {
    const char* what;
    int n;          // the count the header claims
    int sent;       // bars in the body
    int swapAt;     // a bar whose time goes back, -1 none
    bool tailFlag;  // type bit 0 without the tail's bytes
    int taken;
  } cases[] = {
      {"a whole reply", 30, 30, -1, false, 30},
      {"a count past the bytes", 31, 30, -1, false, 0},
      {"a negative count", -2, 30, -1, false, 0},
      {"a bar going back in time ends the bars", 30, 30, 12, false, 12},
      {"a tail flag without its eight bytes", 30, 30, -1, true, 0},
  };
  for (const Case& c : cases) {
    auto chart = FuturesChart();
    std::vector<ST_KLine> bars = Bars(c.sent, kDay0);
    // Bar 12 is put one second before bar 0. Bars 0 to 11 still rise, so twelve are taken, and the
    // correct bars after the break are dropped with it.
    if (c.swapAt >= 0) bars[static_cast<size_t>(c.swapAt)].time = bars[0].time - 1;
    // The tail bit is set in the type, but Reply is not asked for a tail. The eight bytes the bit
    // promises are therefore missing, and the bars may not be taken in their place.
    const auto bytes = Reply(static_cast<uint16_t>(0x8970 | (c.tailFlag ? BAR_REPLY_TAIL : 0)), 0, c.n, bars);
    const ST_CommEvent e = Event(bytes);
    chart->OnCommData(&e, nullptr);
    EXPECT_EQ(chart->m_nBarCount, c.taken) << c.what;
    // Times must rise strictly: two bars with the same time would break the order as well.
    for (int i = 1; i < chart->m_nBarCount; ++i) ASSERT_LT(chart->m_pBars[i - 1].time, chart->m_pBars[i].time) << c.what;
  }
}

// The held bars start 20 steps after kDay0 and the reply covers steps 0 to 24, so steps 20 to 24
// are in both. The merge gives 20 + 50 = 70 bars, and the cursor index goes from 10 to 30 to stay
// on the same time.
TEST_F(ChartMarket, OlderBarsGoInFrontAndTheCursorStaysOnItsBar) {
  auto chart = FuturesChart();
  const auto held = Bars(50, kDay0 + 20 * 300);
  chart->AddBars(held.data(), 50, nullptr);
  chart->SetCursor(10, nullptr, -1);
  const int32_t cursorTime = chart->m_pBars[10].time;
  // 25 older bars of which the last five repeat held ones: only the 20 before them go in front.
  const auto older = Bars(25, kDay0);
  const auto bytes = Reply(0x8970, 0, 25, older);
  const ST_CommEvent e = Event(bytes);
  chart->OnCommData(&e, nullptr);
  ASSERT_EQ(chart->m_nBarCount, 70);
  EXPECT_EQ(chart->m_nCursor, 30);
  EXPECT_EQ(chart->m_pBars[chart->m_nCursor].time, cursorTime);
  // This is the count of bars in the reply, 25, and not the 20 that were new. Reading it also
  // resets it to zero.
  EXPECT_EQ(chart->TakeLastReplyCount(), 25);
  EXPECT_EQ(chart->TakeLastReplyCount(), 0) << "taken once";
}

// The fields run time, open, high, low, close, volume and one more. In the first case the open of
// 0 becomes 30, the close of the bar before, and the volume of -3 becomes 0. In the second, high,
// low and close of 0 all become the bar's own open, 44.
TEST_F(ChartMarket, PricesBelowOneAreRepairedUnlessTheChartKeepsThem) {
  struct Case {
    const char* what;
    BYTE flags;
    ST_KLine second;
    ST_KLine expect;
  } cases[] = {
      {"open from the previous close", CHART_FLAGS_OPEN_INTEREST, {kDay0 + 300, 0, 50, 40, 45, -3, 7}, {kDay0 + 300, 30, 50, 40, 45, 0, 7}},
      {"high, low and close from the bar's own", CHART_FLAGS_OPEN_INTEREST, {kDay0 + 300, 44, 0, 0, 0, 5, 7}, {kDay0 + 300, 44, 44, 44, 44, 5, 7}},
      {"kept with flags 0x08", CHART_FLAGS_OPEN_INTEREST | CHART_FLAG_KEEP_PRICES, {kDay0 + 300, -5, -1, -9, -2, 5, 7}, {kDay0 + 300, -5, -1, -9, -2, 5, 7}},
  };
  for (const Case& c : cases) {
    auto chart = FuturesChart(PERIOD_MIN5, c.flags);
    // The first bar has no earlier close to borrow from, so its open of 0 is filled from its own
    // high, 33.
    const ST_KLine bars[] = {{kDay0, 0, 33, 20, 30, 1, 7}, c.second};
    chart->AddBars(bars, 2, nullptr);
    ASSERT_EQ(chart->m_nBarCount, 2) << c.what;
    if (!(c.flags & CHART_FLAG_KEEP_PRICES)) {
      EXPECT_EQ(chart->m_pBars[0].open, 33) << "the first bar's open from its high";
    }
    // Comparing the bytes of the whole bar also proves that the time and the last field came
    // through the repair unchanged.
    EXPECT_EQ(std::memcmp(&chart->m_pBars[1], &c.expect, sizeof(ST_KLine)), 0) << c.what;
  }
}

// Both facts travel in bits of the reply's type. The one bit marks the request state as done, so
// no older bars are asked for; the other says that a tail follows the bars, and its first number
// becomes the day volume.
TEST_F(ChartMarket, TheNoOlderBitEndsHistoryRequestsAndTheTailSeedsTheDayVolume) {
  auto chart = FuturesChart();
  const auto bytes = Reply(0x8970 | BAR_REPLY_TAIL | BAR_REPLY_NO_OLDER, 0, 10, Bars(10, kDay0), true);
  const ST_CommEvent e = Event(bytes);
  chart->OnCommData(&e, nullptr);
  EXPECT_EQ(state_, REQ_STATE_DONE);
  EXPECT_EQ(chart->m_nDayVol, 777);
  EXPECT_TRUE(chart->m_bHaveReply);
}

TEST_F(ChartMarket, FindBarByTimeByMode) {
  auto chart = FuturesChart();
  // Mode 0 wants a matching bar, mode 1 takes the next one and mode 2 the one before. With 6300,
  // between two bars, they give -1, 1 and 0. A time 30 seconds past a bar still counts as that
  // bar, so 6630 finds index 1 in modes 1 and 2. In mode 0 a time before the first bar gives -2
  // and one after the last gives -3.
  const auto bars = Bars(3, 6000, 600);  // 6000, 6600, 7200
  chart->AddBars(bars.data(), 3, nullptr);
  struct Case {
    int32_t t;
    int mode;
    int expect;
  } cases[] = {{5000, 0, -2}, {5000, 1, 0}, {6030, 0, 0}, {9000, 0, -3}, {9000, 2, 2}, {7230, 0, 2},
               {6300, 1, 1}, {6630, 1, 1}, {6300, 2, 0}, {6630, 2, 1}, {6300, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(chart->FindBarByTime(c.t, c.mode), c.expect) << c.t << " mode " << c.mode;
}

// Checks the cheap path of a live quote: the last bar is changed in place and its indicators are
// brought up to date, and the result must not differ from computing the line over the whole
// series.
TEST_F(ChartMarket, APushMovesTheLastBarAndItsIndicatorsEqualAFullRecompute) {
  auto chart = FuturesChart(PERIOD_DAY);
  const int32_t today = static_cast<int32_t>(GetDayStart(CurrentTime()));
  // Forty daily bars ending exactly today: the first is 39 days back, so index 39 carries today's
  // own date and is the bar the quote belongs to.
  const auto bars = Bars(40, today - 39 * 86400, 86400);
  const auto bytes = Reply(0x89D0 | BAR_REPLY_TAIL, 0, 40, bars, true);
  const ST_CommEvent e = Event(bytes);
  chart->OnCommData(&e, nullptr);
  ASSERT_EQ(chart->m_nBarCount, 40);
  qhQuote_.stamp = 5;
  // Word 1 is the quote's time, ten hours into today, which places it on the bar that is already
  // there. Word 8 is the price that comes back as the bar's close.
  qhQuote_.SetWord(1, today + 36000);
  qhQuote_.SetWord(5, 3510);
  qhQuote_.SetWord(6, 3600);
  qhQuote_.SetWord(7, 3400);
  qhQuote_.SetWord(8, 3599);
  qhQuote_.SetWord(9, 800);
  chart->Refresh(nullptr);
  ASSERT_EQ(chart->m_nBarCount, 40) << "today's bar is updated, not added";
  EXPECT_EQ(chart->m_pBars[39].close, 3599);
  const ST_KLine before = chart->m_pBars[39];
  // Refresh goes by the stamp. Nothing in the quote has moved since the last call, so the bar must
  // stay the same byte for byte.
  chart->Refresh(nullptr);
  EXPECT_EQ(std::memcmp(&before, &chart->m_pBars[39], sizeof before), 0) << "an unchanged stamp changes nothing";

  CTechAnalysisObj* live = chart->m_panes[0]->FirstIndicator();
  // The reference has the same name and length as the one MakeAverage builds. It must stay the
  // twin of the chart's indicator, or the comparison below means nothing.
  CloseAverage fresh("MA", 5);
  fresh.Resize(chart->m_nBarCount);
  fresh.Compute(chart->m_pBars, 0, chart->m_nBarCount);
  // The values are compared exactly, without a tolerance, so the update of the last bar has to
  // arrive at the same floats as the full run.
  for (int i = 0; i < chart->m_nBarCount; ++i) ASSERT_EQ(live->m_lines[0][i], fresh.m_lines[0][i]) << i;
}

// Gold's whole day two days back, its night first; then the first quote of the next night: the new
// day is laid out alone and every pane shows it from its first slot, computed from the bars laid anew.
TEST_F(ChartMarket, TheFirstQuoteOfTheNextTradingDayShowsThatDayAlone) {
  const ST_TechObjMaker trend[] = {{"FenShiTu", 1, MakeAverage}, {"VOLFS", 2, MakeVol}, {"MACD", 3, MakeMacd}};
  // A trend chart is filled from other indicator names than a K-line chart, so the fixture's table
  // is replaced before the chart is built. TearDown clears whichever table is installed.
  InstallTechObjMakers(trend, 3);
  // The session layout comes from the trading hours in the source tree's dist folder. The checks
  // on m_pSession below stop the test early if gold's night session was not found there.
  LoadTradingHours(SHUOHE_SOURCE_DIR "/dist/");
  // The code record and the key must name the same contract, so both change from copper to gold.
  std::memcpy(qhCode_.code, "au2606", 6);
  ST_ContractKey gold = {MKT_SHFE, {'a', 'u', '2', '6', '0', '6'}, 0, 0};
  CTechTu chart(nullptr, &gold, PERIOD_MIN1, CHART_FLAGS_OPEN_INTEREST, 0, 1);
  const CRect r(0, 0, 1200, 700);
  chart.MoveTo(&r, nullptr);
  chart.SetContract(&gold, nullptr);
  ASSERT_NE(chart.m_pSession, nullptr);
  ASSERT_EQ(chart.m_pSession->kind, 'N');
  ASSERT_EQ(chart.m_panes.size(), 3u);
  // A trading day whose night is the evening before: no weekend day, nor a Monday (Friday's night).
  int64_t day = GetDayStart(CurrentTime()) - 2 * 86400;
  while (WeekdayOf(LocalBarDay(day).day) <= 1 || WeekdayOf(LocalBarDay(day).day) == 6) day -= 86400;
  std::vector<ST_KLine> bars;
  int last = -1;
  // Walks minute by minute from 21:01 on the evening before to 15:00 on the day itself, with
  // midnight of the day as the origin: minus three hours plus one minute, up to plus fifteen
  // hours.
  for (int64_t t = day - 3 * 3600 + 60; t <= day + 15 * 3600; t += 60) {
    const int slot = chart.SlotOf(static_cast<int32_t>(t));
    // Minutes in a break do not move on to a new slot and are passed over. With last starting at
    // -1, a negative slot is passed over too. What remains is one bar per slot, in rising order.
    if (slot <= last) continue;
    last = slot;
    const int32_t price = 500000 + slot % 13;
    bars.push_back({static_cast<int32_t>(t), price, price + 1, price - 1, price, 3 + slot % 11, 100});
  }
  chart.AddBars(bars.data(), static_cast<int>(bars.size()), nullptr);
  // The bars went in through AddBars and not as a reply, so the mark that a reply has come is set
  // by hand before the chart is refreshed with a live quote.
  chart.m_bHaveReply = 1;
  const int perDay = chart.SlotsPerDay();
  // A completely filled day is the starting point that matters: there is no free slot left, so the
  // next quote cannot be taken for a late minute of the same day.
  ASSERT_EQ(chart.m_nBarCount - chart.m_nFirstShownBar, perDay) << "the day filled";

  qhQuote_.stamp = 9;
  // Thirty seconds after 21:00 falls in the first minute of the night session, which already
  // belongs to the next trading day although the calendar date is still the old one.
  qhQuote_.SetWord(1, static_cast<int32_t>(day + 21 * 3600 + 30));
  for (int word : {5, 6, 7, 8}) qhQuote_.SetWord(word, 500100);
  qhQuote_.SetWord(9, 12);
  chart.Refresh(nullptr);
  ASSERT_EQ(chart.m_nBarCount - chart.m_nFirstShownBar, 1) << "the new day's first minute alone";
  EXPECT_EQ(chart.m_pBars[chart.m_nBarCount - 1].close, 500100);
  // The chart and its panes each keep a first bar of their own. If one pane kept the old value it
  // would go on showing yesterday's bars beside the new day.
  for (CTechGraph* pane : chart.m_panes) {
    EXPECT_EQ(pane->m_nFirstBar, chart.m_nFirstShownBar) << "pane " << pane->m_nPane;
    EXPECT_EQ(pane->VisibleBars(), 1) << "pane " << pane->m_nPane;
  }
  CTechAnalysisObj* live = chart.m_panes[0]->FirstIndicator();
  // The old day's bars are still in the array in front of the new one, so the averages of the
  // first new bars reach back into them. The reference therefore runs over the whole array, not
  // just the shown part.
  CloseAverage fresh("MA", 5);
  fresh.Resize(chart.m_nBarCount);
  fresh.Compute(chart.m_pBars, 0, chart.m_nBarCount);
  for (int i = 0; i < chart.m_nBarCount; ++i) ASSERT_EQ(live->m_lines[0][i], fresh.m_lines[0][i]) << i;
}

// The panes a layout builds: the first indicator of each, and how many the main pane holds.
TEST_F(ChartMarket, PanesComeFromTheLayoutElseFromTheDefaultList) {
  // The layout is stored as the default before the chart is built, since the constructor turns it
  // into panes. The low part of an entry's pane number says which pane it goes to, and 0x80 marks
  // the second axis.
  struct Entry {
    const char* name;
    uint8_t pane;
  };
  struct Case {
    const char* what;
    // Entries with the same pane number share a pane, so MA and KDJ on pane 0 give one pane led by
    // MA and a count of 2. Pane 5 is not reached, as nothing stands on pane 2. A missing pane 0 is
    // filled with MA, and an unknown name on pane 1 with VOL.
    std::vector<Entry> entries;
    BYTE flags;
    std::vector<std::string> panes;
    int onMain;
  } cases[] = {
      {"the stored panes", {{"MA", 0}, {"KDJ", 0}, {"VOL", 1}, {"MACD", 2}, {"KDJ", 3}}, CHART_FLAGS_OPEN_INTEREST, {"MA", "VOL", "MACD", "KDJ"}, 2},
      {"a first entry for pane 1", {{"VOL", 1}, {"MACD", 2}}, CHART_FLAGS_OPEN_INTEREST, {"MA", "VOL", "MACD"}, 1},
      {"second-axis entries and gaps skipped", {{"MA", 0}, {"KDJ", 0x80}, {"MACD", 5}, {"VOL", 1}}, CHART_FLAGS_OPEN_INTEREST, {"MA", "VOL"}, 1},
      {"no volume pane under flags 0x10", {{"MA", 0}, {"VOL", 1}, {"MACD", 2}}, CHART_FLAGS_OPEN_INTEREST | CHART_FLAG_NO_VOLUME, {"MA", "MACD"}, 1},
      {"an unknown indicator takes its place's default", {{"MA", 0}, {"NOSUCH", 1}}, CHART_FLAGS_OPEN_INTEREST, {"MA", "VOL"}, 1},
  };
  // The store is global and outlives the test, so its flag is remembered here and put back at the
  // end; otherwise later charts would take their panes from the last case.
  ST_ChartLayoutStore& store = g_chartLayouts[LAYOUT_KLINE];
  const bool hadDefault = store.hasDefault;
  for (const Case& c : cases) {
    ST_ChartLayout layout{};
    // The layout claims four panes in every case, even where fewer entries are given. The expected
    // lists show that the entries decide how many panes appear.
    layout.paneCount = 4;
    for (int i = 0; i < kLayoutMaxPanes; ++i) layout.heights[i] = 0.25f;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      std::strncpy(layout.entries[i].name, c.entries[i].name, sizeof layout.entries[i].name);
      layout.entries[i].pane = c.entries[i].pane;
    }
    store.hasDefault = true;
    std::memcpy(store.defaultLayout, &layout, sizeof layout);
    auto chart = FuturesChart(PERIOD_DAY, c.flags);
    std::vector<std::string> names;
    for (CTechGraph* pane : chart->m_panes) names.push_back(pane->FirstIndicator()->m_szName);
    EXPECT_EQ(names, c.panes) << c.what;
    ASSERT_FALSE(chart->m_panes.empty());
    EXPECT_EQ(chart->m_panes[0]->m_indicators.GetCount(), c.onMain) << c.what;
  }
  store.hasDefault = hadDefault;
}

// A relative contract's title is the variety part of its name, cut by the name's bytes, and the
// selector's mark; a GBK trail byte below 0x80 belongs to its character.
TEST_F(ChartMarket, ARelativeTitleCutsTheVarietyNameOnWholeCharacters) {
  struct Case {
    // The literals are split after a hex escape on purpose: an escape takes in as many hex digits
    // as follow, so a digit or a C right behind it would become part of the byte.
    const char* name;  // 8 bytes
    int selector;
    const char* title;
  } cases[] = {
      {"沪铜2609", 7, "沪铜主力"},
      {"螺纹钢26", 8, "螺纹钢指数"},
      {"\xBB\xA6\xCD\xAD\x81\x40" "01", 2, "\xBB\xA6\xCD\xAD\x81\x40" "C2"},
      {"铜260901", 1, "铜26C1"},
      {"T沪铜261", 7, "T沪铜主力"},
      {"X棕榈油2", 7, "X棕榈油主力"},
      {"铜      ", 7, "铜主力"},
  };
  // The first four bytes are kept even if they hold digits, so 铜260901 gives 铜26. In T沪铜261 a cut
  // after four bytes would split 铜, so the whole character is kept. Trailing blanks are dropped
  // before the mark is added.
  for (const Case& c : cases) {
    std::memcpy(qhCode_.name, c.name, 8);
    CTechTu chart(nullptr, &futures_, PERIOD_DAY, CHART_FLAGS_OPEN_INTEREST, c.selector);
    EXPECT_STREQ(chart.m_strTitle, c.title) << c.selector;
  }
  // The loop leaves its last name in the shared record, so the usual one is put back before the
  // chart with selector 0 is built.
  std::memcpy(qhCode_.name, "沪铜2609", 8);
  CTechTu plain(nullptr, &futures_, PERIOD_DAY, CHART_FLAGS_OPEN_INTEREST, 0);
  EXPECT_STREQ(plain.m_strTitle, " 沪铜2609") << "no instrument record: an empty code, then the name";
}

// A pane led by a formula holds its lines in display units (the price over the contract's
// divisor): its axis labels are not divided again, and bar prices are divided to meet the lines.
TEST_F(ChartMarket, APaneLedByAFormulaWasScaledAsIfItsLinesWereRawPrices) {
  // Two decimals make the divisor 10 x 10 = 100. The value has to be in the contract record before
  // the chart is built.
  qhContract_.decimals = 2;
  auto chart = FuturesChart(PERIOD_DAY);
  ASSERT_EQ(chart->m_nPriceDivisor, 100);
  const auto bars = Bars(40, kDay0, 86400);
  chart->AddBars(bars.data(), 40, nullptr);
  CTechGraph* pane = chart->m_panes[0];
  // The formula's line is flat at 35.0, which is a raw price of 3500 over 100. The raw bars lie
  // around 3500, so the two meet only if the bars are divided and the line is not.
  auto* formula = new FormulaStandIn("FX", {std::vector<float>(40, 35.0f)});
  formula->m_byOverlay = 1;
  ASSERT_TRUE(pane->SetIndicator(formula, nullptr, chart->m_nPriceDivisor, chart->m_nDecimals, SET_IND_REPLACE));
  pane->SetBars({chart->m_nBarCount, 0, chart->m_pBars}, nullptr, 0);
  EXPECT_TRUE(pane->m_bFormulaPane);
  EXPECT_EQ(pane->m_nDivisor, 1) << "labels in the lines' own units";
  // Bar 5 closes at 3505, which is 35.05 after division and close to the line. Taken undivided
  // against a scale around 35 it would end up at the edge of the plot, which the two checks below
  // rule out.
  const int y = pane->PriceToY(static_cast<float>(bars[5].close), 100, 0);
  EXPECT_GT(y, pane->m_rcPlot.top + 1) << "a bar price lies inside the plot, not clamped to its edge";
  EXPECT_LT(y, pane->m_rcPlot.bottom - 1);
}

// The widths fit steps of a fifth cut to whole pixels: 6 down is 4.8, so 4, and 6 up is 7.2, so 7.
// Going up gains at least one pixel, as 2 would otherwise stay at 2. Below one pixel the fraction
// is kept, and 100 is the upper end.
TEST_F(ChartMarket, ZoomStepsTheBarWidth) {
  struct Case {
    float from;
    int direction;
    float to;
  } cases[] = {{6, -1, 4}, {20, -1, 16}, {1, -1, 0.8f}, {6, 1, 7}, {4, 1, 5}, {2, 1, 3}, {100, 1, 100}};
  for (const Case& c : cases) {
    auto chart = FuturesChart();
    chart->m_fBarWidth = c.from;
    chart->Zoom(c.direction, nullptr);
    EXPECT_FLOAT_EQ(chart->m_fBarWidth, c.to) << c.from << " " << c.direction;
  }
}

// The return value says whether the chart used the key. False hands it on to the page, which is
// how Left on the first bar turns into a request for older bars.
TEST_F(ChartMarket, KeysMoveTheCursorAndLeaveTheFirstBarToThePage) {
  auto chart = FuturesChart();
  const auto bars = Bars(300, kDay0);
  chart->AddBars(bars.data(), 300, nullptr);
  // With no cursor yet, Insert places one on the last visible bar. That is also the last bar of
  // the series, 299, so the Right that follows has nowhere to go but still counts as used.
  EXPECT_TRUE(chart->OnKeyDown(VK_INSERT, 1, 0, nullptr));
  EXPECT_EQ(chart->m_nCursor, chart->LastVisibleBar());
  EXPECT_TRUE(chart->OnKeyDown(VK_RIGHT, 1, 0, nullptr));
  EXPECT_EQ(chart->m_nCursor, 299) << "Right on the last bar keeps the cursor there";
  chart->SetCursor(0, nullptr, -1);
  EXPECT_FALSE(chart->OnKeyDown(VK_LEFT, 1, 0, nullptr)) << "the page asks for older bars";
  EXPECT_TRUE(chart->OnKeyDown(VK_ESCAPE, 1, 0, nullptr));
  EXPECT_EQ(chart->m_nCursor, -1);
  // Escape is used up only while there is a cursor to remove. The second press finds none and is
  // left for others.
  EXPECT_FALSE(chart->OnKeyDown(VK_ESCAPE, 1, 0, nullptr));
}

// The time axis writes a label at a new day (intraday), a new month (days) or a new year (weeks).
TEST_F(ChartMarket, TheTimeAxisLabelsANewDayMonthOrYear) {
  // Turns a date written as a number and an hour into a bar time, going through the local
  // calendar, so that the day and month limits do not depend on the machine's time zone.
  auto at = [](int date, int hour) { return static_cast<int32_t>(IntDateToCTime(date).GetTime()) + hour * 3600; };
  struct Case {
    int period;
    std::vector<int32_t> times;
    std::vector<int> labels;
  } cases[] = {
      {PERIOD_MIN60, {at(20260310, 10), at(20260310, 14), at(20260311, 10), at(20260311, 14), at(20260410, 10)}, {2, 4}},
      {PERIOD_DAY, {at(20260330, 0), at(20260331, 0), at(20260401, 0), at(20260402, 0), at(20260504, 0)}, {2, 4}},
      {PERIOD_WEEK, {at(20251222, 0), at(20251229, 0), at(20260105, 0), at(20260112, 0)}, {2}},
  };
  for (const Case& c : cases) {
    auto chart = FuturesChart(c.period);
    std::vector<ST_KLine> bars;
    for (int32_t t : c.times) bars.push_back({t, 10, 12, 9, 11, 1, 1});
    chart->AddBars(bars.data(), static_cast<int>(bars.size()), nullptr);
    std::vector<int> labels;
    // Each call looks beyond the bar it is given, and a negative result ends the search. Starting
    // at 0, bar 0 itself is not reported. In the daily case bar 4, 4 May, is labelled because it
    // is the first bar of its month, though not the month's first day.
    for (int b = chart->NextAxisLabel(0, 1000); b >= 0; b = chart->NextAxisLabel(b, 1000)) labels.push_back(b);
    EXPECT_EQ(labels, c.labels) << c.period;
  }
}

// A lone daily bar is enough: its text is built from the bar's own date, with a two-digit year and
// the weekday after a comma.
TEST_F(ChartMarket, TheCursorTimeOfADayBarOnASundayEndsWithItsWeekday) {
  auto chart = FuturesChart(PERIOD_DAY);
  const ST_KLine bar{static_cast<int32_t>(IntDateToCTime(20260315).GetTime()), 1, 2, 1, 2, 1, 0};
  chart->AddBars(&bar, 1, nullptr);
  char text[32];
  chart->FormatCursorTime(0, text, sizeof text);
  EXPECT_STREQ(text, "26/03/15,天");
}

// ---- the pages ----

std::vector<std::vector<BYTE>> g_sent;
// The hooks below capture nothing, so the requests they record and the running sequence live
// outside the fixture. SetUp clears both, and each test starts counting from zero.
int16_t g_seq = 0;

// Adds a real page window to the market data. Outgoing requests are caught by hooks and recorded
// instead of sent, and a test plays the server by passing replies back as window messages.
class KLinePage : public ChartMarket {
 protected:
  void SetUp() override {
    ChartMarket::SetUp();
    app_ = std::make_unique<CWinApp>("test");
    g_sent.clear();
    g_seq = 0;
    saved_ = g_chartPageHooks;
    // Copies the request, since its buffer belongs to the caller, and returns the full length as
    // if everything had been sent.
    g_chartPageHooks.sendViewRequest = [](void* r, int32_t n, CWnd*) {
      g_sent.emplace_back(static_cast<BYTE*>(r), static_cast<BYTE*>(r) + n);
      return n;
    };
    // Gives the next even number above the current one: 0 leads to 2, then 4, and from an odd 3 it
    // goes to 4 as well.
    g_chartPageHooks.nextEvenSequence = [] { return g_seq = static_cast<int16_t>((g_seq + 2) & ~1); };
    g_nKPeriod = PERIOD_DAY;
  }
  // The order matters. The window goes first and its remaining messages are handled while the
  // hooks and the application still exist; the market data, which the chart reads, is taken away
  // last.
  void TearDown() override {
    if (page_ != nullptr) page_->DestroyWindow();
    PumpMessages();
    g_chartPageHooks = saved_;
    app_.reset();
    ChartMarket::TearDown();
  }
  CTechAnalisysPageView* Open(CRuntimeClass* c, const ST_ContractKey& key) {
    return Open(static_cast<CTechAnalisysPageView*>(c->CreateObject()), key);
  }
  // Brings a page up in the order it needs: the contract is set before the window is created, and
  // the data is requested after the first update. The messages are then pumped, so the opening
  // requests are in g_sent on return.
  CTechAnalisysPageView* Open(CTechAnalisysPageView* page, const ST_ContractKey& key) {
    page_ = page;
    ST_PageDesc desc = FreshPageDesc();
    desc.key = key;
    page_->SetPageDesc(&desc);
    EXPECT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 600), nullptr, 0));
    page_->OnInitialUpdate();
    page_->RequestData();
    PumpMessages();
    return page_;
  }
  // Answers the page's current request with n daily bars that end one day before the earliest bar
  // held by earlier answers. With none held they end yesterday, so today's bar is still to come. A
  // tag of -1 stands for the request's own sequence; another value imitates a reply to some other
  // request.
  void Answer(int n, uint16_t flags = 0, int16_t tag = -1) {
    const ST_ChartReq& r = page_->m_req;
    const int32_t today = static_cast<int32_t>(GetDayStart(CurrentTime()));
    std::vector<ST_KLine> bars = Bars(n, today - (n + page_->m_pChart->m_nBarCount) * 86400, 86400);
    // Stock bars carry their date as a number such as 20260315 instead of a time in seconds, so
    // the times are converted after the series is built.
    if (!IsQhMarket(page_->m_key.market)) {
      for (ST_KLine& b : bars) b.time = CTimeToIntDate(CTime(b.time), false);
    }
    // The reply repeats the request's type except for its lowest four bits, which carry the
    // reply's flags.
    const auto bytes = Reply(static_cast<uint16_t>((r.type & 0xFFF0) | flags), tag >= 0 ? tag : r.seq, n, bars, flags & BAR_REPLY_TAIL);
    const ST_CommEvent e = Event(bytes);
    // SendMessage returns after the page has handled the event, so the event and the bytes it
    // points to may live on this stack.
    page_->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
  }
  int Sent(uint16_t typeMask, uint16_t type) const {
    int n = 0;
    for (const auto& s : g_sent) n += (LoadLE<uint16_t>(s.data()) & typeMask) == type;
    return n;
  }

  std::unique_ptr<CWinApp> app_;
  CTechAnalisysPageView* page_ = nullptr;
  ST_ChartPageHooks saved_;
};

TEST_F(KLinePage, AStockDayChartSendsTheInformationIndexFirstThenItsBarRequestByteForByte) {
  Open(RUNTIME_CLASS(CTechAnalisysPageView), stock_);
  ASSERT_EQ(g_sent.size(), 2u);
  ASSERT_EQ(g_sent[0].size(), 26u);
  EXPECT_EQ(LoadLE<uint16_t>(g_sent[0].data()), INFO_INDEX_REQ);
  EXPECT_EQ(LoadLE<int16_t>(g_sent[0].data() + 8), INFO_INDEX_TAG);
  // The market byte and the six code characters are compared in one go. The literal is split
  // because the 6 would otherwise be read as part of the hex escape.
  EXPECT_EQ(std::memcmp(g_sent[0].data() + 12, "\x11" "600000", 7), 0);
  const std::vector<BYTE>& r = g_sent[1];
  ASSERT_EQ(r.size(), 21u);
  EXPECT_EQ(LoadLE<uint16_t>(r.data()), 0x0993);
  EXPECT_EQ(LoadLE<int16_t>(r.data() + 8), 2);
  // A bar request writes its count as a negative number, so it is turned round before it is
  // compared with the limit.
  const int asked = -LoadLE<int16_t>(r.data() + 10);
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, CHART_MAX_ASK);
  EXPECT_EQ(std::memcmp(r.data() + 12, "\x11" "600000", 7), 0);
  EXPECT_EQ(LoadLE<int16_t>(r.data() + 19), 0);

  // A full reply; Left at the first bar asks for the same count with the plain type and the next
  // even sequence, once, however often Left is pressed before the answer.
  Answer(asked, BAR_REPLY_TAIL);
  ASSERT_EQ(page_->m_pChart->m_nBarCount, asked);
  // With the cursor on bar 0 the chart leaves Left to the page. The first press sends a request,
  // and the second finds it still unanswered and sends nothing.
  page_->m_pChart->SetCursor(0, page_, -1);
  page_->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  page_->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_EQ(g_sent.size(), 3u);
  EXPECT_EQ(LoadLE<uint16_t>(g_sent[2].data()), 0x0990);
  EXPECT_EQ(LoadLE<int16_t>(g_sent[2].data() + 8), 4);
  EXPECT_EQ(-LoadLE<int16_t>(g_sent[2].data() + 10), asked);
  // A short answer: the server had no more, and Left asks nothing.
  Answer(asked / 2);
  page_->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(g_sent.size(), 3u);
}

// The futures type is the stock's 0x0993 with the top bit set. The market stands at byte 12 as
// before, but a four-byte number and a single byte follow where the stock request has its code
// characters.
TEST_F(KLinePage, AFuturesChartSendsTheFuturesKeyAndNoInformationIndex) {
  Open(RUNTIME_CLASS(CQhTechAnalisysPageView), futures_);
  ASSERT_EQ(g_sent.size(), 1u);
  const std::vector<BYTE>& r = g_sent[0];
  EXPECT_EQ(LoadLE<uint16_t>(r.data()), 0x8993);
  EXPECT_EQ(r[12], MKT_SHFE);
  EXPECT_EQ(LoadLE<int32_t>(r.data() + 13), 0);
  EXPECT_EQ(r[17], 0);
}

TEST_F(KLinePage, ALateReplyOfTheOldPeriodIsDroppedAndF8WalksThePeriods) {
  Open(RUNTIME_CLASS(CQhTechAnalisysPageView), futures_);
  // The sequence of the day request is kept because F8 replaces m_req with the request for the new
  // period.
  const int16_t dayTag = page_->m_req.seq;
  page_->SendMessage(WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(page_->m_pChart->m_nPeriod, PERIOD_WEEK);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(LoadLE<uint16_t>(g_sent[1].data()), 0x89A1) << "the period-change variant";
  // Answer takes the type from the new week request and only the tag from the old one, so it is
  // the tag alone that gets this reply dropped.
  Answer(30, 0, dayTag);
  EXPECT_EQ(page_->m_pChart->m_nBarCount, 0) << "the day reply came late";
  Answer(30);
  EXPECT_EQ(page_->m_pChart->m_nBarCount, 30);
  page_->SendMessage(WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(page_->m_pChart->m_nPeriod, PERIOD_MONTH);
  page_->SendMessage(WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(page_->m_pChart->m_nPeriod, PERIOD_MIN1);
}

// The first request is answered in full, so the page holds just what its opening width called for.
// Up makes bars wider and shows fewer; the two Downs go past the starting width, and the bars then
// missing are asked for in a single request.
TEST_F(KLinePage, UpAndDownZoomAndAskForTheBarsTheWiderWindowNeeds) {
  Open(RUNTIME_CLASS(CQhTechAnalisysPageView), futures_);
  Answer(-page_->m_req.count, BAR_REPLY_TAIL);
  const float width = page_->m_pChart->m_fBarWidth;
  const size_t sent = g_sent.size();
  page_->SendMessage(WM_KEYDOWN, VK_UP, 0);
  EXPECT_GT(page_->m_pChart->m_fBarWidth, width);
  EXPECT_EQ(g_sent.size(), sent) << "a narrower window needs nothing";
  page_->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  page_->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_LT(page_->m_pChart->m_fBarWidth, width);
  EXPECT_EQ(g_sent.size(), sent + 1) << "a wider window asks once until its answer";
}

// A week chart with a local day file shows the file's days folded into weeks, asks the server only
// for the days the file lacks, as day bars, and takes them into the day history.
TEST_F(KLinePage, AWeekChartWithALocalDayFileAsksOnlyForTheMissingDays) {
  TempDir dir{"kline_local_"};
  // The data folder and the local history switch are global, so both are saved here and put back
  // at the end. They must be set before the path is made and the page opened, as both depend on
  // them.
  const CString savedDir = g_strQhDataDir;
  const uint8_t savedLocal = g_bLocalHis;
  g_strQhDataDir = (dir.Path().string() + "/").c_str();
  g_bLocalHis = LOCAL_HIS_QH;
  CString path;
  MakeHistFilePath(path, futures_, PERIOD_DAY, 0, CHART_FLAGS_OPEN_INTEREST);
  std::filesystem::create_directories(std::filesystem::path(static_cast<const char*>(path)).parent_path());
  // The file ends 30 days ago, which leaves a gap for the server to fill. It holds 200 days in a
  // row, the first 199 days before the last.
  const int32_t lastDay = static_cast<int32_t>(GetDayStart(CurrentTime())) - 30 * 86400;
  const std::vector<ST_KLine> days = Bars(200, lastDay - 199 * 86400, 86400);
  // The file is the bars one after another, without a header. The stream is a temporary that
  // closes at the end of this statement, so the file is complete when the page opens.
  std::ofstream(static_cast<const char*>(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(days.data()), static_cast<std::streamsize>(days.size() * sizeof(ST_KLine)));

  g_nKPeriod = PERIOD_WEEK;
  Open(RUNTIME_CLASS(CQhTechAnalisysPageView), futures_);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(LoadLE<uint16_t>(g_sent[0].data()), 0x8993) << "a day request";
  const int asked = -LoadLE<int16_t>(g_sent[0].data() + 10);
  // The gap is 30 days and some hours. Times five over the seconds of a week that gives 21 or 22,
  // depending on the time of day, so 31 or 32 bars are asked for.
  EXPECT_EQ(asked, (int64_t{CurrentTime()} - lastDay) * 5 / 604800 + 10) << "five trading days a week, and ten";
  // 200 days are about 28.6 weeks. How many weeks they touch depends on the weekday the series
  // starts on, hence a range and not one number.
  const int weeks = page_->m_pChart->m_nBarCount;
  EXPECT_GE(weeks, 28);
  EXPECT_LE(weeks, 30);

  // The server's days after the file's: weeks are added, nothing more is asked.
  std::vector<ST_KLine> fresh = Bars(asked, lastDay + 86400, 86400);
  const auto bytes = Reply(0x8993, page_->m_req.seq, asked, fresh, true);
  const ST_CommEvent e = Event(bytes);
  page_->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
  EXPECT_GT(page_->m_pChart->m_nBarCount, weeks);
  // The server's days start the day after the file's last, so nothing overlaps and the counts
  // simply add up.
  EXPECT_EQ(page_->m_pChart->m_longHis.Count(), 200 + asked);
  EXPECT_EQ(page_->m_nReqState, REQ_STATE_DONE);
  page_->m_pChart->SetCursor(0, page_, -1);
  page_->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(g_sent.size(), 1u) << "the day file holds the older days";

  // The page is closed while the temporary folder and the settings still stand. Clearing page_
  // keeps TearDown from destroying the window a second time.
  page_->DestroyWindow();
  page_ = nullptr;
  PumpMessages();
  g_strQhDataDir = savedDir;
  g_bLocalHis = savedLocal;
}

}  // namespace

namespace {

// A futures chart page that keeps what its paints showed on a picture of its own, piece by piece
// as the window paints them.
class PaintedKLinePage : public CQhTechAnalisysPageView {
 public:
  // The bitmap is made to match the DC and then selected into it, so the DC has to exist first.
  // Its size is that of the window Open creates, so window and picture share their coordinates.
  PaintedKLinePage() {
    screen_.CreateCompatibleDC(nullptr);
    picture_.CreateCompatibleBitmap(&screen_, 1000, 600);
    screen_.SelectObject(&picture_);
  }
  // The clip box is the part of the window being painted now. It is recorded and painted into the
  // picture before the window's own paint, so the picture gathers the same pieces in the same
  // order.
  void OnDraw(CDC* pDC) override {
    CRect clip;
    pDC->GetClipBox(&clip);
    pieces_.push_back(clip);
    Paint(&screen_, clip);
    CQhTechAnalisysPageView::OnDraw(pDC);
  }
  // Pixels outside the clip keep what earlier paints left there, and so a piece that should have
  // been repainted but was not shows up as a difference.
  void Paint(CDC* dc, const CRect& clip) {
    // Clipping can only shrink an area further. Without saving and restoring it, the first small
    // piece would limit all later paints.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&clip);
    dc->FillSolidRect(&clip, RGB(0, 0, 0));
    DrawPanes(dc, &clip);
    dc->RestoreDC(saved);
  }

  CDC screen_;
  CBitmap picture_;
  std::vector<CRect> pieces_;
};

}  // namespace

// A push that moves the last bar within the scales paints its column and the titles alone, and
// the window then shows what a full paint of the chart shows.
TEST_F(KLinePage, APushWithinTheScalesRepaintsOnlyTheLastBarAndShowsWhatAFullPaintShows) {
  // The terminal's scheme always names the fonts and colours; each pane selects its own.
  g_sysControl.m_colors.RemoveAll();
  const std::pair<uint32_t, COLORREF> colours[] = {
      {1, RGB(0, 0, 0)}, {4, RGB(200, 0, 0)}, {21, RGB(255, 255, 0)}, {37, RGB(110, 0, 0)}, {49, RGB(255, 255, 255)},
      {50, RGB(255, 255, 0)}, {55, RGB(255, 60, 60)}, {56, RGB(0, 220, 220)}, {66, RGB(255, 160, 0)},
      {80, RGB(190, 190, 190)}, {96, RGB(90, 0, 0)}};
  for (const auto& [key, colour] : colours) g_sysControl.SetColor(key, colour, TRUE);
  for (uint32_t key : {20u, 21u, 22u}) g_sysControl.SetFont(key, CSysControl::NewFont("宋体", 12, 0, 0));
  auto* page = new PaintedKLinePage;
  Open(page, futures_);
  Answer(150, BAR_REPLY_TAIL);
  ASSERT_EQ(page->m_pChart->m_nBarCount, 150);
  const int32_t today = static_cast<int32_t>(GetDayStart(CurrentTime()));
  // Writes a quote for ten o'clock today and has the page refresh and paint at once: SendMessage
  // and UpdateWindow both return with their work done. The stamp must differ between pushes, as an
  // unchanged one changes nothing.
  auto push = [&](int16_t stamp, int32_t last) {
    qhQuote_.stamp = stamp;
    qhQuote_.SetWord(1, today + 36000);
    qhQuote_.SetWord(5, 3510);
    qhQuote_.SetWord(6, 3525);
    qhQuote_.SetWord(7, 3505);
    qhQuote_.SetWord(8, last);
    qhQuote_.SetWord(9, 50);
    page->SendMessage(UM_REFRESH_PANES, 0, 0);
    page->UpdateWindow();
  };
  // The answered bars end yesterday, so the first push opens today's bar. That moves the layout
  // and may repaint a lot, so it is kept apart from the push under test.
  push(1, 3515);
  ASSERT_EQ(page->m_pChart->m_nBarCount, 151) << "today's bar opened";
  // Forgets the pieces painted up to here, so that the size checks below concern the second push
  // alone.
  page->pieces_.clear();
  // 3520 lies between the quote's 3505 and 3525, which stay as they were. The scales therefore
  // hold, and the small repaint is enough.
  push(2, 3520);
  ASSERT_EQ(page->m_pChart->m_nBarCount, 151);
  ASSERT_EQ(page->m_pChart->m_pBars[150].close, 3520);
  ASSERT_FALSE(page->pieces_.empty()) << "the push was painted";
  for (const CRect& piece : page->pieces_) EXPECT_LT(piece.Width() * piece.Height(), 1000 * 600 / 4) << "painted in pieces";
  // The last bar stands at the right end of the pane, so an invalid area that starts right of the
  // middle bar cannot be the whole pane.
  for (const CTechGraph* pane : page->m_pChart->m_panes) {
    const int middle = pane->GetBarX(pane->m_nFirstBar + pane->VisibleBars() / 2);
    EXPECT_GT(pane->m_rcInvalid.left, middle) << "the last bar's column, not the pane";
  }

  CDC partial;
  CBitmap picture;
  ASSERT_TRUE(partial.CreateCompatibleDC(nullptr));
  ASSERT_TRUE(picture.CreateCompatibleBitmap(&partial, 1000, 600));
  partial.SelectObject(&picture);
  // The picture built from pieces is set aside first, because the full repaint that follows goes
  // over the same picture.
  partial.BitBlt(0, 0, 1000, 600, &page->screen_, 0, 0, SRCCOPY);
  page->Invalidate(FALSE);
  page->UpdateWindow();
  int differing = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1000; ++x) differing += page->screen_.GetPixel(x, y) != partial.GetPixel(x, y);
  EXPECT_EQ(differing, 0);
  // The colour table is global, so this test's scheme is removed again.
  g_sysControl.m_colors.RemoveAll();
}

// The texts drawn on the time axis, left to right.
std::vector<CRect> AxisLabels(CTechTu& chart) {
  // Draws the chart into a recording DC and picks the texts that start at or below the top of the
  // time axis. They are sorted by their left edge, so neighbours in the result are neighbours on
  // the axis and the callers can compare them pairwise.
  CRecordingDC dc;
  chart.Draw(&dc, nullptr);
  std::vector<CRect> boxes;
  for (const DrawRecord& r : dc.Find(DrawOp::kText))
    if (r.rect.top >= chart.m_rcTimeAxis.top) boxes.push_back(r.rect);
  std::sort(boxes.begin(), boxes.end(), [](const CRect& a, const CRect& b) { return a.left < b.left; });
  return boxes;
}

// A date label is never cut by the axis's ends, never runs into the label before it and never lies
// under the cursor's time box; a month that starts on the last bar keeps its label whole.
TEST_F(ChartMarket, TimeAxisLabelsLieWholeInsideTheAxisApartAndOffTheCursorBox) {
  const struct {
    int width;
    int bars;  // 17, 108 and 169 bars from the first day end on the first of a month
  } cases[] = {{900, 169}, {900, 108}, {300, 169}, {300, 17}, {160, 108}};
  for (const auto& c : cases) {
    auto chart = FuturesChart(PERIOD_DAY);
    const CRect r(0, 0, c.width, 400);
    chart->MoveTo(&r, nullptr);
    const auto bars = Bars(c.bars, kDay0, 86400);
    chart->AddBars(bars.data(), c.bars, nullptr);
    const CRect axis = chart->m_rcTimeAxis;
    for (bool cursor : {false, true}) {
      // The cursor goes on the first visible bar, which puts its time box at the left end of the
      // axis, where both the end and the first labels compete for room. The same chart is drawn
      // without a cursor first.
      if (cursor) chart->SetCursor(chart->FirstVisibleBar(), nullptr, -1);
      const std::vector<CRect> labels = AxisLabels(*chart);
      ASSERT_FALSE(labels.empty()) << c.width << " x " << c.bars;
      for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_GE(labels[i].left, axis.left) << c.width << " x " << c.bars << " label " << i;
        EXPECT_LE(labels[i].right, axis.right) << c.width << " x " << c.bars << " label " << i;
        // The comparison is strict, so two labels may not even share an edge.
        if (i > 0) {
          EXPECT_GT(labels[i].left, labels[i - 1].right) << c.width << " x " << c.bars << " label " << i;
        }
        CRect covered;
        if (cursor) {
          EXPECT_FALSE(covered.IntersectRect(&labels[i], &chart->m_pTimeLabel->m_position))
              << c.width << " x " << c.bars << " label " << i << " under the cursor's box";
        }
      }
    }
  }
}

// Labels found for the shown bars are found again when older bars are merged in front and the shown
// bars move up by as many: the axis is labelled as on a chart given all of them at once.
TEST_F(ChartMarket, TimeAxisLabelsFollowTheBarsMergedInFront) {
  // The second chart starts with bars 120 to 299 and later receives all 300. The 180 it already
  // holds are recognised by their times, so the count ends at 300 and the shown bars move up by
  // 120.
  const std::vector<ST_KLine> all = Bars(300, kDay0, 86400);
  const auto chartOf = [this](const ST_KLine* bars, int count) {
    auto chart = FuturesChart(PERIOD_DAY);
    const CRect r(0, 0, 900, 400);
    chart->MoveTo(&r, nullptr);
    chart->AddBars(bars, count, nullptr);
    return chart;
  };
  auto whole = chartOf(all.data(), 300);
  const std::vector<CRect> expected = AxisLabels(*whole);
  ASSERT_FALSE(expected.empty());
  auto chart = chartOf(all.data() + 120, 180);
  // This draw is needed for more than its result: it makes the chart find its labels for the 180
  // bars, so that there are old positions to be replaced once the older bars arrive.
  ASSERT_FALSE(AxisLabels(*chart).empty());
  chart->AddBars(all.data(), 300, nullptr);
  ASSERT_EQ(chart->m_nBarCount, 300);
  ASSERT_EQ(chart->FirstVisibleBar(), whole->FirstVisibleBar());
  EXPECT_EQ(AxisLabels(*chart), expected);
}

// A value that rounds to zero is labelled without a minus sign.
TEST(AxisText, ANegativeZeroIsWrittenAsZero) {
  // A divisor of 0 leaves the value as it is. -1 over 1000 is -0.001, which two decimals round to
  // zero, so the minus goes; -0.01 still shows a digit and keeps it. With signs switched on, a
  // rounded zero is written with a plus.
  const struct {
    double value;
    int divisor;
    int decimals;
    bool isSigned;
    const char* text;
  } cases[] = {{-0.001, 0, 2, false, "0.00"}, {-0.4, 1, 0, false, "0"},  {-1, 1000, 2, false, "0.00"},
               {-0.001, 0, 2, true, "+0.00"}, {-0.01, 0, 2, false, "-0.01"}, {-0.004, 0, 2, true, "+0.00"},
               {0, 0, 2, false, "0.00"},      {-12.5, 0, 1, false, "-12.5"}};
  for (const auto& c : cases) {
    char format[16], text[32];
    AxisFormat(format, sizeof format, c.decimals, c.isSigned);
    AxisText(text, sizeof text, format, c.value, c.divisor);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

// Enter on a stock day bar asks for that day's trend: 26 bytes, type 0x0F00, the next request tag,
// count 2, the stock's key at 12 and the bar's date at 19; the view keeps its bar request's tag. A
// double click needs a bar after the first; 历史小分时图 asks for the cursor's bar; a futures chart
// asks nothing.
TEST_F(KLinePage, EnterOnAStockBarAsksForThatDaysTrendByteForByte) {
  // Replaces the tag source before the page opens. The tags share g_seq with the bar requests, so
  // the test can name the expected tag; TearDown puts the saved hooks back.
  g_chartPageHooks.nextRequestTag = [] { return ++g_seq; };
  Open(RUNTIME_CLASS(CTechAnalisysPageView), stock_);
  Answer(30, BAR_REPLY_TAIL);
  CTechTu* chart = page_->m_pChart;
  ASSERT_EQ(chart->m_nBarCount, 30);
  const int16_t barTag = page_->m_nReqTag;
  const size_t before = g_sent.size();
  chart->SetCursor(5, page_, -1);
  page_->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_EQ(g_sent.size(), before + 1);
  // This reference points into g_sent, which may move its elements when another request is added,
  // so it is not to be used after the next send.
  const std::vector<BYTE>& r = g_sent.back();
  ASSERT_EQ(r.size(), 26u);
  EXPECT_EQ(LoadLE<uint16_t>(r.data()), 0x0F00);
  EXPECT_EQ(LoadLE<int16_t>(r.data() + 8), g_seq);
  EXPECT_EQ(LoadLE<int16_t>(r.data() + 10), 2);
  EXPECT_EQ(std::memcmp(r.data() + 12, "\x11" "600000", 7), 0);
  EXPECT_EQ(LoadLE<int32_t>(r.data() + 19), chart->BarDateCode(5));
  // The fields end at byte 23: twelve of header, seven of key and four of date. The last three
  // bytes are sent as zeros.
  EXPECT_EQ(std::memcmp(r.data() + 23, "\0\0\0", 3), 0);
  // The trend request takes a tag of its own. Were the view's tag replaced, replies to its bar
  // request would no longer match.
  EXPECT_EQ(page_->m_nReqTag, barTag);

  chart->SetCursor(0, page_, -1);
  chart->OnDoubleClick(1, page_);
  EXPECT_EQ(g_sent.size(), before + 1) << "a double click on the first bar";
  chart->SetCursor(2, page_, -1);
  chart->OnDoubleClick(1, page_);
  ASSERT_EQ(g_sent.size(), before + 2);
  EXPECT_EQ(LoadLE<int32_t>(g_sent.back().data() + 19), chart->BarDateCode(2));
  chart->SetCursor(7, page_, -1);
  chart->OnChartCommand(33097, page_);
  ASSERT_EQ(g_sent.size(), before + 3);
  EXPECT_EQ(LoadLE<int32_t>(g_sent.back().data() + 19), chart->BarDateCode(7));
}

// Both ways in are tried, the direct call, which reports false, and the menu command, and neither
// may leave a request behind.
TEST_F(KLinePage, AFuturesChartAsksForNoDaysTrend) {
  g_chartPageHooks.nextRequestTag = [] { return ++g_seq; };
  Open(RUNTIME_CLASS(CQhTechAnalisysPageView), futures_);
  Answer(30, BAR_REPLY_TAIL);
  const size_t before = g_sent.size();
  page_->m_pChart->SetCursor(5, page_, -1);
  EXPECT_FALSE(page_->m_pChart->SendDayTrendRequest(5, page_));
  page_->m_pChart->OnChartCommand(33097, page_);
  EXPECT_EQ(g_sent.size(), before);
}

// Both legs are the same contract, so nothing but the sequence can tell their replies apart.
TEST_F(ChartMarket, AComparisonChartTakesEachLegBySequenceAndBuildsOnceBothAnswered) {
  ST_MultiContracts block{};
  block.head.keyA = futures_;
  block.head.keyB = futures_;
  block.head.ratio = 1;
  block.head.period = PERIOD_MIN5;
  const ST_ContractKey legs[2] = {futures_, futures_};
  CQhTechCompTu chart(nullptr, &block, legs);
  const CRect r(0, 0, 900, 600);
  chart.MoveTo(&r, nullptr);
  chart.m_legs[0].seq = 2;
  chart.m_legs[1].seq = 3;
  // Sets the asked count of the leg with this tag to the one the reply claims, so that a refused
  // reply is refused for the flaw in its case and not for a count nobody asked for.
  auto deliver = [&](int16_t tag, int n, const std::vector<ST_KLine>& bars) {
    for (ST_CompLeg& leg : chart.m_legs)
      if (leg.seq == tag) leg.reqCount = -n;
    const auto bytes = Reply(0x8948, tag, n, bars);
    const ST_CommEvent e = Event(bytes);
    chart.OnCommData(&e, nullptr);
  };
  // A starts one step earlier than B, so a[1] and b[0] share the time kDay0 and a[0] stands alone.
  const std::vector<ST_KLine> a = Bars(31, kDay0 - 300), b = Bars(30, kDay0);
  struct Case {
    const char* what;
    int16_t tag;
    int n;
    size_t legA, legB;
  } cases[] = {
      {"a sequence of neither leg", 5, 31, 0, 0},
      {"a count past the bytes", 2, 40, 0, 0},
      {"a negative count", 2, -1, 0, 0},
  };
  for (const Case& c : cases) {
    deliver(c.tag, c.n, a);
    EXPECT_EQ(chart.m_legs[0].bars.size(), c.legA) << c.what;
    EXPECT_EQ(chart.m_legs[1].bars.size(), c.legB) << c.what;
  }
  // Leg B is marked as still owing 30 bars, so the arrival of A's bars alone must not build the
  // chart.
  chart.m_legs[1].reqCount = -30;
  deliver(2, 31, a);
  EXPECT_EQ(chart.m_legs[0].bars.size(), 31u);
  EXPECT_EQ(chart.m_nBarCount, 0) << "leg B is still asked for";
  deliver(3, 30, b);
  // Bars are paired by time: 30 pairs come out of 31 and 30 bars, and A's extra one is counted as
  // unused until a partner may arrive.
  ASSERT_EQ(chart.m_nBarCount, 30) << "A's first bar has no partner";
  EXPECT_EQ(chart.m_legs[0].Unused(), 1);
  EXPECT_EQ(chart.m_pBars[0].time, b[0].time);
  EXPECT_EQ(chart.m_pLegBars[0][0].time, a[1].time);

  // Older bars of B with a step back in time: only those before it are taken, and they are older
  // than A's unused bar, which pairs with none of them.
  std::vector<ST_KLine> older = Bars(3, kDay0 - 3 * 300);
  // The times are now kDay0 less 900, 600 and 1000, so the third steps back and is dropped. Its
  // old time, kDay0 - 300, would have matched A's unused bar and made a 31st pair.
  older[2].time = older[0].time - 100;
  deliver(3, 3, older);
  EXPECT_EQ(chart.m_legs[1].bars.size(), 32u);
  EXPECT_EQ(chart.m_nBarCount, 30);
  EXPECT_EQ(chart.m_legs[1].Unused(), 2);
}

// The 0x80 entries that a plain K-line chart passes over are honoured here: 0x80 means the second
// axis of pane 0. The entry therefore adds no pane, and the chart has two panes from three
// entries.
TEST_F(ChartMarket, AComparisonLayoutBringsBackAPanesSecondAxis) {
  ST_MultiContracts block{};
  block.head.keyA = futures_;
  block.head.keyB = futures_;
  block.head.period = PERIOD_DAY;
  ST_ChartLayout layout{};
  layout.paneCount = 2;
  layout.heights[0] = 0.6f;
  layout.heights[1] = 0.4f;
  const struct { const char* name; uint8_t pane; } entries[] = {{"MA", 0}, {"VOL", 0x80}, {"MACD", 1}};
  for (size_t i = 0; i < std::size(entries); ++i) {
    std::strncpy(layout.entries[i].name, entries[i].name, kLayoutNameSize);
    layout.entries[i].pane = entries[i].pane;
  }
  // The layout travels inside the contract block as raw bytes and has to be there before the
  // constructor runs, which builds the panes from it.
  std::memcpy(block.chartLayout, &layout, sizeof layout);
  const ST_ContractKey legs[2] = {futures_, futures_};
  CQhTechCompTu chart(nullptr, &block, legs);
  ASSERT_EQ(chart.m_panes.size(), 2u);
  ASSERT_NE(chart.m_panes[0]->m_pSecondAxis, nullptr);
  EXPECT_STREQ(chart.m_panes[0]->m_pSecondAxis->m_szName, "VOL");
  EXPECT_EQ(chart.m_panes[1]->m_pSecondAxis, nullptr);
}
