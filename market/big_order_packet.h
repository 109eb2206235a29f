// The big-order packets 0x0010 (the day's list at a threshold) and 0x0011 (pushed new orders): the
// records they hold and the texts of an order's row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/market_records.h"

constexpr uint16_t BIG_ORDER_LIST_REQUEST = 0x0010;
constexpr uint16_t BIG_ORDER_PUSH = 0x0011;
constexpr size_t BIG_ORDER_RECORD_SIZE = 13;
constexpr size_t BIG_ORDER_PACKET_HEAD = 12;  // head, int16 n

#pragma pack(push, 1)
struct ST_BigOrderRecord {
  int16_t number;  // the stock's number in the code table
  int16_t minute;  // minutes since the market's opening
  int32_t price;
  float volume;
  uint8_t side;  // 0x20 bought, 0x10 sold
};
static_assert(sizeof(ST_BigOrderRecord) == BIG_ORDER_RECORD_SIZE);
#pragma pack(pop)

// A packet's records, oldest first: n as the packet says it, cut to the records it holds.
struct ST_BigOrderPacket {
  const uint8_t* records = nullptr;
  int count = 0;
  bool cut = false;  // n ran past the packet
  ST_BigOrderRecord At(int i) const;
};

// No records for a packet shorter than its head or an n of 0 or below.
ST_BigOrderPacket ReadBigOrderPacket(const uint8_t* packet, size_t size);

// The texts of an order's row: time, name, deal price with its mark, lots with the side.
struct ST_BigOrderRow {
  char when[16];
  char name[12];
  char deal[32];
  char lots[48];
};
void FormatBigOrderRow(const ST_BigOrderRecord& order, const ST_CodeRec& rec, ST_BigOrderRow* out);
