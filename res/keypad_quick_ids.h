// Resource ids of the keypad's quick order bar, a borderless child of the trade panel.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_KEYPAD_QUICK_ORDER = 1107;

constexpr UINT IDC_KQ_DIRECTION = 1420;  // 买入委托 / 卖出委托
constexpr UINT IDC_KQ_CONTRACT = 1036;
constexpr UINT IDC_KQ_QTY = 1037;
constexpr UINT IDC_KQ_PRICE = 1038;
constexpr UINT IDC_KQ_ASK = 1401;
constexpr UINT IDC_KQ_BID = 1402;
constexpr UINT IDC_KQ_LIMIT_UP = 1404;
constexpr UINT IDC_KQ_LIMIT_DOWN = 1405;
constexpr UINT IDC_KQ_ASK_VOL = 1406;
constexpr UINT IDC_KQ_BID_VOL = 1407;
constexpr UINT IDC_KQ_OPENABLE = 1391;
constexpr UINT IDC_KQ_CLOSABLE = 1392;
constexpr UINT IDC_KQ_VARIETIES = 1422;
