// Dialog and control ids of the data-download settings dialog, its pages and its date entries.
#pragma once

#include "platform/afx/types.h"

// Dialog ids meet those of other files in kDialogTemplates, so keep them distinct there. Control
// ids need to be unique only within their dialog: 1001 is both a tab here and the spin of the date
// entry.
constexpr UINT IDD_DATA_DOWNLOAD = 1087;
constexpr UINT IDD_DOWNLOAD_PAGE = 1084;
constexpr UINT IDD_DATE_ENTRY = 1090;

// 1087
constexpr UINT IDC_DL_TAB_0 = 1000;
constexpr UINT IDC_DL_TAB_KLINE = 1001;
constexpr UINT IDC_DL_TAB_2 = 1002;
constexpr UINT IDC_DL_TAB_F10 = 1003;
// The tab ids do not run on: 1000 to 1003, then 1023. A tab's index therefore cannot be had by
// subtracting 1000.
constexpr UINT IDC_DL_TAB_4 = 1023;
constexpr UINT IDC_DL_STOCKS = 1005;
constexpr UINT IDC_DL_BY_ABBR = 1006;
constexpr UINT IDC_DL_BY_CODE = 1007;
constexpr UINT IDC_DL_SEARCH = 1008;
constexpr UINT IDC_DL_PAGE_PLACE = 1088;
constexpr UINT IDC_DL_SEARCH_DEFAULT = 1096;

// 1084
constexpr UINT IDC_DP_START_TEXT = 1020;
constexpr UINT IDC_DP_END_TEXT = 1021;
constexpr UINT IDC_DP_CHOSEN = 1031;
constexpr UINT IDC_DP_USE_CHOSEN = 1032;
constexpr UINT IDC_DP_START_LABEL = 1034;
constexpr UINT IDC_DP_END_LABEL = 1035;
constexpr UINT IDC_DP_CATEGORIES = 1037;
constexpr UINT IDC_DP_START_PLACE = 1110;
constexpr UINT IDC_DP_END_PLACE = 1111;
constexpr UINT IDC_DP_DAY = 1132;
constexpr UINT IDC_DP_FIVE_MINUTE = 1199;

// 1090
constexpr UINT IDC_DE_SPIN = 1001;
constexpr UINT IDC_DE_YEAR = 1004;
constexpr UINT IDC_DE_MONTH = 1005;
constexpr UINT IDC_DE_DAY = 1006;
// The second separator has the lower id, against the order on screen.
constexpr UINT IDC_DE_SEP_2 = 1007;
constexpr UINT IDC_DE_SEP_1 = 1008;

// The download window (191).
constexpr UINT ID_DATA_DOWNLOAD = 32897;
constexpr UINT IDD_DOWNLOAD_WINDOW = 191;
// 1002 is also a tab of the settings dialog. The two bars, 1002 and 1106, are not neighbours
// either.
constexpr UINT IDC_DW_BAR_CONTENT = 1002;
constexpr UINT IDC_DW_CONTENT_LABEL = 1004;
constexpr UINT IDC_DW_STATE_LABEL = 1097;
constexpr UINT IDC_DW_KIND = 1098;
constexpr UINT IDC_DW_TOTAL = 1099;
constexpr UINT IDC_DW_DONE = 1100;
constexpr UINT IDC_DW_BAR_LABEL = 1101;
constexpr UINT IDC_DW_DETAIL = 1102;
constexpr UINT IDC_DW_TOTAL_LABEL = 1103;
constexpr UINT IDC_DW_DONE_LABEL = 1104;
constexpr UINT IDC_DW_BAR_ALL = 1106;
