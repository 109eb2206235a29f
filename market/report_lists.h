// The contract lists that define a report page by text: the futures display-order lists and the
// month and series rules that choose contracts from them.
#pragma once

#include <cstdint>

#include "pages/list_page_state.h"

// The display-order list a market's contracts are taken from: its futures-table indexes and the
// end of the indexes it may hold.
struct ST_DisplayList {
  const int32_t* items = nullptr;
  int count = 0;
  int validEnd = 0;
};
// The domestic-futures part with the whole table for markets below 0x36, else the whole list with
// the futures proper.
ST_DisplayList FuturesDisplayList(uint8_t market);
// Whether a futures-table index is one the list may show.
bool InDisplayRange(const ST_DisplayList& list, int32_t index);

// Binary-search comparisons of a key with the contract at a display-list position: the market byte
// alone (0x50-0x53 compare equal), and the market byte with the three variety letters.
int CompareMarketByte(uint8_t market, int index);
int CompareVarietyKey(const ST_BlkItem& key, int index);
// The first position whose contract does not compare below the key, or -1 when no position compares
// equal.
int FindDisplayPosition(const ST_DisplayList& list, uint8_t market);
int FindVarietyPosition(const ST_DisplayList& list, const ST_BlkItem& key);

// A contract's month number from the year digit and month of its code's last three characters; the
// year digits 0-4 count as the decade after 5-9.
int ContractMonthNumber(const char code[6]);
// The month number of the current month for the contract at a futures-table index (one day later
// where its market trades past midnight).
int CurrentMonthThreshold(int index);
// Whether the contract at a futures-table index belongs in a market's 'B' list: below 0x36 option-like
// or ranked in its series, otherwise not older than the month threshold.
bool QualifiesForMonthList(int index, uint8_t market, int threshold);
