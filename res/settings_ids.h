// Command ids of the frame's settings, display and connection commands.
#pragma once

#include "platform/afx/types.h"

constexpr UINT ID_COMM_OPTIONS = 32799;        // 通讯设置
constexpr UINT ID_PROXY_SETTINGS = 32973;      // 设置代理服务器
constexpr UINT ID_DECIMAL_UNDERLINE = 32974;   // 价格小数带下画线
constexpr UINT ID_LINK_SWITCH = 32975;         // 联动总开关
constexpr UINT ID_INDEX_BAR = 32976;           // 沪深证券指数条: shows the option, never acts
constexpr UINT ID_AXIS_WITH_MA = 33140;        // K线坐标考虑均线
constexpr UINT ID_MAX_ROWS = 35406;            // 报价表最大行数设置
constexpr UINT ID_START_SCREEN_CHOOSE = 33131;  // 选择启动屏幕
constexpr UINT ID_COLOR_SAVE_AS = 33132;       // 另存颜色
constexpr UINT ID_COLOR_LOAD = 33133;          // 读取颜色
constexpr UINT ID_GRID_FIRST = 33134;          // 无光栅, 横向光栅, 纵向光栅, 网格光栅
constexpr UINT ID_GRID_LAST = 33137;
constexpr UINT ID_ODD_EVEN_BACK = 33138;       // 奇偶行背景不同色
constexpr UINT ID_SIDE_PANEL_FIRST = 33150;    // 取消, 显示, 突出买卖价
constexpr UINT ID_SIDE_PANEL_LAST = 33152;
constexpr UINT ID_SOUND_OFF = 35389;           // 提示音关闭
constexpr UINT ID_OPTION_T_LAYOUT = 35408;     // 期权报价类T排列
constexpr UINT ID_DRAW_BAR_TOGGLE = 33201;     // the main tool bar's drawing-tools button
constexpr UINT ID_SPACING = 33128;             // 报价/列表间隔设置
constexpr UINT ID_NEWS_CARE = 35321;           // 选择关注信息类别

// The spacing and followed-news dialogs.
constexpr UINT IDD_SPACING = 240;
constexpr UINT IDC_SPACING_ROW = 1166;
constexpr UINT IDC_SPACING_COLUMN = 1167;
constexpr UINT IDD_NEWS_CARE = 312;
