// The command ids every page view answers, and the mark of a key a page passes on to the frame.
#pragma once

#include "core/period_codes.h"
#include "platform/afx/types.h"
#include "res/chart_ids.h"

constexpr UINT ID_PAGE_BACK = 32902;             // 后退(Esc)
constexpr UINT ID_PAGE_NAV_FIRST = 32903;        // PgUp, PgDn, Home, End, F5, F8, F10
constexpr UINT ID_PAGE_NAV_LAST = 32909;
constexpr UINT ID_RELATIVE_FIRST = 32961;        // C1..C6相对月连续图, 主力合约连续图, 该品种指数图
constexpr UINT ID_RELATIVE_LAST = 32968;
constexpr UINT ID_PERIOD_FIRST = 32977;          // Tick .. 月线, in period order
constexpr UINT ID_PERIOD_TREND = 32978;
constexpr UINT ID_PERIOD_LAST = 32991;
constexpr UINT ID_INDICATOR_FIRST = 33008;
constexpr UINT ID_INDICATOR_OVERLAY = 33096;     // 指标叠加开关
constexpr UINT ID_INDICATOR_LAST = 33100;
constexpr UINT ID_INDICATOR_MORE_FIRST = 35006;
constexpr UINT ID_INDICATOR_MORE_LAST = 35299;
constexpr UINT ID_PAGE_FONT = 33139;             // 当前窗口字体设置
constexpr UINT ID_FONT_BIGGER = 33165;
constexpr UINT ID_FONT_SMALLER = 33166;
constexpr UINT ID_SAVE_HEADER = 33171;           // 保存抬头
constexpr UINT ID_SAVE_HEADER_AS = 33172;        // 另存抬头
constexpr UINT ID_EDIT_HEADER = 33174;           // 抬头设置
constexpr UINT ID_SWITCH_SMALL_PANE = 35004;     // 切换小分时/分笔, of the chart pages
constexpr UINT ID_PAGE_LINK = 35361;             // 联动
constexpr UINT ID_SORT_DESCENDING = 35306;       // 排序↓
constexpr UINT ID_SORT_ASCENDING = 35307;        // 排序↑
constexpr UINT ID_SORT_CANCEL = 35308;           // 取消排序
constexpr UINT ID_RESTORE_DEFAULT_TITLE = 34930; // 恢复缺省抬头

// lParam of a WM_KEYDOWN or WM_CHAR a page view passes on to the main frame.
constexpr LPARAM PAGE_KEY_MARK = static_cast<LPARAM>(0xFFFF0000u);

// The chart period of a period command: 0 Tick, 1 intraday trend, 4 custom minutes, 12 daily.
constexpr int PERIOD_CUSTOM_MINUTES = PERIOD_CUSTOM_MIN;
