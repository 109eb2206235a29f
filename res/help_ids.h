// Command ids of the 帮助 menu's pages and the build text.
#pragma once

#include "platform/afx/types.h"

// 期权操作简要说明, 青砾信息网站, 朔禾信息网页帮助, 朔禾vez网页帮助, 青砾短信: pages in the browser.
constexpr UINT ID_HELP_PAGE_FIRST = 32913;
constexpr UINT ID_HELP_PAGE_LAST = 32917;
constexpr UINT ID_UPGRADE_DOWNLOAD = 32918;  // 软件升级
constexpr UINT ID_BUILD_TEXT = 35304;  // Ctrl+Alt+Shift+End
