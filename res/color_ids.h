// Resource ids of the colour settings: the dialog, its controls and the frame's command.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_COLOR_SCHEME = 241;
constexpr UINT IDC_COLOR_GRID = 1167;
constexpr UINT IDC_REPORT_PLAIN = 1132;
constexpr UINT IDC_ODD_EVEN_BACK = 1189;
constexpr UINT IDC_REFRESH_WAY_FIRST = 1273;  // 高亮字串, 高亮背景, 不区分
constexpr UINT IDC_REFRESH_WAY_LAST = 1275;
constexpr UINT IDC_GRID_STYLE_FIRST = 1276;  // 无光栅, 横向光栅, 纵向光栅, 网格光栅
constexpr UINT IDC_GRID_STYLE_LAST = 1279;

constexpr UINT ID_COLOR_SETTINGS = 33129;
