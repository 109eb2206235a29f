// Compiling the starter formulas, loading the formula store they make, and the function kernels:
// each function over 100k bars, the starter indicators as kernel chains over 1M bars.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <random>

#include "bench/counting_new.h"
#include "formula/compiler.h"
#include "formula/former_fields.h"
#include "formula/functions.h"
#include "formula/interpreter.h"
#include "formula/sar_calc.h"
#include "formula/starter_file.h"
#include "formula/store.h"
#include "formula/tech_obj_former.h"
#include "platform/afx/atomic_file.h"

namespace fs = std::filesystem;

namespace {

// Reads the starter formulas from the source tree, found through __FILE__, so the benchmark needs
// that tree when it runs. A file that can't be read, converted to GBK or parsed is left out
// without a message; the formulas counter of the compile benchmark shows how many remain.
std::vector<FormerEdit> StarterSet() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(__FILE__).parent_path().parent_path() / "formula" / "starter"))
    if (e.path().extension() == ".fml") files.push_back(e.path());
  // A directory iterator promises no order; sorting keeps the formulas' order the same from run to
  // run.
  std::sort(files.begin(), files.end());
  std::vector<FormerEdit> edits;
  for (const fs::path& f : files) {
    std::string utf8, gbk, error;
    FormerEdit e;
    if (ReadWholeFile(f.string(), utf8) && Utf8ToGbk(utf8, &gbk) && ParseStarterFormula(gbk, &e, &error))
      edits.push_back(std::move(e));
  }
  return edits;
}

void BM_CompileStarterSet(benchmark::State& state) {
  const std::vector<FormerEdit> edits = StarterSet();
  size_t bytes = 0;
  for (const FormerEdit& e : edits) bytes += e.source.size();
  for (auto _ : state) {
    for (const FormerEdit& e : edits) benchmark::DoNotOptimize(CompileFormer(e.header, e.source, e.kind).result);
  }
  state.counters["formulas"] = double(edits.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_CompileStarterSet);

void BM_LoadFormulaStore(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("shuohe_bench_former_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    // This store lives in its own block and is gone before the timing starts; the timed loads work
    // from the directory alone.
    CFormerStore store(dir.string());
    std::vector<FormerEdit> edits = StarterSet();
    for (FormerEdit& e : edits) store.SaveFormer(e, FORMER_FROM_IMPORT);
  }
  for (auto _ : state) {
    // A new store on each pass, so that nothing loaded by the pass before is reused. Its
    // construction and destruction are part of the time.
    CFormerStore store(dir.string());
    benchmark::DoNotOptimize(store.LoadFormerStore());
  }
  state.counters["bytes"] = double(fs::file_size(dir / "former.con"));
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadFormulaStore);

}  // namespace

namespace {

struct BenchBars {
  // cond is 1 on a bar that closes above its open and 0 otherwise. signed_ is the close minus 30
  // and can be negative, which takes SQRT and LN outside their domain on such bars.
  std::vector<double> open, high, low, close, volume, cond, signed_;
  std::vector<ST_KLine> records;  // the same bars in the chart's records, prices in hundredths
  int Count() const { return int(close.size()); }
};

// Makes the bars on the first call and hands out the same object afterwards. The fixed seed gives
// the same series on each run with the same library, so timings can be compared. Callers share the
// bars and must copy what they want to change, as RunPush does.
const BenchBars& Bars1M() {
  static const BenchBars bars = [] {
    BenchBars b;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    double price = 30;
    for (int i = 0; i < 1000000; ++i) {
      // A random walk with steps of up to 2 percent either way, held between 5 and 200 so that a
      // million steps can't run off to zero or to huge prices.
      price = std::clamp(price * (1 + (u(rng) - 0.5) * 0.04), 5.0, 200.0);
      const double c = std::round(price * 100) / 100, o = std::round(c * (1 + (u(rng) - 0.5) * 0.02) * 100) / 100;
      b.open.push_back(o);
      b.close.push_back(c);
      // The high lies up to 0.20 above the larger of open and close and the low up to 0.20 below
      // the smaller, so a bar's range encloses both of them.
      b.high.push_back(std::max(o, c) + std::round(u(rng) * 20) / 100);
      b.low.push_back(std::min(o, c) - std::round(u(rng) * 20) / 100);
      b.volume.push_back(std::round(u(rng) * 5000));
      b.cond.push_back(c > o ? 1 : 0);
      b.signed_.push_back(c - 30);
      b.records.push_back({i, int32_t(o * 100), int32_t(b.high.back() * 100), int32_t(b.low.back() * 100),
                           int32_t(c * 100), int32_t(b.volume.back()), 0});
    }
    return b;
  }();
  return bars;
}

void PerBarCounters(benchmark::State& state, int bars, long allocations) {
  // An iteration-invariant rate is the value times the iterations over the time, and inverting it
  // gives time per bar. With 1,000,000 bars the value is 0.001; 100 passes in 0.2 s give a rate of
  // 0.5, inverted 2 ns per bar.
  state.counters["ns/bar"] =
      benchmark::Counter(double(bars) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The maximum keeps the division defined when no pass has run.
  state.counters["allocs"] = double(allocations) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The columns and per-call state a plan would hold, allocated once before the timing.
struct Columns {
  std::vector<double> a, b, c, d, e, f;
  // Float output for the fused MACD kernel, one column per line; the other kernels here write
  // doubles.
  std::vector<float> lines[3];
  std::vector<uint8_t> marks;
  std::vector<ST_FormerDrawRec> records;
  // Working state of COST, kept between calls, so that BM_CostLastBarAgain can continue from the
  // full compute.
  FnCostBins bins;
  CSarCalc sar;
  explicit Columns(int n)
      : a(size_t(n)), b(size_t(n)), c(size_t(n)), d(size_t(n)), e(size_t(n)), f(size_t(n)),
        lines{std::vector<float>(size_t(n)), std::vector<float>(size_t(n)), std::vector<float>(size_t(n))},
        marks(size_t(n)), records(size_t(n)) {}
};

using Compute = std::function<void(const BenchBars&, Columns&, int n)>;

// Runs one kernel or chain over the first n bars, with n at most the 1,000,000 that Bars1M holds.
// The bars and columns are made before the loop, so the time is that of compute alone.
void RunFunction(benchmark::State& state, int n, const Compute& compute) {
  const BenchBars& bars = Bars1M();
  Columns cols(n);
  // An untimed first run, so that first-use allocations and page faults of the columns fall before
  // the counter is read and the clock starts.
  compute(bars, cols, n);
  const long before = g_allocations.load();
  for (auto _ : state) {
    compute(bars, cols, n);
    // Lets the pointer escape; together with the clobber below this stops the compiler from
    // dropping the writes to the column.
    benchmark::DoNotOptimize(cols.a.data());
    benchmark::ClobberMemory();
  }
  PerBarCounters(state, n, g_allocations.load() - before);
}

// Each function over 100k bars, windows of 20; WINNER over 10k bars since it is quadratic.
const int kFunctionBars = 100000;
// The window of 20 in the form of a constant series, as the kernels take it. The plain 20 behind
// it in many calls is the warm-up; REF passes 21, as looking back 20 bars needs one bar more.
const FnSeries kN = FnValue(20);
// Pairs a benchmark name with its call. The entries share one shape: from bar 0 to n, into column
// a or, for the drawing functions, into the records. A new entry is registered by the loop below
// without further code.
const std::pair<const char*, Compute> kFunctions[] = {
    {"MA", [](const BenchBars& b, Columns& c, int n) { FnMa(b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"EMA", [](const BenchBars& b, Columns& c, int n) { FnEma(b.close.data(), 20, 20, 0, n, c.a.data()); }},
    {"EXPMA", [](const BenchBars& b, Columns& c, int n) { FnExpma(b.close.data(), 20, 1, 0, n, c.a.data()); }},
    {"SMA", [](const BenchBars& b, Columns& c, int n) { FnSma(b.close.data(), 20, 1, 2, 0, n, c.a.data()); }},
    {"MEMA", [](const BenchBars& b, Columns& c, int n) { FnMema(b.close.data(), 20, 20, 0, n, c.a.data()); }},
    {"SUM", [](const BenchBars& b, Columns& c, int n) { FnSum(b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"SUM(X,0)", [](const BenchBars& b, Columns& c, int n) { FnSum(b.close.data(), FnValue(0), 1, 0, n, c.a.data()); }},
    {"COUNT", [](const BenchBars& b, Columns& c, int n) { FnCount(b.cond.data(), kN, 20, 0, n, c.a.data()); }},
    {"REF", [](const BenchBars& b, Columns& c, int n) { FnRef(b.close.data(), kN, 21, 0, n, c.a.data()); }},
    {"HHV", [](const BenchBars& b, Columns& c, int n) { FnHhv(b.high.data(), kN, 20, 0, n, c.a.data()); }},
    {"LLV", [](const BenchBars& b, Columns& c, int n) { FnLlv(b.low.data(), kN, 20, 0, n, c.a.data()); }},
    {"HHVBARS", [](const BenchBars& b, Columns& c, int n) { FnHhvBars(b.high.data(), kN, 20, 0, n, c.a.data()); }},
    {"LLVBARS", [](const BenchBars& b, Columns& c, int n) { FnLlvBars(b.low.data(), kN, 20, 0, n, c.a.data()); }},
    {"AVEDEV", [](const BenchBars& b, Columns& c, int n) { FnDeviation(FnDev::AVEDEV, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"DEVSQ", [](const BenchBars& b, Columns& c, int n) { FnDeviation(FnDev::DEVSQ, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"VARP", [](const BenchBars& b, Columns& c, int n) { FnDeviation(FnDev::VARP, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"VAR", [](const BenchBars& b, Columns& c, int n) { FnDeviation(FnDev::VAR, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"STDP", [](const BenchBars& b, Columns& c, int n) { FnDeviation(FnDev::STDP, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"STD", [](const BenchBars& b, Columns& c, int n) { FnDeviation(FnDev::STD, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"SLOPE", [](const BenchBars& b, Columns& c, int n) { FnRegression(false, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"FORCAST", [](const BenchBars& b, Columns& c, int n) { FnRegression(true, b.close.data(), kN, 20, 0, n, c.a.data()); }},
    {"DMA", [](const BenchBars& b, Columns& c, int n) { FnDma(b.close.data(), FnValue(0.2), 0, n, c.a.data()); }},
    {"BACKSET", [](const BenchBars& b, Columns& c, int n) { FnBackset(b.cond.data(), 5, 1, 0, n, c.a.data()); }},
    {"COST", [](const BenchBars& b, Columns& c, int n) {
       FnCost(50, {b.high.data(), b.low.data(), b.volume.data()}, 1e8, 0, n, c.a.data(), c.bins);
     }},
    {"SAR", [](const BenchBars& b, Columns& c, int n) {
       // Set up again on each pass, so that no pass starts from the state the last one left. The
       // 100 in the call below goes with the records' prices in hundredths.
       c.sar.Setup(0.02f, 4, 0.2f);
       FnSar(c.sar, b.records.data(), 100, 0, n, c.a.data());
     }},
    {"BARSCOUNT", [](const BenchBars& b, Columns& c, int n) { FnBarsCount(b.close.data(), 0, n, c.a.data()); }},
    {"BARSLAST", [](const BenchBars& b, Columns& c, int n) { FnBarsLast(b.cond.data(), 0, n, c.a.data()); }},
    {"BARSSINCE", [](const BenchBars& b, Columns& c, int n) { FnBarsSince(b.cond.data(), 0, n, c.a.data()); }},
    {"SUMBARS", [](const BenchBars& b, Columns& c, int n) { FnSumBars(b.volume.data(), FnValue(20000), 0, n, c.a.data()); }},
    {"FILTER", [](const BenchBars& b, Columns& c, int n) { FnFilter(b.cond.data(), 5, 0, n, c.a.data()); }},
    {"RETRUN", [](const BenchBars&, Columns& c, int n) { FnFill(-FLT_MAX, 0, n, c.a.data()); }},
    {"CROSS", [](const BenchBars& b, Columns& c, int n) { FnCross(b.open.data(), b.close.data(), nullptr, 0, n, c.a.data()); }},
    {"LONGCROSS", [](const BenchBars& b, Columns& c, int n) {
       FnLongCross(b.open.data(), b.close.data(), FnValue(3), nullptr, 0, n, c.a.data());
     }},
    {"EXIST", [](const BenchBars& b, Columns& c, int n) { FnExist(b.cond.data(), kN, 0, n, c.a.data()); }},
    {"EVERY", [](const BenchBars& b, Columns& c, int n) { FnEvery(b.cond.data(), kN, 0, n, c.a.data()); }},
    {"LAST", [](const BenchBars& b, Columns& c, int n) { FnLast(b.cond.data(), kN, FnValue(5), 0, n, c.a.data()); }},
    {"UPNDAY", [](const BenchBars& b, Columns& c, int n) { FnUpNDay(b.close.data(), FnValue(3), 0, n, c.a.data()); }},
    {"DOWNNDAY", [](const BenchBars& b, Columns& c, int n) { FnDownNDay(b.close.data(), FnValue(3), 0, n, c.a.data()); }},
    {"ZIG", [](const BenchBars& b, Columns& c, int n) { FnZig(b.close.data(), n, 5, c.a.data(), c.marks.data()); }},
    {"PEAK", [](const BenchBars& b, Columns& c, int n) {
       // Two steps in order: FnZig writes the line and its marks, and FnZigPick reads both and
       // writes to column b. The time covers the two together.
       FnZig(b.close.data(), n, 5, c.a.data(), c.marks.data());
       FnZigPick(c.a.data(), c.marks.data(), FN_ZIG_PEAK, false, 2, 0, n, c.b.data());
     }},
    {"TROUGHBARS", [](const BenchBars& b, Columns& c, int n) {
       FnZig(b.close.data(), n, 5, c.a.data(), c.marks.data());
       FnZigPick(c.a.data(), c.marks.data(), FN_ZIG_TROUGH, true, 1, 0, n, c.b.data());
     }},
    {"SQRT", [](const BenchBars& b, Columns& c, int n) { FnMathColumn(FnMath::SQRT, b.signed_.data(), 0, n, c.a.data()); }},
    {"LN", [](const BenchBars& b, Columns& c, int n) { FnMathColumn(FnMath::LN, b.signed_.data(), 0, n, c.a.data()); }},
    {"EXP", [](const BenchBars& b, Columns& c, int n) { FnMathColumn(FnMath::EXP, b.signed_.data(), 0, n, c.a.data()); }},
    {"SIN", [](const BenchBars& b, Columns& c, int n) { FnMathColumn(FnMath::SIN, b.signed_.data(), 0, n, c.a.data()); }},
    {"ABS", [](const BenchBars& b, Columns& c, int n) { FnMathColumn(FnMath::ABS, b.signed_.data(), 0, n, c.a.data()); }},
    {"MAX", [](const BenchBars& b, Columns& c, int n) {
       FnMax(FnColumn(b.open.data()), FnColumn(b.close.data()), 0, n, c.a.data());
     }},
    {"POW", [](const BenchBars& b, Columns& c, int n) { FnPow(FnColumn(b.close.data()), FnValue(0.5), 0, n, c.a.data()); }},
    {"IF", [](const BenchBars& b, Columns& c, int n) {
       FnSelect(false, b.cond.data(), FnColumn(b.open.data()), FnColumn(b.close.data()), 0, n, c.a.data());
     }},
    {"DRAWTEXT", [](const BenchBars& b, Columns& c, int n) {
       // The low column gives the position, and the output goes to the draw records instead of a
       // column of numbers.
       FnDrawFlag(b.cond.data(), FnColumn(b.low.data()), 0, 0, n, c.records.data());
     }},
    {"STICKLINE", [](const BenchBars& b, Columns& c, int n) {
       FnStickLine(b.cond.data(), FnColumn(b.open.data()), FnColumn(b.close.data()), 0, 0, n, c.records.data());
     }},
    {"PARTLINE", [](const BenchBars& b, Columns& c, int n) {
       // Condition and value in turn. The second condition is the constant 1, so it holds on bars
       // where cond is 0 too.
       const FnSeries pairs[] = {FnColumn(b.cond.data()), FnValue(255), FnValue(1), FnValue(65280)};
       FnPartLine(FnColumn(b.close.data()), pairs, 5, 0, 0, n, c.records.data());
     }},
};

// Registers the table's benchmarks while the program's globals are initialised, ahead of main; the
// value 0 has no use of its own. It must stay below kFunctions, since globals of one file are
// initialised from top to bottom and the loop would otherwise read an unfinished table.
const int kRegistered = [] {
  for (const auto& [name, compute] : kFunctions) {
    // A named copy that the lambda captures by value, so the registered benchmark doesn't depend
    // on the loop variable.
    const Compute f = compute;
    benchmark::RegisterBenchmark((std::string("BM_Function/") + name).c_str(),
                                 [f](benchmark::State& s) { RunFunction(s, kFunctionBars, f); });
  }
  benchmark::RegisterBenchmark("BM_Function/WINNER", [](benchmark::State& s) {
    // The cost per bar grows with the number of bars here, so this ns/bar holds for 10,000 bars
    // and can't be set beside those of the other functions.
    RunFunction(s, 10000, [](const BenchBars& b, Columns& c, int n) {
      FnWinner(b.close.data(), {b.high.data(), b.low.data(), b.volume.data()}, 1e8, 0, n, c.a.data());
    });
  });
  return 0;
}();

// COST on a live chart: the last of 100k bars computed again, which resumes from the kept distribution.
void BM_CostLastBarAgain(benchmark::State& state) {
  const BenchBars& b = Bars1M();
  const int n = kFunctionBars;
  Columns c(n);
  const FnBarColumns bars{b.high.data(), b.low.data(), b.volume.data()};
  // The full compute leaves in c.bins the distribution that the timed calls resume from; it has to
  // use the same bars and arguments as they do.
  FnCost(50, bars, 1e8, 0, n, c.a.data(), c.bins);
  const long before = g_allocations.load();
  for (auto _ : state) {
    // Starts at n - 1, so one bar is computed per pass.
    FnCost(50, bars, 1e8, n - 1, n, c.a.data(), c.bins);
    benchmark::DoNotOptimize(c.a[size_t(n - 1)]);
  }
  state.counters["allocs"] = double(g_allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_CostLastBarAgain);

// As many bars as Bars1M holds; a larger number would read past the columns.
const int kChainBars = 1000000;

// MACD as the kernel chain a plan runs statement by statement:
// DIF:EMA(CLOSE,12)-EMA(CLOSE,26); DEA:EMA(DIF,9); MACD:(DIF-DEA)*2.
void BM_MacdKernelChain(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    double *e12 = c.a.data(), *e26 = c.b.data(), *dif = c.c.data(), *dea = c.d.data(), *macd = c.e.data();
    // The two EMAs read the close and don't depend on one another, so one batch can step them
    // together.
    const FnEmaJob pair[] = {{b.close.data(), 12, 12, 0, n, e12}, {b.close.data(), 26, 26, 0, n, e26}};
    FnEmaBatch(pair, 2);
    for (int i = 0; i < n; ++i) dif[i] = e12[i] - e26[i];
    // The warm-up is 26 + 9 - 1 = 34: DIF has its first value at bar 26 and DEA needs nine of
    // them.
    FnEma(dif, 9, 34, 0, n, dea);
    for (int i = 0; i < n; ++i) macd[i] = (dif[i] - dea[i]) * 2;
  });
}
BENCHMARK(BM_MacdKernelChain);

// The same chain in blocks, the EMA of DIF one block behind the two it reads, all three stepped in one
// batch so that their dependent steps overlap.
void BM_MacdKernelBlocks(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    double *e12 = c.a.data(), *e26 = c.b.data(), *dif = c.c.data(), *dea = c.d.data(), *macd = c.e.data();
    constexpr int kBlock = 2048;
    // Goes one block past n, because DEA and MACD lag a block and the last bars would otherwise
    // miss them. For 1,000,000 bars the final pass starts at 1,001,472: from and to are both n,
    // lag is 999,424, and just the lagging part has work.
    for (int start = 0; start < n + kBlock; start += kBlock) {
      const int from = std::min(start, n), to = std::min(start + kBlock, n), lag = std::max(start - kBlock, 0);
      // The third job covers lag to from, whose DIF the pass before has finished. It therefore
      // doesn't read what the first two jobs write, which a batch needs. In the first pass lag and
      // from are both 0 and the job is empty.
      const FnEmaJob jobs[] = {{b.close.data(), 12, 12, from, to, e12},
                               {b.close.data(), 26, 26, from, to, e26},
                               {dif, 9, 34, lag, from, dea}};
      FnEmaBatch(jobs, 3);
      // DIF is filled for the current block after the batch, ready for the next pass; MACD below
      // follows DEA and covers the lagging block.
      for (int i = from; i < to; ++i) dif[i] = e12[i] - e26[i];
      for (int i = lag; i < from; ++i) macd[i] = (dif[i] - dea[i]) * 2;
    }
  });
}
BENCHMARK(BM_MacdKernelBlocks);

// The denominator: MACD by hand in one loop with the same arithmetic, no warm-up rules.
void BM_MacdHandFused(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    const double* x = b.close.data();
    double *dif = c.c.data(), *dea = c.d.data(), *macd = c.e.data();
    // The weight of an N-bar EMA is 2 / (N + 1), so 12 bars give 2/13.
    const double a12 = 2.0 / 13, a26 = 2.0 / 27, a9 = 2.0 / 10;
    // Both EMAs start at the first close, so DIF is 0 on bar 0 and 0 is the matching start for e9.
    // Reading x[0] needs at least one bar.
    double e12 = x[0], e26 = x[0], e9 = 0;
    for (int i = 0; i < n; ++i) {
      e12 = e12 + (x[i] - e12) * a12;
      e26 = e26 + (x[i] - e26) * a26;
      const double d = e12 - e26;
      e9 = e9 + (d - e9) * a9;
      dif[i] = d;
      dea[i] = e9;
      macd[i] = (d - e9) * 2;
    }
  });
}
BENCHMARK(BM_MacdHandFused);

// The engine's kernel of MACD's three statements as a plain loop over the bars: the three EMAs, their
// warm-ups and the three lines' floats, as the plan runs it when it recognises the statements.
void BM_MacdFusedKernel(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    // The periods, then the warm-ups as in BM_MacdKernelChain, then the zero-based bars where the
    // three lines begin: 26 - 1 = 25 for DIF and 34 - 1 = 33 for DEA and MACD. The 2 is the factor
    // of the MACD line.
    const FnMacdCalls calls{{12, 26, 9}, {12, 26, 34}, {25, 33, 33}, 2};
    // Zeroed within compute, so each pass starts at bar 0 without the averages of the last one.
    FnMacdState st{};
    FnMacd(calls, b.close.data(), b.close.data(), 0, n, &st, c.lines[0].data(), c.lines[1].data(),
           c.lines[2].data(), nullptr);
  });
}
BENCHMARK(BM_MacdFusedKernel);

// BOLL by hand in one loop: a sliding sum and sum of squares of CLOSE over 20 bars, the sample
// deviation from them, the bands at two deviations.
void BM_BollHandFused(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    const double* x = b.close.data();
    double *mid = c.a.data(), *up = c.b.data(), *low = c.c.data();
    constexpr int N = 20;
    double sum = 0, sq = 0;
    for (int i = 0; i < n; ++i) {
      sum += x[i];
      sq += x[i] * x[i];
      // From bar 20 on the bar that left the window is taken out, so the sums cover bars i - 19 to
      // i. Before bar 19 they hold fewer than 20 closes but are still divided by 20, as this loop
      // has no warm-up.
      if (i >= N) {
        sum -= x[i - N];
        sq -= x[i - N] * x[i - N];
      }
      const double m = sum / N;
      // The sum of squares less the sum times the mean is the sum of squared deviations; over N -
      // 1 it is the sample variance. On a flat window rounding can make it slightly negative, and
      // the maximum with 0 keeps the root from becoming NaN.
      const double sd = std::sqrt(std::max((sq - sum * m) / (N - 1), 0.0));
      mid[i] = m;
      up[i] = m + 2 * sd;
      low[i] = m - 2 * sd;
    }
  });
}
BENCHMARK(BM_BollHandFused);

// KDJ by hand in one loop: the 9-bar low and high scanned at each bar, RSV, and K, D and J.
void BM_KdjHandFused(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    const double *lo = b.low.data(), *hi = b.high.data(), *x = b.close.data();
    double *kk = c.a.data(), *dd = c.b.data(), *jj = c.c.data();
    constexpr int N = 9;
    // K and D start from 50, the middle of their scale.
    double k = 50, d = 50;
    for (int i = 0; i < n; ++i) {
      double l = lo[i], h = hi[i];
      // Bar i is already in l and h, so the scan takes the up to eight bars before it: at bar 3
      // bars 0 to 2, at bar 20 bars 12 to 19.
      for (int j = std::max(0, i - N + 1); j < i; ++j) {
        l = std::min(l, lo[j]);
        h = std::max(h, hi[j]);
      }
      // A window with equal high and low has no range to divide by and counts as 0.
      const double rsv = h > l ? (x[i] - l) / (h - l) * 100 : 0;
      // SMA(X,3,1) written out. With K and D at 50, an RSV of 80 gives K = (80 + 100) / 3 = 60,
      // then D = (60 + 100) / 3 = 53.3 and J = 180 - 106.7 = 73.3. D reads the K of the same bar,
      // so K has to come first.
      k = (rsv + 2 * k) / 3;
      d = (k + 2 * d) / 3;
      kk[i] = k;
      dd[i] = d;
      jj[i] = 3 * k - 2 * d;
    }
  });
}
BENCHMARK(BM_KdjHandFused);

// RSI by hand in one loop: the rise and the move from the last close, smoothed over 6, 12 and 24 bars.
void BM_RsiHandFused(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    const double* x = b.close.data();
    double *r1 = c.a.data(), *r2 = c.b.data(), *r3 = c.c.data();
    double u6 = 0, a6 = 0, u12 = 0, a12 = 0, u24 = 0, a24 = 0;
    // Starts at bar 1, as a move needs the close before it; element 0 of the outputs is not
    // written.
    for (int i = 1; i < n; ++i) {
      const double move = x[i] - x[i - 1];
      const double up = std::max(move, 0.0), any = std::fabs(move);
      // SMA(X,6,1) written out: a sixth of the new value and five sixths of the old. From 0, a
      // rise of 0.6 sets both averages to 0.1 and the line to 100; a fall of 0.6 next gives 0.083
      // over 0.183, about 45.
      u6 = (up + 5 * u6) / 6, a6 = (any + 5 * a6) / 6;
      u12 = (up + 11 * u12) / 12, a12 = (any + 11 * a12) / 12;
      u24 = (up + 23 * u24) / 24, a24 = (any + 23 * a24) / 24;
      // The average move is 0 as long as the price hasn't moved, and the line is then 0 instead of
      // 0/0.
      r1[i] = a6 == 0 ? 0 : u6 / a6 * 100;
      r2[i] = a12 == 0 ? 0 : u12 / a12 * 100;
      r3[i] = a24 == 0 ? 0 : u24 / a24 * 100;
    }
  });
}
BENCHMARK(BM_RsiHandFused);

// A plan runs each statement's nodes over cache-sized blocks of bars, so the columns between them stay
// in cache.
constexpr int kPlanBlock = 4096;
// Calls f on half-open ranges that cover 0 to n in order, without gaps. A kernel may therefore go
// on from what it wrote in the block before. The last range can be short: 1,000,000 bars make 244
// full blocks and one of 576.
template <class F>
void InBlocks(int n, F f) {
  for (int from = 0; from < n; from += kPlanBlock) f(from, std::min(from + kPlanBlock, n));
}

// RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100; K:SMA(RSV,3,1); D:SMA(K,3,1); J:3*K-2*D.
void BM_KdjKernelChain(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    double *llv = c.a.data(), *hhv = c.b.data(), *rsv = c.c.data(), *k = c.d.data(), *d = c.e.data(), *j = c.f.data();
    // The steps of a block follow the formula's order, since RSV reads the two extremes, K reads
    // RSV, D reads K and J reads both.
    InBlocks(n, [&](int from, int to) {
      FnLlv(b.low.data(), FnValue(9), 9, from, to, llv);
      FnHhv(b.high.data(), FnValue(9), 9, from, to, hhv);
      for (int i = from; i < to; ++i) {
        const double den = hhv[i] - llv[i];
        // Equal high and low give 0 here too, as in the hand-written loop.
        rsv[i] = (den == 0 ? 0 : (b.close[size_t(i)] - llv[i]) / den) * 100;
      }
      // The warm-ups go up by one per step: 9 for the extremes, 10 for K, 11 for D.
      FnSma(rsv, 3, 1, 10, from, to, k);
      FnSma(k, 3, 1, 11, from, to, d);
      for (int i = from; i < to; ++i) j[i] = 3 * k[i] - 2 * d[i];
    });
  });
}
BENCHMARK(BM_KdjKernelChain);

// The same with D one block behind K in one batch, so that the two divisions per bar overlap.
void BM_KdjKernelBlocks(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    double *llv = c.a.data(), *hhv = c.b.data(), *rsv = c.c.data(), *k = c.d.data(), *d = c.e.data(), *j = c.f.data();
    // The extra block past n finishes D and J, as in BM_MacdKernelBlocks: the last pass starts at
    // 1,003,520 and does bars 999,424 to 999,999 of the two.
    for (int start = 0; start < n + kPlanBlock; start += kPlanBlock) {
      const int from = std::min(start, n), to = std::min(start + kPlanBlock, n), lag = std::max(start - kPlanBlock, 0);
      FnLlv(b.low.data(), FnValue(9), 9, from, to, llv);
      FnHhv(b.high.data(), FnValue(9), 9, from, to, hhv);
      for (int i = from; i < to; ++i) {
        const double den = hhv[i] - llv[i];
        rsv[i] = (den == 0 ? 0 : (b.close[size_t(i)] - llv[i]) / den) * 100;
      }
      // K is computed for the current block and D for the one before, whose K is complete, so
      // neither job waits for the other's output.
      const FnSmaJob jobs[] = {{rsv, 3, 1, 10, from, to, k}, {k, 3, 1, 11, lag, from, d}};
      FnSmaBatch(jobs, 2);
      // J needs K and D of the same bar and so stops where D does.
      for (int i = lag; i < from; ++i) j[i] = 3 * k[i] - 2 * d[i];
    }
  });
}
BENCHMARK(BM_KdjKernelBlocks);

// RSI's six SMA calls, periods 6, 12 and 24 over its two inputs, stepped in one batch.
void BM_SmaBatchOfSix(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    // Volume and close serve as the two inputs, so this measures the stepping of the six averages
    // and the results are no RSI.
    const double *up = b.volume.data(), *all = b.close.data();
    const FnSmaJob jobs[] = {{up, 6, 1, 6, 0, n, c.a.data()},   {all, 6, 1, 6, 0, n, c.b.data()},
                             {up, 12, 1, 12, 0, n, c.c.data()}, {all, 12, 1, 12, 0, n, c.d.data()},
                             {up, 24, 1, 24, 0, n, c.e.data()}, {all, 24, 1, 24, 0, n, c.f.data()}};
    FnSmaBatch(jobs, 6);
  });
}
BENCHMARK(BM_SmaBatchOfSix);

// MID:MA(CLOSE,20); UPPER:MID+2*STD(CLOSE,20); LOWER:MID-2*STD(CLOSE,20), each call as written.
void BM_BollKernelChain(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    double *mid = c.a.data(), *s1 = c.b.data(), *s2 = c.c.data(), *up = c.d.data(), *low = c.e.data();
    InBlocks(n, [&](int from, int to) {
      // The mean and both deviations read the same 20 closes, so each window is gone through by
      // three calls; BM_BollSharedWindows shows what sharing them gains.
      FnMa(b.close.data(), FnValue(20), 20, from, to, mid);
      FnDeviation(FnDev::STD, b.close.data(), FnValue(20), 20, from, to, s1);
      FnDeviation(FnDev::STD, b.close.data(), FnValue(20), 20, from, to, s2);
      for (int i = from; i < to; ++i) {
        up[i] = mid[i] + 2 * s1[i];
        low[i] = mid[i] - 2 * s2[i];
      }
    });
  });
}
BENCHMARK(BM_BollKernelChain);

// The same with the two STD calls, equal call nodes, computed once, and MA's window means taken from
// that call.
void BM_BollSharedWindows(benchmark::State& state) {
  RunFunction(state, kChainBars, [](const BenchBars& b, Columns& c, int n) {
    double *mid = c.a.data(), *sd = c.b.data(), *up = c.d.data(), *low = c.e.data();
    InBlocks(n, [&](int from, int to) {
      // The extra last argument receives the window means, which the deviation needs anyway, and
      // so replaces the FnMa call.
      FnDeviation(FnDev::STD, b.close.data(), FnValue(20), 20, from, to, sd, mid);
      for (int i = from; i < to; ++i) {
        up[i] = mid[i] + 2 * sd[i];
        low[i] = mid[i] - 2 * sd[i];
      }
    });
  });
}
BENCHMARK(BM_BollSharedWindows);

}  // namespace

// ---- The interpreter: starter formulas as the chart runs them ----------------------------------
namespace {

// Compiles the first starter formula of that name and copies its header out. If none matches, the
// image is empty and the header stays as the caller set it. Each call reads and parses the whole
// starter directory, so it belongs outside the timing.
FormerImage StarterImage(const char* name, ST_FormerBody* header) {
  for (FormerEdit& e : StarterSet()) {
    if (e.name != name) continue;
    *header = e.header;
    return CompileFormer(e.header, e.source, e.kind).image;
  }
  return {};
}

// A full compute of a starter formula over 1M bars through the column plan; the bar fields are filled
// once before the timing, as a chart fills them when its bars arrive.
void RunStarter(benchmark::State& state, const char* name) {
  const BenchBars& b = Bars1M();
  ST_FormerBody header{};
  auto image = std::make_shared<FormerImage>(StarterImage(name, &header));
  float params[6];
  // The parameters take the values stored in the formula's own header, which is why StarterImage
  // has to run first.
  for (int k = 0; k < 6; ++k) params[k] = header.aParams[k].fValue;
  FormerEngine engine;
  engine.Prepare(image, params, 0);
  const int n = b.Count();
  engine.Reserve(n);
  // Comes after Reserve, which gives the engine room for n bars. The source is the chart records,
  // whose prices are in hundredths, hence the 100.
  FillFormerFields(engine, FormerFieldSource{b.records.data(), false, 100, 1}, 0, n);
  // Read before any Run, so unlike in RunFunction the allocations of the first run count too,
  // spread over the passes.
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.Run(0, n));
    benchmark::ClobberMemory();
  }
  PerBarCounters(state, n, g_allocations.load() - before);
}

void BM_FormerMacd(benchmark::State& state) { RunStarter(state, "MACD"); }
void BM_FormerKdj(benchmark::State& state) { RunStarter(state, "KDJ"); }
void BM_FormerBoll(benchmark::State& state) { RunStarter(state, "BOLL"); }
// The other panes of the K-line page.
void BM_FormerMa(benchmark::State& state) { RunStarter(state, "MA"); }
void BM_FormerVol(benchmark::State& state) { RunStarter(state, "VOL"); }
void BM_FormerRsi(benchmark::State& state) { RunStarter(state, "RSI"); }

// One push on a 10k-bar chart with three formula panes: each indicator computes the last bar and
// takes its range over a 200-bar window; the new-bar case first grows the lines by one bar.
void RunPush(benchmark::State& state, bool newBar) {
  const int n = 10000;
  const fs::path dir = fs::temp_directory_path() / ("shuohe_bench_push_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  CFormerStore store(dir.string());
  std::vector<FormerEdit> edits = StarterSet();
  for (FormerEdit& e : edits) store.SaveFormer(e, FORMER_FROM_IMPORT);
  // The panes get their formulas by number from the installed store, so it is filled and installed
  // before the first Init.
  InstallFormerStore(&store);
  // A copy, because the loop changes the last close and the shared bars must stay as they are.
  std::vector<ST_KLine> bars(Bars1M().records.begin(), Bars1M().records.begin() + n);
  std::vector<std::unique_ptr<CTechObjFormer>> panes;
  for (const char* name : {"MA", "MACD", "KDJ"}) {
    auto obj = std::make_unique<CTechObjFormer>();
    obj->Init(nullptr, store.FindFormer(name), 0, nullptr);
    obj->Resize(n);
    // The pushes compute the last bar alone and need the values of the bars before it, which this
    // leaves in the pane.
    obj->Compute(bars.data(), 0, n);
    panes.push_back(std::move(obj));
  }
  const long before = g_allocations.load();
  for (auto _ : state) {
    // Moves the last close by one hundredth, so that no two passes compute the same bar.
    bars[n - 1].close += 1;
    for (auto& p : panes) {
      if (newBar) {
        // Drops the last bar and adds it again, so each pass grows the lines by one while the
        // chart stays at 10,000 bars.
        p->Resize(n - 1);
        p->Resize(n);
      }
      p->Compute(bars.data(), n - 1, n);
      // Has to follow Compute, as the window of bars 9,800 to 9,999 includes the bar just
      // computed.
      p->ComputeRange(nullptr, n - 200, n, TRUE);
    }
  }
  state.counters["allocs"] = double(g_allocations.load() - before) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  // The store is a local, so it is taken out of the global place before it is destroyed.
  InstallFormerStore(nullptr);
  fs::remove_all(dir);
}

void BM_FormerPushThreePanes(benchmark::State& state) { RunPush(state, false); }
void BM_FormerNewBarThreePanes(benchmark::State& state) { RunPush(state, true); }

}  // namespace

BENCHMARK(BM_FormerMacd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormerKdj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormerBoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormerMa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormerVol)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormerRsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormerPushThreePanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormerNewBarThreePanes)->Unit(benchmark::kMicrosecond);
