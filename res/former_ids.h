// Resource ids of the formula dialogs: the formula editor, its edit popup, the insert-function dialog
// and the frame's command.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_FORMER_EDIT = 263;
constexpr UINT IDR_FORMER_EDIT_MENU = 325;
constexpr UINT IDR_FORMER_MANAGER_MENU = 268;  // the manager's menu bar
constexpr UINT ID_FORMER_MANAGE = 33185;  // 设置 › 公式管理

constexpr UINT IDC_FORMER_PROTECT = 1132;    // 加密
constexpr UINT IDC_FORMER_REVERSED = 1134;   // 纵向反转显示
constexpr UINT IDC_FORMER_INSERT_FUNC = 1007;
constexpr UINT IDC_FORMER_TEST = 1008;
constexpr UINT IDC_FORMER_NOTES = 1011;
constexpr UINT IDC_FORMER_OVERLAY_LABEL = 1110;
constexpr UINT IDC_FORMER_DECIMALS_LABEL = 1111;
constexpr UINT IDC_FORMER_NAME = 1209;
constexpr UINT IDC_FORMER_KIND = 1211;
constexpr UINT IDC_FORMER_DESC = 1212;
// Parameter row i: name 1213+5i, minimum +1, maximum +2, default +3, note +4.
constexpr UINT IDC_FORMER_PARAM_FIRST = 1213;
constexpr UINT IDC_FORMER_AXIS = 1243;
constexpr UINT IDC_FORMER_DECIMALS = 1244;
constexpr UINT IDC_FORMER_DIVISIONS = 1245;
constexpr UINT IDC_FORMER_MESSAGES = 1250;
constexpr UINT IDC_FORMER_SOURCE = 1251;
constexpr UINT IDC_FORMER_OVERLAY_FIRST = 1252;  // 不叠加, 蜡烛线, 美国线
constexpr UINT IDC_FORMER_MESSAGES_CAPTION = 1289;
constexpr UINT IDC_FORMER_AXIS_LABEL = 1305;
constexpr UINT IDC_FORMER_DIVISIONS_LABEL = 1306;

// The insert-function dialog.
constexpr UINT IDD_INSERT_FUNCTION = 291;
constexpr UINT IDC_FUNCTION_TYPES = 1006;
constexpr UINT IDC_FUNCTION_NAMES = 1007;
constexpr UINT IDC_FUNCTION_EXPLAIN = 1292;

// The parameter dialog of a formula indicator or a composite field.
constexpr UINT IDD_TECH_PARAM = 304;
constexpr UINT IDC_TECH_PARAM_NAME_FIRST = 1260;     // + row, 6 rows
constexpr UINT IDC_TECH_PARAM_VALUE_FIRST = 1266;
constexpr UINT IDC_TECH_PARAM_DEFAULT_FIRST = 1272;
constexpr UINT IDC_TECH_PARAM_SPIN_FIRST = 1369;
constexpr UINT IDC_TECH_PARAM_LINES = 1278;          // 只显示指标线条数
constexpr UINT IDC_TECH_PARAM_LINES_LABEL = 1321;
constexpr UINT IDC_TECH_PARAM_COLOURS = 1359;
constexpr UINT IDC_TECH_PARAM_COLOURS_LABEL = 1332;
constexpr UINT IDC_TECH_PARAM_COLOURS_HINT = 1334;
constexpr UINT IDC_TECH_PARAM_PERSONAL = 1333;
constexpr UINT IDC_TECH_PARAM_MOVING_AVERAGE = 1335;
constexpr UINT IDC_TECH_PARAM_NOTES = 5;

// The choice among a pane's indicators, and the day counts of MIKE and the volume averages.
constexpr UINT IDD_MULTI_INDICATOR = 257;
constexpr UINT IDC_MULTI_INDICATOR_LIST = 1190;
constexpr UINT IDD_MIKE_PARAM = 119;
constexpr UINT IDD_VOL_PARAM = 145;
constexpr UINT IDC_DAYS_FIRST = 1002;   // MIKE天数参数, 成交量平均天数A
constexpr UINT IDC_DAYS_SECOND = 1003;  // 成交量平均天数B

// The formula manager and chooser; its menu's commands are the buttons of its top row.
constexpr UINT IDD_FORMER_MANAGER = 264;
constexpr UINT IDC_MANAGER_TREE = 1255;
constexpr UINT IDC_MANAGER_LIST = 1256;
constexpr UINT IDC_MANAGER_PARAMS_LABEL = 1259;   // 参数:
constexpr UINT IDC_MANAGER_PARAM_NAME_FIRST = 1260;
constexpr UINT IDC_MANAGER_PARAM_VALUE_FIRST = 1266;
constexpr UINT IDC_MANAGER_LEG_LABEL = 1272;      // 数据来源:
constexpr UINT IDC_MANAGER_LEG_FIRST = 1273;      // 合约A, 合约B, 虚拟合约C
constexpr UINT IDC_MANAGER_DECIMALS_LABEL = 1276;
constexpr UINT IDC_MANAGER_DECIMALS = 1277;
constexpr UINT IDC_MANAGER_FIELD_LABEL = 1278;
constexpr UINT IDC_MANAGER_FIELD = 1279;
constexpr UINT IDC_MANAGER_NOTES = 5;
constexpr UINT ID_MANAGER_NEW = 33301;       // 新建
constexpr UINT ID_MANAGER_MODIFY = 33302;    // 修改
constexpr UINT ID_MANAGER_DELETE = 33303;    // 删除
constexpr UINT ID_MANAGER_PASSWORD = 33304;  // 口令设置
constexpr UINT ID_MANAGER_IMPORT = 33305;    // 批量导入

// The source editor's popup.
constexpr UINT ID_FORMER_EDIT_CUT = 0xE123;
constexpr UINT ID_FORMER_EDIT_COPY = 0xE122;
constexpr UINT ID_FORMER_EDIT_PASTE = 0xE125;
constexpr UINT ID_FORMER_EDIT_UNDO = 0xE12B;
