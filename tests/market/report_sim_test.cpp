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
#include "market/ranking_wire.h"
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
#include "sim/ranking_service.h"
#include "sim/report_service.h"
#include "tests/support/temp_dir.h"

namespace {

// Upper limit on a single pumped wait. The loops return as soon as their condition holds, so a
// passing run doesn't spend this time; running out makes the wait false and fails the assertion
// around it.
constexpr int kWaitMs = 10000;

// Stands in for the terminal's session window. Quote pushes go straight into the client's global
// quote store and are only counted, while other complete packets queue up in replies. Tests clear
// replies, send a request and pump until one arrives, so a reply left over from an earlier request
// would be taken for the new answer.
class Client : public CWnd {
 public:
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam) {
    const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
    if (wParam != 0) return 0;
    if (e->nKind == COMM_LOGGED_IN) loggedIn = true;
    // A login event also ends here, after its flag is set, because its kind is not COMM_DATA.
    // Partial packets are dropped, so the header reads below see a finished transfer.
    if (e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return 0;
    // The tests read replies long after this handler has returned, so the bytes are copied into a
    // vector that the client owns.
    std::vector<uint8_t> p(e->pData, e->pData + e->nReceived);
    if (LoadLE<uint16_t>(p.data()) == PKT_PUSH_QUOTE) {
      ++pushes;
      // A push header carries two int16 entry counts, at offsets 2 and 4. Their sum lets a test
      // compare the entries received with the rows it asked for, however they were split into
      // packets.
      pushedEntries += LoadLE<int16_t>(p.data() + 2) + LoadLE<int16_t>(p.data() + 4);
      OnPushQuote(p.data(), p.size());
    } else {
      replies.push_back(std::move(p));
    }
    return 0;
  }
  bool loggedIn = false;
  // Both counters run from the start of the test until something resets them; StepTheMarket relies
  // on pushes still being zero when it is called.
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
  // The order matters. The service is built on the server before it starts, the code tables are
  // loaded before any quote can arrive, and the profile is written after Start because it needs
  // the listening port. The fixture is ready only once the login event has been pumped.
  void SetUp() override {
    EnsureWidgetApplication();
    SetAppDir(dir_.Path().c_str());
    server_ = std::make_unique<QuoteServer>();
    server_->AddAccount("guest", "guest");
    service_ = std::make_unique<QuoteService>(*server_, QuoteServiceOptions{});
    ASSERT_TRUE(server_->Start());
    CSimMarket market = service_->Market();
    // Each call encodes the same local market twice, once for the pointer and once for the size.
    // Both temporaries live until the call has returned, so the pointer stays valid throughout.
    ASSERT_TRUE(init_.ProcInitData(EncodeZqInit(market).data(), EncodeZqInit(market).size()));
    ASSERT_TRUE(init_.ProcInitData(EncodeQhInit(market).data(), EncodeQhInit(market).size()));
    // The columns come from the shipped file in the source tree, so the FIELD_ constants index the
    // real table. The second path names a file that this fixture never creates.
    ASSERT_EQ(LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", dir_.File("none.cfg").c_str()), -1);
    std::string profile = dir_.File("viDadevi.cfg");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before RvDllInit opens it.
    std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nName0=sim\nAddress0=127.0.0.1\nPort0=" << server_->Port()
                           << "\n";
    ASSERT_TRUE(RvDllInit(profile.c_str()));
    ASSERT_TRUE(client_.CreateMessageOnly());
    // The connection gets the address of handle_, which Send later passes to RvSendData, and the
    // window whose message map receives the events.
    ST_RvConnect block{"行情主站", "TCP/IP", "guest", "guest", 11, client_.GetSafeHwnd(), &handle_, 421};
    ASSERT_NE(RvConnect(&block), 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.loggedIn; }, kWaitMs));
  }
  // Connections close while the window still exists, and the pump drains events already queued for
  // it before it is destroyed. The server stops before the service built on it goes away, and the
  // global tables are freed last, since applying a quote needs them.
  void TearDown() override {
    RvCloseAll(client_.GetSafeHwnd());
    PumpMessages();
    client_.DestroyWindow();
    server_->Stop();
    service_.reset();
    FreeQuoteColumns();
    FreeInitDataTables();
  }
  // A fatal assertion here leaves only this helper. The calling test records the failure but
  // carries on to its next statement.
  void Send(const std::vector<uint8_t>& p) { ASSERT_GT(RvSendData(handle_, p.data(), static_cast<int32_t>(p.size())), 0); }
  // Sends a packet after the request, so that the request's answers have all come once its answer comes.
  bool Settle() {
    // Remembering the count keeps an older 0x311 reply from ending the wait: a new reply must have
    // arrived, and the latest one must be the echo.
    size_t before = client_.replies.size();
    // The settling insertion uses the first stock in the table and brings that row's quote as a
    // push too, so tests that count pushes must allow one more for each Settle.
    ST_BlkItem first = RowOf(0);
    Send(BuildInsertRequest(0x311, ROW_CODE_APPEND, 0, first));
    return PumpMessagesUntil([&] { return client_.replies.size() > before && LoadLE<uint16_t>(client_.replies.back().data()) == 0x311; },
                             kWaitMs);
  }
  // A row and a code table entry begin with the same seven bytes, the market byte and the six code
  // characters. The index is set separately; it is the position in the stock table and also
  // selects the row's quote in g_pZqHq.
  static ST_BlkItem RowOf(int index) {
    ST_BlkItem r{};
    std::memcpy(&r, &g_pZqCodes[index], 7);
    r.index = static_cast<int16_t>(index);
    return r;
  }
  // The same for the contract table. The index counts within g_pQhCodes, so it must not be used
  // with the stock tables.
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
    // The stocks come in packets of up to 400, rounded up, with one further packet. With 1000
    // stocks, (1000 + 399) / 400 gives 3, so 4 snapshot packets are expected.
    const int snapshots = static_cast<int>((market.Stocks().size() + 399) / 400) + 1;
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == snapshots; }, kWaitMs));
    // Each step must return 1 and accounts for exactly one packet in the wait below, so the store
    // holds the last step's quotes when this returns.
    for (int i = 0; i < pushes; ++i) ASSERT_EQ(service_->PushOnce(), 1);
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.pushes == snapshots + pushes; }, kWaitMs));
  }
  // A category is one contiguous range of the stock table, so its rows come out in table order,
  // which is not sorted by any quote figure.
  std::vector<ST_BlkItem> Category(uint8_t market) {
    std::vector<ST_BlkItem> rows;
    int first = GetZqCategoryFirst(market), n = GetZqCategoryCount(market);
    for (int i = first; i < first + n; ++i) rows.push_back(RowOf(i));
    return rows;
  }

  TempDir dir_{"report_sim_"};
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<QuoteService> service_;
  // init_ keeps to the order of declaration: it is constructed with this host's address, so the
  // host must be declared before it.
  struct Host : CInitDataHost {} host_;
  CInitData init_{&host_};
  Client client_;
  int32_t handle_ = 0;
};

}  // namespace

// The first request asks for 20 rows without the all-rows flag and gets quotes alone. The second
// asks for the whole list and also gets a tagged head, which a client can take as the sign that
// the quotes are complete.
TEST_F(ReportSim, RowRequestsBringTheRowsQuotesAndAllRowsEndWithTheTaggedHead) {
  std::vector<ST_BlkItem> rows = Category(0x11);
  ASSERT_GT(rows.size(), 450u);
  const int row = 3;
  ST_ZqHq& q = g_pZqHq[rows[row].index];
  // Clearing the stored quote first means that a nonzero word afterwards can only have come from
  // the server's push.
  std::memset(&q, 0, sizeof q);
  Send(BuildRowRequest(rows.data(), 0, 20, false, false, 41));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(client_.pushes, 2) << "one 0x500 for the rows, one for the settling insertion";
  // 20 requested rows plus the one row of the settling insertion.
  EXPECT_EQ(client_.pushedEntries, 21);
  EXPECT_NE(q.Word(8), 0) << "the row's quote reached the store";
  EXPECT_EQ(client_.replies.size(), 1u) << "nothing tagged for 0x300";

  client_.pushes = client_.pushedEntries = 0;
  client_.replies.clear();
  Send(BuildRowRequest(rows.data(), 0, 450, true, true, 42));
  // Only the head is waited for. The push counts are checked straight after it without more
  // pumping, which is what proves that the quotes came first.
  ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
  const std::vector<uint8_t>& head = client_.replies[0];
  ASSERT_EQ(head.size(), 12u);
  EXPECT_EQ(LoadLE<uint16_t>(head.data()), 0x3A8);
  EXPECT_EQ(LoadLE<int16_t>(head.data() + 8), 42);
  EXPECT_EQ(LoadLE<int16_t>(head.data() + 10), 0);
  // 450 rows split as 200, 200 and 50.
  EXPECT_EQ(client_.pushes, 3) << "at most 200 entries a packet, all before the head";
  EXPECT_EQ(client_.pushedEntries, 450);
}

// The pushes first, so that volumes, amounts and big orders differ from row to row; then each list
// is fetched whole and ranked by every column that the server computes for its kind of contract.
TEST_F(ReportSim, ServerRankingEqualsALocalSortOfTheSameQuotes) {
  StepTheMarket(100);
  std::vector<ST_BlkItem> futures;
  // The contracts have no category range to ask for, so the whole table is scanned for the '0'
  // market.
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
    // Fetching the whole list brings the client's store level with the server. No step of the
    // market follows, so both sides sort the same figures for the rest of the loop.
    Send(BuildRowRequest(list.rows.data(), 0, static_cast<int>(list.rows.size()), true, false, tag++));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
    // With nothing but the market set, the key stands for the whole market, which the size check
    // on the ranked rows confirms.
    ST_WireKey key{};
    key.market = list.market;
    for (uint8_t field : list.fields) {
      for (uint8_t sort : {uint8_t(SORT_DESCENDING | SORT_SERVER), uint8_t(SORT_ASCENDING | SORT_SERVER)}) {
        client_.replies.clear();
        // The request names a window of 30 from row 0, yet the reply ranks the full list: the size
        // check below expects every row, not 30.
        Send(BuildRankingRequest(field, sort, false, 7, 0, 30, &key, 1));
        ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
        const std::vector<uint8_t>& reply = client_.replies[0];
        ASSERT_TRUE(IsRankingType(LoadLE<uint16_t>(reply.data())));
        std::vector<ST_BlkItem> ranked;
        // A null return means that the reply was accepted; a refused one gives a non-null result.
        ASSERT_EQ(ReadRankingReply(reply.data(), reply.size(), &ranked), nullptr);
        ASSERT_EQ(ranked.size(), list.rows.size());
        std::vector<ST_BlkItem> local = list.rows;
        SortReportRows(local.data(), static_cast<int>(local.size()), field, sort);
        // If every row had the same value, any order would pass. Once sorted, differing ends show
        // that the column really orders something.
        ASSERT_NE(GetSortValue(&local.front(), field), GetSortValue(&local.back(), field))
            << "field " << int(field) << ": the rows differ in it";
        // Values are compared rank by rank, not the rows themselves, because rows with equal
        // values may be ordered differently by the two sorts.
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
  // The block files must exist before the 'Z' list below is built, since that list is read from
  // them.
  ASSERT_EQ(WriteSimBlockFiles(service_->Market(), dir_.Path().string()), 6);
  ST_RowListBuild list;
  AddListEntries('d', "6000", true, &list);
  AddListEntries('P', "30 117??", true, &list);
  AddListEntries('Z', "5001", true, &list);
  ASSERT_GT(list.rows.size(), 25u);
  // Rows without a key could not be rebuilt by the server, and the ranking would then be shorter
  // than the local list. The comparison makes sense only when the keys cover every row.
  ASSERT_FALSE(list.unkeyedRows);
  for (uint8_t field : {FIELD_LAST, FIELD_CHANGE_PERCENT, FIELD_VOLUME}) {
    client_.replies.clear();
    Send(BuildRowRequest(list.rows.data(), 0, static_cast<int>(list.rows.size()), true, false, 3));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
    client_.replies.clear();
    Send(BuildRankingRequest(field, SORT_DESCENDING | SORT_SERVER, false, 9, 0, 30, list.keys.data(), static_cast<int>(list.keys.size())));
    // Checks the type of the latest reply as well as its presence, so another kind of packet
    // doesn't end the wait early.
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
  // Taken after the market has stepped, so the simulated values match the quotes already pushed
  // into the client's store.
  const CSimMarket market = service_->Market();
  int option = -1, otherMarket = -1, exchange = -1;
  // Finds the first contract of each sort needed: one on the '0' market, one option and one with a
  // market byte of 0x40 or above. Entries with the 0x80 flag are skipped. One contract may fill
  // more than one of these roles.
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
    // Each case names the same instrument twice: as a terminal row, and as a simulator row number
    // made of a base for its table plus the table index.
    ST_BlkItem row;
    int simRow;
  } rows[] = {{RowOf(stock), SIM_ROW_STOCK + stock},
              {ContractRowOf(exchange), SIM_ROW_CONTRACT + exchange},
              {ContractRowOf(option), SIM_ROW_CONTRACT + option},
              {ContractRowOf(otherMarket), SIM_ROW_CONTRACT + otherMarket}};
  // A scratch column is appended, so its field number is the old size and the shipped columns keep
  // theirs. TearDown frees the table, so the extra column doesn't reach the next test.
  const int field = g_colDefs.GetSize();
  g_colDefs.SetSize(field + 1);
  for (uint8_t restriction : {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0x81, 0x82, 0x83}) {
    // Field code 8 goes to both sides, here and in SimFieldValue, so only the restriction decides
    // whether a row shows its value. The list tries low values with and without the 0x80 bit.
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
    // The decoded index must lead to the same code in the client's table. An index read with the
    // wrong width would shift the bytes and pair a row with another contract's code.
    EXPECT_EQ(std::memcmp(r.code, g_pQhCodes[r.index].code, 6), 0);
  }
}

TEST_F(ReportSim, InsertionsAreEchoedWithTheNewRowsQuote) {
  ST_BlkItem incoming = RowOf(GetZqCategoryFirst(0x11) + 5);
  std::memset(&g_pZqHq[incoming.index], 0, sizeof(ST_ZqHq));
  std::vector<uint8_t> request = BuildInsertRequest(0x310, 12, 2, incoming);
  // Overwrites the int16 at offset 2 with a value the builder was not asked for; the comparison
  // below shows that the server returns it unchanged.
  StoreLE<int16_t>(request.data() + 2, 3);
  Send(request);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
  std::vector<uint8_t> echo = client_.replies[0];
  // Bytes 4 to 7 are the one part allowed to differ, so the request's own bytes replace them
  // before the whole packets are compared.
  std::memcpy(echo.data() + 4, request.data() + 4, 4);  // the requester the session stamped
  EXPECT_EQ(echo, request);
  // Checked as soon as the echo is in, so the new row's quote must have arrived before it.
  EXPECT_EQ(client_.pushes, 1);
  EXPECT_NE(g_pZqHq[incoming.index].Word(8), 0);
}

// Bad requests are sent back to back, then a settling insertion. Since answers come in order,
// anything the server had sent for them would already be in replies or in the push count when
// Settle returns.
TEST_F(ReportSim, MalformedAndUnknownRequestsGetNoAnswer) {
  std::vector<ST_BlkItem> rows = Category(0x11);
  std::vector<uint8_t> counted = BuildRowRequest(rows.data(), 0, 4, false, false, 1);
  // Each count field is made larger than what the packet carries: 5 for 4 rows here, 9 for 4 in
  // the all-rows request, and 3 for 1 key in the ranking.
  StoreLE<int16_t>(counted.data() + 10, 5);
  std::vector<uint8_t> allCounted = BuildRowRequest(rows.data(), 0, 4, true, false, 1);
  StoreLE<int16_t>(allCounted.data() + 10, 9);
  ST_WireKey key{};
  key.market = 0x11;
  std::vector<uint8_t> ranking = BuildRankingRequest(1, SORT_DESCENDING, false, 2, 0, 10, &key, 1);
  StoreLE<int16_t>(ranking.data() + 10, 3);
  // Only the code changes; the index still points at a real stock. A server that went by the index
  // alone would answer, and the push count would show it.
  ST_BlkItem unknown = rows[0];
  std::memcpy(unknown.code, "699999", 6);
  std::vector<ST_BlkItem> unknownRows = {unknown};
  ST_WireKey unknownFutures{};
  unknownFutures.market = '0';
  // 0x10000 needs more than 16 bits. Cut down to 16 it would become 0, the first contract, and the
  // ranking would no longer be empty.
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
  // The empty ranking is well formed on the wire, but the reader refuses it for a list that has
  // rows.
  EXPECT_NE(ReadRankingReply(client_.replies[0].data(), client_.replies[0].size(), &kept), nullptr);
  EXPECT_EQ(client_.pushes, 1) << "only the settling insertion's quote";
  // The two big-order requests were received and counted, one of each type, even though neither
  // brought a reply.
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
    // The loop needs an exact match by position, since a column number in a ranking request is an
    // index into this table on both sides.
    ASSERT_TRUE(SimColumnAt(i, &code, &restriction, &price)) << i;
    EXPECT_EQ(code, g_colDefs[i].nField) << "column " << i;
    EXPECT_EQ(restriction, g_colDefs[i].byMarket) << "column " << i;
    // The upper four bits of byScale hold the kind of scaling, and 1 marks a price: 0x12 >> 4
    // gives 1, while 0x02 >> 4 gives 0.
    EXPECT_EQ(price, (g_colDefs[i].byScale >> 4) == 1) << "column " << i;
  }
  int16_t code = 0;
  uint8_t restriction = 0;
  bool price = false;
  // One past the last column must fail; otherwise the server's copy would have columns that the
  // shipped file lacks.
  EXPECT_FALSE(SimColumnAt(g_colDefs.GetSize(), &code, &restriction, &price));
}

namespace {

// The local value a ranking kind orders by, from the client's own quotes.
long double RankingValue(const ST_BlkItem& row, uint16_t type) {
  switch (type) {
    case 0x0801: return GetSortValue(&row, FIELD_CHANGE_PERCENT);
    case 0x0802: return GetSortValue(&row, FIELD_AMPLITUDE);
    case 0x0803: return GetSortValue(&row, FIELD_VOLUME_RATIO);
    case 0x0804: return GetSortValue(&row, FIELD_VOLUME);
    // No single column holds this figure, so it is derived as big buy amount less big sell amount:
    // 500 bought and 300 sold rank as 200, and the reverse as -200.
    case 0x0808: return GetSortValue(&row, FIELD_BIG_BUY_AMOUNT) - GetSortValue(&row, FIELD_BIG_SELL_AMOUNT);
    // Takes the one remaining kind that the window test asks for. A new kind without its own case
    // would silently be compared by order ratio.
    default: return GetSortValue(&row, FIELD_ORDER_RATIO);
  }
}

ST_BlkItem RowOfKey(const ST_ContractKey& key) {
  // The row is filled from the key's leading bytes, which requires the key to be at least as long
  // as a row and to lay out its fields the same way.
  ST_BlkItem row;
  std::memcpy(&row, &key, sizeof row);
  return row;
}

}  // namespace

// Each ranking kind, fetched in windows of 200 over the whole category, orders the stocks as a
// local sort of the quotes the server pushed with the windows does; each entry carries its own key,
// name and figures.
TEST_F(ReportSim, RankingWindowsOrderTheCategoryAsItsLiveQuotes) {
  StepTheMarket(100);
  const std::vector<ST_BlkItem> category = Category(0x11);
  const int total = static_cast<int>(category.size());
  // More than 400 stocks guarantees at least three windows, so the joins between windows are
  // covered as well as a single reply.
  ASSERT_GT(total, 400);
  int16_t tag = 100;
  for (uint8_t kind : {0x40, 0x41, 0x42, 0x43, 0x48, 0x49}) {
    const uint16_t type = RankingRequestType(kind);
    std::vector<ST_BlkItem> ranked;
    for (int first = 0; first < total; first += SIM_RANK_MAX_WINDOW) {
      client_.replies.clear();
      // Asks for 50 more than the server's limit while the loop advances by the limit itself, so
      // the windows must neither overlap nor leave gaps. For 450 stocks they hold 200, 200 and 50.
      const std::vector<uint8_t> request = BuildRankWindowRequest(type, ++tag, 0x11, first, SIM_RANK_MAX_WINDOW + 50);
      Send(request);
      ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
      const std::vector<uint8_t>& reply = client_.replies[0];
      const int expected = std::min(SIM_RANK_MAX_WINDOW, total - first);
      ASSERT_EQ(reply.size(), RANK_REPLY_HEAD + RANK_REPLY_ENTRY * static_cast<size_t>(expected)) << "fewer at the end";
      EXPECT_EQ(LoadLE<uint16_t>(reply.data()), type);
      EXPECT_EQ(LoadLE<int16_t>(reply.data() + 8), tag);
      EXPECT_EQ(LoadLE<int16_t>(reply.data() + 10), 1);
      ASSERT_EQ(RankWindowEntries(reply.data(), reply.size(), SIM_RANK_MAX_WINDOW + 50), expected);
      for (int i = 0; i < expected; ++i) {
        ST_ContractKey key;
        ASSERT_TRUE(RankEntryKey(reply.data(), RANK_REPLY_HEAD, RANK_REPLY_ENTRY, i, &key));
        const uint8_t* e = reply.data() + RANK_REPLY_HEAD + RANK_REPLY_ENTRY * static_cast<size_t>(i);
        // The entry is compared with the client's own store, so the quotes pushed for this window
        // must have been applied before its reply arrived.
        const ST_ZqHq& q = g_pZqHq[key.index];
        // The name follows the seven key bytes. The two figures at offsets 19 and 31 must equal
        // quote words 8 and 9, and the bytes from 47 to the end of the entry must be zero.
        ASSERT_EQ(std::memcmp(e + 7, g_pZqCodes[key.index].name, 8), 0);
        ASSERT_EQ(LoadLE<int32_t>(e + 19), q.Word(8));
        ASSERT_EQ(LoadLE<int32_t>(e + 31), q.Word(9));
        ASSERT_EQ(std::count(e + 47, e + RANK_REPLY_ENTRY, 0), static_cast<long>(RANK_REPLY_ENTRY - 47));
        ranked.push_back(RowOfKey(key));
      }
    }
    ASSERT_EQ(ranked.size(), category.size());
    std::vector<long double> local;
    for (const ST_BlkItem& r : category) local.push_back(RankingValue(r, type));
    // The local values are gathered after the last window, from the same quotes that the replies
    // were checked against, and sorted largest first as the server does for each of these kinds.
    std::sort(local.begin(), local.end(), std::greater<>());
    ASSERT_NE(local.front(), local.back()) << "kind " << int(kind) << ": the stocks differ in it";
    for (size_t i = 0; i < ranked.size(); ++i)
      ASSERT_NEAR(static_cast<double>(RankingValue(ranked[i], type)), static_cast<double>(local[i]), 1e-9)
          << "kind " << int(kind) << " rank " << i;
  }
}

// One 0x080A brings a reply per kind bit in bit order, each with its top six; the lists of today's
// figures are the ends of a local sort.
TEST_F(ReportSim, ThePanelRequestBringsNineTopListsOfSix) {
  StepTheMarket(100);
  const std::vector<ST_BlkItem> category = Category(0x21);
  ASSERT_GT(category.size(), 100u);
  client_.replies.clear();
  Send(BuildRankPanelsRequest(77, 0x21, 6));
  ASSERT_TRUE(PumpMessagesUntil([&] { return client_.replies.size() == PANEL_KINDS; }, kWaitMs));
  const struct {
    uint8_t field;
    bool ascending;
  } orders[PANEL_KINDS] = {{FIELD_CHANGE_PERCENT, false}, {FIELD_CHANGE_PERCENT, true}, {0, false}, {0, true},
                           {FIELD_ORDER_RATIO, false},    {FIELD_ORDER_RATIO, true},    {FIELD_AMPLITUDE, false},
                           {FIELD_VOLUME_RATIO, false},   {FIELD_AMOUNT, false}};
  for (int b = 0; b < PANEL_KINDS; ++b) {
    const std::vector<uint8_t>& reply = client_.replies[static_cast<size_t>(b)];
    ASSERT_EQ(reply.size(), PANEL_REPLY_HEAD + PANEL_REPLY_ENTRY * 6);
    EXPECT_EQ(LoadLE<int16_t>(reply.data() + 8), 77);
    int32_t kind = 0;
    int n = 0;
    ASSERT_TRUE(ReadRankPanelHead(reply.data(), reply.size(), 6, &kind, &n));
    // Replies must come in bit order: the fifth one, b = 4, carries kind 16.
    EXPECT_EQ(kind, 1 << b);
    ASSERT_EQ(n, 6);
    if (orders[b].field == 0) continue;
    std::vector<long double> local;
    for (const ST_BlkItem& r : category) local.push_back(GetSortValue(&r, orders[b].field));
    if (orders[b].ascending) std::sort(local.begin(), local.end());
    else std::sort(local.begin(), local.end(), std::greater<>());
    // Only the first six places of the full local sort are compared, by value, since stocks with
    // equal figures may appear in either order.
    for (int i = 0; i < n; ++i) {
      ST_ContractKey key;
      ASSERT_TRUE(RankEntryKey(reply.data(), PANEL_REPLY_HEAD, PANEL_REPLY_ENTRY, i, &key));
      const ST_BlkItem row = RowOfKey(key);
      ASSERT_NEAR(static_cast<double>(GetSortValue(&row, orders[b].field)), static_cast<double>(local[static_cast<size_t>(i)]), 1e-9)
          << "kind " << (1 << b) << " line " << i;
    }
  }
}

// The server's faults and hostile packets: the terminal reads no entry past the packet, the window
// it expects or the panel's rows, and a negative count as none.
TEST_F(ReportSim, ShortEmptyAndOvercountedRankingRepliesAreClampedToWhatTheyCarry) {
  // In each case the count field is checked as sent and the reader's result as clamped. With the
  // last fault the window claims 43 entries but carries 40, and the panel claims 9 but gives 6.
  const struct {
    SimRankFault fault;
    int16_t count;     // the count field of a 40-row window
    int entries;       // the entries carried
    int panelCount;
    int panelEntries;
  } cases[] = {{SimRankFault::kShortWindow, 20, 20, 3, 3},
               {SimRankFault::kEmptyWindow, 0, 0, 0, 0},
               {SimRankFault::kCountPastPacket, 43, 40, 9, 6}};
  int16_t tag = 200;
  for (const auto& c : cases) {
    // The fault is set on the service and applies to the window request and the panel request that
    // follow, until the next case replaces it.
    service_->SetRankFault(c.fault);
    client_.replies.clear();
    Send(BuildRankWindowRequest(0x0801, ++tag, 0x11, 0, 40));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !client_.replies.empty(); }, kWaitMs));
    const std::vector<uint8_t>& reply = client_.replies[0];
    EXPECT_EQ(LoadLE<int16_t>(reply.data() + 12), c.count);
    EXPECT_EQ(reply.size(), RANK_REPLY_HEAD + RANK_REPLY_ENTRY * static_cast<size_t>(c.entries));
    EXPECT_EQ(RankWindowEntries(reply.data(), reply.size(), 40), c.entries);
    client_.replies.clear();
    Send(BuildRankPanelsRequest(++tag, 0x11, 6));
    ASSERT_TRUE(PumpMessagesUntil([&] { return client_.replies.size() == PANEL_KINDS; }, kWaitMs));
    int32_t kind = 0;
    // Starting at -1 shows that the reader writes the count even when it is zero.
    int n = -1;
    ASSERT_TRUE(ReadRankPanelHead(client_.replies[0].data(), client_.replies[0].size(), 6, &kind, &n));
    EXPECT_EQ(LoadLE<int16_t>(client_.replies[0].data() + 16), c.panelCount);
    EXPECT_EQ(n, c.panelEntries);
  }

  std::vector<uint8_t> p(RANK_REPLY_HEAD + RANK_REPLY_ENTRY * 2, 0);
  StoreLE<uint16_t>(p.data(), 0x0801);
  // The result is the smallest of the claimed count, the whole entries that fit and the expected
  // window, and never below zero. One byte short of two entries leaves one; a packet shorter than
  // its head, or a negative window, gives none.
  const struct {
    int16_t count;
    size_t size;
    int expected;
    int entries;
  } hostile[] = {{2, p.size(), 40, 2}, {-5, p.size(), 40, 0}, {INT16_MAX, p.size(), 40, 2}, {2, p.size(), 1, 1},
                 {2, p.size() - 1, 40, 1}, {2, RANK_REPLY_HEAD - 1, 40, 0}, {2, p.size(), -3, 0}};
  for (const auto& h : hostile) {
    StoreLE(p.data() + 12, h.count);
    EXPECT_EQ(RankWindowEntries(p.data(), h.size, h.expected), h.entries) << h.count << " " << h.size;
  }
  EXPECT_EQ(RankWindowEntries(nullptr, 100, 40), 0);
  std::vector<uint8_t> panel(PANEL_REPLY_HEAD + PANEL_REPLY_ENTRY, 0);
  StoreLE<uint16_t>(panel.data(), REQ_RANK_PANELS);
  int32_t kind = 0;
  int n = 0;
  // A negative count is read as zero but the head is still accepted, so the call returns true.
  StoreLE<int16_t>(panel.data() + 16, -1);
  ASSERT_TRUE(ReadRankPanelHead(panel.data(), panel.size(), 6, &kind, &n));
  EXPECT_EQ(n, 0);
  // Five entries are claimed and one is carried, so one is reported even though the panel has room
  // for six.
  StoreLE<int16_t>(panel.data() + 16, 5);
  ASSERT_TRUE(ReadRankPanelHead(panel.data(), panel.size(), 6, &kind, &n));
  EXPECT_EQ(n, 1);
  // A truncated head and, below, a packet of another type are refused outright instead of being
  // read as an empty panel.
  EXPECT_FALSE(ReadRankPanelHead(panel.data(), PANEL_REPLY_HEAD - 1, 6, &kind, &n));
  StoreLE<uint16_t>(panel.data(), 0x0801);
  EXPECT_FALSE(ReadRankPanelHead(panel.data(), panel.size(), 6, &kind, &n));
  // An entry naming a futures market or a code the table lacks gives no row.
  ST_ContractKey key;
  // The market byte opens the entry and the code follows it. First the market is wrong for a stock
  // ranking, then the market is right but the code is unknown; either one alone must be enough to
  // give no row.
  panel[PANEL_REPLY_HEAD] = '0';
  EXPECT_FALSE(RankEntryKey(panel.data(), PANEL_REPLY_HEAD, PANEL_REPLY_ENTRY, 0, &key));
  panel[PANEL_REPLY_HEAD] = 0x11;
  std::memcpy(panel.data() + PANEL_REPLY_HEAD + 1, "ZZZZZZ", 6);
  EXPECT_FALSE(RankEntryKey(panel.data(), PANEL_REPLY_HEAD, PANEL_REPLY_ENTRY, 0, &key));
}
