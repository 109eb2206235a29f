// Resource and command ids of the quick-order bar (闪电手).
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_QUICK_ORDER_BAR = 1095;
constexpr UINT ID_QUICK_ORDER_BAR_TOGGLE = 35337;  // 启用闪电手
// 买开 卖开 买今 卖今 买平 卖平, then each button's quantity and its up-down control.
constexpr UINT IDC_QO_BUTTON_FIRST = 1007;
constexpr UINT IDC_QO_BUTTON_LAST = 1012;
constexpr UINT IDC_QO_QTY_FIRST = 1030;
constexpr UINT IDC_QO_SPIN_FIRST = 1370;
// The step controls 1376-1378 and the texts beside them: 5, 20 and 50 hands to the focused quantity.
constexpr UINT IDC_QO_STEP_SPIN_FIRST = 1376;
constexpr UINT IDC_QO_STEP_TEXT_FIRST = 1260;
constexpr UINT IDC_QO_GRAB = 1208;   // 最高/低价抢单
constexpr UINT IDC_QO_HEDGE = 1210;  // 保值
constexpr int QO_BUTTONS = 6;
constexpr int QO_STEPS = 3;
