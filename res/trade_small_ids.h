// Resource ids of the password box, the order-program list and editor, and the keypad command panel.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_TRADE_PASSWORD = 309;
constexpr UINT IDD_ORDER_PROGRAMS = 319;
constexpr UINT IDD_ORDER_PROGRAM_EDIT = 320;
constexpr UINT IDD_KEYPAD_ORDER = 1108;

constexpr UINT IDC_PWD_NEW = 1008;
constexpr UINT IDC_PWD_CONFIRM = 1009;
constexpr UINT IDC_PWD_OLD = 1010;
constexpr UINT IDC_PWD_CONFIRM_LABEL = 1111;
constexpr UINT IDC_PWD_KEYPAD_NEW = 1114;
constexpr UINT IDC_PWD_KEYPAD_CONFIRM = 1115;
constexpr UINT IDC_PWD_KEYPAD_OLD = 1116;
constexpr UINT IDC_PWD_OLD_LABEL = 1305;

// Control ids need to be unique only within one dialog: 1006 is also IDC_CFG_VARIETY_LIST on a
// trade settings page.
constexpr UINT IDC_PROGRAM_LIST = 1006;
constexpr UINT IDC_PROGRAM_ADD = 1071;
constexpr UINT IDC_PROGRAM_DELETE = 1073;
constexpr UINT IDC_PROGRAM_CHANGE = 1074;
constexpr UINT IDC_PROGRAM_NAME = 1002;
constexpr UINT IDC_PROGRAM_PATH = 1003;
// Has the same value as Win32's IDABORT, which the editor's rows don't use.
constexpr UINT IDC_PROGRAM_BROWSE = 3;

// The range also spans 1408, 1415 and 1417, which have no row in the panel. A command added for
// Enter has to lie inside it, or the bounds must move with it.
constexpr UINT IDC_KEYPAD_CMD_FIRST = 1408;  // the buttons Enter acts on, 1408-1419
constexpr UINT IDC_KEYPAD_BUY = 1409;
constexpr UINT IDC_KEYPAD_SELL = 1410;
constexpr UINT IDC_KEYPAD_CANCEL = 1411;
constexpr UINT IDC_KEYPAD_TRADES = 1412;
constexpr UINT IDC_KEYPAD_POSITIONS = 1413;
constexpr UINT IDC_KEYPAD_ORDERS = 1414;
constexpr UINT IDC_KEYPAD_FUNDS = 1416;
constexpr UINT IDC_KEYPAD_LOGOUT = 1418;
constexpr UINT IDC_KEYPAD_LOGIN = 1419;
constexpr UINT IDC_KEYPAD_CMD_LAST = 1419;
