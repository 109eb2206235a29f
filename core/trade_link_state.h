// What the trade panel tells the status bar of the trading link: its state and the icon choice.
#pragma once

#include <cstdint>

// 1 while the trading link is up.
extern int32_t g_nTradeLinkState;
// While 0 an unchecked trading-link pane shows the "not asked for" icon, else the "down" icon.
extern uint8_t g_bTradeIconAlt;
// Set while the trade panel's bar is shown.
extern uint8_t g_bTradeBarActive;
