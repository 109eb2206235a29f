// Resource ids of the batch order window: its templates and the controls it adds to the order
// window's (the mode combo takes the account combo's id).
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_BATCH_ORDER = 1099;
constexpr UINT IDD_BATCH_ORDER_QTY_FIRST = 1111;  // the quantity above the price

constexpr UINT IDC_BATCH_ACCOUNTS = 1006;
constexpr UINT IDC_BATCH_MODE = 1027;
constexpr UINT IDC_BATCH_CLIENT = 1031;
constexpr UINT IDC_BATCH_UNIT = 1423;
constexpr UINT IDC_BATCH_MODE_LABEL = 1434;
