// Resource ids of the information window.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_INFO = 233;
constexpr UINT IDC_INFO_BROWSER = 1367;
constexpr UINT IDC_INFO_LIST = 1006;
constexpr UINT IDC_INFO_TEXT = 1161;
// Company information: its items' entries appended to the menu bar.
constexpr UINT ID_INFO_ITEM_FIRST = 34950;
constexpr UINT ID_INFO_ITEM_LAST = 34997;
// Its menu bar: 打印, 前条, 后条.
constexpr UINT IDR_INFO_MENU = 234;
constexpr UINT ID_INFO_PRINT = 57608;
constexpr UINT ID_INFO_PREVIOUS = 32999;
constexpr UINT ID_INFO_NEXT = 33000;
// 设置 › 文字资讯字体设置: 1号字 to 6号字.
constexpr UINT ID_NEWS_FONT_FIRST = 35353;
constexpr UINT ID_NEWS_FONT_LAST = 35358;
// The news dialogs: the category edit both show, the supplement's dates and hours, their menu bar.
constexpr UINT IDC_NEWS_CATEGORY = 1185;
constexpr UINT IDD_NEWS_SUPPLY = 235;
constexpr UINT IDC_NEWS_SUPPLY_START_DATE = 1362;
constexpr UINT IDC_NEWS_SUPPLY_START_HOUR = 1162;
constexpr UINT IDC_NEWS_SUPPLY_END_DATE = 1364;
constexpr UINT IDC_NEWS_SUPPLY_END_HOUR = 1164;
constexpr UINT IDR_NEWS_DIALOG_MENU = 249;
