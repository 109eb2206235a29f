// The option commands' hot paths: an exercise return found among 10,000 records of its account,
// and the self-close list window filled with 1,000 rows.
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ctp/ctp_wire.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd_p.h"
#include "res/resource_table.h"
#include "trade/session/sfit_book.h"
#include "trade/session/sfit_options.h"
#include "trade/ui/dlg_order_list.h"
#include "trade/ui/option_commands.h"

namespace {

bool AnyOption(char, const char*, SfitContract* out) {
  *out = {};
  out->key.market = '0';
  out->multiplier = 10;
  return true;
}

struct StoreHolder {
  CTradeStore store;
};

// A book whose account holds 10,000 exercise records, each with its own reference.
struct ExecBook : StoreHolder, SfitBook {
  ExecBook() : SfitBook(&store, &AnyOption) {
    ST_TradeAccount a;
    a.accountId = 1;
    std::strcpy(a.userId, "100003");
    a.brokerType = BROKER_CTP;
    AddAccount(a);
    for (int i = 0; i < 10000; ++i) {
      ST_ExecOrder e;
      e.accountId = 1;
      ctp::PutField(e.instrument, "cu2601C72000");
      e.execRef = i + 1;
      e.frontId = 1;
      e.sessionId = 7;
      e.result = 'n';
      e.qty = 1;
      store.AddExecOrder(e);
    }
  }
};

void BM_SfitRtnExecOrderInto10000(benchmark::State& state) {
  ExecBook book;
  CThostFtdcExecOrderField r{};
  ctp::PutField(r.InvestorID, "100003");
  ctp::PutField(r.InstrumentID, "cu2601C72000");
  ctp::PutField(r.ExchangeID, "SHFE");
  r.FrontID = 1;
  r.SessionID = 7;
  r.Volume = 1;
  int n = 0;
  for (auto _ : state) {
    std::snprintf(r.ExecOrderRef, sizeof r.ExecOrderRef, "%d", 1 + (n * 7919) % 10000);
    // Every other pass brings a new result, so half the reports are told and half are not.
    r.ExecResult = (n / 10000) % 2 ? 'n' : '0';
    benchmark::DoNotOptimize(book.SfitRtnExecOrder(0, "100003", r));
    ++n;
  }
}
BENCHMARK(BM_SfitRtnExecOrderInto10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The self-close window as the panel opens it: the owner-data list told its rows, then the rows in
// sight drawn once, each cell formatted from the shown records.
void BM_SelfCloseListOf1000(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureWidgetApplication();
  LoadResources();
  std::vector<ST_SelfCloseRec> records(1000);
  for (size_t i = 0; i < records.size(); ++i) {
    ST_SelfCloseRec& r = records[i];
    std::snprintf(r.instrument, sizeof r.instrument, "cu2601C%d", 70000 + static_cast<int>(i));
    r.hands = static_cast<int32_t>(i % 50) + 1;
    r.hedgeFlag = '1';
    r.selfCloseFlag = '1';
    r.submitStatus = '3';
    r.execResult = 'n';
    std::strcpy(r.insertTime, "10:01:02");
  }
  CWnd top;
  top.CreateEx(0, nullptr, "list", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 400), nullptr, 0);
  size_t cellsAsked = 0;
  CDlgListView view(nullptr, [&](int row, int col, char* text, size_t size) {
    ++cellsAsked;
    if (row >= 0 && static_cast<size_t>(row) < records.size()) SelfCloseCellText(records[static_cast<size_t>(row)], col, text, size);
  });
  if (!view.CreateView(&top)) {
    state.SkipWithError("the list window was not made");
    return;
  }
  for (int c = 0; c < 8; ++c) view.m_list.InsertColumn(c, "列", LVCFMT_LEFT, 80);
  view.ShowWindow(SW_SHOW);
  QWidget* list = WidgetOf(&view.m_list);
  for (auto _ : state) {
    FillSelfCloseList(view.m_list, records.size());
    if (list != nullptr) list->grab();
  }
  if (view.m_list.GetItemCount() != static_cast<int>(records.size()) || cellsAsked == 0)
    state.SkipWithError("the list does not show the records");
  view.DestroyWindow();
  top.DestroyWindow();
}
BENCHMARK(BM_SelfCloseListOf1000)->Unit(benchmark::kMillisecond);

}  // namespace
