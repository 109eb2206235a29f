/*
 * Gives each test a clean market, and turns the global tables into one string for comparison.
 * Set-up and tear-down both empty the tables, because they are process-wide and a failed test may
 * leave them filled.
 */
#include "market_fixture.h"

#include <filesystem>

#include "core/code_search_rows.h"
#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/futures_varieties.h"
#include "core/input_log.h"
#include "core/quote_store.h"

int MarketFixture::badInputs = 0;

void MarketFixture::SetUp() {
  sim_ = CSimMarket(20261218, 20261218, static_cast<int32_t>(ShanghaiTime(2026, 12, 18, 8, 30)));
  FreeInitDataTables();
  g_futVarities.clear();
  SetAppDir(dir_.c_str());
  badInputs = 0;
  // The counter is static, so the callback needs no capture; it counts refusals without keeping
  // their text.
  SetBadInputSink([](const char*, const char*, size_t) { ++badInputs; });
}

void MarketFixture::TearDown() {
  FreeInitDataTables();
  g_futVarities.clear();
  SetBadInputSink(nullptr);
  SetTradeQuoteHooks(nullptr);
}

bool MarketFixture::AppFileExists(const char* name) const { return std::filesystem::exists(AppFile(name)); }

namespace {

template <typename T>
void Add(std::string& out, const T* p, size_t n) {
  // The count goes before the bytes, so an empty table still leaves "0:" and entries cannot pass
  // unnoticed from one table to the next.
  out += std::to_string(n) + ":";
  if (p && n) out.append(reinterpret_cast<const char*>(p), sizeof(T) * n);
}

}  // namespace

std::string SnapshotTables() {
  std::string s;
  Add(s, &g_shMarketHead, 1);
  Add(s, &g_szMarketHead, 1);
  // Parallel arrays share one count: quotes go with the codes, and finance goes with the reference
  // prices. A table not added here is not compared by the tests.
  Add(s, g_pZqCodes, static_cast<size_t>(g_nZqCodes));
  Add(s, g_pZqHq, static_cast<size_t>(g_nZqCodes));
  for (const auto& map : g_zqNumberMaps) Add(s, map.data(), map.size());
  Add(s, g_pZqRefPrices, static_cast<size_t>(g_nZqRefPrices));
  Add(s, g_pZqFinance, static_cast<size_t>(g_nZqRefPrices));
  Add(s, g_pQhCodes, static_cast<size_t>(g_nQhCodes));
  Add(s, g_pQhContracts, static_cast<size_t>(g_nQhCodes));
  Add(s, g_pQhHq, static_cast<size_t>(g_nQhCodes));
  Add(s, g_pPzKeys, static_cast<size_t>(g_nPzKeys));
  Add(s, g_pPzSlots, static_cast<size_t>(g_nPzKeys));
  for (int b = 0; b < OPT_SERIES_BANKS; ++b) Add(s, g_pOptSeries[b], static_cast<size_t>(g_nOptSeries[b]));
  Add(s, g_pQhMarkets, static_cast<size_t>(g_nQhMarkets));
  Add(s, FixPzSortArray.data(), FixPzSortArray.size());
  Add(s, ExtPzSortArray.data(), ExtPzSortArray.size());
  Add(s, &g_nQhOptionLikeFirst, 1);
  Add(s, g_codeSearchRows.Rows().data(), g_codeSearchRows.Rows().size());
  return s;
}
