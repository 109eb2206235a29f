#include "trade/session/exchange_status.h"

uint8_t g_abExchangeState[EXCHANGE_COUNT] = {};

void OnExchangeStatus(int exchange, int state, int /*source*/) {
  if (exchange < 0 || exchange >= EXCHANGE_COUNT) return;
  g_abExchangeState[exchange] = static_cast<uint8_t>(state);
}
