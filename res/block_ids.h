// The ids of the block commands, the block-name dialog and its controls.
#pragma once

#include "platform/afx/types.h"

constexpr UINT ID_NEW_BLANK_BLOCK = 34932;  // 生成空白默认自选板

constexpr UINT IDD_BLOCK_NAME = 258;
constexpr UINT IDC_BLOCK_NAME_LABEL = 1124;
constexpr UINT IDC_BLOCK_NAME = 1123;
constexpr UINT IDC_BLOCK_HOT_KEY = 1170;  // hidden: a block's hot key is not set here
constexpr UINT IDC_BLOCK_HOT_KEY_LABEL = 1171;

constexpr UINT ID_BLOCK_SET_USER = 32957;   // 自选板块设定
constexpr UINT ID_BLOCK_SET_ADMIN = 33130;  // 板块设置(管理员)

constexpr UINT IDD_BLOCK_SET = 210;
constexpr UINT IDC_BLOCK_SET_COMBO = 1028;
constexpr UINT IDC_BLOCK_SET_LIST = 1125;
constexpr UINT IDC_BLOCK_SET_CREATE = 1029;   // 新建确认, beside the name edit 1123
constexpr UINT IDC_BLOCK_SET_RENAME = 1030;   // 改名
constexpr UINT IDC_BLOCK_SET_CLEAR = 1009;
constexpr UINT IDC_BLOCK_SET_DELETE = 1031;
constexpr UINT IDC_BLOCK_SET_SAVE = 1128;
constexpr UINT IDC_BLOCK_SET_SELECTOR = 1022;  // the relative month, 240 the main contract, 255 all
constexpr UINT IDC_BLOCK_SET_SELECTOR_GROUP = 1191;
constexpr UINT IDC_BLOCK_SET_SELECTOR_NOTE1 = 1192;
constexpr UINT IDC_BLOCK_SET_SELECTOR_NOTE2 = 1193;
constexpr UINT IDC_BLOCK_SET_SELECTOR_NOTE3 = 1194;
