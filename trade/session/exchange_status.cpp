#include "trade/session/exchange_status.h"

uint8_t g_abExchangeState[EXCHANGE_COUNT] = {};

namespace {

constexpr char kExchangeCodes[EXCHANGE_COUNT] = {'0', '1', '2', '5', '3'};
ExchangeOpenedFn g_opened = nullptr;
void* g_openedContext = nullptr;

}  // namespace

void SetExchangeOpenedHook(ExchangeOpenedFn fn, void* context) {
  g_opened = fn;
  g_openedContext = context;
}

void OnExchangeStatus(int exchange, int state, int /*source*/) {
  if (exchange < 0 || exchange >= EXCHANGE_COUNT) return;
  const bool changed = g_abExchangeState[exchange] != static_cast<uint8_t>(state);
  g_abExchangeState[exchange] = static_cast<uint8_t>(state);
  if (changed && (state == 4 || state == 8) && g_opened != nullptr) g_opened(g_openedContext, kExchangeCodes[exchange]);
}
