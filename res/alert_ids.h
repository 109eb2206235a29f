// Resource ids of the price-break alerts: their windows, controls and frame commands.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_ALERT_PRICE = 313;       // 修改预警价位
constexpr UINT IDD_PREDICT_ALERT_LIST = 314;  // 条件预警
constexpr UINT IDD_PREDICT_ALERT = 1093;    // 预警设置

constexpr UINT IDC_ALERT_SET_PRICE = 1364;
constexpr UINT IDC_ALERT_LIST = 1365;
constexpr UINT IDC_ALERT_HITS = 1366;
constexpr UINT IDC_ALERT_DELETE = 1367;
constexpr UINT IDC_ALERT_CLEAR = 1363;
constexpr UINT IDC_ALERT_ADD = 1369;
constexpr UINT IDC_ALERT_UPPER = 1371;
constexpr UINT IDC_ALERT_LOWER = 1372;

constexpr UINT ID_ALERT_SWITCH = 35323;    // 预警开关
constexpr UINT ID_ALERT_SETTINGS = 35324;  // 预警设置
constexpr UINT ID_ALERT_LIST = 35325;      // 预警列表
