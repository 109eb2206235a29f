// Resource ids of the information window.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_INFO = 233;
constexpr UINT IDC_INFO_BROWSER = 1367;
