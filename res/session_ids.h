// Resource ids of the connect progress window and the followed-variety pane's popup menu.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_CONNECT_PROGRESS = 102;
constexpr UINT IDC_CONNECT_PROGRESS_BAR = 1000;
constexpr UINT IDC_CONNECT_PROGRESS_TEXT = 1003;

constexpr UINT IDR_CARE_PZ_MENU = 305;
constexpr UINT ID_CARE_PZ_SETTINGS = 35005;
constexpr UINT ID_CARE_PZ_AS_CONTRACT_A = 35301;
constexpr UINT ID_CARE_PZ_AS_CONTRACT_B = 35302;
