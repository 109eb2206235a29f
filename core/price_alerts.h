// Price-break alerts: per contract an upper and a lower price, checked after every pushed packet;
// each bound reports once and is armed again when the price moves back. Kept in PredictAlert.dat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/market_records.h"

#pragma pack(push, 1)

struct ST_PredictAlert {
  ST_ContractKey key;
  int32_t upper;  // the live quote's price units; 0 = no upper bound
  int32_t lower;  // 0 = no lower bound
  int32_t state;  // ALERT_*_REPORTED; stored as 0
};
static_assert(sizeof(ST_PredictAlert) == 22);

#pragma pack(pop)

constexpr int32_t ALERT_UPPER_REPORTED = 0x1;
constexpr int32_t ALERT_LOWER_REPORTED = 0x2;
constexpr int ALERT_KIND_UPPER = 1;
constexpr int ALERT_KIND_LOWER = 2;
// More alerts than anyone sets by hand; a longer file is cut here.
constexpr size_t PREDICT_ALERTS_MAX = 1000;

// The list in the user's order, duplicates allowed. The switch is g_bPredictAlertOn.
extern std::vector<ST_PredictAlert> g_predictAlerts;
extern uint8_t g_bAlertsChanged;

// One bound reached: what the alert row shows.
struct ST_AlertHit {
  const ST_CodeRec* rec;
  int32_t codeId;  // CODE_ID_ZQ or CODE_ID_QH | code-table index
  int kind;        // ALERT_KIND_*
  int32_t last;
  int32_t volume;
  int minuteOfDay;
  int32_t divisor;
  int16_t decimals;
};
using AlertHitFn = void (*)(void* context, const ST_AlertHit& hit);

// Walks the list once against the live quotes; a record reaching both bounds in one check reports
// the upper, then the lower. Nothing while the switch is off. Allocates nothing.
void CheckAlertRecords(std::vector<ST_PredictAlert>& alerts, AlertHitFn onHit, void* context);

// PredictAlert.dat: whole records, no header, at most PREDICT_ALERTS_MAX; a trailing partial record
// is ignored. States start at 0. The load replaces the list.
void LoadPredictAlerts(const std::string& path);
// Written only when the list changed this run, every state as 0; false when the write failed.
bool SavePredictAlerts(const std::string& path);
