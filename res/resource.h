// Resource ids: dialog templates, menus, their controls and commands.
#pragma once

#include "platform/afx/types.h"

// The sample dialog and menu the window layer's tests run on.
constexpr UINT IDD_SAMPLE = 9000;
constexpr UINT IDR_SAMPLE_MENU = 9001;

constexpr UINT IDC_SAMPLE_NAME = 9101;
constexpr UINT IDC_SAMPLE_COUNT = 9102;
constexpr UINT IDC_SAMPLE_PRICE = 9103;
constexpr UINT IDC_SAMPLE_REMEMBER = 9104;
constexpr UINT IDC_SAMPLE_BUY = 9105;
constexpr UINT IDC_SAMPLE_SELL = 9106;
constexpr UINT IDC_SAMPLE_KIND = 9107;
constexpr UINT IDC_SAMPLE_LIST = 9108;
constexpr UINT IDC_SAMPLE_PROGRESS = 9109;
constexpr UINT IDC_SAMPLE_ORDERS = 9110;
constexpr UINT IDC_SAMPLE_TABS = 9111;
constexpr UINT IDC_SAMPLE_SPIN = 9112;
constexpr UINT IDC_SAMPLE_SLIDER = 9113;
constexpr UINT IDC_SAMPLE_GROUP = 9114;
constexpr UINT IDC_SAMPLE_LABEL = 9115;
constexpr UINT IDC_SAMPLE_APPLY = 9116;

constexpr UINT ID_SAMPLE_NEW = 39001;
constexpr UINT ID_SAMPLE_EXIT = 39002;
constexpr UINT ID_SAMPLE_TOOLBAR = 39003;
constexpr UINT ID_SAMPLE_STATUS = 39004;
constexpr UINT ID_SAMPLE_WINDOW = 39005;

// The main frame's menu (the document template's resource) and the exit confirmation.
constexpr UINT IDR_MAINFRAME = 2;
constexpr UINT IDD_EXIT = 1094;
constexpr UINT IDC_EXIT_SAVE = 4;
constexpr UINT IDC_EXIT_DOWNLOAD_WARNING = 1368;
constexpr UINT IDC_EXIT_QUESTION = 1367;

constexpr UINT ID_QUOTE_CONNECT_MENU = 32771;
constexpr UINT ID_QUOTE_DISCONNECT_MENU = 32772;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_HELP_ABOUT = 32912;
constexpr UINT ID_CUSTOM_PERIOD = 35360;
constexpr UINT ID_PERIOD_MENU_FIRST = 32977;  // the chart periods, Tick .. 月线 in period-code order
constexpr UINT ID_MAXIMIZE_PANE = 33158;  // 窗口放大/恢复(F11)
constexpr UINT ID_SCREEN_SAVE = 33161;  // 保存当前屏幕
constexpr UINT ID_SCREEN_LOAD = 33162;  // 读取屏幕文件
// The predefined screens, in the order of BlkAttr.cfg [Scr]: 单窗口, 双窗口_横, 双窗口_竖, 三窗口, 四窗口.
constexpr UINT ID_SCREEN_PRESET_FIRST = 35328;
constexpr UINT ID_SCREEN_PRESET_LAST = 35332;
constexpr UINT ID_BIG_ORDER_DETAIL = 33184;  // 大单明细
constexpr UINT ID_BIG_ORDER_LEVEL_FIRST = 35310;  // 50万元/笔 … 500手/笔, the threshold 0-5
constexpr UINT ID_BIG_ORDER_LEVEL_LAST = 35315;
// The frame's tool bars: the main bar and the drawing tools of the charts (线段 .. 全部删除).
constexpr UINT IDR_TOOLBAR_MAIN = 195;
constexpr UINT IDR_TOOLBAR_DRAW = 285;
constexpr UINT ID_MAIN_TOOLBAR = 0xE800;
constexpr UINT ID_DRAW_TOOLBAR = 0xE803;
constexpr UINT ID_DRAW_TOOL_FIRST = 32921;
constexpr UINT ID_DRAW_TOOL_LAST = 32941;
// The drawing bar's other buttons: 停止画线, 隐藏/显示, 画线设置.
constexpr UINT ID_DRAW_TOOL_STOP = 32920;
constexpr UINT ID_DRAW_HIDE = 32942;
constexpr UINT ID_DRAW_SETTINGS = 32943;
// The page views' switch-kind commands (UM_SWITCH_PAGE_KIND); the period commands are the others.
constexpr UINT ID_PAGE_KIND_TICK = 32977;
constexpr UINT ID_PAGE_KIND_TREND = 32978;
// The trend's day counts, 当日分时图 .. 最近5日.
constexpr UINT ID_TREND_DAYS_FIRST = 35342;
constexpr UINT ID_TREND_DAYS_LAST = 35346;

// The custom period dialog of the charts.
constexpr UINT IDD_CUSTOM_PERIOD = 1096;
constexpr UINT IDC_PERIOD_SECONDS = 1012;
constexpr UINT IDC_PERIOD_MINUTES = 1022;
constexpr UINT IDC_PERIOD_DAYS = 1030;
constexpr UINT IDC_PERIOD_MINUTES_SPIN = 1193;
constexpr UINT IDC_PERIOD_DAYS_SPIN = 1194;
constexpr UINT IDC_PERIOD_SECONDS_SPIN = 1195;
constexpr UINT IDC_PERIOD_BY_MINUTES = 1273;
constexpr UINT IDC_PERIOD_BY_DAYS = 1274;
constexpr UINT IDC_PERIOD_BY_SECONDS = 1275;

// The page views' cursors: the hand over list headers and drawing handles, the splitter's
// new-row and new-column zones, and the drawing tools.
constexpr UINT IDC_POINT_HAND = 136;
constexpr UINT IDC_SPLIT_ADD_ROW = 275;
constexpr UINT IDC_SPLIT_ADD_COL = 276;
constexpr UINT IDC_SPLIT_ADD_ROW_ONE = 277;
constexpr UINT IDC_SPLIT_ADD_COL_ONE = 278;
constexpr UINT IDC_DRAW_TOOL = 282;
constexpr UINT IDC_DRAW_ERASE_ALL = 287;

// The chart panes' icons: rise and fall marks (formula icons 1 and 2), formula icons 3 and 4,
// the ex-rights and information markers and the two pane-kind icons.
constexpr UINT IDI_RISE_MARK = 286;
constexpr UINT IDI_FALL_MARK = 287;
constexpr UINT IDI_EXRIGHTS_MARK = 292;
constexpr UINT IDI_INFO_MARK = 293;
constexpr UINT IDI_PANE_KIND1 = 297;
constexpr UINT IDI_PANE_KIND2 = 298;
constexpr UINT IDI_FORMULA_ICON3 = 342;
constexpr UINT IDI_FORMULA_ICON4 = 343;

// The followed-varieties dialog: per row the slot's radio, code, name, relative-contract combo and
// short name.
constexpr UINT IDD_CARE_PZ = 300;
constexpr UINT IDC_CARE_PZ_SLOT_FIRST = 1295;
constexpr UINT IDC_CARE_PZ_NAME_FIRST = 1299;
constexpr UINT IDC_CARE_PZ_CODE_FIRST = 1305;
constexpr UINT IDC_CARE_PZ_REL_FIRST = 1031;
constexpr UINT IDC_CARE_PZ_SHORT_FIRST = 1022;

// The status bar's link icons: the quote link up and down, the trading link up, down and not asked for.
constexpr UINT IDI_COMMHQ = 40101;
constexpr UINT IDI_COMMHQD = 40102;
constexpr UINT IDI_COMMTRADE = 40103;
constexpr UINT IDI_COMMTRADED = 40104;
constexpr UINT IDI_COMMTRADEN = 40105;
