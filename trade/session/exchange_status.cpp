/*
 * Holds one state byte for each exchange with the time it last changed, and calls the installed
 * hooks as states arrive. OnExchangeStatus filters a state by hour and elapsed time and tells the
 * change as text, while StoreExchangeState takes it without those filters or a message. Both write
 * the state before the opened hook runs, so a hook that reads the table sees the new value. No
 * lock is taken here.
 */
#include "trade/session/exchange_status.h"

#include <ctime>
#include <string>

#include "core/common_utils.h"

uint8_t g_abExchangeState[EXCHANGE_COUNT] = {};

namespace {

// Indexed like the state table, but the code is not the index: index 3 has code '5' and index 4
// has code '3'.
constexpr char kExchangeCodes[EXCHANGE_COUNT] = {'0', '1', '2', '5', '3'};
constexpr const char* kExchangeNames[EXCHANGE_COUNT] = {"上期所 ", "大商所 ", "郑商所 ", "中金所 ", "沪能源"};
constexpr int kFirstHour = 5;
constexpr int kLastHour = 21;
ST_ExchangeStatusHooks g_hooks;
int64_t g_changeTime[EXCHANGE_COUNT] = {};

bool Opens(int state) { return state == EXCHANGE_AUCTION || state == EXCHANGE_TRADING; }

}  // namespace

void SetExchangeStatusHooks(const ST_ExchangeStatusHooks& hooks) { g_hooks = hooks; }

void ResetExchangeStates() {
  for (int i = 0; i < EXCHANGE_COUNT; ++i) {
    g_abExchangeState[i] = 0;
    g_changeTime[i] = 0;
  }
}

const char* ExchangeStateName(int state) {
  switch (state) {
    case 1: return "初始化";
    case 4: return "集合竞价报单开始";
    case 5: return "集合竞价报单结束";
    case 8: return "节开盘";
    case 9: return "节收盘";
    case 11: return "收市";
    default: return "";
  }
}

void StoreExchangeState(int exchange, int state) {
  if (exchange < 0 || exchange >= EXCHANGE_COUNT) return;
  // Runs ahead of the comparison below, so even a repeated state has the trading day checked, and
  // the check precedes any sending of parked orders.
  if (state <= EXCHANGE_TRADING && g_hooks.belowTrading != nullptr) g_hooks.belowTrading(g_hooks.context);
  if (g_abExchangeState[exchange] == static_cast<uint8_t>(state)) return;
  g_changeTime[exchange] = static_cast<int64_t>(CurrentTime());
  g_abExchangeState[exchange] = static_cast<uint8_t>(state);
  if (Opens(state) && g_hooks.opened != nullptr) g_hooks.opened(g_hooks.context, kExchangeCodes[exchange]);
}

void OnExchangeStatus(int exchange, int state, int origin) {
  if (exchange < 0 || exchange >= EXCHANGE_COUNT) return;
  const uint8_t stored = g_abExchangeState[exchange];
  if (stored == static_cast<uint8_t>(state)) return;
  const time_t now = CurrentTime();
  if (!Opens(state)) {
    std::tm local{};
    localtime_r(&now, &local);
    if (local.tm_hour < kFirstHour || local.tm_hour > kLastHour) return;
  }
  const int64_t since = static_cast<int64_t>(now) - g_changeTime[exchange];
  if (origin == EXCHANGE_BY_QUOTES && since < EXCHANGE_QUOTES_GAP) return;
  // For an exchange opened at second 100, a closing state told at 105 is dropped and one told at
  // 110 is taken.
  if (origin == EXCHANGE_BY_BACKEND && Opens(stored) && since < EXCHANGE_BACKEND_GAP) return;
  g_changeTime[exchange] = static_cast<int64_t>(now);
  g_abExchangeState[exchange] = static_cast<uint8_t>(state);
  std::string text = std::string(kExchangeNames[exchange]) + ExchangeStateName(state);
  if (Opens(state) && g_hooks.opened != nullptr) g_hooks.opened(g_hooks.context, kExchangeCodes[exchange]);
  if (origin == EXCHANGE_BY_QUOTES) text += " 行情已变化!";
  if (g_hooks.told != nullptr) g_hooks.told(g_hooks.context, text.c_str());
  if (state < EXCHANGE_TRADING && g_hooks.belowTrading != nullptr) g_hooks.belowTrading(g_hooks.context);
}
