// The K-line pages' requests: the bar request, the information-index request that precedes the
// first one of a stock day chart and a day's trend, with the frame services that send them.
#pragma once

#include <cstdint>

#include "core/market_records.h"

class CWnd;

// Request states the chart shares with its page: the first request for the contract, normal, no
// more requests (history complete or nothing to ask), the first after a period change.
constexpr int32_t REQ_STATE_FIRST = 1;
constexpr int32_t REQ_STATE_NORMAL = 2;
constexpr int32_t REQ_STATE_DONE = 3;
constexpr int32_t REQ_STATE_PERIOD_CHANGED = 4;

constexpr uint16_t CHART_REQ_STOCK = 0x0900;
constexpr uint16_t CHART_REQ_FUTURES = 0x8900;
constexpr uint16_t CHART_VARIANT_FIRST = 3;
constexpr uint16_t CHART_VARIANT_CHANGED = 1;
constexpr uint16_t INFO_INDEX_REQ = 0x0B20;
constexpr int16_t INFO_INDEX_TAG = 29426;

#pragma pack(push, 1)
struct ST_ChartReq {
  uint16_t type;       // base + period request code + variant
  int16_t windowId;    // filled by the sender
  uint32_t requester;  // filled by the sender
  int16_t seq;
  int16_t count;       // minus the bars asked
  uint8_t key[7];      // stocks: market and code; futures: market, int32 code index, selector, 0
  int16_t custom;      // custom minutes or days, else 0
};
static_assert(sizeof(ST_ChartReq) == 21);

struct ST_InfoIndexReq {
  uint16_t type;
  int16_t windowId;
  uint32_t requester;
  int16_t tag;
  int16_t count;
  uint8_t key[7];
  int32_t date;    // the newest local item's YYYYMMDD
  int16_t time;    // its time / 100
  uint8_t zero;
};
static_assert(sizeof(ST_InfoIndexReq) == 26);

// One day's trend of a stock, answered as type 0x0F00 for the small trend.
struct ST_DayTrendReq {
  uint16_t type;
  int16_t windowId;
  uint32_t requester;
  int16_t tag;
  int16_t count;   // 2
  uint8_t key[7];
  int32_t date;    // YYYYMMDD
  uint8_t zero[3];
};
static_assert(sizeof(ST_DayTrendReq) == 26);
constexpr uint16_t DAY_TREND_REQ = 0x0F00;
#pragma pack(pop)

// The chart request's 7-byte key: stocks market and code; futures market, code index and, for
// day and longer requests of relative contracts, the selector.
void FillChartWireKey(uint8_t out[7], const ST_ContractKey& key, bool futures, uint8_t selector);

// What the chart pages ask of the frame; installed at start-up, null before (nothing is sent).
struct ST_ChartPageHooks {
  int32_t (*sendViewRequest)(void* request, int32_t length, CWnd* view) = nullptr;
  // The program's request counter moved on to its next even value.
  int16_t (*nextEvenSequence)() = nullptr;
  // The program's request counter moved on by one.
  int16_t (*nextRequestTag)() = nullptr;
  // Whether the keyboard wizard holds typed characters, whose Enter is the wizard's.
  bool (*codeBeingTyped)() = nullptr;
};
extern ST_ChartPageHooks g_chartPageHooks;
