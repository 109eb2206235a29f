// The report's requests over loopback against the simulated quote server, with the client's tables
// loaded from the server's own initial data and its pushed quotes applied as the session would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/quote_store.h"
#include "market/report_lists.h"
#include "market/report_sort.h"
#include "market/report_wire.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/block_samples.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"
#include "sim/report_service.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWaitMs = 10000;

class Client : public CWnd {
 public:
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam) {
    const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
    if (wParam != 0) return 0;
    if (e->nKind == COMM_LOGGED_IN) loggedIn = true;
    if (e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return 0;
    std::vector<uint8_t> p(e->pData, e->pData + e->nReceived);
    if (LoadLE<uint16_t>(p.data()) == PKT_PUSH_QUOTE) {
      ++pushes;
      pushedEntries += LoadLE<int16_t>(p.data() + 2) + LoadLE<int16_t>(p.data() + 4);
      OnPushQuote(p.data(), p.size());
    } else {
      replies.push_back(std::move(p));
    }
    return 0;
  }
  bool loggedIn = false;
  int pushes = 0;
  int pushedEntries = 0;
  std::vector<std::vector<uint8_t>> replies;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Client, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

class ReportSim : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApplication();
    SetAppDir(dir_.Path().c_str());
    server_ = std::make_unique<QuoteServer>();
    server_->AddAccount("guest", "guest");
    service_ = std::make_unique<QuoteService>(*server_, QuoteServiceOptions{});
    ASSERT_TRUE(server_->Start());
    CSimMarket market = service_->Market();
    ASSERT_TRUE(init_.ProcInitData(EncodeZqInit(market).data(), EncodeZqInit(market).size()));
    ASSERT_TRUE(init_.ProcInitData(EncodeQhInit(market).data(), EncodeQhInit(market).size()));
    ASSERT_EQ(LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", dir_.File("none.cfg").c_str()), -1);
    std::string profile = dir_.File("viDadevi.cfg");
    std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nName0=sim\nAddress0=127.0.0.1\nPort0=" << server_->Port()
                           << "\n";
    ASSERT_TRUE(RvDllInit(profile.c_str()));
    ASSERT_TRUE(client_.CreateMessageOnly());
    ST_RvConnect block{"行情主站", "TCP/IP", "guest", "guest", 11, client_.GetSafeHwnd(), &handle_, 421};
    ASSERT_NE(RvConnect(&block), 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.loggedIn; }, kWaitMs));
  }
  void TearDown() override {
    RvCloseAll(client_.GetSafeHwnd());
    PumpMessages();
    client_.DestroyWindow();
    server_->Stop();
    service_.reset();
    FreeQuoteColumns();
    FreeInitDataTables();
  }
  void Send(const std::vector<uint8_t>& p) { ASSERT_GT(RvSendData(handle_, p.data(), static_cast<int32_t>(p.size())), 0); }
  // Sends a packet after the request, so that the request's answers have all come once its answer comes.
  bool Settle() {
    size_t before = client_.replies.size();
    ST_BlkItem first = RowOf(0);
    Send(BuildInsertRequest(0x311, ROW_CODE_APPEND, 0, first));
    return PumpMessagesUntil([&] { return client_.replies.size() > before && LoadLE<uint16_t>(client_.replies.back().data()) == 0x311; },
                             kWaitMs);
  }
  static ST_BlkItem RowOf(int index) {
    ST_BlkItem r{};
    std::memcpy(&r, &g_pZqCodes[index], 7);
    r.index = static_cast<int16_t>(index);
    return r;
  }
  static ST_BlkItem ContractRowOf(int index) {
    ST_BlkItem r{};
    std::memcpy(&r, &g_pQhCodes[index], 7);
    r.index = static_cast<int16_t>(index);
    return r;
  }
  // Subscribes, so that the market moves, and waits for the snapshot and the pushes.
  void StepTheMarket(int pushes) {
    std::vector<uint8_t> subscribe(REQ_HEAD_SIZE, 0);
    StoreLE<uint16_t>(subscribe.data(), 0x340);
    subscribe[9] = 3;
    Send(subscribe);
    CSimMarket market = service_->Market();
    const int snapshots = static_cast<int>((market.Stocks().size() + 399) / 400) + 1;
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == snapshots; }, kWaitMs));
    for (int i = 0; i < pushes; ++i) ASSERT_EQ(service_->PushOnce(), 1);
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == snapshots + pushes; }, kWaitMs));
  }
  std::vector<ST_BlkItem> Category(uint8_t market) {
    std::vector<ST_BlkItem> rows;
    int first = GetZqCategoryFirst(market), n = GetZqCategoryCount(market);
    for (int i = first; i < first + n; ++i) rows.push_back(RowOf(i));
    return rows;
  }

  TempDir dir_{"report_sim_"};
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<QuoteService> service_;
  struct Host : CInitDataHost {} host_;
  CInitData init_{&host_};
  Client client_;
  int32_t handle_ = 0;
};

}  // namespace

TEST_F(ReportSim, RowRequestsBringTheRowsQuotesAndAllRowsEndWithTheTaggedHead) {
  std::vector<ST_BlkItem> rows = Category(0x11);
  ASSERT_GT(rows.size(), 450u);
  const int row = 3;
  ST_ZqHq& q = g_pZqHq[rows[row].index];
  std::memset(&q, 0, sizeof q);
  Send(BuildRowRequest(rows.data(), 0, 20, false, false, 41));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(client_.pushes, 2) << "one 0x500 for the rows, one for the settling insertion";
  EXPECT_EQ(client_.pushedEntries, 21);
  EXPECT_NE(q.Word(8), 0) << "the row's quote reached the store";
  EXPECT_EQ(client_.replies.size(), 1u) << "nothing tagged for 0x300";

  client_.pushes = client_.pushedEntries = 0;
  client_.replies.clear();
  Send(BuildRowRequest(rows.data(), 0, 450, true, true, 42));
  ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
  const std::vector<uint8_t>& head = client_.replies[0];
  ASSERT_EQ(head.size(), 12u);
  EXPECT_EQ(LoadLE<uint16_t>(head.data()), 0x3A8);
  EXPECT_EQ(LoadLE<int16_t>(head.data() + 8), 42);
  EXPECT_EQ(LoadLE<int16_t>(head.data() + 10), 0);
  EXPECT_EQ(client_.pushes, 3) << "at most 200 entries a packet, all before the head";
  EXPECT_EQ(client_.pushedEntries, 450);
}

// The pushes first, so that volumes, amounts and big orders differ from row to row; then each list
// is fetched whole and ranked by every column that the server computes for its kind of contract.
TEST_F(ReportSim, ServerRankingEqualsALocalSortOfTheSameQuotes) {
  StepTheMarket(100);
  std::vector<ST_BlkItem> futures;
  for (int i = 0; i < g_nQhCodes; ++i)
    if (g_pQhCodes[i].market == '0') futures.push_back(ContractRowOf(i));
  struct List {
    uint8_t market;
    std::vector<ST_BlkItem> rows;
    std::vector<uint8_t> fields;
  } lists[] = {
      {0x11, Category(0x11),
       {FIELD_LAST, FIELD_VOLUME, FIELD_CHANGE_PERCENT, FIELD_AMPLITUDE, FIELD_AVERAGE, FIELD_VOLUME_RATIO, FIELD_ORDER_DIFF,
        FIELD_ORDER_RATIO, FIELD_BIG_SELL_SHARE, FIELD_BIG_BUY_SHARE, FIELD_BIG_NET, FIELD_BIG_TURNOVER,
        FIELD_BIG_SELL_AMOUNT, FIELD_BIG_SELL_VOLUME, FIELD_BIG_BUY_AMOUNT, FIELD_BIG_BUY_VOLUME, FIELD_BIG_TOTAL,
        FIELD_BIG_COUNT, FIELD_RETURN_ON_EQUITY, FIELD_PE_RATIO, FIELD_PB_RATIO, FIELD_TURNOVER}},
      {'0', futures,
       {FIELD_LAST, FIELD_CHANGE_PERCENT, FIELD_AMPLITUDE, FIELD_AVERAGE, FIELD_ORDER_DIFF, FIELD_ORDER_RATIO,
        FIELD_OPEN_INTEREST, FIELD_INTEREST_CHANGE, FIELD_PREV_SETTLEMENT, FIELD_OPENED, FIELD_CLOSED}},
  };
  int16_t tag = 1;
  for (const List& list : lists) {
    ASSERT_GT(list.rows.size(), 25u);
    client_.replies.clear();
    Send(BuildRowRequest(list.rows.data(), 0, static_cast<int>(list.rows.size()), true, false, tag++));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
    ST_WireKey key{};
    key.market = list.market;
    for (uint8_t field : list.fields) {
      for (uint8_t sort : {uint8_t(SORT_DESCENDING | SORT_SERVER), uint8_t(SORT_ASCENDING | SORT_SERVER)}) {
        client_.replies.clear();
        Send(BuildRankingRequest(field, sort, false, 7, 0, 30, &key, 1));
        ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
        const std::vector<uint8_t>& reply = client_.replies[0];
        ASSERT_TRUE(IsRankingType(LoadLE<uint16_t>(reply.data())));
        std::vector<ST_BlkItem> ranked;
        ASSERT_EQ(ReadRankingReply(reply.data(), reply.size(), &ranked), nullptr);
        ASSERT_EQ(ranked.size(), list.rows.size());
        std::vector<ST_BlkItem> local = list.rows;
        SortReportRows(local.data(), static_cast<int>(local.size()), field, sort);
        ASSERT_NE(GetSortValue(&local.front(), field), GetSortValue(&local.back(), field))
            << "field " << int(field) << ": the rows differ in it";
        for (size_t i = 0; i < list.rows.size(); ++i)
          ASSERT_NEAR(static_cast<double>(GetSortValue(&ranked[i], field)), static_cast<double>(GetSortValue(&local[i], field)), 1e-9)
              << "market " << int(list.market) << " field " << int(field) << " sort " << int(sort) << " rank " << i;
      }
    }
  }
}

// A list page's keys (a code prefix, a futures code pattern, a block's rows with the futures by
// index) bring back exactly its rows, in the order a local sort gives them.
TEST_F(ReportSim, ListKeysRankTheListsOwnRows) {
  StepTheMarket(20);
  ASSERT_EQ(WriteSimBlockFiles(service_->Market(), dir_.Path().string()), 6);
  ST_RowListBuild list;
  AddListEntries('d', "6000", true, &list);
  AddListEntries('P', "30 117??", true, &list);
  AddListEntries('Z', "5001", true, &list);
  ASSERT_GT(list.rows.size(), 25u);
  ASSERT_FALSE(list.unkeyedRows);
  for (uint8_t field : {FIELD_LAST, FIELD_CHANGE_PERCENT, FIELD_VOLUME}) {
    client_.replies.clear();
    Send(BuildRowRequest(list.rows.data(), 0, static_cast<int>(list.rows.size()), true, false, 3));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
    client_.replies.clear();
    Send(BuildRankingRequest(field, SORT_DESCENDING | SORT_SERVER, false, 9, 0, 30, list.keys.data(), static_cast<int>(list.keys.size())));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty() && IsRankingType(LoadLE<uint16_t>(client_.replies.back().data())); }, kWaitMs));
    std::vector<ST_BlkItem> ranked = list.rows;
    ASSERT_EQ(ReadRankingReply(client_.replies.back().data(), client_.replies.back().size(), &ranked), nullptr);
    ASSERT_EQ(ranked.size(), list.rows.size()) << "field " << int(field);
    std::vector<ST_BlkItem> local = list.rows;
    SortReportRows(local.data(), static_cast<int>(local.size()), field, SORT_DESCENDING | SORT_SERVER);
    for (size_t i = 0; i < local.size(); ++i)
      ASSERT_NEAR(static_cast<double>(GetSortValue(&ranked[i], field)), static_cast<double>(GetSortValue(&local[i], field)), 1e-9)
          << "field " << int(field) << " rank " << i;
    // The block's entry for all contracts of a variety stays one after the server reordered it.
    const auto all = [](const ST_BlkItem& r) { return r.selector == SEL_ALL; };
    EXPECT_EQ(std::count_if(ranked.begin(), ranked.end(), all), std::count_if(list.rows.begin(), list.rows.end(), all));
  }
}

// A column's market restriction limits stocks and contracts on the server as it does in the terminal.
TEST_F(ReportSim, TheServerKeepsTheTerminalsRuleForRestrictedColumns) {
  StepTheMarket(20);
  const CSimMarket market = service_->Market();
  int option = -1, otherMarket = -1, exchange = -1;
  for (int i = 0; i < g_nQhCodes; ++i) {
    if (g_pQhContracts[i].kindFlags & 0x80) continue;
    if (exchange < 0 && g_pQhCodes[i].market == '0') exchange = i;
    if (option < 0 && (g_pQhContracts[i].kindFlags & QH_KIND_OPTION)) option = i;
    if (otherMarket < 0 && g_pQhCodes[i].market >= 0x40) otherMarket = i;
  }
  ASSERT_GE(exchange, 0);
  ASSERT_GE(option, 0);
  ASSERT_GE(otherMarket, 0);
  const int stock = GetZqCategoryFirst(0x11);
  const struct {
    ST_BlkItem row;
    int simRow;
  } rows[] = {{RowOf(stock), SIM_ROW_STOCK + stock},
              {ContractRowOf(exchange), SIM_ROW_CONTRACT + exchange},
              {ContractRowOf(option), SIM_ROW_CONTRACT + option},
              {ContractRowOf(otherMarket), SIM_ROW_CONTRACT + otherMarket}};
  const int field = g_colDefs.GetSize();
  g_colDefs.SetSize(field + 1);
  for (uint8_t restriction : {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0x81, 0x82, 0x83}) {
    g_colDefs[field] = {8, 0, restriction, 0, 0, -1};
    for (const auto& r : rows) {
      ASSERT_NE(static_cast<int>(r.row.index), -1);
      EXPECT_EQ(static_cast<double>(SimFieldValue(market, r.simRow, 8, restriction)),
                static_cast<double>(GetSortValue(&r.row, static_cast<uint8_t>(field))))
          << "restriction " << int(restriction) << " market " << int(r.row.market);
    }
  }
}

TEST_F(ReportSim, FuturesRankingKeysCarryTheirIndexAsInt32) {
  ST_WireKey key{};
  key.market = '0';
  Send(BuildRankingRequest(1, SORT_DESCENDING | SORT_SERVER, false, 8, 0, 5, &key, 1));
  ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
  std::vector<ST_BlkItem> ranked;
  ASSERT_EQ(ReadRankingReply(client_.replies[0].data(), client_.replies[0].size(), &ranked), nullptr);
  ASSERT_FALSE(ranked.empty());
  for (const ST_BlkItem& r : ranked) {
    EXPECT_EQ(r.market, '0');
    EXPECT_EQ(std::memcmp(r.code, g_pQhCodes[r.index].code, 6), 0);
  }
}

TEST_F(ReportSim, InsertionsAreEchoedWithTheNewRowsQuote) {
  ST_BlkItem incoming = RowOf(GetZqCategoryFirst(0x11) + 5);
  std::memset(&g_pZqHq[incoming.index], 0, sizeof(ST_ZqHq));
  std::vector<uint8_t> request = BuildInsertRequest(0x310, 12, 2, incoming);
  StoreLE<int16_t>(request.data() + 2, 3);
  Send(request);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
  std::vector<uint8_t> echo = client_.replies[0];
  std::memcpy(echo.data() + 4, request.data() + 4, 4);  // the requester the session stamped
  EXPECT_EQ(echo, request);
  EXPECT_EQ(client_.pushes, 1);
  EXPECT_NE(g_pZqHq[incoming.index].Word(8), 0);
}

TEST_F(ReportSim, MalformedAndUnknownRequestsGetNoAnswer) {
  std::vector<ST_BlkItem> rows = Category(0x11);
  std::vector<uint8_t> counted = BuildRowRequest(rows.data(), 0, 4, false, false, 1);
  StoreLE<int16_t>(counted.data() + 10, 5);
  std::vector<uint8_t> allCounted = BuildRowRequest(rows.data(), 0, 4, true, false, 1);
  StoreLE<int16_t>(allCounted.data() + 10, 9);
  ST_WireKey key{};
  key.market = 0x11;
  std::vector<uint8_t> ranking = BuildRankingRequest(1, SORT_DESCENDING, false, 2, 0, 10, &key, 1);
  StoreLE<int16_t>(ranking.data() + 10, 3);
  ST_BlkItem unknown = rows[0];
  std::memcpy(unknown.code, "699999", 6);
  std::vector<ST_BlkItem> unknownRows = {unknown};
  ST_WireKey unknownFutures{};
  unknownFutures.market = '0';
  unknownFutures.qh.index = 0x10000;
  for (const std::vector<uint8_t>& p :
       {counted, allCounted, ranking, BuildRowRequest(unknownRows.data(), 0, 1, false, false, 1),
        BuildInsertRequest(0x310, 1, 0, unknown), BuildBigOrderRequest(true, 3, 2), BuildBigOrderRequest(false, 3, 2)})
    Send(p);
  Send(BuildRankingRequest(1, SORT_DESCENDING, false, 5, 0, 10, &unknownFutures, 1));
  ASSERT_TRUE(Settle());
  ASSERT_EQ(client_.replies.size(), 2u) << "the unknown futures key's empty ranking, then the settling echo";
  EXPECT_EQ(LoadLE<int16_t>(client_.replies[0].data() + 10), 0);
  std::vector<ST_BlkItem> kept = rows;
  EXPECT_NE(ReadRankingReply(client_.replies[0].data(), client_.replies[0].size(), &kept), nullptr);
  EXPECT_EQ(client_.pushes, 1) << "only the settling insertion's quote";
  EXPECT_EQ(service_->Requests(0x20), 1);
  EXPECT_EQ(service_->Requests(0x21), 1);
}

// The server ranks by its own copy of the column file; a column moved in one and not the other
// ranks a list by another value than the one its header names.
TEST_F(ReportSim, TheServersCopyOfTheColumnsIsTheShippedFile) {
  ASSERT_EQ(g_colDefs.GetSize(), FIELD_SHIPPED_COUNT);
  for (int i = 0; i < g_colDefs.GetSize(); ++i) {
    int16_t code = 0;
    uint8_t restriction = 0;
    bool price = false;
    ASSERT_TRUE(SimColumnAt(i, &code, &restriction, &price)) << i;
    EXPECT_EQ(code, g_colDefs[i].nField) << "column " << i;
    EXPECT_EQ(restriction, g_colDefs[i].byMarket) << "column " << i;
    EXPECT_EQ(price, (g_colDefs[i].byScale >> 4) == 1) << "column " << i;
  }
  int16_t code = 0;
  uint8_t restriction = 0;
  bool price = false;
  EXPECT_FALSE(SimColumnAt(g_colDefs.GetSize(), &code, &restriction, &price));
}
