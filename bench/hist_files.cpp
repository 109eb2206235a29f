// A chart's local day history: a ten-year day file read, as each chart does when it opens.
#include "chart/hist_files.h"
#include "platform/afx/atomic_file.h"
#include "sim/chart_service.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The simulator's ten years of one contract or stock, written as the day file the charts read.
std::string WriteDayFile(bool futures) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const CSimMarket market(1, 20261218, 1797556200);
  const std::vector<ST_KLine> days = CSimChartService(1).DayHistory(market, futures, futures ? 0 : 20);
  std::string bytes;
  for (const ST_KLine& b : days) {
    if (futures) {
      bytes.append(reinterpret_cast<const char*>(&b), sizeof b);
      continue;
    }
    const time_t t = b.time;
    struct tm tm {};
    localtime_r(&t, &tm);
    const ST_StkKLine r{(tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday, b.open, b.high, b.low,
                        b.close, b.extra, b.volume, {}};
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  const std::string path = std::filesystem::temp_directory_path() / (futures ? "bench_hist.qh.day" : "bench_hist.zq.day");
  WriteFileAtomic(path, bytes.data(), bytes.size());
  return path;
}

void BM_ReadHistFile(benchmark::State& state) {
  const bool futures = state.range(0) != 0;
  const std::string path = WriteDayFile(futures);
  ST_CodeRec rec{};
  rec.priceBase = 1000;
  ST_LongHistory h;
  for (auto _ : state) {
    const int32_t n = ReadHistFile(path.c_str(), futures ? '0' : 0x11, 3 * 3600, &rec, 1797556200, h);
    benchmark::DoNotOptimize(n);
  }
  state.counters["bars"] = static_cast<double>(h.Count());
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadHistFile)->Arg(0)->Arg(1)->ArgName("futures")->Unit(benchmark::kMicrosecond);

}  // namespace
