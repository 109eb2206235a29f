/*
 * Defines the trading link's shared status flags, initially all zero.
 */
#include "core/trade_link_state.h"

int32_t g_nTradeLinkState = 0;
uint8_t g_bTradeIconAlt = 0;
uint8_t g_bTradeBarActive = 0;
