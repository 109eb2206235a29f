// The batch order window over 100 accounts: the split again on each keystroke of the quantity,
// the account list repainted, and 下单 to every account's order queued on its loopback link with
// the day's orders file written once.
#include "bench/gateway_owner.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/batch_order_ids.h"
#include "res/order_ids.h"
#include "res/resource_table.h"
#include "sim/gateway_server.h"
#include "tests/trade/ui/trade_host_fixture.h"
#include "trade/session/exchange_status.h"
#include "trade/session/gateway_session.h"
#include "trade/session/gateway_wire.h"
#include "trade/session/trade_files.h"
#include "trade/ui/dlg_batch_order.h"
#include "trade/ui/ta_base_cfg.h"
#include "trade/ui/trade_bar.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAccounts = 100;

// A panel with 100 accounts over one futures contract, without a frame.
struct Panel {
  // Fills one contract, its quote and the accounts, then publishes them through the global tables.
  // The globals point into this object, so two panels must not live at the same time.
  Panel() {
    EnsureWidgetApplication();
    LoadResources();
    code.market = '1';
    // The code field is six characters wide and padded with a space, while instrumentId below
    // takes the bare five characters and keeps its zero fill.
    std::memcpy(code.code, "m2609 ", 6);
    contract.kindFlags = QH_KIND_FUTURES;
    contract.varity = -1;
    std::memcpy(contract.instrumentId, "m2609", 5);
    // A stamp other than 0 marks the quote as present. Bid and ask lie one either side of the last
    // price, so the 2801 used for the orders is the ask.
    quote.stamp = 1;
    quote.SetWord(HQ_WORD_LAST, 2800);
    quote.SetWord(HQ_WORD_BID, 2799);
    quote.SetWord(HQ_WORD_ASK, 2801);
    g_pQhCodes = &code;
    g_nQhCodes = 1;
    g_pQhContracts = &contract;
    g_pQhHq = &quote;
    for (int i = 0; i < kAccounts; ++i) {
      ST_TradeAccount a;
      // The index is padded to two digits, so account 7 becomes "880007" with password "pw07". Its
      // slot is 7, counted from 0, and its accountId 8, counted from 1.
      std::snprintf(a.userId, sizeof a.userId, "8800%02d", i);
      std::snprintf(a.password, sizeof a.password, "pw%02d", i);
      std::strcpy(a.name, "Sim");
      a.accountId = static_cast<uint16_t>(i + 1);
      a.slot = static_cast<uint16_t>(i);
      a.exchangeMarks[1] = '1';
      // Weights run 1, 2, 3, 4 and round again; over 100 accounts they add up to 250, the largest
      // quantity typed in the split benchmark.
      a.weight = static_cast<float>(1 + i % 4);
      a.funds.available = 100000 + 1000 * i;
      bar.m_arrAccount.Add(a);
    }
    std::memcpy(&key, &code, 7);
  }
  // Clears the globals before the members they point to are gone.
  ~Panel() {
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
    g_pQhHq = nullptr;
  }
  ST_CodeRec code{};
  ST_QhContract contract{};
  ST_QhHq quote{};
  ST_ContractKey key{};
  CTradeBar bar;
};

// Opens the order window on the contract and puts it into the by-weight mode. The result is null
// if the bar opened no window or one of another kind. The pointer is borrowed from the bar, so
// callers do not delete it.
CDlgBatchOrder* OpenWindow(Panel& panel) {
  panel.bar.OpenOrderDlg(&panel.key, 0, "m2609", 2801, 1, 0, 1, nullptr, false);
  auto* dlg = dynamic_cast<CDlgBatchOrder*>(panel.bar.OrderDlg());
  if (dlg == nullptr) return nullptr;
  dlg->m_cbAccount.SetCurSel(BATCH_BY_WEIGHT);
  // Setting the selection from code sends no change notice, so the notice a user's choice would
  // cause is sent by hand.
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDC_BATCH_MODE), static_cast<WORD>(CBN_SELCHANGE)), 0);
  // Lets posted work finish here, so that it does not fall into a caller's timed loop.
  PumpMessages();
  return dlg;
}

// Holds two trade options at 1 for its lifetime and then restores what they were. Declared before
// the Panel in each benchmark, it is in force before the window opens and is destroyed after the
// panel.
struct BatchOption {
  BatchOption() : kept(g_abTaBaseCfg[9]), keptOpen(g_abTaBaseCfg[11]) {
    g_abTaBaseCfg[9] = 1;
    g_abTaBaseCfg[11] = 1;
  }
  ~BatchOption() {
    g_abTaBaseCfg[9] = kept;
    g_abTaBaseCfg[11] = keptOpen;
  }
  uint8_t kept, keptOpen;
};

// A typed quantity shared out by weight over the 100 listed accounts, each row's share shown.
void BM_BatchSplitPerKeystroke(benchmark::State& state) {
  BatchOption option;
  Panel panel;
  CDlgBatchOrder* dlg = OpenWindow(panel);
  // The row count is checked too, since a window listing fewer accounts would give a time that
  // looks good but measures less.
  if (dlg == nullptr || dlg->Rows().size() != kAccounts) {
    state.SkipWithError("no batch window over the accounts");
    return;
  }
  static const char* const kTyped[] = {"2", "25", "250", "25"};
  int n = 0;
  // The index runs 1, 2, 3, 0, so the texts are "25", "250", "25", "2" and round again. Neighbours
  // always differ by one digit, as in typing and deleting, so no step sets the text already there.
  // The mask relies on the array having four entries.
  for (auto _ : state) dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), kTyped[++n & 3]);
  state.counters["rows"] = static_cast<double>(dlg->Rows().size());
  // Sent without ACT_FLAG_OK, unlike the notice that follows a successful Submit in
  // BM_BatchSubmit.
  panel.bar.OnOrderDlgNotify(ACT_ORDER_SUBMIT, 0);
}
BENCHMARK(BM_BatchSplitPerKeystroke)->Unit(benchmark::kMicrosecond);

// The account list of 100 rows repainted at its size in the window.
void BM_BatchListRepaint(benchmark::State& state) {
  BatchOption option;
  Panel panel;
  CDlgBatchOrder* dlg = OpenWindow(panel);
  if (dlg == nullptr) {
    state.SkipWithError("no batch window");
    return;
  }
  // The list is a native view: its rows are painted on its viewport.
  auto* view = qobject_cast<QAbstractScrollArea*>(WidgetOf(&dlg->AccountList()));
  if (view == nullptr) {
    state.SkipWithError("no list view");
    return;
  }
  // Works off the paints and layout still pending from opening, so the first timed repaint is like
  // the rest.
  PumpMessages();
  // An estimate from the font: a viewport 300 high with a font height of 13 gives 300 / 15 = 20
  // rows. The lower limit of 1 keeps the divisor from being 0.
  state.counters["rows_shown"] = view->viewport()->height() / std::max(1, view->fontMetrics().height() + 2);
  // repaint() paints before it returns; update() would only queue a paint, and repeated calls
  // would merge into one.
  for (auto _ : state) view->viewport()->repaint();
  state.counters["rows"] = dlg->AccountList().GetItemCount();
  panel.bar.OnOrderDlgNotify(ACT_ORDER_SUBMIT, 0);
}
BENCHMARK(BM_BatchListRepaint)->Unit(benchmark::kMicrosecond);

// 下单 in the batch window to one order per account queued on its logged-in loopback link, and the
// orders file written once.
void BM_BatchSubmit(benchmark::State& state) {
  BatchOption option;
  Panel panel;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "shuohe_batch_bench";
  std::filesystem::create_directories(folder);
  for (uint8_t& s : g_abExchangeState) s = 8;
  sim::GatewayOptions options;
  options.accounts.clear();
  // The gateway gets the same user names and passwords as the panel's accounts, so that each
  // session can log in.
  for (int i = 0; i < kAccounts; ++i) options.accounts.push_back({panel.bar.m_arrAccount[i].userId, panel.bar.m_arrAccount[i].password, "Sim"});
  options.quotes = {{'1', "m2609", 2799, 2801}};
  sim::SimGateway gateway(options);
  if (!gateway.Start()) {
    state.SkipWithError("no gateway");
    return;
  }
  AddLoopbackTradeServer(gateway.Port());
  BenchGatewayOwner owner;
  owner.bar = &panel.bar;
  owner.CreateMessageOnly();
  for (int i = 0; i < kAccounts; ++i) {
    ST_TradeAccount& a = panel.bar.m_arrAccount[i];
    // The sessions report to the owner's window and are held by plain pointers, so this function
    // has to delete them while that window still exists.
    a.gateway = new CGatewaySession(owner.GetSafeHwnd(), &owner);
    a.gateway->Start(a);
  }
  // No return here: an error set before the loop keeps the timed loop from running, and the
  // sessions, gateway and folder still have to be cleaned up below.
  if (!PumpMessagesUntil([&] { return owner.loggedIn == kAccounts; }, 20000)) state.SkipWithError("no login");
  // With the day's files the submit writes the orders file once, synced to the disk.
  panel.bar.Files().SetFolder(folder.string() + "/");
  g_strTradeDir = (folder.string() + "/").c_str();
  // Only the Arg(1) run sets the date, so the gap between the two runs shows the cost of the
  // orders file.
  if (state.range(0) != 0) panel.bar.Files().m_nFileDate = 20260105;
  CDlgBatchOrder* dlg = OpenWindow(panel);
  if (dlg == nullptr) {
    state.SkipWithError("no batch window");
  } else {
    // Replaces the by-weight mode OpenWindow chose: a total of 1 could not be shared among 100
    // accounts, while the same quantity for each gives every account an order.
    dlg->m_cbAccount.SetCurSel(BATCH_SAME_HANDS);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDC_BATCH_MODE), static_cast<WORD>(CBN_SELCHANGE)), 0);
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_QTY), "1");
    dlg->SetDlgItemText(static_cast<int>(IDC_ORD_PRICE), "2801");
    dlg->m_nLinkage = 0;
    int sent = 0;
    for (auto _ : state) {
      // The bar may have closed or replaced its window after the last round, so the pointer is
      // compared before it is used.
      if (panel.bar.OrderDlg() != dlg || dlg->Submit(IDC_ORD_SUBMIT) != 0) {
        state.SkipWithError("the window refused");
        break;
      }
      panel.bar.OnOrderDlgNotify(ACT_ORDER_SUBMIT | ACT_FLAG_OK, 0);
      // Counting, delivering the messages and emptying the list are left out of the time. Without
      // the emptying the list would grow from round to round, and the count would add earlier
      // orders again.
      state.PauseTiming();
      sent += panel.bar.m_arrOrder.GetSize();
      PumpMessages();
      panel.bar.m_arrOrder.RemoveAll();
      state.ResumeTiming();
    }
    // Reported as an average: 5,000 orders over the 50 fixed iterations show as 100, and a lower
    // figure means that some accounts got no order.
    state.counters["orders_per_submit"] = benchmark::Counter(sent, benchmark::Counter::kAvgIterations);
    panel.bar.OnOrderDlgNotify(ACT_ORDER_SUBMIT, 0);
  }
  panel.bar.Files().m_nFileDate = 0;
  PumpMessages();
  // The order matters: sessions go first, then the messages they left are delivered while the
  // owner's window can still take them, and only then are the window and the gateway ended.
  for (int i = 0; i < kAccounts; ++i) {
    delete panel.bar.m_arrAccount[i].gateway;
    panel.bar.m_arrAccount[i].gateway = nullptr;
  }
  PumpMessages();
  owner.DestroyWindow();
  g_arrTradeServer.RemoveAll();
  gateway.Stop();
  std::memset(g_abExchangeState, 0, sizeof g_abExchangeState);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BatchSubmit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
