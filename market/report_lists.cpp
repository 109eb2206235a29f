#include "market/report_lists.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/code_tables.h"
#include "core/common_utils.h"
#include "core/init_data.h"

namespace {

constexpr uint8_t kDomesticEnd = 0x36;     // markets below: the exchange futures part of the list
constexpr uint8_t kEqualFirst = 0x50;      // 0x50-0x53 compare as one market
constexpr uint8_t kEqualLast = 0x53;
constexpr int kLateSessionSeconds = 10800;  // a market record above this trades past midnight

uint8_t MarketRank(uint8_t m) { return m >= kEqualFirst && m <= kEqualLast ? kEqualFirst : m; }

template <typename Compare>
int LowerBound(const ST_DisplayList& list, Compare cmp) {
  int lo = 0, hi = list.count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int32_t index = list.items[mid];
    if (index < 0 || index >= g_nQhCodes || cmp(index) > 0) lo = mid + 1;
    else hi = mid;
  }
  return lo < list.count && list.items[lo] >= 0 && list.items[lo] < g_nQhCodes && cmp(list.items[lo]) == 0 ? lo : -1;
}

int MonthNumber(int yearDigit, int month) { return 12 * yearDigit + month + 120 + (yearDigit <= 4 ? 120 : 0); }

}  // namespace

ST_DisplayList FuturesDisplayList(uint8_t market) {
  ST_DisplayList list;
  if (g_pQhCodes == nullptr || g_nQhCodes <= 0) return list;
  const int total = static_cast<int>(FixPzSortArray.size());
  if (market < kDomesticEnd) {
    const int others = std::clamp(g_nFixPzOthers, 0, total);
    list.items = FixPzSortArray.data() + others;
    list.count = total - others;
    list.validEnd = g_nQhCodes;
  } else {
    list.items = FixPzSortArray.data();
    list.count = total;
    list.validEnd = std::min(g_nQhOptionLikeFirst, g_nQhCodes);
  }
  return list;
}

bool InDisplayRange(const ST_DisplayList& list, int32_t index) { return index >= 0 && index < list.validEnd && index < g_nQhCodes; }

int CompareMarketByte(uint8_t market, int index) {
  return static_cast<int>(MarketRank(market)) - static_cast<int>(MarketRank(g_pQhCodes[index].market));
}

int CompareVarietyKey(const ST_BlkItem& key, int index) {
  return std::memcmp(&key, &g_pQhCodes[index], 4);
}

int FindDisplayPosition(const ST_DisplayList& list, uint8_t market) {
  return LowerBound(list, [market](int index) { return CompareMarketByte(market, index); });
}

int FindVarietyPosition(const ST_DisplayList& list, const ST_BlkItem& key) {
  return LowerBound(list, [&key](int index) { return CompareVarietyKey(key, index); });
}

int ContractMonthNumber(const char code[6]) {
  const int y = code[3] - '0';
  const int mo = (code[4] - '0') * 10 + (code[5] - '0');
  return MonthNumber(y, mo);
}

int CurrentMonthThreshold(int index) {
  time_t now = CurrentTime();
  if (g_pQhContracts != nullptr && g_pQhMarkets != nullptr && index >= 0 && index < g_nQhCodes) {
    const int type = g_pQhContracts[index].type;
    if (type < g_nQhMarkets) {
      int32_t value;
      std::memcpy(&value, g_pQhMarkets[type].data + 9, sizeof value);
      if (value > kLateSessionSeconds) now += 24 * 3600;
    }
  }
  struct tm tm {};
  localtime_r(&now, &tm);
  return MonthNumber((tm.tm_year + 1900) % 10, tm.tm_mon + 1);
}

bool QualifiesForMonthList(int index, uint8_t market, int threshold) {
  if (market < kDomesticEnd) {
    if (g_pQhContracts == nullptr) return false;
    const ST_QhContract& c = g_pQhContracts[index];
    if (c.kindFlags & QH_KIND_OPTION_LIKE) return true;
    return c.series >= 0 && c.series < g_nOptSeries[0] && g_pOptSeries[0] != nullptr && g_pOptSeries[0][c.series].order != 0;
  }
  return ContractMonthNumber(g_pQhCodes[index].code) >= threshold;
}
