// The grid control: the keyboard wizard's code search and range filters over a full list of
// codes, and news rows arriving newest first.
#include "bench/counting_new.h"
#include "core/code_tables.h"
#include "pages/grid_ctrl.h"
#include "platform/ui/message_pump.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kStocks = 10000;
constexpr int kContracts = 5000;
constexpr int kCommands = 500;

// The wizard's popup list: stocks, futures contracts, then commands and formulas, in a live
// window of the popup's size owned by a top-level window.
struct WizardList {
  WizardList() {
    EnsureWidgetApplication();
    const char* varieties[] = {"ag", "au", "cu", "rb", "IF", "m", "a", "SR", "TA", "i"};
    for (int i = 0; i < kContracts; ++i) {
      ST_CodeRec rec{};
      rec.market = static_cast<uint8_t>('0' + i % 6);
      char id[16];
      std::snprintf(id, sizeof id, "%s%02d%02d", varieties[i % 10], 20 + i / 1200, 1 + i % 12);
      std::memcpy(rec.code, id, std::min(std::strlen(id), sizeof rec.code));
      codes.push_back(rec);
      ST_QhContract c{};
      c.kindFlags = QH_KIND_FUTURES;
      std::memcpy(c.instrumentId, id, std::strlen(id));
      contracts.push_back(c);
      ids.push_back(id);
    }
    g_pQhCodes = codes.data();
    g_nQhCodes = kContracts;
    g_pQhContracts = contracts.data();

    owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 400), nullptr, 0);
    grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 266, 322), &owner, 1277);
    grid.SetColumnCount(3);
    grid.m_byDisplayMode = GDM_SEARCH;
    grid.m_nHighlightFromCol = 1;
    grid.SetGridLines(0);
    grid.SetColumnWidth(1, 0);
    char code[8], abbr[8], name[16];
    for (int i = 0; i < kStocks; ++i) {
      std::snprintf(code, sizeof code, "%06d", i < kStocks / 2 ? 600000 + i : i);
      std::snprintf(abbr, sizeof abbr, "%c%c%c%c", 'A' + i % 26, 'A' + i / 26 % 26, 'A' + i / 676 % 26, 'Y');
      std::snprintf(name, sizeof name, "股票%04d", i % 10000);
      const char* t[] = {code, abbr, name};
      grid.AppendRow(GRID_KEY_STOCK + static_cast<uint32_t>(i), t, 0, 0);
    }
    for (int i = 0; i < kContracts; ++i) {
      const char* t[] = {ids[static_cast<size_t>(i)].c_str(), "", "合约"};
      grid.AppendRow(GRID_KEY_FUTURES + static_cast<uint32_t>(i), t, 1, 0);
    }
    for (int i = 0; i < kCommands; ++i) {
      std::snprintf(code, sizeof code, ".%03d", i);
      const char* t[] = {code, "", "命令"};
      grid.AppendRow(0x10000000u + static_cast<uint32_t>(i), t, 5, 0);
    }
    PumpMessages();
  }
  ~WizardList() {
    grid.DestroyWindow();
    owner.DestroyWindow();
    g_pQhCodes = nullptr;
    g_nQhCodes = 0;
    g_pQhContracts = nullptr;
  }

  std::vector<ST_CodeRec> codes;
  std::vector<ST_QhContract> contracts;
  std::vector<std::string> ids;
  CWnd owner;
  CGridCtrl grid{0, 3, 0, 0};
};

WizardList& List() {
  static WizardList list;
  return list;
}

// One keystroke: the search with the text typed so far, 1 to 6 characters of a stock code or
// of a futures variety and month.
void BM_FindRowsByPrefix(benchmark::State& state, const char* text) {
  WizardList& list = List();
  std::string typed(text, static_cast<size_t>(state.range(0)));
  list.grid.FindRowsByPrefix("", 0);
  AllocationCounter count(state);
  for (auto _ : state) benchmark::DoNotOptimize(list.grid.FindRowsByPrefix(typed.c_str(), 0));
}
BENCHMARK_CAPTURE(BM_FindRowsByPrefix, stock, "600036")->DenseRange(1, 6);
BENCHMARK_CAPTURE(BM_FindRowsByPrefix, futures, "AG2207")->DenseRange(1, 6);

// Typing a whole code and clearing the edit again: each search changes what is shown, so the
// scroll bar and the selection follow every keystroke. Time and allocations are per keystroke.
void BM_TypeCode(benchmark::State& state, const char* text) {
  WizardList& list = List();
  const size_t n = std::strlen(text);
  std::string typed;
  long keys = 0;
  long start = g_allocations.load();
  for (auto _ : state) {
    for (size_t k = 1; k <= n; ++k) {
      typed.assign(text, k);
      benchmark::DoNotOptimize(list.grid.FindRowsByPrefix(typed.c_str(), 0));
    }
    benchmark::DoNotOptimize(list.grid.FindRowsByPrefix("", 0));
    keys += static_cast<long>(n) + 1;
  }
  state.SetItemsProcessed(keys);
  state.counters["allocs/key"] = static_cast<double>(g_allocations.load() - start) / static_cast<double>(keys);
  state.counters["us/key"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_TypeCode, stock, "600036");
BENCHMARK_CAPTURE(BM_TypeCode, futures, "AG2207");

// The floor under a keystroke on this machine: one pass over as many rows, reading a key, a
// flags byte and a first byte per row and writing the flags back, as the search does at least.
void BM_ScanReference(benchmark::State& state) {
  struct Row {
    uint32_t key;
    uint8_t flags;
    char first;
  };
  std::vector<Row> rows(kStocks + kContracts + kCommands);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = Row{static_cast<uint32_t>(i), 0, static_cast<char>('0' + i % 10)};
  char typed = '6';
  for (auto _ : state) {
    for (Row& r : rows) r.flags = r.first == typed ? (r.flags & ~GRF_NOMATCH) : (r.flags | GRF_NOMATCH);
    benchmark::DoNotOptimize(rows.data());
    benchmark::ClobberMemory();
    typed = typed == '6' ? '7' : '6';
  }
}
BENCHMARK(BM_ScanReference);

// A range command of the popup: the China futures markets, then back to every row.
void BM_FilterRange(benchmark::State& state) {
  WizardList& list = List();
  AllocationCounter count(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.grid.FilterRowsByMarketRange('0', '5'));
    benchmark::DoNotOptimize(list.grid.FilterRowsByKeyRange(0, 0, 0xFFFFFFFF));
  }
  state.counters["filters"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FilterRange);

// 5,000 news ids arriving newest first, each appended next to the insert cursor.
void BM_InsertRowByKeyInOrder(benchmark::State& state) {
  EnsureWidgetApplication();
  for (auto _ : state) {
    state.PauseTiming();
    CGridCtrl grid(0, 2, 0, 0);
    state.ResumeTiming();
    for (uint32_t id = 5000; id > 0; --id) benchmark::DoNotOptimize(grid.InsertRowByKey(id));
    state.PauseTiming();
    grid.DeleteAllItems();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertRowByKeyInOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
