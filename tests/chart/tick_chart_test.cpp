// The tick chart and its page: replies checked and put in front, ticks made from live quotes, the
// tick axis, and the tick request byte for byte.
#include "chart/tick_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chart/bar_calendar.h"
#include "chart/tech_graph.h"
#include "chart/tech_obj_factory.h"
#include "chart/tick_page_view.h"
#include "pages/cursor_info_table.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_session.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/recording_dc.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wm.h"
#include "stand_in_indicators.h"

namespace {

// The makers ignore the BYTE argument and return a new CloseAverage that differs just in name and
// period, so a chart can build its panes without its own TICK, VOLTICK or MACD calculation.
CTechAnalysisObj* MakeTickLine(BYTE) { return new CloseAverage("TICK", 1); }
CTechAnalysisObj* MakeVolTick(BYTE) { return new CloseAverage("VOLTICK", 1); }
CTechAnalysisObj* MakeMacd(BYTE) { return new CloseAverage("MACD", 12); }
// SetUp passes the length of this table as a literal 3, so a row added or removed here needs that
// number changed too.
const ST_TechObjMaker kMakers[] = {{"TICK", 1, MakeTickLine}, {"VOLTICK", 2, MakeVolTick}, {"MACD", 3, MakeMacd}};

// Base time in seconds. Cases write times as offsets from it, which keeps the order of the ticks
// readable.
constexpr int32_t kT0 = 1700000000;

// The day volume comes before the price in the argument list. Fields not set here stay zero, and
// '-' is neither of the 'B' and 'S' marks that live quotes give.
ST_TickRec Tick(int32_t time, int32_t dayVolume, int32_t last = 3500, int32_t volume = 1) {
  ST_TickRec t{};
  t.time = time;
  t.dayVolume = dayVolume;
  t.last = last;
  t.volume = volume;
  t.direction = '-';
  return t;
}

// Builds a reply as head, records and an optional tail. The count n is written apart from
// ticks.size() so that a case can claim more records than it sends, or a negative number. A tail
// of at least 4 bytes starts with the word 4321; a shorter one, such as 2, is left as zero bytes,
// too short to hold the word.
std::vector<BYTE> Reply(uint16_t type, int16_t tag, int n, const std::vector<ST_TickRec>& ticks, int extra = 0) {
  const size_t bytes = ticks.size() * sizeof(ST_TickRec);
  std::vector<BYTE> out(sizeof(ST_ReqHead) + bytes + static_cast<size_t>(extra));
  StoreLE<uint16_t>(out.data(), type);
  StoreLE<int16_t>(out.data() + 8, tag);
  StoreLE<int16_t>(out.data() + 10, static_cast<int16_t>(n));
  // An empty vector may give a null data(), which memcpy must not receive even for a length of
  // zero.
  if (bytes > 0) std::memcpy(out.data() + sizeof(ST_ReqHead), ticks.data(), bytes);
  if (extra >= 4) StoreLE<int32_t>(out.data() + sizeof(ST_ReqHead) + bytes, 4321);
  return out;
}

// The event only points into the vector, so the bytes must outlive it. That is why callers keep
// the reply in a named variable and do not pass a temporary.
ST_CommEvent Event(const std::vector<BYTE>& bytes) {
  ST_CommEvent e{};
  e.nKind = COMM_DATA;
  e.nState = COMM_STATE_COMPLETE;
  e.nTotal = static_cast<int32_t>(bytes.size());
  e.pData = bytes.data();
  return e;
}

class TickMarket : public ::testing::Test {
 protected:
  // Points the global code and quote tables at members of this object, with one futures and one
  // stock entry. This has to be done before a chart is made for either key.
  void SetUp() override {
    InstallTechObjMakers(kMakers, 3);
    qhCode_ = {};
    qhCode_.market = MKT_SHFE;
    std::memcpy(qhCode_.code, "CU2609", 6);
    qhCode_.attr = 1;
    qhContract_ = {};
    qhContract_.varietyFlags = CHART_FLAGS_OPEN_INTEREST;
    qhQuote_ = {};
    g_pQhCodes = &qhCode_;
    g_nQhCodes = 1;
    g_pQhContracts = &qhContract_;
    g_pQhHq = &qhQuote_;
    zqCode_ = {};
    zqCode_.market = 0x11;
    std::memcpy(zqCode_.code, "600000", 6);
    // The stock's volume unit: 1000 shares become 10 in a tick. The futures record has 1, which
    // leaves volumes as they are.
    zqCode_.attr = 100;
    zqQuote_ = {};
    g_pZqCodes = &zqCode_;
    g_nZqCodes = 1;
    g_pZqHq = &zqQuote_;
    // The keys repeat the market and code of the two records above; change them together.
    futures_ = {MKT_SHFE, {'C', 'U', '2', '6', '0', '9'}, 0, 0};
    stock_ = {0x11, {'6', '0', '0', '0', '0', '0'}, 0, 0};
  }
  // The globals point into this object, which gtest destroys after each test, so they are cleared
  // before they can dangle.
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
  std::unique_ptr<CQhTickTu> Chart(const ST_ContractKey& key, BYTE flags) {
    auto chart = std::make_unique<CQhTickTu>(nullptr, &key, flags, PERIOD_TICK);
    // Lets a test read from state_ what a reply did to the request state.
    chart->m_pReqState = &state_;
    const CRect r(0, 0, 900, 600);
    chart->MoveTo(&r, nullptr);
    return chart;
  }
  // The futures quote after a trade: a new stamp, the changed mark and the words given.
  void Trade(int32_t time, int32_t last, int32_t dayVolume, int32_t lastVolume, uint16_t marks = HQ_MARK_CHANGED) {
    // Refresh makes no tick from a stamp it has already seen, so each trade has to move it.
    qhQuote_.stamp = static_cast<int16_t>(qhQuote_.stamp + 1);
    qhQuote_.marks = marks;
    qhQuote_.SetWord(HQ_WORD_TIME, time);
    qhQuote_.SetWord(HQ_WORD_LAST, last);
    qhQuote_.SetWord(HQ_WORD_VOLUME, dayVolume);
    qhQuote_.SetWord(HQ_WORD_LAST_VOLUME, lastVolume);
  }

  ST_CodeRec qhCode_{}, zqCode_{};
  ST_QhContract qhContract_{};
  ST_QhHq qhQuote_{};
  ST_ZqHq zqQuote_{};
  ST_ContractKey futures_{}, stock_{};
  int32_t state_ = REQ_STATE_NORMAL;
};

// All cases run on one chart and the held count carries over from case to case, so their order
// matters. In the type's low bits, bit 0 announces a day-volume word after the records and bit 2
// says that nothing older exists.
TEST_F(TickMarket, ARepliesCountTagAndOrderAreCheckedAndOnlyOlderTicksGoInFront) {
  auto chart = Chart(futures_, CHART_FLAGS_OPEN_INTEREST);
  EXPECT_EQ(chart->m_byKind, CHART_KIND_TICK);
  EXPECT_EQ(chart->m_panes.size(), 3u) << "TICK, VOLTICK and MACD without a layout";
  const std::vector<ST_TickRec> three = {Tick(kT0, 10), Tick(kT0 + 5, 11), Tick(kT0 + 9, 12)};
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    int held;
  } cases[] = {
      {"a count beyond the packet", Reply(0x89D3, 0, 4, three), 0},
      {"a negative count", Reply(0x89D3, 0, -1, three), 0},
      {"a day-volume bit without its word", Reply(0x89D1, 0, 3, three, 2), 0},
      {"a bar reply", Reply(0x8993, 0, 3, three), 0},
      {"a short head", std::vector<BYTE>(8, 0), 0},
      {"a last record earlier than the one before",
       Reply(0x89D0, 0, 4, {Tick(kT0, 10), Tick(kT0 + 5, 11), Tick(kT0 + 9, 12), Tick(kT0 + 1, 13)}), 3},
      {"the same reply again", Reply(0x89D0, 0, 3, three), 3},
      {"older ticks and a repeat of the first held", Reply(0x89D4, 0, 3, {Tick(kT0 - 9, 8), Tick(kT0 - 1, 9), Tick(kT0, 10)}), 5},
  };
  // The count stays 0 through the five refused replies. The next brings four ticks, of which the
  // last goes back from kT0 + 9 to kT0 + 1 and is cut, leaving 3. The repeat adds none. The final
  // reply has three ticks, but the one at kT0 equals the first held, so two go in front: 3 + 2 =
  // 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ST_CommEvent e = Event(c.bytes);
    chart->OnCommData(&e, nullptr);
    EXPECT_EQ(chart->m_nBarCount, c.held);
  }
  ASSERT_EQ(chart->m_nBarCount, 5);
  for (int i = 1; i < 5; ++i) EXPECT_LT(chart->m_pTicks[i - 1].time, chart->m_pTicks[i].time) << i;
  EXPECT_EQ(chart->m_pTicks[0].time, kT0 - 9);
  // Bars and ticks are two typed views of one buffer.
  EXPECT_EQ(reinterpret_cast<const void*>(chart->m_pBars), reinterpret_cast<const void*>(chart->m_pTicks));
  EXPECT_EQ(state_, REQ_STATE_DONE) << "bit 2: nothing older";
  // Counts the ticks taken from the last reply, not the three it carried.
  EXPECT_EQ(chart->TakeLastReplyCount(), 2);
  // None of the replies accepted so far had bit 0 set, so 4321 can only come from this one. It is
  // taken although the tag is 99, as no page is passed along.
  const std::vector<BYTE> otherBytes = Reply(0x89D1, 99, 1, {Tick(kT0 - 20, 1)}, 4);
  const ST_CommEvent other = Event(otherBytes);
  CBasePageView* none = nullptr;
  chart->OnCommData(&other, none);
  EXPECT_EQ(chart->m_nDayVol, 4321) << "bit 0: the word after the records";
}

TEST_F(TickMarket, StockTickVolumesComeInTheVolumeUnit) {
  auto chart = Chart(stock_, 0);
  const std::vector<BYTE> eBytes = Reply(0x09D3, 0, 2, {Tick(kT0, 5000, 1200, 1000), Tick(kT0 + 60, 6000, 1201, 1000)}, 4);
  const ST_CommEvent e = Event(eBytes);
  chart->OnCommData(&e, nullptr);
  ASSERT_EQ(chart->m_nBarCount, 2);
  EXPECT_EQ(chart->m_pTicks[1].volume, 10) << "1000 shares with a unit of 100";
  EXPECT_EQ(chart->m_pTicks[1].dayVolume, 60);
  EXPECT_EQ(chart->m_nDayVol, 4321) << "the running day volume stays in shares";
}

// The steps build on each other: the first Refresh stores 100 as the running volume, and after
// that a tick needs a new stamp, the changed mark and a larger day volume. Each refused quote
// below fails just one of these.
TEST_F(TickMarket, LiveQuotesMakeTicksOnlyForNewTrades) {
  auto chart = Chart(futures_, CHART_FLAGS_OPEN_INTEREST);
  qhQuote_.SetWord(QH_WORD_OPEN_INTEREST, 5000);
  qhQuote_.SetWord(QH_WORD_PREV_OPEN_INTEREST, 4900);
  // Too large for 16 bits on purpose. As 0xFFFEEE90 it is split into the low word 0xEE90 and the
  // high byte 0xFE; the check further down joins them and puts the sign byte 0xFF back.
  qhQuote_.SetWord(QH_WORD_TRADE_OI_CHANGE, -70000);
  Trade(kT0, 3500, 100, 3);
  chart->Refresh(nullptr);
  EXPECT_EQ(chart->m_nBarCount, 0) << "the first quote only seeds the running volume";
  EXPECT_EQ(chart->m_nDayVol, 100);
  Trade(kT0 + 1, 3501, 104, 4, HQ_MARK_CHANGED | HQ_MARK_SELL);
  chart->Refresh(nullptr);
  ASSERT_EQ(chart->m_nBarCount, 1);
  const ST_TickRec t = chart->m_pTicks[0];
  EXPECT_EQ(t.time, kT0 + 1);
  EXPECT_EQ(t.last, 3501);
  EXPECT_EQ(t.volume, 4);
  EXPECT_EQ(t.dayVolume, 104);
  EXPECT_EQ(t.ask, 5000) << "open interest";
  // 5000 now less 4900 before. With open interest flagged, bid and ask carry these two values
  // instead of prices.
  EXPECT_EQ(t.bid, 100) << "the day's change of open interest";
  EXPECT_EQ(static_cast<int32_t>(static_cast<uint16_t>(t.oiChange) | (uint32_t{t.oiChangeHigh} << 16) | 0xFF000000u), -70000);
  EXPECT_EQ(t.direction, 'S');
  chart->Refresh(nullptr);
  EXPECT_EQ(chart->m_nBarCount, 1) << "the same stamp";
  Trade(kT0 + 2, 3502, 104, 4);
  chart->Refresh(nullptr);
  EXPECT_EQ(chart->m_nBarCount, 1) << "unchanged day volume with a new price";
  Trade(kT0 + 3, 3502, 110, 6, 0);
  chart->Refresh(nullptr);
  EXPECT_EQ(chart->m_nBarCount, 1) << "the changed mark is clear";
  Trade(kT0 + 4, 3503, 111, 1, HQ_MARK_CHANGED | HQ_MARK_BUY);
  chart->Refresh(nullptr);
  ASSERT_EQ(chart->m_nBarCount, 2);
  EXPECT_EQ(chart->m_pTicks[1].direction, 'B');
}

// Calls MakeTick directly, so the stamp and the changed mark play no part: the quotes here have
// neither, and ticks are still made.
TEST_F(TickMarket, MakeTickByChartFlags) {
  struct Case {
    const char* what;
    BYTE flags;
    int32_t bid, ask, last, dayVolume, lastTickPrice;
    bool made;
  } cases[] = {
      {"bid and ask ticks need both", CHART_FLAG_BID_ASK_TICKS, 3499, 0, 3500, 200, 0, false},
      {"bid and ask ticks", CHART_FLAG_BID_ASK_TICKS, 3499, 3501, 3500, 201, 0, true},
      {"no last price", 0, 0, 0, 0, 200, 0, false},
      {"trade-marked quotes: the same price", CHART_FLAG_NO_VOLUME, 0, 0, 3500, 200, 3500, false},
      {"trade-marked quotes: a new price", CHART_FLAG_NO_VOLUME, 0, 0, 3501, 100, 3500, true},
      {"a day volume above the running one", 0, 0, 0, 3500, 201, 0, true},
  };
  // The running day volume is 200 in each case. Without flags, 201 makes a tick. With
  // CHART_FLAG_NO_VOLUME the volume is not compared: 100 still makes one because the price moved
  // from 3500 to 3501.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto chart = Chart(futures_, c.flags);
    // Loads one held tick, whose price is the one the new quote is compared with.
    if (c.lastTickPrice != 0) {
      const std::vector<BYTE> eBytes = Reply(0x89D0, 0, 1, {Tick(kT0, 150, c.lastTickPrice)});
      const ST_CommEvent e = Event(eBytes);
      chart->OnCommData(&e, nullptr);
    }
    // Set after the reply, so that the reply cannot disturb the starting value.
    chart->m_nDayVol = 200;
    qhQuote_ = {};
    qhQuote_.SetWord(HQ_WORD_BID, c.bid);
    qhQuote_.SetWord(HQ_WORD_ASK, c.ask);
    qhQuote_.SetWord(HQ_WORD_LAST, c.last);
    qhQuote_.SetWord(HQ_WORD_VOLUME, c.dayVolume);
    ST_TickRec t{};
    EXPECT_EQ(chart->MakeTick(&t, qhQuote_, qhCode_), c.made);
    if (c.made && (c.flags & CHART_FLAG_BID_ASK_TICKS)) {
      EXPECT_EQ(t.bid, c.bid);
      EXPECT_EQ(t.ask, c.ask);
    }
  }
}

TEST_F(TickMarket, TheTickAxisWritesTheFirstDateThenEachNewDay) {
  auto chart = Chart(futures_, CHART_FLAGS_OPEN_INTEREST);
  std::vector<ST_TickRec> ticks;
  // Local midnight depends on the process time zone, which the test environment sets to
  // Asia/Shanghai. Steps of 86400 seconds keep the same clock time there, as no clock change falls
  // between these days.
  const int32_t day = static_cast<int32_t>(LocalDateStart(20260105));
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < 20; ++i) ticks.push_back(Tick(day + d * 86400 + 36000 + i * 60, 10 + i));
  const std::vector<BYTE> eBytes = Reply(0x89D0, 0, static_cast<int>(ticks.size()), ticks);
  const ST_CommEvent e = Event(eBytes);
  chart->OnCommData(&e, nullptr);
  // NextTickDay gives the index of the first tick on a later date than the one at the start index,
  // or -1 if the range has none. The three days hold ticks 0-19, 20-39 and 40-59, each day
  // starting at 10:00.
  EXPECT_EQ(chart->NextTickDay(0, 59), 20);
  EXPECT_EQ(chart->NextTickDay(20, 59), 40);
  EXPECT_EQ(chart->NextTickDay(40, 59), -1);
  CRecordingDC dc;
  chart->DrawTimeAxis(&dc);
  std::vector<std::string> texts;
  for (const CString& t : dc.Texts()) texts.emplace_back(t);
  EXPECT_EQ(texts, (std::vector<std::string>{"2026/01/05", "06", "07"}));
}

TEST_F(TickMarket, TheValueBoxShowsTheTickRows) {
  auto chart = Chart(futures_, CHART_FLAGS_OPEN_INTEREST);
  ASSERT_NE(chart->m_pDataBox, nullptr);
  EXPECT_EQ(chart->m_pDataBox->m_nKind, CURSOR_ROWS_TICK);
  ST_TickRec t = Tick(static_cast<int32_t>(LocalDateStart(20260105)) + 9 * 3600 + 5 * 60, 700, 3512, 6);
  t.bid = 40;       // the day's change of open interest
  t.ask = 52000;    // open interest
  t.oiChange = -3;
  // The high byte of a 24-bit signed value. -3 needs 0xFF here; with 0 the low word 0xFFFD would
  // read as 65533.
  t.oiChangeHigh = 0xFF;
  t.direction = 'B';
  const std::vector<BYTE> bytes = Reply(0x89D0, 0, 1, {t});
  const ST_CommEvent e = Event(bytes);
  chart->OnCommData(&e, nullptr);
  chart->SetCursor(0, nullptr, -1);
  EXPECT_TRUE(chart->m_pDataBox->m_bVisible);
  std::vector<std::string> texts;
  for (int r = 0; r < static_cast<int>(chart->m_pDataBox->m_rows.GetSize()); ++r) {
    CString text;
    chart->m_pDataBox->GetCellText(0, r, &text);
    text.Trim();
    // Empty cells are skipped and the rest searched by text, so the checks do not depend on the
    // order of the rows.
    if (!text.IsEmpty()) texts.emplace_back(text);
  }
  const auto has = [&](const char* s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
  EXPECT_TRUE(has("01050905")) << "the tick's MMDDhhmm";
  EXPECT_TRUE(has("+3512")) << "the last price against the price base";
  EXPECT_TRUE(has("+52000")) << "open interest";
  EXPECT_TRUE(has("+40")) << "the day's change of it";
  EXPECT_TRUE(has("-3")) << "the trade's";
  EXPECT_TRUE(has("+700")) << "the day's volume";
  EXPECT_TRUE(has("-6")) << "the trade's volume, marked '-' for a stored 'B'";
  chart->SetCursor(-1, nullptr, -1);
  EXPECT_FALSE(chart->m_pDataBox->m_bVisible);
}

// At namespace scope so that the hook lambdas can reach them without a capture.
int16_t g_seq = 0;
std::vector<std::vector<BYTE>> g_sent;

// Adds an application object and page hooks that record requests instead of sending them.
class TickPage : public TickMarket {
 protected:
  void SetUp() override {
    TickMarket::SetUp();
    app_ = std::make_unique<CWinApp>("test");
    g_sent.clear();
    g_seq = 0;
    saved_ = g_chartPageHooks;
    g_chartPageHooks.sendViewRequest = [](void* r, int32_t n, CWnd*) {
      // Copies the bytes, because the request buffer need not outlive the call. Returning n
      // reports the whole request as sent.
      g_sent.emplace_back(static_cast<BYTE*>(r), static_cast<BYTE*>(r) + n);
      return n;
    };
    // Gives 2, 4, 6 and so on; the mask would also bring an odd value back to even.
    g_chartPageHooks.nextEvenSequence = [] { return g_seq = static_cast<int16_t>((g_seq + 2) & ~1); };
  }
  // The order matters: the window goes first, then its pending messages are handled while the
  // recording hooks and the application still exist, and only then are the hooks restored.
  void TearDown() override {
    if (page_ != nullptr) page_->DestroyWindow();
    PumpMessages();
    g_chartPageHooks = saved_;
    app_.reset();
    TickMarket::TearDown();
  }
  // Takes a page through its start-up by hand: the description before the window exists, then the
  // first update, then the request. A test that destroys the page itself must set page_ to null,
  // or TearDown would destroy it a second time.
  CQhTickPageView* Open(const ST_ContractKey& key) {
    page_ = static_cast<CQhTickPageView*>(RUNTIME_CLASS(CQhTickPageView)->CreateObject());
    ST_PageDesc desc = FreshPageDesc();
    desc.key = key;
    page_->SetPageDesc(&desc);
    EXPECT_TRUE(page_->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 600), nullptr, 0));
    page_->OnInitialUpdate();
    page_->RequestData();
    PumpMessages();
    return page_;
  }

  std::unique_ptr<CWinApp> app_;
  CQhTickPageView* page_ = nullptr;
  ST_ChartPageHooks saved_;
};

TEST_F(TickPage, TheTickRequestCarriesTheWireKeyByteForByte) {
  struct Case {
    const ST_ContractKey* key;
    uint16_t type;
    // Market byte and six code bytes. The stock sends its code, while the futures key goes out
    // with the market alone and zeros for the code.
    std::vector<BYTE> wire;
  } cases[] = {
      {&stock_, 0x09D3, {0x11, '6', '0', '0', '0', '0', '0'}},
      {&futures_, 0x89D3, {MKT_SHFE, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    g_sent.clear();
    CQhTickPageView* page = Open(*c.key);
    ASSERT_NE(page->TickChart(), nullptr);
    ASSERT_EQ(g_sent.size(), 1u) << "no information index, no local history";
    const std::vector<BYTE>& r = g_sent[0];
    ASSERT_EQ(r.size(), sizeof(ST_ChartReq));
    EXPECT_EQ(LoadLE<uint16_t>(r.data()), c.type);
    EXPECT_EQ(LoadLE<int16_t>(r.data() + 8), page->m_nReqTag);
    // A negative count asks for that many ticks; the next test uses its magnitude as the block
    // size.
    EXPECT_LT(LoadLE<int16_t>(r.data() + 10), 0);
    // The seven key bytes follow the count at offset 10, and a 16-bit zero follows them at offset
    // 19.
    EXPECT_EQ(std::vector<BYTE>(r.begin() + 12, r.begin() + 19), c.wire);
    EXPECT_EQ(LoadLE<int16_t>(r.data() + 19), 0);
    EXPECT_EQ(page->TickChart()->m_byChartFlags, c.key == &futures_ ? CHART_FLAGS_OPEN_INTEREST : 0);
    page_->DestroyWindow();
    page_ = nullptr;
    PumpMessages();
  }
}

TEST_F(TickPage, ALateReplyIsDroppedAndLeftAtTheFirstTickAsksForOlderOnes) {
  CQhTickPageView* page = Open(futures_);
  const int16_t first = page->m_req.seq;
  // The replies below fill the block exactly and leave bit 2 clear, so older ticks may still exist
  // and the left key has a reason to ask.
  const int asked = -page->m_req.count;
  std::vector<ST_TickRec> ticks;
  for (int i = 0; i < asked; ++i) ticks.push_back(Tick(kT0 + i, 10 + i));
  // Same ticks as the accepted reply, with only the tag two lower, as an earlier request would
  // have had. The tag alone decides that the page drops it.
  const auto late = Reply(0x89D3, static_cast<int16_t>(first - 2), asked, ticks, 4);
  ST_CommEvent e = Event(late);
  page->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(page->TickChart()->m_nBarCount, 0);
  const auto ours = Reply(0x89D3, first, asked, ticks, 4);
  e = Event(ours);
  page->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(page->TickChart()->m_nBarCount, asked);
  // Removes the request made on opening, so that the single one counted below comes from the key
  // press.
  g_sent.clear();
  // With the cursor on tick 0 there is nothing held further left, so the key has to fetch another
  // block.
  page->TickChart()->SetCursor(0, page, -1);
  page->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(LoadLE<uint16_t>(g_sent[0].data()), 0x89D0) << "the plain variant continues the blocks";
  EXPECT_EQ(LoadLE<int16_t>(g_sent[0].data() + 10), -asked);
}

}  // namespace
