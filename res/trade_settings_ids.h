// Resource ids of the trade settings sheet's pages "基本" and "期货合约" and of the stop settings dialog.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_TRADE_CFG_BASE = 1102;
constexpr UINT IDD_TRADE_CFG_PZ = 334;
constexpr UINT IDD_STOP_SET = 1113;

// The check box of option n: 1131 + n for 0-14, 1146 + n - 16 for 16-20, 1151 + n - 22 for 22-26.
constexpr UINT IDC_CFG_OPTION_FIRST = 1131;
constexpr UINT IDC_CFG_OPTION_SECOND = 1146;
constexpr UINT IDC_CFG_OPTION_THIRD = 1151;
constexpr UINT IDC_CFG_SOUND_OFF = 1130;
constexpr UINT IDC_CFG_RISK_FIRST = 1273;  // 1273 margin / equity, 1274 equity / margin
constexpr UINT IDC_CFG_RISK_SECOND = 1274;
constexpr UINT IDC_CFG_MASK_DIGITS = 1421;
constexpr UINT IDC_CFG_KEYPAD_VARIETY = 1422;
constexpr UINT IDC_CFG_GUAJIA_DOTS = 1423;
constexpr UINT IDC_CFG_AUTO_DEL_SECS = 1424;
constexpr UINT IDC_CFG_PRICE_DOTS = 1425;
constexpr UINT IDC_CFG_HOTKEY_FIRST = 1426;  // 1426-1431, hot keys '1'-'6'
constexpr UINT IDC_CFG_HOTKEY_LAST = 1431;
constexpr UINT IDC_CFG_LIST_FONT = 1432;
constexpr UINT IDC_CFG_FOCUS = 1435;

constexpr UINT IDC_CFG_VARIETY_LIST = 1006;

constexpr UINT IDC_STOP_TRIGGER_CMP = 1030;
constexpr UINT IDC_STOP_QUANTITY = 1038;
constexpr UINT IDC_STOP_TRIGGER = 1039;
constexpr UINT IDC_STOP_LOSS = 1040;
constexpr UINT IDC_STOP_PROFIT = 1041;
constexpr UINT IDC_STOP_TRAILING = 1042;
constexpr UINT IDC_STOP_INFO_LABEL = 1110;
constexpr UINT IDC_STOP_REMOVE = 1120;
constexpr UINT IDC_STOP_TRIGGER_BOX = 1132;
constexpr UINT IDC_STOP_LOSS_BOX = 1133;
constexpr UINT IDC_STOP_PROFIT_BOX = 1134;
constexpr UINT IDC_STOP_TRAILING_BOX = 1135;
constexpr UINT IDC_STOP_QUANTITY_SPIN = 1374;
constexpr UINT IDC_STOP_TRIGGER_SPIN = 1375;
constexpr UINT IDC_STOP_LOSS_SPIN = 1376;
constexpr UINT IDC_STOP_PROFIT_SPIN = 1377;
constexpr UINT IDC_STOP_TRAILING_SPIN = 1378;
constexpr UINT IDC_STOP_TRAILING_LABEL = 1385;
constexpr UINT IDC_STOP_TRIGGER_LABEL = 1388;
constexpr UINT IDC_STOP_INFO = 1397;
