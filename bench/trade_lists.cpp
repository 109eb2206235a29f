// The trade panel's hot paths: the orders list refreshed over 1,000 and 10,000 orders, its 25
// visible rows repainted, a burst of 1,000 reports folded into its refreshes, the positions list
// after the profit pass, the order window's quote refresh for an unchanged and a moving quote, its
// price step and its 下单 to bytes queued, the trigger and arbitrage monitors after a push, the
// one-click strip after a push that leaves its prices as they are, and the panel's one-second pass.
#include "bench/counting_new.h"
#include "bench/gateway_owner.h"
#include "core/code_tables.h"
#include "core/futures_varieties.h"
#include "platform/ui/message_pump.h"
#include "res/order_ids.h"
#include "res/resource_table.h"
#include "sim/gateway_server.h"
#include "tests/trade/ui/trade_host_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/record_upkeep.h"
#include "trade/ui/dlg_order.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"
#include "trade/ui/trade_notify.h"
#include "trade/ui/trade_upkeep.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kContracts = 20;

// A panel with one account and its orders over a small futures market, without a frame.
struct Panel {
  explicit Panel(int orders) {
    EnsureWidgetApplication();
    LoadResources();
    for (int i = 0; i < kContracts; ++i) {
      ST_CodeRec rec{};
      rec.market = '1';
      char id[16];
      std::snprintf(id, sizeof id, "m26%02d", i + 1);
      std::memcpy(rec.code, id, 6);
      codes.push_back(rec);
      ST_QhContract c{};
      c.kindFlags = QH_KIND_FUTURES;
      c.varity = -1;
      std::memcpy(c.instrumentId, id, std::strlen(id));
      contracts.push_back(c);
      ST_QhHq q{};
      q.stamp = 1;
      q.SetWord(HQ_WORD_LAST, 2800);
      q.SetWord(HQ_WORD_BID, 2799);
      q.SetWord(HQ_WORD_ASK, 2801);
      q.SetWord(HQ_WORD_BID_VOLUME, 10);
      q.SetWord(HQ_WORD_ASK_VOLUME, 12);
      q.SetWord(19, 3000);
      q.SetWord(21, 2600);
      quotes.push_back(q);
    }
    g_pQhCodes = codes.data();
    g_nQhCodes = kContracts;
    g_pQhContracts = contracts.data();
    g_pQhHq = quotes.data();
    ST_TradeAccount a;
    std::strcpy(a.userId, "880001");
    std::strcpy(a.name, "ZhangSan");
    a.accountId = 1;
    a.exchangeMarks[1] = '1';
    bar.m_arrAccount.Add(a);
    for (int i = 0; i < orders; ++i) {
      ST_WtOrder o;
      const int c = i % kContracts;
      std::memcpy(&o.key, &codes[static_cast<size_t>(c)], 7);
      o.key.index = static_cast<int16_t>(c);
      o.accountId = 1;
      o.exchange = '1';
      std::memcpy(o.instrument, contracts[static_cast<size_t>(c)].instrumentId, 6);
      o.orderNo = 1000 + i;
      o.status = i % 3 == 0 ? 'c' : 'a';
      o.price = 2800 + i % 7;
      o.qty = 1 + i % 5;
      o.sendTime = 1767600000 + i;
      bar.m_arrOrder.Add(o);
    }
  }
  ~Panel() {
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    g_pQhHq = nullptr;
  }
  std::vector<ST_CodeRec> codes;
  std::vector<ST_QhContract> contracts;
  std::vector<ST_QhHq> quotes;
  CTradeBar bar;
};

void BM_OrdersListRefresh(benchmark::State& state) {
  Panel panel(static_cast<int>(state.range(0)));
  CDlgOrderList list(&panel.bar, 2, BenchHostWindow());
  list.CreateList();
  list.MoveWindow(0, 0, 1200, 400);
  list.Refresh(TRUE);
  PumpMessages();
  {
    AllocationCounter count(state);
    for (auto _ : state) list.Refresh(TRUE);
  }
  state.counters["rows"] = list.Grid().GetRowCount() - 1;
  list.DestroyWindow();
}
BENCHMARK(BM_OrdersListRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OrderWindowRefreshQuote(benchmark::State& state) {
  Panel panel(0);
  const bool moving = state.range(0) != 0;
  ST_ContractKey key{};
  std::memcpy(&key, &panel.codes[0], 7);
  CDlgOrder dlg(&panel.bar.m_arrAccount, &key, static_cast<int>(IDD_ORDER), ORDER_KIND_NORMAL, nullptr, &panel.bar);
  dlg.CreateOrderWindow(nullptr);
  dlg.ShowWindow(SW_SHOW);
  PumpMessages();
  int n = 0;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      if (moving) g_pQhHq[0].SetWord(HQ_WORD_ASK, 2801 + (++n & 1));
      dlg.RefreshQuote();
    }
  }
  dlg.DestroyWindow();
}
BENCHMARK(BM_OrderWindowRefreshQuote)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The orders list sized to show 25 rows of 1,000 orders, its grid repainted through WM_PAINT.
void BM_OrdersListPaintVisibleRows(benchmark::State& state) {
  Panel panel(1000);
  CDlgOrderList list(&panel.bar, 2, BenchHostWindow());
  list.CreateList();
  list.Refresh(TRUE);
  CGridCtrl& grid = list.Grid();
  const int rowHeight = grid.GetRowHeight(1);
  const int wanted = grid.GetFixedRowHeight() + 25 * rowHeight;
  list.MoveWindow(0, 0, 1600, wanted);
  list.ShowWindow(SW_SHOW);
  PumpMessages();
  CRect client;
  grid.GetClientRect(&client);
  // The list's frame and scroll bar take their share: the grid's client gets the 25 rows.
  list.MoveWindow(0, 0, 1600, 2 * wanted - client.Height());
  PumpMessages();
  grid.GetClientRect(&client);
  state.counters["rows_shown"] = (client.Height() - grid.GetFixedRowHeight()) / rowHeight;
  state.counters["columns"] = grid.GetColumnCount();
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      grid.Invalidate(FALSE);
      grid.UpdateWindow();
    }
  }
  list.DestroyWindow();
}
BENCHMARK(BM_OrdersListPaintVisibleRows)->Unit(benchmark::kMicrosecond);

// The panel's side of a burst: its refresh requests go through the notifier, which folds those
// posted while one is on its way into one, and the orders list refreshes as the panel asks it.
class BurstPanel : public StandInPanel {
 public:
  CDlgOrderList* list = nullptr;
  int calls = 0;    // Refresh asked of the list
  int rebuilt = 0;  // of those, the ones that rewrote the rows (option 18 may hold one back)
  void RefreshList(int kind) override {
    if (kind != 2 || list == nullptr) return;
    ++calls;
    const auto start = std::chrono::steady_clock::now();
    list->Refresh(FALSE);
    if (std::chrono::steady_clock::now() - start > std::chrono::microseconds(100)) ++rebuilt;
  }
};

struct BurstListener : GatewaySessionListener {
  CTradeBar* bar = nullptr;
  CTradeNotify* notify = nullptr;
  int GwAccountCount() const override { return bar->m_arrAccount.GetSize(); }
  ST_TradeAccount* GwAccountAt(int i) override { return &bar->m_arrAccount[i]; }
  CTradeStore* GwStore() override { return bar; }
  void PostGwRefresh(int kind) override { notify->PostRefresh(kind); }
};

bool AnyDceContract(char exchange, const char*, SfitContract* out) {
  *out = {};
  out->key.market = static_cast<uint8_t>(exchange);
  out->multiplier = 10;
  return true;
}

// 1,000 pushed gateway order reports, one for each of the 1,000 orders the list (tab 2) shows,
// then the queue drained: Arg 0 without option 18, Arg 1 with it (a burst within 200 ms of the
// last rewrite leaves the rows to the list's timer).
void BM_ReportBurstWithOrdersShown(benchmark::State& state) {
  constexpr int kReports = 1000;
  Panel panel(kReports);
  const uint8_t saved = g_abTaBaseCfg[18];
  g_abTaBaseCfg[18] = static_cast<uint8_t>(state.range(0));
  BurstPanel host;
  host.Create();
  host.tab = 2;
  CDlgOrderList list(&panel.bar, 2, BenchHostWindow());
  list.CreateList();
  list.MoveWindow(0, 0, 1600, 500);
  list.Refresh(TRUE);
  host.list = &list;
  BurstListener listener;
  listener.bar = &panel.bar;
  listener.notify = &host.notify;
  CGatewaySession session(0, &listener);
  session.SetContractLookup(&AnyDceContract);
  std::vector<std::vector<uint8_t>> reports;
  for (int i = 0; i < kReports; ++i) {
    const ST_WtOrder& o = panel.bar.m_arrOrder[i];
    ST_GwOrderReport r{};
    r.exchange = o.exchange;
    std::memcpy(r.instrument, o.instrument, sizeof o.instrument);
    r.quantity = o.qty;
    r.openQuantity = o.qty;
    r.orderNo = o.orderNo;
    r.status = WT_ST_QUEUED;
    ST_GwReplyHead h{GW_RTN_ORDER | GW_SUCCESS_BIT, static_cast<uint32_t>(sizeof h + sizeof r), 0, 0, 1, 0, 0, 1};
    std::vector<uint8_t> p(sizeof h + sizeof r);
    std::memcpy(p.data(), &h, sizeof h);
    std::memcpy(p.data() + sizeof h, &r, sizeof r);
    reports.push_back(std::move(p));
  }
  PumpMessages();
  int bursts = 0;
  for (auto _ : state) {
    for (const auto& p : reports) session.OnPacket(panel.bar.m_arrAccount[0], p.data(), p.size());
    PumpMessages();
    ++bursts;
  }
  state.counters["refreshes_per_burst"] = static_cast<double>(host.calls) / bursts;
  state.counters["rewrites_per_burst"] = static_cast<double>(host.rebuilt) / bursts;
  g_abTaBaseCfg[18] = saved;
  list.DestroyWindow();
  host.DestroyWindow();
}
BENCHMARK(BM_ReportBurstWithOrdersShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// count positions over the 20 contracts, of the accounts 1 to accounts in turn, long 3 and short 1.
void AddPositions(Panel& panel, int count, int accounts) {
  for (int i = 0; i < count; ++i) {
    ST_CcPosition p;
    const int c = i % kContracts;
    std::memcpy(&p.key, &panel.codes[static_cast<size_t>(c)], 7);
    p.key.index = static_cast<int16_t>(c);
    p.accountId = static_cast<uint16_t>(1 + i % accounts);
    p.exchange = '1';
    std::memcpy(p.instrument, panel.contracts[static_cast<size_t>(c)].instrumentId, 6);
    p.longQty = 3;
    p.longHoldAvg = p.longOpenAvg = 2790;
    p.shortQty = 1;
    p.shortHoldAvg = p.shortOpenAvg = 2810;
    panel.bar.AddPosition(p);
  }
}

// 2,000 positions over the 20 contracts: the profit pass at moved prices, then the positions list
// rewritten.
void BM_PositionsListAfterProfitPass(benchmark::State& state) {
  Panel panel(0);
  AddPositions(panel, 2000, 1);
  CDlgOrderList list(&panel.bar, 1, BenchHostWindow());
  list.CreateList();
  list.MoveWindow(0, 0, 1600, 500);
  list.Refresh(TRUE);
  PumpMessages();
  int32_t last = 2800;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      last = last == 2800 ? 2801 : 2800;
      for (ST_QhHq& q : panel.quotes) q.SetWord(HQ_WORD_LAST, last);
      RefreshPositionProfits(panel.bar);
      list.Refresh(TRUE);
    }
  }
  state.counters["rows"] = list.Grid().GetRowCount() - 1;
  list.DestroyWindow();
}
BENCHMARK(BM_PositionsListAfterProfitPass)->Unit(benchmark::kMillisecond);

// Left and Right in the order window's price box: the price a tick down or up, the window repainted.
void BM_OrderWindowPriceStep(benchmark::State& state) {
  Panel panel(0);
  ST_ContractKey key{};
  std::memcpy(&key, &panel.codes[0], 7);
  CDlgOrder dlg(&panel.bar.m_arrAccount, &key, static_cast<int>(IDD_ORDER), ORDER_KIND_NORMAL, nullptr, &panel.bar);
  dlg.CreateOrderWindow(nullptr);
  dlg.ShowWindow(SW_SHOW);
  PumpMessages();
  CWnd* price = dlg.GetDlgItem(static_cast<int>(IDC_ORD_PRICE));
  price->SetFocus();
  dlg.SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), "2800");
  PumpMessages();
  MSG m{};
  m.hwnd = price->GetSafeHwnd();
  m.message = WM_KEYDOWN;
  int n = 0;
  CString before, after;
  dlg.GetDlgItemText(static_cast<int>(IDC_ORD_PRICE), before);
  for (auto _ : state) {
    m.wParam = (++n & 1) ? VK_LEFT : VK_RIGHT;
    dlg.PreTranslateMessage(&m);
    dlg.UpdateWindow();
    if (n == 1) dlg.GetDlgItemText(static_cast<int>(IDC_ORD_PRICE), after);
  }
  if (after == before) state.SkipWithError("the price did not step");
  dlg.DestroyWindow();
}
BENCHMARK(BM_OrderWindowPriceStep)->Unit(benchmark::kMicrosecond);

// 下单 in the order window to the order's bytes queued on a logged-in loopback link: the window
// reads and checks its boxes, the panel fills the order from it and sends it.
void BM_OrderWindowSubmit(benchmark::State& state) {
  Panel panel(0);
  for (uint8_t& s : g_abExchangeState) s = 8;
  sim::SimGateway gateway;
  if (!gateway.Start()) {
    state.SkipWithError("no gateway");
    return;
  }
  AddLoopbackTradeServer(gateway.Port());
  BenchGatewayOwner owner;
  owner.bar = &panel.bar;
  owner.CreateMessageOnly();
  ST_TradeAccount& account = panel.bar.m_arrAccount[0];
  std::strcpy(account.password, "111111");
  account.gateway = new CGatewaySession(owner.GetSafeHwnd(), &owner);
  account.gateway->Start(account);
  if (!PumpMessagesUntil([&] { return owner.loggedIn == 1; }, 5000)) state.SkipWithError("no login");
  // Option 11 keeps the window open after each order, as a trader sending one after another has it.
  const uint8_t keepOpen = g_abTaBaseCfg[11];
  g_abTaBaseCfg[11] = 1;
  ST_ContractKey key{};
  std::memcpy(&key, &panel.codes[0], 7);
  panel.bar.OpenOrderDlg(&key, 0, nullptr, 2801, 1, 0, 0, nullptr, false);
  CDlgOrder* dlg = panel.bar.OrderDlg();
  if (dlg == nullptr) {
    state.SkipWithError("no order window");
  } else {
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "1");
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), "2801");
    PumpMessages();
    const int before = panel.bar.m_arrOrder.GetSize();
    for (auto _ : state) {
      if (panel.bar.OrderDlg() != dlg || dlg->Submit(IDC_ORD_SUBMIT) != 0) {
        state.SkipWithError("the window refused");
        break;
      }
      panel.bar.OnOrderDlgNotify(ACT_ORDER_SUBMIT | ACT_FLAG_OK, 0);
    }
    state.counters["orders_sent"] = panel.bar.m_arrOrder.GetSize() - before;
  }
  g_abTaBaseCfg[11] = keepOpen;
  PumpMessages();
  delete account.gateway;
  account.gateway = nullptr;
  PumpMessages();
  owner.DestroyWindow();
  g_arrTradeServer.RemoveAll();
  gateway.Stop();
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
}
BENCHMARK(BM_OrderWindowSubmit)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A push over 10,000 conditional records of which 9,500 are finished and 500 wait for a price
// that does not come, and 1,000 arbitrage records waiting for a spread that does not come. Each
// push moves one of the 20 contracts by a tick, and every record on it decides again.
void BM_MonitorsAfterPush(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  for (int i = 0; i < 10000; ++i) {
    ST_CfTrigger t;
    CTradeStore::ClearTriggerOrder(t);
    const int c = i % kContracts;
    std::memcpy(&t.order.key, &panel.codes[static_cast<size_t>(c)], 7);
    t.order.key.index = static_cast<int16_t>(c);
    t.order.accountId = 1;
    t.order.exchange = '1';
    t.order.conditions = TRIG_PRICE;
    t.triggerPrice = 100;
    t.state = i % 20 == 0 ? 0 : TRIG_ST_COMPLETED | TRIG_ST_EXIT_FILLED;
    bar.m_arrTrigger.Add(t);
  }
  for (int i = 0; i < 1000; ++i) {
    ST_TaoliOrder o;
    o.accountId = 1;
    for (int leg = 0; leg < 2; ++leg) {
      const int c = (i + leg) % kContracts;
      std::memcpy(&o.legs[leg].key, &panel.codes[static_cast<size_t>(c)], 7);
      o.legs[leg].key.index = static_cast<int16_t>(c);
      o.legs[leg].hands = 1;
    }
    o.conditions = TRIG_PRICE;
    o.triggerSpread = -100;
    bar.m_arrArbitrage.Add(o);
  }
  // The monitors have run since the records came, as in a session that has had pushes before.
  bar.TriggerCheck();
  bar.ArbitrageCheck();
  {
    AllocationCounter count(state);
    int pushed = 0;
    for (auto _ : state) {
      ST_QhHq& q = panel.quotes[static_cast<size_t>(pushed++ % kContracts)];
      const int32_t step = (pushed / kContracts) % 2 == 0 ? 1 : -1;
      for (int word : {HQ_WORD_LAST, HQ_WORD_BID, HQ_WORD_ASK}) q.SetWord(word, q.Word(word) + step);
      bar.TriggerCheck();
      bar.ArbitrageCheck();
    }
  }
  state.counters["orders"] = bar.m_arrOrder.GetSize();
}
BENCHMARK(BM_MonitorsAfterPush)->Unit(benchmark::kMicrosecond);

// 100 trailing stops of filled longs whose level every push raises: the lines wait in the queue
// for the timer, no file is opened.
void BM_TrailingStopsRaised(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  for (int i = 0; i < 100; ++i) {
    ST_CfTrigger t;
    CTradeStore::ClearTriggerOrder(t);
    const int c = i % kContracts;
    std::memcpy(&t.order.key, &panel.codes[static_cast<size_t>(c)], 7);
    t.order.key.index = static_cast<int16_t>(c);
    t.order.accountId = 1;
    t.order.exchange = '1';
    t.order.conditions = TRIG_TRAILING;
    t.order.trailDistance = 5;
    t.order.fillPrice = 2800;
    t.state = TRIG_ST_ENTRY_FILLED;
    bar.m_arrTrigger.Add(t);
  }
  int32_t last = 2800;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      ++last;
      for (ST_QhHq& q : panel.quotes) q.SetWord(HQ_WORD_LAST, last);
      bar.TriggerCheck();
    }
  }
  state.counters["orders"] = bar.m_arrOrder.GetSize();
}
BENCHMARK(BM_TrailingStopsRaised)->Unit(benchmark::kMicrosecond);

// A positions answer's relinking: 1,000 protective orders against 2,000 positions of the account,
// each order finding its side.
void BM_RelinkProtectiveOrders(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  for (int i = 0; i < 2000; ++i) {
    ST_CcPosition p;
    p.accountId = 1;
    p.key.market = '1';
    std::snprintf(p.key.code, sizeof p.key.code, "%05d", i);
    p.longQty = 2;
    p.shortQty = 1;
    bar.m_arrPosition.Add(p);
  }
  for (int i = 0; i < 1000; ++i) {
    ST_CfTrigger t;
    CTradeStore::ClearTriggerOrder(t);
    t.order.accountId = 1;
    t.order.key = bar.m_arrPosition[i * 2 + 1].key;
    t.order.flags = i % 2 == 0 ? 0 : WT_SELL;
    t.order.conditions = TRIG_STOP_LOSS;
    t.mode = TRIG_MODE_POSITION_EXIT;
    bar.m_arrTrigger.Add(t);
  }
  CPositionFinder finder;
  RelinkPositionTriggers(bar, 1, 1767600000, &finder);  // the table grows once, as the panel's does
  {
    AllocationCounter count(state);
    for (auto _ : state) RelinkPositionTriggers(bar, 1, 1767600000, &finder);
  }
  state.counters["linked"] = bar.m_arrPosition[1].longTrigger;
}
BENCHMARK(BM_RelinkProtectiveOrders)->Unit(benchmark::kMicrosecond);

ST_ContractKey g_activeKey{};

// The strip on the active page's contract after a push that moved nothing: its captions stay.
void BM_OneClickPanelUnchanged(benchmark::State& state) {
  Panel panel(0);
  CTradeBar& bar = panel.bar;
  std::memcpy(&g_activeKey, &panel.codes[0], 7);
  g_activeKey.index = 0;
  g_tradeBarHooks.activeContract = [] { return static_cast<const ST_ContractKey*>(&g_activeKey); };
  g_bOneClick = 1;
  bar.m_nPriceMode = 2;
  bar.UpdateOneClickPanel();
  {
    AllocationCounter count(state);
    for (auto _ : state) bar.UpdateOneClickPanel();
  }
  g_bOneClick = 0;
  g_tradeBarHooks.activeContract = nullptr;
}
BENCHMARK(BM_OneClickPanelUnchanged)->Unit(benchmark::kMicrosecond);

std::atomic<int32_t> g_passClock{1767600000};
int32_t PassClock() { return g_passClock.load(); }

// The panel's one-second pass (five ticks of its timer) over 10,000 orders, 2,000 positions and 10
// accounts, with the positions page shown and the prices moved since the last pass: every pass
// recalculates every position's profit, as a pass 5 s after the last one does.
void BM_TradeTimerPass(benchmark::State& state) {
  Panel panel(10000);
  CTradeBar& bar = panel.bar;
  for (uint16_t id = 2; id <= 10; ++id) {
    ST_TradeAccount a;
    std::snprintf(a.userId, sizeof a.userId, "8800%02u", id);
    a.accountId = id;
    a.loginResult = ACC_LOGIN_OK;
    bar.m_arrAccount.Add(a);
  }
  bar.m_arrAccount[0].loginResult = ACC_LOGIN_OK;
  AddPositions(panel, 2000, 10);
  // The contracts trade as one variety of 10 a lot, so that every position has a profit to follow.
  const std::vector<ST_FutVarity> varieties = g_futVarities;
  ST_FutVarity m{};
  m.market = '1';
  m.lotSize = 10;
  m.priceTick = 1;
  g_futVarities = {m};
  for (ST_QhContract& c : panel.contracts) c.varity = 0;
  CGatewayConnection::SetClock(PassClock);
  const uint8_t tradeState = g_nTradeState;
  const int tab = g_nTradeTab;
  g_nTradeState = 1;
  g_nTradeTab = TRADE_TAB_POSITIONS;
  int32_t last = 2800;
  {
    AllocationCounter count(state);
    for (auto _ : state) {
      g_passClock += TRADE_PROFIT_SECONDS + 1;
      last = last == 2800 ? 2801 : 2800;
      for (ST_QhHq& q : panel.quotes) q.SetWord(HQ_WORD_LAST, last);
      for (int tick = 0; tick < TRADE_UPKEEP_TICKS; ++tick) bar.RunUpkeep();
    }
  }
  state.counters["accounts"] = bar.AccountCount();
  int priced = 0;
  for (int i = 0; i < bar.m_arrPosition.GetSize(); ++i) priced += bar.m_arrPosition[i].lastPrice != 0;
  state.counters["priced"] = priced;
  g_nTradeState = tradeState;
  g_nTradeTab = tab;
  g_futVarities = varieties;
  CGatewayConnection::SetClock(nullptr);
}
BENCHMARK(BM_TradeTimerPass)->Unit(benchmark::kMillisecond);

}  // namespace
