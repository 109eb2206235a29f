// GetSchemeColor over the shipped colour table: early keys, late keys and keys that fall back.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/sys_control.h"

namespace {

// As many colours as dist/InitColor.cfg holds, in its order of rising keys.
void FillTable() {
  static bool filled = false;
  if (filled) return;
  for (uint32_t k = 1; k <= 72; ++k) g_sysControl.SetColor(k * 8, RGB(k, k, k), TRUE);
  g_sysControl.SetColor(SCHEME_FALLBACK_KEY, RGB(255, 255, 255), TRUE);
  filled = true;
}

void Lookup(benchmark::State& state, uint32_t key) {
  FillTable();
  for (auto _ : state) benchmark::DoNotOptimize(GetSchemeColor(key));
}

void BM_EarlyKey(benchmark::State& state) { Lookup(state, 8); }
void BM_LateKey(benchmark::State& state) { Lookup(state, 72 * 8); }
void BM_FallbackKey(benchmark::State& state) { Lookup(state, 3); }

}  // namespace

BENCHMARK(BM_EarlyKey);
BENCHMARK(BM_LateKey);
BENCHMARK(BM_FallbackKey);
