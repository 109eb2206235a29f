// Resource ids of the quote login dialog and its speed-test progress window.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_QUOTE_LOGIN = 110;
constexpr UINT IDC_LOGIN_COMM_SETTINGS = 1001;
constexpr UINT IDC_LOGIN_PROXY = 1002;
constexpr UINT IDC_LOGIN_FIND_FASTEST = 1003;
constexpr UINT IDC_LOGIN_SERVERS = 1004;
constexpr UINT IDC_LOGIN_USER = 1007;
constexpr UINT IDC_LOGIN_PASSWORD = 1008;
constexpr UINT IDC_LOGIN_DECLARE = 1191;

constexpr UINT IDD_PROGRESS_WND = 121;
constexpr UINT IDC_PROGRESS_WND_BAR = 1002;
constexpr UINT IDC_PROGRESS_WND_HIDE = 1007;
