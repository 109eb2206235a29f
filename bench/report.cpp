// The quote report: a local sort of 5,000 rows, the reading of a 5,000-key ranking reply and a pushed
// quote from the socket to the repainted cell, over the simulated market loaded through the
// initial-data processing.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/messages.h"
#include "core/page_types.h"
#include "core/quote_store.h"
#include "market/report_sort.h"
#include "market/report_table.h"
#include "market/report_wire.h"
#include "pages/base_page_view.h"
#include "pages/page_desc.h"
#include "pages/title_sets.h"
#include "platform/afx/bytes.h"
#include "platform/comm/comm.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/wnd.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"
#include "sim/quote_server.h"
#include "sim/quote_service.h"

namespace {

constexpr int kRows = 5000;

struct LoadedMarket {
  LoadedMarket() {
    CSimMarket sim(20261218, 20261218, 0);
    for (int i = 0; i < 50; ++i) EncodeRandomPush(sim, 400, 0, 1);
    SimPacket zq = EncodeZqInit(sim);
    init.ProcInitData(zq.data(), zq.size());
    LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", "");
    SimPacket push = EncodeSnapshotPush(sim, 0, static_cast<int>(sim.Stocks().size()), 0, 0);
    OnPushQuote(push.data(), push.size());
    for (int i = 0; i < kRows; ++i) {
      const int s = i % g_nZqCodes;
      ST_BlkItem r{};
      std::memcpy(&r, &g_pZqCodes[s], 7);
      r.index = static_cast<int16_t>(s);
      rows.push_back(r);
    }
  }
  CInitDataHost host;
  CInitData init{&host};
  std::vector<ST_BlkItem> rows;
};

LoadedMarket& Market() {
  static LoadedMarket m;
  return m;
}

// 最新 (a quote word), 涨幅% (a ratio), 名称 (the names' bytes).
void BM_SortRows(benchmark::State& state) {
  LoadedMarket& m = Market();
  const uint8_t field = static_cast<uint8_t>(state.range(0));
  std::vector<ST_BlkItem> rows;
  for (auto _ : state) {
    rows = m.rows;
    SortReportRows(rows.data(), kRows, field, SORT_DESCENDING | SORT_LOCAL);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_SortRows)->Arg(FIELD_LAST)->Arg(FIELD_CHANGE_PERCENT)->Arg(FIELD_NAME)->Unit(benchmark::kMicrosecond);

void BM_ReadRankingReply(benchmark::State& state) {
  LoadedMarket& m = Market();
  std::vector<uint8_t> reply(REQ_HEAD_SIZE + WIRE_KEY_SIZE * kRows, 0);
  StoreLE<uint16_t>(reply.data(), 0x7001);
  StoreLE<int16_t>(reply.data() + 10, static_cast<int16_t>(kRows));
  for (int i = 0; i < kRows; ++i) {
    ST_WireKey k = WireKeyOfRow(m.rows[static_cast<size_t>(kRows - 1 - i)]);
    std::memcpy(reply.data() + REQ_HEAD_SIZE + WIRE_KEY_SIZE * static_cast<size_t>(i), &k, WIRE_KEY_SIZE);
  }
  std::vector<ST_BlkItem> rows;
  rows.reserve(kRows);
  for (auto _ : state) {
    ReadRankingReply(reply.data(), reply.size(), &rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ReadRankingReply)->Unit(benchmark::kMicrosecond);

}  // namespace

// A pushed quote from the simulator's socket to the repainted cell of a report table: the session's
// receive, the store's apply, the table's refresh and the page's paint into its window's store.
namespace {

// The report page's own view: its paint marks when the page has drawn into the window's store.
class CPushedPage : public CBasePageView {
 public:
  void OnDraw(CDC* pDC) override {
    CBasePageView::OnDraw(pDC);
    painted = std::chrono::steady_clock::now();
    ++paints;
  }
  std::chrono::steady_clock::time_point painted;
  int paints = 0;
};

// A report table of 60 rows on a shown 1920x1080 report page, painted whole once as a page is when
// it opens, so that a push repaints only what it changed, through the window's paint as on screen.
struct PushedReport {
  PushedReport() {
    LoadedMarket& m = Market();
    g_titleSetNames.RemoveAll();
    g_titleSetFields.RemoveAll();
    g_titleSetNames.Add("bench");
    g_titleSetFields.Add("7 42 3 8 43 9 4 5 6 10 16 31 53 41 49 48 47 61 62 63");
    page = new CPushedPage;
    ST_PageDesc desc = FreshPageDesc();
    desc.type = PAGE_REPORT;
    page->SetPageDesc(&desc);
    page->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
    page->OnInitialUpdate();
    table = new CReportTable(CRect(0, 0, 1920, 1080));
    page->AddPane(table);
    table->BuildColumns(page, 60);
    std::vector<ST_ContractKey> keys(60);
    for (int i = 0; i < 60; ++i) std::memcpy(&keys[static_cast<size_t>(i)], &m.rows[static_cast<size_t>(i)], sizeof(ST_ContractKey));
    table->SetContractKeys(keys.data(), 60, page);
    table->Refresh(page);
    page->Invalidate(FALSE);
    page->UpdateWindow();
    PumpMessages();
  }
  ~PushedReport() { page->DestroyWindow(); }
  // The push applied and what its refresh marked for repaint; the page paints it when the event
  // loop next paints, or at once with paintNow.
  bool Apply(const uint8_t* data, size_t size, bool paintNow) {
    if (LoadLE<uint16_t>(data) != PKT_PUSH_QUOTE || !OnPushQuote(data, size)) return false;
    page->SendMessage(UM_REFRESH_PANES, 0, 0);
    if (paintNow) page->UpdateWindow();
    return true;
  }
  CPushedPage* page;  // a view deletes itself with its window
  CReportTable* table;
};

class PushReceiver : public CWnd {
 public:
  LRESULT OnCommEvent(WPARAM wParam, LPARAM lParam) {
    const auto* e = reinterpret_cast<const ST_CommEvent*>(lParam);
    if (wParam != 0) return 0;
    if (e->nKind == COMM_LOGGED_IN) loggedIn = true;
    if (e->nKind != COMM_DATA || e->nState != COMM_STATE_COMPLETE || e->pData == nullptr) return 0;
    received = std::chrono::steady_clock::now();
    if (report->Apply(e->pData, static_cast<size_t>(e->nReceived), false)) ++applied;
    return 0;
  }
  bool loggedIn = false;
  int applied = 0;
  std::chrono::steady_clock::time_point received;  // the packet in hand, the last time
  PushedReport* report = nullptr;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PushReceiver, CWnd)
  ON_REGISTERED_MESSAGE(UM_COMM_EVENT, OnCommEvent)
END_MESSAGE_MAP()

// A median and a tail say more of a socket round trip than the mean.
void Quantiles(benchmark::State& state, std::vector<double>& v, const char* p50, const char* p99) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  state.counters[p50] = v[v.size() / 2];
  state.counters[p99] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// The time is the packet's, from the server's write to its socket to the cell painted in the
// window's store; from_push adds the simulator's own hand-over of the push to its thread, and
// handler is the terminal's share after the wake-ups (apply, refresh, the wait for the paint and
// the paint).
void BM_SocketToRepaintedCell(benchmark::State& state) {
  EnsureWidgetApplication();
  QuoteServer server;
  server.AddAccount("guest", "guest");
  QuoteService service(server, QuoteServiceOptions{});
  if (!server.Start()) {
    state.SkipWithError("no loopback port");
    return;
  }
  char dir[] = "/tmp/report-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return;
  const std::string profile = std::string(dir) + "/viDadevi.cfg";
  std::ofstream(profile) << "[行情主站]\n可选站数=1\n当前站=0\nName0=sim\nAddress0=127.0.0.1\nPort0=" << server.Port() << "\n";
  RvDllInit(profile.c_str());
  PushedReport report;
  PushReceiver receiver;
  receiver.CreateMessageOnly();
  receiver.report = &report;
  int32_t handle = 0;
  ST_RvConnect block{"行情主站", "TCP/IP", "guest", "guest", 11, receiver.GetSafeHwnd(), &handle, 421};
  RvConnect(&block);
  PumpMessagesUntil([&] { return receiver.loggedIn; }, 5000);
  const std::vector<int> clients = server.LoggedInClients();
  if (clients.empty()) {
    state.SkipWithError("no login");
    return;
  }
  CSimMarket sim = service.Market();
  int32_t step = 0;
  uint8_t side = 0;
  std::vector<double> times, fromPush, handling;
  times.reserve(200);
  fromPush.reserve(200);
  handling.reserve(200);
  for (auto _ : state) {
    sim.StepStock(0, &step, &side);
    SimPacket push = EncodeEntriesPush(sim, {0}, {});
    const int before = receiver.applied, paints = report.page->paints;
    auto start = std::chrono::steady_clock::now();
    server.Push(clients[0], push.data(), push.size());
    if (!PumpMessagesUntil([&] { return receiver.applied > before && report.page->paints > paints; }, 5000)) {
      state.SkipWithError("a push was not repainted");
      break;
    }
    const auto painted = report.page->painted;
    const double seconds = std::chrono::duration<double>(painted - server.LastSent()).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1e6);
    fromPush.push_back(std::chrono::duration<double>(painted - start).count() * 1e6);
    handling.push_back(std::chrono::duration<double>(painted - receiver.received).count() * 1e6);
  }
  Quantiles(state, times, "p50_us", "p99_us");
  Quantiles(state, fromPush, "from_push_p50_us", "from_push_p99_us");
  Quantiles(state, handling, "handler_p50_us", "handler_p99_us");
  RvCloseAll(receiver.GetSafeHwnd());
  PumpMessages();
  receiver.DestroyWindow();
  server.Stop();
}
BENCHMARK(BM_SocketToRepaintedCell)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// One stock's pushes, each a step of the market from the one before.
std::vector<SimPacket> SteppedPushes() {
  CSimMarket sim(20261218, 20261218, 0);
  int32_t step = 0;
  uint8_t side = 0;
  std::vector<SimPacket> pushes(4096);
  for (SimPacket& p : pushes) {
    sim.StepStock(0, &step, &side);
    p = EncodeEntriesPush(sim, {0}, {});
  }
  return pushes;
}

// The handler alone, the packet in hand: apply, refresh and the page's paint of one stock's push.
void BM_PushToRepaintedCell(benchmark::State& state) {
  EnsureWidgetApplication();
  PushedReport report;
  const std::vector<SimPacket> pushes = SteppedPushes();
  size_t next = 0;
  for (auto _ : state) {
    const SimPacket& p = pushes[next];
    next = (next + 1) % pushes.size();
    benchmark::DoNotOptimize(report.Apply(p.data(), p.size(), true));
  }
}
BENCHMARK(BM_PushToRepaintedCell)->Unit(benchmark::kMicrosecond);

// The same push on a terminal left idle between pushes, as a user's mostly is: the caches and address
// translations hold other work's data, here 64 MB written over before each push. Arg 0 times the
// push's apply alone, 1 with the refresh, 2 with the paint as well.
void BM_PushToRepaintedCellCold(benchmark::State& state) {
  EnsureWidgetApplication();
  PushedReport report;
  const std::vector<SimPacket> pushes = SteppedPushes();
  std::vector<uint8_t> other(64u << 20, 1);
  const int part = static_cast<int>(state.range(0));
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<uint8_t>(other[i] + 1);
    benchmark::DoNotOptimize(other.data());
    benchmark::ClobberMemory();
    state.ResumeTiming();
    const SimPacket& p = pushes[next];
    next = (next + 1) % pushes.size();
    if (part == 0) benchmark::DoNotOptimize(OnPushQuote(p.data(), p.size()));
    else benchmark::DoNotOptimize(report.Apply(p.data(), p.size(), part == 2));
    if (part != 2) {
      state.PauseTiming();
      report.page->UpdateWindow();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PushToRepaintedCellCold)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
