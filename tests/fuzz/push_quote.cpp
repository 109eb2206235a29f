// Pushed quotes (0x500) over the simulated market: a refused packet changes no quote and no code
// record; the quotes are put back after every input, so each run starts from the same market.
#include <cstring>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/init_data.h"
#include "core/quote_store.h"
#include "fuzz_input.h"
#include "market_state.h"
#include "sim/market_packets.h"

namespace {

// The quote arrays and futures code records a push may change, and their bytes at the start.
struct Area {
  void* at;
  size_t size;
};
std::vector<Area> g_areas;
std::vector<std::string> g_start;
int16_t g_generation;

bool Unchanged() {
  for (size_t i = 0; i < g_areas.size(); ++i)
    if (std::memcmp(g_areas[i].at, g_start[i].data(), g_areas[i].size) != 0) return false;
  return true;
}

void PutBack() {
  for (size_t i = 0; i < g_areas.size(); ++i) std::memcpy(g_areas[i].at, g_start[i].data(), g_areas[i].size);
}

}  // namespace

// The same market the seeds were encoded from (see make_seeds.cpp).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMarketState();
  CSimMarket market(20261218, 20261218, 1797553800);
  CInitDataHost host;
  CInitData init(&host);
  SimPacket zq = EncodeZqInit(market), qh = EncodeQhInit(market);
  if (!init.ProcInitData(zq.data(), zq.size()) || !init.ProcInitData(qh.data(), qh.size())) abort();
  g_areas = {{g_pZqHq, sizeof(ST_ZqHq) * static_cast<size_t>(g_nZqCodes)},
             {g_pQhHq, sizeof(ST_QhHq) * static_cast<size_t>(g_nQhCodes)},
             {g_pQhCodes, sizeof(ST_CodeRec) * static_cast<size_t>(g_nQhCodes)}};
  for (const Area& a : g_areas) g_start.emplace_back(static_cast<const char*>(a.at), a.size);
  g_generation = g_nHqGeneration;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_nHqGeneration = g_generation;
  if (OnPushQuote(data, size)) {
    PutBack();
  } else {
    FUZZ_CHECK(g_nHqGeneration == g_generation);
    FUZZ_CHECK(Unchanged());
  }
  return 0;
}
