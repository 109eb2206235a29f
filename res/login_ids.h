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

// The proxy settings and the list chooser.
constexpr UINT IDD_SELECT_LIST = 213;
constexpr UINT IDC_SELECT_LIST = 1129;
constexpr UINT IDD_PROXY_SET = 214;
constexpr UINT IDC_PROXY_HOST = 1134;
constexpr UINT IDC_PROXY_PORT = 1135;
constexpr UINT IDC_PROXY_TYPE_FIRST = 1174;  // none, SOCKS4, SOCKS5, HTTP/1.0, HTTP/1.1
constexpr UINT IDC_PROXY_TYPE_LAST = 1178;
constexpr UINT IDC_PROXY_USER = 1179;
constexpr UINT IDC_PROXY_PASSWORD = 1180;
