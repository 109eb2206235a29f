// Compiling the starter formulas and loading the formula store they make.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "formula/compiler.h"
#include "formula/starter_file.h"
#include "formula/store.h"
#include "platform/afx/atomic_file.h"

namespace fs = std::filesystem;

namespace {

std::vector<FormerEdit> StarterSet() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(__FILE__).parent_path().parent_path() / "formula" / "starter"))
    if (e.path().extension() == ".fml") files.push_back(e.path());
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
    CFormerStore store(dir.string());
    std::vector<FormerEdit> edits = StarterSet();
    for (FormerEdit& e : edits) store.SaveFormer(e, FORMER_FROM_IMPORT);
  }
  for (auto _ : state) {
    CFormerStore store(dir.string());
    benchmark::DoNotOptimize(store.LoadFormerStore());
  }
  state.counters["bytes"] = double(fs::file_size(dir / "former.con"));
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadFormulaStore);

}  // namespace
