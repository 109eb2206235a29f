// Resource ids of the trade panel's dialogs: the login, login wait, statement date, value inputs, keypad.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_TRADE_SOFT_KEYPAD = 343;
constexpr UINT IDD_TRADE_SETTLE_DATE = 352;
constexpr UINT IDD_TRADE_LOGIN = 1098;
constexpr UINT IDD_TRADE_INPUT_VALUE = 1100;
constexpr UINT IDD_TRADE_FOUR_VALUES = 1105;
constexpr UINT IDD_TRADE_LOGIN_WAIT = 1106;

constexpr UINT IDC_TRADE_WAIT_TEXT = 1003;
constexpr UINT IDC_TRADE_LOGIN_SERVERS = 1006;
constexpr UINT IDC_TRADE_LOGIN_PASSWORD = 1008;
constexpr UINT IDC_TRADE_LOGIN_BROKER = 1026;
constexpr UINT IDC_TRADE_LOGIN_ACCOUNT = 1027;
constexpr UINT IDC_TRADE_LOGIN_KEYPAD = 1114;
constexpr UINT IDC_TRADE_LOGIN_GROUP = 1424;
// Same number as IDC_TRADE_LOGIN_PASSWORD. An id has to be unique only within its dialog, and the
// two stand in different ones.
constexpr UINT IDC_TRADE_CANCEL_ORDER = 1008;
constexpr UINT IDC_TRADE_LABEL_FIRST = 1278;  // 1278-1281
constexpr UINT IDC_TRADE_SETTLE_DATE = 1362;
constexpr UINT IDC_TRADE_VALUE_FIRST = 1394;  // 1394-1397
// Equals IDC_TRADE_VALUE_FIRST + 1: the text edit of the single-value dialog, but the second
// number of the four-value dialog. Code shared by both must know which dialog it serves.
constexpr UINT IDC_TRADE_INPUT_TEXT = 1395;
constexpr UINT IDC_TRADE_KEY_FIRST = 1408;    // 1408-1417 digits, 1418 back, 1419 clear
// Follows the last digit key (1408 + 9 = 1417), so a digit test must stop before it.
constexpr UINT IDC_TRADE_KEY_BACK = 1418;
constexpr UINT IDC_TRADE_KEY_CLEAR = 1419;
