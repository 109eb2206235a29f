// The ids of the column-set commands, the column-set editor and the save-as dialog and their controls.
#pragma once

#include "platform/afx/types.h"

constexpr UINT ID_EDIT_COLUMN_SETS = 33160;  // 设置 › 抬头设置

constexpr UINT IDD_TITLE_SET = 208;
constexpr UINT IDC_TITLE_AVAILABLE = 1119;
constexpr UINT IDC_TITLE_CHOSEN = 1112;
constexpr UINT IDC_TITLE_SETS = 1122;
constexpr UINT IDC_TITLE_CHOOSE = 1113;
constexpr UINT IDC_TITLE_REMOVE = 1120;
constexpr UINT IDC_TITLE_UP = 1114;
constexpr UINT IDC_TITLE_DOWN = 1115;
constexpr UINT IDC_TITLE_NEW_NAME = 1130;
constexpr UINT IDC_TITLE_ADD = 1131;
constexpr UINT IDC_TITLE_DELETE = 1132;
constexpr UINT IDC_TITLE_SAVE = 1128;

constexpr UINT IDD_TITLE_SAVE_AS = 255;
constexpr UINT IDC_TITLE_SAVE_AS_LABEL = 1187;
constexpr UINT IDC_TITLE_SAVE_AS_NAME = 1188;
