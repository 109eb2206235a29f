// The flow files of an API object: trading day and the last private and public flow sequence.
#pragma once

#include <cstdint>
#include <string>

namespace ctp {

struct FlowPoint {
  int32_t tradingDay = 0;  // YYYYMMDD; 0 before the first login
  int32_t lastPrivate = 0;
  int32_t lastPublic = 0;
};

// Reads "TradingDay.con", "Private.con" and "Public.con" in `folder` (ending in '/'). A missing
// file counts as 0; a damaged one too, and *damaged names it. A damaged trading day voids the
// sequences, which belong to their day.
FlowPoint ReadFlowPoint(const std::string& folder, std::string* damaged);
// Writes each of the three files whole (temporary file, then rename); false when one failed.
bool WriteFlowPoint(const std::string& folder, const FlowPoint& point);

}  // namespace ctp
