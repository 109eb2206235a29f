// The contract lists that define a report page by text: the letters of a definition line, the
// lists they build and the keys the server ranks them by, over the futures display-order lists.
#pragma once

#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "pages/list_page_state.h"
#include "platform/afx/cstring.h"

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

struct ST_MenuItemRec;

// 0 when every character of the pattern is '?' or the code's character at that place (a prefix
// match), else 1.
int MatchCodePattern(const char* code, const char* pattern);

// Appends one key of the list the server ranks: a market byte (or 0) and at most 6 characters.
int AddServerKey(std::vector<ST_WireKey>* keys, uint8_t first, const char* text);
// Appends the wire key of each row (futures by their table index).
void AddServerKeys(std::vector<ST_WireKey>* keys, const ST_BlkItem* rows, int n);

// What a definition list builds: the rows and the keys the server ranks them by, and what the page
// must know of the lines that built them.
struct ST_RowListBuild {
  std::vector<ST_BlkItem> rows;
  std::vector<ST_WireKey> keys;
  bool unkeyedRows = false;  // some rows came from a line the server's keys do not describe
  CString damagedBlock;      // the path of a block file that was refused, empty when none
};

// Appends the rows of one definition line (a letter and its argument); with addServerKeys also the
// keys that describe them. Letters it does not know add nothing.
void AddListEntries(char kind, const char* argument, bool addServerKeys, ST_RowListBuild* b);
// The rows of a menu item's definition (kind 'F' 'G' 'H' 'N', a block 'Z' 'X', or one line). A
// list whose rows the keys do not all describe has no keys, so that the page sorts it itself.
void BuildDefinedRows(const ST_MenuItemRec& item, ST_RowListBuild* b);
