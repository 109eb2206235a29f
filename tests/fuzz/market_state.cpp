#include "market_state.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/futures_varieties.h"
#include "core/init_data.h"
#include "core/input_log.h"
#include "core/market_records.h"
#include "fuzz_input.h"
#include "tests/core/market_fixture.h"

namespace {

std::string g_appDir;

}  // namespace

void InitMarketState() {
  if (!g_appDir.empty()) return;
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  g_appDir = FuzzTempDir() + "/";
  SetAppDir(g_appDir.c_str());
  SetBadInputSink([](const char*, const char*, size_t) {});
}

void ResetMarketTables() {
  FreeInitDataTables();
  g_futVarities.clear();
  // A packet writes its cache file and later futures data read the stock one: none outlives its input.
  unlink((g_appDir + ZQ_CACHE_FILE).c_str());
  unlink((g_appDir + QH_CACHE_FILE).c_str());
}

const std::string& MarketAppDir() { return g_appDir; }

size_t TablesHash() { return std::hash<std::string>{}(SnapshotTables()); }

// At most 16 contracts and 16 stocks spread over the tables, so a large table costs no more than a small one.
void UseMarketTables() {
  for (int i = 0; i < g_nQhCodes; i += 1 + g_nQhCodes / 16) {
    ST_ContractKey key{};
    std::memcpy(&key, &g_pQhCodes[i], 7);
    key.index = static_cast<int16_t>(i);
    FindCodeRec(&key, true);
    for (uint8_t selector : {uint8_t{1}, uint8_t{12}, uint8_t{240}}) {
      ST_ContractKey relative = key;
      relative.selector = selector;
      ResolveRelativeContract(&relative);
    }
  }
  for (int i = 0; i < g_nZqCodes; i += 1 + g_nZqCodes / 16) {
    ST_ContractKey key{};
    std::memcpy(&key, &g_pZqCodes[i], 7);
    key.index = static_cast<int16_t>(i);
    FindCodeRec(&key, i % 2 == 0);
  }
}
