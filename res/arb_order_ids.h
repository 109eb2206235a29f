// Resource ids of the arbitrage order window; the controls it shares with the order window keep
// their ids there (order_ids.h).
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_ARB_ORDER = 1101;

constexpr UINT IDC_ARB_LEG_A = 1051;  // leg B is 1052
constexpr UINT IDC_ARB_HANDS_A = 1061;  // leg B is 1062
constexpr UINT IDC_ARB_SELL_SPREAD = 1066;  // 看跌
constexpr UINT IDC_ARB_BUY_SPREAD = 1067;   // 看涨
