// The simulator's market loaded into the client's tables through the initial-data processing, with
// the clock on its trading morning, the application folder a temporary one and the sample blocks
// written into it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/init_data.h"
#include "sim/market_model.h"
#include "tests/support/temp_dir.h"

class SimTables : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The simulator's futures of a variety by instrument id letters, nearest month first.
  std::vector<std::string> VarietyCodes(uint8_t market, const char* letters) const;

  TempDir dir_{"sim_tables_"};
  CSimMarket market_{1, 20261218, 1797556200};
  CInitDataHost host_;
  CInitData init_{&host_};
};
