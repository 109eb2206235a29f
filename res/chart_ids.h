// Resource ids of the chart data viewer and the interval statistics dialog.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_CHART_DATA = 239;          // 成交、持仓变化、开平仓明细列表
constexpr UINT IDR_CHART_DATA_MENU = 324;
constexpr UINT IDC_CHART_DATA_LIST = 1165;
constexpr UINT ID_CHART_DATA_SAVE = 35359;    // 保存
constexpr UINT ID_CHART_DATA_VIEW = 35322;    // 查看图表数据
constexpr UINT ID_PRICE_ADJUST_NONE = 33193;  // 价格复权: 还原, 向前, 向后, 高级
constexpr UINT ID_PRICE_ADJUST_LAST = 33196;
// Chart commands that wait for what they open: the OX chart, the expert and second-axis formula
// choice, and the pane's parameter dialog.
constexpr UINT ID_OX_CHART = 33081;
constexpr UINT ID_TOWER_CHART = 33029;
constexpr UINT ID_CANDLE_CHART = 33078;
constexpr UINT ID_OHLC_CHART = 33079;
constexpr UINT ID_SECOND_AXIS_CHOICE = 33084;
constexpr UINT ID_PANE_PARAMETERS = 33093;

constexpr UINT IDD_INTERVAL_STAT = 299;       // 区间统计
constexpr UINT IDC_INTERVAL_FROM = 1303;      // 起始时间
constexpr UINT IDC_INTERVAL_TO = 1304;        // 终止时间
constexpr UINT IDC_INTERVAL_FROM_TEXT = 1112;
constexpr UINT IDC_INTERVAL_TO_TEXT = 1113;
constexpr UINT IDC_INTERVAL_COUNT = 1110;     // 周期数
constexpr UINT IDC_INTERVAL_OPEN = 1111;
constexpr UINT IDC_INTERVAL_HIGH = 1305;
constexpr UINT IDC_INTERVAL_LOW = 1306;
constexpr UINT IDC_INTERVAL_CLOSE = 1307;
constexpr UINT IDC_INTERVAL_VOLUME = 1308;
constexpr UINT IDC_INTERVAL_AMOUNT = 1309;
constexpr UINT IDC_INTERVAL_AVERAGE = 1310;
constexpr UINT IDC_INTERVAL_CHANGE = 1311;
constexpr UINT IDC_INTERVAL_AMPLITUDE = 1312;
constexpr UINT IDC_INTERVAL_TURNOVER = 1313;
constexpr UINT IDC_INTERVAL_TURNOVER_LABEL = 1314;
constexpr UINT IDC_INTERVAL_ZOOM = 1007;      // 区间放大
