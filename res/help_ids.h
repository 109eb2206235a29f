// Command ids of the 帮助 menu's pages and the build text.
#pragma once

#include "platform/afx/types.h"

// 期权操作简要说明, 青砾信息网站, 朔禾信息网页帮助, 朔禾vez网页帮助, 青砾短信: pages in the browser.
constexpr UINT ID_HELP_PAGE_FIRST = 32913;
constexpr UINT ID_HELP_PAGE_LAST = 32917;
constexpr UINT ID_UPGRADE_DOWNLOAD = 32918;  // 软件升级
constexpr UINT ID_BUILD_TEXT = 35304;  // Ctrl+Alt+Shift+End
constexpr UINT ID_FEEDBACK = 32910;               // 用户意见 (Ctrl+Alt+Home)
constexpr UINT ID_IMPORT_GROUP_ACCOUNTS = 32919;  // 青砾信息论坛: the account-group import

// The feedback or notice dialog.
constexpr UINT IDD_FEEDBACK = 1089;
constexpr UINT IDC_FEEDBACK_SAVE = 1000;
constexpr UINT IDC_FEEDBACK_LOAD = 1001;
constexpr UINT IDC_FEEDBACK_TEXT = 1002;
constexpr UINT IDC_FEEDBACK_USER_LABEL = 1003;
constexpr UINT IDC_FEEDBACK_USER = 1004;
