// The two code tables (stocks and indices; futures and options), the futures side tables, and the
// lookups every page uses to go from a contract key to its record, its live quote and its price unit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "core/page_types.h"

// Tables, filled by the initial-data processing. A table that does not exist yet (NULL pointer or
// count 0) makes every lookup answer "not found".
extern ST_CodeRec* g_pZqCodes;
extern int32_t g_nZqCodes;
extern ST_CodeRec* g_pQhCodes;
extern int32_t g_nQhCodes;
extern ST_MarketHead g_shMarketHead;
extern ST_MarketHead g_szMarketHead;
extern int32_t g_nShIndexPos;  // position of the market's main index within category 0
extern int32_t g_nSzIndexPos;
// Server stock number -> stock-table index, -1 unmapped; [0] Shanghai, [1] Shenzhen.
extern std::vector<int16_t> g_zqNumberMaps[2];

extern ST_QhContract* g_pQhContracts;  // parallel to g_pQhCodes
extern ST_PzKey* g_pPzKeys;            // sorted by ComparePzKeys
extern int16_t g_nPzKeys;
extern ST_PzSlots* g_pPzSlots;         // parallel to g_pPzKeys
extern ST_OptSeries* g_pOptSeries[OPT_SERIES_BANKS];  // bank 1 is [0], bank 2 is [1]
extern int32_t g_nOptSeries[OPT_SERIES_BANKS];
extern ST_QhMarket* g_pQhMarkets;
extern int32_t g_nQhMarkets;
// The session offset of a futures market: the int32 at byte 9 of its exchange record, 0 without one.
int32_t QhMarketOffset(uint8_t market);

// Live quotes, parallel to the code tables (the quote store fills them).
extern ST_ZqHq* g_pZqHq;
extern ST_QhHq* g_pQhHq;

extern const ST_CodeRec* g_pSelectedCode;  // the keyboard wizard's current selection
extern int g_nKPeriod;  // current K-line period: 0 tick, 1 intraday trend, above 1 K-line periods
// The keyboard wizard's mode (1 a stock, 2 a futures contract, from 4 on a relative contract of
// selector mode - 3; a report row's F1 and F2 set 4) and its selection.
extern int g_nCodeInputMode;
extern int g_nCodeInputSel;  // -1 none
// The next K-line page keeps the period of its descriptor; the page clears it when it reads it.
extern uint8_t g_bKeepPagePeriod;
// Set while a screen file's pages run their first update: K-line pages keep their descriptor's period.
extern uint8_t g_bRestoringScreen;
// Counted by the chart and trend pages; page navigation resets it when the contract changes.
extern int16_t g_nPageKeyCount;

// Stock numbers of 10000 and more address the Shenzhen map.
constexpr int ZQ_SZ_NUMBER_BASE = 10000;

ST_CodeRec* GetCodeRecById(int32_t id);
ST_CodeRec* GetZqCodeRecByNumber(int16_t number);

// Finds the record of a key and repairs its index hint; with trustIndex a hint in range wins and
// the key takes the hinted record's market and code.
ST_CodeRec* FindCodeRec(ST_ContractKey* key, bool trustIndex);
int GetCodeRecIndex(const ST_CodeRec* rec);
int SearchCodeRec(const ST_ContractKey* key, ST_CodeRec** found = nullptr);
ST_CodeRec* FindCodeRecCached(ST_ContractKey* key, int* index = nullptr);
int IsContractKeyStale(const ST_ContractKey* key);
int32_t GetPriceBase(ST_ContractKey* key);

ST_PzKey* FindPzKey(const ST_ContractKey* key);
// Turns a relative key (selector 1-24, 240, 255) into the contract it names today; the selector
// stays so the key can be resolved again later. 1 when real or resolved, 0 when none qualifies.
int ResolveRelativeContract(ST_ContractKey* key);

// buf holds QH_INSTRUMENT_LEN + 1 bytes. 0 (and an empty text) for an index outside the table.
int GetInstrumentCode(int index, char* buf);
ST_CodeRec* FindContractByInstrumentCode(ST_ContractKey* key, const char* instrumentId);
void MakeQhContractCode(ST_ContractKey* key, const char* instrumentId);

int GetDefaultPageType(const ST_CodeRec* rec);
int GetPageTypeForCode(const char* code);
ST_CodeRec* GetIndexCodeRec(int pageType);

// kind: 1 match the code, 2 match the name.
constexpr int ZQ_MATCH_CODE = 1;
constexpr int ZQ_MATCH_NAME = 2;
int FindZqCodeIndex(const char* text, uint8_t market, int kind);
ST_CodeRec* FindZqCodeRec(const char* text, uint8_t market, int kind);
int GetZqCategoryCount(uint8_t market);
int GetZqCategoryFirst(uint8_t market);
ST_CodeRec* GetMarketIndexRec(uint8_t market);
const ST_MarketHead* GetMarketHead(uint8_t market);

int GetZqPriceUnit(uint8_t market);
int GetZqDecimals(const ST_ContractKey* key);
int GetZqDecimalsByMarket(uint8_t market);
int32_t GetPriceUnitAndIndex(ST_ContractKey* key, int16_t* decimals, uint8_t* flag, int* index);
int32_t GetPriceUnitCached(ST_ContractKey* key, int16_t* decimals, uint8_t* flag);
int32_t GetPriceUnit(ST_ContractKey* key, int16_t* decimals, uint8_t* flag);
int32_t GetQhPriceUnit(int index, int16_t* decimals);

// Minute of the day <-> index on the category's trading-minute axis.
int TimeToMinuteIndex(uint8_t market, int minute);
int MinuteIndexToTime(uint8_t market, int index);

// Sort orders of the futures display list; indexes are futures-table indexes. <0, 0, >0.
int ComparePzKeys(const ST_PzKey* a, const ST_PzKey* b);
int CompareQhOtherCodes(int a, int b);
int CompareQhFutureCodes(int a, int b);
int CompareQhInstrumentIds(int a, int b);
int MatchQhCodePrefix(const ST_ContractKey* key, int index);
