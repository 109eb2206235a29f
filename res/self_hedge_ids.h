// Resource ids of the option self-hedge dialog (期权自对冲申请).
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_OPT_SELF_HEDGE = 355;
constexpr UINT IDC_SELF_HEDGE_ACCOUNT = 1442;
constexpr UINT IDC_SELF_HEDGE_CONTRACT = 1443;
constexpr UINT IDC_SELF_HEDGE_QTY = 1038;
// 1.投机 2.保值 3.套利 4.做市商
constexpr UINT IDC_SELF_HEDGE_HEDGE_FIRST = 1357;
constexpr UINT IDC_SELF_HEDGE_HEDGE_LAST = 1360;
// 1.期权自对冲 2.履约方期货自对冲 3.做市商留仓
constexpr UINT IDC_SELF_HEDGE_TYPE_FIRST = 1354;
constexpr UINT IDC_SELF_HEDGE_TYPE_LAST = 1356;
