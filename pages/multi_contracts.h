// The shared multi-contract record: contracts A, B and the auxiliaries D, E of a ratio or spread
// analysis, carried between the places that pick them and the comparison chart that draws them.
#pragma once

#include <cstdint>

#include "core/market_records.h"

constexpr int MULTI_CHART_LAYOUT_SIZE = 1261;  // the comparison chart's layout, read by the chart
constexpr uint8_t MULTI_PERIOD_DAY = 12;

#pragma pack(push, 1)
struct ST_MultiContractHead {
  ST_ContractKey keyA;
  ST_ContractKey keyB;
  ST_ContractKey keyD;
  ST_ContractKey keyE;
  uint8_t flagsA;  // the contract's flags byte; 0x02: a relative choice applies
  uint8_t flagsB;
  uint8_t ratio;   // 1: C = A / B; 0: C = A x k1 - B + k2
  float k1;
  float k2;
  uint8_t period;
  uint8_t reserved[4];
};
static_assert(sizeof(ST_MultiContractHead) == 56);

struct ST_MultiContracts {
  ST_MultiContractHead head;
  uint8_t chartLayout[MULTI_CHART_LAYOUT_SIZE];
};
static_assert(sizeof(ST_MultiContracts) == 1317);
#pragma pack(pop)

extern ST_MultiContracts g_multiContracts;
