// Resource ids of the bank transfer dialog.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_BANK_TRANSFER = 1109;

constexpr UINT IDC_BANK_FUND_PASSWORD = 1008;
constexpr UINT IDC_BANK_BANK_PASSWORD = 1009;
constexpr UINT IDC_BANK_KEYPAD_FUND = 1114;
constexpr UINT IDC_BANK_KEYPAD_BANK = 1115;
constexpr UINT IDC_BANK_ACCOUNT = 1427;
constexpr UINT IDC_BANK_CURRENCY = 1428;
constexpr UINT IDC_BANK_AMOUNT = 1429;
constexpr UINT IDC_BANK_QUERY_BALANCE = 1430;
constexpr UINT IDC_BANK_QUERY_TRANSFERS = 1431;
// The name gives where the money goes: 1432 is futures to bank, 1433 bank to futures. The template
// puts 1433 on the left, so screen order is not id order.
constexpr UINT IDC_BANK_TO_BANK = 1432;
constexpr UINT IDC_BANK_TO_FUTURE = 1433;
