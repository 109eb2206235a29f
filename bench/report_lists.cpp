// The definition lines of list pages over the simulated market loaded through the initial-data
// processing: stock letters over the whole stock table, futures letters over the display lists, and
// a six-line list.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/app_paths.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "core/menu_items.h"
#include "market/report_lists.h"
#include "sim/block_samples.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"

namespace {

// The value is 01:10 UTC, 09:10 at UTC+8, on the day given to CSimMarket below, so the process
// clock and the simulated market agree; change the literals together.
time_t TradingMorning() { return 1797556200; }

// The clock and the application paths are set before any table is loaded or file written. host is
// declared before init because init keeps its address from construction, and members are destroyed
// in reverse order.
struct LoadedLists {
  LoadedLists() {
    SetClock(TradingMorning);
    // The process id keeps two runs at once from sharing a folder that each deletes at its end.
    folder = std::filesystem::temp_directory_path() / ("bench_lists_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    BuildAppPaths(folder.c_str(), "shuohe");
    CSimMarket sim(1, 20261218, 1797556200);
    SimPacket zq = EncodeZqInit(sim);
    SimPacket qh = EncodeQhInit(sim);
    init.ProcInitData(zq.data(), zq.size());
    init.ProcInitData(qh.data(), qh.size());
    WriteSimBlockFiles(sim, folder.string());
    // The temporary stream closes at the end of the statement, so the whole section is on disk
    // before any list is built. Its name, Six, is the one BM_SixLineList puts in its menu item.
    std::ofstream(static_cast<LPCSTR>(g_strBlkAttrCfg))
        << "[Six]\n1=b 11\n2=b 21\n3=d 6000\n4=P 30 117??\n5=J 31\n6=Z 5001\n";
  }
  ~LoadedLists() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    FreeInitDataTables();
    SetClock(nullptr);
  }
  CInitDataHost host;
  CInitData init{&host};
  std::filesystem::path folder;
};

// The market is loaded on the first call and shared by the benchmarks here, so repeated runs don't
// load it again; it is torn down at program exit.
LoadedLists& Lists() {
  static LoadedLists l;
  return l;
}

void RunLine(benchmark::State& state, char kind, const char* argument) {
  // Called ahead of the loop so that the first load is not timed.
  Lists();
  size_t rows = 0;
  for (auto _ : state) {
    // Every pass starts from a new build object, so its construction and destruction are part of
    // the time.
    ST_RowListBuild b;
    AddListEntries(kind, argument, true, &b);
    rows = b.rows.size();
    benchmark::DoNotOptimize(b.rows.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["stocks"] = g_nZqCodes;
  state.counters["futures"] = g_nQhCodes;
}

void BM_LineB(benchmark::State& s) { RunLine(s, 'b', "11"); }
void BM_LineC(benchmark::State& s) { RunLine(s, 'c', "600000 600999"); }
void BM_LineP(benchmark::State& s) { RunLine(s, 'P', "30 117??"); }
void BM_LineJ(benchmark::State& s) { RunLine(s, 'J', "30"); }
void BM_LineL(benchmark::State& s) { RunLine(s, 'L', "30 cu2612"); }
void BM_LineA(benchmark::State& s) { RunLine(s, 'A', "3F"); }
void BM_LineD(benchmark::State& s) { RunLine(s, 'D', "3F"); }
BENCHMARK(BM_LineB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineC)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineP)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineJ)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineA)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineD)->Unit(benchmark::kMicrosecond);

void BM_SixLineList(benchmark::State& state) {
  Lists();
  const ST_MenuItemRec item{1, 0, 'F', CString("Six"), nullptr, CString("six")};
  size_t rows = 0;
  for (auto _ : state) {
    ST_RowListBuild b;
    BuildDefinedRows(item, &b);
    rows = b.rows.size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SixLineList)->Unit(benchmark::kMicrosecond);

}  // namespace
