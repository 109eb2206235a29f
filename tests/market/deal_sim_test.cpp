// The day's trades and an index's minutes over loopback against the simulated quote server: the
// requests as the pages send them, the replies read by the deal list and the price table, and the
// rows the pushes add against a fresh reply.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "market/deal_tables.h"
#include "pages/base_page_view.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/deal_service.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"
#include "tests/support/temp_dir.h"


namespace {

// A real client connection runs against a quote server started inside the test process. SetUp
// loads the tables from the server's own market and logs the client in, and TearDown takes
// everything down again. The client window sorts what arrives: pushes update the global quote
// store and are counted, while other packets are kept raw in order of arrival. Ask and
// StepTheMarket make this asynchronous traffic sequential by pumping messages until a reply or the
// expected pushes have come, for at most this many milliseconds. The tests then hand the raw
// replies to tables and compare those with tables brought up to date by pushes.
constexpr int kWaitMs = 10000;

class Client : public CWnd {
 public:
  // Acts only on the login and on complete data packets; partly received ones are passed over. The
  // first two bytes, little-endian, are the packet type, which decides between the quote store and
  // the list of replies. The packet is copied so that a test can still deliver it after the
  // handler has returned.
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam) {
    const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
    if (wParam != 0) return 0;
    if (e->nKind == COMM_LOGGED_IN) loggedIn = true;
    if (e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return 0;
    std::vector<uint8_t> p(e->pData, e->pData + e->nReceived);
    if (LoadLE<uint16_t>(p.data()) == PKT_PUSH_QUOTE) {
      ++pushes;
      OnPushQuote(p.data(), p.size());
    } else {
      replies.push_back(std::move(p));
    }
    return 0;
  }
  bool loggedIn = false;
  int pushes = 0;
  std::vector<std::vector<uint8_t>> replies;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Client, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

class DealSim : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApplication();
    SetAppDir(dir_.Path().c_str());
    server_ = std::make_unique<QuoteServer>();
    server_->AddAccount("guest", "guest");
    service_ = std::make_unique<QuoteService>(*server_, QuoteServiceOptions{});
    ASSERT_TRUE(server_->Start());
    // Works on a copy, so that the two encodings made in each call below, one for the pointer and
    // one for the size, come from the same state and agree in length.
    CSimMarket market = service_->Market();
    ASSERT_TRUE(init_.ProcInitData(EncodeZqInit(market).data(), EncodeZqInit(market).size()));
    ASSERT_TRUE(init_.ProcInitData(EncodeQhInit(market).data(), EncodeQhInit(market).size()));
    ASSERT_EQ(LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", dir_.File("none.cfg").c_str()), -1);
    std::string profile = dir_.File("viDadevi.cfg");
    // The port is known only once the server has started, so the profile has to be written after
    // that.
    std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nName0=sim\nAddress0=127.0.0.1\nPort0=" << server_->Port()
                           << "\n";
    ASSERT_TRUE(RvDllInit(profile.c_str()));
    ASSERT_TRUE(client_.CreateMessageOnly());
    ST_RvConnect block{"行情主站", "TCP/IP", "guest", "guest", 11, client_.GetSafeHwnd(), &handle_, 421};
    ASSERT_NE(RvConnect(&block), 0);
    // RvConnect only begins the connection; the login arrives later as an event, and no request
    // may be sent before it.
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.loggedIn; }, kWaitMs));
  }
  // The order matters: connections close first, then the pump clears messages still waiting for
  // the window, and only then is the window destroyed. The server stops before the service built
  // on it goes, and the tables are freed last.
  void TearDown() override {
    RvCloseAll(client_.GetSafeHwnd());
    PumpMessages();
    client_.DestroyWindow();
    server_->Stop();
    service_.reset();
    FreeQuoteColumns();
    FreeInitDataTables();
  }
  // The reply to one request of the type for the key, as the page asks.
  std::vector<uint8_t> Ask(uint16_t type, const ST_ContractKey& key, int16_t tag) {
    const std::vector<uint8_t> request = BuildDealRequest(type, tag, key);
    // Counted before sending, so that the reply is recognised by the list having grown.
    const size_t before = client_.replies.size();
    EXPECT_GT(RvSendData(handle_, request.data(), static_cast<int32_t>(request.size())), 0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return client_.replies.size() > before; }, kWaitMs));
    // A timeout gives an empty vector, which is why the tests check the length against
    // DEAL_REPLY_HEAD before reading fields.
    return client_.replies.size() > before ? client_.replies.back() : std::vector<uint8_t>{};
  }
  // Subscribes once, so that the market moves, and waits for the snapshot and the pushes.
  void StepTheMarket(int pushes) {
    if (!subscribed_) {
      std::vector<uint8_t> subscribe(12, 0);
      StoreLE<uint16_t>(subscribe.data(), 0x340);
      subscribe[9] = 3;
      ASSERT_GT(RvSendData(handle_, subscribe.data(), static_cast<int32_t>(subscribe.size())), 0);
      // One packet for each started group of 400 stocks, plus one more: 1000 stocks give (1000 +
      // 399) / 400 = 3, and so 4 packets.
      const int snapshots = static_cast<int>((service_->Market().Stocks().size() + 399) / 400) + 1;
      // The whole snapshot has to be in before the count below is taken, or its packets would pass
      // for market steps.
      ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == snapshots; }, kWaitMs));
      subscribed_ = true;
    }
    const int from = client_.pushes;
    for (int i = 0; i < pushes; ++i) ASSERT_EQ(service_->PushOnce(), 1);
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == from + pushes; }, kWaitMs));
  }
  // The index starts at -1 and is filled in by the lookup; the tests use it afterwards as a
  // subscript into the quotes. The code needs at least six characters, as exactly six are copied.
  static ST_ContractKey KeyOf(uint8_t market, const char* code) {
    ST_ContractKey key{};
    key.market = market;
    std::memcpy(key.code, code, 6);
    key.index = -1;
    EXPECT_NE(FindCodeRec(&key, false), nullptr) << code;
    return key;
  }
  // Presents the packet as one finished event with total and received sizes equal. The event only
  // points into the vector, so it is valid for the length of this call.
  static void Deliver(CDrawTable* table, const std::vector<uint8_t>& p, CBasePageView* view) {
    ST_CommEvent e{};
    e.nKind = COMM_DATA;
    e.nState = COMM_STATE_COMPLETE;
    e.nTotal = e.nReceived = static_cast<int32_t>(p.size());
    e.pData = p.data();
    table->OnCommData(&e, view);
  }
  static std::vector<CString> Row(const CDrawTable& t, int row) {
    std::vector<CString> cells;
    for (int c = 0; c < t.m_nCols; ++c) {
      CString s;
      t.GetCellText(c, row, &s);
      cells.push_back(s);
    }
    return cells;
  }

  TempDir dir_{"deal_sim_"};
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<QuoteService> service_;
  struct Host : CInitDataHost {} host_;
  // Takes the address of host_, which therefore has to be declared before it.
  CInitData init_{&host_};
  Client client_;
  int32_t handle_ = 0;
  bool subscribed_ = false;
  CBasePageView view_;
};

}  // namespace

TEST_F(DealSim, TheRequestIsTheTypeTagCountAndWireKey) {
  const ST_ContractKey key = KeyOf(0x11, "600000");
  // The type comes first, low byte first, then the tag 42 (0x2A) at offset 8, the count 1 at
  // offset 10 and the key from offset 12. The key travels as market and code only, seven bytes
  // without the table index, which makes 19 in all.
  const std::vector<uint8_t> expected = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x2A, 0, 1, 0, 0x11, '6', '0', '0', '0', '0', '0'};
  EXPECT_EQ(BuildDealRequest(DEALS_REQUEST, 42, key), expected);
  std::vector<uint8_t> index = expected;
  index[0] = 0x02;
  EXPECT_EQ(BuildDealRequest(INDEX_MINUTES_REQUEST, 42, key), index);
}

TEST_F(DealSim, PushedTradesEndTheDealListAsAFreshReplyEndsIt) {
  const ST_ContractKey key = KeyOf(0x11, "600000");
  StepTheMarket(1);
  // Has to equal the tag given to Ask below, since the tables pass over replies that carry another
  // one.
  view_.m_nReqTag = 7;
  CDealDetailTable live(CRect(0, 0, 600, 400));
  live.SetContractKeys(&key, 1, &view_);
  live.SetupColumns(&view_);
  const std::vector<uint8_t> first = Ask(DEALS_REQUEST, key, 7);
  ASSERT_GE(first.size(), DEAL_REPLY_HEAD);
  const int n = LoadLE<int16_t>(first.data() + 10);
  ASSERT_GT(n, 0);
  Deliver(&live, first, &view_);
  ASSERT_EQ(live.m_nRowsUsed, n);
  for (int i = 0; i < 3; ++i) {
    StepTheMarket(1);
    // Refreshing after every single push gives each trade its own row, so the list grows from n to
    // n + 3.
    live.Refresh(&view_);
  }
  ASSERT_EQ(live.m_nRowsUsed, n + 3) << "each push that traded the stock adds a row";
  const std::vector<CString> pushed = Row(live, n + 2);

  CDealDetailTable fresh(CRect(0, 0, 600, 400));
  fresh.SetContractKeys(&key, 1, &view_);
  fresh.SetupColumns(&view_);
  Deliver(&fresh, Ask(DEALS_REQUEST, key, 7), &view_);
  ASSERT_GE(fresh.m_nRowsUsed, n + 3);
  // The last rows are compared as displayed text, so the time, price and side worked out from a
  // push must match those read from a reply.
  EXPECT_EQ(Row(fresh, fresh.m_nRowsUsed - 1), pushed);

  CPriceVolumeTable levels(CRect(0, 0, 600, 400)), again(CRect(0, 0, 600, 400));
  for (CPriceVolumeTable* t : {&levels, &again}) {
    t->SetContractKeys(&key, 1, &view_);
    t->SetupColumns(&view_);
  }
  // This table gets its reply before the two pushes and the other one after them. Equal levels
  // show that adding trades one at a time gives the same sums as reading the whole day again.
  Deliver(&levels, Ask(DEALS_REQUEST, key, 7), &view_);
  for (int i = 0; i < 2; ++i) {
    StepTheMarket(1);
    levels.Refresh(&view_);
  }
  Deliver(&again, Ask(DEALS_REQUEST, key, 7), &view_);
  ASSERT_EQ(levels.m_levels.size(), again.m_levels.size());
  for (size_t i = 0; i < levels.m_levels.size(); ++i) {
    EXPECT_EQ(levels.m_levels[i].price, again.m_levels[i].price);
    EXPECT_EQ(levels.m_levels[i].volume, again.m_levels[i].volume);
  }
  // The running total has to end at the quote's own, because the next trade's volume is the
  // difference from it.
  EXPECT_EQ(levels.m_nLastVolume, g_pZqHq[key.index].Word(HQ_WORD_VOLUME));
}

TEST_F(DealSim, AnIndexRepliesWithItsMinutesAndUnknownKeysAreNotAnswered) {
  const ST_ContractKey index = KeyOf(0x10, "0A0001");
  StepTheMarket(2);
  const std::vector<uint8_t> p = Ask(INDEX_MINUTES_REQUEST, index, 9);
  ASSERT_GE(p.size(), DEAL_REPLY_HEAD);
  EXPECT_EQ(LoadLE<int16_t>(p.data() + 8), 9);
  const int n = DealReplyCount(p.data(), p.size(), INDEX_MINUTES_REQUEST, sizeof(ST_IndexMinuteRec));
  ASSERT_GT(n, 0);
  ST_IndexMinuteRec last;
  std::memcpy(&last, p.data() + DEAL_REPLY_HEAD + (n - 1) * sizeof last, sizeof last);
  const ST_ZqHq& q = g_pZqHq[index.index];
  // The market moves only in StepTheMarket, so the quote cannot have changed since the reply was
  // made, and its last minute must agree exactly.
  EXPECT_EQ(last.value, q.Word(HQ_WORD_LAST));
  EXPECT_EQ(last.cumVolume, q.Word(HQ_WORD_VOLUME));
  EXPECT_GT(last.rising + last.falling, 0);

  ST_ContractKey unknown = index;
  std::memcpy(unknown.code, "999999", 6);
  const std::vector<uint8_t> request = BuildDealRequest(DEALS_REQUEST, 10, unknown);
  // Waiting for a reply that should not come would prove nothing quickly, so a known key is asked
  // right after it. An answer to the unknown key would arrive first and show tag 10 instead of 11.
  ASSERT_GT(RvSendData(handle_, request.data(), static_cast<int32_t>(request.size())), 0);
  const std::vector<uint8_t> stock = Ask(DEALS_REQUEST, KeyOf(0x11, "600000"), 11);
  ASSERT_GE(stock.size(), DEAL_REPLY_HEAD);
  EXPECT_EQ(LoadLE<int16_t>(stock.data() + 8), 11) << "the unknown key had no reply before it";
}
