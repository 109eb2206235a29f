// Resource ids of the information window.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_INFO = 233;
constexpr UINT IDC_INFO_BROWSER = 1367;
// 设置 › 文字资讯字体设置: 1号字 to 6号字.
constexpr UINT ID_NEWS_FONT_FIRST = 35353;
constexpr UINT ID_NEWS_FONT_LAST = 35358;
