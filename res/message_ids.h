// Resource ids of the message window, the hint popup and the about box with its logo.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_ABOUTBOX = 193;
constexpr UINT IDD_RICHMSG = 260;
constexpr UINT IDD_HINT_POPUP = 294;

constexpr UINT IDC_RICHMSG_TEXT = 1206;
constexpr UINT IDC_HINT_TEXT = 1299;
constexpr UINT IDC_ABOUT_VERSION = 1323;
constexpr UINT IDC_ABOUT_REQUIREMENT = 1324;
constexpr UINT IDC_ABOUT_MAKER = 1325;
constexpr UINT IDC_ABOUT_SUPPORT = 1326;
constexpr UINT IDC_ABOUT_LOGO = 1327;

constexpr UINT IDB_ABOUT_LOGO = 311;
