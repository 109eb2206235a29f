// The name a table shows for a security, and the error-log line of the grid, formulas and screens.
#pragma once

#include "core/market_records.h"

constexpr int SEC_NAME_MAX = QH_INSTRUMENT_LEN;

// Results of GetSecurityDisplayName.
extern char g_szSecName[SEC_NAME_MAX + 1];
extern const ST_QhContract* g_pCurContractInfo;

// Exchange-listed options and option-like contracts show their instrument id, everything else the
// record's short name. g_pCurContractInfo is the contract of an exchange futures record, else NULL.
void GetSecurityDisplayName(const ST_CodeRec* rec);

// Appends "程度:level, 位置:pos/max[, text]" to log.txt, repeats included.
void WriteErrorLog(int level, int position, int maxPosition, const char* text);
