// Block files over the simulated market loaded through the initial-data processing: the reading of
// 1,000 records of which 50 stand for all contracts of a variety, and the atomic save of the rows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"
#include "market/block_files.h"
#include "platform/afx/atomic_file.h"
#include "sim/market_model.h"
#include "sim/market_packets.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kAllEntries = 50;

// A fixed clock at the same second the simulated market is given, so the loading does not depend
// on the day the benchmark runs.
time_t TradingMorning() { return 1797556200; }

// Sets up what both benchmarks share: the clock, the code tables and a block file on disk. The
// clock is set before the initial data is processed.
struct LoadedBlocks {
  LoadedBlocks() {
    SetClock(TradingMorning);
    CSimMarket sim(1, 20261218, 1797556200);
    SimPacket zq = EncodeZqInit(sim);
    SimPacket qh = EncodeQhInit(sim);
    init.ProcInitData(zq.data(), zq.size());
    init.ProcInitData(qh.data(), qh.size());
    std::vector<ST_BlkItem> records;
    for (int i = 0; i < kRecords - kAllEntries; ++i) {
      // Skips entry 0 and starts again at 1 when the codes run out: with 501 codes, i = 500 gives
      // entry 1 again. It needs at least two codes, or the remainder would be taken by 0.
      const ST_CodeRec& rec = g_pZqCodes[1 + i % (g_nZqCodes - 1)];
      ST_BlkItem r{};
      std::memcpy(&r, &rec, 7);
      r.index = rec.number;
      records.push_back(r);
    }
    const std::vector<SimContract>& cs = sim.Contracts();
    for (int i = 0; i < kAllEntries; ++i) {
      // Steps of 7 spread the entries over the contract list and wrap at its end: with 40
      // contracts, i = 6 gives 42 % 40 = 2.
      const SimContract& c = cs[static_cast<size_t>(i * 7) % cs.size()];
      ST_BlkItem r{};
      r.market = c.market;
      std::memcpy(r.code, c.code, 6);
      r.index = static_cast<int16_t>(i);
      // This selector makes the record stand for a variety's contracts instead of a single one.
      r.selector = SEL_ALL;
      records.push_back(r);
    }
    // The process number keeps two runs at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("bench_blocks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    path = (folder / "5000.blk").string();
    WriteFileAtomic(path, records.data(), records.size() * sizeof(ST_BlkItem));
  }
  ~LoadedBlocks() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which would end the program from
    // inside a destructor.
    std::filesystem::remove_all(folder, ec);
    FreeInitDataTables();
    SetClock(nullptr);
  }
  // Declared before init, which is given its address: members are built in this order and
  // destroyed in reverse, so the host outlives its user.
  CInitDataHost host;
  CInitData init{&host};
  std::filesystem::path folder;
  std::string path;
};

// Built on the first call, outside the timed loops, and kept until the program ends, so the tables
// and the file serve both benchmarks.
LoadedBlocks& Blocks() {
  static LoadedBlocks b;
  return b;
}

void BM_ReadBlockFile(benchmark::State& state) {
  LoadedBlocks& b = Blocks();
  std::vector<ST_BlkItem> rows;
  for (auto _ : state) benchmark::DoNotOptimize(ReadBlockFile(&rows, b.path.c_str(), FALSE));
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_ReadBlockFile)->Unit(benchmark::kMillisecond);

void BM_SaveBlockMerged(benchmark::State& state) {
  LoadedBlocks& b = Blocks();
  std::vector<ST_BlkItem> rows;
  ReadBlockFile(&rows, b.path.c_str(), FALSE);
  // Saved under a second name, so the file BM_ReadBlockFile reads stays unchanged. After the first
  // pass the target exists, and later saves meet the rows of the one before.
  const std::string copy = (b.folder / "5001.blk").string();
  for (auto _ : state)
    benchmark::DoNotOptimize(WriteBlockFileMerged(rows.data(), static_cast<int>(rows.size()), copy.c_str()));
}
BENCHMARK(BM_SaveBlockMerged)->Unit(benchmark::kMillisecond);

}  // namespace
