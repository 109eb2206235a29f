// Composite fields and the formula import: one cell of a 30-node spread over four contracts, and
// 1,000 exchange blocks read and stored.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "formula/composite_field_eval.h"
#include "formula/former_exchange.h"
#include "formula/store.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the quote source with values that depend only on market and field: field 7 of
// market 1 is 17, of market 2 it is 27. Field 3 is 100 for every contract.
double Quote(const ST_ContractKey& key, int code) { return code == 3 ? 100 : 10.0 * key.market + code; }

void BM_CompositeSpread30Nodes(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("shuohe_bench_composite_" + std::to_string(::getpid()));
  // Process numbers get reused, so a folder left by an earlier run is removed before the store
  // loads.
  fs::remove_all(dir);
  CFormerStore store(dir.string());
  store.LoadFormerStore();
  FormerEdit e;
  e.kind = 7;
  e.name = "SP30";
  ResetFormerBody(&e.header);
  // 15 leaves and 15 operators.
  e.source = "(A.DYNAINFO(7)-B.DYNAINFO(7))*2+(C.DYNAINFO(7)-D.DYNAINFO(7))/3-(A.DYNAINFO(12)-B.DYNAINFO(13))"
             "+(C.DYNAINFO(5)-D.DYNAINFO(6))*0.5-A.DYNAINFO(4)+B.DYNAINFO(3)-1;";
  // Saving compiles the formula before the loop, so only evaluation is timed; a nonzero result
  // shows the compiler's text as the error.
  if (store.SaveFormer(e, FORMER_SOURCE_CHANGED) != 0) state.SkipWithError(e.compiled.text.c_str());
  ST_CompositeField field{};
  ST_CompositeFieldItem item{};
  std::strcpy(item.szFormula, "SP30");
  item.fieldId = COMPOSITE_FIELD_ID_FIRST;
  field.SetItem(0, item);
  ST_ContractKey keys[4]{};
  // Market is the one part of a key that Quote reads, so 1 to 4 are enough to tell the contracts
  // apart.
  for (int i = 0; i < 4; ++i) keys[i].market = uint8_t(i + 1);
  double values[COMPOSITE_ITEMS] = {};
  CCompositeFieldEval eval(Quote);
  for (auto _ : state) benchmark::DoNotOptimize(eval.Calc(store, CompositeCell{&field, 0, keys, values}));
  fs::remove_all(dir);
}
BENCHMARK(BM_CompositeSpread30Nodes)->Unit(benchmark::kNanosecond);

void BM_Import1000Blocks(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "#Former{IMP" + std::to_string(i) + " 30 导入\r\n#Param 1\r\nN 1 100 5\r\n#Sr{\r\nA:MA(C,N);\r\n#Sr}\r\n#Former}\r\n";
  for (auto _ : state) {
    // Each import needs an empty store, or the names would already be there; making and removing
    // its folder stays outside the time.
    state.PauseTiming();
    const fs::path dir = fs::temp_directory_path() / ("shuohe_bench_import_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    CFormerStore store(dir.string());
    store.LoadFormerStore();
    state.ResumeTiming();
    const FormerImportResult r = ImportFormerExchange(store, text);
    // All 1,000 names differ, IMP0 to IMP999, so each block must end up stored.
    if (r.stored != 1000) state.SkipWithError(r.messages.back().c_str());
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Import1000Blocks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
