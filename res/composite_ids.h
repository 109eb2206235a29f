// Resource ids of the composite-field dialog: its template and controls.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_COMPOSITE_FIELD = 1092;  // 行情表复合字段关联设置(常用于套利)

constexpr UINT IDC_COMPOSITE_REL_FIRST = 1031;   // relative contract of A .. D (1031-1034)
constexpr UINT IDC_COMPOSITE_NAME_FIRST = 1299;  // name of A .. D (1299-1302)
constexpr UINT IDC_COMPOSITE_CODE_FIRST = 1305;  // code of A .. D (1305-1308)
constexpr UINT IDC_COMPOSITE_ADD_FIELD = 1324;
constexpr UINT IDC_COMPOSITE_FIELDS = 1327;
constexpr UINT IDC_COMPOSITE_RECORDS = 1328;
constexpr UINT IDC_COMPOSITE_DELETE = 1329;
constexpr UINT IDC_COMPOSITE_STATUS = 1330;
constexpr UINT IDC_COMPOSITE_DELETE_ALL = 1331;
