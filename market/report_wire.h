// The quote-server requests of the report page and the replies it reads: rows, all rows, ranking,
// big-order statistics and row insertion, built and checked against the bytes received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/market_records.h"
#include "pages/list_page_state.h"

constexpr uint16_t REQ_ROWS = 0x300;
constexpr uint16_t REQ_ALL_ROWS = 0x3A0;
constexpr uint16_t REQ_BIG_ORDER_FLAG = 0x08;
constexpr uint16_t REQ_RANKING = 0x7000;
constexpr uint16_t REQ_RANKING_MASK = 0xF800;
constexpr uint16_t REQ_RANKING_ASCENDING = 0x0100;
constexpr uint16_t REQ_RANKING_BIG_ORDER = 0x0200;
constexpr uint16_t REQ_BIG_ORDER_SHOWN = 0x20;
constexpr uint16_t REQ_BIG_ORDER_HIDDEN = 0x21;
constexpr size_t REQ_HEAD_SIZE = 12;
constexpr size_t RANKING_HEAD_SIZE = 19;
constexpr size_t INSERT_REQUEST_SIZE = 19;
constexpr size_t BIG_ORDER_REQUEST_SIZE = 19;
constexpr size_t WIRE_KEY_SIZE = 7;

// Row codes of the insertion request: Shanghai stocks from 0, Shenzhen from 5000, futures from
// 10000, -2 an append. A code is an int16, so each family has its room and no more.
constexpr int ROW_CODE_APPEND = -2;
constexpr int ROW_CODE_SZ_BASE = 5000;
constexpr int ROW_CODE_QH_BASE = 10000;
constexpr int ROW_CODE_MAX = INT16_MAX;

ST_WireKey WireKeyOfRow(const ST_BlkItem& row);

// 0x300 (0x3A0 for all rows), | 0x08 while big-order columns are shown: the keys of rows
// [first, first + count), which must lie inside rows.
std::vector<uint8_t> BuildRowRequest(const ST_BlkItem* rows, int first, int count, bool allRows, bool bigOrder,
                                     int16_t tag);
// 0x7000 + field, the direction and big-order bits, the visible window and the server keys.
std::vector<uint8_t> BuildRankingRequest(uint8_t field, uint8_t sort, bool bigOrder, int16_t tag, int top, int visible,
                                         const ST_WireKey* keys, int nKeys);
std::vector<uint8_t> BuildBigOrderRequest(bool shown, int16_t tag, uint8_t level);

// The row code of the contract in a row; false when the code would reach another family's room
// (a market past 5,000 rows, a futures index past 22,767), so nothing may be sent.
bool RowCodeOf(const ST_BlkItem& row, int shanghaiStocks, int16_t* code);
std::vector<uint8_t> BuildInsertRequest(uint16_t type, int16_t rowCode, int selectedRow, const ST_BlkItem& key);
// Whether an insertion reply's row code still names the row it was sent for (append: a negative code).
bool InsertReplyMatches(const uint8_t* packet, size_t size, bool append, const ST_BlkItem& row, int shanghaiStocks);

// The rows of a ranking reply in rank order; keys that name no contract give no row. NULL when
// the reply was read, else why it was refused (the rows are then untouched).
const char* ReadRankingReply(const uint8_t* packet, size_t size, std::vector<ST_BlkItem>* rows);
inline bool IsRankingType(uint16_t type) { return (type & REQ_RANKING_MASK) == REQ_RANKING; }
