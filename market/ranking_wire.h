// The quote-server requests of the ranking pages and the replies they read: one window of a
// category's ranking (0x0801-0x0809) and the nine top lists of the combined page (0x080A).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/market_records.h"

constexpr uint16_t REQ_RANK_PANELS = 0x080A;
constexpr size_t RANK_REQUEST_SIZE = 19;
constexpr size_t RANK_REPLY_HEAD = 14;
constexpr size_t RANK_REPLY_ENTRY = 130;
constexpr size_t PANEL_REPLY_HEAD = 18;
constexpr size_t PANEL_REPLY_ENTRY = 15;
constexpr int16_t PANEL_ALL_KINDS = 511;
constexpr int PANEL_KINDS = 9;

// The request type of a ranking kind (the low byte of the page parameter, 0x40-0x49); 0 for the
// kinds that ask nothing.
uint16_t RankingRequestType(uint8_t kind);
// One window of the category's ranking: ranks [first, first + count).
std::vector<uint8_t> BuildRankWindowRequest(uint16_t type, int16_t tag, uint8_t category, int first, int count);
// The nine top lists of the category, rows each.
std::vector<uint8_t> BuildRankPanelsRequest(int16_t tag, uint8_t category, int rows);

// The entries a window reply carries: its count clamped to the entries in the packet and to
// expected; 0 for a packet too short for its head.
int RankWindowEntries(const uint8_t* packet, size_t size, int expected);
// The panel kind a 0x080A reply is for, and its entries clamped to the packet and to rows; false
// for another type or a packet too short for its head.
bool ReadRankPanelHead(const uint8_t* packet, size_t size, int rows, int32_t* kind, int* entries);
// Entry i's stock key, resolved through the code table; false when it names no stock there.
bool RankEntryKey(const uint8_t* packet, size_t head, size_t entrySize, int i, ST_ContractKey* key);
