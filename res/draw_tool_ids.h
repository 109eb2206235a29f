// Resource ids of the drawing tools' dialogs: the tools that stay in use, and a text note.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_DRAW_TOOL_SET = 283;     // 画线工具设置
constexpr UINT IDC_DRAW_STAY_FIRST = 1132;  // 线段, 直线, 射线, 矩形, 圆和椭圆, 上涨标记, 下跌标记
constexpr UINT IDC_DRAW_STAY_LAST = 1138;

constexpr UINT IDD_DRAW_TEXT = 1091;        // 画线工具-文字注释
constexpr UINT IDC_DRAW_TEXT = 1280;
constexpr UINT IDC_DRAW_TEXT_SIZE = 1278;
constexpr UINT IDC_DRAW_TEXT_SPIN = 1369;
constexpr UINT IDC_DRAW_TEXT_COLOUR = 1007;  // 颜色
constexpr UINT IDC_DRAW_TEXT_SWATCH = 1168;
