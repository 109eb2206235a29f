// The ranking pages over the simulated market loaded through the initial-data processing: a
// 40-rank window answered into the shown rows, the nine panels' replies, and the nine-panel page
// repainted in a 1920 x 1080 window.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/quote_store.h"
#include "core/init_data.h"
#include "core/quote_columns.h"
#include "core/sys_control.h"
#include "market/ranking_wire.h"
#include "platform/afx/bytes.h"
#include "market/ranking_pages.h"
#include "platform/comm/comm.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/win_app.h"
#include "sim/market_packets.h"
#include "sim/ranking_service.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kWindowRows = 40;

struct World {
  World() {
    // Must precede the application, as Qt picks its platform while that is constructed; a value
    // already in the environment is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureWidgetApplication();
    dir = fs::temp_directory_path() / ("shuohe_bench_rankings_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name : {"InitColor.cfg", "default.clr"})
      fs::copy_file(fs::path(SHUOHE_SOURCE_DIR) / "dist" / name, dir / name, fs::copy_options::overwrite_existing);
    // Comes before the color scheme is loaded, since that path is built from g_strAppDir; the two
    // files have to be in the directory by then.
    SetAppDir(dir.c_str());
    LoadSchemeTable();
    LoadColorScheme(g_strAppDir + "default.clr");
    SimPacket zq = EncodeZqInit(market), qh = EncodeQhInit(market);
    // The stock and futures tables are loaded before the pushes below, which carry quotes for
    // stocks already in them.
    init.ProcInitData(zq.data(), zq.size());
    init.ProcInitData(qh.data(), qh.size());
    LoadQuoteColumns(SHUOHE_SOURCE_DIR "/dist/TblCol.cfg", (dir / "none.cfg").c_str());
    std::vector<int> stocks;
    for (int i = 0; i < static_cast<int>(market.Stocks().size()); ++i) stocks.push_back(i);
    // Sends the stocks in packets of at most 200, the last one with the rest: 450 stocks would go
    // as 200, 200 and 50.
    for (size_t at = 0; at < stocks.size(); at += 200) {
      std::vector<int> part(stocks.begin() + static_cast<long>(at),
                            stocks.begin() + static_cast<long>(std::min(stocks.size(), at + 200)));
      SimPacket push = EncodeEntriesPush(market, part, {});
      OnPushQuote(push.data(), push.size());
    }
  }
  ~World() {
    // The error code form doesn't throw when the removal fails, which would end the program if it
    // happened in a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The replies to one request, as the session hands them to the page.
  std::vector<SimPacket> Answer(const std::vector<uint8_t>& request) {
    std::vector<SimPacket> out;
    // The first two bytes hold the packet type. Quote pushes that come along with the answer are
    // dropped, so what is returned is the page's own replies.
    for (SimPacket& p : AnswerRankingPage(market, minutes, request.data(), request.size(), SimRankFault::kNone))
      if (LoadLE<uint16_t>(p.data()) != PKT_PUSH_QUOTE) out.push_back(std::move(p));
    return out;
  }
  template <typename Page>
  Page* Open(int32_t param) {
    auto* page = new Page;
    ST_PageDesc desc = FreshPageDesc();
    desc.type = PAGE_RANKING;
    desc.param = param;
    desc.key.market = 0x11;
    // The descriptor is set before the window exists, so that creation and the initial update
    // already know which ranking to show.
    page->SetPageDesc(&desc);
    page->CreateEx(0, nullptr, nullptr, WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    page->OnInitialUpdate();
    PumpMessages();
    return page;
  }
  static void Deliver(CBasePageView* page, const SimPacket& p) {
    // The event borrows the packet's bytes. That works because SendMessage returns after the page
    // has handled it, while the packet is still alive.
    ST_CommEvent e{};
    e.nKind = COMM_DATA;
    e.nState = COMM_STATE_COMPLETE;
    // Total and received are equal, so the packet is presented as complete in a single event.
    e.nTotal = e.nReceived = static_cast<int32_t>(p.size());
    e.pData = p.data();
    page->SendMessage(UM_COMM_EVENT, 0, reinterpret_cast<LPARAM>(&e));
  }

  fs::path dir;
  CSimMarket market{1, 20261218, 1797556200};
  CSimMinutePrices minutes;
  // Declared before init, which is given its address; members are constructed in this order and
  // destroyed in reverse.
  CInitDataHost host;
  CInitData init{&host};
};

World& GetWorld() {
  static World world;
  return world;
}

void BM_RankWindowReplyToShownRows(benchmark::State& state) {
  World& w = GetWorld();
  // The library calls the function again while it looks for an iteration count; the static keeps
  // one window for those calls.
  static CSpecialReportPageView* page = w.Open<CSpecialReportPageView>(320);
  page->m_nVisRows = kWindowRows;
  page->m_pTable->SetRowsPerGroup(kWindowRows);
  // Built with the page's current request tag, so that the reply answers the request the page
  // knows.
  const std::vector<SimPacket> reply = w.Answer(BuildRankWindowRequest(0x0801, page->m_nReqTag, 0x11, 0, kWindowRows));
  // Delivers the last packet of the answer, so the answer must not be empty.
  for (auto _ : state) World::Deliver(page, reply.back());
  state.counters["rows"] = page->m_nRows;
}
BENCHMARK(BM_RankWindowReplyToShownRows)->Unit(benchmark::kMicrosecond);

CSpecialReportPageView11* NinePanels() {
  static CSpecialReportPageView11* page = GetWorld().Open<CSpecialReportPageView11>(RANKING_NINE_PANELS);
  return page;
}

void BM_NinePanelReplies(benchmark::State& state) {
  World& w = GetWorld();
  CSpecialReportPageView11* page = NinePanels();
  const std::vector<SimPacket> replies = w.Answer(BuildRankPanelsRequest(page->m_nReqTag, 0x11, RANK_PANEL_ROWS));
  // A first delivery outside the loop fills the panels, so the allocations counted are those of
  // updating them again.
  for (const SimPacket& p : replies) World::Deliver(page, p);
  long allocations = 0;
  for (auto _ : state) {
    const long before = g_allocations.load(std::memory_order_relaxed);
    for (const SimPacket& p : replies) World::Deliver(page, p);
    // Adds the difference around the deliveries alone; kAvgIterations below divides the sum by the
    // number of passes.
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["replies"] = static_cast<double>(replies.size());
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NinePanelReplies)->Unit(benchmark::kMicrosecond);

void BM_NinePanelRepaint(benchmark::State& state) {
  World& w = GetWorld();
  CSpecialReportPageView11* page = NinePanels();
  // The panels get their rows first, so the repaint draws filled tables even when this benchmark
  // runs alone.
  for (const SimPacket& p : w.Answer(BuildRankPanelsRequest(page->m_nReqTag, 0x11, RANK_PANEL_ROWS)))
    World::Deliver(page, p);
  for (auto _ : state) {
    page->Invalidate(FALSE);
    page->UpdateWindow();
  }
}
BENCHMARK(BM_NinePanelRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
