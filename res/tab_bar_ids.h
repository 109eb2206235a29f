// Resource and command ids of the tab bar, its tab editor and the style choice.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_TAB_BAR = 245;
constexpr UINT IDC_TAB_BAR_TABS = 1182;
constexpr UINT IDC_TAB_BAR_NEWS_LINE = 1396;
constexpr UINT IDC_TAB_BAR_NEWS_BUTTON = 1400;  // 资讯
constexpr UINT IDR_TAB_BAR_MENU = 246;
// Lies apart from append, delete and edit (33142 to 33144), so the four menu commands form no
// single range.
constexpr UINT ID_TAB_INSERT = 33007;
constexpr UINT ID_TAB_APPEND = 33142;
constexpr UINT ID_TAB_DELETE = 33143;
constexpr UINT ID_TAB_EDIT = 33144;
constexpr UINT ID_TAB_BAR_TOGGLE = 33146;  // 选项卡
constexpr UINT ID_HOT_KEY_EDIT = 34949;    // 快捷键设置
constexpr UINT ID_STYLE_CHOICE = 35305;    // 证券或期货风格

constexpr UINT IDD_TAB_ITEM = 247;
constexpr UINT IDC_TAB_ITEM_NAME = 1183;
constexpr UINT IDC_TAB_ITEM_HOT_KEY = 1184;
constexpr UINT IDC_TAB_ITEM_MENU_TEXT = 1185;
// Title_ids.h uses 1132 as well; control ids have to be unique only within one dialog.
constexpr UINT IDC_TAB_ITEM_POPUP = 1132;
constexpr UINT IDC_TAB_ITEM_MENU_LABEL = 1294;
constexpr UINT IDC_TAB_ITEM_NAME_LABEL = 1295;
constexpr UINT IDC_TAB_ITEM_HINT = 1296;

constexpr UINT IDD_STYLE = 307;
// Two consecutive pairs, one for each radio group: 1273 and 1274 for tab order, 1275 and 1276 for
// window style.
constexpr UINT IDC_STYLE_FUTURES_TABS = 1273;
constexpr UINT IDC_STYLE_SECURITIES_TABS = 1274;
constexpr UINT IDC_STYLE_ONE_WINDOW = 1275;
constexpr UINT IDC_STYLE_SPLIT_WINDOWS = 1276;
