// The ids of the block commands, the block-name dialog and its controls.
#pragma once

#include "platform/afx/types.h"

constexpr UINT ID_NEW_BLANK_BLOCK = 34932;  // 生成空白默认自选板

constexpr UINT IDD_BLOCK_NAME = 258;
constexpr UINT IDC_BLOCK_NAME_LABEL = 1124;
constexpr UINT IDC_BLOCK_NAME = 1123;
constexpr UINT IDC_BLOCK_HOT_KEY = 1170;  // hidden: a block's hot key is not set here
constexpr UINT IDC_BLOCK_HOT_KEY_LABEL = 1171;
