// Resource ids of the multi-contract analysis: its dialog, controls and the command that opens it.
#pragma once

#include "platform/afx/types.h"

constexpr UINT IDD_ARBITRAGE_ANALYSIS = 231;
constexpr UINT ID_MULTI_ANALYSIS = 32997;

// Per contract A, B, D, E: the entry (radio), its code and name labels and the relative choice.
constexpr UINT IDC_COMP_ENTRY_FIRST = 1295;
constexpr UINT IDC_COMP_NAME_FIRST = 1299;
constexpr UINT IDC_COMP_CODE_FIRST = 1305;
constexpr UINT IDC_COMP_RELATIVE_FIRST = 1031;
constexpr UINT IDC_COMP_RATIO = 1146;
constexpr UINT IDC_COMP_SPREAD = 1147;
constexpr UINT IDC_COMP_K1 = 1159;
constexpr UINT IDC_COMP_K2 = 1160;
constexpr UINT IDC_COMP_LIST = 1331;
constexpr UINT IDC_COMP_DELETE = 3;
// The period buttons, in the order of kCompPeriodButtons.
constexpr UINT IDC_COMP_PERIOD_MIN1 = 1156;
constexpr UINT IDC_COMP_PERIOD_MIN5 = 1151;
constexpr UINT IDC_COMP_PERIOD_MIN120 = 1155;
constexpr UINT IDC_COMP_PERIOD_DAY = 1148;
constexpr UINT IDC_COMP_PERIOD_MONTH = 1150;
