// Resource ids of the keyboard wizard: its dialog, controls, the chosen-row command and the ranges.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_CODE_SEARCH = 262;
constexpr UINT IDC_CODE_EDIT = 1276;
constexpr UINT IDC_CODE_GRID = 1277;
constexpr UINT IDC_RANGE_TITLE = 1280;
constexpr UINT IDC_RANGE_BUTTON = 1284;
constexpr UINT IDC_CLEAR_CONTRACT = 1120;

constexpr UINT ID_CODE_CHOSEN = 33199;
constexpr UINT ID_RANGE_MENU = 33202;
constexpr UINT ID_RANGE_ALL = 33203;
constexpr UINT ID_RANGE_FUTURES = 33204;
constexpr UINT ID_RANGE_SHSZ = 33205;
constexpr UINT ID_RANGE_NOT_SHSZ = 33206;
constexpr UINT ID_RANGE_HK = 33207;
constexpr UINT ID_RANGE_MARKET_FIRST = 33208;
constexpr UINT ID_RANGE_LAST = 33307;
