// The records of the ex-rights store (ZiveSh/ZiveSz .dat and .Idx) as they lie in its files.
#pragma once

#include <cstdint>

// Event flags: what an event does, and bit 7 for one that takes effect after the close of its date.
constexpr uint8_t ZIVE_DIVIDEND = 0x01;
constexpr uint8_t ZIVE_RIGHTS = 0x02;
constexpr uint8_t ZIVE_BONUS = 0x04;
constexpr uint8_t ZIVE_AFTER_CLOSE = 0x80;

#pragma pack(push, 1)
// One stock of the index, which is sorted by code; offset < 0: no block in the data file.
struct ST_ZiveIndexEntry {
  char code[6];
  int32_t offset;
  int16_t events;
  int16_t details;
};

// The block at the offset: one byte, the stock's events, then their details.
struct ST_ZiveEvent {
  uint8_t flags;
  int32_t date;  // YYYYMMDD
  int16_t firstDetail;
  int16_t detailCount;
};

struct ST_ZiveDetail {
  uint8_t kind;  // bit 0x10 a rights issue (bit 0: its ratio, else its price); bit 0 alone a bonus or transfer
  float value;
};
#pragma pack(pop)
static_assert(sizeof(ST_ZiveIndexEntry) == 14);
static_assert(sizeof(ST_ZiveEvent) == 9);
static_assert(sizeof(ST_ZiveDetail) == 5);
