// The per-bar brick of the TOW indicator, which the chart pane's brick routine draws.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct ST_TowBrick {
  int32_t top;        // upper price
  int32_t bottom;     // lower price
  int32_t reference;  // the bar whose brick the range is measured from, or a price (TOW_REF_PRICE)
  uint8_t flags;
};
#pragma pack(pop)
static_assert(sizeof(ST_TowBrick) == 13);

constexpr uint8_t TOW_RISING = 0x01;
constexpr uint8_t TOW_EXTENDED = 0x02;   // the brick grew past the previous one within the range
constexpr uint8_t TOW_NEW_RISING = TOW_RISING | TOW_EXTENDED;
constexpr uint8_t TOW_REF_PRICE = 0x80;  // reference holds the turn price
