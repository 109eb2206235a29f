/*
 * Loads the simulated market into the client's global tables as encoded packets, securities before
 * futures, with the clock fixed first. Clock and tables outlive a test object, so TearDown resets
 * both.
 */
#include "tests/market/sim_tables_fixture.h"

#include <algorithm>
#include <cstring>

#include "core/app_paths.h"
#include "core/common_utils.h"
#include "sim/block_samples.h"
#include "sim/market_packets.h"

namespace {

time_t TradingMorning() { return 1797556200; }  // 2026-12-18 09:10 in Shanghai

}  // namespace

void SimTables::SetUp() {
  SetClock(TradingMorning);
  BuildAppPaths(dir_.Path().c_str(), "shuohe");
  ASSERT_TRUE(init_.ProcInitData(EncodeZqInit(market_).data(), EncodeZqInit(market_).size()));
  ASSERT_TRUE(init_.ProcInitData(EncodeQhInit(market_).data(), EncodeQhInit(market_).size()));
  ASSERT_EQ(WriteSimBlockFiles(market_, dir_.Path().string()), 6);
}

void SimTables::TearDown() {
  FreeInitDataTables();
  SetClock(nullptr);
}

std::vector<std::string> SimTables::VarietyCodes(uint8_t market, const char* letters) const {
  std::vector<std::string> codes;
  const size_t n = std::strlen(letters);
  // The character after the letters must be a digit, so "a" takes a2701 but not ag2702.
  for (const SimContract& c : market_.Contracts())
    if (c.market == market && c.kind == 0x01 && std::strncmp(c.id, letters, n) == 0 && c.id[n] >= '0' && c.id[n] <= '9')
      codes.emplace_back(c.code, 6);
  std::sort(codes.begin(), codes.end());
  return codes;
}
