// Orders on their way out and back: a gateway report into 10,000 orders, a burst of order and
// trade answers, the desk's send to bytes queued, and the simulated engine's insert among
// 10,000 working orders, and the day files of 50,000 orders and 20,000 fills saved and loaded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/gateway_owner.h"
#include "core/code_tables.h"
#include "core/futures_varieties.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/gateway_server.h"
#include "sim/order_matching.h"
#include "trade/session/closable.h"
#include "trade/session/exchange_status.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/order_desk.h"
#include "trade/session/record_upkeep.h"
#include "trade/session/trade_files.h"

namespace {

// Times an order's handling layer by layer, with no more of the program around it than each layer
// needs. Listener gives a CGatewaySession its accounts and store, so packets go straight into
// OnPacket, while Owner is a window that passes link messages to the session for sends over a
// loopback gateway. The engine, closable quantity, profit and day file benches call their
// functions directly. The made-up data must agree: the stores use account 7, and reports reach
// their orders through the numbers from 1000 up that FillOrders gives.
constexpr int kOrders = 10000;

// Accepts any contract with a multiplier of 5, so the sessions can resolve instruments without
// loaded code tables.
bool AnyContract(char exchange, const char*, SfitContract* out) {
  *out = {};
  out->key.market = static_cast<uint8_t>(exchange);
  out->multiplier = 5;
  return true;
}

// Stands in for the panel: the session asks it for accounts and the store, and a refresh request
// is only counted, so no window work enters the timing.
struct Listener : GatewaySessionListener {
  CTradeStore store;
  int refreshes = 0;
  int GwAccountCount() const override { return store.m_arrAccount.GetSize(); }
  ST_TradeAccount* GwAccountAt(int i) override { return &store.m_arrAccount[i]; }
  CTradeStore* GwStore() override { return &store; }
  void PostGwRefresh(int) override { ++refreshes; }
};

// Account 7 becomes index 0, which the benches pass to OnPacket. Orders get the numbers 1000 to
// 10999 in order, so the order at index i has number 1000 + i.
void FillOrders(CTradeStore& store) {
  ST_TradeAccount a;
  a.accountId = 7;
  store.AddAccount(a);
  for (int i = 0; i < kOrders; ++i) {
    ST_WtOrder o;
    o.accountId = 7;
    o.exchange = '0';
    std::strcpy(o.instrument, "cu2601");
    o.qty = 2;
    o.orderNo = 1000 + i;
    o.status = WT_ST_QUEUED;
    store.AddOrder(o);
  }
}

// Lays the header and body end to end and writes their joint size into the header. The body is
// copied as raw bytes, so it must be a plain wire struct without pointers.
template <typename Body>
std::vector<uint8_t> Packet(uint16_t code, const Body& body, uint16_t aux = 0, int16_t count = 1) {
  ST_GwReplyHead h{code, static_cast<uint32_t>(sizeof h + sizeof body), 0, aux, count, 0, 0, 7};
  std::vector<uint8_t> p(sizeof h + sizeof body);
  std::memcpy(p.data(), &h, sizeof h);
  std::memcpy(p.data() + sizeof h, &body, sizeof body);
  return p;
}

// Matches the exchange, instrument and quantity that FillOrders stores, but with the status
// cancelled where the stored order is queued, so the first report for an order brings a change.
ST_GwOrderReport Report(int32_t orderNo) {
  ST_GwOrderReport r{};
  r.exchange = '0';
  std::strcpy(r.instrument, "cu2601");
  r.quantity = 2;
  r.orderNo = orderNo;
  r.status = WT_ST_CANCELLED;
  return r;
}

// One pushed order report for an order in the middle of 10,000, to its refresh request.
void BM_GatewayReportIntoOrders(benchmark::State& state) {
  Listener l;
  FillOrders(l.store);
  CGatewaySession session(0, &l);
  session.SetContractLookup(&AnyContract);
  // Number 1000 + 5000 = 6000 is the order at index 5000, halfway through the list. The same
  // packet is sent on every pass, so only the first one brings news.
  const std::vector<uint8_t> report = Packet(GW_RTN_ORDER_CANCELLED | GW_SUCCESS_BIT, Report(1000 + kOrders / 2));
  for (auto _ : state) session.OnPacket(l.store.m_arrAccount[0], report.data(), report.size());
  state.counters["refreshes"] = l.refreshes;
}
BENCHMARK(BM_GatewayReportIntoOrders)->Unit(benchmark::kMicrosecond);

// The answers of a query: 10,000 orders and 10,000 trades, into a store that holds the orders.
void BM_QueryAnswersBurst(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> answers;
  // The packets form one numbered reply: aux runs from 0 to 9999 and count is 10,000 in each.
  // Count is an int16_t, so kOrders must not exceed 32767.
  for (int i = 0; i < kOrders; ++i)
    answers.push_back(Packet(GW_RSP_QRY_ORDERS | GW_SUCCESS_BIT, Report(1000 + i), static_cast<uint16_t>(i),
                             static_cast<int16_t>(kOrders)));
  for (int i = 0; i < kOrders; ++i) {
    ST_GwTradeReport t{};
    t.exchange = '0';
    std::strcpy(t.instrument, "cu2601");
    t.quantity = 1;
    t.tradeNo = 50000 + i;
    t.orderNo = 1000 + i;
    t.openQuantity = 1;
    answers.push_back(Packet(GW_RSP_QRY_TRADES | GW_SUCCESS_BIT, t, static_cast<uint16_t>(i), static_cast<int16_t>(kOrders)));
  }
  for (auto _ : state) {
    // The answers change the store, so each pass gets a new store and session, built while the
    // clock is stopped.
    state.PauseTiming();
    Listener l;
    FillOrders(l.store);
    CGatewaySession session(0, &l);
    session.SetContractLookup(&AnyContract);
    state.ResumeTiming();
    for (const auto& p : answers) session.OnPacket(l.store.m_arrAccount[0], p.data(), p.size());
    state.counters["refreshes"] = l.refreshes;
  }
}
BENCHMARK(BM_QueryAnswersBurst)->Unit(benchmark::kMillisecond);

// The engine's insert of a resting order into a book that holds 10,000 working ones.
void BM_EngineInsertAmongWorkingOrders(benchmark::State& state) {
  sim::QuoteTable quotes(sim::DefaultGatewayQuotes());
  int32_t orderNo = 1, tradeNo = 1;
  sim::OrderBook book(&quotes, 1e12, &orderNo, &tradeNo);
  sim::OrderRequest r;
  r.exchange = '0';
  r.instrument = "cu2601";
  r.price = 71000;
  r.quantity = 1;
  sim::EngineEvents events;
  int32_t no = 0;
  // Stops at 9,999 orders, so that the timed insert adds the 10,000th.
  for (int i = 0; i < kOrders - 1; ++i) book.Insert(r, &no, &events);
  for (auto _ : state) {
    state.PauseTiming();
    // Inserting into a copy keeps the book from growing from pass to pass. Making the copy is kept
    // out of the timing.
    sim::OrderBook fresh = book;
    state.ResumeTiming();
    benchmark::DoNotOptimize(fresh.Insert(r, &no, &events));
  }
}
BENCHMARK(BM_EngineInsertAmongWorkingOrders)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The panel's side of one gateway account: the link's messages to its session.
class Owner : public CWnd, public GatewaySessionListener {
 public:
  CTradeStore store;
  int loggedIn = 0;
  int answers = 0;
  int GwAccountCount() const override { return store.m_arrAccount.GetSize(); }
  ST_TradeAccount* GwAccountAt(int i) override { return &store.m_arrAccount[i]; }
  void OnGwLoggedIn(ST_TradeAccount&) override { ++loggedIn; }
  // Both link messages need account 0 to have a session. Before one is set, or once it is cleared
  // at the end of the bench, they fall through to CWnd.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    CGatewaySession* s = store.m_arrAccount.IsEmpty() ? nullptr : store.m_arrAccount[0].gateway;
    if (message == UM_GW_PACKET && s != nullptr) {
      const auto* in = reinterpret_cast<const ST_GwIncoming*>(lParam);
      // Refused or taken: the book's funds run out after some thousand resting orders.
      if (in->nLength >= 2 && ((in->pBuffer[1] << 8 | in->pBuffer[0]) & ~GW_SUCCESS_BIT) == GW_RSP_ORDER_INSERT) ++answers;
      return s->OnPacket(store.m_arrAccount[0], in->pBuffer, static_cast<size_t>(in->nLength));
    }
    if (message == UM_GW_SENDPUMP && s != nullptr && s->Connection() != nullptr) {
      s->Connection()->PumpSend();
      --s->Connection()->m_nPumpPosts;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The desk's SendOrder of a gateway order, to its bytes queued on a logged-in loopback link; then
// the same to the simulated gateway's insert answer.
void BM_SendOrder(benchmark::State& state) {
  const bool toAnswer = state.range(0) != 0;
  EnsureApplication();
  sim::SimGateway gateway;
  if (!gateway.Start()) {
    state.SkipWithError("no gateway");
    return;
  }
  // The server must be listed before the session starts below, as the port is known only once the
  // gateway runs.
  AddLoopbackTradeServer(gateway.Port());
  Owner owner;
  owner.CreateMessageOnly();
  ST_TradeAccount a;
  a.accountId = 7;
  std::strcpy(a.userId, "880001");
  std::strcpy(a.password, "111111");
  owner.store.AddAccount(a);
  // The reference points into the store's array, so no account may be added while it is in use.
  ST_TradeAccount& account = owner.store.m_arrAccount[0];
  account.gateway = new CGatewaySession(owner.GetSafeHwnd(), &owner);
  account.gateway->Start(account);
  // The login arrives as window messages, so the queue has to be pumped while waiting. After a
  // timeout the timed loop does not run, but the teardown below still does.
  if (!PumpMessagesUntil([&] { return owner.loggedIn == 1; }, 5000)) state.SkipWithError("no login");
  OrderDeskListener quiet;
  COrderDesk desk(&owner.store, &quiet);
  for (uint8_t& s : g_abExchangeState) s = 8;
  for (auto _ : state) {
    // The lock covers the new order from its creation until it is sent, as o points into the
    // shared list. It is released before the pump, so that handlers of the answer do not run under
    // it.
    CSingleLock lock(&owner.store.m_mutexOrder, TRUE);
    ST_WtOrder* o = desk.AddPendingOrder();
    o->accountId = 7;
    o->exchange = '0';
    std::strcpy(o->instrument, "cu2601");
    o->price = 71000;
    o->qty = 1;
    // Taken before the send, so the wait below ends only on an answer counted after it.
    const int answered = owner.answers;
    desk.SendOrder(*o, account);
    lock.Unlock();
    if (toAnswer && !PumpMessagesUntil([&] { return owner.answers > answered; }, 5000)) {
      state.SkipWithError("no answer");
      break;
    }
  }
  state.counters["orders"] = owner.store.m_arrOrder.GetSize();
  // The session goes first, while its window still exists. With the pointer cleared, messages left
  // in the queue reach CWnd when pumped, and only then are the window, the server list and the
  // gateway taken down.
  delete account.gateway;
  account.gateway = nullptr;
  PumpMessages();
  owner.DestroyWindow();
  g_arrTradeServer.RemoveAll();
  gateway.Stop();
}
// The number of passes is fixed because each one leaves an order in the store, so the list reaches
// the same length in every run.
BENCHMARK(BM_SendOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

namespace {

// Closable hands of a self-kept gateway position over 10,000 trades and 10,000 orders of the day.
void BM_GetClosableQty(benchmark::State& state) {
  CTradeStore store;
  ST_TradeAccount a;
  a.accountId = 7;
  a.brokerType = 0x21;
  store.AddAccount(a);
  ST_ContractKey key{};
  key.market = '0';
  std::memcpy(key.code, "cu2601", 6);
  for (int i = 0; i < kOrders; ++i) {
    ST_CjTrade t;
    t.accountId = 7;
    t.key = key;
    // The last character runs from 0 to 9, which spreads the trades over cu2600 to cu2609.
    t.key.code[5] = static_cast<char>('0' + i % 10);  // one in ten of this contract
    t.exchange = '0';
    t.flags = i % 2 ? WT_SELL | WT_CLOSE : 0;
    t.qty = 1;
    t.tradeNo = i + 1;
    t.price = 72000;
    store.AddTrade(t);
    ST_WtOrder o;
    o.accountId = 7;
    o.key = t.key;
    o.flags = WT_SELL | WT_CLOSE;
    o.qty = 1;
    // Every third order is still queued. Of those for cu2601 these are i = 21, 51, 81 and so on,
    // 333 orders in all.
    o.status = i % 3 ? WT_ST_FILLED : WT_ST_QUEUED;
    store.AddOrder(o);
  }
  // Asks for cu2601, whose records are i = 1, 11, 21 and so on, 1,000 of the 10,000. These i are
  // odd, so its trades are sell closes.
  key.code[5] = '1';
  for (auto _ : state) {
    // Put back before each call, so that every pass starts from the same account state.
    store.m_arrAccount[0].lastTradeNo = 0;
    benchmark::DoNotOptimize(GetClosableQty(store, store.m_arrAccount[0], key));
  }
}
BENCHMARK(BM_GetClosableQty)->Unit(benchmark::kMicrosecond);

// The profits of 2,000 positions at new prices.
void BM_PositionProfits(benchmark::State& state) {
  std::vector<ST_CcPosition> positions(2000);
  for (size_t i = 0; i < positions.size(); ++i) {
    positions[i].longQty = 3;
    positions[i].longHoldAvg = positions[i].longOpenAvg = 72000;
    positions[i].shortQty = 1;
    positions[i].shortHoldAvg = positions[i].shortOpenAvg = 72100;
  }
  double price = 72000;
  for (auto _ : state) {
    // A new price on every pass, so that no position is recalculated at the price it already had.
    price += 10;
    int changed = 0;
    for (ST_CcPosition& p : positions) {
      p.lastPrice = price;
      changed += CalcPositionProfit(p, 5);
    }
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_PositionProfits)->Unit(benchmark::kMicrosecond);

// The panel's 5 s pass as the running program makes it: 2,000 positions over 200 contracts, each
// looked up in the code table and recalculated at its live last price, which moved.
void BM_RefreshPositionProfits(benchmark::State& state) {
  constexpr int kContracts = 200;
  std::vector<ST_CodeRec> codes(kContracts);
  std::vector<ST_QhContract> contracts(kContracts);
  std::vector<ST_QhHq> quotes(kContracts);
  for (int i = 0; i < kContracts; ++i) {
    codes[i] = {};
    codes[i].market = '0';
    std::snprintf(codes[i].code, sizeof codes[i].code, "C%04d", i);
    contracts[i] = {};
    // Indexes g_futVarities, which gets a single entry below, so all 200 contracts share its lot
    // size of 5.
    contracts[i].varity = 0;
    quotes[i] = {};
  }
  // The globals are about to point into vectors local to this function. They are saved here and
  // restored at the end, or later benches would read freed memory.
  ST_CodeRec* savedCodes = g_pQhCodes;
  ST_QhContract* savedContracts = g_pQhContracts;
  ST_QhHq* savedQuotes = g_pQhHq;
  const int32_t savedCount = g_nQhCodes;
  const std::vector<ST_FutVarity> savedVarieties = g_futVarities;
  g_pQhCodes = codes.data();
  g_pQhContracts = contracts.data();
  g_pQhHq = quotes.data();
  g_nQhCodes = kContracts;
  g_futVarities.assign(1, ST_FutVarity{});
  g_futVarities[0].lotSize = 5;
  CTradeStore store;
  for (int i = 0; i < 2000; ++i) {
    ST_CcPosition p;
    p.accountId = 7;
    std::memcpy(&p.key, &codes[i % kContracts], 7);
    // The index must name the same slot in the code, contract and quote arrays as the copied key
    // does: position 200 is back at contract 0.
    p.key.index = static_cast<int16_t>(i % kContracts);
    p.longQty = 3;
    p.longHoldAvg = p.longOpenAvg = 72000;
    p.shortQty = 1;
    p.shortHoldAvg = p.shortOpenAvg = 72100;
    store.AddPosition(p);
  }
  int32_t price = 72000;
  for (auto _ : state) {
    price += 10;
    // All 200 quotes move before each refresh, so every position finds a changed price.
    for (ST_QhHq& q : quotes) q.SetWord(8, price);
    benchmark::DoNotOptimize(RefreshPositionProfits(store));
  }
  g_pQhCodes = savedCodes;
  g_pQhContracts = savedContracts;
  g_pQhHq = savedQuotes;
  g_nQhCodes = savedCount;
  g_futVarities = savedVarieties;
}
BENCHMARK(BM_RefreshPositionProfits)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

constexpr int kDayOrders = 50000;
constexpr int kDayTrades = 20000;
// Saving and loading must use the same day, so both benches take it from here.
constexpr int32_t kFileDay = 20260105;

// The name ends in a slash, ready for file names to be appended, and holds the process id so that
// parallel runs do not share files. The caller removes the folder.
std::string BenchFolder() {
  const std::string folder = std::filesystem::temp_directory_path().string() + "/bench_trade_files_" +
                             std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  return folder;
}

// The trades belong to the first 20,000 orders: trade i + 1 is a fill of order 1000 + i.
void FillDay(CTradeStore& store) {
  for (int i = 0; i < kDayOrders; ++i) {
    ST_WtOrder o;
    o.accountId = 7;
    o.exchange = '0';
    o.orderNo = 1000 + i;
    store.AddOrder(o);
  }
  for (int i = 0; i < kDayTrades; ++i) {
    ST_CjTrade t;
    t.accountId = 7;
    t.exchange = '0';
    t.tradeNo = i + 1;
    t.orderNo = 1000 + i;
    store.AddTrade(t);
  }
}

// Every list changed since the last save: all written. Arg 1: nothing changed, nothing written.
void BM_SaveTradeFiles(benchmark::State& state) {
  const std::string folder = BenchFolder();
  CTradeStore store;
  FillDay(store);
  CTradeFiles files(&store, folder);
  files.m_nFileDate = kFileDay;
  // A first save outside the timing, so that with Arg 1 even the first timed pass finds nothing
  // changed.
  files.SaveTradeFiles();
  int32_t n = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      state.PauseTiming();
      // Changing one record is enough to make its list differ from what was saved. The value n
      // rises on each pass, so it never equals the one written before.
      store.m_arrOrder[0].qty = ++n;
      store.m_arrTrade[0].qty = n;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(files.SaveTradeFiles());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveTradeFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadTradeFiles(benchmark::State& state) {
  const std::string folder = BenchFolder();
  {
    // The files are written from a store of their own that is gone before the timing starts, so
    // the records loaded below can only come from disk.
    CTradeStore store;
    FillDay(store);
    CTradeFiles files(&store, folder);
    files.m_nFileDate = kFileDay;
    files.SaveTradeFiles();
  }
  CTradeStore store;
  CTradeFiles files(&store, folder);
  for (auto _ : state) files.LoadTradeFiles(kFileDay);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadTradeFiles)->Unit(benchmark::kMillisecond);

}  // namespace
